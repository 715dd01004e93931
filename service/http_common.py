"""What both HTTP servers of the service share: the answer, the request's head as received,
the body read by its length or by chunks, and the log."""

import http
import http.server
import itertools

CHUNK = 1024 * 1024


def reason_phrase(status):
    try:
        return http.HTTPStatus(status).phrase
    except ValueError:
        return "Unknown"


class ServiceServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, host, port, handler, service):
        self.service = service
        self.connections = itertools.count(1)
        super().__init__((host, port), handler)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OstrelLocalService/1.0"
    timeout = 120

    @property
    def service(self):
        return self.server.service

    def setup(self):
        """Numbers each connection from 1, so that a record can tell which one it came by."""
        super().setup()
        self.connection_number = next(self.server.connections)

    def log_message(self, format, *args):
        self.service.log(f"{self.address_string()} {format % args}")

    def head_bytes(self):
        lines = [self.requestline] + [f"{k}: {v}" for k, v in self.headers.items()]
        return ("\r\n".join(lines) + "\r\n").encode("latin-1", "replace")

    def answer(self, status, body=b"", content_type="text/plain; charset=utf-8", reason=None):
        """Sends the answer; a client that has gone away is not an error of the service."""
        if isinstance(body, str):
            body = body.encode("utf-8")
        if reason is None:
            reason = reason_phrase(status)
        try:
            self.send_response(status, reason)
            if content_type is not None:
                self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            if self.close_connection:
                self.send_header("Connection", "close")
            # A short body goes out with the head in one write, as a server's buffered reply
            # does; written apart, it waits for the client's delayed acknowledgement.
            head_room = CHUNK if len(body) <= CHUNK else 0
            self._headers_buffer.append(b"\r\n")
            self._headers_buffer.append(body[:head_room])
            self.wfile.write(b"".join(self._headers_buffer))
            self._headers_buffer = []
            for start in range(head_room, len(body), CHUNK):
                self.wfile.write(body[start:start + CHUNK])
            self.wfile.flush()
        except (ConnectionError, TimeoutError):
            self.close_connection = True

    def body_pieces(self):
        """The request body in pieces, by Content-Length or chunked transfer coding. Raises
        EOFError when the client ends the connection before the body is complete."""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            yield from self._chunks()
            return
        left = int(self.headers.get("Content-Length") or 0)
        while left > 0:
            piece = self.rfile.read(min(left, CHUNK))
            if not piece:
                raise EOFError("body ended early")
            left -= len(piece)
            yield piece

    def _chunks(self):
        while True:
            size_line = self.rfile.readline(1024)
            if not size_line:
                raise EOFError("body ended early")
            size = int(size_line.split(b";")[0].strip() or b"0", 16)
            if size == 0:
                while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                    pass
                return
            while size > 0:
                piece = self.rfile.read(min(size, CHUNK))
                if not piece:
                    raise EOFError("body ended early")
                size -= len(piece)
                yield piece
            self.rfile.readline(16)

    def read_small_body(self, limit=1024 * 1024):
        body = b""
        for piece in self.body_pieces():
            body += piece
            if len(body) > limit:
                raise ValueError("body too large")
        return body
