#include "dlg_fixture.h"
#include "journal/journal.h"

#include <fstream>
#include <sstream>

namespace ostrel::test {

void DlgFixture::SetUp() {
  MakeDlg();
}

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
  std::ifstream in(dlg->journal->path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> DlgFixture::JournalTexts() const {
  std::vector<std::string> texts;
  std::istringstream journal(JournalBytes());
  for (std::string line; std::getline(journal, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos)
      texts.push_back(line.substr(tab + 1));
  }
  return texts;
}

}  // namespace ostrel::test
