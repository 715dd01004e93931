"""Starts and stops the FTP server child (ftp_server.py) on a fixed port."""

import json
import os
import select
import signal
import socket
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
START_TIMEOUT = 20


class FtpProcess:
    def __init__(self, state_dir, host, port, login, password, passive_ports):
        self.state_dir = state_dir
        self.host = host
        self.port = port
        self.login = login
        self.password = password
        self.passive_ports = passive_ports
        self.rules_path = os.path.join(state_dir, "ftp-rules.json")
        self.process = None
        self.generation = 0

    @property
    def pid(self):
        return self.process.pid if self.process else None

    def publish_rules(self, refuse, refuse_next, serial):
        tmp = self.rules_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"refuse": refuse, "refuse_next": refuse_next, "serial": serial}, f)
        os.replace(tmp, self.rules_path)

    def _listen(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((self.host, self.port))
        listener.listen(100)
        self.port = listener.getsockname()[1]
        return listener

    def start(self):
        """Starts the server on the port (chosen now when it is 0); returns once it serves."""
        if self.process:
            return
        self.generation += 1
        listener = self._listen()
        ready_read, ready_write = os.pipe()
        command = [sys.executable, os.path.join(HERE, "ftp_server.py"),
                   "--listen-fd", str(listener.fileno()), "--ready-fd", str(ready_write),
                   "--parent", str(os.getpid()),
                   "--home", os.path.join(self.state_dir, "ftp"), "--login", self.login,
                   "--command-log", os.path.join(self.state_dir, "ftp-commands.log"),
                   "--server-log", os.path.join(self.state_dir, "ftp-server.log"),
                   "--rules", self.rules_path, "--generation", str(self.generation)]
        if self.passive_ports:
            command += ["--passive-ports", *map(str, self.passive_ports)]
        env = dict(os.environ, OSTREL_FTP_PASSWORD=self.password)
        try:
            self.process = subprocess.Popen(command, pass_fds=(listener.fileno(), ready_write),
                                            env=env, stdin=subprocess.DEVNULL)
        finally:
            listener.close()
            os.close(ready_write)
        try:
            readable, _, _ = select.select([ready_read], [], [], START_TIMEOUT)
            if not readable or os.read(ready_read, 16) != b"ready\n":
                self.stop()
                raise RuntimeError("the FTP server did not start")
        finally:
            os.close(ready_read)

    def stop(self):
        """Kills the server at once, as a crash would; its connections drop."""
        if not self.process:
            return
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.process = None
