#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loop/messages.h"
#include "loop/services.h"
#include "platform/text/local_time.h"
#include "queue/queue_book.h"
#include "queue/queue_state.h"

namespace ostrel {

// The upload queue: adding images (a file, a folder, a drop), the restore at start, the
// actions on an entry's card, the worker's blocking and removing of cards, the summary.
class QueueController {
 public:
  // Creates the queue folder.
  explicit QueueController(Services& services);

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
  bool CreatePreviewFile(const std::string& imagePath, const std::string& entryName);
  void UpdateQueueSummary();

  // The clock of entry names, in seconds since 1970.
  std::function<std::int64_t()> now = NowSeconds;

 private:
  const std::string& uploadDir() const;
  // `kind` "error" shows a failure's line as one.
  void WriteJournal(const std::string& text, const std::string& kind = {});

  Services& services_;
  QueueBook book_;
  std::string sendingEntry_;  // the entry the worker is sending; its card cannot be deleted
  QueueState adding_;
};

}  // namespace ostrel
