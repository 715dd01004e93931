// Placeholder bodies until the journal lands.
#include "ui/ostrel_dlg.h"

namespace ostrel {
void COstrelDlg::WriteJournal(const std::string&) {}
void COstrelDlg::LoadJournalTail() {}
int COstrelDlg::OnJournalText(const WindowMessage&) { return 0; }
}  // namespace ostrel
