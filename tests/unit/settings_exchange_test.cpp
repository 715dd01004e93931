/*
 * Checks how settings travel between the profile file, the form's fields and the page. A new
 * dialog reads the installation file and the profile; DoDataExchange then moves values between
 * fields and elements, its argument giving the direction. OnSaveConfig joins the steps: it reads
 * the page, normalises, writes the profile and shows the result. Tests therefore write files
 * before making the dialog, and add elements before exchanging.
 */
#include <gtest/gtest.h>

#include "app/settings_form.h"
#include "dlg_fixture.h"
#include "journal/journal.h"

namespace ostrel::test {
namespace {

// Relative to the sandbox, and the same file the dialog opens as its profile.
constexpr char kProfile[] = "config/TALVERMARK/ostrel.conf";

class SettingsTest : public DlgFixture {
 protected:
  void SetUp() override {
    // Written before the base set-up, which makes the dialog; a later write would not reach the
    // fields already loaded.
    sandbox.WriteFile("app/ostrel.ini",
                      "[installation]\ndefaultAuthServer=http://auth.test/\n"
                      "serviceCredential=client:key\nserviceCodePage=windows-1251\n");
    DlgFixture::SetUp();
  }

  void MakeDlgWithProfile(const std::string& keyFile) {
    // The values are read when a dialog is made, so the file is replaced first and a second dialog
    // takes the place of the first.
    sandbox.WriteFile(kProfile, keyFile);
    MakeDlg();
  }

  void AddForm() {
    for (const char* id : {"authLogin", "authPassword", "authServer", "authStatus",
                           "ConfigLastLogRecords", "LastLogRecords"}) {
      page.Add(id);
    }
    for (const char* id : {"saveLoginPassword", "ftp_passive", "use_http"}) {
      // An element counts as a check box only once its state is set, so these need a value where
      // the text elements do not.
      page.Add(id).checkState = 0;
    }
  }
};

TEST_F(SettingsTest, AnEmptyProfileGivesTheDefaults) {
  EXPECT_EQ(dlg->form->installation.serviceCredential, "client:key");
  EXPECT_EQ(dlg->form->authServer, "http://auth.test/");
  EXPECT_EQ(dlg->form->authLogin, "");
  EXPECT_EQ(dlg->form->authPassword, "");
  EXPECT_EQ(dlg->form->saveLoginPassword, 0);
  EXPECT_EQ(dlg->form->settings.useHttp, 0);
  // Passive FTP is the one switch that is on by default.
  EXPECT_EQ(dlg->form->settings.ftpPassive, 1);
  EXPECT_EQ(dlg->form->settings.lastLogRecords, 10);
  EXPECT_EQ(dlg->form->settings.lastLogRecordsText, "10");
}

TEST_F(SettingsTest, StoredValuesAreTakenAsStored) {
  // Loading does not normalise: a stored key5=0 stays 0, although saving would turn it into 10.
  MakeDlgWithProfile(
      "[sect1]\nkey1=ann\nkey2=legacy-secret\nkey3=1\nkey4=http://other/\nkey5=0\n"
      "key6=0\nkey7=1\n");
  EXPECT_EQ(dlg->form->authLogin, "ann");
  EXPECT_EQ(dlg->form->authPassword, "legacy-secret");
  EXPECT_EQ(dlg->form->saveLoginPassword, 1);
  EXPECT_EQ(dlg->form->authServer, "http://other/");
  EXPECT_EQ(dlg->form->settings.lastLogRecords, 0);
  EXPECT_EQ(dlg->form->settings.lastLogRecordsText, "0");
  EXPECT_EQ(dlg->form->settings.ftpPassive, 0);
  EXPECT_EQ(dlg->form->settings.useHttp, 1);
}

TEST_F(SettingsTest, LoginAndPasswordAreReadOnlyWhenKey3IsExactlyOne) {
  // The values 2 and 3 show that being nonzero is not enough, even with a login and password in
  // the file.
  for (const char* key3 : {"0", "2", "3"}) {
    MakeDlgWithProfile(std::string("[sect1]\nkey1=ann\nkey2=pw\nkey3=") + key3 + "\n");
    EXPECT_EQ(dlg->form->authLogin, "") << key3;
    EXPECT_EQ(dlg->form->authPassword, "") << key3;
  }
}

TEST_F(SettingsTest, UnreadableValuesGiveTheirDefaults) {
  // The whole text must be an integer: 1.5 is not read as 1, and an empty key6 gives the default
  // 1, not 0.
  MakeDlgWithProfile("[sect1]\nkey3=yes\nkey5=abc\nkey6=\nkey7=1.5\n");
  EXPECT_EQ(dlg->form->saveLoginPassword, 0);
  EXPECT_EQ(dlg->form->settings.lastLogRecords, 10);
  EXPECT_EQ(dlg->form->settings.ftpPassive, 1);
  EXPECT_EQ(dlg->form->settings.useHttp, 0);
}

TEST_F(SettingsTest, ExchangeWritesAndReadsTheEightBindings) {
  AddForm();
  dlg->form->authLogin = "ann";
  dlg->form->authPassword = "pw";
  dlg->form->authServer = "http://a/";
  // An odd value on purpose: the state is carried over as a number, not reduced to 0 or 1.
  dlg->form->saveLoginPassword = 3;
  // The status goes out as text, so its tags arrive as characters and not as markup.
  dlg->form->authStatus = "<b>ok</b>";
  dlg->form->settings.ftpPassive = 0;
  dlg->form->settings.useHttp = 1;
  dlg->form->settings.lastLogRecordsText = "12";
  // False copies the fields to the page; true, further down, copies the page back to the fields.
  dlg->form->DoDataExchange(false);
  EXPECT_EQ(page.elements["authLogin"].value, "ann");
  EXPECT_EQ(page.elements["authPassword"].value, "pw");
  EXPECT_EQ(page.elements["authServer"].value, "http://a/");
  EXPECT_EQ(page.elements["saveLoginPassword"].checkState, 3);
  EXPECT_EQ(page.elements["authStatus"].innerText, "<b>ok</b>");
  EXPECT_EQ(page.elements["ftp_passive"].checkState, 0);
  EXPECT_EQ(page.elements["use_http"].checkState, 1);
  EXPECT_EQ(page.elements["ConfigLastLogRecords"].value, "12");

  page.elements["authLogin"].value = "bob";
  page.elements["authStatus"].innerText = "status";
  page.elements["ftp_passive"].checkState = 2;
  page.elements.erase("authPassword");           // a missing value reads as empty
  page.elements["use_http"].checkState.reset();  // no check box: the field stays
  page.elements.erase("saveLoginPassword");      // missing check box: the field stays
  // Missing elements differ by kind: a text field becomes empty, while a check box field keeps its
  // former value.
  dlg->form->DoDataExchange(true);
  EXPECT_EQ(dlg->form->authLogin, "bob");
  EXPECT_EQ(dlg->form->authPassword, "");
  EXPECT_EQ(dlg->form->authStatus, "status");
  EXPECT_EQ(dlg->form->settings.ftpPassive, 2);
  EXPECT_EQ(dlg->form->settings.useHttp, 1);
  EXPECT_EQ(dlg->form->saveLoginPassword, 3);
}

TEST_F(SettingsTest, ExchangeWithoutADocumentDoesNothing) {
  AddForm();
  page.hasDocument = false;
  // The element's value is empty, so a read that went ahead would wipe this login.
  dlg->form->authLogin = "ann";
  dlg->form->DoDataExchange(true);
  EXPECT_EQ(dlg->form->authLogin, "ann");
}

TEST_F(SettingsTest, SaveNormalisesStoresAndShowsTheJournalAgain) {
  AddForm();
  // Gives the journal something to show; the scripts are then cleared so that only the call made
  // by the save is counted.
  dlg->journal->WriteJournal("запись");
  page.scripts.clear();
  page.elements["authServer"].value = "Auth.Example\\login";
  page.elements["ConfigLastLogRecords"].value = " 7";
  page.elements["ftp_passive"].checkState = 0;
  page.elements["use_http"].checkState = 1;
  page.elements["saveLoginPassword"].checkState = 1;
  page.elements["authLogin"].value = "bob";

  EXPECT_EQ(dlg->form->OnSaveConfig(nullptr), 0);

  // The normalised address goes back into the page as well, so the user sees what was stored.
  EXPECT_EQ(page.elements["authServer"].value, "http://Auth.Example/login/");
  EXPECT_EQ(page.elements["ConfigLastLogRecords"].value, "7");
  EXPECT_EQ(page.elements["LastLogRecords"].innerHtml, "7");
  EXPECT_EQ(dlg->form->settings.lastLogRecords, 7);
  // A separate Profile reads the file from disk, and the fallback -1 tells a key that was never
  // written from a stored 0.
  Profile stored(SandboxPaths().profileFile);
  EXPECT_EQ(stored.ReadString("key4", ""), "http://Auth.Example/login/");
  EXPECT_EQ(stored.ReadInt("key5", -1), 7);
  EXPECT_EQ(stored.ReadInt("key6", -1), 0);
  EXPECT_EQ(stored.ReadInt("key7", -1), 1);
  // The login keys wait for the next authorization.
  const std::string keyFile = sandbox.ReadFile(kProfile);
  for (const char* key : {"key1", "key2", "key3"}) {
    EXPECT_EQ(keyFile.find(key), std::string::npos) << key;
  }
  ASSERT_EQ(page.CallsOf("AppendLog").size(), 1u);
  // A depth of zero with a maximum of at least one means the wait cursor was shown and then taken
  // down again.
  EXPECT_EQ(shell.waitCursorDepth, 0);
  EXPECT_GE(shell.maxWaitCursorDepth, 1);
}

TEST_F(SettingsTest, SavingAnUnusableNumberStoresTen) {
  // Starting from a stored 0 proves that the 10 was written by the save.
  MakeDlgWithProfile("[sect1]\nkey5=0\n");
  AddForm();
  page.elements["ConfigLastLogRecords"].value = "abc";
  dlg->form->OnSaveConfig(nullptr);
  EXPECT_EQ(Profile(SandboxPaths().profileFile).ReadInt("key5", -1), 10);
  EXPECT_EQ(page.elements["LastLogRecords"].innerHtml, "10");
}

}  // namespace
}  // namespace ostrel::test
