// Script of the main page. The program calls the global functions below; every argument is
// shown as text and never parsed as markup. Each function catches its own failures, so one bad
// call never keeps the next one from working.
"use strict";

var MAX_LOG_LINES = 1000;
var logScrollPending = false;

// Cards of the queue by image id. A Map, so an id is never used as a selector or property name.
var queueCards = new Map();

function asText(value) {
  if (value === undefined || value === null) return "";
  try {
    return String(value);
  } catch (e) {
    return "";
  }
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

// ---- Tabs ----

function showTab(name) {
  var tabs = { Auth: "AuthPanel", Files: "FilesPanel" };
  Object.keys(tabs).forEach(function (tabId) {
    var tab = byId(tabId);
    var panel = byId(tabs[tabId]);
    var active = tabId === name;
    if (tab) {
      tab.classList.toggle("active", active);
      tab.setAttribute("aria-selected", active ? "true" : "false");
    }
    if (panel) panel.hidden = !active;
  });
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
  if (/ошибк/i.test(message)) line.classList.add("error");
  lines.appendChild(line);
  while (lines.childElementCount > MAX_LOG_LINES) lines.removeChild(lines.firstElementChild);
  scrollLogToEnd();
});

// ---- Queue ----

function fileNameOf(path) {
  var cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut >= 0 ? path.slice(cut + 1) : path;
}

// The path as text with a line-break chance after every folder separator.
function makePathText(path) {
  var element = makeElement("div", "card-path");
  var start = 0;
  for (var i = 0; i < path.length; i++) {
    if (path[i] !== "/" && path[i] !== "\\") continue;
    element.appendChild(document.createTextNode(path.slice(start, i + 1)));
    element.appendChild(document.createElement("wbr"));
    start = i + 1;
  }
  element.appendChild(document.createTextNode(path.slice(start)));
  return element;
}

function updateQueueCount() {
  var count = queueCards.size;
  var panel = byId("FilesPanel");
  if (panel) panel.classList.toggle("empty", count === 0);
  var tab = byId("Files");
  if (tab) {
    if (count > 0) tab.setAttribute("data-count", String(count));
    else tab.removeAttribute("data-count");
  }
}

function makeCard(imageId, path, previewUrl) {
  var card = makeElement("div", "card");

  var thumb = makeElement("div", "card-thumb");
  var preview = document.createElement("img");
  preview.className = "ImagePreview";
  preview.id = "preview:" + imageId;
  preview.setAttribute("alt", path);
  preview.setAttribute("title", "Открыть изображение");
  preview.setAttribute("draggable", "false");
  preview.addEventListener("error", function () {
    thumb.classList.add("broken");
  });
  preview.setAttribute("src", previewUrl);
  thumb.appendChild(preview);

  var actions = makeElement("div", "card-actions");
  var zoom = makeElement("button", "ZoomButton");
  zoom.type = "button";
  zoom.setAttribute("imgid", preview.id);
  zoom.setAttribute("title", "Открыть изображение");
  zoom.setAttribute("aria-label", "Открыть изображение");
  var remove = makeElement("button", "DeleteImage");
  remove.type = "button";
  remove.setAttribute("delfile", imageId);
  remove.setAttribute("title", "Удалить из загрузки");
  remove.setAttribute("aria-label", "Удалить из загрузки");
  actions.appendChild(zoom);
  actions.appendChild(remove);
  thumb.appendChild(actions);
  thumb.appendChild(makeElement("div", "card-busy", "Загружается…"));
  card.appendChild(thumb);

  var caption = makeElement("div", "card-text");
  caption.setAttribute("title", path);
  caption.appendChild(makeElement("div", "card-name", fileNameOf(path)));
  caption.appendChild(makePathText(path));
  card.appendChild(caption);
  return card;
}

var AppendImage = guarded("AppendImage", function (id, path, previewUrl) {
  var grid = byId("queueGrid");
  if (!grid) return;
  var imageId = asText(id);
  if (!imageId) return;
  var card = makeCard(imageId, asText(path), asText(previewUrl));
  // The same id twice replaces the card, so every element id stays unique.
  var old = queueCards.get(imageId);
  if (old && old.parentNode === grid) grid.replaceChild(card, old);
  else grid.appendChild(card);
  queueCards.set(imageId, card);
  updateQueueCount();
});

var RemoveImage = guarded("RemoveImage", function (id) {
  var imageId = asText(id);
  var card = queueCards.get(imageId);
  if (!card) return;
  queueCards.delete(imageId);
  if (card.parentNode) card.parentNode.removeChild(card);
  updateQueueCount();
});

// "disable": the upload worker is sending the image; "enable": back to normal.
var BlockImage = guarded("BlockImage", function (state, id) {
  var card = queueCards.get(asText(id));
  if (!card) return;
  card.classList.toggle("busy", asText(state) === "disable");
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
});

var HideProgress = guarded("HideProgress", function () {
  var progress = byId("progress");
  if (progress) progress.hidden = true;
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

// ---- Page behaviour ----

(function () {
  ["Auth", "Files"].forEach(function (tabId) {
    var tab = byId(tabId);
    if (tab) tab.addEventListener("click", function () { showTab(tabId); });
  });

  // Enter in the login fields means "Войти".
  ["authLogin", "authPassword"].forEach(function (fieldId) {
    var field = byId(fieldId);
    if (!field) return;
    field.addEventListener("keydown", function (event) {
      if (event.key !== "Enter" || event.repeat) return;
      event.preventDefault();
      var button = byId("GoAuth");
      if (button) button.click();
    });
  });

  var logFile = document.querySelector(".shellFile");
  if (logFile && logFile.textContent) {
    logFile.setAttribute("title", "Открыть файл журнала: " + logFile.textContent);
  }

  showTab("Auth");
  updateQueueCount();
})();
