#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_page.h"
#include "fake_shell.h"
#include "sandbox.h"
#include "ui/ostrel_dlg.h"

namespace ostrel::test {

// A main window over a sandbox: its data, profile and installation files all live in a
// fresh folder, and it talks to a FakePage and a FakeShell.
class DlgFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { dlg.reset(); }

  // Paths of the sandbox (also usable before the window is made).
  AppPaths SandboxPaths() const;
  // Makes the window (again); the installation file can be written first.
  void MakeDlg();
  // Handles every posted message, as the UI thread would.
  void DrainMessages() { dlg->DeliverPostedMessages(); }
  // Handles posted messages until the authorization under way has its answer.
  void FinishAuthorization();
  // The journal file's bytes.
  std::string JournalBytes() const;
  // The journal's texts, oldest first, without their time stamps.
  std::vector<std::string> JournalTexts() const;

  Sandbox sandbox;
  FakePage page;
  FakeShell shell;
  std::unique_ptr<COstrelDlg> dlg;
};

}  // namespace ostrel::test
