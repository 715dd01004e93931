/*
 * Shows one HTML document in a WebKitWebView and carries scripts and messages between it and the
 * program. Load keeps the HTML and points the view at the base URI; WebKit requests that URI
 * through the custom scheme, and Answer hands back the kept HTML or a file found through the page
 * folders. Scripts given to Run during a load wait in a queue that the finished load sends in
 * order. Evaluate spins the main loop until a string comes back, and OnMessage passes on strings
 * the page posts. RegisterScheme must have run before the first Load.
 */
#include "shell/common/web_page.h"

#include <cstring>
#include <utility>

#include "shell/common/main_loop.h"

namespace ostrel {

namespace {

// A script world shares the DOM with the page but has its own globals. The message handler is
// registered in this world, and Listen and Evaluate run their scripts in it, so they see each
// other's globals while the page's scripts do not.
constexpr char kWorld[] = "ostrel";
constexpr char kMessageHandler[] = "ostrelPost";
constexpr int kLoadWaitMs = 30000;
constexpr int kReadWaitMs = 10000;

// The one page whose files the scheme serves; the program has one window.
WebPage* servedPage = nullptr;

// A script's answer, shared with the callback, which may come after the waiter gave up.
struct Evaluation {
  bool done = false;
  // Decides who frees the object: Evaluate while this is false, OnEvaluated once it is true.
  bool abandoned = false;
  std::optional<std::string> value;
};

// Null, numbers, objects and undefined give no value, so a script has to return a string to be
// heard; an empty string still counts as a value.
std::optional<std::string> StringOf(JSCValue* value) {
  if (!value || !jsc_value_is_string(value))
    return std::nullopt;
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A script that threw leaves `value` null. The waiter then gets done with no value at once
  // instead of sitting out its time limit.
  g_clear_error(&error);
  if (evaluation->abandoned) {
    delete evaluation;
  } else {
    evaluation->value = StringOf(value);
    evaluation->done = true;
  }
  if (value)
    g_object_unref(value);
}

std::string WithoutFragment(const char* uri) {
  const std::string text = uri ? uri : "";
  // Without a '#', find gives npos and the whole text is kept: "x:/p#top" and "x:/p" both become
  // "x:/p".
  return text.substr(0, text.find('#'));
}

void Refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  // The request keeps its own copy of the error, so this one is still ours to free.
  g_error_free(error);
}

}  // namespace

WebPage::WebPage(WebKitWebView* view, PageFolders folders, OpenLink openLink)
    : view_(view), folders_(std::move(folders)), openLink_(std::move(openLink)) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  webkit_api::RegisterMessageHandler(content, kMessageHandler, kWorld);
  // The destructor counts on this order: the first handler belongs to the content manager, the
  // later ones to the view. The detail after "::" has to match kMessageHandler, or no message
  // arrives.
  handlers_.push_back(g_signal_connect(content, "script-message-received::ostrelPost",
                                       G_CALLBACK(OnMessage), this));
  handlers_.push_back(g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this));
  handlers_.push_back(
      g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this));
  handlers_.push_back(g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this));
  servedPage = this;
}

WebPage::~WebPage() {
  // The scheme stays registered with the web context after the page is gone; from here on
  // OnSchemeRequest refuses instead of calling a dead object.
  servedPage = nullptr;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  g_signal_handler_disconnect(content, handlers_[0]);
  for (std::size_t i = 1; i < handlers_.size(); ++i) {
    g_signal_handler_disconnect(view_, handlers_[i]);
  }
  webkit_api::UnregisterMessageHandler(content, kMessageHandler, kWorld);
}

void WebPage::RegisterScheme() {
  static bool registered = false;
  if (registered)
    return;
  registered = true;
  // The registration outlives any page, so no page is passed as user data; OnSchemeRequest looks
  // up servedPage at the time of the request.
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), kPageScheme,
                                         OnSchemeRequest, nullptr, nullptr);
}

void WebPage::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  if (servedPage) {
    servedPage->Answer(request);
  } else {
    Refuse(request);
  }
}

// Answers with the kept HTML for the document's address and with the file's contents for another
// address that resolves. An address that does not resolve and a file that cannot be read both end
// as "not found".
void WebPage::Answer(WebKitURISchemeRequest* request) {
  const std::optional<PageResource> resource =
      ResolvePageUri(folders_, webkit_uri_scheme_request_get_uri(request));
  GBytes* bytes = nullptr;
  if (resource && resource->document) {
    // A copy, so a later Load may replace html_ while WebKit is still reading this stream. Empty
    // HTML also gives a non-null GBytes and is served as an empty document.
    bytes = g_bytes_new(html_.data(), html_.size());
  } else if (resource) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(resource->path.c_str(), &contents, &length, nullptr))
      bytes = g_bytes_new_take(contents, length);
  }
  if (!bytes) {
    Refuse(request);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // As bytes in UTF-8, so that a template holding a zero byte or invalid UTF-8 still loads.
  webkit_uri_scheme_response_set_content_type(
      response, resource->document ? "text/html; charset=UTF-8" : resource->mimeType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kPageContentSecurityPolicy);
  // The response takes over the headers, which is why they are not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void WebPage::Load(const std::string& html, const std::string& baseUri) {
  html_ = html;
  baseUri_ = baseUri;
  hasDocument_ = true;
  StartLoad();
}

void WebPage::Reload() {
  // A reload during a load is dropped, since the load under way already brings the current html_.
  if (hasDocument_ && !loading_)
    StartLoad();
}

void WebPage::StartLoad() {
  // Set before the request, because OnDecidePolicy lets a load of the base URI through only while
  // this flag is on.
  loading_ = true;
  webkit_web_view_load_uri(view_, baseUri_.c_str());
}

void WebPage::LoadFinished() {
  // WebKit reports a finished load after a failed one too, so the flag cannot stay set on an
  // error.
  loading_ = false;
  std::vector<Script> waiting;
  waiting.swap(queued_);
  for (const Script& script : waiting)
    Send(script);
}

void WebPage::Send(const Script& script) {
  // No callback is given, so the script's result and its errors are dropped. The explicit length
  // lets a text with zero bytes through whole, and a null world name means the page's own world.
  webkit_web_view_evaluate_javascript(
      view_, script.text.data(), static_cast<gssize>(script.text.size()),
      script.world == ScriptWorld::Page ? nullptr : kWorld, nullptr, nullptr, nullptr, nullptr);
}

// Before the first Load there is nothing to run in and the script is dropped. During a load it is
// queued, as it would otherwise run in the document that is being replaced.
void WebPage::Run(const std::string& script, ScriptWorld world) {
  if (!hasDocument_)
    return;
  if (loading_) {
    queued_.push_back({script, world});
  } else {
    Send({script, world});
  }
}

// Blocks the caller for up to 30 s for the load and then 10 s for the answer, while other main
// loop events go on being handled. Callers must therefore expect handlers to run before this
// returns.
std::optional<std::string> WebPage::Evaluate(const std::string& script) {
  if (!hasDocument_)
    return std::nullopt;
  IterateUntil([this] { return !loading_; }, kLoadWaitMs);
  if (loading_)
    return std::nullopt;
  auto* evaluation = new Evaluation;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      kWorld, nullptr, nullptr, OnEvaluated, evaluation);
  if (!IterateUntil([evaluation] { return evaluation->done; }, kReadWaitMs)) {
    // The callback is still to come and writes through this pointer, so the object is left for
    // OnEvaluated to delete.
    evaluation->abandoned = true;
    return std::nullopt;
  }
  std::optional<std::string> value = std::move(evaluation->value);
  delete evaluation;
  return value;
}

// `listener` must be a JavaScript function expression; it is called with a function that posts a
// text to OnMessage. The script is injected at document start, so it takes effect with the next
// load, not in a document already shown.
void WebPage::Listen(const std::string& listener, std::function<void(const std::string&)> receive) {
  receive_ = std::move(receive);
  const std::string script = "(" + listener + ")(function (text) { window.webkit.messageHandlers." +
                             kMessageHandler + ".postMessage(text); });";
  WebKitUserScript* user = webkit_user_script_new_for_world(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), user);
  webkit_user_script_unref(user);
}

void WebPage::Later(std::function<void()> work) {
  RunSoon(std::move(work));
}

void WebPage::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED)
    static_cast<WebPage*>(self)->LoadFinished();
}

void WebPage::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer self) {
  // The document is gone with its process; what was waiting for it is dropped.
  auto* page = static_cast<WebPage*>(self);
  page->queued_.clear();
  // Also ends the first wait in Evaluate, which would otherwise last its full time for a load that
  // cannot finish.
  page->loading_ = false;
}

gboolean WebPage::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  auto* page = static_cast<WebPage*>(self);
  // Response decisions are left to WebKit's default. They are also of another class, so the
  // navigation cast below would not fit them.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);

  // Only our own loads of the page, and moves inside it, are let through.
  const bool ownLoad = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && page->loading_ &&
                       kind == WEBKIT_NAVIGATION_TYPE_OTHER && uri && page->baseUri_ == uri;
  const bool sameDocument = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
                            std::strchr(uri, '#') &&
                            WithoutFragment(uri) == WithoutFragment(webkit_web_view_get_uri(view));
  if (ownLoad || sameDocument) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // A refused address goes to openLink_ only after a user gesture, and only for a clicked link or
  // a new window. Script redirects and form submissions are refused without a trace.
  if (uri && webkit_navigation_action_is_user_gesture(action) &&
      (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
       type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    page->openLink_(uri);
  }
  return TRUE;
}

void WebPage::OnMessage(WebKitUserContentManager*, webkit_api::ScriptMessage message,
                        gpointer self) {
  auto* page = static_cast<WebPage*>(self);
  // Messages that are not strings, and those that come before Listen has set a receiver, are
  // dropped.
  if (auto text = StringOf(webkit_api::MessageValue(message)); text && page->receive_)
    page->receive_(*text);
}

}  // namespace ostrel
