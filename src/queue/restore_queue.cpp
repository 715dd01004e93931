// Rebuilds the page's image list, the counters and the queue list from the queue folder.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_error.h"
#include "platform/files/atomic_file.h"
#include "platform/files/directory_listing.h"
#include "platform/text/one_line.h"
#include "platform/files/system_error.h"
#include "queue/adding_loop.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"
#include "ui/ostrel_dlg.h"
#include "ui/page_address.h"
#include "ui/page_call.h"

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
      unlink((uploadDir + "/" + entry.name).c_str());
    }
  }
}

}  // namespace

void COstrelDlg::RestoreQueue() {
  RemoveLeftTemporaries(paths.uploadDir);
  const auto entries = ListDirectory(paths.uploadDir, ".txt");
  if (!entries)
    return;
  try {
    for (const DirectoryEntry& entry : *entries) {
      if (!entry.isFolder) {
        try {
          const std::string queueFile = paths.uploadDir + "/" + entry.name;
          const std::string imagePath = ReadQueueFileImagePath(queueFile);
          struct stat image;
          if (stat(imagePath.c_str(), &image) != 0)
            RaiseFileError(LastSystemError(), imagePath);
          queuedCount += 1;
          queuedBytes += static_cast<std::uint64_t>(image.st_size);
          queueList.push_back(LowerAsciiLetters(imagePath));
          PageCall(page(), AppendImageCall(entry.name, imagePath, PreviewUri(entry.name)));
        } catch (const FileError& error) {
          WriteJournal("Ошибка при доступе к файлу для загрузки: " +
                       CrLfToSpace(error.Describe(1023)));
        }
      }
      HandleWaitingMessages(*this);
      if (closing)
        break;
    }
  } catch (...) {
    // Out of memory or the like: the restore ends here, with what it has shown.
  }
}

}  // namespace ostrel
