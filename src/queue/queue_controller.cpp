/*
 * Ties the controller to the shared services: construction makes the upload folder, and the folder
 * path and journal lines go through those services on each call.
 */
#include "queue/queue_controller.h"

#include "app/paths.h"
#include "journal/journal.h"
#include "platform/files/fs.h"
#include "queue/sent_before_scan.h"

namespace ostrel {

QueueController::QueueController(Services& services) : services_(services) {
  MakeDirectories(uploadDir());
}

// Defined here, where SentBeforeScan is a complete type, because the unique_ptr member needs that
// to delete it.
QueueController::~QueueController() = default;

const std::string& QueueController::uploadDir() const {
  return services_.paths().uploadDir;
}

void QueueController::WriteJournal(const std::string& text, const std::string& kind) {
  services_.journal().WriteJournal(text, kind);
}

}  // namespace ostrel
