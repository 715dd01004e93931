// Shortcuts of the whole page. Each one clicks the element a mouse would, so the program's
// click map handles it exactly as a click.
"use strict";

function inTextField(element) {
  if (!element) return false;
  if (element.tagName === "TEXTAREA" || element.isContentEditable) return true;
  return element.tagName === "INPUT" && element.type !== "checkbox" && element.type !== "radio";
}

function clickById(id) {
  var element = byId(id);
  if (element && !element.disabled) element.click();
}

function onPageKey(event) {
  if (event.defaultPrevented || event.altKey || event.metaKey) return;
  var ctrl = event.ctrlKey;
  // By the key's place, so that the Russian layout works the same.
  if (ctrl && event.code === "KeyO" && !event.repeat) {
    event.preventDefault();
    clickById(event.shiftKey ? "addFolder" : "addFile");
  } else if (ctrl && !event.shiftKey && event.code === "KeyA" &&
             !inTextField(document.activeElement) && tabShown("Files")) {
    event.preventDefault();
    selectAllCards();
  }
}

(function () {
  document.addEventListener("keydown", guarded("page key", onPageKey));

  // Enter in the login fields means "Войти".
  ["authLogin", "authPassword"].forEach(function (fieldId) {
    var field = byId(fieldId);
    if (!field) return;
    field.addEventListener("keydown", function (event) {
      if (event.key !== "Enter" || event.repeat) return;
      event.preventDefault();
      clickById("GoAuth");
    });
  });
})();
