"""The service's FTP server (pyftpdlib), run as a child process of ostrel_service.py so that a
test can kill it in the middle of a run.

It serves on a listening socket handed over by the parent, logs every command it receives to
the command log (one line each, flushed at once, the password masked) and refuses commands as
the rules file asks."""

import argparse
import fnmatch
import itertools
import json
import logging
import os
import socket

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

REFUSAL = "550 Refused by the service's test switch."


class RefusalRules:
    """The refusals the parent publishes in a JSON file: patterns that refuse a command's
    argument until changed, and counts of next commands to refuse (counted here; a new
    serial number restarts the counts)."""

    def __init__(self, path):
        self.path = path
        self.seen = None
        self.serial = None
        self.patterns = {}
        self.remaining = {}

    def _reload(self):
        try:
            st = os.stat(self.path)
        except FileNotFoundError:
            return
        key = (st.st_ino, st.st_mtime_ns, st.st_size)
        if key == self.seen:
            return
        with open(self.path, encoding="utf-8") as f:
            rules = json.load(f)
        self.seen = key
        self.patterns = rules["refuse"]
        if rules["serial"] != self.serial:
            self.serial = rules["serial"]
            self.remaining = dict(rules["refuse_next"])

    def refuses(self, command, argument):
        self._reload()
        if self.remaining.get(command, 0) > 0:
            self.remaining[command] -= 1
            return True
        return any(fnmatch.fnmatchcase(argument, p) for p in self.patterns.get(command, []))


class CommandLog:
    def __init__(self, path):
        self.out = open(path, "a", encoding="utf-8", errors="replace", buffering=1)

    def write(self, session, command, argument):
        if command == "PASS":
            argument = "****"
        line = f"{session} {command} {argument}" if argument else f"{session} {command}"
        self.out.write(line.replace("\r", " ").replace("\n", " ") + "\n")
        self.out.flush()


def make_handler(args):
    command_log = CommandLog(args.command_log)
    rules = RefusalRules(args.rules)
    sessions = itertools.count(1)

    class Handler(FTPHandler):
        def on_connect(self):
            self.session = f"{args.generation}.{next(sessions)}"

        def pre_process_command(self, line, cmd, arg):
            command_log.write(getattr(self, "session", "?"), cmd, arg)
            if self.authenticated and rules.refuses(cmd, arg):
                self._refuse(cmd)
                return
            super().pre_process_command(line, cmd, arg)

        def _refuse(self, cmd):
            # Closing the waiting data connection first keeps its later end from sending a
            # stray "226" on the control connection.
            self._shutdown_connecting_dtp()
            if self.data_channel is not None:
                self.data_channel.close()
            if cmd == "RNTO":
                self._rnfr = None
            self.respond(REFUSAL)

    authorizer = DummyAuthorizer()
    password = os.environ.pop("OSTREL_FTP_PASSWORD")
    authorizer.add_user(args.login, password, args.home, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "Ostrel local service FTP ready."
    if args.passive_ports:
        first, last = args.passive_ports
        Handler.passive_ports = list(range(first, last + 1))
    return Handler


def end_with_parent(parent_pid):
    """The server must not outlive the service that started it (a death signal would not do:
    it follows the parent's thread, and the service starts servers from passing threads)."""
    if os.getppid() != parent_pid:
        os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen-fd", type=int, required=True)
    parser.add_argument("--ready-fd", type=int, required=True)
    parser.add_argument("--parent", type=int, required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--login", required=True)
    parser.add_argument("--command-log", required=True)
    parser.add_argument("--server-log", required=True)
    parser.add_argument("--rules", required=True)
    parser.add_argument("--generation", type=int, required=True)
    parser.add_argument("--passive-ports", type=int, nargs=2)
    args = parser.parse_args()

    logging.basicConfig(filename=args.server_log, level=logging.INFO,
                        format="%(asctime)s %(message)s")
    os.makedirs(args.home, exist_ok=True)
    listener = socket.socket(fileno=args.listen_fd)
    server = FTPServer(listener, make_handler(args))
    os.write(args.ready_fd, b"ready\n")
    os.close(args.ready_fd)
    server.ioloop.call_every(0.5, lambda: end_with_parent(args.parent))
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
