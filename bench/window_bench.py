#!/usr/bin/env python3
"""The real window against the worker alone, and the restore of a large queue against an
older build, measured in the same run under Xvfb (run it under scripts/with-session.sh).

    bench/window_bench.py BUILD [OLD_BUILD] [--entries 500] [--restore 10000] [--rounds 2]

BUILD holds `ostrel` and `upload_bench` (a Release build); OLD_BUILD an `ostrel` of the
commit to compare the restore with. Prints, with their ratios:
- milliseconds per entry of 500 x 100 KB uploaded by FTP and by HTTP on 127.0.0.1 in the
  real window (from the click on "StartUpload" to the end of the run, the log-in included)
  against the worker alone (`upload_bench ftp-small http-small`, whose UI loop has no page);
- the longest stall of the window's main loop during those runs and during the restore,
  probed every 5 ms through the single-instance socket (a connection the main loop accepts
  and closes; the time to the close is how long the loop did not run);
- the time from the start to all cards of a queue of 10,000 entries shown, ours against
  OLD_BUILD's, and the peak memory of the web process meanwhile.
"""

import argparse
import glob
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import ostrel_driver  # noqa: E402
from ostrel_driver import OstrelSession, wait_for  # noqa: E402
from test_auth import LocalService, app_dir_for  # noqa: E402

PREVIEW_BYTES = 14 + 40 + 100 * 75 * 3


class LoopProbe:
    """Measures how long the window's main loop takes to serve a connection to its
    single-instance socket, every 5 ms while it runs."""

    def __init__(self, runtime_dir):
        self.runtime_dir = runtime_dir
        self.longest = 0.0
        self.total = 0.0
        self.samples = 0
        self._stop = threading.Event()
        self._thread = None

    def __enter__(self):
        paths = wait_for(lambda: glob.glob(os.path.join(self.runtime_dir, "*.socket")), 30,
                         "the single-instance socket")
        self.path = paths[0]
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def restart(self):
        """Forgets what was measured so far; returns the longest stall until now."""
        longest, self.longest, self.total, self.samples = self.longest, 0.0, 0.0, 0
        return longest

    def mean(self):
        return self.total / self.samples if self.samples else 0.0

    def _run(self):
        while not self._stop.is_set():
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                probe.settimeout(10)
                start = time.monotonic()
                try:
                    probe.connect(self.path)
                    # Eight bytes that are not the request: read, refused, closed.
                    probe.sendall(b"probing\n")
                    probe.recv(16)
                except OSError:
                    continue
                took = time.monotonic() - start
                self.longest = max(self.longest, took)
                self.total += took
                self.samples += 1
            self._stop.wait(0.005)


def write_queue(upload_dir, images, preview):
    """Queue files naming `images` and a preview for each (hard links of one bitmap)."""
    os.makedirs(upload_dir, exist_ok=True)
    for number, image in enumerate(images):
        entry = os.path.join(upload_dir, "1000000000_%d.txt" % number)
        with open(entry, "wb") as out:
            out.write(b"\xef\xbb\xbf" + image.encode() + b"\r\n")
        os.link(preview, entry + ".bmp")


def make_preview(path):
    header = (b"BM" + PREVIEW_BYTES.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
              + (40).to_bytes(4, "little") + (100).to_bytes(4, "little") +
              (75).to_bytes(4, "little") + (1).to_bytes(2, "little") + (24).to_bytes(2, "little")
              + bytes(24))
    with open(path, "wb") as out:
        out.write(header + bytes(range(256)) * ((PREVIEW_BYTES - 54) // 256) +
                  bytes((PREVIEW_BYTES - 54) % 256))


def web_process_peak_kb(pid):
    """The highest resident size (VmHWM) of the web processes started for `pid`."""
    peak = 0
    for status in glob.glob("/proc/[0-9]*/status"):
        try:
            with open(status) as f:
                text = f.read()
            with open(status.replace("status", "cmdline"), "rb") as f:
                command = f.read()
        except OSError:
            continue
        if b"WebKitWebProcess" not in command:
            continue
        parent = int(re.search(r"PPid:\s+(\d+)", text).group(1))
        if parent != pid:
            continue
        found = re.search(r"VmHWM:\s+(\d+) kB", text)
        if found:
            peak = max(peak, int(found.group(1)))
    return peak


def card_count(app):
    return app.execute("return document.querySelectorAll('#queueGrid .card').length;")


def restore(build, root, entries, preview):
    """Seconds from the start to every card shown, the longest loop stall, the web
    process's peak in MB."""
    sandbox = tempfile.mkdtemp(prefix="sandbox-", dir=root)
    photo = os.path.join(root, "photo.jpg")
    app = OstrelSession(app_dir=build, sandbox=sandbox)
    write_queue(app.upload_dir, [photo] * entries, preview)
    start = time.monotonic()
    with app:
        with LoopProbe(app.runtime_dir) as probe:
            wait_for(lambda: card_count(app) == entries, 300, "every card", interval=0.02)
            shown = time.monotonic() - start
            time.sleep(1)  # the visible previews load
        peak = web_process_peak_kb(app.pid) / 1024
        app.terminate()
    shutil.rmtree(sandbox, ignore_errors=True)
    return shown, probe.longest, peak


def queued(upload_dir):
    return len(glob.glob(os.path.join(upload_dir, "*.txt")))


def upload_in_window(build, root, service, files, preview, use_http):
    """Milliseconds per entry from the first entry sent to the last, and from the click on
    the start button (the log-in included); the longest loop stall from the first entry sent
    to the end of the run, and before it (the log-in, made on the UI thread)."""
    os.environ["OSTREL_BINARY_DIR"] = build
    app_root = tempfile.mkdtemp(prefix="window-", dir=root)
    app = OstrelSession(app_dir=app_dir_for(service.auth_server, app_root),
                        sandbox=os.path.join(app_root, "sandbox"), env={"TMPDIR": app_root})
    write_queue(app.upload_dir, files, preview)
    with app:
        wait_for(lambda: card_count(app) == len(files), 60, "the queue shown")
        app.execute("document.getElementById('authLogin').value = 'demo';"
                    "document.getElementById('authPassword').value = 'demo';"
                    "document.getElementById('use_http').checked = arguments[0];", use_http)
        with LoopProbe(app.runtime_dir) as probe:
            start = time.monotonic()
            app.click("StartUpload")
            wait_for(lambda: queued(app.upload_dir) < len(files), 60, "the first entry",
                     interval=0.002)
            first = time.monotonic()
            start_gap = probe.restart()
            wait_for(lambda: queued(app.upload_dir) == 0, 300, "the run", interval=0.01)
            end = time.monotonic()
            wait_for(lambda: "Завершаем процесс загрузки." in app.journal_texts(), 60,
                     "the end of the run", interval=0.05)
            run_gap, mean_wait = probe.longest, probe.mean()
        app.terminate()
    shutil.rmtree(app_root, ignore_errors=True)
    count = len(files)
    return (1000 * (end - first) / (count - 1), 1000 * (end - start) / count, run_gap,
            start_gap, mean_wait)


def worker_alone(build):
    """Milliseconds per small entry of the worker alone, FTP and HTTP."""
    output = subprocess.run([os.path.join(build, "upload_bench"), "ftp-small", "http-small"],
                            check=True, capture_output=True, text=True).stdout
    found = dict(re.findall(r"^(FTP|HTTP)\s+500x100KB\s+ours\s+([\d.]+) ms/entry curl\s+[\d.]+ "
                            r"ms/file", output, re.M))
    return float(found["FTP"]), float(found["HTTP"])


def bench_upload(args, build, root, service, preview):
    small = []
    # Random bytes behind the start of a JPEG, which is what the worker checks before sending.
    data = b"\xff\xd8\xff\xe0" + os.urandom((100 << 10) - 4)
    os.makedirs(os.path.join(root, "small"))
    for number in range(args.entries):
        path = os.path.join(root, "small", "small_%d.jpg" % number)
        with open(path, "wb") as out:
            out.write(data)
        small.append(path)
    best = {protocol: {"window": 1e9, "click": 1e9, "alone": 1e9} for protocol in ("FTP", "HTTP")}
    run_gap = start_gap = 0.0
    mean_waits = []
    # The window and the worker alone take turns, so both meet the same load of the machine.
    for _ in range(args.rounds):
        for protocol in ("FTP", "HTTP"):
            window, click, gap, before, mean_wait = upload_in_window(
                build, root, service, small, preview, protocol == "HTTP")
            mean_waits.append(mean_wait)
            best[protocol]["window"] = min(best[protocol]["window"], window)
            best[protocol]["click"] = min(best[protocol]["click"], click)
            run_gap = max(run_gap, gap)
            start_gap = max(start_gap, before)
        ftp, http = worker_alone(build)
        best["FTP"]["alone"] = min(best["FTP"]["alone"], ftp)
        best["HTTP"]["alone"] = min(best["HTTP"]["alone"], http)
    for protocol in ("FTP", "HTTP"):
        line = best[protocol]
        print("%-5s %dx100KB window %7.3f ms/entry worker alone %7.3f ms/entry ratio %.2f "
              "(target <= 1.30); from the click %.3f ms/entry"
              % (protocol, args.entries, line["window"], line["alone"],
                 line["window"] / line["alone"], line["click"]))
    print("UI    longest main-loop stall during the runs in the window: %.1f ms (target < 50); "
          "before the first entry (the log-in): %.1f ms; mean wait of a probe during the runs "
          "%.1f ms" % (1000 * run_gap, 1000 * start_gap, 1000 * max(mean_waits)))
    sys.stdout.flush()


def bench_restore(args, build, root, preview):
    builds = [("ours", build)] + ([("old", os.path.abspath(args.old_build))]
                                  if args.old_build else [])
    best = {name: [1e9, 0.0, 0.0] for name, _ in builds}  # seconds, stall, peak MB
    for _ in range(args.rounds):
        for name, build_dir in builds:
            shown, gap, peak = restore(build_dir, root, args.restore, preview)
            best[name] = [min(best[name][0], shown), max(best[name][1], gap),
                          max(best[name][2], peak)]
    for name, _ in builds:
        shown, gap, peak = best[name]
        print("Restore of %d: %-4s %6.2f s to every card, web process peak %4.0f MB "
              "(target < 400), longest main-loop stall %6.1f ms (target < 50)"
              % (args.restore, name, shown, peak, 1000 * gap))
    if args.old_build:
        print("Restore of %d: ours / old %.2f (target <= 0.50)"
              % (args.restore, best["ours"][0] / best["old"][0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("old_build", nargs="?")
    parser.add_argument("--entries", type=int, default=500)
    parser.add_argument("--restore", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--only", choices=("upload", "restore"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    root = tempfile.mkdtemp(prefix="ostrel-window-bench-")
    service = LocalService()
    try:
        preview = os.path.join(root, "preview.bmp")
        make_preview(preview)
        with open(os.path.join(root, "photo.jpg"), "wb") as out:
            out.write(b"\xff\xd8" + bytes(1000))
        print("Window benchmark on 127.0.0.1 against service/, best of %d rounds\n"
              % args.rounds)
        sys.stdout.flush()
        if args.only != "restore":
            bench_upload(args, build, root, service, preview)
        if args.only != "upload":
            bench_restore(args, build, root, preview)
    finally:
        service.close()
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
