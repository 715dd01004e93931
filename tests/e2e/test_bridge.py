"""The page bridge in the real window: placeholders, texts that must stay text, the event map
and the page's refusal to navigate away."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, free_port, make_app_dir, wait_for

# Every character that could end a script literal, an attribute or an element, or start one.
HOSTILE = ("it's a \\ back\\slash \"quoted\" <img src=x onerror=\"window.pwned=1\">"
           " </script><script>window.pwned=2</script> &amp; &")

BRIDGE_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Bridge page</title>
<script src="bridge.js"></script></head>
<body>
<input id="authLogin" value="$auth_login$">
<span id="loginText">$auth_login$</span>
<input id="authPassword" type="password" value="$auth_pass$">
<input id="authServer" value="$auth_url$">
<span id="flags">$auth_store$ $ftp_passive$ $use_http$</span>
<span id="records">$LastLogRecords$</span>
<span id="logName">$LogName$</span>
<span id="appPath">$app_path$</span>
<img src="missing-picture">
FILES_SIZE
<div id="log"></div>
</body></html>
"""

# The page's own script: its policy lets no inline script or handler run.
BRIDGE_SCRIPT = """
function AppendLog(text) {
  var line = document.createElement('div');
  line.className = 'line';
  line.textContent = text;
  document.getElementById('log').appendChild(line);
}
window.addEventListener('error', function (event) {
  if (event.target && event.target.tagName === 'IMG') window.controlFired = 1;
}, true);
"""

ONE_SUMMARY = '<div id="FilesSize" class="summary">before</div>'
TWO_SUMMARIES = ONE_SUMMARY + '<div id="FilesSize" class="summary">before</div>'


def summaries(app):
    return app.execute("return Array.from(document.querySelectorAll('.summary'),"
                       " function (e) { return e.textContent; });")


def key_file_text(text):
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def journal_file(records):
    """Today's journal file holding `records` in the record format."""
    name = time.strftime("log_%d.%m.%Y.txt")
    data = "\ufeff" + "".join("18.12.2026 10:00:%02d\t%s\r\n" % (i, text)
                              for i, text in enumerate(records))
    return {name: data.encode("utf-8")}


class PlaceholderTest(unittest.TestCase):
    def setUp(self):
        self.root = None

    def session(self, summary=ONE_SUMMARY, **options):
        self.root = tempfile.mkdtemp(prefix="ostrel-app-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.root]))
        page = BRIDGE_PAGE.replace("FILES_SIZE", summary)
        app_dir = make_app_dir(self.root, page)
        with open(os.path.join(app_dir, "Design", "bridge.js"), "w") as script:
            script.write(BRIDGE_SCRIPT)
        return OstrelSession(app_dir=app_dir, **options)

    def test_every_place_gets_its_value_as_text(self):
        login = HOSTILE + "\r\nsecond line"
        profile = "[sect1]\nkey1=%s\nkey3=1\n" % key_file_text(login)
        record = "Текст: " + HOSTILE
        with self.session(TWO_SUMMARIES, profile=profile,
                          journal=journal_file([record])) as app:
            wait_for(lambda: app.execute("return window.controlFired === 1;"), 10,
                     "the page's own error handler (markup does run here)")
            # Both places of "$auth_login$" get the login; a field drops line breaks, text
            # keeps them as HTML reads them.
            self.assertEqual(app.value("authLogin"), login.replace("\r\n", ""))
            self.assertEqual(app.text("loginText"), login.replace("\r\n", "\n"))
            self.assertEqual(app.text("flags"), "CHECKED CHECKED UNCHECKED")
            self.assertEqual(app.text("records"), "10")
            self.assertTrue(app.text("logName").endswith(time.strftime("/log_%d.%m.%Y.txt")))
            self.assertEqual(app.text("appPath"), "ostrel://app")
            # The journal tail reaches AppendLog byte for byte.
            expected = ["%s\t%s" % pair for pair in app.journal_records()]
            self.assertEqual(expected[0], "18.12.2026 10:00:00\t" + record)
            wait_for(lambda: app.execute(
                "return Array.from(document.querySelectorAll('#log .line'),"
                " function (l) { return l.textContent; });") == expected, 20,
                "the journal tail")
            self.assertIsNone(app.execute("return window.pwned || null;"))
            self.assertEqual(app.execute("return document.images.length;"), 1)
            wait_for(lambda: app.caption() == "Bridge page", 20, "the caption")
            # Two elements with one id: the queue summary finds neither.
            self.assertEqual(summaries(app), ["before", "before"])
            app.terminate()

    def test_an_empty_profile_ticks_only_passive_ftp(self):
        with self.session() as app:
            # The start-up load wrote the queue summary into the one element with its id.
            wait_for(lambda: summaries(app) != ["before"], 20, "the queue summary")
            self.assertEqual(app.text("flags"), "UNCHECKED CHECKED UNCHECKED")
            self.assertEqual(app.value("authLogin"), "")
            self.assertEqual(app.text("loginText"), "")
            self.assertTrue(app.value("authServer").startswith("http://"))
            app.terminate()


class HostileTextTest(unittest.TestCase):
    """The real page shows every text it is given as text."""

    def test_journal_and_field_texts_stay_text(self):
        port = free_port()  # nothing listens there: the authorization fails at once
        profile = "[sect1]\nkey4=http://127.0.0.1:%d/\n" % port
        record = "Из прошлого: " + HOSTILE
        with OstrelSession(profile=profile, journal=journal_file([record])) as app:
            app.wait_for_text("journalLines", record)
            # A field's value travels to the program and back (the settings exchange)...
            app.execute("document.getElementById('authLogin').value = arguments[0];"
                        " document.getElementById('ConfigLastLogRecords').value = '7';", HOSTILE)
            app.click("SaveConfig")
            # The number shown beside the journal is the save's last step on the page.
            wait_for(lambda: app.text("LastLogRecords") == "7", 10, "the settings to be saved")
            self.assertEqual(app.value("authLogin"), HOSTILE)
            # ... and into a journal line that the page shows.
            app.execute("document.getElementById('authServer').value = arguments[0];"
                        " document.getElementById('authPassword').value = 'secret';", HOSTILE)
            app.click("GoAuth")
            app.wait_for_text("journalLines", "Сервер авторизации: \"" + HOSTILE)
            self.assertIsNone(app.execute("return window.pwned || null;"))
            self.assertEqual(app.execute(
                "return document.querySelectorAll('#journalLines img, #journalLines script')"
                ".length;"), 0)
            app.terminate()


class EventMapTest(unittest.TestCase):
    """A click on each element of the event map reaches its handler."""

    def setUp(self):
        port = free_port()
        self.app = OstrelSession(profile="[sect1]\nkey4=http://127.0.0.1:%d/\n" % port)
        self.opened_record = self.app.install_opener()
        self.image = os.path.join(self.app.sandbox, "photos", "it's a photo.jpg")
        os.makedirs(os.path.dirname(self.image))
        subprocess.run(["convert", "-size", "64x48", "xc:#3070b0", self.image], check=True)
        self.app.start()
        self.app.wait_for_text("journalLines", "Начало программы")

    def tearDown(self):
        self.app.close()

    def opened(self):
        if not os.path.exists(self.opened_record):
            return []
        with open(self.opened_record) as record:
            return record.read().splitlines()

    def journal_grows(self, action):
        count = len(self.app.journal_records())
        action()
        wait_for(lambda: len(self.app.journal_records()) > count, 20, "a new journal record")

    def pick_image_in_file_dialog(self):
        """Clicks "addFile" and types the image's path into the dialog it opens."""
        app = self.app
        app.click("addFile")
        dialog = app.wait_for_window("Укажите JPG файл")
        # The dialog lists the folder it opens at, and the folder of a typed path, while
        # it shows them: a key pressed before the listing is done can be lost.
        app.settled_capture(dialog)
        app.key(dialog, "ctrl+l")
        app.xdotool("type", "--delay", "20", self.image)
        app.settled_capture(dialog)
        app.xdotool("key", "Return")
        # GTK 3's location entry sometimes takes the first Return right after the typing for
        # itself; a user then presses it again.
        try:
            wait_for(lambda: not app.windows("Укажите JPG файл"), 3, "the file dialog to close")
        except AssertionError:
            app.xdotool("key", "Return")

    def test_ids(self):
        app = self.app
        # addFile: the file dialog; a typed path picks the image.
        self.pick_image_in_file_dialog()
        app.wait_for_journal("Добавлен файл: \"%s\"" % self.image)
        wait_for(lambda: app.execute("return document.querySelectorAll('.ImagePreview').length;")
                 == 1, 10, "the image's card")

        # addFolder: the folder dialog; cancelled, it adds nothing.
        app.click("addFolder")
        dialog = app.wait_for_window("Обзор папок")
        app.key(dialog, "Escape")
        wait_for(lambda: not app.windows("Обзор папок"), 10, "the folder dialog to close")

        # SaveConfig normalises the address it reads from the page.
        app.execute("document.getElementById('authServer').value = 'example.test\\\\dir';")
        app.click("SaveConfig")
        wait_for(lambda: app.value("authServer") == "http://example.test/dir/", 10,
                 "the normalised address")
        app.execute("document.getElementById('authServer').value = arguments[0];",
                    "http://127.0.0.1:%d/" % free_port())

        self.journal_grows(lambda: app.click("GoAuth"))
        self.assertIn("Начинаем процедуру авторизации", app.journal_texts())
        self.journal_grows(lambda: app.click("StartUpload"))

        # StopUpload resets the buttons.
        app.execute("document.getElementById('StartUpload').className = 'StartDisabled';")
        app.click("StopUpload")
        wait_for(lambda: app.execute("return document.getElementById('StartUpload').className;")
                 == "StartEnabled", 10, "the start button to be enabled again")

    def test_classes(self):
        app = self.app
        self.pick_image_in_file_dialog()
        wait_for(lambda: app.execute("return document.querySelectorAll('.ImagePreview').length;")
                 == 1, 20, "the image's card")
        # The desktop hands a local file to its program as a path.
        app.click_selector(".ZoomButton")
        wait_for(lambda: self.opened() == [self.image], 20, "the zoomed image to open")
        app.click_selector(".ImagePreview")
        wait_for(lambda: self.opened() == [self.image] * 2, 20, "the preview to open")
        app.click_selector(".shellFile")
        wait_for(lambda: len(self.opened()) == 3, 20, "the journal file to open")
        self.assertTrue(self.opened()[2].endswith(time.strftime("/log_%d.%m.%Y.txt")))

        app.click_selector(".DeleteImage")
        wait_for(lambda: app.execute("return document.querySelectorAll('.ImagePreview').length;")
                 == 0, 10, "the card to go")
        app.wait_for_journal("удален из загрузки")

    def test_the_page_never_navigates_away(self):
        app = self.app
        app.execute("window.pageMark = 'kept';")
        app.execute("window.location.href = 'file:///etc/hostname';")
        app.execute("var a = document.createElement('a'); a.href = 'http://example.test/';"
                    " a.id = 'outside'; a.textContent = 'link';"
                    " a.style = 'position: fixed; left: 0; top: 0; padding: 20px;"
                    " z-index: 9; background: white';"
                    " document.body.appendChild(a);")
        app.mouse_click("outside")
        # A followed link opens with the desktop's program; the page stays.
        wait_for(lambda: self.opened() == ["http://example.test/"], 20, "the link to open")
        self.assertEqual(app.execute("return window.pageMark;"), "kept")
        self.assertTrue(app.execute("return location.href === 'ostrel://app/Design/';"))


if __name__ == "__main__":
    unittest.main()


class DialogStartFolderTest(unittest.TestCase):
    """The folder dialog opens at the user's Pictures folder, else at home: accepted as it
    opens, it adds the photo lying there."""

    def run_case(self, pictures_name):
        sandbox = tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.addCleanup(shutil.rmtree, sandbox, ignore_errors=True)
        home = os.path.join(sandbox, "home")
        photo_folder = os.path.join(home, pictures_name) if pictures_name else home
        os.makedirs(photo_folder)
        os.makedirs(os.path.join(sandbox, "config"))
        if pictures_name:
            with open(os.path.join(sandbox, "config", "user-dirs.dirs"), "w") as dirs:
                dirs.write('XDG_PICTURES_DIR="$HOME/%s"\n' % pictures_name)
        photo = os.path.join(photo_folder, "photo.jpg")
        subprocess.run(["convert", "-size", "64x48", "xc:#3070b0", photo], check=True)
        with OstrelSession(sandbox=sandbox, env={"HOME": home}) as app:
            app.wait_for_text("journalLines", "Начало программы")
            app.click("addFolder")
            dialog = app.wait_for_window("Обзор папок")
            app.settled_capture(dialog)
            app.key(dialog, "Return")
            app.wait_for_journal("Добавлен файл: \"%s\"" % photo)

    def test_opens_at_pictures(self):
        self.run_case("Фото")

    def test_opens_at_home_without_pictures(self):
        self.run_case(None)
