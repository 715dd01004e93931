#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "loop/page.h"

namespace ostrel::test {

// A page in memory that records every script it is asked to run.
class FakePage : public Page {
 public:
  struct Element {
    std::string value;
    std::string innerText;
    std::string innerHtml;
    std::string className;
    std::optional<int> checkState;  // none: not a check box
    std::map<std::string, std::string> attributes;
    int clicks = 0;
    int count = 1;  // how many elements carry this id; lookups find none above 1
  };

  bool hasDocument = true;
  std::string title = "Ostrel";
  std::string readyState = "complete";
  std::vector<std::string> scripts;  // every RunScript, in order
  std::map<std::string, Element> elements;
  int refreshes = 0;
  // Runs at the start of every synchronous read (value, inner text, check state, attribute)
  // with the element's id, as a real page read lets events arrive while it waits.
  std::function<void(const std::string&)> onRead;
  // Runs for every RunScript, before it is recorded.
  std::function<void(const std::string&)> onScript;

  Element& Add(const std::string& id) { return elements[id]; }

  bool HasDocument() override { return hasDocument; }
  void RunScript(const std::string& script) override {
    if (onScript)
      onScript(script);
    if (hasDocument)
      scripts.push_back(script);
  }
  std::string Title() override { return hasDocument ? title : std::string(); }
  std::string ReadyState() override { return readyState; }
  void Refresh() override { ++refreshes; }

  bool HasElement(const std::string& id) override { return Find(id) != nullptr; }
  void SetClass(const std::string& id, const std::string& name) override {
    if (auto* e = Find(id))
      e->className = name;
  }
  void SetInnerHtml(const std::string& id, const std::string& html) override {
    if (auto* e = Find(id))
      e->innerHtml = html;
  }
  void Click(const std::string& id) override {
    if (auto* e = Find(id))
      ++e->clicks;
  }
  std::optional<std::string> Attribute(const std::string& id, const std::string& name) override {
    Reading(id);
    auto* e = Find(id);
    if (!e)
      return std::nullopt;
    auto it = e->attributes.find(name);
    if (it == e->attributes.end())
      return std::nullopt;
    return it->second;
  }
  std::optional<std::string> Value(const std::string& id) override {
    Reading(id);
    if (auto* e = Find(id))
      return e->value;
    return std::nullopt;
  }
  void SetValue(const std::string& id, const std::string& value) override {
    if (auto* e = Find(id))
      e->value = value;
  }
  std::optional<std::string> InnerText(const std::string& id) override {
    Reading(id);
    if (auto* e = Find(id))
      return e->innerText;
    return std::nullopt;
  }
  void SetInnerText(const std::string& id, const std::string& text) override {
    if (auto* e = Find(id))
      e->innerText = text;
  }
  std::optional<int> CheckState(const std::string& id) override {
    Reading(id);
    if (auto* e = Find(id))
      return e->checkState;
    return std::nullopt;
  }
  void SetCheckState(const std::string& id, int state) override {
    if (auto* e = Find(id); e && e->checkState)
      e->checkState = state;
  }

  // The scripts that call `function`, in order; a guarded call ("typeof F === ...") too.
  std::vector<std::string> CallsOf(const std::string& function) const {
    std::vector<std::string> out;
    for (const auto& s : scripts) {
      if (s.rfind(function + "(", 0) == 0 || s.rfind("typeof " + function + " ", 0) == 0)
        out.push_back(s);
    }
    return out;
  }

 private:
  void Reading(const std::string& id) {
    if (onRead)
      onRead(id);
  }
  Element* Find(const std::string& id) {
    if (!hasDocument)
      return nullptr;
    auto it = elements.find(id);
    if (it == elements.end() || it->second.count != 1)
      return nullptr;
    return &it->second;
  }
};

}  // namespace ostrel::test
