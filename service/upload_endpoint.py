"""The HTTP upload endpoint: a POST of multipart/form-data, parsed by python3-multipart's
streaming parser. Every request is kept in DIR/http/<n>/ (see README.md)."""

import re

import multipart.multipart as mp

from http_common import Handler

# name=value or name="value" parameters of a part header, kept as the bytes received.
PARAMETER = re.compile(rb';\s*([A-Za-z0-9_*.-]+)\s*=\s*(?:"([^"]*)"|([^;\s]*))')


def header_parameters(value):
    return {m.group(1).lower(): m.group(2) if m.group(2) is not None else m.group(3)
            for m in PARAMETER.finditer(value)}


class PartWriter:
    """Callbacks of the parser: each part's headers, name, file name, type and body go into
    part<k>.headers, .name, .filename, .type and .body of the record."""

    def __init__(self, record):
        self.record = record
        self.count = 0
        self.finished = False
        self.body = None

    def callbacks(self):
        return {"on_part_begin": self.part_begin, "on_header_field": self.header_field,
                "on_header_value": self.header_value, "on_header_end": self.header_end,
                "on_headers_finished": self.headers_finished, "on_part_data": self.part_data,
                "on_part_end": self.part_end, "on_end": self.end}

    def part_begin(self):
        self.count += 1
        self.headers = []
        self.field = b""
        self.value = b""

    def header_field(self, data, start, end):
        self.field += data[start:end]

    def header_value(self, data, start, end):
        self.value += data[start:end]

    def header_end(self):
        self.headers.append((self.field, self.value))
        self.field = b""
        self.value = b""

    def headers_finished(self):
        prefix = f"part{self.count}"
        self.record.write(prefix + ".headers",
                          b"".join(f + b": " + v + b"\r\n" for f, v in self.headers))
        for field, value in self.headers:
            if field.lower() == b"content-disposition":
                parameters = header_parameters(value)
                for name in (b"name", b"filename"):
                    if name in parameters:
                        self.record.write(f"{prefix}.{name.decode()}", parameters[name])
            elif field.lower() == b"content-type":
                self.record.write(prefix + ".type", value)
        self.body = open(self.record.file(prefix + ".body"), "wb")

    def part_data(self, data, start, end):
        self.body.write(data[start:end])

    def part_end(self):
        self.body.close()
        self.body = None

    def end(self):
        self.finished = True

    def close(self):
        if self.body:
            self.body.close()


class UploadHandler(Handler):
    def do_POST(self):
        s = self.service.snapshot()
        if self.path.partition("?")[0] != s["http_path"]:
            self.close_connection = True
            self.answer(404, "No upload here.\r\n")
            return
        record = self.service.upload_records.open()
        record.write("request", self.head_bytes())
        record.write("connection", str(self.connection_number))
        outcome = self.receive(record)
        authorized = self.headers.get("Authorization") == self.service.http_authorization()
        reply = None
        if outcome == "complete" and authorized:
            reply = self.service.next_upload_reply() or {}
        record.write("outcome", outcome if authorized else "unauthorized")
        record.close()

        if outcome == "incomplete":
            self.close_connection = True
        elif not authorized:
            self.answer(401, "Unauthorized\r\n", reason="Unauthorized")
        elif outcome != "complete":
            self.answer(400, f"The body is no complete multipart/form-data ({outcome}).\r\n")
        else:
            self.send_upload_reply(reply, s["upload_delay"])

    def receive(self, record):
        """Parses the body into the record: "complete", "incomplete" (the client left early),
        or why it is no multipart/form-data body."""
        content_type, parameters = mp.parse_options_header(self.headers.get("Content-Type", ""))
        boundary = parameters.get(b"boundary")
        if content_type != b"multipart/form-data" or not boundary:
            with open(record.file("body"), "wb") as out:
                try:
                    for piece in self.body_pieces():
                        out.write(piece)
                except (EOFError, ConnectionError, TimeoutError, ValueError):
                    return "incomplete"
            return "not multipart"
        parts = PartWriter(record)
        parser = mp.MultipartParser(boundary, parts.callbacks())
        try:
            for piece in self.body_pieces():
                parser.write(piece)
            parser.finalize()
        except mp.MultipartParseError as e:
            return f"parse error: {e}"
        except (EOFError, ConnectionError, TimeoutError, ValueError):
            return "incomplete"
        finally:
            parts.close()
        return "complete" if parts.finished else "no final boundary"

    def send_upload_reply(self, reply, default_delay):
        delay = reply.get("delay", default_delay)
        if delay and self.service.stopping.wait(delay):
            return
        if reply.get("drop_connection"):
            self.close_connection = True
            return
        status = reply.get("status", 200)
        if status != 200:
            self.close_connection = True
        self.answer(status, reply.get("body", "OK").encode("windows-1251", "replace"),
                    reply.get("content_type", "text/plain"), reply.get("reason"))
