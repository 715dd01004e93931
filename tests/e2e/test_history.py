"""The upload history in the real window: a folder goes up, the program starts again, the
same folder dropped again shows every card as sent before and one click removes them all, and
the "История" tab lists the run with its photos and their thumbnails."""

import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse

import test_upload
from ostrel_driver import OstrelSession, wait_for
from test_auth import LocalService, app_dir_for

NAMES = ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"]

CARDS = """
return Array.from(document.querySelectorAll('#queueGrid .card'), function (card) {
  return [card.dataset.fileName, card.classList.contains('sent-before')];
});
"""

HISTORY_PHOTOS = """
return Array.from(document.querySelectorAll('#HistoryRuns .history-photo'), function (item) {
  var image = item.querySelector('img');
  return [item.querySelector('.history-name').textContent,
          !!(image && image.complete && image.naturalWidth > 0),
          !!item.querySelector('.OpenFolder')];
});
"""


class HistoryWindowTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-history-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.photos = os.path.join(self.root, "Фото")
        os.makedirs(self.photos)
        for number, name in enumerate(NAMES):
            subprocess.run([test_upload.CONVERT, "-size", "%dx%d" % (300 + 40 * number, 200), "plasma:",
                            "jpg:" + os.path.join(self.photos, name)], check=True)
        self.app_dir = app_dir_for(self.service.auth_server, self.root)
        self.sandbox = os.path.join(self.root, "sandbox")
        os.makedirs(self.sandbox)

    def start(self):
        self.app = OstrelSession(app_dir=self.app_dir, sandbox=self.sandbox,
                                 env={"TMPDIR": self.root})
        self.opened = self.app.install_opener(("inode/directory",))
        self.app.start()
        self.addCleanup(self.app.close)
        self.app.wait_for_text("journalLines", "Начало программы")

    def drag(self):
        test_upload.UploadWindowTest.drag(self, [self.photos])

    def cards(self):
        return self.app.execute(CARDS)

    def test_a_folder_sent_before_is_marked_removed_and_listed_after_a_restart(self):
        self.start()
        self.drag()
        wait_for(lambda: [c[0] for c in self.cards()] == NAMES, 30, "three cards")
        self.assertEqual([c[1] for c in self.cards()], [False] * 3)
        self.app.execute("document.getElementById('authLogin').value = 'demo';"
                         "document.getElementById('authPassword').value = 'demo';")
        self.app.click("StartUpload")
        self.app.wait_for_journal("Завершаем процесс загрузки.", 60)
        wait_for(lambda: os.listdir(self.app.upload_dir) == [], 20, "the queue to empty")
        self.app.terminate()

        self.start()
        self.drag()
        wait_for(lambda: self.cards() == [[name, True] for name in NAMES], 30,
                 "three cards marked as sent before")
        report = self.app.text("AddReportText")
        self.assertIn("Добавлено: 3", report)
        self.assertIn("уже отправлялись раньше: 3", report)
        self.app.click("RemoveSentBefore")
        wait_for(lambda: self.cards() == [], 30, "the marked cards to go")
        wait_for(lambda: os.listdir(self.app.upload_dir) == [], 20, "the queue to empty")
        texts = self.app.journal_texts()
        for name in NAMES:
            self.assertIn("Файл: \"%s\" удален из загрузки" % os.path.join(self.photos, name),
                          texts)

        self.app.click("History")
        runs = wait_for(lambda: self.app.execute(
            "return Array.from(document.querySelectorAll('#HistoryRuns .HistoryRun'),"
            " function (b) { return b.textContent; });"), 20, "the run in the history tab")
        self.assertEqual(len(runs), 1, runs)
        self.assertIn("завершена", runs[0])
        self.assertIn("3 фото", runs[0])
        self.app.execute("document.querySelector('#HistoryRuns .HistoryRun').click();")
        photos = wait_for(lambda: (lambda shown: shown if len(shown) == 3 and
                                   all(p[1] for p in shown) else None)(
            self.app.execute(HISTORY_PHOTOS)), 20, "the run's photos with their thumbnails")
        self.assertEqual(photos, [[name, True, True] for name in NAMES])

        # "Открыть папку" opens the folder the photo is in with its default program.
        self.app.execute("document.querySelector('#HistoryRuns .OpenFolder').click();")
        wait_for(lambda: os.path.exists(self.opened), 20, "the folder to be opened")
        with open(self.opened, "rb") as record:
            opened = record.read().decode("utf-8").split("\n")[0]
        self.assertIn(opened, (self.photos, "file://" + urllib.parse.quote(self.photos)))

    def test_a_garbage_history_is_moved_aside_with_a_journal_line_after_the_start(self):
        data = os.path.join(self.sandbox, "data", "TALVERMARK", "ostrel")
        os.makedirs(data)
        with open(os.path.join(data, "history.sqlite"), "wb") as garbage:
            garbage.write(b"\x5a" * 10000)
        self.start()
        moved = [name for name in os.listdir(data) if name.startswith("history.sqlite.broken-")]
        self.assertEqual(len(moved), 1, os.listdir(data))
        texts = self.app.journal_texts()
        start = texts.index("Начало программы")
        self.assertEqual(texts[start + 1],
                         "База истории загрузок повреждена и сохранена как %s; начата новая" %
                         os.path.join(data, moved[0]))
        self.app.wait_for_text("journalLines", "начата новая")


if __name__ == "__main__":
    unittest.main()
