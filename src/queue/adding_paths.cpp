// The ways images come into the queue: the file dialog, a folder, a drop. Each ends in
// AddImageFile once per file, in the order of the listing or of the dropped list.
#include <sys/stat.h>

#include "platform/files/directory_listing.h"
#include "queue/adding_loop.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A path whose attributes cannot be read counts as a folder, whose listing then finds nothing.
bool IsFolderOrUnreadable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode);
}

}  // namespace

int COstrelDlg::OnAddFile(const ClickedElement*) {
  if (std::optional<std::string> file = shell().ChooseImageFile())
    AddImageFile(*file);
  return 0;
}

int COstrelDlg::OnAddFolder(const ClickedElement*) {
  if (std::optional<std::string> folder = shell().ChooseFolder())
    AddImageFolder(*folder);
  return 0;
}

void COstrelDlg::AddImageFolder(const std::string& folder) {
  const auto entries = ListDirectory(folder, ".jpg");
  if (!entries)
    return;
  std::vector<std::string> images;
  for (const DirectoryEntry& entry : *entries) {
    const std::string path = JoinPath(folder, entry.name);
    if (!entry.isFolder && WouldMakePreview(*this, path))
      images.push_back(path);
  }
  AddingLoop loop(queue, paths.uploadDir, std::move(images));
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.isFolder)
      AddImageFile(JoinPath(folder, entry.name));
    HandleWaitingMessages(*this);
    if (closing)
      break;
  }
}

void COstrelDlg::AddDroppedFiles(const std::vector<std::string>& dropped) {
  std::vector<std::string> images;
  for (const std::string& path : dropped) {
    if (!IsFolderOrUnreadable(path) && WouldMakePreview(*this, path))
      images.push_back(path);
  }
  AddingLoop loop(queue, paths.uploadDir, std::move(images));
  // The closing flag stops only the message handling here, not the loop over the list.
  for (const std::string& path : dropped) {
    if (IsFolderOrUnreadable(path)) {
      AddImageFolder(path);
    } else {
      AddImageFile(path);
    }
    HandleWaitingMessages(*this);
  }
}

}  // namespace ostrel
