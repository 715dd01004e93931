"""The Debian package on this machine: it builds, installs with apt-get, its desktop entry and
metainfo pass their validators, the installed /usr/bin/ostrel shows its page from /usr/share,
and apt-get remove takes it away. Installing changes the machine, so this runs only as root
and only when no ostrel package is installed already."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from ostrel_driver import OstrelSession, source_dir  # noqa: E402

APP_ID = "com.talvermark.Ostrel"
INSTALLED = {
    "program": "/usr/bin/ostrel",
    "page": "/usr/share/ostrel/Design/content.htm",
    "settings": "/etc/ostrel/ostrel.ini",
    "desktop": "/usr/share/applications/%s.desktop" % APP_ID,
    "metainfo": "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "icon": "/usr/share/icons/hicolor/scalable/apps/ostrel.svg",
    "icon48": "/usr/share/icons/hicolor/48x48/apps/ostrel.png",
    "icon128": "/usr/share/icons/hicolor/128x128/apps/ostrel.png",
    "manual": "/usr/share/man/man1/ostrel.1.gz",
}


def package_state():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "ostrel"],
                          capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else ""


def run(*command, **options):
    done = subprocess.run(list(command), capture_output=True, text=True, **options)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (
            " ".join(command), done.returncode, done.stdout, done.stderr))
    return done.stdout


@unittest.skipUnless(os.geteuid() == 0, "installs a package: root only")
class PackageTest(unittest.TestCase):
    def setUp(self):
        if "installed" in package_state():
            self.skipTest("an ostrel package is installed already")

    def tearDown(self):
        if package_state():
            subprocess.run(["apt-get", "purge", "-y", "-q", "ostrel"], capture_output=True,
                           env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))

    def test_builds_installs_starts_from_usr_and_removes_cleanly(self):
        built = run("bash", os.path.join(source_dir(), "scripts", "package.sh"))
        package = built.strip().splitlines()[-1]
        self.assertRegex(os.path.basename(package), r"^ostrel_1\.0_\w+\.deb$")
        apt_env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        run("apt-get", "install", "-y", "-q", "./" + os.path.basename(package),
            cwd=os.path.dirname(package), env=apt_env)
        for name, path in INSTALLED.items():
            self.assertTrue(os.path.isfile(path), name + ": " + path)

        run("desktop-file-validate", INSTALLED["desktop"])
        run("appstreamcli", "validate", "--no-net", INSTALLED["metainfo"])

        # No Design/ lies beside /usr/bin/ostrel, so only the page under /usr/share/ostrel
        # can fill the journal panel.
        self.assertFalse(os.path.exists("/usr/bin/Design"))
        with OstrelSession(app_dir="/usr/bin") as app:
            app.wait_for_text("journalLines", "Начало программы")
            self.assertEqual(app.execute("return document.title;"), "Ostrel")
            self.assertEqual(app.journal_texts()[:1], ["Начало программы"])
            app.terminate()

        run("apt-get", "remove", "-y", "-q", "ostrel", env=apt_env)
        for name, path in INSTALLED.items():
            if name != "settings":  # a conffile stays until purge, as Debian keeps them
                self.assertFalse(os.path.exists(path), name + ": " + path)
        self.assertFalse(os.path.exists("/usr/share/ostrel"))
        self.assertIn("config-files", package_state())
        run("apt-get", "purge", "-y", "-q", "ostrel", env=apt_env)
        self.assertFalse(os.path.exists("/etc/ostrel"))
        self.assertEqual(package_state(), "")


if __name__ == "__main__":
    unittest.main()
