// Placeholder bodies until the authorization lands.
#include "ui/ostrel_dlg.h"

namespace ostrel {
int COstrelDlg::OnGoAuth(const ClickedElement*) { return 0; }
}  // namespace ostrel
