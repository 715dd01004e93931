#include "dlg_fixture.h"

#include <fstream>
#include <sstream>

namespace ostrel::test {

void DlgFixture::SetUp() { MakeDlg(); }

AppPaths DlgFixture::SandboxPaths() const {
  AppPaths paths;
  paths.appDir = sandbox.Path("app");
  paths.appName = "ostrel";
  paths.designDir = paths.appDir + "/Design";
  paths.dataDir = sandbox.Path("data/TALVERMARK/ostrel");
  paths.logDir = paths.dataDir + "/Log";
  paths.uploadDir = paths.dataDir + "/Upload";
  paths.profileFile = sandbox.Path("config/TALVERMARK/ostrel.conf");
  paths.installationFile = paths.appDir + "/ostrel.ini";
  return paths;
}

void DlgFixture::MakeDlg() {
  dlg.reset();
  dlg = std::make_unique<COstrelDlg>(SandboxPaths());
  dlg->Attach(&page, &shell);
}

std::string DlgFixture::JournalBytes() const {
  std::ifstream in(dlg->journalPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace ostrel::test
