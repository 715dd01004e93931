"""Drives the real Ostrel window for end-to-end tests.

An OstrelSession starts `ostrel` with its own data, configuration and runtime folders and
drives its page through WebKitWebDriver (the W3C WebDriver protocol as plain HTTP JSON).
Native input (keys, mouse) goes through xdotool, on an X display that the test process starts
for itself. Run the tests under scripts/with-session.sh, which provides the D-Bus session and
the Secret Service.

    with OstrelSession() as app:
        app.wait_for_text("journalLines", "Начало программы")
        app.click("SaveConfig")
        app.terminate()
"""

import atexit
import base64
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

DRIVER = "/usr/bin/WebKitWebDriver"
APP_NAME = "ostrel"


def binary_dir():
    return os.environ.get("OSTREL_BINARY_DIR") or os.path.join(source_dir(), "build")


def source_dir():
    return os.environ.get("OSTREL_SOURCE_DIR") or os.path.abspath(
        os.path.join(os.path.dirname(__file__), "..", ".."))


_display = None


def private_display():
    """An X display of this test process's own, so that test programs running side by side
    never share the pointer, the keyboard focus or the screen."""
    global _display
    if _display is None:
        read, write = os.pipe()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten",
             "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        atexit.register(lambda: (server.terminate(), server.wait()))
        _display = ":" + number
    return _display


def wait_for(condition, timeout=20.0, message="condition", interval=0.05):
    """Returns the first true value of condition(), or fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + message)
        time.sleep(interval)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_app_dir(root, template=None):
    """A copy of the built program beside its own page template (text or bytes); the
    program finds Design/ beside its executable."""
    app_dir = os.path.join(root, "app")
    os.makedirs(os.path.join(app_dir, "Design"))
    build = binary_dir()
    shutil.copy2(os.path.join(build, APP_NAME), app_dir)
    for name in ("ostrel.ini", "ostrel.svg"):
        if os.path.exists(os.path.join(build, name)):
            shutil.copy2(os.path.join(build, name), app_dir)
    if template is not None:
        data = template.encode("utf-8") if isinstance(template, str) else template
        with open(os.path.join(app_dir, "Design", "content.htm"), "wb") as out:
            out.write(data)
    return app_dir


class WebDriverError(Exception):
    pass


class OstrelSession:
    """One running `ostrel`, in a sandbox of its own.

    app_dir: folder holding the `ostrel` to run (default: the build folder); see make_app_dir.
    profile: text of the key file $XDG_CONFIG_HOME/TALVERMARK/ostrel.conf, if any.
    journal: {file name: bytes} written into the Log folder before the start.
    automation: drive through WebKitWebDriver; without it the program runs on its own.
    sandbox: an existing sandbox folder to share (a second instance of the same user).
    With OSTREL_E2E_KEEP=1 in the environment the sandbox (with output.txt, what the driver
    and the program printed) stays after the test.
    """

    def __init__(self, app_dir=None, args=(), profile=None, journal=None, automation=True,
                 sandbox=None, env=None):
        self.app_dir = app_dir or binary_dir()
        self.args = list(args)
        self.automation = automation
        self.owns_sandbox = sandbox is None
        self.sandbox = sandbox or tempfile.mkdtemp(prefix="ostrel-e2e-")
        self.data_home = os.path.join(self.sandbox, "data")
        self.config_home = os.path.join(self.sandbox, "config")
        self.runtime_dir = os.path.join(self.sandbox, "runtime")
        for folder in (self.data_home, self.config_home):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        if profile is not None:
            self.write_profile(profile)
        for name, data in (journal or {}).items():
            os.makedirs(self.log_dir, exist_ok=True)
            with open(os.path.join(self.log_dir, name), "wb") as out:
                out.write(data)
        self.env = dict(os.environ)
        self.env.update({
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "DISPLAY": private_display(),
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        self.env.update(env or {})
        self.driver = None
        self.process = None  # when started without the driver
        self.session_id = None
        self.base_url = None
        self.pid = None
        self.output = os.path.join(self.sandbox, "output.txt")

    # --- start and stop ---

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self, wait_for_page=True):
        binary = os.path.join(self.app_dir, APP_NAME)
        log = open(self.output, "ab")
        if self.automation:
            port = free_port()
            self.driver = subprocess.Popen(
                [DRIVER, "--port=%d" % port, "--host=local"], env=self.env, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True)
            self.base_url = "http://127.0.0.1:%d" % port
            wait_for(self._driver_ready, 20, "WebKitWebDriver to listen")
            capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": binary, "args": ["--automation"] + self.args}}}}
            answer = self._request("POST", "/session", capabilities, timeout=60)
            self.session_id = answer["sessionId"]
            self.pid = wait_for(self._find_child, 20, "the ostrel process")
        else:
            self.process = subprocess.Popen(
                [binary] + self.args, env=self.env, stdout=log, stderr=subprocess.STDOUT)
            self.pid = self.process.pid
        log.close()
        if wait_for_page and self.automation:
            self.wait_for_load()
        return self

    def wait_for_load(self, timeout=30):
        """Waits until the start-up load is over: the caption is the page's title."""
        wait_for(lambda: self.execute("return document.readyState") == "complete",
                 timeout, "the page to load")

    def running(self):
        if self.pid is None:
            return False
        if self.process is not None:
            return self.process.poll() is None
        try:
            with open("/proc/%d/stat" % self.pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False

    def wait_exit(self, timeout=20):
        wait_for(lambda: not self.running(), timeout, "ostrel to end")
        if self.process is not None:
            return self.process.wait()
        return None

    def signal(self, number):
        os.kill(self.pid, number)

    def terminate(self, timeout=20):
        """SIGTERM, as a session ending would send it; waits for the program to end."""
        self.signal(signal.SIGTERM)
        return self.wait_exit(timeout)

    def close(self):
        if self.pid and self.running():
            try:
                self.signal(signal.SIGKILL)
            except OSError:
                pass
        if self.session_id:
            try:
                self._request("DELETE", "/session/" + self.session_id, timeout=5)
            except (OSError, WebDriverError):
                pass
            self.session_id = None
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.driver is not None:
            os.killpg(self.driver.pid, signal.SIGTERM)
            try:
                self.driver.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.driver.pid, signal.SIGKILL)
                self.driver.wait()
            self.driver = None
        if self.owns_sandbox and os.environ.get("OSTREL_E2E_KEEP") != "1":
            shutil.rmtree(self.sandbox, ignore_errors=True)

    # --- files of the sandbox ---

    @property
    def profile_path(self):
        return os.path.join(self.config_home, "TALVERMARK", APP_NAME + ".conf")

    @property
    def log_dir(self):
        return os.path.join(self.data_home, "TALVERMARK", APP_NAME, "Log")

    @property
    def upload_dir(self):
        return os.path.join(self.data_home, "TALVERMARK", APP_NAME, "Upload")

    def write_profile(self, text):
        os.makedirs(os.path.dirname(self.profile_path), exist_ok=True)
        with open(self.profile_path, "w", encoding="utf-8") as out:
            out.write(text)

    def install_opener(self, mime_types=("image/jpeg", "text/plain", "x-scheme-handler/http")):
        """Makes a recording program the default one for `mime_types`; returns the file where
        every URI it is asked to open gets a line. Call before start()."""
        record = os.path.join(self.sandbox, "opened.txt")
        script = os.path.join(self.sandbox, "opener.py")
        with open(script, "w") as out:
            # Bytes, so a name that is not UTF-8 is recorded as it came.
            out.write("import os, sys\nwith open(%r, 'ab') as f:\n"
                      "    f.write(os.fsencode(sys.argv[1]) + b'\\n')\n" % record)
        applications = os.path.join(self.data_home, "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "ostrel-test-opener.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Opener\nNoDisplay=true\n"
                      "Exec=/usr/bin/python3 %s %%u\nMimeType=%s;\n"
                      % (script, ";".join(mime_types)))
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\n")
            for mime_type in mime_types:
                out.write("%s=ostrel-test-opener.desktop\n" % mime_type)
        return record

    def journal_bytes(self):
        data = b""
        for path in sorted(glob.glob(os.path.join(self.log_dir, "log_*.txt"))):
            with open(path, "rb") as journal:
                data += journal.read()
        return data

    def journal_records(self):
        """The journal's records as (timestamp, text) pairs, in file order."""
        text = self.journal_bytes().decode("utf-8", "replace").lstrip("\ufeff")
        records = []
        for line in text.split("\r\n"):
            if line:
                stamp, _, rest = line.partition("\t")
                records.append((stamp, rest))
        return records

    def journal_texts(self):
        return [text for _, text in self.journal_records()]

    # --- the page, through WebDriver ---

    def execute(self, script, *args):
        """Runs `script` as a function body in the page; returns its result."""
        answer = self._session("POST", "/execute/sync", {"script": script, "args": list(args)})
        return answer

    def click(self, element_id):
        """Clicks the element with this id, as the page's own click() would."""
        self.execute("document.getElementById(arguments[0]).click();", element_id)

    def click_selector(self, selector):
        self.execute("document.querySelector(arguments[0]).click();", selector)

    def text(self, element_id):
        return self.execute("var e = document.getElementById(arguments[0]);"
                            " return e ? e.textContent : null;", element_id)

    def value(self, element_id):
        return self.execute("var e = document.getElementById(arguments[0]);"
                            " return e ? e.value : null;", element_id)

    def checked(self, element_id):
        return self.execute("return document.getElementById(arguments[0]).checked;",
                            element_id)

    def title(self):
        return self._session("GET", "/title")

    def screenshot(self, path):
        """The page as WebDriver renders it (PNG)."""
        data = base64.b64decode(self._session("GET", "/screenshot"))
        with open(path, "wb") as out:
            out.write(data)
        return path

    def window_screenshot(self, path):
        """The main window as the screen shows it, header bar included (PNG), once two
        captures in a row are the same, so the page has finished painting."""
        with open(path, "wb") as out:
            out.write(self.settled_capture(self.main_window()))
        return path

    def settled_capture(self, window):
        """The window as the screen shows it (PNG bytes), once two captures in a row are the
        same: what it shows has finished loading and painting."""
        box = self.geometry(window)
        crop = "%dx%d+%d+%d" % (box["WIDTH"], box["HEIGHT"], box["X"], box["Y"])

        def capture():
            done = subprocess.run(["import", "-window", "root", "-crop", crop, "png:-"],
                                  env=self.env, capture_output=True, check=True, timeout=60)
            return done.stdout

        previous = [capture()]

        def settled():
            time.sleep(0.3)  # between captures: what is compared is the screen over time
            current = capture()
            same = current == previous[0]
            previous[0] = current
            return same

        wait_for(settled, 20, "the window to finish painting")
        return previous[0]

    def wait_for_text(self, element_id, fragment, timeout=20):
        return wait_for(lambda: fragment in (self.text(element_id) or ""), timeout,
                        "%r in #%s" % (fragment, element_id))

    def wait_for_journal(self, fragment, timeout=20):
        return wait_for(lambda: any(fragment in text for text in self.journal_texts()),
                        timeout, "%r in the journal" % fragment)

    # --- the window, through xdotool ---

    def windows(self, name=None):
        """Visible X windows of the program, optionally only those titled exactly `name`."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               capture_output=True, text=True, env=self.env)
        windows = [int(w) for w in found.stdout.split()]
        if name is not None:
            windows = [w for w in windows if self.window_name(w) == name]
        return windows

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window)).rstrip("\n")

    def main_window(self, timeout=20):
        """The main window: the program's largest visible window."""
        def largest():
            sizes = [(self.geometry(w)["WIDTH"] * self.geometry(w)["HEIGHT"], w)
                     for w in self.windows()]
            return max(sizes)[1] if sizes else None
        return wait_for(largest, timeout, "the main window")

    def caption(self):
        """The main window's caption as the window system shows it."""
        return self.window_name(self.main_window())

    def wait_for_window(self, name, timeout=20):
        """A visible window of the program whose title is exactly `name`."""
        return wait_for(lambda: (self.windows(name) or [None])[-1], timeout,
                        "a window named %r" % name)

    def point_at(self, element_id):
        """Main window coordinates of the middle of an element."""
        box = self.execute(
            "var r = document.getElementById(arguments[0]).getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2];", element_id)
        view = self.execute("return [window.innerWidth, window.innerHeight];")
        frame = self.geometry(self.main_window())
        # The view fills the window below the header bar, inside a frame of even width.
        border = (frame["WIDTH"] - view[0]) / 2
        top = frame["HEIGHT"] - view[1] - border
        return int(box[0] + border), int(box[1] + top)

    def mouse_click(self, element_id, button=1):
        """A real mouse click in the middle of an element."""
        x, y = self.point_at(element_id)
        self.xdotool("mousemove", "--window", str(self.main_window()), str(x), str(y))
        self.xdotool("click", str(button))

    def geometry(self, window):
        output = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in output.split() if "=" in line)
        return {key: int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT")}

    def key(self, window, *keys):
        """Presses keys as the keyboard would (XTEST), with `window` focused."""
        self.xdotool("windowfocus", "--sync", str(window))
        self.xdotool("key", "--delay", "30", *keys)

    def xdotool(self, *args):
        done = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                              env=self.env, timeout=20)
        return done.stdout

    # --- plumbing ---

    def _find_child(self):
        for stat_path in glob.glob("/proc/[0-9]*/stat"):
            try:
                with open(stat_path) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                pid = int(stat_path.split("/")[2])
                if int(fields[1]) == self.driver.pid and \
                        os.path.basename(os.readlink("/proc/%d/exe" % pid)) == APP_NAME:
                    return pid
            except (OSError, ValueError, IndexError):
                continue
        return None

    def _driver_ready(self):
        try:
            return self._request("GET", "/status", timeout=2).get("ready", True)
        except (OSError, WebDriverError):
            return False

    def _session(self, method, path, body=None):
        return self._request(method, "/session/%s%s" % (self.session_id, path), body)

    def _request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(self.base_url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                payload = json.loads(answer.read().decode("utf-8") or "{}")
        except urllib.error.HTTPError as failure:
            payload = json.loads(failure.read().decode("utf-8") or "{}")
            raise WebDriverError("%s %s: %s" % (method, path, payload.get("value")))
        return payload.get("value")
