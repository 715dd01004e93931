"""An upload run in the real window against the local service (service/): a folder is
dragged in, the demo account logs in, and the run sends every image with its descriptor,
once by FTP and once by HTTP."""

import glob
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, wait_for
from test_auth import LocalService, app_dir_for

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"
NAMES = ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"]

# Keeps every doProgress call the program makes, then lets the page's own function run.
RECORD_PROGRESS = """
window.progressCalls = [];
var shown = doProgress;
doProgress = function (percent, speed, finish) {
  window.progressCalls.push([percent, speed, finish,
                             document.getElementById('progress').hidden]);
  return shown(percent, speed, finish);
};
"""


class UploadWindowTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-upload-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.photos = os.path.join(self.root, "Фото")
        os.makedirs(self.photos)
        for number, name in enumerate(NAMES):
            subprocess.run([CONVERT, "-size", "%dx%d" % (300 + 40 * number, 200), "plasma:",
                            "jpg:" + os.path.join(self.photos, name)], check=True)
        self.app = OstrelSession(app_dir=app_dir_for(self.service.auth_server, self.root),
                                 env={"TMPDIR": self.root})
        self.app.start()
        self.addCleanup(self.app.close)
        self.app.wait_for_text("journalLines", "Начало программы")

    def cards(self):
        return self.app.execute(
            "return Array.from(document.querySelectorAll('#queueGrid .card .card-name'),"
            " function (n) { return n.textContent; });")

    def drag(self, paths):
        """Drags the files from another program's window onto the main window."""
        source = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "drag_source.py")] +
                                  paths, env=self.app.env)
        self.addCleanup(source.wait)
        self.addCleanup(source.terminate)
        window = wait_for(lambda: self.app.xdotool("search", "--onlyvisible", "--name",
                                                   "^ostrel-test-drag-source$").split(),
                          60, "the drag source window")[-1]
        self.app.xdotool("windowmove", "--sync", window, "1050", "0")
        target = self.app.main_window()
        self.app.xdotool("windowmove", "--sync", str(target), "0", "0")
        frame = self.app.geometry(target)
        self.app.xdotool("mousemove", "--sync", "1150", "100")
        self.app.xdotool("mousedown", "1")
        for x, y in ((1140, 110), (1100, 150), (1000, 200),
                     (frame["WIDTH"] // 2, frame["HEIGHT"] // 2),
                     (frame["WIDTH"] // 2 + 5, frame["HEIGHT"] // 2 + 5)):
            self.app.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(0.1)  # pacing of the pointer, as a hand moves it
        self.app.xdotool("mouseup", "1")

    def run_upload(self, use_http):
        self.drag([self.photos])
        wait_for(lambda: self.cards() == NAMES, 30, "three cards")
        self.app.execute("document.getElementById('authLogin').value = 'demo';"
                         "document.getElementById('authPassword').value = 'demo';"
                         "document.getElementById('use_http').checked = arguments[0];",
                         use_http)
        self.app.execute(RECORD_PROGRESS)
        self.app.click("StartUpload")
        self.app.wait_for_journal("Завершаем процесс загрузки.", 60)
        wait_for(lambda: self.cards() == [], 20, "the cards to leave the page")
        wait_for(lambda: self.app.execute("return document.getElementById('progress').hidden"),
                 20, "the progress display to hide")

        texts = self.app.journal_texts()
        for name in NAMES:
            self.assertIn("Файл: \"%s\" успешно загружен." % os.path.join(self.photos, name),
                          texts)
        self.assertEqual(texts[-1], "Завершаем процесс загрузки.")
        calls = self.app.execute("return window.progressCalls;")
        self.assertEqual([call[0] for call in calls][-1], 100)
        self.assertEqual(len(calls), 3)
        self.assertEqual([c[0] for c in calls], sorted(c[0] for c in calls))
        self.assertTrue(all(not call[3] for call in calls), "shown while the run goes")
        summary = self.app.text("FilesSize")
        self.assertTrue(summary.startswith("3 (") and " из 3 (" in summary, summary)
        self.assertEqual(os.listdir(self.app.upload_dir), [])
        self.assertEqual(glob.glob(os.path.join(self.root, "pic*.tmp")), [])

    def test_a_folder_goes_up_by_ftp(self):
        self.run_upload(use_http=False)
        runs = glob.glob(os.path.join(self.service.state, "ftp", "*_5001.1001"))
        self.assertEqual(len(runs), 1)
        stored = os.listdir(runs[0])
        # Entry names "T_N", in the order the images were added.
        bases = sorted({name.rsplit(".", 1)[0] for name in stored},
                       key=lambda base: tuple(int(part) for part in base.split("_")))
        self.assertEqual(sorted(stored), sorted(b + kind for b in bases for kind in (".jpg", ".xml")))
        self.assertEqual(len(bases), 3)
        for name, base in zip(NAMES, bases):
            with open(os.path.join(self.photos, name), "rb") as image, \
                    open(os.path.join(runs[0], base + ".jpg"), "rb") as arrived:
                self.assertEqual(image.read(), arrived.read())
            with open(os.path.join(runs[0], base + ".xml"), "rb") as descriptor:
                self.assertIn(os.path.join(self.photos, name).encode("windows-1251"),
                              descriptor.read())

    def test_a_folder_goes_up_by_http(self):
        self.run_upload(use_http=True)
        uploads = sorted(glob.glob(os.path.join(self.service.state, "http", "*")),
                         key=lambda p: int(os.path.basename(p)))
        self.assertEqual(len(uploads), 3)
        for number, folder in enumerate(uploads):
            with open(os.path.join(folder, "outcome")) as outcome:
                self.assertEqual(outcome.read().strip(), "complete")
            with open(os.path.join(folder, "part1.name"), "rb") as part:
                self.assertEqual(part.read(), b"IMAGE")
            with open(os.path.join(folder, "part1.filename"), "rb") as part:
                self.assertEqual(part.read(),
                                 os.path.join(self.photos, NAMES[number]).encode("windows-1251"))
            with open(os.path.join(folder, "part2.name"), "rb") as part:
                self.assertEqual(part.read(), b"DESCRIPTOR")
            with open(os.path.join(self.photos, NAMES[number]), "rb") as image, \
                    open(os.path.join(folder, "part1.body"), "rb") as arrived:
                self.assertEqual(image.read(), arrived.read())


if __name__ == "__main__":
    unittest.main()
