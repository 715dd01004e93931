/*
 * Builds the JavaScript text for operations on one page element; nothing is run here. Each
 * function writes a short body, which WithElement wraps in a search for the id, and the reading
 * ones add a JSON layer so the result is a string. The functions share no state, so they can be
 * called in any order.
 */
#include "ui/element_scripts.h"

#include "loop/page_call.h"

namespace ostrel::element_script {

namespace {

// Ids, names and texts from the caller pass through here before they enter a script; pasted in
// raw, a quote would end the literal early.
std::string Literal(const std::string& text) {
  return "'" + EscapeScriptText(text) + "'";
}

// `body` runs with `e` bound to the one element whose id is `id`; the script yields null when
// no element or several elements have it.
std::string WithElement(const std::string& id, const std::string& body) {
  // Comparing ids in a loop needs no selector escaping and sees duplicates, which getElementById
  // would hide by returning one of them.
  return "(function () { var found = [], all = document.querySelectorAll('[id]');"
         " for (var i = 0; i < all.length; i++) if (all[i].id === " +
         Literal(id) +
         ") found.push(all[i]);"
         " if (found.length !== 1) return null; var e = found[0]; " +
         body + " })()";
}

// A read hands its answer back as JSON text, the one form every shell can return.
std::string Reading(const std::string& id, const std::string& body) {
  return "JSON.stringify(" + WithElement(id, body) + ")";
}

// Goes in front of a body that uses `e`; its return ends the script before anything is read or
// changed.
constexpr char kIsCheckBox[] =
    "if (!(e instanceof HTMLInputElement) || (e.type !== 'checkbox' && e.type !== 'radio'))"
    " return null;";

}  // namespace

std::string Has(const std::string& id) {
  return Reading(id, "return true;");
}

// Setting the attribute also works on SVG elements, whose className is not a plain string.
std::string SetClass(const std::string& id, const std::string& className) {
  return WithElement(id, "e.setAttribute('class', " + Literal(className) + ");");
}

std::string SetInnerHtml(const std::string& id, const std::string& html) {
  return WithElement(id, "e.innerHTML = " + Literal(html) + ";");
}

// Elements without a click method, such as SVG ones, get a bubbling event instead, so listeners on
// their ancestors still hear it.
std::string Click(const std::string& id) {
  return WithElement(id,
                     "if (typeof e.click === 'function') e.click(); else e.dispatchEvent("
                     "new MouseEvent('click', {bubbles: true, cancelable: true}));");
}

// An absent attribute yields null too, just like a missing element.
std::string Attribute(const std::string& id, const std::string& name) {
  return Reading(id, "return e.getAttribute(" + Literal(name) + ");");
}

// A list item's value is a number, for example, and so reads as null.
std::string Value(const std::string& id) {
  return Reading(id, "return typeof e.value === 'string' ? e.value : null;");
}

std::string SetValue(const std::string& id, const std::string& value) {
  return WithElement(id, "e.value = " + Literal(value) + ";");
}

std::string InnerText(const std::string& id) {
  return Reading(id, "return typeof e.innerText === 'string' ? e.innerText : e.textContent;");
}

std::string SetInnerText(const std::string& id, const std::string& text) {
  return WithElement(id, "if ('innerText' in e) e.innerText = " + Literal(text) +
                             "; else e.textContent = " + Literal(text) + ";");
}

// Bit 0 is checked and bit 1 is indeterminate: a checked box that is also indeterminate gives 1 +
// 2 = 3.
std::string CheckState(const std::string& id) {
  return Reading(
      id, std::string(kIsCheckBox) + " return (e.checked ? 1 : 0) + (e.indeterminate ? 2 : 0);");
}

std::string SetCheckState(const std::string& id, int state) {
  // Takes the same bits as CheckState returns: 2 clears checked and sets indeterminate. Higher
  // bits are ignored.
  const std::string checked = (state & 1) ? "true" : "false";
  const std::string indeterminate = (state & 2) ? "true" : "false";
  return WithElement(id, std::string(kIsCheckBox) + " e.checked = " + checked +
                             "; e.indeterminate = " + indeterminate + ";");
}

std::string Title() {
  return "JSON.stringify(document.title)";
}

}  // namespace ostrel::element_script
