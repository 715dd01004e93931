// A new queue entry: the preview file, then the queue file, then the page item, the counters
// and the queue list.
#include "journal/journal.h"
#include "loop/page.h"
#include "loop/page_address.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/directory_listing.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/text/ascii.h"
#include "platform/text/one_line.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue/queue_text.h"

namespace ostrel {

// Refusals come first, then the two files, then the page and the counters, so a refused image
// changes nothing in the queue. No exception from the steps inside the try block reaches the
// caller, so a loop over many paths can go on with the next one.
void QueueController::AddImageFile(const std::string& path) {
  const std::string lower = LowerAscii(path);
  if (!HasExtension(lower, ".jpg"))
    return;
  WaitCursor wait(services_.shell());
  try {
    // A queue file keeps one line: such a name could be neither restored nor uploaded.
    if (HasLineBreak(path)) {
      WriteJournal("Файл: " + Quoted(EachLineBreakToSpace(path)) +
                   " не может быть добавлен в загрузку: имя файла содержит перевод строки.");
      return;
    }
    // The lower-cased path is the key in the book, so paths that differ only in the case of ASCII
    // letters count as the same image.
    if (book_.Contains(lower)) {
      WriteJournal("Файл: " + Quoted(path) + " уже есть в списке загрузки.");
      return;
    }
    // Read before anything is written, so an error here leaves no file behind.
    const std::uint64_t size = FileSize(path);

    const std::string queueFile = FreeQueueFilePath(uploadDir(), now());
    // The entry is known by the last component of its queue file's path; the preview file and the
    // page item use the same name.
    const std::string entryName = queueFile.substr(queueFile.rfind('/') + 1);
    std::string sha256;
    // The reason is already in the journal when this returns false.
    if (!CreatePreviewFile(path, entryName, &sha256))
      return;
    WriteQueueFile(queueFile, path);

    // Reached only when both files exist, so the page does not show an entry that lacks them.
    PageCall(services_.page(), AppendImageCall(entryName, path, PreviewUri(entryName)));
    book_.Add(lower, size);
    UpdateQueueSummary();
    WriteJournal("Добавлен файл: " + Quoted(path) + " для загрузки.");
    NoteAdded(entryName, size, sha256);
  } catch (const FileError& error) {
    WriteJournal("Произошла ошибка при добавлении файла: " + Quoted(path) +
                     " для загрузки. Причина: " + error.Describe(kMaxDescriptionChars),
                 "error");
  } catch (...) {
    WriteJournal(
        "Произошла неопознанная ошибка при добавлении файла: " + Quoted(path) + " для загрузки.",
        "error");
  }
}

}  // namespace ostrel
