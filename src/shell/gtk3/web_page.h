#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/page.h"

namespace ostrel {

// The page of the main window, shown in a WebKitWebView. Page calls and element operations
// are scripts evaluated in the view; reads wait for their answer in a nested loop of the main
// context. Scripts sent while the page loads wait for the load to finish, so they reach the
// loaded document and not the one it replaces.
class WebPage final : public Page {
 public:
  struct Hooks {
    // Called with true before and false after every synchronous read.
    std::function<void(bool)> holdEvents;
    // A click in the page, with the innermost element under the pointer.
    std::function<void(const ClickedElement&)> click;
    // A link the user followed; the page itself never navigates away.
    std::function<void(const std::string& uri)> openLink;
  };

  WebPage(WebKitWebView* view, Hooks hooks);
  ~WebPage() override;
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Shows `html`; relative addresses in it resolve against `baseUri`.
  void Load(const std::string& html, const std::string& baseUri);
  // True while a synchronous read waits for the page.
  bool Reading() const { return readDepth_ > 0; }

  bool HasDocument() override { return hasDocument_; }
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
  struct Script {
    std::string text;
    bool inPageWorld;  // page calls; element operations run in our own script world
  };

  void StartLoad();
  void Send(const Script& script);
  void SendOrQueue(Script script);
  void LoadFinished();
  // The value of an element operation, or of any expression; null when the script fails.
  JSCValue* Evaluate(const std::string& script);
  std::optional<std::string> ReadString(const std::string& script);

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                  gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnClickMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                             gpointer self);

  WebKitWebView* view_;
  Hooks hooks_;
  std::string html_, baseUri_;
  bool hasDocument_ = false;
  bool loading_ = false;
  int readDepth_ = 0;
  std::vector<Script> queued_;
  std::vector<gulong> handlers_;
};

}  // namespace ostrel
