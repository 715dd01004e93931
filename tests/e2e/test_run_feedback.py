"""What a run shows in the real window against the local service (service/): each photo's
state and progress, the run's end in the page and in the desktop notification, and the
automatic retry after the FTP server is lost in the middle of a run."""

import os
import shutil
import tempfile
import time
import unittest

from ostrel_driver import OstrelSession, source_dir, wait_for
from run_support import (CARDS, RECORD_CALLS, NotificationServer, PrivateBus, control, drag,
                         freeze_ftp, make_photos, run_directories)
from test_auth import LocalService, app_dir_for

FINISH = "Завершаем процесс загрузки."


def read(path):
    with open(path, "rb") as f:
        return f.read()


class RunFeedbackTest(unittest.TestCase):
    def setUp(self):
        self.service = LocalService()
        self.addCleanup(self.service.close)
        self.root = tempfile.mkdtemp(prefix="ostrel-e2e-run-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        self.notifications = NotificationServer(self.bus, self.root)
        self.addCleanup(self.notifications.close)
        self.photos = os.path.join(self.root, "Фото")
        self.frozen = False

    def start(self, names, padding=None):
        make_photos(self.photos, names, padding)
        self.app = OstrelSession(app_dir=app_dir_for(self.service.auth_server, self.root),
                                 env={"TMPDIR": self.root,
                                      "DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        self.app.start()
        self.addCleanup(self.app.close)
        self.addCleanup(self.thaw)
        self.app.wait_for_text("journalLines", "Начало программы")
        source = drag(self.app, [self.photos], self.addCleanup)
        wait_for(lambda: [c["name"] for c in self.cards()] == names, 60, "the cards")
        source.terminate()  # its window leaves the screen
        source.wait()
        self.app.execute("document.getElementById('authLogin').value = 'demo';"
                         "document.getElementById('authPassword').value = 'demo';")
        self.app.execute(RECORD_CALLS)

    def freeze(self, frozen):
        freeze_ftp(self.service, frozen)
        self.frozen = frozen

    def thaw(self):
        if self.frozen:
            self.freeze(False)

    def cards(self):
        return self.app.execute(CARDS)

    def card(self, name):
        return next((c for c in self.cards() if c["name"] == name), None)

    def states_of(self, name):
        """The states the program gave the card `name`, with their percents."""
        names = self.app.execute("return window.cardNames;")
        return [(call[1], call[2]) for call in self.app.execute("return window.stateCalls;")
                if names.get(call[0]) == name]

    def remember_card_names(self):
        """Card ids to file names, for the calls of cards that have left the queue."""
        self.app.execute(
            "window.cardNames = {};"
            "document.querySelectorAll('#queueGrid .card').forEach(function (c) {"
            "  window.cardNames[c.dataset.imageId] = c.dataset.fileName; });")

    def finishes(self):
        return self.app.journal_texts().count(FINISH)

    def banner(self):
        return self.app.execute(
            "var b = document.getElementById('RunResult');"
            "return b.hidden ? '' : document.getElementById('RunResultTitle').textContent +"
            " ' / ' + document.getElementById('RunResultCounts').textContent;")

    def retry_text(self):
        return self.app.execute(
            "var b = document.getElementById('RetryBox');"
            "return b.hidden ? '' : document.getElementById('RetryText').textContent;")

    def test_a_lost_ftp_server_fails_the_photo_says_so_and_the_retry_sends_the_rest(self):
        names = ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg"]
        self.start(names, padding={"IMG_2.jpg": 120})
        self.remember_card_names()
        self.app.click("StartUpload")
        wait_for(lambda: ("sending", 0) in self.states_of("IMG_2.jpg"), 60,
                 "IMG_2 to be sent")
        # The server hangs in the middle of IMG_2, then dies as in a crash.
        self.freeze(True)
        time.sleep(0.5)
        control(self.service, "/ftp/stop")
        self.frozen = False
        wait_for(lambda: self.finishes() == 1, 60, "the run's end")

        failed = wait_for(lambda: (self.card("IMG_2.jpg") or {}).get("state") == "failed" and
                          self.card("IMG_2.jpg"), 20, "IMG_2's card to show its failure")
        self.assertTrue(failed["reason"])
        self.assertEqual([c["state"] for c in self.cards() if c["state"] != "done"],
                         ["failed", "waiting", "waiting"], "a done card is on its way out")
        texts = self.app.journal_texts()
        first = texts.index("Файл: \"%s\" успешно загружен." % os.path.join(self.photos,
                                                                          "IMG_1.jpg"))
        self.assertEqual(len(texts[first + 1:texts.index(FINISH)]), 1, "one failure line")
        banner = wait_for(self.banner, 20, "the banner")
        self.assertIn("не отправлено: 3", banner)
        self.assertIn("Отправлено: 1, с ошибкой: 1, осталось в очереди: 2.", banner)
        notes = wait_for(self.notifications.received, 20, "the notification")
        self.assertEqual(notes[-1]["summary"], "Загрузка завершена с ошибками")
        self.assertEqual(notes[-1]["body"], "Загружено изображений: 1. Не отправлено из-за "
                         "ошибок: 1. Осталось в очереди: 3.")
        countdown = wait_for(self.retry_text, 20, "the retry countdown")
        self.assertIn("Новая попытка №1 через 0:1", countdown)

        control(self.service, "/ftp/start")
        wait_for(lambda: self.finishes() == 2, 60, "the retry's run to end")
        wait_for(lambda: self.cards() == [], 20, "every card to be sent")
        self.assertEqual(self.retry_text(), "")
        self.assertEqual(self.notifications.received()[-1]["summary"],
                         "Загрузка изображений завершена")
        self.assertEqual(self.app.journal_texts().count("Начинаем процедуру авторизации"), 2,
                         "the retry is an ordinary run")

        runs = run_directories(self.service)
        self.assertEqual(len(runs), 2, runs)
        sent = {}
        for run in runs:
            for name in os.listdir(run):
                if name.endswith(".xml"):
                    sent.setdefault(name[:-4], []).append(run)
        self.assertEqual(len(sent), 4, sent)
        self.assertTrue(all(len(where) == 1 for where in sent.values()), "sent once each")
        arrived = sorted(read(os.path.join(where[0], base + ".jpg"))
                         for base, where in sent.items())
        originals = sorted(read(os.path.join(self.photos, n)) for n in names)
        self.assertEqual(arrived, originals)
        self.assertEqual(os.listdir(self.app.upload_dir), [])

    def test_a_stop_says_stopped_and_a_large_photo_shows_its_progress(self):
        names = ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg", "IMG_5.jpg"]
        self.start(names, padding={"IMG_3.jpg": 300})
        self.remember_card_names()
        # IMG_2 is no longer a photo when its turn comes.
        with open(os.path.join(self.photos, "IMG_2.jpg"), "wb") as replaced:
            replaced.write(b"not a photo any more")
        self.app.click("StartUpload")
        wait_for(lambda: ("sending", 0) in self.states_of("IMG_3.jpg"), 60,
                 "IMG_3 to be sent")
        # The server takes IMG_3 in short bursts, so its card's percent moves in steps.
        percents = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and len(set(percents)) < 3:
            self.freeze(False)
            time.sleep(0.01)
            self.freeze(True)
            time.sleep(0.3)
            percents = [p for s, p in self.states_of("IMG_3.jpg") if s == "sending" and
                        0 < p < 100]
        self.assertGreaterEqual(len(set(percents)), 3, self.states_of("IMG_3.jpg"))
        self.assertEqual(percents, sorted(percents))
        card = self.card("IMG_3.jpg")
        self.assertEqual(card["state"], "sending")
        self.assertEqual(self.card("IMG_2.jpg")["state"], "failed")
        self.assertEqual(self.card("IMG_2.jpg")["reason"], "файл не является изображением JPEG")
        self.assertIsNone(self.card("IMG_1.jpg"), "sent: moved to the strip")
        self.assertTrue(self.app.execute(
            "var b = document.querySelector('#queueGrid .card[data-state=\"sending\"]"
            " .DeleteImage'); return !b || b.disabled;"), "the card being sent has no delete")

        # The README's picture: a run under way, each photo with its state.
        target = os.path.join(source_dir(), "docs", "screenshot.png") \
            if os.environ.get("OSTREL_UPDATE_SCREENSHOT") == "1" \
            else os.path.join(self.root, "screenshot.png")
        with open(self.app.window_screenshot(target), "rb") as png:
            self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")

        self.app.click("StopUpload")
        self.freeze(False)
        wait_for(lambda: self.finishes() == 1, 60, "the run's end")
        banner = wait_for(self.banner, 20, "the banner")
        self.assertTrue(banner.startswith("Загрузка остановлена / "), banner)
        notes = wait_for(self.notifications.received, 20, "the notification")
        self.assertEqual(notes[-1]["summary"], "Загрузка остановлена")
        self.assertTrue(notes[-1]["body"].startswith("Загружено изображений: 1. "), notes)
        self.assertEqual(self.retry_text(), "", "a stop is not retried")
        self.assertEqual(self.card("IMG_3.jpg")["state"], "waiting")


if __name__ == "__main__":
    unittest.main()
