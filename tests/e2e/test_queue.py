"""The upload queue in the real window: a drag of a folder and a file from another program
shows upright previews in name order with the summary, the queue survives a restart, and a
card's delete button removes the card and its files."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"


def private_display(test):
    """A display of the test's own (the drag moves the pointer, which other tests running
    at the same time on the shared display must not feel); stopped when the test ends."""
    for number in range(150, 250):
        if os.path.exists("/tmp/.X11-unix/X%d" % number) or \
                os.path.exists("/tmp/.X%d-lock" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x900x24",
                                   "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        test.addCleanup(server.wait)
        test.addCleanup(server.terminate)
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number) or
                 server.poll() is not None, 20, "the display")
        if server.poll() is None:
            return ":%d" % number
    raise AssertionError("no free display")


def quadrant_jpeg(path, orientation=None):
    """A 400 x 300 JPEG: red, green / blue, white quadrants; with an EXIF orientation if
    asked (an APP1 segment right after the start of image)."""
    subprocess.run([CONVERT, "-size", "200x150", "xc:red", "xc:lime", "+append",
                    "(", "-size", "200x150", "xc:blue", "xc:white", "+append", ")", "-append",
                    "-strip", "jpg:" + path], check=True)
    if orientation is None:
        return
    tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1) + \
        struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack("<I", 0)
    payload = b"Exif\x00\x00" + tiff
    with open(path, "rb") as jpeg:
        data = jpeg.read()
    with open(path, "wb") as jpeg:
        jpeg.write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload +
                   data[2:])


class QueueWindowTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-queue-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.photos = os.path.join(self.root, "photos")
        os.makedirs(os.path.join(self.photos, "sub"))
        quadrant_jpeg(os.path.join(self.photos, "IMG_10.jpg"))
        quadrant_jpeg(os.path.join(self.photos, "IMG_2.jpg"), orientation=6)
        quadrant_jpeg(os.path.join(self.photos, "IMG_1.JPG"))
        quadrant_jpeg(os.path.join(self.photos, "sub", "deeper.jpg"))
        with open(os.path.join(self.photos, "notes.txt"), "w") as notes:
            notes.write("not an image")
        self.loose = os.path.join(self.root, "loose.jpg")
        quadrant_jpeg(self.loose)
        self.sandbox = os.path.join(self.root, "sandbox")
        os.makedirs(self.sandbox)
        self.display = {"DISPLAY": private_display(self)}

    def cards(self, app):
        """(file name, preview width, preview height) of every card, in page order."""
        return app.execute(
            "return Array.from(document.querySelectorAll('#queueGrid .card'), function (c) {"
            " var img = c.querySelector('img.ImagePreview');"
            " return [c.querySelector('.card-name').textContent,"
            "         img.complete ? img.naturalWidth : 0, img.complete ? img.naturalHeight : 0];"
            "});")

    def drag(self, app, paths):
        """Drags the files from another program's window onto the main window."""
        source = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "drag_source.py")] +
                                  paths, env=app.env)
        self.addCleanup(source.wait)
        self.addCleanup(source.terminate)
        found = wait_for(lambda: app.xdotool("search", "--onlyvisible", "--name",
                                             "^ostrel-test-drag-source$").split(),
                         20, "the drag source window")
        window = found[-1]
        app.xdotool("windowmove", "--sync", window, "1050", "0")
        target = app.main_window()
        app.xdotool("windowmove", "--sync", str(target), "0", "0")
        frame = app.geometry(target)
        # Press in the source, move past the drag threshold, then over the page, and let go.
        app.xdotool("mousemove", "--sync", "1150", "100")
        app.xdotool("mousedown", "1")
        for x, y in ((1140, 110), (1100, 150), (1000, 200),
                     (frame["WIDTH"] // 2, frame["HEIGHT"] // 2),
                     (frame["WIDTH"] // 2 + 5, frame["HEIGHT"] // 2 + 5)):
            app.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(0.1)  # pacing of the pointer, as a hand moves it
        app.xdotool("mouseup", "1")

    def test_a_drop_shows_previews_survives_a_restart_and_a_card_deletes(self):
        expected = [["IMG_1.JPG", 100, 75], ["IMG_2.jpg", 75, 100], ["IMG_10.jpg", 100, 75],
                    ["loose.jpg", 100, 75]]
        with OstrelSession(sandbox=self.sandbox, env=self.display) as app:
            self.drag(app, [self.photos, self.loose])
            wait_for(lambda: self.cards(app) == expected, 30, "four upright previews in order")
            self.assertTrue(app.text("FilesSize").startswith("0 (0 b) файлов  из 4 ("))
            self.assertEqual(len([n for n in os.listdir(app.upload_dir) if n.endswith(".txt")]),
                             4)
            app.terminate()

        with OstrelSession(sandbox=self.sandbox, env=self.display) as app:
            wait_for(lambda: self.cards(app) == expected, 30, "the queue restored")
            entry = app.execute(
                "return document.querySelector('#queueGrid .card .DeleteImage')"
                ".getAttribute('delfile');")
            app.click_selector(".DeleteImage[delfile='%s']" % entry)
            wait_for(lambda: [c[0] for c in self.cards(app)] ==
                     ["IMG_2.jpg", "IMG_10.jpg", "loose.jpg"], 20, "the card to go")
            self.assertFalse(os.path.exists(os.path.join(app.upload_dir, entry)))
            self.assertFalse(os.path.exists(os.path.join(app.upload_dir, entry + ".bmp")))
            app.wait_for_journal("Файл: \"%s\" удален из загрузки"
                                 % os.path.join(self.photos, "IMG_1.JPG"))
            self.assertTrue(app.text("FilesSize").startswith("0 (0 b) файлов  из 3 ("))
            app.terminate()


if __name__ == "__main__":
    unittest.main()
