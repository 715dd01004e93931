// The ways images come into the queue: the file dialog, a folder, a drop. Each ends in
// AddImageFile once per file, in the order of the listing or of the dropped list.
#include "loop/page.h"
#include "loop/shell.h"
#include "platform/files/directory_listing.h"
#include "platform/files/file_ops.h"
#include "queue/adding_loop.h"
#include "queue/queue_controller.h"

namespace ostrel {

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

int QueueController::OnAddFile(const ClickedElement*) {
  if (std::optional<std::string> file = services_.shell().ChooseImageFile())
    AddImageFile(*file);
  return 0;
}

int QueueController::OnAddFolder(const ClickedElement*) {
  if (std::optional<std::string> folder = services_.shell().ChooseFolder())
    AddImageFolder(*folder);
  return 0;
}

void QueueController::AddImageFolder(const std::string& folder) {
  const auto entries = ListDirectory(folder, ".jpg");
  if (!entries)
    return;
  std::vector<std::string> images;
  for (const DirectoryEntry& entry : *entries) {
    const std::string path = JoinPath(folder, entry.name);
    if (!entry.isFolder && WouldMakePreview(book_, path))
      images.push_back(path);
  }
  AddingLoop loop(adding_, uploadDir(), std::move(images));
  MessagePacer pacer(services_);
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.isFolder)
      AddImageFile(JoinPath(folder, entry.name));
    pacer.Step();
    if (services_.closing)
      break;
  }
}

void QueueController::AddDroppedFiles(const std::vector<std::string>& dropped) {
  std::vector<std::string> images;
  for (const std::string& path : dropped) {
    if (!IsFolderOrUnreadable(path) && WouldMakePreview(book_, path))
      images.push_back(path);
  }
  AddingLoop loop(adding_, uploadDir(), std::move(images));
  MessagePacer pacer(services_);
  // The closing flag stops only the message handling here, not the loop over the list.
  for (const std::string& path : dropped) {
    if (IsFolderOrUnreadable(path)) {
      AddImageFolder(path);
    } else {
      AddImageFile(path);
    }
    pacer.Step();
  }
}

}  // namespace ostrel
