"""Templates that are missing, huge, badly encoded or whose scripts fail."""

import os
import shutil
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, make_app_dir, wait_for

# The page's own script: its policy lets no inline script run.
PAGE_SCRIPT = """
var calls = 0;
function AppendLog(text) {
  calls++;
  if (calls === 1) throw new Error('the first call fails');
  var line = document.createElement('div');
  line.className = 'line';
  line.textContent = text;
  document.getElementById('log').appendChild(line);
}
"""

PAGE_HEAD = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%s</title>
<script src="template.js"></script></head>
<body><div id="log"></div>
"""


def page(title, body=""):
    return PAGE_HEAD % title + body + "</body></html>\n"


class TemplateInputTest(unittest.TestCase):
    def session(self, template):
        root = tempfile.mkdtemp(prefix="ostrel-app-")
        self.addCleanup(shutil.rmtree, root, True)
        old = "18.12.2026 10:00:00\tЗапись из прошлого\r\n".encode("utf-8")
        journal = {time.strftime("log_%d.%m.%Y.txt"): b"\xef\xbb\xbf" + old}
        app_dir = make_app_dir(root, template)
        with open(os.path.join(app_dir, "Design", "template.js"), "w") as script:
            script.write(PAGE_SCRIPT)
        return OstrelSession(app_dir=app_dir, journal=journal)

    def lines(self, app):
        return app.execute("return Array.from(document.querySelectorAll('#log .line'),"
                           " function (l) { return l.textContent; });")

    def test_a_missing_template_gives_an_empty_page_and_closing_works(self):
        with self.session(None) as app:
            wait_for(lambda: app.journal_texts()[-1:] == ["Начало программы"], 20,
                     "the start record")
            self.assertEqual(app.execute("return document.body ? document.body.innerHTML : '';"),
                             "")
            app.terminate()
            self.assertEqual(app.journal_texts()[-2:], ["Начало программы", "Конец программы"])

    def test_a_failing_page_function_loses_only_that_call(self):
        with self.session(page("Failing page")) as app:
            # The journal tail is two calls: the first throws, the second arrives.
            wait_for(lambda: self.lines(app) and "Начало программы" in self.lines(app)[-1], 20,
                     "the second journal line")
            self.assertEqual(len(self.lines(app)), 1)
            wait_for(lambda: app.caption() == "Failing page", 20, "the caption")
            app.terminate()

    def test_a_template_of_5_mb_loads(self):
        filler = "<p>" + "строка шаблона " * 40 + "</p>\n"
        body = "<div id='big'>" + filler * (5 * 1024 * 1024 // len(filler.encode()) + 1) + "</div>"
        template = page("Big page", body)
        self.assertGreater(len(template.encode("utf-8")), 5 * 1024 * 1024)
        with self.session(template) as app:
            wait_for(lambda: app.caption() == "Big page", 60, "the caption")
            self.assertEqual(app.execute("return document.querySelectorAll('#big p').length;"),
                             body.count("<p>"))
            wait_for(lambda: self.lines(app), 20, "the journal tail")
            app.terminate()
            self.assertEqual(app.journal_texts()[-1], "Конец программы")

    def test_templates_with_invalid_utf8_load(self):
        broken = b"\xc3\x28 \xa0\xa1 \xed\xa0\x80 \xf8\x88\x80\x80\x80 \xff"
        for mark in (b"", b"\xef\xbb\xbf"):
            with self.subTest(byte_order_mark=bool(mark)):
                template = mark + page("Broken page").replace(
                    "<body>", "<body><p id='broken'>").encode("utf-8").replace(
                    b"<p id='broken'>", b"<p id='broken'>" + broken + b"</p>")
                with self.session(template) as app:
                    wait_for(lambda: app.execute(
                        "return !!document.getElementById('broken');"), 20, "the page")
                    wait_for(lambda: self.lines(app), 20, "the journal tail")
                    app.terminate()
                    self.assertEqual(app.journal_texts()[-1], "Конец программы")


if __name__ == "__main__":
    unittest.main()
