// Placeholder bodies until the upload engine lands.
#include "ui/ostrel_dlg.h"

namespace ostrel {
int COstrelDlg::OnStartUpload(const ClickedElement*) { return 0; }
int COstrelDlg::StopUploadWorker() { return 0; }
int COstrelDlg::OnUploadFinished(const WindowMessage&) { return StopUploadWorker(); }
int COstrelDlg::OnUploadProgress(const WindowMessage&) { return 0; }
bool COstrelDlg::WorkerExists() const { return upload.run != nullptr; }
}  // namespace ostrel
