/*
 * Both ends of the channel from page to program: the script that reports and the decoder of what
 * it posts. A report is a JSON object with either a `click` or a `facts` member, and
 * DecodePageMessage turns it into the matching type. The member names in the script and in the
 * decoder must stay in step.
 */
#include "ui/page_message.h"

#include "loop/page_call.h"
#include "ui/script_value.h"

namespace ostrel {

namespace {

// A click on a text node is moved up to its parent element, as only elements have attributes. The
// class is read as an attribute because className is an object on SVG elements. LEARNED_IDS is
// replaced before use.
constexpr char kListener[] = R"js(function (post) {
  document.addEventListener('click', function (event) {
    var target = event.target;
    if (target && target.nodeType !== Node.ELEMENT_NODE) target = target.parentElement;
    if (!target) return;
    var attributes = [];
    for (var i = 0; i < target.attributes.length; i++) {
      attributes.push([target.attributes[i].name, target.attributes[i].value]);
    }
    post(JSON.stringify({click: {
      id: target.id || '',
      className: target.getAttribute('class') || '',
      attributes: attributes,
      innerText: typeof target.innerText === 'string' ? target.innerText : (target.textContent || '')
    }}));
  }, true);
  document.addEventListener('DOMContentLoaded', function () {
    var unique = {};
    LEARNED_IDS.forEach(function (id) {
      var count = 0, all = document.querySelectorAll('[id]');
      for (var i = 0; i < all.length; i++) if (all[i].id === id) count++;
      unique[id] = count === 1;
    });
    post(JSON.stringify({facts: unique}));
  });
})js";

// A missing member and one that is not a string both give an empty string.
std::string StringMember(const ScriptValue& object, const char* name) {
  const ScriptValue* member = object.Member(name);
  return member ? member->String().value_or("") : "";
}

ClickedElement DecodeClick(const ScriptValue& click) {
  ClickedElement element;
  element.id = StringMember(click, "id");
  element.className = StringMember(click, "className");
  element.innerText = StringMember(click, "innerText");
  if (const ScriptValue* attributes = click.Member("attributes")) {
    for (const ScriptValue& pair : attributes->items) {
      // Anything but a pair of two strings is skipped, and the rest of the click is kept.
      if (pair.items.size() != 2)
        continue;
      if (auto name = pair.items[0].String(), value = pair.items[1].String(); name && value)
        element.attributes[*name] = *value;
    }
  }
  return element;
}

}  // namespace

std::string PageListenerScript(const std::vector<std::string>& learnedIds) {
  std::string ids = "[";
  // The list starts as "[", so a length above 1 means an id is already there and a comma is due:
  // ['a', 'b'].
  for (const std::string& id : learnedIds)
    ids += (ids.size() > 1 ? ", '" : "'") + EscapeScriptText(id) + "'";
  ids += "]";
  std::string script = kListener;
  // 11 is the length of LEARNED_IDS; the name must stay in the listener, or replace throws.
  script.replace(script.find("LEARNED_IDS"), 11, ids);
  return script;
}

std::optional<PageMessage> DecodePageMessage(const std::string& text) {
  const std::optional<ScriptValue> message = ParseScriptValue(text);
  if (!message)
    return std::nullopt;
  // Tested first, so a text with both members counts as a click.
  if (const ScriptValue* click = message->Member("click");
      click && click->kind == ScriptValue::Kind::Object) {
    return DecodeClick(*click);
  }
  if (const ScriptValue* facts = message->Member("facts");
      facts && facts->kind == ScriptValue::Kind::Object) {
    PageFacts result;
    // Only a true boolean counts as unique; a value of another type gives false.
    for (const auto& [id, unique] : facts->members)
      result.uniqueIds[id] = unique.kind == ScriptValue::Kind::Boolean && unique.boolean;
    return result;
  }
  return std::nullopt;
}

}  // namespace ostrel
