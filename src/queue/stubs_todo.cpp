// Placeholder bodies until the queue lands.
#include "ui/ostrel_dlg.h"

namespace ostrel {
// The bodies here leave their parameters unnamed, so nothing reads the arguments and no
// unused-parameter warning arises.
void COstrelDlg::AddImageFile(const std::string&) {}
void COstrelDlg::RestoreQueue() {}
// The handlers with an int result return 0 without looking at the element, so a null pointer is
// never dereferenced.
int COstrelDlg::OnAddFile(const ClickedElement*) { return 0; }
int COstrelDlg::OnAddFolder(const ClickedElement*) { return 0; }
void COstrelDlg::AddImageFolder(const std::string&) {}
void COstrelDlg::AddDroppedFiles(const std::vector<std::string>&) {}
int COstrelDlg::OnDeleteImage(const ClickedElement*) { return 0; }
int COstrelDlg::OnZoomButton(const ClickedElement*) { return 0; }
int COstrelDlg::OnImagePreview(const ClickedElement*) { return 0; }
int COstrelDlg::OnShellFile(const ClickedElement*) { return 0; }
int COstrelDlg::OnRemoveImage(const WindowMessage&) { return 0; }
int COstrelDlg::OnBlockImage(const WindowMessage&) { return 0; }
// Answers false for every image, as no preview file is written.
bool COstrelDlg::CreatePreviewFile(const std::string&, const std::string&) { return false; }
void COstrelDlg::UpdateQueueSummary() {}
}  // namespace ostrel
