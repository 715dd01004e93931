// What happens to a queue entry's page item after it exists: deleting the entry, opening its
// image (found by the entry, not by the path the page shows), and the upload worker's
// blocking and removing of items.
#include <string_view>

#include "journal/journal.h"
#include "loop/page.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/text/ascii.h"
#include "platform/text/one_line.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"

namespace ostrel {

namespace {

// An entry name from the page names a file in the queue folder and nothing beside it.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The page gives a card's preview the id "preview:" and the entry name.
constexpr std::string_view kPreviewIdPrefix = "preview:";

std::optional<std::string> EntryOfPreviewId(const std::string& id) {
  if (!id.starts_with(kPreviewIdPrefix))
    return std::nullopt;
  std::string entry = id.substr(kPreviewIdPrefix.size());
  if (!IsPlainFileName(entry))
    return std::nullopt;
  return entry;
}

// The image of a card, read from its entry's queue file: the path with its real bytes, which
// the page may show changed (a name that is not valid UTF-8). None once the entry is gone.
std::optional<std::string> EntryImagePath(const std::string& uploadDir, const std::string& entry) {
  try {
    return ReadQueueFileImagePath(uploadDir + "/" + entry);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// Opens the file or address; a failure is told in the page, since nothing else would show.
void OpenOrTell(Services& services, const std::string& what) {
  if (!services.shell().TryOpenWithDefaultProgram(what)) {
    PageCall(services.page(),
             ShowNoticeCall("Не удалось открыть " + Quoted(what) + " программой по умолчанию."));
  }
}

}  // namespace

int QueueController::OnDeleteImage(const ClickedElement* element) {
  if (!element || !services_.page().HasDocument())
    return 0;
  const std::optional<std::string> entryName = element->Attribute("delfile");
  if (!entryName || !IsPlainFileName(*entryName) || *entryName == sendingEntry_)
    return 0;
  const std::string queueFile = uploadDir() + "/" + *entryName;
  std::string shown = queueFile;  // the path the failure text names
  try {
    const std::string imagePath = ReadQueueFileLine(queueFile);
    shown = imagePath;
    RequireImagePath(imagePath, queueFile);
    RemoveFile(queueFile);
    RemoveFile(queueFile + ".bmp");
    book_.Delete(LowerAscii(imagePath), FileSize(imagePath));
    WriteJournal("Файл: " + Quoted(imagePath) + " удален из загрузки");
    UpdateQueueSummary();
    PageCall(services_.page(), RemoveImageCall(*entryName));
  } catch (const FileError& error) {
    WriteJournal(CrLfToSpace("При удалении из загрузки файла: " + Quoted(shown) +
                             " произошла ошибка: " + error.Describe(kMaxDescriptionChars) +
                             "; Код: " + std::to_string(error.number()) + " "),
                 "error");
  } catch (...) {
  }
  return 0;
}

int QueueController::OnZoomButton(const ClickedElement* element) {
  if (!element || !services_.page().HasDocument())
    return 0;
  const std::optional<std::string> imageId = element->Attribute("imgid");
  if (!imageId)
    return 0;
  std::optional<std::string> file;
  if (const std::optional<std::string> entry = EntryOfPreviewId(*imageId))
    file = EntryImagePath(uploadDir(), *entry);
  else
    file = services_.page().Attribute(*imageId, "alt");
  if (file)
    OpenOrTell(services_, *file);
  return 0;
}

int QueueController::OnImagePreview(const ClickedElement* element) {
  if (!element || !services_.page().HasDocument())
    return 0;
  std::optional<std::string> file;
  if (const std::optional<std::string> entry = EntryOfPreviewId(element->id))
    file = EntryImagePath(uploadDir(), *entry);
  else
    file = element->Attribute("alt");
  if (file)
    OpenOrTell(services_, *file);
  return 0;
}

int QueueController::OnShellFile(const ClickedElement* element) {
  if (element && !element->innerText.empty())
    OpenOrTell(services_, element->innerText);
  return 0;
}

int QueueController::OnRemoveImage(const RemoveImageMessage& message) {
  if (!message.name)
    return 0;
  if (message.named == RemoveImageMessage::Named::kImagePath) {
    if (PathExists(*message.name))
      book_.Forget(LowerAscii(*message.name));
  } else {
    if (*message.name == sendingEntry_)
      sendingEntry_.clear();
    PageCall(services_.page(), RemoveImageCall(*message.name));
  }
  return 0;
}

int QueueController::OnBlockImage(const BlockImageMessage& message) {
  if (!message.entryName)
    return 0;
  if (!message.enable)
    sendingEntry_ = *message.entryName;
  else if (*message.entryName == sendingEntry_)
    sendingEntry_.clear();
  PageCall(services_.page(), BlockImageCall(message.enable, *message.entryName));
  return 0;
}

}  // namespace ostrel
