"""The page functions for a photo's state, a run's outcome, the status kind, the history and
the drop highlight, driven by executed scripts in the real window as the program will call
them. The cards here have ids with a "/", which the program's delete refuses without a word,
so a delete click reaches the recorder below and nothing else."""

import json
import unittest

from ostrel_driver import OstrelSession, wait_for

# Every click on a card's delete or open button, in order, with the number of cards queued
# at that moment; a delete answers as the program does, with RemoveImage.
RECORD_CLICKS = """
window.clicked = [];
document.addEventListener('click', function (event) {
  var target = event.target;
  var kind = target.getAttribute('class');
  if (kind === 'DeleteImage') {
    window.clicked.push('delete ' + target.getAttribute('delfile') + ' of ' +
                        document.querySelectorAll('#queueGrid .card').length);
    setTimeout(function () { RemoveImage(target.getAttribute('delfile')); }, 20);
  } else if (kind === 'ZoomButton') {
    window.clicked.push('open ' + target.getAttribute('imgid'));
  }
}, true);
"""

CARDS = """
['t/1', 't/2', 't/3', 't/4'].forEach(function (id, n) {
  AppendImage(id, '/home/user/Фото/IMG_' + (n + 1) + '.jpg', 'missing.bmp');
});
document.getElementById('Files').click();
"""


def card_state(app, image_id):
    return app.execute(
        "var id = arguments[0];"
        " var c = Array.from(document.querySelectorAll('#queueGrid .card')).filter("
        " function (c) { return c.dataset.imageId === id; })[0];"
        " if (!c) return null;"
        " return {state: c.dataset.state, label: c.getAttribute('aria-label'),"
        "  percent: c.querySelector('.card-send-percent').textContent,"
        "  reason: c.querySelector('.card-reason').textContent,"
        "  journal: c.querySelector('.card-journal').textContent,"
        "  deleteDisabled: c.querySelector('.DeleteImage').disabled,"
        "  badge: c.querySelector('.card-badge').textContent};", image_id)


def card_boxes(app):
    return app.execute(
        "return Array.from(document.querySelectorAll('#queueGrid .card'), function (c) {"
        " var r = c.getBoundingClientRect(); return [c.dataset.imageId, r.left, r.top,"
        " r.width, r.height]; });")


class PageStateTest(unittest.TestCase):
    def setUp(self):
        self.app = OstrelSession().start()
        self.addCleanup(self.app.close)
        self.app.wait_for_text("journalLines", "Начало программы")
        self.app.execute(RECORD_CLICKS + CARDS)

    def test_each_state_shows_on_its_card_and_the_grid_holds_still(self):
        app = self.app
        before = card_boxes(app)
        cases = [
            ("waiting", None, "", "", "IMG_1.jpg, ожидает", False),
            ("sending", 42, "", "", "IMG_1.jpg, отправляется, 42%", True),
            ("failed", 0, "Нет связи с сервером. Проверьте интернет.",
             "Системная ошибка: 12029; Подробности: нет соединения",
             "IMG_1.jpg, не отправлено: Нет связи с сервером. Проверьте интернет.", False),
        ]
        for state, percent, reason, details, label, locked in cases:
            with self.subTest(state):
                app.execute("SetImageState('t/1', arguments[0], arguments[1], arguments[2],"
                            " arguments[3]);", state, percent, reason, details)
                shown = card_state(app, "t/1")
                self.assertEqual(shown["state"], state)
                self.assertEqual(shown["label"], label)
                self.assertEqual(shown["deleteDisabled"], locked)
                self.assertEqual(shown["reason"], reason)
                self.assertEqual(shown["journal"], details)
                if state == "sending":
                    self.assertEqual(shown["percent"], "42%")
                # A failure's texts lie over the card: no card of the grid moves.
                self.assertEqual(card_boxes(app), before)

        # A card being sent is not deleted, by its button or by the Delete key.
        app.execute("SetImageState('t/2', 'sending', 10, '', '');"
                    " var c = document.querySelectorAll('#queueGrid .card')[1];"
                    " c.querySelector('.DeleteImage').click();"
                    " c.focus(); c.dispatchEvent(new KeyboardEvent('keydown',"
                    " {key: 'Delete', bubbles: true}));")
        self.assertEqual(app.execute("return window.clicked;"), [])

    def test_a_done_card_moves_to_the_sent_strip_newest_first(self):
        app = self.app
        app.execute("ShowProgress();")
        before = card_boxes(app)
        # Still in place, marked, while it moves (checked in the same turn of the page);
        # then out of the grid and into the strip, its place taken by the next card, the
        # grid itself where it was.
        moving = app.execute(
            "SetImageState('t/1', 'done', 100, '', '');"
            " var c = document.querySelector('#queueGrid .card');"
            " var r = c.getBoundingClientRect();"
            " return [c.dataset.state, c.querySelector('.DeleteImage').disabled,"
            " [c.dataset.imageId, r.left, r.top, r.width, r.height]];")
        self.assertEqual(moving, ["done", True, before[0]])
        wait_for(lambda: card_boxes(app)[0][0] == "t/2", 15, "the sent card to leave")
        self.assertEqual(card_boxes(app)[0][1:], before[0][1:])
        app.execute("RemoveImage('t/1'); RemoveImage('t/1');"
                    " SetImageState('t/3', 'done', 100, '', '');"
                    " RemoveImage('t/3');")
        sent = lambda: app.execute(
            "return Array.from(document.querySelectorAll('#SentList .sent-name'),"
            " function (n) { return n.textContent; });")
        wait_for(lambda: sent() == ["IMG_3.jpg", "IMG_1.jpg"], 15, "two sent, newest first")
        self.assertEqual([box[0] for box in card_boxes(app)], ["t/2", "t/4"])
        self.assertFalse(app.execute("return document.getElementById('SentStrip').hidden;"))
        self.assertEqual(app.execute(
            "return document.getElementById('Files').getAttribute('data-count');"), "2")
        app.click("SentToggle")
        self.assertEqual(app.execute(
            "return getComputedStyle(document.getElementById('SentList')).display;"), "none")
        self.assertEqual(app.execute(
            "return document.getElementById('SentToggle').getAttribute('aria-expanded');"),
            "false")

    def test_a_run_result_says_how_it_ended_and_takes_the_focus(self):
        app = self.app
        cases = [
            (("finished", 4, 0, 0), "success", "Загрузка завершена", "Отправлено: 4."),
            (("failed", 2, 1, 1), "error", "Загрузка завершена, не отправлено: 2",
             "Отправлено: 2, с ошибкой: 1, осталось в очереди: 1."),
            (("stopped", 1, 0, 3), "stopped", "Загрузка остановлена",
             "Отправлено: 1, осталось в очереди: 3."),
        ]
        for args, kind, title, counts in cases:
            with self.subTest(args[0]):
                app.execute("document.getElementById('addFile').focus();"
                            " ShowRunResult.apply(null, arguments[0]);", list(args))
                shown = app.execute(
                    "var b = document.getElementById('RunResult');"
                    " return [b.hidden, b.dataset.kind, document.activeElement.id,"
                    " document.getElementById(b.getAttribute('aria-labelledby')).textContent,"
                    " document.getElementById('RunResultCounts').textContent];")
                self.assertEqual(shown, [False, kind, "RunResult", title, counts])
        # The next run takes the banner away.
        app.execute("ShowProgress();")
        self.assertTrue(app.execute("return document.getElementById('RunResult').hidden;"))

    def test_the_retry_counts_down_and_hides(self):
        app = self.app
        app.execute("ShowRetry(62, 2);")
        text = lambda: app.text("RetryText")
        self.assertEqual(text(), "Связь с сервером прервалась. Новая попытка №2 через 1:02")
        def seconds_left():
            minutes, seconds = text().rsplit(" ", 1)[1].split(":")
            return int(minutes) * 60 + int(seconds)
        wait_for(lambda: 55 < seconds_left() < 62, 10, "the countdown to move")
        self.assertEqual([app.text("RetryNow"), app.text("RetryCancel")],
                         ["Повторить сейчас", "Отменить"])
        app.execute("HideRetry();")
        self.assertTrue(app.execute("return document.getElementById('RetryBox').hidden;"))

    def test_the_status_and_journal_look_follow_the_kind_not_the_words(self):
        app = self.app
        app.execute("document.getElementById('Auth').click();"
                    " document.getElementById('GoAuth').focus();"
                    " document.getElementById('authStatus').innerText ="
                    "   'Ошибка авторизации: Неверный логин или пароль.';"
                    " SetStatusKind('error');"
                    " ShowFailureHelp('login-refused', 'Проверьте логин и пароль.');")
        self.assertEqual(app.execute(
            "var l = document.getElementById('authLogin');"
            " return [document.activeElement.id, l.getAttribute('aria-describedby'),"
            " document.getElementById('authStatus').dataset.kind,"
            " document.getElementById('FailureHelp').hidden,"
            " document.getElementById('FailureHelp').dataset.kind,"
            " document.getElementById('QueueFailureHelp').textContent];"),
            ["authLogin", "authStatus", "error", False, "login-refused",
             "Проверьте логин и пароль."])
        # A new text without a kind is plain; a success takes the description away.
        app.execute("document.getElementById('authStatus').innerText = 'Процесс загрузки уже"
                    " работает.';")
        wait_for(lambda: app.execute(
            "return document.getElementById('authStatus').dataset.kind === undefined;"), 15,
            "the old kind to go")
        app.execute("SetStatusKind('success');")
        self.assertEqual(app.execute(
            "return [document.getElementById('authLogin').getAttribute('aria-describedby'),"
            " document.getElementById('FailureHelp').hidden];"), [None, True])

        app.execute("AppendLog('18.12.2026 10:00:00\\tОшибка авторизации: нет связи');"
                    " AppendLog('18.12.2026 10:00:01\\tФайл загружен');"
                    " SetLastLogKind('success');")
        self.assertEqual(app.execute(
            "return Array.from(document.querySelectorAll('#journalLines .log-line'))"
            ".slice(-2).map(function (l) { return l.className; });"),
            ["log-line timed", "log-line timed success"])

    def test_sent_before_marks_and_removes_only_the_marked_cards_in_turn(self):
        app = self.app
        self.assertTrue(app.execute(
            "return document.getElementById('RemoveSentBefore').hidden;"))
        app.execute("MarkSentBefore('t/2', '12.12.2026'); MarkSentBefore('t/4', '01.12.2026');")
        self.assertEqual(card_state(app, "t/2")["badge"], "уже отправлено 12.12.2026")
        self.assertIn("уже отправлено 12.12.2026", card_state(app, "t/2")["label"])
        app.click("RemoveSentBefore")
        wait_for(lambda: [box[0] for box in card_boxes(app)] == ["t/1", "t/3"], 10,
                 "the marked cards to go")
        self.assertEqual(app.execute("return window.clicked;"),
                         ["delete t/2 of 4", "delete t/4 of 3"])
        self.assertTrue(app.execute(
            "return document.getElementById('RemoveSentBefore').hidden;"))

        app.execute("ShowAddReport(12, 3, 1, 5);")
        self.assertEqual(app.text("AddReportText"),
                         "Добавлено: 12; пропущено, не JPEG: 3; отклонено как повреждённые: 1;"
                         " уже отправлялись раньше: 5.")

    def test_clear_queue_asks_with_count_and_size_then_deletes_every_card(self):
        app = self.app
        app.execute("SetImageSize('t/1', 1048576); SetImageSize('t/2', 2621440);")
        app.click("ClearQueue")
        self.assertEqual(app.text("ClearConfirmText"),
                         "Убрать из очереди все фото: 4 (3,5 МБ)? Сами файлы останутся на диске.")
        app.click("ClearQueueCancel")
        self.assertEqual(len(card_boxes(app)), 4)
        app.click("ClearQueue")
        app.click("ClearQueueConfirm")
        wait_for(lambda: card_boxes(app) == [], 10, "the queue to empty")
        self.assertEqual(app.execute("return window.clicked;"),
                         ["delete t/1 of 4", "delete t/2 of 3", "delete t/3 of 2",
                          "delete t/4 of 1"])

    def test_click_ctrl_and_shift_select_and_delete_removes_the_selection(self):
        app = self.app
        click = ("var c = document.querySelectorAll('#queueGrid .card')[arguments[0]]"
                 ".querySelector('.card-name');"
                 " c.dispatchEvent(new MouseEvent('click', {bubbles: true,"
                 " ctrlKey: arguments[1], shiftKey: arguments[2]}));")
        selected = lambda: app.execute(
            "return Array.from(document.querySelectorAll('#queueGrid .card'))"
            ".filter(function (c) { return c.getAttribute('aria-selected') === 'true'; })"
            ".map(function (c) { return c.dataset.imageId; });")
        for index, ctrl, shift, expected in ((0, False, False, ["t/1"]),
                                              (2, True, False, ["t/1", "t/3"]),
                                              (3, False, True, ["t/3", "t/4"]),
                                              (0, True, False, ["t/1", "t/3", "t/4"])):
            app.execute(click, index, ctrl, shift)
            self.assertEqual(selected(), expected, (index, ctrl, shift))
        self.assertFalse(app.execute("return document.getElementById('DeleteSelected').hidden;"))
        app.click("DeleteSelected")
        wait_for(lambda: [box[0] for box in card_boxes(app)] == ["t/2"], 10, "the selection to go")
        self.assertEqual(app.execute("return window.clicked;"),
                         ["delete t/1 of 4", "delete t/3 of 3", "delete t/4 of 2"])

    def test_a_long_queue_makes_far_cards_when_near_or_called_and_they_keep_their_place(self):
        app = self.app
        app.execute("for (var i = 5; i <= 400; i++)"
                    " AppendImage('t/' + i, '/home/user/Фото/IMG_' + i + '.jpg', 'missing.bmp');")
        far = ("var c = document.querySelectorAll('#queueGrid .card')[arguments[0]];"
               " var r = c.getBoundingClientRect(); var name = c.querySelector('.card-name');"
               " return [name ? name.textContent : null, r.width, r.height];")
        shown = app.execute(far, 0)
        self.assertEqual(shown[0], "IMG_1.jpg")
        # Far below, the box has a shown card's size before its inside is made.
        self.assertEqual(app.execute(far, 399)[1:], shown[1:])
        # A state call on a card never seen makes it whole first.
        app.execute("SetImageState('t/380', 'failed', 0, 'Причина', 'Подробности');"
                    " MarkSentBefore('t/390', '12.12.2026');")
        self.assertEqual(card_state(app, "t/380")["reason"], "Причина")
        self.assertEqual(card_state(app, "t/390")["badge"], "уже отправлено 12.12.2026")
        # Scrolled near, the last card is made with its name and buttons.
        app.execute("document.querySelector('.queue-scroll').scrollTop = 1e9;")
        wait_for(lambda: app.execute(far, 399)[0] == "IMG_400.jpg", 10, "the last card made")
        self.assertEqual(app.execute(far, 399)[1:], shown[1:])
        self.assertEqual(app.execute(
            "var c = document.querySelectorAll('#queueGrid .card')[399];"
            " return [c.querySelector('.DeleteImage').getAttribute('delfile'),"
            " c.querySelector('.ZoomButton').getAttribute('imgid')];"),
            ["t/400", "preview:t/400"])

    def test_a_linux_name_with_a_backslash_shows_whole_and_previews_load_lazily(self):
        app = self.app
        app.execute("AppendImage('t/5', '/home/user/back\\\\slash.jpg', 'missing.bmp');")
        self.assertEqual(app.execute("return fileNameOf('/home/user/back\\\\slash.jpg');"),
                         "back\\slash.jpg")
        self.assertEqual(app.execute(
            "var cards = document.querySelectorAll('#queueGrid .card');"
            " return cards[cards.length - 1].querySelector('.card-name').textContent;"),
            "back\\slash.jpg")
        self.assertEqual(app.execute(
            "return Array.from(document.querySelectorAll('#queueGrid img.ImagePreview'))"
            ".filter(function (i) { return i.getAttribute('loading') !== 'lazy'; }).length;"), 0)

    def test_the_history_opens_ten_thousand_photos_a_page_at_a_time(self):
        app = self.app
        runs = [{"id": str(n), "date": "1%d.12.2026 10:00" % n, "result": result,
                 "count": count, "bytes": 1572864 * count, "protocol": "FTP"}
                for n, result, count in ((3, "stopped", 10000), (2, "failed", 2),
                                         (1, "finished", 1))]
        photos = [{"name": "IMG_%05d.jpg" % n, "path": "/home/user/Фото/IMG_%05d.jpg" % n,
                   "thumb": "missing.bmp", "exists": n % 2 == 0} for n in range(10000)]
        # The program answers the clicks on the tab and on a run from its own (empty) history;
        # the test's runs and photos come after each answer.
        app.execute("window.answers = 0;"
                    " ['ShowHistoryRuns', 'ShowHistoryPhotos'].forEach(function (name) {"
                    "   var shown = window[name];"
                    "   window[name] = function () { window.answers++;"
                    "     return shown.apply(null, arguments); }; });"
                    " document.getElementById('History').click();")
        wait_for(lambda: app.execute("return window.answers;") == 1, 15,
                 "the program's answer to the tab")
        app.execute("ShowHistoryRuns(arguments[0]); ShowHistoryPhotos('3', arguments[1]);",
                    json.dumps(runs), json.dumps(photos))
        heads = app.execute("return Array.from(document.querySelectorAll('.HistoryRun'),"
                            " function (h) { return [h.getAttribute('runid'), h.textContent,"
                            " h.getAttribute('aria-expanded')]; });")
        self.assertEqual(heads[0], ["3", "13.12.2026 10:00 · остановлена · 10000 фото · "
                                    "15000 МБ · FTP", "false"])
        self.assertEqual([head[0] for head in heads], ["3", "2", "1"])
        app.click_selector(".HistoryRun[runid='3']")
        wait_for(lambda: app.execute("return window.answers;") == 4, 15,
                 "the program's answer to the run")
        app.execute("ShowHistoryPhotos('3', arguments[0]);", json.dumps(photos))
        shown = app.execute(
            "return [document.querySelectorAll('.history-photo').length,"
            " document.querySelectorAll('img[loading=lazy]').length >= 120,"
            " document.querySelector('.history-photo .history-name').textContent,"
            " Array.from(document.querySelectorAll('.OpenFolder')).slice(0, 2).map("
            "  function (b) { return b.getAttribute('path'); })];")
        self.assertEqual(shown, [120, True, "IMG_00000.jpg",
                                 ["/home/user/Фото/IMG_00000.jpg",
                                  "/home/user/Фото/IMG_00002.jpg"]])
        app.execute("var s = document.getElementById('HistorySearch'); s.value = '09999';"
                    " s.dispatchEvent(new Event('input'));")
        wait_for(lambda: app.text("HistorySummary") == "Найдено фото: 1", 15, "the search")
        self.assertEqual(app.execute(
            "return document.querySelector('.history-photo .history-name').textContent;"),
            "IMG_09999.jpg")

    def test_the_drop_highlight_follows_set_drop_hover(self):
        app = self.app
        overlay = ("return getComputedStyle(document.querySelector('.drop-overlay')).display;")
        self.assertEqual(app.execute(overlay), "none")
        app.execute("SetDropHover(true);")
        self.assertEqual(app.execute(overlay), "flex")
        app.execute("SetDropHover(false);")
        self.assertEqual(app.execute(overlay), "none")


if __name__ == "__main__":
    unittest.main()
