#!/usr/bin/python3
"""A local stand-in of the photo service on 127.0.0.1: the authorization server, the FTP
server and the HTTP upload endpoint, with switches that make them misbehave on purpose.

    /usr/bin/python3 service/ostrel_service.py --state DIR [--host ADDRESS] [--auth-port N]
        [--ftp-port N] [--upload-port N] [--config FILE] [--installation FILE]

When it serves, DIR/ready holds its ports as JSON. SIGTERM or SIGINT ends it. README.md
tells the rest."""

import argparse
import copy
import json
import os
import re
import signal
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import auth_reply  # noqa: E402
from auth_endpoint import AuthHandler  # noqa: E402
from ftp_process import FtpProcess  # noqa: E402
from http_common import ServiceServer  # noqa: E402
from records import RecordFolder  # noqa: E402
from service_settings import check_change, initial_settings  # noqa: E402
from upload_endpoint import UploadHandler  # noqa: E402

PASSWORD_IN_QUERY = re.compile(r"([?&]RTP=)[^&\s\"]*")


class Service:
    def __init__(self, state_dir, settings, host, ftp_port):
        self.state_dir = state_dir
        self.initial = copy.deepcopy(settings)
        self.settings = settings
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.log_file = open(os.path.join(state_dir, "service.log"), "a", encoding="utf-8",
                             buffering=1)
        self.auth_records = RecordFolder(os.path.join(state_dir, "auth"))
        self.upload_records = RecordFolder(os.path.join(state_dir, "http"))
        os.makedirs(os.path.join(state_dir, "ftp"), exist_ok=True)
        self.ftp = FtpProcess(state_dir, host, ftp_port, settings["ftp_login"],
                              settings["ftp_password"], settings["passive_ports"])
        self.rules_serial = 0
        self.ports = {}
        self.publish_ftp_rules()

    def log(self, line):
        # The authorization's query string carries the password: masked as the FTP log does.
        line = PASSWORD_IN_QUERY.sub(r"\1****", line)
        with self.lock:
            self.log_file.write(f"{time.strftime('%H:%M:%S')} {line}\n")

    def snapshot(self):
        with self.lock:
            return copy.deepcopy(self.settings)

    def change(self, changes):
        check_change(changes, at_start=False)
        with self.lock:
            self.settings.update(copy.deepcopy(changes))
        if "ftp_refuse" in changes or "ftp_refuse_next" in changes:
            self.publish_ftp_rules()

    def reset(self):
        with self.lock:
            self.settings = copy.deepcopy(self.initial)
        self.publish_ftp_rules()

    def publish_ftp_rules(self):
        with self.lock:
            self.rules_serial += 1
            self.ftp.publish_rules(self.settings["ftp_refuse"], self.settings["ftp_refuse_next"],
                                   self.rules_serial)

    def next_upload_reply(self):
        with self.lock:
            replies = self.settings["upload_replies"]
            return replies.pop(0) if replies else None

    def http_authorization(self):
        s = self.settings
        return auth_reply.basic_credential(f"{s['http_login']}:{s['http_password']}")

    def ftp_stop(self):
        self.ftp.stop()
        self.write_ready()

    def ftp_start(self):
        # Pending one-shot refusals belong to the server that was stopped.
        with self.lock:
            self.settings["ftp_refuse_next"] = {}
        self.publish_ftp_rules()
        self.ftp.start()
        self.write_ready()

    def state(self):
        """What GET /control shows: ports, the FTP server's pid, the upload accounts and the
        current settings."""
        with self.lock:
            s = copy.deepcopy(self.settings)
        return {**self.ports, "pid": os.getpid(), "ftp_pid": self.ftp.pid,
                "ftp_login": s["ftp_login"], "ftp_password": s["ftp_password"],
                "http_authorization": self.http_authorization(), "settings": s}

    def write_ready(self):
        ready = {**self.ports, "pid": os.getpid(), "ftp_pid": self.ftp.pid}
        path = os.path.join(self.state_dir, "ready")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(ready, f)
        os.replace(path + ".tmp", path)


def serve(server):
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05},
                              daemon=True)
    thread.start()
    return thread


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--state", required=True, help="folder for everything received")
    parser.add_argument("--host", default="127.0.0.1",
                        help="address to serve on (another one for a benchmark's delayed link)")
    parser.add_argument("--auth-port", type=int, default=0)
    parser.add_argument("--ftp-port", type=int, default=0)
    parser.add_argument("--upload-port", type=int, default=0)
    parser.add_argument("--config", help="JSON file of settings (README.md)")
    parser.add_argument("--installation", default=os.path.join(HERE, "..", "res", "ostrel.ini"),
                        help="the client's installation settings (serviceCredential)")
    args = parser.parse_args()

    config = {}
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            config = json.load(f)
    os.makedirs(args.state, exist_ok=True)
    service = Service(args.state, initial_settings(config, args.installation), args.host,
                      args.ftp_port)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    auth_server = ServiceServer(args.host, args.auth_port, AuthHandler, service)
    upload_server = ServiceServer(args.host, args.upload_port, UploadHandler, service)
    service.ftp.start()
    service.ports = {"auth_port": auth_server.server_address[1],
                     "ftp_port": service.ftp.port,
                     "upload_port": upload_server.server_address[1]}
    threads = [serve(auth_server), serve(upload_server)]
    service.write_ready()
    service.log(f"serving: {service.ports}")

    try:
        stop.wait()
    finally:
        service.stopping.set()
        for server in (auth_server, upload_server):
            server.shutdown()
            server.server_close()
        for thread in threads:
            thread.join()
        service.ftp.stop()
        try:
            os.remove(os.path.join(args.state, "ready"))
        except FileNotFoundError:
            pass
        service.log("stopped")


if __name__ == "__main__":
    main()
