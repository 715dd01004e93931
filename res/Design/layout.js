// The page's frame: the tabs, the run buttons' Tab stops, the journal's size and the
// highlight while files are dragged over the window.
"use strict";

var TABS = { Auth: "AuthPanel", Files: "FilesPanel", History: "HistoryPanel" };
var JOURNAL_MIN_PX = 72;
var JOURNAL_STEP_PX = 24;
// What the journal leaves at least to the tabs, the panels and the run bar above it.
var JOURNAL_ROOM_PX = 230;
var journalStore = { height: "ostrel.journalHeight", collapsed: "ostrel.journalCollapsed" };

// ---- Tabs ----

function tabIds() {
  return Object.keys(TABS).filter(function (tabId) { return byId(tabId); });
}

function showTab(name) {
  Object.keys(TABS).forEach(function (tabId) {
    var tab = byId(tabId);
    var panel = byId(TABS[tabId]);
    var active = tabId === name;
    if (tab) {
      tab.classList.toggle("active", active);
      tab.setAttribute("aria-selected", active ? "true" : "false");
      tab.tabIndex = active ? 0 : -1;
    }
    if (panel) panel.hidden = !active;
  });
}

// Left and Right go to the neighbouring tab through its own click, as a mouse would.
function onTabKey(event) {
  var ids = tabIds();
  var index = ids.indexOf(event.currentTarget.id);
  var target = { ArrowLeft: index - 1, ArrowRight: index + 1, Home: 0, End: ids.length - 1 }[
      event.key];
  if (target === undefined || index < 0) return;
  event.preventDefault();
  var tab = byId(ids[(target + ids.length) % ids.length]);
  tab.focus();
  tab.click();
}

// ---- Run buttons: the program sets their class; a disabled one is no Tab stop ----

function followRunButton(id, disabledClass) {
  var button = byId(id);
  if (!button) return;
  var apply = function () {
    var disabled = button.getAttribute("class") === disabledClass;
    button.tabIndex = disabled ? -1 : 0;
    button.setAttribute("aria-disabled", disabled ? "true" : "false");
  };
  apply();
  if (window.MutationObserver) {
    new MutationObserver(apply).observe(button, { attributes: true, attributeFilter: ["class"] });
  }
}

// ---- Journal: collapsed or not, and its height, kept across starts ----

function stored(key) {
  try {
    return window.localStorage ? window.localStorage.getItem(key) : null;
  } catch (e) {
    return null;
  }
}

function store(key, value) {
  try {
    if (window.localStorage) window.localStorage.setItem(key, value);
  } catch (e) {
    // Without storage the size holds for this session only.
  }
}

function journalMaxHeight() {
  return Math.max(JOURNAL_MIN_PX, window.innerHeight - JOURNAL_ROOM_PX);
}

function setJournalHeight(height, remember) {
  var journal = byId("Journal");
  var splitter = byId("JournalSplitter");
  if (!journal) return;
  var value = Math.round(Math.min(journalMaxHeight(), Math.max(JOURNAL_MIN_PX, height)));
  journal.style.height = value + "px";
  if (splitter) {
    splitter.setAttribute("aria-valuemin", String(JOURNAL_MIN_PX));
    splitter.setAttribute("aria-valuemax", String(journalMaxHeight()));
    splitter.setAttribute("aria-valuenow", String(value));
  }
  if (remember) store(journalStore.height, String(value));
}

function setJournalCollapsed(collapsed, remember) {
  var journal = byId("Journal");
  var toggle = byId("JournalToggle");
  if (!journal) return;
  journal.classList.toggle("collapsed", collapsed);
  byId("journalLines").hidden = collapsed;
  if (toggle) {
    var label = collapsed ? "Развернуть журнал" : "Свернуть журнал";
    toggle.setAttribute("aria-expanded", collapsed ? "false" : "true");
    toggle.setAttribute("aria-label", label);
    toggle.setAttribute("title", label);
  }
  if (remember) store(journalStore.collapsed, collapsed ? "1" : "0");
  if (!collapsed) scrollLogToEnd();
}

function journalCollapsed() {
  var journal = byId("Journal");
  return !!journal && journal.classList.contains("collapsed");
}

function journalHeight() {
  var journal = byId("Journal");
  return journal ? journal.getBoundingClientRect().height : 0;
}

function watchSplitter() {
  var splitter = byId("JournalSplitter");
  if (!splitter) return;
  var drag = null;
  splitter.addEventListener("pointerdown", function (event) {
    if (event.button !== 0) return;
    if (journalCollapsed()) setJournalCollapsed(false, true);
    drag = { y: event.clientY, height: journalHeight() };
    splitter.setPointerCapture(event.pointerId);
    splitter.classList.add("dragging");
    event.preventDefault();
  });
  splitter.addEventListener("pointermove", function (event) {
    if (drag) setJournalHeight(drag.height + drag.y - event.clientY, false);
  });
  var end = function () {
    if (!drag) return;
    drag = null;
    splitter.classList.remove("dragging");
    setJournalHeight(journalHeight(), true);
  };
  splitter.addEventListener("pointerup", end);
  splitter.addEventListener("pointercancel", end);
  splitter.addEventListener("keydown", function (event) {
    var step = { ArrowUp: JOURNAL_STEP_PX, ArrowDown: -JOURNAL_STEP_PX }[event.key];
    if (event.key === "Enter") {
      event.preventDefault();
      setJournalCollapsed(!journalCollapsed(), true);
    } else if (step) {
      event.preventDefault();
      if (journalCollapsed()) setJournalCollapsed(false, true);
      setJournalHeight(journalHeight() + step, true);
    }
  });
}

function restoreJournal() {
  // Until the user sets a height, the style sheet's height follows the window.
  var height = Number(stored(journalStore.height));
  setJournalHeight(height > 0 ? height : journalHeight(), false);
  if (!(height > 0)) byId("Journal").style.height = "";
  setJournalCollapsed(stored(journalStore.collapsed) === "1", false);
  window.addEventListener("resize", function () {
    var journal = byId("Journal");
    if (journal && journal.style.height && !journalCollapsed()) {
      setJournalHeight(journalHeight(), false);
    }
  });
}

// ---- Files dragged over the window (the window's drop target tells; the page sees none) ----

var SetDropHover = guarded("SetDropHover", function (on) {
  document.body.classList.toggle("drop-hover", on === true || on === 1 || on === "true");
});

(function () {
  tabIds().forEach(function (tabId) {
    var tab = byId(tabId);
    tab.addEventListener("click", function () { showTab(tabId); });
    tab.addEventListener("keydown", onTabKey);
  });
  followRunButton("StartUpload", "StartDisabled");
  followRunButton("StopUpload", "StopDisabled");

  var toggle = byId("JournalToggle");
  if (toggle) {
    toggle.addEventListener("click", function () {
      setJournalCollapsed(!journalCollapsed(), true);
    });
  }
  watchSplitter();
  restoreJournal();

  // The journal file's name opens the file: from the keyboard too, through its own click.
  var logFile = document.querySelector(".shellFile");
  if (logFile) {
    if (logFile.textContent) {
      logFile.setAttribute("title", "Открыть файл журнала: " + logFile.textContent);
      logFile.setAttribute("aria-label", "Открыть файл журнала: " + logFile.textContent);
    }
    logFile.addEventListener("keydown", function (event) {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      logFile.click();
    });
  }

  showTab("Auth");
})();
