/*
 * Builds the main window over sandbox paths and lets a test play its UI thread. Posted messages
 * are handled only when the test drains them, so waiting for an answer means sleeping and draining
 * in turn. Journal checks read the file on disk.
 */
#include "dlg_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "auth/auth_controller.h"
#include "journal/journal.h"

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
  // Destroys the old window before the new one is built on the same files; assignment alone would
  // overlap them.
  dlg.reset();
  dlg = std::make_unique<COstrelDlg>(SandboxPaths());
  dlg->Attach(&page, &shell);
}

void DlgFixture::FinishAuthorization() {
  // Gives up quietly after 30 s, leaving the caller's checks to notice.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (dlg->auth->Waiting() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DrainMessages();
  }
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
    // getline cuts at LF only, so a CRLF line still ends in CR.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos)
      texts.push_back(line.substr(tab + 1));
  }
  return texts;
}

}  // namespace ostrel::test
