#include "queue/adding_loop.h"

#include <algorithm>
#include <thread>

#include "platform/files/directory_listing.h"
#include "platform/text/ascii.h"
#include "queue/queue_text.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {

AddingLoop::AddingLoop(QueueState& state, const std::string& uploadDir,
                       std::vector<std::string> images)
    : state_(state) {
  // One image gains nothing from the pool.
  if (images.size() < 2)
    return;
  if (!state_.pool)
    state_.pool = std::make_unique<PreviewPool>(std::thread::hardware_concurrency());
  batch_.emplace(*state_.pool, uploadDir, std::move(images));
  state_.batches.push_back(&*batch_);
}

AddingLoop::~AddingLoop() {
  if (batch_)
    std::erase(state_.batches, &*batch_);
}

std::optional<PreparedPreview> TakePreparedPreview(QueueState& state, const std::string& image) {
  for (auto it = state.batches.rbegin(); it != state.batches.rend(); ++it) {
    if (auto preview = (*it)->Take(image))
      return preview;
  }
  return std::nullopt;
}

void HandleWaitingMessages(COstrelDlg& dlg) {
  while (!dlg.closing && dlg.shell().MessageWaiting())
    dlg.shell().HandleOneMessage();
}

bool WouldMakePreview(const COstrelDlg& dlg, const std::string& path) {
  const std::string lower = LowerAscii(path);
  return HasExtension(lower, ".jpg") &&
         std::find(dlg.queueList.begin(), dlg.queueList.end(), lower) == dlg.queueList.end();
}

}  // namespace ostrel
