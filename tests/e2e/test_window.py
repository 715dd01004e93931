"""The real main window under the test display: start-up, caption, keys, context menu, size,
About dialog and the ways to close it."""

import os
import re
import select
import signal
import subprocess
import time
import unittest

from ostrel_driver import OstrelSession, wait_for

RECORD = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$")


def journal_lines(app):
    return app.text("journalLines") or ""


class StartTest(unittest.TestCase):
    def test_start_fills_the_page_shows_the_journal_and_takes_the_title(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            title = app.execute("return document.title;")
            self.assertTrue(title)
            wait_for(lambda: app.caption() == title, 20, "the caption to become the title")
            # An empty profile ticks only passive FTP and shows 10 journal records.
            self.assertEqual([app.checked(box) for box in
                              ("ftp_passive", "saveLoginPassword", "use_http")],
                             [True, False, False])
            self.assertEqual(app.value("ConfigLastLogRecords"), "10")
            self.assertEqual(app.text("LastLogRecords"), "10")
            self.assertEqual(app.value("authLogin"), "")
            self.assertIn("/Log/log_", app.execute(
                "return document.querySelector('.shellFile').textContent;"))
            self.assertTrue(app.execute(
                "return document.body.dataset.appPath === 'ostrel://app';"))

            # Both ways of taking a picture of the window work (the README's picture of a run
            # comes from test_run_feedback.py).
            target = os.path.join(app.sandbox, "screenshot.png")
            for shot in (app.window_screenshot(target),
                         app.screenshot(os.path.join(app.sandbox, "page.png"))):
                with open(shot, "rb") as png:
                    self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")
            app.terminate()

    def test_sigterm_closes_with_the_journal_records_in_order(self):
        # Without automation: the program as a user starts it.
        app = OstrelSession(automation=False)
        try:
            app.start()
            app.main_window()
            app.wait_for_journal("Начало программы")
            self.assertEqual(app.terminate(), 0)
            data = app.journal_bytes()
            self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
            self.assertEqual(data.count(b"\xef\xbb\xbf"), 1)
            self.assertTrue(data.endswith(b"\r\n"))
            records = app.journal_records()
            self.assertEqual([text for _, text in records],
                             ["Начало программы", "Конец программы"])
            for stamp, _ in records:
                self.assertRegex(stamp, RECORD)
        finally:
            app.close()

    def test_sigint_closes_the_same_way(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            app.signal(signal.SIGINT)
            app.wait_exit()
            self.assertEqual(app.journal_texts()[-1], "Конец программы")


class KeysAndMenusTest(unittest.TestCase):
    def setUp(self):
        self.app = OstrelSession().start()
        self.app.wait_for_text("journalLines", "Начало программы")
        self.window = self.app.main_window()

    def tearDown(self):
        self.app.close()

    def test_escape_and_f5_change_nothing(self):
        app = self.app
        app.execute("window.pageMark = 'kept'; window.escapes = 0;"
                    " document.addEventListener('keydown', function (e) {"
                    "   if (e.key === 'Escape' || e.key === 'F5') window.escapes++; });"
                    " document.getElementById('authLogin').focus();")
        shown = journal_lines(app)
        app.key(self.window, "Escape", "F5", "Escape", "F5", "x")
        # The plain key after them arrives, so the two before it were delivered and dropped.
        wait_for(lambda: app.value("authLogin") == "x", 10, "the typed key")
        self.assertEqual(app.execute("return window.pageMark;"), "kept")
        self.assertEqual(app.execute("return window.escapes;"), 0)
        self.assertEqual(journal_lines(app), shown)
        self.assertTrue(app.running())
        self.assertNotIn("Конец программы", app.journal_texts())

    def test_context_menu_in_a_text_field_has_only_exit_which_ends_the_program(self):
        app = self.app
        x, y = app.point_at("authLogin")
        before = set(app.windows())
        app.xdotool("mousemove", "--window", str(self.window), str(x), str(y))
        app.xdotool("click", "3")
        menu = wait_for(lambda: ([w for w in app.windows() if w not in before
                                  and app.geometry(w)["HEIGHT"] > 10] or [None])[0],
                        10, "the context menu")
        size = app.geometry(menu)
        # One item: the browser's own menu for a text field has a dozen.
        self.assertLess(size["HEIGHT"], 90)
        app.xdotool("mousemove", str(size["X"] + size["WIDTH"] // 2),
                    str(size["Y"] + size["HEIGHT"] // 2))
        app.xdotool("click", "1")
        app.wait_exit()
        self.assertEqual(app.journal_texts()[-1], "Конец программы")

    def test_the_close_button_runs_the_closing_steps(self):
        app = self.app
        frame = app.geometry(self.window)
        view = app.execute("return [window.innerWidth, window.innerHeight];")
        border = (frame["WIDTH"] - view[0]) // 2
        header = frame["HEIGHT"] - view[1] - 2 * border
        # The close button is the last one at the right end of the header bar.
        app.xdotool("mousemove", "--window", str(self.window),
                    str(frame["WIDTH"] - border - header // 2), str(border + header // 2))
        app.xdotool("click", "1")
        app.wait_exit()
        self.assertEqual(app.journal_texts(), ["Начало программы", "Конец программы"])

    def test_sigterm_while_the_file_dialog_is_open_closes_both(self):
        app = self.app
        app.click("addFile")
        app.wait_for_window("Укажите JPG файл")
        app.terminate()
        self.assertEqual(app.journal_texts(), ["Начало программы", "Конец программы"])

    def test_about_dialog_from_the_window_menu(self):
        app = self.app
        app.key(self.window, "F10")  # opens the header bar's menu
        menu = wait_for(lambda: ([w for w in app.windows() if w != self.window
                                  and app.geometry(w)["HEIGHT"] > 10] or [None])[0],
                        10, "the window menu")
        self.assertLess(app.geometry(menu)["HEIGHT"], 90)
        app.xdotool("key", "Return")
        about = app.wait_for_window("О программе")
        self.assertGreater(app.geometry(about)["WIDTH"], 200)
        app.key(about, "Return")  # OK is the default button
        wait_for(lambda: not app.windows("О программе"), 10, "the About dialog to close")
        self.assertTrue(app.running())

    def test_a_resized_window_keeps_the_page_filling_it(self):
        app = self.app
        frame = app.geometry(self.window)
        view = app.execute("return [window.innerWidth, window.innerHeight];")
        for width, height in ((760, 520), (1200, 840)):
            app.xdotool("windowsize", "--sync", str(self.window), str(width), str(height))
            expected = [view[0] + width - frame["WIDTH"], view[1] + height - frame["HEIGHT"]]
            wait_for(lambda: app.execute(
                "return [window.innerWidth, window.innerHeight];") == expected, 10,
                "the page to fill %dx%d" % (width, height))
            # The page's layout follows: its root box spans the view.
            self.assertEqual(app.execute(
                "return document.documentElement.clientWidth;"), expected[0])


class DropTest(unittest.TestCase):
    """Only files may be dropped: a text or a link is refused and changes nothing."""

    def drag_onto_field(self, app, kind, value):
        source = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "text_drag_source.py"),
             kind, value], env=app.env, stdout=subprocess.PIPE, text=True)
        window = wait_for(lambda: app.xdotool("search", "--onlyvisible", "--pid",
                                              str(source.pid), "--name", "drag-source").split(),
                          20, "the drag source window")[-1]
        target = app.main_window()
        app.xdotool("windowmove", "--sync", str(target), "0", "0")
        app.xdotool("windowmove", "--sync", window, "1050", "0")
        x, y = app.point_at("authLogin")
        app.xdotool("mousemove", "--sync", "1150", "100")
        app.xdotool("mousedown", "1")
        for step in ((1140, 110), (1100, 150), (900, 200), (x, y), (x + 5, y)):
            app.xdotool("mousemove", "--sync", str(step[0]), str(step[1]))
            time.sleep(0.1)  # pacing of the pointer, as a hand moves it
        app.xdotool("mouseup", "1")
        ready, _, _ = select.select([source.stdout], [], [], 20)
        ending = source.stdout.readline().split() if ready else ["no ending"]
        source.kill()
        source.wait()
        source.stdout.close()
        return ending

    def test_text_and_links_are_refused(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            app.execute("document.getElementById('authLogin').focus();")
            records = app.journal_texts()
            for kind, value in (("link", "http://example.test/a.jpg"), ("text", "dropped words")):
                with self.subTest(kind):
                    ending = self.drag_onto_field(app, kind, value)
                    self.assertEqual(ending[:1], ["cancelled"], ending)
                    self.assertEqual(app.value("authLogin"), "")
                    self.assertTrue(app.execute("return location.href === 'ostrel://app/Design/';"))
            self.assertEqual(app.journal_texts(), records)
            app.terminate()


if __name__ == "__main__":
    unittest.main()
