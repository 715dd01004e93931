"""Hostile file names in the real window: a folder dropped from another program holding names
with a line break, a byte that is not UTF-8, a backslash, quotes and markup. The line breaks
are refused with their journal line; every other name gets its card (its name shown as text,
the bad byte as U+FFFD), keeps it after a restart, and its card still opens the real file."""

import os
import shutil
import tempfile
import unittest

from ostrel_driver import OstrelSession, wait_for
import test_queue
from test_queue import private_display, quadrant_jpeg

REFUSED = "не может быть добавлен в загрузку: имя файла содержит перевод строки."


class HostileNamesWindowTest(unittest.TestCase):
    drag = test_queue.QueueWindowTest.drag

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-names-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.photos = os.path.join(self.root, "photos")
        os.makedirs(self.photos)
        self.markup = os.path.join(self.root, "<script>alert(1)<", "script>.jpg")
        os.makedirs(os.path.dirname(self.markup))
        for name in ("line\nfeed.jpg", "carriage\rreturn.jpg", "back\\slash.jpg",
                     "say \"cheese\" 'now'.jpg"):
            quadrant_jpeg(os.path.join(self.photos, name))
        quadrant_jpeg(self.markup)
        self.bad = os.path.join(os.fsencode(self.photos), b"bad\xff.jpg")
        shutil.copy(os.path.join(self.photos, "back\\slash.jpg"), self.bad)
        self.sandbox = os.path.join(self.root, "sandbox")
        os.makedirs(self.sandbox)
        self.display = {"DISPLAY": private_display(self)}

    def cards(self, app):
        """(shown name, shown path) of every card, in page order."""
        return app.execute(
            "return Array.from(document.querySelectorAll('#queueGrid .card'), function (c) {"
            " return [c.querySelector('.card-name').textContent,"
            "         c.querySelector('.card-path').textContent];"
            "});")

    def expected(self):
        return sorted([
            ["back\\slash.jpg", os.path.join(self.photos, "back\\slash.jpg")],
            ["bad\ufffd.jpg", os.path.join(self.photos, "bad\ufffd.jpg")],
            ["say \"cheese\" 'now'.jpg", os.path.join(self.photos, "say \"cheese\" 'now'.jpg")],
            ["script>.jpg", self.markup],
        ])

    def test_names_are_refused_with_their_line_or_carded_restored_and_opened(self):
        app = OstrelSession(sandbox=self.sandbox, env=self.display)
        opened = app.install_opener()
        with app:
            self.drag(app, [self.photos, self.markup])
            wait_for(lambda: sorted(self.cards(app)) == self.expected(), 30,
                     "a card for each name that can be queued")
            wait_for(lambda: len([t for t in app.journal_texts() if t.endswith(REFUSED)]) == 2,
                     20, "the two refusals")
            journal = app.journal_bytes()
            for shown in (b"line feed.jpg", b"carriage return.jpg"):
                self.assertIn(b"\"" + os.path.join(os.fsencode(self.photos), shown) + b"\" " +
                              REFUSED.encode(), journal)
            # The journal file keeps the real bytes; the page shows them repaired.
            self.assertIn(b"\"" + self.bad + b"\" ", journal)
            self.assertEqual(app.execute("return document.querySelectorAll("
                                         "'#queueGrid script, #queueGrid [onerror]').length;"), 0)
            self.assertEqual(len([n for n in os.listdir(app.upload_dir) if n.endswith(".txt")]),
                             4)
            app.terminate()

        with OstrelSession(sandbox=self.sandbox, env=self.display) as app:
            wait_for(lambda: sorted(self.cards(app)) == self.expected(), 30, "the cards restored")
            card = app.execute(
                "var name = Array.from(document.querySelectorAll('#queueGrid .card-name'))"
                ".find(function (n) { return n.textContent === 'bad\\ufffd.jpg'; });"
                "return name.closest('.card').querySelector('.ZoomButton').getAttribute('imgid');")
            app.click_selector(".ZoomButton[imgid='%s']" % card)
            wait_for(lambda: os.path.exists(opened) and os.path.getsize(opened), 20, "the opener")
            with open(opened, "rb") as record:
                self.assertEqual(record.read(), self.bad + b"\n")
            app.terminate()


if __name__ == "__main__":
    unittest.main()
