// A new queue entry: the preview file, then the queue file, then the page item, the counters
// and the queue list.
#include <sys/stat.h>

#include <algorithm>

#include "platform/files/file_error.h"
#include "platform/files/directory_listing.h"
#include "platform/files/system_error.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"
#include "ui/ostrel_dlg.h"
#include "ui/page_address.h"
#include "ui/page_call.h"

namespace ostrel {

void COstrelDlg::AddImageFile(const std::string& path) {
  const std::string lower = LowerAsciiLetters(path);
  if (!HasExtension(lower, ".jpg"))
    return;
  WaitCursor wait(shell());
  try {
    if (std::find(queueList.begin(), queueList.end(), lower) != queueList.end()) {
      WriteJournal("Файл: " + Quoted(path) + " уже есть в списке загрузки.");
      return;
    }
    struct stat image;
    if (stat(path.c_str(), &image) != 0)
      RaiseFileError(LastSystemError(), path);

    const std::string queueFile = FreeQueueFilePath(paths.uploadDir, queue.now());
    const std::string entryName = queueFile.substr(queueFile.rfind('/') + 1);
    if (!CreatePreviewFile(path, entryName))
      return;
    WriteQueueFile(queueFile, path);

    PageCall(page(), AppendImageCall(entryName, path, PreviewUri(entryName)));
    queuedCount += 1;
    queuedBytes += static_cast<std::uint64_t>(image.st_size);
    queueList.push_back(lower);
    UpdateQueueSummary();
    WriteJournal("Добавлен файл: " + Quoted(path) + " для загрузки.");
  } catch (const FileError& error) {
    WriteJournal("Произошла ошибка при добавлении файла: " + Quoted(path) +
                 " для загрузки. Причина: " + error.Describe(1023));
  } catch (...) {
    WriteJournal("Произошла неопознанная ошибка при добавлении файла: " + Quoted(path) +
                 " для загрузки.");
  }
}

}  // namespace ostrel
