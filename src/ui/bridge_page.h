#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loop/page.h"
#include "ui/page_host.h"
#include "ui/script_value.h"

namespace ostrel {

// The page as the handlers see it, built on a shell's three verbs.
//
// Scripts that change the page are batched and sent together at the host's next turn (or
// before any read): calls whose order matters keep it, while a newer progress call or a newer
// inner HTML of the same element replaces the one still waiting, so a burst of updates costs
// one script per turn and shows the latest values. Every text sent is valid UTF-8.
//
// Whether the page has the elements the hot paths look for (the queue summary) is learned
// from the document once it is parsed, so those lookups never wait for the page.
class BridgePage final : public Page {
 public:
  struct Hooks {
    // Called with true before and false after every synchronous read.
    std::function<void(bool)> holdEvents;
    // A click in the page, with the innermost element under the pointer.
    std::function<void(const ClickedElement&)> click;
  };

  BridgePage(PageHost& host, Hooks hooks);
  BridgePage(const BridgePage&) = delete;
  BridgePage& operator=(const BridgePage&) = delete;

  // Shows `html`; relative addresses in it resolve against `baseUri`.
  void Load(const std::string& html, const std::string& baseUri);
  // True while a synchronous read waits for the page.
  bool Reading() const { return readDepth_ > 0; }
  // Sends the waiting scripts now.
  void Flush();

  bool HasDocument() override { return host_.HasDocument(); }
  void RunScript(const std::string& script) override;
  std::string Title() override;
  std::string ReadyState() override;
  void Refresh() override;
  bool HasElement(const std::string& id) override;
  void SetClass(const std::string& id, const std::string& className) override;
  void SetInnerHtml(const std::string& id, const std::string& html) override;
  void Click(const std::string& id) override;
  std::optional<std::string> Attribute(const std::string& id, const std::string& name) override;
  std::optional<std::string> Value(const std::string& id) override;
  void SetValue(const std::string& id, const std::string& value) override;
  std::optional<std::string> InnerText(const std::string& id) override;
  void SetInnerText(const std::string& id, const std::string& text) override;
  std::optional<int> CheckState(const std::string& id) override;
  void SetCheckState(const std::string& id, int state) override;

 private:
  struct Waiting {
    std::string script;
    ScriptWorld world;
    std::string replaces;  // a later script with the same key takes this one's place
  };

  void Send(const std::string& script, ScriptWorld world, std::string replaces = {});
  std::optional<ScriptValue> Read(const std::string& script);
  std::optional<std::string> ReadString(const std::string& script);
  void Receive(const std::string& text);
  void ForgetDocument();

  PageHost& host_;
  Hooks hooks_;
  int readDepth_ = 0;
  std::vector<Waiting> waiting_;
  bool flushAsked_ = false;
  std::map<std::string, bool> uniqueIds_;  // learned from the current document
  std::shared_ptr<BridgePage*> self_;      // lets a late flush see that the page is gone
};

}  // namespace ostrel
