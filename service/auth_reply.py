"""The authorization's request values and reply bodies."""

import base64
import urllib.parse

from http_common import reason_phrase

SERVICE_CODE_PAGE = "windows-1251"
OVERSIZE_BYTES = 17 * 1024 * 1024


def query_values(query, code_page=SERVICE_CODE_PAGE):
    """The query's values by name (the first occurrence counts), percent-decoded and read in
    the service's code page. A "+" stays a plus sign."""
    values = {}
    for item in query.split("&") if query else []:
        name, _, value = item.partition("=")
        if name not in values:
            values[name] = urllib.parse.unquote_to_bytes(value).decode(code_page, "replace")
    return values


def basic_credential(login_and_password, code_page=SERVICE_CODE_PAGE):
    raw = login_and_password.encode(code_page, "replace")
    return "Basic " + base64.b64encode(raw).decode("ascii")


def _escaped(value):
    return (value.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


class ReplyWriter:
    """Writes reply bodies the way the current settings ask for."""

    def __init__(self, settings):
        self.s = settings
        self.quote = "'" if settings["single_quotes"] else '"'

    def marker(self, name):
        return name.lower() if self.s["lower_case_markers"] else name

    def value(self, text):
        return _escaped(text) if self.s["escape_values"] else text

    def element(self, name, attributes):
        q = self.quote
        written = " ".join(f"{key}={q}{self.value(val)}{q}" for key, val in attributes)
        return f"<{self.marker(name)} {written}/>"

    def text_element(self, name, text, attributes=""):
        return f"<{self.marker(name)}{attributes}>{self.value(text)}</{self.marker(name)}>"

    def document(self, lines):
        encoding = self.s["charset"] or SERVICE_CODE_PAGE
        return "\r\n".join([f'<?xml version="1.0" encoding="{encoding}"?>', "<RESPONSE>",
                            *("  " + line for line in lines), "</RESPONSE>", ""])

    def success(self, account, target):
        ftp = [("host", self.s["reply_host"]), ("port", str(target["ftp_port"])),
               ("login", self.s["ftp_login"]), ("passwd", self.s["ftp_password"])]
        if self.s["ftp_without_port"]:
            ftp = [a for a in ftp if a[0] != "port"]
        lines = [self.text_element("UID", account["uid"]),
                 self.text_element("AID", account["aid"]),
                 self.element("FTP", ftp)]
        if not self.s["omit_http"]:
            lines.append(self.element("HTTP", [
                ("host", self.s["reply_host"]), ("port", str(target["upload_port"])),
                ("path", self.s["http_path"]), ("login", self.s["http_login"]),
                ("passwd", self.s["http_password"])]))
        return self.document(lines)

    def refusal(self):
        attributes = f' code={self.quote}1{self.quote}' if self.s["error_attributes"] else ""
        return self.document([self.text_element("ERROR", self.s["error_text"], attributes)])


def error_page(status):
    """A small HTML page over several lines (CR LF and a lone LF among them)."""
    phrase = reason_phrase(status)
    return (f"<html>\r\n<head><title>{status} {phrase}</title></head>\r\n<body>\r\n"
            f"<h1>{phrase}</h1>\n</body>\r\n</html>\r\n")


def padded(body):
    """The body with a comment after it that takes it beyond 16 MiB."""
    filler = OVERSIZE_BYTES - len(body)
    return body + "<!--" + " " * max(filler, 0) + "-->"
