// Script of the main page: shared helpers, the journal and the run's progress. The other
// scripts (queue.js, run_feedback.js, history.js, layout.js, keyboard.js) build on these.
//
// The program calls the global functions below; every text argument is shown as text, never
// parsed as markup, and each function catches its own failures, so one bad call never keeps
// the next one from working. The program calls the newer ones guarded
// (`typeof F === 'function' && F(...)`), so a template without them keeps working.
//
// Calls that have always existed:
//   AppendLog(record)                        a journal record "dd.mm.yyyy hh:mm:ss<TAB>text"
//   AppendImage(id, path, previewUrl)        an image queued or restored
//   RemoveImage(id)                          an image left the queue
//   BlockImage("disable" | "enable", id)     the worker begins an image / leaves it unsent
//   doProgress(percent, speed, finishTime)   an image of the run is done
//   ShowProgress(), HideProgress()           a run starts / ends
//
// Calls added for the per-photo state and the run's outcome:
//   SetImageState(id, state, percent, reason, details)
//       state "waiting" | "sending" (percent 0..100 of this photo) | "failed" (reason: a
//       short plain-Russian reason with what to do, shown on the card; details: the journal's
//       exact text, shown under "Подробнее") | "done" (the card moves to the "Отправлено"
//       strip of this session; a RemoveImage that follows for it changes nothing).
//   SetImageSize(id, bytes)                  the file's size, for the "Очистить очередь" question
//   ShowRunResult(kind, sent, failed, left)  kind "finished" | "failed" | "stopped"; sent and
//       failed count the photos of this run, left the photos still queued and not tried.
//       Shows the banner above the queue and moves focus to it.
//   ShowRetry(seconds, attempt), HideRetry() the countdown to the automatic retry number
//       `attempt`; its buttons have the ids "RetryNow" and "RetryCancel" (handled by the
//       program's click map; the program calls HideRetry).
//   SetStatusKind(kind)                      "error" | "success" | "info", for the text just
//       set into #authStatus. "error" on the Auth tab moves focus to the login field with
//       the status as its description. A new status text without a kind is shown plain.
//   SetLastLogKind(kind)                     "error" | "success" | "info" for the last line
//       given to AppendLog.
//   ShowFailureHelp(kindId, text)            the plain-Russian explanation with what to do,
//       under the status box and above the queue; kindId names the failure kind
//       ("no-connection", "connection-lost", "name-not-found", "login-refused", "timeout",
//       "server-error", "file-error", "disk-full", "not-jpeg") and is kept in data-kind. An
//       empty text, a run's start, or SetStatusKind with a kind other than "error" hides it.
//   MarkSentBefore(id, dateText)             "уже отправлено <dateText>" on the card; the
//       button #RemoveSentBefore appears and deletes every marked card.
//   ShowAddReport(added, notJpeg, damaged, sentBefore)   the result of adding a folder.
//   ShowHistoryRuns(jsonText)                the runs, newest first: an array of
//       {"id", "date", "result": "finished"|"failed"|"stopped", "count", "bytes", "protocol"}.
//   ShowHistoryPhotos(runId, jsonText)       the photos of one run in the order they went:
//       an array of {"name", "path", "thumb" (a preview URL), "exists" (false: no
//       "Открыть папку")}. The search looks through the photos given so far.
//   SetDropHover(on)                         files are being dragged over the window.
//   ShowNotice(text)                         a short message over the page (a file the
//       default program could not be started for), gone after a few seconds.
//   SetBusy(on)                              the login waits for the server: "GoAuth" and
//       "StartUpload" take no clicks meanwhile.
//
// Clicks the program may map (the click map matches the clicked element's id or its whole
// class attribute): ids "History" (the tab: a time to send the history), "RetryNow",
// "RetryCancel"; class "HistoryRun" with attribute "runid" (a run opened: send its photos),
// class "OpenFolder" with attribute "path" (open the folder holding that photo).
// "ClearQueue", "RemoveSentBefore", "DeleteSelected" and the Delete key are the page's own:
// each deletes through the card's normal "DeleteImage" click, one card after another.
"use strict";

var MAX_LOG_LINES = 1000;
var logScrollPending = false;

function asText(value) {
  if (value === undefined || value === null) return "";
  try {
    return String(value);
  } catch (e) {
    return "";
  }
}

function asCount(value) {
  var number = Number(value);
  return isFinite(number) && number > 0 ? Math.floor(number) : 0;
}

function byId(id) {
  return document.getElementById(id);
}

function guarded(name, body) {
  return function () {
    try {
      return body.apply(null, arguments);
    } catch (e) {
      if (window.console) console.error(name + ": " + e);
    }
  };
}

function makeElement(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function makeButton(className, text, label) {
  var button = makeElement("button", className, text);
  button.type = "button";
  if (label) {
    button.setAttribute("aria-label", label);
    button.setAttribute("title", label);
  }
  return button;
}

// "error" | "success" | "info"; anything else counts as no kind at all.
function messageKind(kind) {
  var text = asText(kind);
  return text === "error" || text === "success" || text === "info" ? text : "";
}

// 1536000 -> "1,5 МБ"
function megabytesText(bytes) {
  var value = (Number(bytes) || 0) / (1024 * 1024);
  return value.toFixed(value < 10 ? 1 : 0).replace(".", ",") + " МБ";
}

// ---- Journal ----

// Scrolling needs a layout of the whole panel; it is done once per frame, not once per line,
// so that a journal tail of a thousand records goes in at once.
function scrollLogToEnd() {
  if (logScrollPending) return;
  logScrollPending = true;
  var scroll = function () {
    logScrollPending = false;
    var lines = byId("journalLines");
    if (lines) lines.scrollTop = lines.scrollHeight;
  };
  if (window.requestAnimationFrame) window.requestAnimationFrame(scroll);
  else setTimeout(scroll, 0);
}

var AppendLog = guarded("AppendLog", function (text) {
  var lines = byId("journalLines");
  if (!lines) return;
  var record = asText(text);
  var line = makeElement("div", "log-line");
  // A record is "dd.mm.yyyy hh:mm:ss", a TAB and the message; the line's text stays the record.
  var tab = record.indexOf("\t");
  var message = record;
  if (tab > 0) {
    line.classList.add("timed");
    line.appendChild(makeElement("span", "log-time", record.slice(0, tab + 1)));
    message = record.slice(tab + 1);
  }
  line.appendChild(makeElement("span", "log-text", message));
  lines.appendChild(line);
  while (lines.childElementCount > MAX_LOG_LINES) lines.removeChild(lines.firstElementChild);
  scrollLogToEnd();
});

var SetLastLogKind = guarded("SetLastLogKind", function (kind) {
  var lines = byId("journalLines");
  var line = lines && lines.lastElementChild;
  if (!line) return;
  var known = messageKind(kind);
  line.classList.toggle("error", known === "error");
  line.classList.toggle("success", known === "success");
});

// ---- Progress of a run ----

var doProgress = guarded("doProgress", function (percent, speed, finishTime) {
  var value = Number(percent);
  if (!isFinite(value)) value = 0;
  value = Math.round(Math.min(100, Math.max(0, value)));
  var progress = byId("progress");
  if (progress) progress.classList.remove("waiting");
  var fill = byId("progressFill");
  if (fill) fill.style.width = value + "%";
  var track = byId("progressTrack");
  if (track) track.setAttribute("aria-valuenow", String(value));
  var percentText = byId("progressPercent");
  if (percentText) percentText.textContent = value + "%";
  var speedText = byId("progressSpeed");
  if (speedText) speedText.textContent = asText(speed);
  var finishText = byId("progressFinish");
  if (finishText) finishText.textContent = asText(finishTime);
});

var ShowProgress = guarded("ShowProgress", function () {
  var progress = byId("progress");
  if (!progress) return;
  progress.classList.add("waiting");
  var percentText = byId("progressPercent");
  if (percentText) percentText.textContent = "Загрузка…";
  ["progressSpeed", "progressFinish"].forEach(function (id) {
    var element = byId(id);
    if (element) element.textContent = "";
  });
  progress.hidden = false;
  document.dispatchEvent(new Event("ostrel:runstart"));
});

var HideProgress = guarded("HideProgress", function () {
  var progress = byId("progress");
  if (progress) progress.hidden = true;
});

// ---- A short message over the page ----

var toastTimer = null;

var ShowNotice = guarded("ShowNotice", function (text) {
  var toast = byId("Toast");
  if (!toast) {
    toast = makeElement("div", "toast");
    toast.id = "Toast";
    toast.setAttribute("role", "status");
    document.body.appendChild(toast);
  }
  toast.textContent = asText(text);
  toast.hidden = false;
  if (toastTimer) clearTimeout(toastTimer);
  toastTimer = setTimeout(function () { toast.hidden = true; }, 6000);
});

// ---- Login under way ----

// on: the login waits for the server; its button and the start button take no clicks.
var SetBusy = guarded("SetBusy", function (on) {
  var busy = on === true;
  ["GoAuth", "StartUpload"].forEach(function (id) {
    var button = byId(id);
    if (button) button.disabled = busy;
  });
  var status = byId("authStatus");
  if (status) status.setAttribute("aria-busy", busy ? "true" : "false");
  document.body.classList.toggle("login-busy", busy);
});
