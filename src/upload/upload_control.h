#pragma once

namespace ostrel {

class COstrelDlg;

// Starts a run's worker over the current upload target (the part of the start button's
// handler after its authorization and target checks), switches the page's buttons and shows
// the progress display. False, with the reason in the journal, when no worker could start.
bool StartUploadRun(COstrelDlg& dlg);

}  // namespace ostrel
