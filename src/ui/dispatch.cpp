// The event map (page clicks) and the message map (posted window messages).
#include "ui/ostrel_dlg.h"

namespace ostrel {

namespace {

using ClickHandler = int (COstrelDlg::*)(const ClickedElement*);

struct EventEntry {
  bool byId;  // else by the whole class attribute
  const char* name;
  ClickHandler handler;
  bool pausesWorker;
};

// Matched in this order on the element the click happened on, exactly and case-sensitively.
const EventEntry kEventMap[] = {
    {true, "addFile", &COstrelDlg::OnAddFile, false},
    {true, "addFolder", &COstrelDlg::OnAddFolder, false},
    {true, "GoAuth", &COstrelDlg::OnGoAuth, false},
    {true, "SaveConfig", &COstrelDlg::OnSaveConfig, false},
    {true, "StartUpload", &COstrelDlg::OnStartUpload, false},
    {true, "StopUpload", &COstrelDlg::OnStopUpload, false},
    {false, "DeleteImage", &COstrelDlg::OnDeleteImage, true},
    {false, "shellFile", &COstrelDlg::OnShellFile, false},
    {false, "ZoomButton", &COstrelDlg::OnZoomButton, true},
    {false, "ImagePreview", &COstrelDlg::OnImagePreview, true},
};

const EventEntry* FindEntry(const ClickedElement& element) {
  for (const EventEntry& entry : kEventMap) {
    const std::string& subject = entry.byId ? element.id : element.className;
    if (subject == entry.name)
      return &entry;
  }
  return nullptr;
}

bool MessagePausesWorker(MessageId id) {
  return id == WM_REMOVE_IMAGE || id == WM_UPLOAD_PROGRESS;
}

}  // namespace

int COstrelDlg::OnStopUpload(const ClickedElement*) {
  return StopUploadWorker();
}

void COstrelDlg::PauseWorker() {
  if (pauseDepth_++ == 0 && WorkerExists()) {
    pauseLock_ = std::unique_lock(upload.queueFiles);
  }
}

void COstrelDlg::ResumeWorker() {
  if (--pauseDepth_ == 0 && pauseLock_.owns_lock())
    pauseLock_.unlock();
}

void COstrelDlg::HoldEvents(bool hold) {
  holdDepth_ += hold ? 1 : -1;
  if (holdDepth_ == 0 && handlerDepth_ == 0)
    ReleaseHeldEvents();
}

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
  ++handlerDepth_;
  if (entry->pausesWorker)
    PauseWorker();
  (this->*entry->handler)(&element);
  if (entry->pausesWorker)
    ResumeWorker();
  if (--handlerDepth_ == 0)
    ReleaseHeldEvents();
}

void COstrelDlg::DispatchMessage(const WindowMessage& message) {
  ++handlerDepth_;
  const bool pauses = MessagePausesWorker(message.id);
  if (pauses)
    PauseWorker();
  switch (message.id) {
    case WM_JOURNAL_TEXT:
      OnJournalText(message);
      break;
    case WM_UPLOAD_FINISHED:
      OnUploadFinished(message);
      break;
    case WM_BLOCK_IMAGE:
      OnBlockImage(message);
      break;
    case WM_REMOVE_IMAGE:
      OnRemoveImage(message);
      break;
    case WM_UPLOAD_PROGRESS:
      OnUploadProgress(message);
      break;
    case WM_STARTUP_LOAD:
      OnStartupLoad();
      break;
  }
  if (pauses)
    ResumeWorker();
  if (--handlerDepth_ == 0)
    ReleaseHeldEvents();
}

void COstrelDlg::DeliverPostedMessages() {
  while (holdDepth_ == 0) {
    auto next = messages.Take();
    if (!next)
      return;
    DispatchMessage(next->second);
    messages.MarkHandled(next->first);
  }
}

void COstrelDlg::ReleaseHeldEvents() {
  while (holdDepth_ == 0 && !heldClicks_.empty()) {
    ClickedElement element = std::move(heldClicks_.front());
    heldClicks_.erase(heldClicks_.begin());
    RunClick(element);
  }
  if (holdDepth_ == 0)
    DeliverPostedMessages();
}

}  // namespace ostrel
