#pragma once

#include <map>
#include <optional>
#include <string>

namespace ostrel {

// What the page tells about the element a click happened on: the innermost element under the
// pointer, captured at the moment of the click.
struct ClickedElement {
  std::string id;
  std::string className;                          // the whole class attribute
  std::map<std::string, std::string> attributes;  // string-valued attributes only
  std::string innerText;

  std::optional<std::string> Attribute(const std::string& name) const {
    auto it = attributes.find(name);
    if (it == attributes.end())
      return std::nullopt;
    return it->second;
  }
};

// The page shown in the main window. Every operation does nothing (or yields nothing) while
// there is no document or when the element is not found; an id names the one element that
// has it, and none when several have it. Reads are synchronous.
class Page {
 public:
  virtual ~Page() = default;

  virtual bool HasDocument() = 0;
  // Evaluates script in the page's window; its result and any failure are ignored.
  virtual void RunScript(const std::string& script) = 0;

  virtual std::string Title() = 0;
  virtual std::string ReadyState() = 0;
  virtual void Refresh() = 0;

  virtual bool HasElement(const std::string& id) = 0;
  virtual void SetClass(const std::string& id, const std::string& className) = 0;
  virtual void SetInnerHtml(const std::string& id, const std::string& html) = 0;
  virtual void Click(const std::string& id) = 0;
  virtual std::optional<std::string> Attribute(const std::string& id, const std::string& name) = 0;

  // The form exchange: `value`, `innerText` and the state of check boxes.
  virtual std::optional<std::string> Value(const std::string& id) = 0;
  virtual void SetValue(const std::string& id, const std::string& value) = 0;
  virtual std::optional<std::string> InnerText(const std::string& id) = 0;
  virtual void SetInnerText(const std::string& id, const std::string& text) = 0;
  // 1 when ticked plus 2 when indeterminate; none for a missing element or one that is no
  // check box or radio button.
  virtual std::optional<int> CheckState(const std::string& id) = 0;
  virtual void SetCheckState(const std::string& id, int state) = 0;
};

// The page before the window exists: no document.
class NoPage final : public Page {
 public:
  bool HasDocument() override { return false; }
  void RunScript(const std::string&) override {}
  std::string Title() override { return {}; }
  std::string ReadyState() override { return {}; }
  void Refresh() override {}
  bool HasElement(const std::string&) override { return false; }
  void SetClass(const std::string&, const std::string&) override {}
  void SetInnerHtml(const std::string&, const std::string&) override {}
  void Click(const std::string&) override {}
  std::optional<std::string> Attribute(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> Value(const std::string&) override { return std::nullopt; }
  void SetValue(const std::string&, const std::string&) override {}
  std::optional<std::string> InnerText(const std::string&) override { return std::nullopt; }
  void SetInnerText(const std::string&, const std::string&) override {}
  std::optional<int> CheckState(const std::string&) override { return std::nullopt; }
  void SetCheckState(const std::string&, int) override {}
};

}  // namespace ostrel
