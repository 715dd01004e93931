"""The page reads no local file and reaches no network: its files and the previews come
through the program's own scheme, and its policy refuses everything else."""

import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from ostrel_driver import OstrelSession, wait_for

ENTRY = "1213012345_0.txt"

# Each attempt ends in window.attempts[name]: what it got, or how it failed.
ATTEMPTS = """
var port = arguments[0];
window.attempts = {};
function done(name, result) { window.attempts[name] = result; }
fetch('file:///etc/passwd').then(function (r) { return r.text(); }).then(
    function (t) { done('fetch', 'read ' + t.length); }, function () { done('fetch', 'failed'); });
fetch('http://127.0.0.1:' + port + '/fetch').then(
    function () { done('network', 'reached'); }, function () { done('network', 'failed'); });
var xhr = new XMLHttpRequest();
xhr.onload = function () { done('xhr', 'read ' + xhr.responseText.length); };
xhr.onerror = function () { done('xhr', 'failed'); };
try { xhr.open('GET', 'file:///etc/passwd'); xhr.send(); } catch (e) { done('xhr', 'failed'); }
var image = new Image();
image.onload = function () { done('image', 'loaded'); };
image.onerror = function () { done('image', 'failed'); };
image.src = 'http://127.0.0.1:' + port + '/image.png';
document.body.appendChild(image);
var inline = document.createElement('script');
inline.textContent = 'window.inlineRan = true;';
document.body.appendChild(inline);
try { eval('1'); done('eval', 'ran'); } catch (e) { done('eval', 'failed'); }
var outside = new Image();
outside.onload = function () { done('outside', 'loaded'); };
outside.onerror = function () { done('outside', 'failed'); };
outside.src = 'ostrel://app/Upload/%2e%2e/%2e%2e/secret.bmp';
"""


class RecordingHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(b"reached")

    def log_message(self, *args):
        pass


class PageIsolationTest(unittest.TestCase):
    def setUp(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RecordingHandler)
        self.server.requests = []
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-isolation-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def queue_one_image(self, app):
        """A queue entry and its preview, as an earlier run left them."""
        image = os.path.join(self.root, "photo.jpg")
        subprocess.run(["convert", "-size", "40x30", "xc:red", image], check=True)
        os.makedirs(app.upload_dir, exist_ok=True)
        with open(os.path.join(app.upload_dir, ENTRY), "wb") as entry:
            entry.write(b"\xef\xbb\xbf" + image.encode() + b"\r\n")
        subprocess.run(["convert", "-size", "40x30", "xc:blue", "bmp3:" +
                        os.path.join(app.upload_dir, ENTRY + ".bmp")], check=True)
        with open(os.path.join(app.sandbox, "secret.bmp"), "wb") as secret:
            secret.write(b"BM")

    def test_a_page_script_gets_nothing_and_the_network_sees_nothing(self):
        app = OstrelSession()
        self.addCleanup(app.close)
        self.queue_one_image(app)
        app.start()
        # The page and the preview still show through the scheme.
        preview = "document.getElementById('preview:%s')" % ENTRY
        wait_for(lambda: app.execute("var p = %s; return p && p.complete && p.naturalWidth;"
                                     % preview) == 40, 20, "the preview")
        self.assertEqual(app.execute("return %s.src;" % preview),
                         "ostrel://app/Upload/%s.bmp" % ENTRY)
        self.assertGreater(app.execute("return document.styleSheets[0].cssRules.length;"), 0)
        self.assertEqual(app.execute("return typeof AppendImage;"), "function")
        self.assertEqual(app.execute("return location.href;"), "ostrel://app/Design/")

        app.execute(ATTEMPTS, self.server.server_address[1])
        names = ("fetch", "network", "xhr", "image", "eval", "outside")
        wait_for(lambda: len(app.execute("return Object.keys(window.attempts);")) == len(names),
                 20, "every attempt to end")
        self.assertEqual(app.execute("return window.attempts;"),
                         {name: "failed" for name in names})
        self.assertIsNone(app.execute("return window.inlineRan || null;"))
        # The server answers any request at once; a request let through would be here now.
        self.assertEqual(self.server.requests, [])
        app.terminate()


if __name__ == "__main__":
    unittest.main()
