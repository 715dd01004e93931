// The queue's cards: their state during a run, the selection, deleting through the cards'
// own delete buttons, and the "Отправлено" strip of this session.
"use strict";

// A card's time between "done" and leaving the grid for the strip.
var DONE_MOVE_MS = 700;
// The longest wait for a deleted card to go before the next one of a batch is clicked.
var DELETE_WAIT_MS = 1500;
var SENT_STRIP_LIMIT = 500;

// Cards of the queue by image id. A Map, so an id is never used as a selector or property name.
var queueCards = new Map();
var selection = { ids: new Set(), anchor: "" };
var deletion = { ids: [], waitingFor: "", timer: 0 };

var STATE_TEXTS = {
  waiting: "ожидает",
  sending: "отправляется",
  failed: "не отправлено",
  done: "отправлено"
};

// A Linux name may hold a backslash: only "/" separates folders.
function fileNameOf(path) {
  var cut = path.lastIndexOf("/");
  return cut >= 0 ? path.slice(cut + 1) : path;
}

// The path as text with a line-break chance after every folder separator.
function makePathText(path) {
  var element = makeElement("div", "card-path");
  var start = 0;
  for (var i = 0; i < path.length; i++) {
    if (path[i] !== "/") continue;
    element.appendChild(document.createTextNode(path.slice(start, i + 1)));
    element.appendChild(document.createElement("wbr"));
    start = i + 1;
  }
  element.appendChild(document.createTextNode(path.slice(start)));
  return element;
}

// The parts a waiting card is made with; the state parts are null until stateParts makes them.
function cardParts(card) {
  fillCard(card);
  return {
    remove: card.querySelector(".card-actions > button:last-child"),
    zoom: card.querySelector(".card-actions > button:first-child"),
    percent: card.querySelector(".card-send-percent"),
    fill: card.querySelector(".card-bar-fill"),
    bar: card.querySelector(".card-bar"),
    reason: card.querySelector(".card-reason"),
    journal: card.querySelector(".card-journal"),
    badge: card.querySelector(".card-badge")
  };
}

function cardIdOf(card) {
  return card ? asText(card.dataset.imageId) : "";
}

// The name a screen reader gives the card: its file name and where it stands.
function updateCardLabel(card) {
  var state = card.dataset.state || "waiting";
  var text = card.dataset.fileName + ", " + STATE_TEXTS[state];
  if (state === "sending" && card.dataset.percent) text += ", " + card.dataset.percent + "%";
  if (state === "failed" && card.dataset.reason) text += ": " + card.dataset.reason;
  if (card.dataset.sentBefore) text += ", уже отправлено " + card.dataset.sentBefore;
  card.setAttribute("aria-label", text);
}

function queueCardList() {
  var grid = byId("queueGrid");
  return grid ? Array.prototype.slice.call(grid.querySelectorAll(".card")) : [];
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
  var clear = byId("ClearQueue");
  if (clear) clear.disabled = count === 0;
  var marked = 0;
  queueCards.forEach(function (card) {
    if (card.dataset.sentBefore) marked++;
  });
  var removeSent = byId("RemoveSentBefore");
  if (removeSent) {
    removeSent.hidden = marked === 0;
    removeSent.setAttribute("data-count", String(marked));
  }
  updateSelectionView();
}

// A waiting card is only its preview, buttons, name and path, each a copy of one made-up
// card with its own names filled in. A restore adds thousands at once: past the first
// EAGER_CARDS a card is first an empty box of a card's size, and its inside is made once it
// comes near the visible rows or a call needs it. What a run or a mark shows over it is made
// by stateParts when first needed.
var EAGER_CARDS = 100;
var blankCard = null;
var cardBodies = new WeakMap();
var nearView = null;

function makeBlankCard() {
  var card = makeElement("div", "card");
  var thumb = makeElement("div", "card-thumb");
  var preview = document.createElement("img");
  preview.className = "ImagePreview";
  preview.setAttribute("title", "Открыть изображение");
  preview.setAttribute("draggable", "false");
  preview.setAttribute("loading", "lazy");
  thumb.appendChild(preview);

  // The buttons are reached from the keyboard through the card (Enter, Delete).
  var actions = makeElement("div", "card-actions");
  var zoom = makeButton("ZoomButton", undefined, "Открыть изображение");
  zoom.tabIndex = -1;
  var remove = makeButton("DeleteImage", undefined, "Удалить из загрузки");
  remove.tabIndex = -1;
  actions.appendChild(zoom);
  actions.appendChild(remove);
  thumb.appendChild(actions);
  card.appendChild(thumb);

  var caption = makeElement("div", "card-text");
  caption.appendChild(makeElement("div", "card-name"));
  card.appendChild(caption);
  return card;
}

function makeCard(imageId, path, previewUrl) {
  var card = makeElement("div", "card");
  card.dataset.imageId = imageId;
  card.dataset.fileName = fileNameOf(path);
  card.dataset.state = "waiting";
  card.setAttribute("role", "option");
  card.setAttribute("aria-selected", "false");
  card.tabIndex = -1;
  updateCardLabel(card);
  cardBodies.set(card, { path: path, previewUrl: previewUrl });
  return card;
}

// Makes the inside of a card that has none yet.
function fillCard(card) {
  var body = cardBodies.get(card);
  if (!body) return;
  cardBodies.delete(card);
  if (nearView) nearView.unobserve(card);
  if (!blankCard) blankCard = makeBlankCard();
  var inside = blankCard.cloneNode(true);
  var thumb = inside.firstChild;
  var preview = thumb.firstChild;
  var zoom = preview.nextSibling.firstChild;
  var caption = inside.lastChild;
  preview.id = "preview:" + card.dataset.imageId;
  preview.setAttribute("alt", body.path);
  preview.setAttribute("src", body.previewUrl);
  zoom.setAttribute("imgid", preview.id);
  zoom.nextSibling.setAttribute("delfile", card.dataset.imageId);
  caption.setAttribute("title", body.path);
  caption.firstChild.textContent = card.dataset.fileName;
  caption.appendChild(makePathText(body.path));
  card.appendChild(thumb);
  card.appendChild(caption);
}

function fillCardNow(entries) {
  entries.forEach(function (entry) {
    if (entry.isIntersecting) fillCard(entry.target);
  });
}

// The first cards are made whole at once; the others when they come within a few rows.
function fillCardWhenNear(card) {
  if (queueCards.size < EAGER_CARDS || !window.IntersectionObserver) {
    fillCard(card);
    return;
  }
  if (!nearView) {
    var scroll = document.querySelector(".queue-scroll");
    nearView = new IntersectionObserver(guarded("card near", fillCardNow),
                                        { root: scroll, rootMargin: "600px 0px" });
  }
  nearView.observe(card);
}

// A card's preview that cannot be shown leaves its placeholder (listened to on the grid).
function markPreviewBroken(event) {
  var target = event.target;
  if (target.classList && target.classList.contains("ImagePreview") &&
      target.parentNode.classList.contains("card-thumb")) {
    target.parentNode.classList.add("broken");
  }
}

// The sent-before mark, the busy and sending overlays, the done mark and the failure's texts,
// made on the card's first state call or mark; returns cardParts with them.
function stateParts(card) {
  fillCard(card);
  if (!card.querySelector(".card-badge")) {
    var thumb = card.querySelector(".card-thumb");
    thumb.appendChild(makeElement("div", "card-badge"));
    thumb.appendChild(makeElement("div", "card-busy", "Загружается…"));
    var send = makeElement("div", "card-send");
    send.appendChild(makeElement("div", "card-send-percent", "0%"));
    var bar = makeElement("div", "card-bar");
    bar.setAttribute("role", "progressbar");
    bar.setAttribute("aria-label", "Отправка " + card.dataset.fileName);
    bar.setAttribute("aria-valuemin", "0");
    bar.setAttribute("aria-valuemax", "100");
    bar.setAttribute("aria-valuenow", "0");
    bar.appendChild(makeElement("div", "card-bar-fill"));
    send.appendChild(bar);
    thumb.appendChild(send);
    thumb.appendChild(makeElement("div", "card-done", "Отправлено"));

    var failure = makeElement("div", "card-failure");
    failure.appendChild(makeElement("div", "card-reason"));
    var details = makeElement("details", "card-details");
    details.appendChild(makeElement("summary", "", "Подробнее"));
    details.appendChild(makeElement("div", "card-journal"));
    failure.appendChild(details);
    card.querySelector(".card-text").appendChild(failure);
  }
  return cardParts(card);
}

// ---- The calls of the program ----

// The counts and the focusable card look at every card: they are brought up to date once
// after the script that added or removed cards (a restore sends hundreds in one), not once
// per card, so a queue of thousands fills in linear time.
var queueUpdateScheduled = false;
var updateQueueNow = guarded("updateQueue", function () {
  queueUpdateScheduled = false;
  ensureFocusableCard();
  updateQueueCount();
});

function scheduleQueueUpdate() {
  if (queueUpdateScheduled) return;
  queueUpdateScheduled = true;
  Promise.resolve().then(updateQueueNow);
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
  if (old && nearView) nearView.unobserve(old);
  fillCardWhenNear(card);
  queueCards.set(imageId, card);
  if (old && old.tabIndex === 0) card.tabIndex = 0;
  scheduleQueueUpdate();
});

function takeCardOut(imageId) {
  var card = queueCards.get(imageId);
  if (!card) return null;
  var next = nextCardAfter(card);
  var hadFocus = card.contains(document.activeElement);
  queueCards.delete(imageId);
  selection.ids.delete(imageId);
  if (nearView) nearView.unobserve(card);
  if (card.parentNode) card.parentNode.removeChild(card);
  if (card.tabIndex === 0 && next) next.tabIndex = 0;
  if (hadFocus && next) next.focus();
  scheduleQueueUpdate();
  return card;
}

var RemoveImage = guarded("RemoveImage", function (id) {
  var imageId = asText(id);
  var card = queueCards.get(imageId);
  // A sent card is already on its way to the strip.
  if (card && card.dataset.state !== "done") takeCardOut(imageId);
  if (deletion.waitingFor === imageId) setTimeout(deleteNext, 0);
});

function setDeleteLocked(card, locked) {
  var remove = cardParts(card).remove;
  if (remove) remove.disabled = locked;
}

// "disable": the upload worker is sending the image; "enable": back to normal.
var BlockImage = guarded("BlockImage", function (state, id) {
  var card = queueCards.get(asText(id));
  if (!card) return;
  var busy = asText(state) === "disable";
  if (busy) stateParts(card);
  card.classList.toggle("busy", busy);
  // Left unsent without a state of its own: it waits again.
  if (!busy && card.dataset.state === "sending") {
    card.dataset.state = "waiting";
    updateCardLabel(card);
  }
  setDeleteLocked(card, busy || card.dataset.state === "sending" || card.dataset.state === "done");
});

function showSending(card, percent) {
  var value = Number(percent);
  value = isFinite(value) ? Math.round(Math.min(100, Math.max(0, value))) : 0;
  var parts = stateParts(card);
  card.dataset.percent = String(value);
  parts.percent.textContent = value + "%";
  parts.fill.style.width = value + "%";
  parts.bar.setAttribute("aria-valuenow", String(value));
}

function moveToSentStrip(imageId, card) {
  if (queueCards.get(imageId) !== card) return;
  fillCard(card);
  var preview = card.querySelector("img");
  takeCardOut(imageId);
  var list = byId("SentList");
  var strip = byId("SentStrip");
  if (!list || !strip) return;
  var item = makeElement("div", "sent-item");
  item.setAttribute("role", "listitem");
  item.setAttribute("title", preview ? preview.getAttribute("alt") : card.dataset.fileName);
  var thumb = makeElement("div", "sent-thumb");
  if (preview) {
    // The decoded picture goes along: its preview file is gone once the photo is sent.
    preview.removeAttribute("id");
    preview.className = "sent-image";
    preview.setAttribute("alt", "");
    // Never decoded while it was out of view: the strip shows its placeholder instead.
    preview.addEventListener("error", function () {
      preview.hidden = true;
    });
    if (preview.complete && preview.naturalWidth === 0) preview.hidden = true;
    thumb.appendChild(preview);
  }
  item.appendChild(thumb);
  item.appendChild(makeElement("div", "sent-name", card.dataset.fileName));
  list.insertBefore(item, list.firstChild);
  while (list.childElementCount > SENT_STRIP_LIMIT) list.removeChild(list.lastElementChild);
  strip.hidden = false;
  byId("SentEmpty").hidden = true;
  var toggle = byId("SentToggle");
  if (toggle) toggle.setAttribute("data-count", String(list.childElementCount));
}

var SetImageState = guarded("SetImageState", function (id, state, percent, reason, details) {
  var imageId = asText(id);
  var card = queueCards.get(imageId);
  var next = asText(state);
  if (!card || !STATE_TEXTS.hasOwnProperty(next) || card.dataset.state === "done") return;
  var parts = stateParts(card);
  card.dataset.state = next;
  card.classList.remove("busy");
  delete card.dataset.percent;
  delete card.dataset.reason;
  parts.reason.textContent = "";
  parts.journal.textContent = "";
  if (next === "sending") showSending(card, percent);
  if (next === "failed") {
    card.dataset.reason = asText(reason);
    parts.reason.textContent = asText(reason);
    parts.journal.textContent = asText(details);
  }
  setDeleteLocked(card, next === "sending" || next === "done");
  updateCardLabel(card);
  if (next === "done") {
    selection.ids.delete(imageId);
    updateSelectionView();
    setTimeout(function () {
      moveToSentStrip(imageId, card);
    }, DONE_MOVE_MS);
  }
});

var SetImageSize = guarded("SetImageSize", function (id, bytes) {
  var card = queueCards.get(asText(id));
  var size = Number(bytes);
  if (card && isFinite(size) && size >= 0) card.dataset.bytes = String(size);
});

var MarkSentBefore = guarded("MarkSentBefore", function (id, dateText) {
  var card = queueCards.get(asText(id));
  if (!card) return;
  card.dataset.sentBefore = asText(dateText);
  stateParts(card).badge.textContent = "уже отправлено " + asText(dateText);
  card.classList.add("sent-before");
  updateCardLabel(card);
  updateQueueCount();
});

var ShowAddReport = guarded("ShowAddReport", function (added, notJpeg, damaged, sentBefore) {
  var parts = ["Добавлено: " + asCount(added)];
  if (asCount(notJpeg)) parts.push("пропущено, не JPEG: " + asCount(notJpeg));
  if (asCount(damaged)) parts.push("отклонено как повреждённые: " + asCount(damaged));
  if (asCount(sentBefore)) parts.push("уже отправлялись раньше: " + asCount(sentBefore));
  var text = byId("AddReportText");
  var report = byId("AddReport");
  if (!text || !report) return;
  text.textContent = parts.join("; ") + ".";
  report.hidden = false;
});

// ---- Deleting through the cards' own buttons, one after another ----

function deleteNext() {
  clearTimeout(deletion.timer);
  deletion.waitingFor = "";
  while (deletion.ids.length) {
    var imageId = deletion.ids.shift();
    var card = queueCards.get(imageId);
    var remove = card && cardParts(card).remove;
    if (!remove || remove.disabled) continue;
    deletion.waitingFor = imageId;
    deletion.timer = setTimeout(deleteNext, DELETE_WAIT_MS);
    remove.click();
    return;
  }
}

function deleteInTurn(ids) {
  ids.forEach(function (imageId) {
    if (deletion.ids.indexOf(imageId) < 0 && deletion.waitingFor !== imageId) {
      deletion.ids.push(imageId);
    }
  });
  if (!deletion.waitingFor) deleteNext();
}

function idsInPageOrder(filter) {
  return queueCardList().filter(filter).map(cardIdOf);
}

function deleteSelection() {
  deleteInTurn(idsInPageOrder(function (card) {
    return selection.ids.has(cardIdOf(card));
  }));
}

function clearQueueQuestion() {
  var cards = queueCardList();
  var bytes = 0;
  cards.forEach(function (card) {
    bytes += Number(card.dataset.bytes) || 0;
  });
  var text = "Убрать из очереди все фото: " + cards.length;
  if (bytes > 0) text += " (" + megabytesText(bytes) + ")";
  return text + "? Сами файлы останутся на диске.";
}

function askClearQueue() {
  var confirm = byId("ClearConfirm");
  var text = byId("ClearConfirmText");
  if (!confirm || !text || queueCards.size === 0) return;
  text.textContent = clearQueueQuestion();
  confirm.hidden = false;
  var cancel = byId("ClearQueueCancel");
  if (cancel) cancel.focus();
}

function closeClearQuestion() {
  var confirm = byId("ClearConfirm");
  if (confirm) confirm.hidden = true;
  var clear = byId("ClearQueue");
  if (clear && !clear.disabled) clear.focus();
}

// ---- Selection and the card that holds the keyboard focus ----

function updateSelectionView() {
  var count = 0;
  queueCards.forEach(function (card, imageId) {
    var selected = selection.ids.has(imageId);
    // Only the cards that change are written: a write makes the card's style be worked out
    // again, and this runs over every card.
    if (card.classList.contains("selected") !== selected) card.classList.toggle("selected", selected);
    var state = selected ? "true" : "false";
    if (card.getAttribute("aria-selected") !== state) card.setAttribute("aria-selected", state);
    if (selected) count++;
  });
  var button = byId("DeleteSelected");
  if (button) {
    button.hidden = count === 0;
    button.setAttribute("data-count", String(count));
  }
}

function selectCard(card, mode) {
  var imageId = cardIdOf(card);
  if (mode === "toggle") {
    if (selection.ids.has(imageId)) selection.ids.delete(imageId);
    else selection.ids.add(imageId);
    selection.anchor = imageId;
  } else if (mode === "range" && queueCards.has(selection.anchor)) {
    var cards = queueCardList();
    var from = cards.indexOf(queueCards.get(selection.anchor));
    var to = cards.indexOf(card);
    selection.ids.clear();
    for (var i = Math.min(from, to); i <= Math.max(from, to); i++) {
      selection.ids.add(cardIdOf(cards[i]));
    }
  } else {
    selection.ids.clear();
    selection.ids.add(imageId);
    selection.anchor = imageId;
  }
  updateSelectionView();
}

function selectAllCards() {
  queueCardList().forEach(function (card) {
    if (card.dataset.state !== "done") selection.ids.add(cardIdOf(card));
  });
  updateSelectionView();
}

function clearSelection() {
  selection.ids.clear();
  updateSelectionView();
}

// One card of the grid is the Tab stop; the arrow keys move it.
function ensureFocusableCard() {
  var cards = queueCardList();
  if (cards.some(function (card) { return card.tabIndex === 0; })) return;
  if (cards.length) cards[0].tabIndex = 0;
}

function focusCard(card) {
  if (!card) return;
  queueCardList().forEach(function (other) {
    other.tabIndex = other === card ? 0 : -1;
  });
  card.focus();
  if (card.scrollIntoView) card.scrollIntoView({ block: "nearest" });
}

function nextCardAfter(card) {
  var cards = queueCardList();
  var index = cards.indexOf(card);
  if (index < 0) return null;
  return cards[index + 1] || cards[index - 1] || null;
}

function cardsPerRow(cards) {
  var top = cards.length ? cards[0].offsetTop : 0;
  var count = 0;
  while (count < cards.length && cards[count].offsetTop === top) count++;
  return Math.max(1, count);
}

// The card an arrow key leads to from `card`, or null.
function cardInDirection(card, key) {
  var cards = queueCardList();
  var index = cards.indexOf(card);
  var step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -cardsPerRow(cards),
               ArrowDown: cardsPerRow(cards) }[key];
  if (key === "Home") return cards[0];
  if (key === "End") return cards[cards.length - 1];
  if (!step || index < 0) return null;
  return cards[Math.min(cards.length - 1, Math.max(0, index + step))];
}

function cardOf(element) {
  var card = element && element.closest ? element.closest(".card") : null;
  return card && queueCards.get(cardIdOf(card)) === card ? card : null;
}

function onCardKey(event) {
  var card = cardOf(event.target);
  if (!card || event.target !== card) return;
  var parts = cardParts(card);
  if (event.key === "Enter" || (event.key === " " && !event.ctrlKey)) {
    event.preventDefault();
    if (parts.zoom) parts.zoom.click();
  } else if (event.key === " " && event.ctrlKey) {
    event.preventDefault();
    selectCard(card, "toggle");
  } else if (event.key === "Delete") {
    event.preventDefault();
    if (selection.ids.size > 0) deleteSelection();
    else if (parts.remove && !parts.remove.disabled) deleteInTurn([cardIdOf(card)]);
  } else {
    var target = cardInDirection(card, event.key);
    if (!target) return;
    event.preventDefault();
    focusCard(target);
    if (event.shiftKey) selectCard(target, "range");
  }
}

// A click on a card's own surface selects; its image and buttons keep their meaning.
function onCardClick(event) {
  var card = cardOf(event.target);
  if (!card || event.target.closest("button, img, details")) return;
  focusCard(card);
  selectCard(card, event.shiftKey ? "range" : event.ctrlKey || event.metaKey ? "toggle" : "one");
}

(function () {
  var grid = byId("queueGrid");
  if (grid) {
    grid.addEventListener("keydown", guarded("card key", onCardKey));
    grid.addEventListener("click", guarded("card click", onCardClick));
    // Load errors do not bubble: caught on their way down.
    grid.addEventListener("error", guarded("card preview", markPreviewBroken), true);
  }
  var bind = function (id, action) {
    var element = byId(id);
    if (element) element.addEventListener("click", guarded(id, action));
  };
  bind("ClearQueue", askClearQueue);
  bind("ClearQueueCancel", closeClearQuestion);
  bind("ClearQueueConfirm", function () {
    closeClearQuestion();
    clearSelection();
    deleteInTurn(idsInPageOrder(function () { return true; }));
  });
  bind("RemoveSentBefore", function () {
    deleteInTurn(idsInPageOrder(function (card) { return !!card.dataset.sentBefore; }));
  });
  bind("DeleteSelected", deleteSelection);
  bind("AddReportClose", function () {
    byId("AddReport").hidden = true;
  });
  bind("SentToggle", function () {
    var toggle = byId("SentToggle");
    var open = toggle.getAttribute("aria-expanded") !== "true";
    toggle.setAttribute("aria-expanded", open ? "true" : "false");
    byId("SentStrip").classList.toggle("collapsed", !open);
  });
  // Shown from a run's start, so the first photo sent does not push the queue down.
  document.addEventListener("ostrel:runstart", function () {
    byId("SentStrip").hidden = false;
  });
  updateQueueCount();
})();
