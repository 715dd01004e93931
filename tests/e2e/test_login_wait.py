"""A login that never freezes the real window: against a server that says nothing and one
that drips its reply a byte a second, the page keeps answering, the login's deadline ends the
wait, and closing the window during it ends the program. And an exit that never hangs: a
journal on a full disk holds neither SIGTERM nor the close button up."""

import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from ostrel_driver import OstrelSession, wait_for
from test_auth import LocalService, app_dir_for
from run_support import control

ROUND_TRIP_LIMIT = 0.2


class DrippingServer:
    """Takes one request, answers a status line and headers, then one body byte a second."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.address = "http://127.0.0.1:%d/" % self.listener.getsockname()[1]
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        connection, _ = self.listener.accept()
        with connection:
            connection.recv(4096)
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                               b"Content-Length: 100000\r\n\r\n")
            while not self.done.wait(1.0):
                try:
                    connection.sendall(b"<")
                except OSError:
                    return

    def close(self):
        self.done.set()
        self.listener.close()


class LoginWaitTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-login-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.app = OstrelSession(app_dir=app_dir_for(self.service.auth_server, self.root))
        self.app.start()
        self.addCleanup(self.app.close)
        self.app.wait_for_text("journalLines", "Начало программы")

    def log_in(self, server):
        self.app.execute("document.getElementById('authLogin').value = 'demo';"
                         "document.getElementById('authPassword').value = 'demo';"
                         "document.getElementById('authServer').value = arguments[0];", server)
        self.app.click("GoAuth")
        wait_for(lambda: self.app.execute("return document.getElementById('GoAuth').disabled"),
                 10, "the login button to wait")

    def round_trip(self):
        start = time.monotonic()
        self.app.execute("return 1;")
        return time.monotonic() - start

    def test_a_dripping_server_is_ended_by_the_deadline_while_the_page_answers(self):
        server = DrippingServer()
        self.addCleanup(server.close)
        started = time.monotonic()
        self.log_in(server.address)
        self.assertTrue(self.app.execute(
            "return document.getElementById('StartUpload').disabled;"))
        slowest = 0.0
        while not self.app.execute("return !document.getElementById('GoAuth').disabled;"):
            slowest = max(slowest, self.round_trip())
            self.assertLess(time.monotonic() - started, 75, "the deadline did not end it")
            time.sleep(0.25)
        took = time.monotonic() - started
        self.assertLess(slowest, ROUND_TRIP_LIMIT)
        self.assertGreater(took, 55)
        status = self.app.text("authStatus")
        self.assertTrue(status.startswith("Ошибка при автоирзации: 28, 12002, "), status)
        self.assertEqual(self.app.execute(
            "return document.getElementById('authStatus').getAttribute('data-kind');"), "error")
        self.assertEqual(self.app.journal_texts()[-3:], [
            "Начинаем процедуру авторизации", "Сервер авторизации: \"" + server.address,
            status])
        self.assertFalse(self.app.execute(
            "return document.getElementById('StartUpload').disabled;"))

    def test_closing_during_a_silent_login_ends_the_program_at_once(self):
        control(self.service, "", {"delay": 300})
        self.log_in(self.service.auth_server)
        slowest = max(self.round_trip() for _ in range(10))
        self.assertLess(slowest, ROUND_TRIP_LIMIT)
        started = time.monotonic()
        self.app.terminate(timeout=10)
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(self.app.journal_texts()[-1], "Конец программы")


class FullDiskExitTest(unittest.TestCase):
    """The journal's folder is a tmpfs filled to the last byte."""

    def setUp(self):
        self.app = OstrelSession(automation=False)
        self.addCleanup(self.app.close)
        os.makedirs(self.app.log_dir, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                  self.app.log_dir], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + mounted.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.app.log_dir])
        try:
            with open(os.path.join(self.app.log_dir, "filler"), "wb") as filler:
                while True:
                    filler.write(b"\0" * 4096)
                    filler.flush()
        except OSError:
            pass

    def test_sigterm_ends_the_program_although_the_journal_cannot_be_written(self):
        self.app.start()
        self.app.main_window()
        # The journal's failure at the start shows its box; it must not hold the exit up.
        self.app.wait_for_window("Ошибка при операции с журналом")
        self.assertIsNotNone(self.app.terminate(timeout=10))


if __name__ == "__main__":
    unittest.main()
