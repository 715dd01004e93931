"""What the run and login tests in the real window share: photos, a private session bus
with a notification server, the drag of a folder onto the window, the service's FTP server
frozen or killed, and a record of the page's per-photo calls."""

import json
import os
import signal
import subprocess
import time
import urllib.request

from ostrel_driver import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"
PYTHON = "/usr/bin/python3"

# Keeps every per-photo call and run result of the program, then lets the page's own
# functions run.
RECORD_CALLS = """
window.stateCalls = [];
window.resultCalls = [];
var shownState = SetImageState;
SetImageState = function (id, state, percent, reason, details) {
  window.stateCalls.push([id, state, percent, reason, details]);
  return shownState(id, state, percent, reason, details);
};
var shownResult = ShowRunResult;
ShowRunResult = function (kind, sent, failed, left) {
  window.resultCalls.push([kind, sent, failed, left]);
  return shownResult(kind, sent, failed, left);
};
"""

CARDS = """
return Array.from(document.querySelectorAll('#queueGrid .card'), function (card) {
  return {name: card.dataset.fileName, state: card.dataset.state || '',
          reason: card.dataset.reason || '', percent: card.dataset.percent || ''};
});
"""


def make_photos(folder, names, padding=None):
    """JPEG photos; `padding` maps a name to megabytes of zeros after its image data, which
    every JPEG reader ignores, so a photo can be large without being slow to decode."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for number, name in enumerate(names):
        path = os.path.join(folder, name)
        subprocess.run([CONVERT, "-size", "%dx%d" % (320 + 30 * number, 220), "plasma:",
                        "jpg:" + path], check=True)
        megabytes = (padding or {}).get(name, 0)
        if megabytes:
            with open(path, "ab") as image:
                chunk = b"\0" * (1 << 20)
                for _ in range(megabytes):
                    image.write(chunk)
        paths.append(path)
    return paths


class PrivateBus:
    """A D-Bus session bus of the test's own, so its notification server hears only the
    program under test."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.process.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()


class NotificationServer:
    def __init__(self, bus, folder):
        self.path = os.path.join(folder, "notifications.jsonl")
        self.process = subprocess.Popen(
            [PYTHON, os.path.join(HERE, "notification_server.py"), self.path],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address))
        wait_for(lambda: os.path.exists(self.path + ".ready"), 20, "the notification server")

    def received(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def drag(app, paths, cleanup):
    """Drags the files from another program's window onto the main window; returns that
    program, which the caller ends once the drop has arrived."""
    source = subprocess.Popen([PYTHON, os.path.join(HERE, "drag_source.py")] + paths,
                              env=app.env)
    cleanup(source.wait)
    cleanup(source.terminate)
    window = wait_for(lambda: app.xdotool("search", "--onlyvisible", "--name",
                                          "^ostrel-test-drag-source$").split(),
                      60, "the drag source window")[-1]
    app.xdotool("windowmove", "--sync", window, "1050", "0")
    target = app.main_window()
    app.xdotool("windowmove", "--sync", str(target), "0", "0")
    frame = app.geometry(target)
    app.xdotool("mousemove", "--sync", "1150", "100")
    app.xdotool("mousedown", "1")
    for x, y in ((1140, 110), (1100, 150), (1000, 200),
                 (frame["WIDTH"] // 2, frame["HEIGHT"] // 2),
                 (frame["WIDTH"] // 2 + 5, frame["HEIGHT"] // 2 + 5)):
        app.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.1)  # pacing of the pointer, as a hand moves it
    app.xdotool("mouseup", "1")
    return source


def control(service, path, settings=None):
    """POST to the service's control address (service/README.md)."""
    data = json.dumps(settings or {}).encode()
    request = urllib.request.Request(
        "http://127.0.0.1:%d/control%s" % (service.ports["auth_port"], path), data=data,
        method="POST")
    with urllib.request.urlopen(request, timeout=10) as answer:
        answer.read()


def ftp_pid(service):
    with open(os.path.join(service.state, "ready"), encoding="utf-8") as f:
        return json.load(f)["ftp_pid"]


def freeze_ftp(service, frozen):
    os.kill(ftp_pid(service), signal.SIGSTOP if frozen else signal.SIGCONT)


def run_directories(service):
    """The FTP run directories of the demo account, oldest first."""
    folder = os.path.join(service.state, "ftp")
    names = [n for n in os.listdir(folder) if n.endswith("_5001.1001")] \
        if os.path.isdir(folder) else []
    return [os.path.join(folder, n) for n in sorted(names)]
