"""A file that the desktop's default program cannot be started for: the journal link's click
shows a short message over the page instead of nothing."""

import os
import unittest

from ostrel_driver import OstrelSession, wait_for


class OpenFailureTest(unittest.TestCase):
    def test_a_failed_open_is_told_in_the_page(self):
        app = OstrelSession()
        self.addCleanup(app.close)
        # The default program for the journal is one that cannot be started.
        applications = os.path.join(app.data_home, "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "ostrel-test-broken.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Broken\nNoDisplay=true\n"
                      "Exec=/nonexistent/viewer %u\nMimeType=text/plain;\n")
        with open(os.path.join(app.config_home, "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\ntext/plain=ostrel-test-broken.desktop\n")
        app.start()
        app.wait_for_text("journalLines", "Начало программы")
        journal = app.execute("return document.querySelector('.shellFile').textContent;")
        self.assertEqual(app.execute("return document.getElementById('Toast');"), None)

        app.click_selector(".shellFile")
        wait_for(lambda: app.execute(
            "var t = document.getElementById('Toast'); return t && !t.hidden && t.textContent;"),
            20, "the message")
        self.assertEqual(app.text("Toast"),
                         "Не удалось открыть \"%s\" программой по умолчанию." % journal)


if __name__ == "__main__":
    unittest.main()
