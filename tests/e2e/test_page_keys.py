"""The page from the keyboard and for assistive technology, in the real window with real keys
(XTEST): the shortcuts for adding, the tabs and the cards by arrow keys, Enter and Delete on
a card through the program's own handlers, disabled buttons out of the Tab order, the names
and roles of the controls, and the drop zone lighting up while files are dragged over it."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"
NAMES = ["A.jpg", "B.jpg", "C.jpg"]


def active(app):
    """The focused element: its id, else its card's file name."""
    return app.execute("var e = document.activeElement;"
                       " return e.id || (e.dataset && e.dataset.fileName) || e.tagName;")


def card_names(app):
    return app.execute("return Array.from(document.querySelectorAll('#queueGrid .card'),"
                       " function (c) { return c.dataset.fileName; });")


class KeyboardTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-keys-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.app = OstrelSession()
        self.addCleanup(self.app.close)
        self.opened = self.app.install_opener()
        self.app.start()
        self.app.wait_for_text("journalLines", "Начало программы")
        self.window = self.app.main_window()

    def press(self, *keys):
        self.app.key(self.window, *keys)

    def photos(self):
        folder = os.path.join(self.root, "photos")
        os.makedirs(folder)
        for name in NAMES:
            subprocess.run([CONVERT, "-size", "80x60", "xc:#4080c0", "jpg:" +
                            os.path.join(folder, name)], check=True)
        return folder

    def drag(self, paths, while_over=None):
        """Drags the files from another program's window onto the main window; calls
        while_over() while the pointer holds them over the page."""
        app = self.app
        source = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "drag_source.py")] +
                                  paths, env=app.env)
        self.addCleanup(source.wait)
        self.addCleanup(source.terminate)
        window = wait_for(lambda: app.xdotool("search", "--onlyvisible", "--name",
                                              "^ostrel-test-drag-source$").split(),
                          30, "the drag source window")[-1]
        app.xdotool("windowmove", "--sync", window, "1050", "0")
        app.xdotool("windowmove", "--sync", str(self.window), "0", "0")
        frame = app.geometry(self.window)
        app.xdotool("mousemove", "--sync", "1150", "100")
        app.xdotool("mousedown", "1")
        for x, y in ((1140, 110), (1100, 150), (1000, 200),
                     (frame["WIDTH"] // 2, frame["HEIGHT"] // 2),
                     (frame["WIDTH"] // 2 + 5, frame["HEIGHT"] // 2 + 5)):
            app.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(0.1)  # pacing of the pointer, as a hand moves it
        if while_over:
            while_over()
        app.xdotool("mouseup", "1")

    def test_ctrl_o_and_ctrl_shift_o_open_the_file_and_folder_dialogs(self):
        app = self.app
        app.execute("document.getElementById('Auth').focus();")
        for keys, title in (("ctrl+o", "Укажите JPG файл"), ("ctrl+shift+o", "Обзор папок")):
            with self.subTest(keys):
                self.press(keys)
                dialog = app.wait_for_window(title)
                app.key(dialog, "Escape")
                wait_for(lambda: not app.windows(title), 10, "the dialog to close")
        self.assertTrue(app.running())

    def test_arrow_keys_walk_the_tabs_and_only_the_shown_tab_is_a_tab_stop(self):
        app = self.app
        app.execute("document.getElementById('Auth').focus();")
        for key, expected in (("Right", "Files"), ("Right", "History"), ("Right", "Auth"),
                              ("Left", "History"), ("Home", "Auth"), ("End", "History")):
            self.press(key)
            wait_for(lambda: active(app) == expected, 15, "%s after %s" % (expected, key))
            self.assertEqual(app.execute(
                "return Array.from(document.querySelectorAll('[role=tab]'), function (t) {"
                " return [t.id, t.getAttribute('aria-selected'), t.tabIndex]; });"),
                [[tab, "true" if tab == expected else "false", 0 if tab == expected else -1]
                 for tab in ("Auth", "Files", "History")])

    def test_a_disabled_run_button_is_no_tab_stop(self):
        app = self.app
        for stop_class, after_start in (("StopDisabled", "JournalSplitter"),
                                        ("StopEnabled", "StopUpload")):
            with self.subTest(stop_class):
                # As the program sets it.
                app.execute("document.getElementById('StopUpload').setAttribute('class',"
                            " arguments[0]); document.getElementById('StartUpload').focus();",
                            stop_class)
                self.press("Tab")
                wait_for(lambda: active(app) == after_start, 15, after_start + " focused")

    def test_cards_by_keyboard_open_delete_and_select_through_the_program(self):
        app = self.app
        folder = self.photos()
        self.drag([folder])
        wait_for(lambda: card_names(app) == NAMES, 30, "three cards")
        app.click("Files")
        app.execute("document.querySelector('#queueGrid .card[tabindex=\"0\"]').focus();")
        self.assertEqual(active(app), "A.jpg")
        self.press("Right")
        wait_for(lambda: active(app) == "B.jpg", 15, "the second card focused")

        # Enter opens the focused card's image with the default program.
        self.press("Return")
        wait_for(lambda: os.path.exists(self.opened), 20, "the image opened")
        with open(self.opened) as record:
            self.assertTrue(record.read().strip().endswith("/photos/B.jpg"))

        # Delete removes the focused card through the program's delete; the focus stays on
        # the queue.
        self.press("Delete")
        wait_for(lambda: card_names(app) == ["A.jpg", "C.jpg"], 10, "B to go")
        app.wait_for_journal("Файл: \"%s\" удален из загрузки" % os.path.join(folder, "B.jpg"))
        self.assertIn(active(app), ("A.jpg", "C.jpg"))

        # Ctrl+A and Delete: every card goes, each with its own journal line.
        self.press("ctrl+a")
        wait_for(lambda: app.execute(
            "return document.querySelectorAll('#queueGrid .card.selected').length;") == 2, 15,
            "both cards selected")
        self.press("Delete")
        wait_for(lambda: card_names(app) == [], 10, "the queue to empty")
        for name in ("A.jpg", "C.jpg"):
            app.wait_for_journal("Файл: \"%s\" удален из загрузки" % os.path.join(folder, name))

    def test_the_drop_zone_lights_up_while_files_hover_and_goes_dark_after_the_drop(self):
        app = self.app
        app.click("Files")
        hover = lambda: app.execute(
            "return document.body.classList.contains('drop-hover');")
        seen = []
        self.drag([self.photos()], lambda: seen.append(
            wait_for(hover, 10, "the highlight while hovering")))
        self.assertEqual(seen, [True])
        wait_for(lambda: card_names(app) == NAMES, 30, "three cards")
        wait_for(lambda: not hover(), 10, "the highlight to go")


class AccessibleNamesTest(unittest.TestCase):
    def test_controls_have_names_and_roles(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            app.execute("AppendImage('t/1', '/home/user/IMG_1.jpg', 'missing.bmp');"
                        " ShowRunResult('finished', 1, 0, 0);")
            # Every button and field, hidden ones included, has a name of its own.
            unnamed = app.execute("""
                function named(e) {
                  if (e.getAttribute('aria-label') || e.getAttribute('aria-labelledby'))
                    return true;
                  if (e.labels && e.labels.length) return e.labels[0].textContent.trim() !== '';
                  return e.tagName === 'BUTTON' && e.textContent.trim() !== '';
                }
                return Array.from(document.querySelectorAll('button, input, [role=button],'
                  + ' [role=option], [role=separator], [role=progressbar]'))
                  .filter(function (e) { return !named(e); })
                  .map(function (e) { return e.outerHTML.slice(0, 80); });""")
            self.assertEqual(unnamed, [])
            self.assertEqual(app.execute(
                "return Array.from(document.querySelectorAll('[role=tablist] [role=tab]'),"
                " function (t) { return [t.textContent, t.getAttribute('aria-selected'),"
                " !!document.getElementById(t.getAttribute('aria-controls'))]; });"),
                [["Авторизация", "true", True], ["Файлы", "false", True],
                 ["История", "false", True]])
            self.assertEqual(app.execute(
                "return [document.getElementById('journalLines').getAttribute('role'),"
                " document.querySelector('label[for=authLogin]').textContent,"
                " document.querySelector('#queueGrid').getAttribute('role'),"
                " document.querySelector('#queueGrid .card').getAttribute('role'),"
                " document.querySelector('#queueGrid .card').getAttribute('aria-label'),"
                " document.getElementById(document.getElementById('RunResult')"
                "   .getAttribute('aria-labelledby')).textContent];"),
                ["log", "Логин", "listbox", "option", "IMG_1.jpg, ожидает",
                 "Загрузка завершена"])
            app.terminate()


if __name__ == "__main__":
    unittest.main()
