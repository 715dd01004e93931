#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loop/messages.h"
#include "loop/services.h"
#include "platform/text/local_time.h"
#include "queue/queue_book.h"
#include "queue/queue_state.h"

namespace ostrel {

class SentBeforeScan;
enum class PreviewFailure;
struct RestoredImage;

// What one folder's adding came to, for the report at its end.
struct AddTally {
  int added = 0;
  int notJpeg = 0;
  int damaged = 0;
  int sentBefore = 0;
};

// The upload queue: adding images (a file, a folder, a drop), the restore at start, the
// actions on an entry's card, the worker's blocking and removing of cards, the summary.
class QueueController {
 public:
  // Creates the queue folder.
  explicit QueueController(Services& services);
  ~QueueController();

  QueueBook& book() { return book_; }
  const QueueBook& book() const { return book_; }

  void AddImageFile(const std::string& path);
  void RestoreQueue();
  int OnAddFile(const ClickedElement* element);
  int OnAddFolder(const ClickedElement* element);
  void AddImageFolder(const std::string& folder);
  void AddDroppedFiles(const std::vector<std::string>& paths);
  int OnDeleteImage(const ClickedElement* element);
  int OnZoomButton(const ClickedElement* element);
  int OnImagePreview(const ClickedElement* element);
  int OnShellFile(const ClickedElement* element);
  int OnRemoveImage(const RemoveImageMessage& message);
  int OnBlockImage(const BlockImageMessage& message);
  int OnSentBefore(const SentBeforeMessage& message);
  // `sha256`, when given, receives the hash the decoder's reads gave.
  bool CreatePreviewFile(const std::string& imagePath, const std::string& entryName,
                         std::string* sha256 = nullptr);
  void UpdateQueueSummary();

  // The clock of entry names, in seconds since 1970.
  std::function<std::int64_t()> now = NowSeconds;

 private:
  const std::string& uploadDir() const;
  // `kind` "error" shows a failure's line as one.
  void WriteJournal(const std::string& text, const std::string& kind = {});
  // An entry was added: counted, and marked on its card when the history has sent it before.
  void NoteAdded(const std::string& entryName, std::uint64_t size, const std::string& sha256);
  void NoteRefused(PreviewFailure failure);
  void ReportAdded(const AddTally& tally);
  // Marks, from a thread of its own, the restored entries the history has sent before.
  void ScanRestoredForSentBefore(std::vector<RestoredImage> images);

  Services& services_;
  QueueBook book_;
  std::string sendingEntry_;  // the entry the worker is sending; its card cannot be deleted
  QueueState adding_;
  AddTally* tally_ = nullptr;  // the innermost folder being added, if any
  std::unique_ptr<SentBeforeScan> sentBeforeScan_;
};

}  // namespace ostrel
