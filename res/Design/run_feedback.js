// What the page says about a login and a run: the kind of the status, the explanation of a
// failure, the banner at a run's end and the countdown to an automatic retry.
"use strict";

var retry = { timer: 0, left: 0, attempt: 0 };
// The status text that the present kind was given for.
var statusKindText = "";

function tabShown(tabId) {
  var tab = byId(tabId);
  return !!tab && tab.getAttribute("aria-selected") === "true";
}

// The same explanation under the status box and above the queue, so it is seen on the tab
// where the trouble showed.
function setFailureHelp(kindId, text) {
  ["FailureHelp", "QueueFailureHelp"].forEach(function (id) {
    var help = byId(id);
    if (!help) return;
    help.textContent = text;
    if (kindId) help.setAttribute("data-kind", kindId);
    else help.removeAttribute("data-kind");
    help.hidden = text === "";
  });
}

var SetStatusKind = guarded("SetStatusKind", function (kind) {
  var status = byId("authStatus");
  if (!status) return;
  var known = messageKind(kind);
  statusKindText = status.textContent;
  if (known) status.setAttribute("data-kind", known);
  else status.removeAttribute("data-kind");
  var login = byId("authLogin");
  if (known !== "error") {
    setFailureHelp("", "");
    if (login) login.removeAttribute("aria-describedby");
    return;
  }
  // A screen reader announces focus changes, not a changed status: the failure reaches it
  // as the description of the field to correct.
  if (login && tabShown("Auth")) {
    login.setAttribute("aria-describedby", "authStatus");
    login.focus();
  }
});

var ShowFailureHelp = guarded("ShowFailureHelp", function (kindId, text) {
  setFailureHelp(asText(kindId), asText(text));
});

function runResultTexts(kind, sent, failed, left) {
  var title = "Загрузка завершена";
  if (kind === "stopped") title = "Загрузка остановлена";
  else if (kind === "failed" || failed > 0) {
    title = "Загрузка завершена, не отправлено: " + (failed + left);
  }
  var counts = ["отправлено: " + sent];
  if (failed > 0) counts.push("с ошибкой: " + failed);
  if (left > 0) counts.push("осталось в очереди: " + left);
  var details = counts.join(", ");
  return { title: title, counts: details.charAt(0).toUpperCase() + details.slice(1) + "." };
}

var ShowRunResult = guarded("ShowRunResult", function (kind, sent, failed, left) {
  var banner = byId("RunResult");
  if (!banner) return;
  var known = asText(kind);
  if (known !== "finished" && known !== "failed" && known !== "stopped") return;
  var texts = runResultTexts(known, asCount(sent), asCount(failed), asCount(left));
  byId("RunResultTitle").textContent = texts.title;
  byId("RunResultCounts").textContent = texts.counts;
  var failedRun = known === "failed" || asCount(failed) > 0;
  banner.setAttribute("data-kind", known === "stopped" ? "stopped" : failedRun ? "error" : "success");
  banner.hidden = false;
  if (tabShown("Files")) banner.focus();
});

function hideRunResult() {
  var banner = byId("RunResult");
  if (banner) banner.hidden = true;
}

function showRetryCountdown() {
  var text = byId("RetryText");
  if (!text) return;
  if (retry.left > 0) {
    var minutes = Math.floor(retry.left / 60);
    var seconds = retry.left % 60;
    text.textContent = "Связь с сервером прервалась. Новая попытка №" + retry.attempt +
        " через " + minutes + ":" + (seconds < 10 ? "0" : "") + seconds;
  } else {
    text.textContent = "Новая попытка №" + retry.attempt + " начинается…";
  }
}

function stopRetryCountdown() {
  clearInterval(retry.timer);
  retry.timer = 0;
}

var ShowRetry = guarded("ShowRetry", function (seconds, attempt) {
  var box = byId("RetryBox");
  if (!box) return;
  stopRetryCountdown();
  retry.left = asCount(seconds);
  retry.attempt = Math.max(1, asCount(attempt));
  showRetryCountdown();
  box.hidden = false;
  retry.timer = setInterval(function () {
    retry.left = Math.max(0, retry.left - 1);
    showRetryCountdown();
    if (retry.left === 0) stopRetryCountdown();
  }, 1000);
});

var HideRetry = guarded("HideRetry", function () {
  stopRetryCountdown();
  var box = byId("RetryBox");
  if (box) box.hidden = true;
});

(function () {
  // A status text set without a kind shows plain, not in the look of the one before.
  var status = byId("authStatus");
  if (status && window.MutationObserver) {
    new MutationObserver(function () {
      if (status.textContent !== statusKindText) status.removeAttribute("data-kind");
    }).observe(status, { childList: true, characterData: true, subtree: true });
  }
  var close = byId("RunResultClose");
  if (close) close.addEventListener("click", hideRunResult);
  document.addEventListener("ostrel:runstart", function () {
    hideRunResult();
    setFailureHelp("", "");
  });
})();
