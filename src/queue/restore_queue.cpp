// Rebuilds the page's image list, the counters and the queue list from the queue folder.
#include "journal/journal.h"
#include "loop/page.h"
#include "loop/page_address.h"
#include "loop/page_call.h"
#include "platform/files/atomic_file.h"
#include "platform/files/directory_listing.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/text/ascii.h"
#include "platform/text/one_line.h"
#include "queue/adding_loop.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"
#include "queue/sent_before_scan.h"

namespace ostrel {

namespace {

// Temporary files a crash left in the queue folder (a queue file or a preview not yet
// renamed into place). Only one instance runs, and nothing else writes there before the
// restore, so they are nobody's.
void RemoveLeftTemporaries(const std::string& uploadDir) {
  const auto entries = ListDirectory(uploadDir, ".tmp");
  if (!entries)
    return;
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.isFolder && IsAtomicWriteTemporary(entry.name)) {
      RemoveFileQuietly(uploadDir + "/" + entry.name);
    }
  }
}

// Previews whose queue file is gone: a crash between the preview and its queue file. The
// preview is written first, so an entry being added has its queue file by now.
void RemoveLonePreviews(const std::string& uploadDir) {
  const auto previews = ListDirectory(uploadDir, ".txt.bmp");
  if (!previews)
    return;
  for (const DirectoryEntry& preview : *previews) {
    const std::string path = uploadDir + "/" + preview.name;
    if (!preview.isFolder && !PathExists(path.substr(0, path.size() - 4)))
      RemoveFileQuietly(path);
  }
}

}  // namespace

void QueueController::RestoreQueue() {
  RemoveLeftTemporaries(uploadDir());
  RemoveLonePreviews(uploadDir());
  const auto entries = ListDirectory(uploadDir(), ".txt");
  if (!entries)
    return;
  std::vector<RestoredImage> restored;
  MessagePacer pacer(services_);
  try {
    for (const DirectoryEntry& entry : *entries) {
      if (!entry.isFolder) {
        try {
          const std::string queueFile = uploadDir() + "/" + entry.name;
          const std::string imagePath = ReadQueueFileImagePath(queueFile);
          const std::uint64_t size = FileSize(imagePath);
          book_.Add(LowerAscii(imagePath), size);
          restored.push_back({entry.name, imagePath, size});
          PageCall(services_.page(),
                   AppendImageCall(entry.name, imagePath, PreviewUri(entry.name)));
        } catch (const FileError& error) {
          WriteJournal("Ошибка при доступе к файлу для загрузки: " +
                           CrLfToSpace(error.Describe(kMaxDescriptionChars)),
                       "error");
        }
      }
      pacer.Step();
      if (services_.closing)
        break;
    }
    ScanRestoredForSentBefore(std::move(restored));
  } catch (...) {
    // Out of memory or the like: the restore ends here, with what it has shown.
  }
}

}  // namespace ostrel
