/*
 * Turns operations on page elements into scripts and hands them to a PageHost. Changes are queued
 * by Send and run together on a later turn, while Read first flushes that queue and then waits for
 * its answer, so it sees the changes asked for before it. In the other direction, messages from
 * the listener script reach Receive, which stores facts about ids or passes a click to the hooks.
 */
#include "ui/bridge_page.h"

#include <algorithm>
#include <utility>

#include "platform/text/valid_utf8.h"
#include "ui/element_scripts.h"
#include "ui/page_message.h"

namespace ostrel {

namespace {

// Ids the handlers look up on every add and every progress message.
const std::vector<std::string> kLearnedIds = {"FilesSize"};

constexpr char kProgressCall[] = "doProgress(";

// One script for a run of calls; one failing call does not keep the ones after it from
// running.
std::string Batched(const std::vector<std::string>& calls) {
  // A single call goes out unwrapped; two or more each get their own try block on a line of their
  // own.
  if (calls.size() == 1)
    return calls.front();
  std::string script;
  for (const std::string& call : calls)
    script += "try { " + call + "; } catch (e) {}\n";
  return script;
}

}  // namespace

BridgePage::BridgePage(PageHost& host, Hooks hooks)
    : host_(host), hooks_(std::move(hooks)), self_(std::make_shared<BridgePage*>(this)) {
  // The host may hold the listener longer than this object lives; the weak pointer then makes it
  // do nothing.
  host_.Listen(PageListenerScript(kLearnedIds),
               [alive = std::weak_ptr<BridgePage*>(self_)](const std::string& text) {
                 if (auto page = alive.lock())
                   (*page)->Receive(text);
               });
}

void BridgePage::Load(const std::string& html, const std::string& baseUri) {
  // Queued changes were meant for the old document, so they are sent before it is replaced, and
  // what was learned about its ids is dropped.
  Flush();
  ForgetDocument();
  host_.Load(html, baseUri);
}

void BridgePage::Refresh() {
  if (!host_.HasDocument() || host_.Loading())
    return;
  Flush();
  ForgetDocument();
  host_.Reload();
}

void BridgePage::ForgetDocument() {
  uniqueIds_.clear();
}

// Queues a script for the next flush. A non-empty key removes waiting scripts with the same key,
// and the new one joins at the end: three progress calls in one turn leave only the last.
void BridgePage::Send(const std::string& script, ScriptWorld world, std::string replaces) {
  if (!host_.HasDocument())
    return;
  if (!replaces.empty()) {
    std::erase_if(waiting_, [&](const Waiting& w) { return w.replaces == replaces; });
  }
  // A page call that is not valid UTF-8 would be dropped whole by the page.
  waiting_.push_back({ValidUtf8(script), world, std::move(replaces)});
  if (flushAsked_)
    return;
  flushAsked_ = true;
  host_.Later([alive = std::weak_ptr<BridgePage*>(self_)] {
    if (auto page = alive.lock())
      (*page)->Flush();
  });
}

void BridgePage::Flush() {
  // The flag is cleared and the queue emptied before anything runs, so a Send made meanwhile
  // starts a new batch with its own flush.
  flushAsked_ = false;
  std::vector<Waiting> waiting;
  waiting.swap(waiting_);
  // Neighbours in one world go as one script; the worlds take turns in the order given.
  for (auto run = waiting.begin(); run != waiting.end();) {
    // Calls for Page, Page, Own, Page become three scripts holding two, one and one.
    auto end =
        std::find_if(run, waiting.end(), [&](const Waiting& w) { return w.world != run->world; });
    std::vector<std::string> calls;
    for (auto it = run; it != end; ++it)
      calls.push_back(std::move(it->script));
    host_.Run(Batched(calls), run->world);
    run = end;
  }
}

std::optional<ScriptValue> BridgePage::Read(const std::string& script) {
  if (!host_.HasDocument())
    return std::nullopt;
  Flush();  // the read sees every change asked for before it
  hooks_.holdEvents(true);
  ++readDepth_;
  const std::optional<std::string> answer = host_.Evaluate(ValidUtf8(script));
  // Lowered before events are released, so the hook already sees this read as finished. It is a
  // counter because a read may start inside another.
  --readDepth_;
  hooks_.holdEvents(false);
  if (!answer)
    return std::nullopt;
  return ParseScriptValue(*answer);
}

std::optional<std::string> BridgePage::ReadString(const std::string& script) {
  const std::optional<ScriptValue> value = Read(script);
  return value ? value->String() : std::nullopt;
}

void BridgePage::Receive(const std::string& text) {
  std::optional<PageMessage> message = DecodePageMessage(text);
  if (!message)
    return;
  if (auto* facts = std::get_if<PageFacts>(&*message)) {
    // Replaces the whole map, so ids from an earlier message do not linger.
    uniqueIds_ = std::move(facts->uniqueIds);
    return;
  }
  // std::get throws for any other alternative, so a new kind of message needs its own branch
  // above.
  hooks_.click(std::get<ClickedElement>(*message));
}

void BridgePage::RunScript(const std::string& script) {
  const bool progress = script.rfind(kProgressCall, 0) == 0;
  // Progress calls share one key, so a newer one replaces one still waiting; other scripts get no
  // key and all run.
  Send(script, ScriptWorld::Page, progress ? kProgressCall : "");
}

std::string BridgePage::Title() {
  return ReadString(element_script::Title()).value_or("");
}

std::string BridgePage::ReadyState() {
  if (!host_.HasDocument())
    return {};
  return host_.Loading() ? "loading" : "complete";
}

bool BridgePage::HasElement(const std::string& id) {
  // An answer already learned saves a blocking read; other ids are asked for in the page.
  if (auto learned = uniqueIds_.find(id); learned != uniqueIds_.end())
    return learned->second;
  const std::optional<ScriptValue> found = Read(element_script::Has(id));
  return found && found->kind == ScriptValue::Kind::Boolean && found->boolean;
}

void BridgePage::SetClass(const std::string& id, const std::string& className) {
  Send(element_script::SetClass(id, className), ScriptWorld::Own);
}

void BridgePage::SetInnerHtml(const std::string& id, const std::string& html) {
  // The key includes the id, so newer content replaces only waiting content for the same element.
  Send(element_script::SetInnerHtml(id, html), ScriptWorld::Own, "innerHTML " + id);
}

void BridgePage::Click(const std::string& id) {
  Send(element_script::Click(id), ScriptWorld::Own);
}

std::optional<std::string> BridgePage::Attribute(const std::string& id, const std::string& name) {
  return ReadString(element_script::Attribute(id, name));
}

std::optional<std::string> BridgePage::Value(const std::string& id) {
  return ReadString(element_script::Value(id));
}

void BridgePage::SetValue(const std::string& id, const std::string& value) {
  Send(element_script::SetValue(id, value), ScriptWorld::Own);
}

std::optional<std::string> BridgePage::InnerText(const std::string& id) {
  return ReadString(element_script::InnerText(id));
}

void BridgePage::SetInnerText(const std::string& id, const std::string& text) {
  Send(element_script::SetInnerText(id, text), ScriptWorld::Own);
}

std::optional<int> BridgePage::CheckState(const std::string& id) {
  const std::optional<ScriptValue> state = Read(element_script::CheckState(id));
  // An answer that is not a number counts as no state, just like a failed read.
  if (!state || state->kind != ScriptValue::Kind::Number)
    return std::nullopt;
  return static_cast<int>(state->number);
}

void BridgePage::SetCheckState(const std::string& id, int state) {
  Send(element_script::SetCheckState(id, state), ScriptWorld::Own);
}

}  // namespace ostrel
