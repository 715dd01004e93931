"""scripts/run.sh refuses to start the program when the local service cannot start, and keeps
its state folder in the user's cache folder, emptied at every start."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("OSTREL_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
AUTH_PORT = 8462


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.sandbox = tempfile.mkdtemp(prefix="ostrel-run-test-")
        self.cache = os.path.join(self.sandbox, "cache")
        self.data = os.path.join(self.sandbox, "data")
        # Left by an earlier run: the next start empties the folder.
        os.makedirs(os.path.join(self.cache, "ostrel-run", "uploads"))
        with open(os.path.join(self.cache, "ostrel-run", "uploads", "old.jpg"), "wb") as out:
            out.write(b"old")

    def tearDown(self):
        shutil.rmtree(self.sandbox, ignore_errors=True)

    def run_script(self, extra_env=None):
        env = dict(os.environ, XDG_CACHE_HOME=self.cache, XDG_DATA_HOME=self.data,
                   XDG_CONFIG_HOME=os.path.join(self.sandbox, "config"))
        env.update(extra_env or {})
        script = subprocess.Popen(["bash", os.path.join(SOURCE, "scripts", "run.sh")], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  start_new_session=True)
        try:
            out, err = script.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(script.pid, signal.SIGKILL)
            out, err = script.communicate()
            self.fail("run.sh went on as if the service served:\n" + out + err)
        return script.returncode, out, err

    def assert_refused(self, status, out, err, reason):
        self.assertNotEqual(status, 0, out + err)
        self.assertIn(reason, err)
        self.assertNotIn("Local service:", out)
        # The program never ran: it would have begun its journal.
        self.assertFalse(os.path.exists(os.path.join(self.data, "TALVERMARK")))
        state = os.path.join(self.cache, "ostrel-run")
        self.assertTrue(os.path.isdir(state))
        self.assertFalse(os.path.exists(os.path.join(state, "uploads")))

    def test_a_taken_port_stops_the_script_before_the_program(self):
        holder = socket.socket()
        try:
            holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            holder.bind(("127.0.0.1", AUTH_PORT))
            holder.listen()
        except OSError:
            pass  # taken already by someone else: just as good
        try:
            status, out, err = self.run_script()
        finally:
            holder.close()
        self.assert_refused(status, out, err, "port %d is taken" % AUTH_PORT)

    def test_a_missing_python_module_is_named(self):
        shadow = os.path.join(self.sandbox, "python")
        os.makedirs(os.path.join(shadow, "pyftpdlib"))
        with open(os.path.join(shadow, "pyftpdlib", "__init__.py"), "w") as out:
            out.write("raise ImportError('not here')\n")
        status, out, err = self.run_script({"PYTHONPATH": shadow})
        self.assert_refused(status, out, err, "pyftpdlib")


if __name__ == "__main__":
    unittest.main()
