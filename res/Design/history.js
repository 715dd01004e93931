// The "История" tab: the runs newest first, each run's photos, and a search by file name.
// Runs and photos are shown a page at a time, so a history of many thousands of photos never
// becomes as many elements.
"use strict";

var HISTORY_RUNS_PAGE = 50;
var HISTORY_PHOTOS_PAGE = 120;
var SEARCH_DELAY_MS = 150;

var historyView = {
  runs: [],
  photos: new Map(),  // run id -> its photos
  open: new Set(),    // ids of the runs shown opened
  runsShown: HISTORY_RUNS_PAGE,
  query: "",
  searchTimer: 0
};

var RUN_RESULT_TEXTS = {
  finished: "завершена",
  failed: "завершена с ошибками",
  stopped: "остановлена"
};

function parseList(jsonText) {
  var value = JSON.parse(asText(jsonText));
  return Array.isArray(value) ? value.filter(function (item) {
    return item && typeof item === "object";
  }) : [];
}

function runSummary(run) {
  return [asText(run.date), RUN_RESULT_TEXTS[asText(run.result)] || asText(run.result),
          asCount(run.count) + " фото", megabytesText(run.bytes), asText(run.protocol)]
      .filter(function (part) { return part !== ""; }).join(" · ");
}

function makeMoreButton(text, action) {
  var button = makeButton("history-more", text);
  button.addEventListener("click", guarded("more", action));
  return button;
}

function makePhoto(photo, runText) {
  var item = makeElement("div", "history-photo");
  item.setAttribute("role", "listitem");
  item.setAttribute("title", asText(photo.path));
  var thumb = makeElement("div", "history-thumb");
  var image = document.createElement("img");
  image.setAttribute("loading", "lazy");
  image.setAttribute("alt", "");
  image.setAttribute("draggable", "false");
  image.addEventListener("error", function () {
    thumb.classList.add("broken");
  });
  if (photo.thumb) image.setAttribute("src", asText(photo.thumb));
  thumb.appendChild(image);
  item.appendChild(thumb);
  var name = asText(photo.name) || fileNameOf(asText(photo.path));
  item.appendChild(makeElement("div", "history-name", name));
  if (runText) item.appendChild(makeElement("div", "history-run-of", runText));
  if (photo.exists !== false && photo.path) {
    var open = makeButton("OpenFolder", "Открыть папку", "Открыть папку: " + name);
    open.setAttribute("path", asText(photo.path));
    item.appendChild(open);
  }
  return item;
}

// Photos into `list`, a page at a time; `runText(photo)` names the run in search results.
function fillPhotos(list, photos, shown, runText) {
  list.textContent = "";
  photos.slice(0, shown).forEach(function (photo) {
    list.appendChild(makePhoto(photo, runText ? runText(photo) : ""));
  });
  if (photos.length > shown) {
    list.appendChild(makeMoreButton("Показать ещё (" + (photos.length - shown) + ")", function () {
      fillPhotos(list, photos, shown + HISTORY_PHOTOS_PAGE, runText);
    }));
  }
}

function makeRun(run) {
  var runId = asText(run.id);
  var item = makeElement("div", "history-run");
  item.setAttribute("role", "listitem");
  var open = historyView.open.has(runId);
  var head = makeButton("HistoryRun", runSummary(run));
  head.setAttribute("runid", runId);
  head.setAttribute("aria-expanded", open ? "true" : "false");
  head.addEventListener("click", guarded("HistoryRun", function () {
    if (historyView.open.has(runId)) historyView.open.delete(runId);
    else historyView.open.add(runId);
    renderHistory();
  }));
  item.appendChild(head);
  if (open) {
    var photos = historyView.photos.get(runId);
    var list = makeElement("div", "history-photos");
    list.setAttribute("role", "list");
    list.setAttribute("aria-label", runSummary(run));
    if (photos) fillPhotos(list, photos, HISTORY_PHOTOS_PAGE, null);
    else list.appendChild(makeElement("div", "history-wait", "Загружается…"));
    item.appendChild(list);
  }
  return item;
}

function renderRuns(container) {
  historyView.runs.slice(0, historyView.runsShown).forEach(function (run) {
    container.appendChild(makeRun(run));
  });
  if (historyView.runs.length > historyView.runsShown) {
    container.appendChild(makeMoreButton("Показать ещё загрузки", function () {
      historyView.runsShown += HISTORY_RUNS_PAGE;
      renderHistory();
    }));
  }
  return historyView.runs.length ? "Загрузок: " + historyView.runs.length : "";
}

function renderSearch(container) {
  var query = historyView.query.toLowerCase();
  var found = [];
  var runOf = new Map();
  historyView.runs.forEach(function (run) {
    (historyView.photos.get(asText(run.id)) || []).forEach(function (photo) {
      var name = asText(photo.name) || fileNameOf(asText(photo.path));
      if (name.toLowerCase().indexOf(query) < 0) return;
      found.push(photo);
      runOf.set(photo, asText(run.date));
    });
  });
  var list = makeElement("div", "history-photos");
  list.setAttribute("role", "list");
  list.setAttribute("aria-label", "Найденные фото");
  fillPhotos(list, found, HISTORY_PHOTOS_PAGE, function (photo) { return runOf.get(photo); });
  container.appendChild(list);
  return "Найдено фото: " + found.length;
}

function renderHistory() {
  var container = byId("HistoryRuns");
  if (!container) return;
  container.textContent = "";
  var summary = historyView.query ? renderSearch(container) : renderRuns(container);
  var summaryElement = byId("HistorySummary");
  if (summaryElement) summaryElement.textContent = summary;
  var empty = byId("HistoryEmpty");
  if (empty) empty.hidden = historyView.runs.length > 0;
}

var ShowHistoryRuns = guarded("ShowHistoryRuns", function (jsonText) {
  historyView.runs = parseList(jsonText);
  var known = new Set(historyView.runs.map(function (run) { return asText(run.id); }));
  historyView.photos.forEach(function (photos, runId) {
    if (!known.has(runId)) historyView.photos.delete(runId);
  });
  historyView.runsShown = HISTORY_RUNS_PAGE;
  renderHistory();
});

var ShowHistoryPhotos = guarded("ShowHistoryPhotos", function (runId, jsonText) {
  historyView.photos.set(asText(runId), parseList(jsonText));
  if (historyView.query || historyView.open.has(asText(runId))) renderHistory();
});

(function () {
  var search = byId("HistorySearch");
  if (!search) return;
  search.addEventListener("input", function () {
    clearTimeout(historyView.searchTimer);
    historyView.searchTimer = setTimeout(guarded("search", function () {
      historyView.query = search.value.trim();
      renderHistory();
    }), SEARCH_DELAY_MS);
  });
  renderHistory();
})();
