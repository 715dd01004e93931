// What happens to a queue entry's page item after it exists: deleting the entry, opening its
// image, and the upload worker's blocking and removing of items.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files/file_error.h"
#include "platform/files/system_error.h"
#include "platform/text/one_line.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"
#include "ui/ostrel_dlg.h"
#include "ui/page_call.h"

namespace ostrel {

namespace {

void RemoveFirst(std::vector<std::string>& list, const std::string& value) {
  if (auto it = std::find(list.begin(), list.end(), value); it != list.end())
    list.erase(it);
}

// An entry name from the page names a file in the queue folder and nothing beside it.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0)
    RaiseFileError(LastSystemError(), path);
}

}  // namespace

int COstrelDlg::OnDeleteImage(const ClickedElement* element) {
  if (!element || !page().HasDocument())
    return 0;
  const std::optional<std::string> entryName = element->Attribute("delfile");
  if (!entryName || !IsPlainFileName(*entryName))
    return 0;
  const std::string queueFile = paths.uploadDir + "/" + *entryName;
  std::string shown = queueFile;  // the path the failure text names
  try {
    const std::string imagePath = ReadQueueFileLine(queueFile);
    shown = imagePath;
    RequireImagePath(imagePath, queueFile);
    DeleteFile(queueFile);
    DeleteFile(queueFile + ".bmp");
    struct stat image;
    if (stat(imagePath.c_str(), &image) != 0)
      RaiseFileError(LastSystemError(), imagePath);
    queuedCount -= 1;
    // The image may have grown since it was added; the sum never goes below nothing.
    queuedBytes -= std::min(queuedBytes, static_cast<std::uint64_t>(image.st_size));
    RemoveFirst(queueList, LowerAsciiLetters(imagePath));
    WriteJournal("Файл: " + Quoted(imagePath) + " удален из загрузки");
    UpdateQueueSummary();
    PageCall(page(), RemoveImageCall(*entryName));
  } catch (const FileError& error) {
    WriteJournal(CrLfToSpace("При удалении из загрузки файла: " + Quoted(shown) +
                             " произошла ошибка: " + error.Describe(1023) +
                             "; Код: " + std::to_string(error.number()) + " "));
  } catch (...) {
  }
  return 0;
}

int COstrelDlg::OnZoomButton(const ClickedElement* element) {
  if (!element || !page().HasDocument())
    return 0;
  const std::optional<std::string> imageId = element->Attribute("imgid");
  if (!imageId)
    return 0;
  if (std::optional<std::string> file = page().Attribute(*imageId, "alt")) {
    shell().OpenWithDefaultProgram(*file);
  }
  return 0;
}

int COstrelDlg::OnImagePreview(const ClickedElement* element) {
  if (!element || !page().HasDocument())
    return 0;
  if (std::optional<std::string> file = element->Attribute("alt")) {
    shell().OpenWithDefaultProgram(*file);
  }
  return 0;
}

int COstrelDlg::OnShellFile(const ClickedElement* element) {
  if (element && !element->innerText.empty())
    shell().OpenWithDefaultProgram(element->innerText);
  return 0;
}

int COstrelDlg::OnRemoveImage(const WindowMessage& message) {
  if (!message.text)
    return 0;
  if (message.wParam != 0) {
    struct stat image;
    if (stat(message.text->c_str(), &image) == 0) {
      RemoveFirst(queueList, LowerAsciiLetters(*message.text));
    }
  } else {
    PageCall(page(), RemoveImageCall(*message.text));
  }
  return 0;
}

int COstrelDlg::OnBlockImage(const WindowMessage& message) {
  if (!message.text)
    return 0;
  PageCall(page(), BlockImageCall(message.wParam != 0, *message.text));
  return 0;
}

}  // namespace ostrel
