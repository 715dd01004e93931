#pragma once

// The shell's WebKit API, found in the shell's own folder (shell/gtk3/ or shell/gtk4/).
#include "webkit_api.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loop/page_address.h"
#include "ui/page_host.h"

namespace ostrel {

// The page of the main window, shown in a WebKitWebView: the three verbs of the page bridge,
// loading through the program's own URI scheme, and the navigation policy. Reads wait for
// their answer in a nested loop of the main context.
class WebPage final : public PageHost {
 public:
  // A link the user followed; the page itself never navigates away.
  using OpenLink = std::function<void(const std::string& uri)>;

  WebPage(WebKitWebView* view, PageFolders folders, OpenLink openLink);
  ~WebPage() override;
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Serves the page's files to every view of the default web context; once per process.
  static void RegisterScheme();

  void Load(const std::string& html, const std::string& baseUri) override;
  void Reload() override;
  bool HasDocument() const override { return hasDocument_; }
  bool Loading() const override { return loading_; }
  void Run(const std::string& script, ScriptWorld world) override;
  std::optional<std::string> Evaluate(const std::string& script) override;
  void Listen(const std::string& listener,
              std::function<void(const std::string&)> receive) override;
  void Later(std::function<void()> work) override;

 private:
  struct Script {
    std::string text;
    ScriptWorld world;
  };

  void StartLoad();
  void Send(const Script& script);
  void LoadFinished();
  void Answer(WebKitURISchemeRequest* request);

  static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                  gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnMessage(WebKitUserContentManager* manager, webkit_api::ScriptMessage message,
                        gpointer self);

  WebKitWebView* view_;
  PageFolders folders_;
  OpenLink openLink_;
  std::function<void(const std::string&)> receive_;
  std::string html_, baseUri_;
  bool hasDocument_ = false;
  bool loading_ = false;
  std::vector<Script> queued_;
  std::vector<gulong> handlers_;
};

}  // namespace ostrel
