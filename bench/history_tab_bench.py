#!/usr/bin/env python3
"""Opening the "История" tab in the real window with 10,000 photos in the history, against
the same with 100 photos, measured in the same run.

Run under scripts/with-session.sh after building (OSTREL_BINARY_DIR picks another build):

    scripts/with-session.sh python3 bench/history_tab_bench.py

Each history has 100 runs; the newest holds 9,901 photos (the large history) or 100 (the
small one), the others one each, every photo with a thumbnail of a few kilobytes. It prints,
best of 5, the milliseconds from the click on the tab until its runs are shown, and from the
click on the newest run until its first page of photos is shown with every thumbnail in view
loaded,
with the ratio of the large history to the small one.
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from ostrel_driver import OstrelSession, wait_for  # noqa: E402

ROUNDS = 5
RUNS = 100
DATA = ("TALVERMARK", "ostrel")

# The first page's photos are all there, and every thumbnail in view has loaded (those below
# load lazily as they scroll in).
FIRST_PAGE_SHOWN = """
var items = document.querySelectorAll('#HistoryRuns .history-photo img');
if (items.length !== arguments[0]) return false;
var seen = 0;
for (var i = 0; i < items.length; i++) {
  var box = items[i].getBoundingClientRect();
  if (box.bottom <= 0 || box.top >= window.innerHeight) continue;
  if (!items[i].complete || items[i].naturalWidth === 0) return false;
  seen++;
}
return seen > 0;
"""


def thumbnail(folder):
    path = os.path.join(folder, "thumb.jpg")
    subprocess.run(["/usr/bin/convert", "-size", "100x75", "plasma:", path], check=True)
    with open(path, "rb") as f:
        return f.read()


def fill(history, newest_photos, jpeg):
    """Runs and photos as the program writes them, in one transaction."""
    db = sqlite3.connect(history)
    photo = 0
    with db:
        for run in range(1, RUNS + 1):
            count = newest_photos if run == RUNS else 1
            started = 1765000000 + 3600 * run
            db.execute("INSERT INTO runs (id, started_at, ended_at, outcome, protocol, target,"
                       " album_id, sent_count, sent_bytes) VALUES (?, ?, ?, 1, 1, ?, '5001', ?,"
                       " ?)", (run, started, started + 60, "%d_5001.1001" % started, count,
                               count * 3000000))
            for _ in range(count):
                photo += 1
                name = "IMG_%05d.jpg" % photo
                db.execute("INSERT INTO photos (id, run_id, path, name, name_key, size,"
                           " modified_at, sha256, uploaded_at, protocol, target, album_id)"
                           " VALUES (?, ?, ?, ?, ?, 3000000, ?, ?, ?, 1, ?, '5001')",
                           (photo, run, "/photos/" + name, name, name.lower(), started,
                            "%064x" % photo, started + 1, "%d_5001.1001" % started))
                db.execute("INSERT INTO thumbnails (photo_id, jpeg) VALUES (?, ?)",
                           (photo, jpeg))
    db.close()
    return photo


def prepare(root, newest_photos, jpeg):
    """A sandbox whose history the program made and the bench then filled."""
    sandbox = os.path.join(root, "sandbox-%d" % newest_photos)
    os.makedirs(sandbox)
    app = OstrelSession(sandbox=sandbox)
    app.start()
    app.wait_for_text("journalLines", "Начало программы")
    app.terminate()
    app.close()
    history = os.path.join(sandbox, "data", *DATA, "history.sqlite")
    return sandbox, fill(history, newest_photos, jpeg)


def measure(sandbox, newest_photos):
    app = OstrelSession(sandbox=sandbox)
    app.start()
    try:
        app.wait_for_text("journalLines", "Начало программы")
        first_page = min(newest_photos, 120)
        start = time.perf_counter()
        app.click("History")
        wait_for(lambda: app.execute(
            "return document.querySelectorAll('#HistoryRuns .HistoryRun').length") > 0,
            60, "the runs", interval=0.002)
        runs_ms = (time.perf_counter() - start) * 1000
        start = time.perf_counter()
        app.execute("document.querySelector('#HistoryRuns .HistoryRun').click();")
        wait_for(lambda: app.execute(FIRST_PAGE_SHOWN, first_page), 60, "the photos",
                 interval=0.002)
        photos_ms = (time.perf_counter() - start) * 1000
        return runs_ms, photos_ms
    finally:
        app.close()


def main():
    root = tempfile.mkdtemp(prefix="ostrel-history-tab-bench-")
    try:
        jpeg = thumbnail(root)
        large, large_count = prepare(root, 9901, jpeg)
        small, small_count = prepare(root, 100, jpeg)
        results = {large: [], small: []}
        for _ in range(ROUNDS):  # interleaved, so a slow moment hits both alike
            results[large].append(measure(large, 9901))
            results[small].append(measure(small, 100))
        best = {key: (min(r[0] for r in rows), min(r[1] for r in rows))
                for key, rows in results.items()}
        print("history tab in the real window, best of %d, thumbnails of %d bytes" %
              (ROUNDS, len(jpeg)))
        print("  %-44s %9s %9s %7s" % ("", "%d" % large_count, "%d" % small_count, "ratio"))
        for index, what in enumerate(("tab clicked to its %d runs shown" % RUNS,
                                      "newest run clicked to its first page shown")):
            print("  %-44s %7.1f ms %6.1f ms %6.2f" % (
                what, best[large][index], best[small][index],
                best[large][index] / best[small][index]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
