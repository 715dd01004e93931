// The event map (page clicks) and the message map (posted window messages).
#include <optional>
#include <variant>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "history/history_view.h"
#include "journal/journal.h"
#include "loop/page.h"
#include "queue/queue_controller.h"
#include "ui/ostrel_dlg.h"
#include "upload/upload_controller.h"

namespace ostrel {

namespace {

using ClickHandler = int (*)(COstrelDlg&, const ClickedElement*);

// The click handler `Handler` of the window's controller `Controller`.
template <auto Controller, auto Handler>
int Call(COstrelDlg& dlg, const ClickedElement* element) {
  // A controller sits in the window behind a smart pointer, so the member is selected first, then
  // dereferenced, and the handler is called on the result. Both are template arguments, which
  // gives each pair its own plain function for the table.
  return ((*(dlg.*Controller)).*Handler)(element);
}

// One row of the click table: what to compare, the text it must equal, and how to run the handler.
struct EventEntry {
  bool byId;  // else by the whole class attribute
  const char* name;
  ClickHandler handler;
  // When true, RunClick keeps a WorkerPause on the upload controller for the whole handler call.
  bool pausesWorker;
};

using D = COstrelDlg;

// Matched in this order on the element the click happened on, exactly and case-sensitively.
const EventEntry kEventMap[] = {
    {true, "addFile", &Call<&D::queue, &QueueController::OnAddFile>, false},
    {true, "addFolder", &Call<&D::queue, &QueueController::OnAddFolder>, false},
    {true, "GoAuth", &Call<&D::auth, &AuthController::OnGoAuth>, false},
    {true, "SaveConfig", &Call<&D::upload, &UploadController::OnSaveConfig>, false},
    {true, "StartUpload", &Call<&D::upload, &UploadController::OnStartUpload>, false},
    {true, "StopUpload", &Call<&D::upload, &UploadController::OnStopUpload>, false},
    {true, "RetryNow", &Call<&D::upload, &UploadController::OnRetryNow>, false},
    {true, "RetryCancel", &Call<&D::upload, &UploadController::OnRetryCancel>, false},
    {false, "DeleteImage", &Call<&D::queue, &QueueController::OnDeleteImage>, true},
    {false, "shellFile", &Call<&D::queue, &QueueController::OnShellFile>, false},
    {false, "ZoomButton", &Call<&D::queue, &QueueController::OnZoomButton>, true},
    {false, "ImagePreview", &Call<&D::queue, &QueueController::OnImagePreview>, true},
    {true, "History", &Call<&D::historyView, &HistoryView::OnHistoryTab>, false},
    {false, "HistoryRun", &Call<&D::historyView, &HistoryView::OnHistoryRun>, false},
    {false, "OpenFolder", &Call<&D::historyView, &HistoryView::OnOpenFolder>, false},
};

// The first matching row wins, whether it tests id or class. An element with id "History" and
// class "DeleteImage" therefore goes to OnDeleteImage, whose row comes earlier. A class of
// "ZoomButton big" matches nothing, because the attribute is compared whole.
const EventEntry* FindEntry(const ClickedElement& element) {
  for (const EventEntry& entry : kEventMap) {
    const std::string& subject = entry.byId ? element.id : element.className;
    if (subject == entry.name)
      return &entry;
  }
  return nullptr;
}

// The counterpart of pausesWorker for posted messages, which have no table row to carry the flag.
bool MessagePausesWorker(MessageId id) {
  return id == WM_REMOVE_IMAGE || id == WM_UPLOAD_PROGRESS;
}

// The message map: each kind of message to its handler.
struct MessageMap {
  // std::visit picks the overload by payload type, so a new kind of message needs its own overload
  // here.
  COstrelDlg& dlg;
  void operator()(const JournalTextMessage& m) { dlg.journal->OnJournalText(m); }
  void operator()(const UploadFinishedMessage& m) { dlg.upload->OnUploadFinished(m); }
  void operator()(const BlockImageMessage& m) { dlg.queue->OnBlockImage(m); }
  void operator()(const RemoveImageMessage& m) { dlg.queue->OnRemoveImage(m); }
  void operator()(const UploadProgressMessage& m) { dlg.upload->OnUploadProgress(m); }
  void operator()(const StartupLoadMessage&) { dlg.OnStartupLoad(); }
  void operator()(const ImageStateMessage& m) { dlg.upload->OnImageState(m); }
  void operator()(const AuthFinishedMessage& m) { dlg.auth->OnAuthFinished(m); }
  void operator()(const RetryDueMessage& m) { dlg.upload->OnRetryDue(m); }
  void operator()(const SentBeforeMessage& m) { dlg.queue->OnSentBefore(m); }
};

// Counts a handler as running for as long as it lives, so a failure that escapes a handler
// cannot leave held events held for ever.
class HandlerScope {
 public:
  // Handlers can nest, since one may pump the message loop as OnStartupLoad does; hence a count
  // and not a flag.
  explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
  ~HandlerScope() { --depth_; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Calls must come in pairs. For a read inside a handler, holdDepth_ goes 0, 1, 0 while
// handlerDepth_ stays at 1, so nothing is released here; the end of the outermost handler does it.
void COstrelDlg::HoldEvents(bool hold) {
  holdDepth_ += hold ? 1 : -1;
  if (holdDepth_ == 0 && handlerDepth_ == 0)
    ReleaseHeldEvents();
}

// The held click is a copy, so the caller's element need not outlive this call.
void COstrelDlg::DispatchClick(const ClickedElement& element) {
  if (holdDepth_ > 0) {
    heldClicks_.push_back(element);
    return;
  }
  RunClick(element);
}

void COstrelDlg::RunClick(const ClickedElement& element) {
  const EventEntry* entry = FindEntry(element);
  if (!entry)
    return;
  {
    HandlerScope running(handlerDepth_);
    // Declared after the scope, so it is destroyed first: the pause ends while the handler still
    // counts as running, and both are over before held events are released.
    std::optional<WorkerPause> pause;
    if (entry->pausesWorker)
      pause.emplace(*upload);
    entry->handler(*this, &element);
  }
  // A nested handler leaves the release to the outer one, which may be halfway through its work.
  if (handlerDepth_ == 0)
    ReleaseHeldEvents();
}

void COstrelDlg::DispatchMessage(const WindowMessage& message) {
  {
    HandlerScope running(handlerDepth_);
    std::optional<WorkerPause> pause;
    if (MessagePausesWorker(message.id()))
      pause.emplace(*upload);
    std::visit(MessageMap{*this}, message.payload);
  }
  if (handlerDepth_ == 0)
    ReleaseHeldEvents();
}

// Only a hold stops delivery, not a running handler, so a handler that pumps messages still
// receives them.
void COstrelDlg::DeliverPostedMessages() {
  while (holdDepth_ == 0) {
    auto next = messages.Take();
    if (!next)
      return;
    DispatchMessage(next->second);
    // Comes after the handler and any release of held events that followed it.
    messages.MarkHandled(next->first);
  }
}

// Held clicks go first, oldest first, then the posted messages.
void COstrelDlg::ReleaseHeldEvents() {
  while (holdDepth_ == 0 && !heldClicks_.empty()) {
    // The click leaves the list before it runs, because RunClick can come back here or add to the
    // list; left in place, it could run twice or be moved while in use.
    ClickedElement element = std::move(heldClicks_.front());
    heldClicks_.erase(heldClicks_.begin());
    RunClick(element);
  }
  if (holdDepth_ == 0)
    DeliverPostedMessages();
}

}  // namespace ostrel
