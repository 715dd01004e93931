"""The authorization endpoint, GET <base>ru/62/?RTU=<login>&RTP=<password>, and the control
requests on the same port (see README.md)."""

import json

import auth_reply
from http_common import Handler
from service_settings import SettingsError


class AuthHandler(Handler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/control":
            self.answer_json(self.service.state())
        elif path.endswith("/ru/62/"):
            self.authorize(query)
        else:
            self.close_connection = True
            self.answer(404, auth_reply.error_page(404), "text/html")

    def do_POST(self):
        actions = {
            "/control": lambda: self.service.change(json.loads(self.read_small_body() or b"{}")),
            "/control/reset": self.service.reset,
            "/control/ftp/stop": self.service.ftp_stop,
            "/control/ftp/start": self.service.ftp_start,
        }
        action = actions.get(self.path)
        if action is None:
            self.close_connection = True
            self.answer(404, "No such control request.\n")
            return
        try:
            action()
        except (SettingsError, ValueError) as e:
            self.answer(400, f"{e}\n")
            return
        self.answer_json(self.service.state())

    def answer_json(self, value):
        self.answer(200, json.dumps(value, ensure_ascii=False, indent=1), "application/json")

    def authorize(self, query):
        s = self.service.snapshot()
        values = auth_reply.query_values(query)
        credential_ok = self.headers.get("Authorization") == \
            auth_reply.basic_credential(s["service_credential"])
        account = next((a for a in s["accounts"]
                        if a["login"] == values.get("RTU") and a["password"] == values.get("RTP")),
                       None)
        self.record(query, values, credential_ok, account)

        if s["delay"] and self.service.stopping.wait(s["delay"]):
            return
        if s["drop_connection"]:
            self.close_connection = True
            return
        self.close_connection = True
        if not credential_ok:
            self.answer(401, "Неверные учётные данные клиента.\r\n", reason="Unauthorized")
            return
        status = s["status"]
        writer = auth_reply.ReplyWriter(s)
        if s["body"] is not None:
            text = s["body"]
        elif s["empty_body"]:
            text = ""
        elif status != 200:
            text = auth_reply.error_page(status)
        elif account is None or s["refuse_login"]:
            text = writer.refusal()
        else:
            text = writer.success(account, self.service.ports)
        if s["oversized_body"]:
            text = auth_reply.padded(text)
        charset = s["charset"] or auth_reply.SERVICE_CODE_PAGE
        content_type = s["content_type"]
        declared = s["declared_charset"] or s["charset"]
        if content_type is not None and declared:
            content_type += f"; charset={declared}"
        self.answer(status, text.encode(charset, "replace"), content_type, s["reason"])

    def record(self, query, values, credential_ok, account):
        record = self.service.auth_records.open()
        record.write("request", self.head_bytes())
        record.write("query", query)
        for name, file in (("RTU", "login"), ("RTP", "password")):
            if name in values:
                record.write(file, values[name])
        outcome = "bad credential" if not credential_ok else "accepted" if account else "refused"
        record.write("outcome", outcome)
        record.close()
