"""What the desktop sees of the program: the command line that answers without a window, the
window's own shortcuts and its size kept across starts."""

import os
import shutil
import subprocess
import tempfile
import unittest

from ostrel_driver import APP_NAME, OstrelSession, binary_dir, wait_for


def run_without_display(*args):
    """The program with no display to open: anything that tries to show a window fails."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["GDK_BACKEND"] = "x11"
    return subprocess.run([os.path.join(binary_dir(), APP_NAME)] + list(args), env=env,
                          capture_output=True, text=True, timeout=20)


class CommandLineTest(unittest.TestCase):
    def test_help_and_version_print_and_exit_without_a_window(self):
        for option, expected in (("--help", "--version"), ("--version", "Ostrel 1.0")):
            with self.subTest(option):
                done = run_without_display(option)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(expected, done.stdout)
                self.assertEqual(done.stderr, "")

    def test_an_unknown_option_is_named_and_ends_with_status_2(self):
        done = run_without_display("--frobnicate")
        self.assertEqual(done.returncode, 2)
        self.assertIn("«--frobnicate»", done.stderr)
        self.assertEqual(done.stdout, "")


class ShortcutTest(unittest.TestCase):
    def setUp(self):
        self.app = OstrelSession().start()
        self.app.wait_for_text("journalLines", "Начало программы")
        self.window = self.app.main_window()
        # Typing in a field of the page: the window's shortcuts come first all the same.
        self.app.execute("document.getElementById('authLogin').focus();")

    def tearDown(self):
        self.app.close()

    def test_ctrl_q_quits_through_the_closing_steps(self):
        self.app.key(self.window, "ctrl+q")
        self.app.wait_exit()
        self.assertEqual(self.app.journal_texts(), ["Начало программы", "Конец программы"])

    def test_f1_shows_about_and_the_page_gets_no_key(self):
        app = self.app
        app.key(self.window, "F1")
        about = app.wait_for_window("О программе")
        app.key(about, "Return")
        wait_for(lambda: not app.windows("О программе"), 10, "the About dialog to close")
        self.assertEqual(app.value("authLogin"), "")
        self.assertTrue(app.running())


class WindowSizeTest(unittest.TestCase):
    def test_the_size_survives_a_restart(self):
        sandbox = tempfile.mkdtemp(prefix="ostrel-e2e-")
        try:
            with OstrelSession(sandbox=sandbox) as app:
                app.wait_for_text("journalLines", "Начало программы")
                window = app.main_window()
                default = app.execute("return [window.innerWidth, window.innerHeight];")
                app.xdotool("windowsize", "--sync", str(window), "820", "560")
                wait_for(lambda: app.execute(
                    "return [window.innerWidth, window.innerHeight];") != default, 10,
                    "the page to follow the new size")
                resized = app.execute("return [window.innerWidth, window.innerHeight];")
                app.terminate()
            with OstrelSession(sandbox=sandbox) as app:
                app.wait_for_text("journalLines", "Начало программы")
                self.assertEqual(app.execute(
                    "return [window.innerWidth, window.innerHeight];"), resized)
                self.assertNotEqual(resized, default)
                app.terminate()
        finally:
            shutil.rmtree(sandbox, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
