"""The page's frame in the real window: the dark or light scheme of the desktop, the journal's
splitter and collapse, its size kept across starts, and a small window in which nothing is
cut."""

import os
import re
import shutil
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, binary_dir, wait_for

# Background lightness (0..1) of an element, from its computed colour.
LIGHTNESS = """
var rgb = getComputedStyle(document.querySelector(arguments[0])).backgroundColor
    .match(/[0-9.]+/g).map(Number);
return (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
"""

# Presses Up on the splitter at the first start; shows the journal's height in the title.
PROBE = """
var stored = localStorage.getItem('ostrel.journalHeight');
if (!stored) {
  var splitter = document.getElementById('JournalSplitter');
  splitter.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowUp', bubbles: true}));
  document.getElementById('JournalToggle').click();
}
document.title = (stored ? 'restored ' : 'set ') +
    document.getElementById('Journal').style.height + ' ' +
    document.getElementById('Journal').classList.contains('collapsed');
"""


def lightness(app, selector):
    return app.execute(LIGHTNESS, selector)


class SchemeTest(unittest.TestCase):
    def test_the_page_and_its_header_follow_the_desktop_scheme(self):
        for theme, dark in ((None, False), ("Adwaita:dark", True)):
            with self.subTest(theme or "default"):
                env = {"GTK_THEME": theme} if theme else {}
                with OstrelSession(env=env) as app:
                    app.wait_for_text("journalLines", "Начало программы")
                    for selector in ("body", ".topbar", ".box", ".runbar"):
                        value = lightness(app, selector)
                        self.assertEqual(value < 0.35, dark, (selector, value))
                    app.terminate()


class JournalPanelTest(unittest.TestCase):
    def test_the_splitter_resizes_and_the_toggle_collapses_the_journal(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            window = app.main_window()
            height = lambda: app.execute(
                "return document.getElementById('Journal').getBoundingClientRect().height;")
            start = height()
            app.execute("document.getElementById('JournalSplitter').focus();")
            app.key(window, "Up", "Up")
            wait_for(lambda: abs(height() - (start + 48)) < 1, 15, "a taller journal")
            self.assertEqual(app.execute(
                "return Number(document.getElementById('JournalSplitter')"
                ".getAttribute('aria-valuenow'));"), round(start + 48))
            app.key(window, "Down")
            wait_for(lambda: abs(height() - (start + 24)) < 1, 15, "a lower journal")

            app.click("JournalToggle")
            self.assertEqual(app.execute(
                "return [document.getElementById('journalLines').hidden,"
                " document.getElementById('JournalToggle').getAttribute('aria-expanded')];"),
                [True, "false"])
            self.assertLess(height(), 40)
            app.click("JournalToggle")
            wait_for(lambda: abs(height() - (start + 24)) < 1, 15, "the journal back")
            app.terminate()

    def test_the_journal_size_and_collapse_survive_a_restart(self):
        # WebDriver sessions keep no storage, so the program runs as a user starts it, and
        # the page tells through its title what it found.
        root = tempfile.mkdtemp(prefix="ostrel-e2e-journal-")
        self.addCleanup(shutil.rmtree, root, True)
        app_dir = os.path.join(root, "app")
        shutil.copytree(os.path.join(binary_dir(), "Design"), os.path.join(app_dir, "Design"))
        for name in ("ostrel", "ostrel.ini"):
            shutil.copy2(os.path.join(binary_dir(), name), app_dir)
        page = os.path.join(app_dir, "Design", "content.htm")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", '<script src="probe.js"></script>\n</body>'))
        with open(os.path.join(app_dir, "Design", "probe.js"), "w") as f:
            f.write(PROBE)
        sandbox = os.path.join(root, "sandbox")
        os.makedirs(sandbox)

        captions = []
        for _ in range(2):
            app = OstrelSession(app_dir=app_dir, sandbox=sandbox, automation=False)
            try:
                app.start()
                app.wait_for_journal("Начало программы")
                # The caption is the bare title once the start-up load is over.
                captions.append(wait_for(
                    lambda: re.match(r"^(set|restored) \d+px (true|false)$", app.caption())
                    and app.caption(), 30, "the probe's title"))
                app.terminate()
            finally:
                app.close()
        first = re.match(r"^set (\d+)px true$", captions[0])
        self.assertTrue(first, captions)
        self.assertEqual(captions[1], "restored %spx true" % first.group(1))


class SmallWindowTest(unittest.TestCase):
    def test_at_640_by_480_nothing_is_cut(self):
        with OstrelSession() as app:
            app.wait_for_text("journalLines", "Начало программы")
            window = app.main_window()
            app.xdotool("windowsize", "--sync", str(window), "640", "480")
            wait_for(lambda: app.geometry(window)["WIDTH"] <= 700, 10, "a small window")
            time.sleep(0.3)  # the page lays out after the window's size settles
            app.execute("document.getElementById('FilesSize').innerHTML ="
                        " '12 (18.4 MB) файлов  из 240 (366.1 MB)';"
                        " AppendImage('t/1', '/a/b.jpg', 'x.bmp');"
                        " MarkSentBefore('t/1', '12.12.2026');"
                        " document.getElementById('Files').click();")
            cut = app.execute("""
                var w = window.innerWidth, h = window.innerHeight;
                var ids = ['Auth', 'Files', 'History', 'addFile', 'addFolder', 'ClearQueue',
                           'RemoveSentBefore', 'FilesSize', 'StartUpload', 'StopUpload',
                           'JournalToggle', 'JournalSplitter', 'journalLines'];
                var found = ids.filter(function (id) {
                  var r = document.getElementById(id).getBoundingClientRect();
                  return r.width === 0 || r.left < 0 || r.top < 0 || r.right > w + 0.5 ||
                         r.bottom > h + 0.5;
                });
                var summary = document.getElementById('FilesSize');
                if (summary.scrollWidth > summary.clientWidth) found.push('FilesSize text');
                if (document.documentElement.scrollWidth > w) found.push('page width');
                var grid = document.querySelector('.queue-scroll').getBoundingClientRect();
                if (grid.height < 100) found.push('queue height ' + grid.height);
                return found;""")
            self.assertEqual(cut, [])
            app.terminate()


if __name__ == "__main__":
    unittest.main()
