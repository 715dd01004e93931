/*
 * Turns page and element operations into scripts for a WebKit view, and the view's signals back
 * into hook calls. Writes go through SendOrQueue and report nothing back; reads go through
 * Evaluate, which blocks its caller but keeps the main context running until an answer or a
 * timeout. StartLoad sets loading_, and LoadFinished or a lost web process clears it; that flag
 * decides whether scripts queue, whether reads wait and whether a navigation can count as the
 * page's own. Load has to come first, as scripts sent before it are dropped and reads come back
 * empty.
 */
#include "shell/gtk3/web_page.h"

#include <cstring>
#include <utility>

#include "shell/glib/main_loop.h"
#include "ui/page_call.h"

namespace ostrel {

namespace {

// Our own script world: the click listener and the element operations run there, so a page
// script cannot replace the functions they rely on. The DOM is the page's.
constexpr char kWorld[] = "ostrel";
constexpr char kClickHandler[] = "ostrelClick";
// The two waits of Evaluate add up: one read can take about 30 + 10 = 40 seconds.
constexpr int kLoadWaitMs = 30000;
constexpr int kReadWaitMs = 10000;

// Reports every click, in the capture phase so that no page handler can stop it, with the
// innermost element under the pointer.
constexpr char kClickListener[] = R"js(
document.addEventListener('click', function (event) {
  var target = event.target;
  if (target && target.nodeType !== Node.ELEMENT_NODE) target = target.parentElement;
  if (!target) return;
  var attributes = [];
  for (var i = 0; i < target.attributes.length; i++) {
    attributes.push([target.attributes[i].name, target.attributes[i].value]);
  }
  window.webkit.messageHandlers.ostrelClick.postMessage({
    id: target.id || '',
    className: target.getAttribute('class') || '',
    attributes: attributes,
    innerText: typeof target.innerText === 'string' ? target.innerText : (target.textContent || '')
  });
}, true);
)js";

std::string Literal(const std::string& text) {
  return "'" + EscapeScriptText(text) + "'";
}

// `body` runs with `e` bound to the one element whose id is `id`; the script yields null when
// no element or several elements have it.
std::string WithElement(const std::string& id, const std::string& body) {
  // Ids are compared as plain strings instead of being put into a selector, so an id such as 'a.b'
  // needs no CSS escaping. Two elements with the same id make found.length 2 and therefore yield
  // null, just as none does.
  return "(function () { var found = [], all = document.querySelectorAll('[id]');"
         " for (var i = 0; i < all.length; i++) if (all[i].id === " +
         Literal(id) +
         ") found.push(all[i]);"
         " if (found.length !== 1) return null; var e = found[0]; " +
         body + " })()";
}

constexpr char kIsCheckBox[] =
    "if (!(e instanceof HTMLInputElement) || (e.type !== 'checkbox' && e.type !== 'radio'))"
    " return null;";

std::optional<std::string> StringOf(JSCValue* value) {
  // The type check comes first because conversion would turn a script null into the text "null";
  // here it gives nullopt, while an empty string stays an empty string.
  if (!value || !jsc_value_is_string(value))
    return std::nullopt;
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::string StringProperty(JSCValue* object, const char* name) {
  JSCValue* property = jsc_value_object_get_property(object, name);
  std::string result = StringOf(property).value_or("");
  g_object_unref(property);
  return result;
}

// A script's answer, shared with the callback, which may come after the waiter gave up.
struct Evaluation {
  // Whoever finishes last frees the struct: the waiter when done was set in time, the callback
  // when abandoned was set.
  bool done = false;
  bool abandoned = false;
  JSCValue* value = nullptr;
};

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A script that throws leaves value null and still counts as done, so the waiter returns at once
  // instead of running into its timeout.
  g_clear_error(&error);
  if (evaluation->abandoned) {
    if (value)
      g_object_unref(value);
    delete evaluation;
    return;
  }
  evaluation->value = value;
  evaluation->done = true;
}

std::string WithoutFragment(const char* uri) {
  const std::string text = uri ? uri : "";
  return text.substr(0, text.find('#'));
}

}  // namespace

WebPage::WebPage(WebKitWebView* view, Hooks hooks) : view_(view), hooks_(std::move(hooks)) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  WebKitUserScript* listener = webkit_user_script_new_for_world(
      kClickListener, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, listener);
  webkit_user_script_unref(listener);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kClickHandler,
                                                                       kWorld);

  // This one has to stay first: the destructor disconnects handlers_[0] from the content manager
  // and the rest from the view.
  handlers_.push_back(g_signal_connect(content, "script-message-received::ostrelClick",
                                       G_CALLBACK(OnClickMessage), this));
  handlers_.push_back(g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this));
  handlers_.push_back(
      g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this));
  handlers_.push_back(g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this));
}

WebPage::~WebPage() {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  g_signal_handler_disconnect(content, handlers_[0]);
  for (std::size_t i = 1; i < handlers_.size(); ++i) {
    g_signal_handler_disconnect(view_, handlers_[i]);
  }
  webkit_user_content_manager_unregister_script_message_handler_in_world(content, kClickHandler,
                                                                         kWorld);
}

void WebPage::Load(const std::string& html, const std::string& baseUri) {
  html_ = html;
  baseUri_ = baseUri;
  hasDocument_ = true;
  StartLoad();
}

void WebPage::StartLoad() {
  // Set before the view is asked to load, since OnDecidePolicy lets the load through only while
  // this is true, and scripts sent from now on have to queue.
  loading_ = true;
  if (html_.empty()) {
    webkit_web_view_load_html(view_, "", baseUri_.c_str());
    return;
  }
  // As bytes, so that a template holding a zero byte or invalid UTF-8 still loads.
  GBytes* bytes = g_bytes_new(html_.data(), html_.size());
  webkit_web_view_load_bytes(view_, bytes, "text/html", "UTF-8", baseUri_.c_str());
  g_bytes_unref(bytes);
}

void WebPage::LoadFinished() {
  // WebKit also reports a finished load after a failed one, so an error does not leave loading_
  // set or the queue stuck.
  loading_ = false;
  std::vector<Script> waiting;
  waiting.swap(queued_);
  for (const Script& script : waiting)
    Send(script);
}

void WebPage::Send(const Script& script) {
  // The explicit length lets the text contain zero bytes. A null world means the page's own, and
  // with no callback the result and script errors are dropped.
  webkit_web_view_evaluate_javascript(
      view_, script.text.data(), static_cast<gssize>(script.text.size()),
      script.inPageWorld ? nullptr : kWorld, nullptr, nullptr, nullptr, nullptr);
}

void WebPage::SendOrQueue(Script script) {
  if (!hasDocument_)
    return;
  if (loading_) {
    queued_.push_back(std::move(script));
  } else {
    Send(script);
  }
}

// The caller owns the returned reference. Null covers no document, either timeout and a script
// that throws; a script that itself returns null gives a non-null JSCValue instead, so callers
// check the type as well.
JSCValue* WebPage::Evaluate(const std::string& script) {
  if (!hasDocument_)
    return nullptr;
  hooks_.holdEvents(true);
  ++readDepth_;
  // Writes queued before this read go out first: LoadFinished sends them in the same callback that
  // clears loading_, before this wait can end.
  IterateUntil([this] { return !loading_; }, kLoadWaitMs);
  JSCValue* value = nullptr;
  if (!loading_) {
    auto* evaluation = new Evaluation;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        kWorld, nullptr, nullptr, OnEvaluated, evaluation);
    if (IterateUntil([evaluation] { return evaluation->done; }, kReadWaitMs)) {
      value = evaluation->value;
      delete evaluation;
    } else {
      // The request is still pending and its callback will use the struct, so OnEvaluated is left
      // to free it.
      evaluation->abandoned = true;
    }
  }
  // Lowered before the hook, so Reading() is already false when the host hears that the read is
  // over, unless an outer read still waits.
  --readDepth_;
  hooks_.holdEvents(false);
  return value;
}

std::optional<std::string> WebPage::ReadString(const std::string& script) {
  JSCValue* value = Evaluate(script);
  auto result = StringOf(value);
  if (value)
    g_object_unref(value);
  return result;
}

void WebPage::RunScript(const std::string& script) {
  SendOrQueue({script, true});
}

std::string WebPage::Title() {
  return ReadString("document.title").value_or("");
}

std::string WebPage::ReadyState() {
  if (!hasDocument_)
    return {};
  return loading_ ? "loading" : "complete";
}

void WebPage::Refresh() {
  // A load under way already brings a fresh document.
  if (hasDocument_ && !loading_)
    StartLoad();
}

bool WebPage::HasElement(const std::string& id) {
  JSCValue* value = Evaluate(WithElement(id, "return true;"));
  // Missing and duplicate ids yield null, which is not a boolean, so both count as not found.
  const bool found = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value)
    g_object_unref(value);
  return found;
}

// Does nothing, and says nothing, when the id is missing or not unique; the other setters behave
// alike. The attribute is set because className is not a plain string on SVG elements.
void WebPage::SetClass(const std::string& id, const std::string& className) {
  SendOrQueue({WithElement(id, "e.setAttribute('class', " + Literal(className) + ");"), false});
}

void WebPage::SetInnerHtml(const std::string& id, const std::string& html) {
  SendOrQueue({WithElement(id, "e.innerHTML = " + Literal(html) + ";"), false});
}

// SVG elements have no click method, hence the dispatched event. Either way the event passes
// kClickListener, so the click hook hears of it as it does of a user's click.
void WebPage::Click(const std::string& id) {
  SendOrQueue({WithElement(id,
                           "if (typeof e.click === 'function') e.click(); else e.dispatchEvent("
                           "new MouseEvent('click', {bubbles: true, cancelable: true}));"),
               false});
}

std::optional<std::string> WebPage::Attribute(const std::string& id, const std::string& name) {
  return ReadString(WithElement(id, "return e.getAttribute(" + Literal(name) + ");"));
}

std::optional<std::string> WebPage::Value(const std::string& id) {
  return ReadString(WithElement(id, "return typeof e.value === 'string' ? e.value : null;"));
}

void WebPage::SetValue(const std::string& id, const std::string& value) {
  SendOrQueue({WithElement(id, "e.value = " + Literal(value) + ";"), false});
}

std::optional<std::string> WebPage::InnerText(const std::string& id) {
  return ReadString(
      WithElement(id, "return typeof e.innerText === 'string' ? e.innerText : e.textContent;"));
}

void WebPage::SetInnerText(const std::string& id, const std::string& text) {
  // Without the test, an SVG element would just gain a property called innerText and show no
  // change.
  SendOrQueue({WithElement(id, "if ('innerText' in e) e.innerText = " + Literal(text) +
                                   "; else e.textContent = " + Literal(text) + ";"),
               false});
}

// Bit 0 is checked and bit 1 indeterminate: a checked box that is also indeterminate gives 1 + 2 =
// 3, an unchecked plain one 0. Other elements give nullopt.
std::optional<int> WebPage::CheckState(const std::string& id) {
  JSCValue* value = Evaluate(WithElement(
      id, std::string(kIsCheckBox) + " return (e.checked ? 1 : 0) + (e.indeterminate ? 2 : 0);"));
  std::optional<int> state;
  if (value && jsc_value_is_number(value))
    state = jsc_value_to_int32(value);
  if (value)
    g_object_unref(value);
  return state;
}

// Takes the encoding of CheckState: 2 means unchecked and indeterminate. Bits above the lowest two
// are ignored.
void WebPage::SetCheckState(const std::string& id, int state) {
  const std::string checked = (state & 1) ? "true" : "false";
  const std::string indeterminate = (state & 2) ? "true" : "false";
  SendOrQueue({WithElement(id, std::string(kIsCheckBox) + " e.checked = " + checked +
                                   "; e.indeterminate = " + indeterminate + ";"),
               false});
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
  // Ends the load wait of a read under way. hasDocument_ stays true, so Refresh can load the page
  // again.
  page->loading_ = false;
}

gboolean WebPage::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
  auto* page = static_cast<WebPage*>(self);
  // Response decisions carry no navigation action, so the cast below would not fit them; FALSE
  // leaves them to WebKit's default.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);

  // Only our own loads of the page, and moves inside it, are let through.
  const bool ownLoad = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && page->loading_ &&
                       kind == WEBKIT_NAVIGATION_TYPE_OTHER && uri && page->baseUri_ == uri;
  // With the view at 'page#a', 'page#b' matches and only moves within the document; 'page' without
  // a '#' does not match and passes only as an own load.
  const bool sameDocument = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
                            std::strchr(uri, '#') &&
                            WithoutFragment(uri) == WithoutFragment(webkit_web_view_get_uri(view));
  if (ownLoad || sameDocument) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // A script that changes the location without a user gesture is refused silently. New windows
  // count as well as clicked links, since a link that targets a new window arrives that way.
  if (uri && webkit_navigation_action_is_user_gesture(action) &&
      (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
       type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    page->hooks_.openLink(uri);
  }
  return TRUE;
}

void WebPage::OnClickMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer self) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message))
    return;
  ClickedElement element;
  element.id = StringProperty(message, "id");
  element.className = StringProperty(message, "className");
  element.innerText = StringProperty(message, "innerText");
  JSCValue* attributes = jsc_value_object_get_property(message, "attributes");
  if (jsc_value_is_array(attributes)) {
    JSCValue* length = jsc_value_object_get_property(attributes, "length");
    const int count = jsc_value_to_int32(length);
    g_object_unref(length);
    for (int i = 0; i < count; ++i) {
      JSCValue* pair = jsc_value_object_get_property_at_index(attributes, static_cast<guint>(i));
      JSCValue* name = jsc_value_object_get_property_at_index(pair, 0);
      JSCValue* value = jsc_value_object_get_property_at_index(pair, 1);
      if (auto n = StringOf(name), v = StringOf(value); n && v)
        element.attributes[*n] = *v;
      g_object_unref(value);
      g_object_unref(name);
      g_object_unref(pair);
    }
  }
  g_object_unref(attributes);
  static_cast<WebPage*>(self)->hooks_.click(element);
}

}  // namespace ostrel
