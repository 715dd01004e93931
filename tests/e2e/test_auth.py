"""The authorization in the real window against the local service (service/)."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from ostrel_driver import APP_NAME, OstrelSession, binary_dir, source_dir, wait_for


class LocalService:
    """service/ostrel_service.py on ports chosen by the system, in a folder of its own."""

    def __init__(self):
        self.state = tempfile.mkdtemp(prefix="ostrel-service-")
        self.log = open(os.path.join(self.state, "output.txt"), "wb")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source_dir(), "service", "ostrel_service.py"),
             "--state", self.state], stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        ready = os.path.join(self.state, "ready")
        wait_for(lambda: os.path.exists(ready) or self.process.poll() is not None, 20,
                 "the local service")
        with open(ready, encoding="utf-8") as f:
            self.ports = json.load(f)
        self.auth_server = "http://127.0.0.1:%d/" % self.ports["auth_port"]

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.state, ignore_errors=True)


def app_dir_for(auth_server, root):
    """The built program with its page, its installation file pointing at `auth_server`."""
    build = binary_dir()
    app_dir = os.path.join(root, "app")
    os.makedirs(app_dir)
    shutil.copy2(os.path.join(build, APP_NAME), app_dir)
    shutil.copytree(os.path.join(build, "Design"), os.path.join(app_dir, "Design"))
    with open(os.path.join(build, "ostrel.ini"), encoding="utf-8") as f:
        installation = f.read()
    installation = re.sub(r"(?m)^defaultAuthServer=.*$", "defaultAuthServer=" + auth_server,
                          installation)
    with open(os.path.join(app_dir, "ostrel.ini"), "w", encoding="utf-8") as f:
        f.write(installation)
    return app_dir


class AuthorizationTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        self.root = tempfile.mkdtemp(prefix="ostrel-auth-e2e-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.app = OstrelSession(app_dir=app_dir_for(self.service.auth_server, self.root))
        self.app.start()
        self.addCleanup(self.app.close)
        self.app.wait_for_text("journalLines", "Начало программы")
        self.window = self.app.main_window()

    def type_into(self, element_id, text):
        """Types the text with the keyboard into the page's field."""
        self.app.execute("document.getElementById(arguments[0]).focus();", element_id)
        self.app.xdotool("windowfocus", "--sync", str(self.window))
        self.app.xdotool("type", "--delay", "30", text)
        wait_for(lambda: self.app.value(element_id) == text, 10, "%r in #%s" % (text, element_id))

    def files_tab_shown(self):
        return self.app.execute(
            "return document.getElementById('Files').getAttribute('aria-selected');") == "true"

    def test_demo_account_logs_in_and_the_files_tab_opens(self):
        self.assertEqual(self.app.value("authServer"), self.service.auth_server)
        self.type_into("authLogin", "demo")
        self.type_into("authPassword", "demo")
        self.app.click("GoAuth")
        success = "Авторизация прошла успешно. Номер альбома: 5001"
        self.app.wait_for_text("authStatus", success)
        wait_for(self.files_tab_shown, 10, "the files tab")
        self.app.wait_for_text("journalLines", success)
        self.assertEqual(self.app.journal_texts()[-3:], [
            "Начинаем процедуру авторизации",
            "Сервер авторизации: \"" + self.service.auth_server, success])

    def test_wrong_password_shows_the_servers_error_text(self):
        self.type_into("authLogin", "demo")
        self.type_into("authPassword", "wrong")
        self.app.click("GoAuth")
        refusal = "Ошибка авторизации: Неверный логин или пароль."
        self.app.wait_for_text("authStatus", refusal)
        self.assertEqual(self.app.text("authStatus"), refusal)
        self.assertFalse(self.files_tab_shown())
        self.assertEqual(self.app.journal_texts()[-1], refusal)


if __name__ == "__main__":
    unittest.main()
