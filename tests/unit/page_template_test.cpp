/*
 * Fills templates from the form's fields and compares the whole result, so both the replaced
 * values and the text left alone are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/settings_form.h"
#include "dlg_fixture.h"
#include "journal/journal.h"

namespace ostrel::test {
namespace {

using PageTemplateTest = DlgFixture;

TEST_F(PageTemplateTest, EachPlaceholderIsFilledOnceAndAValueIsNeverScannedAgain) {
  struct Row {
    const char* login;
    const char* password;
    const char* server;
    const char* templateText;
    const char* filled;
  };
  // Values that look like placeholders show that filling is a single pass. "$Log" and "Name$" even
  // join into "$LogName$", which stays as text. In "$$auth_login$$" the outer signs belong to no
  // placeholder and remain, giving "$ann$". A name without its closing sign is copied unchanged.
  const Row rows[] = {
      {"$auth_pass$", "secret", "", "<input value=\"$auth_login$\">",
       "<input value=\"$auth_pass$\">"},
      {"ann", "$auth_login$", "", "$auth_pass$", "$auth_login$"},
      {"ann", "pw", "http://a/$auth_pass$", "$auth_url$|$auth_login$", "http://a/$auth_pass$|ann"},
      {"$Log", "Name$", "", "$auth_login$$auth_pass$", "$LogName$"},
      {"ann", "pw", "", "$$auth_login$$", "$ann$"},
      {"<\"&'>", "pw", "", "$auth_login$", "&lt;&quot;&amp;&#39;&gt;"},
      {"ann", "pw", "", "$auth_login", "$auth_login"},
  };
  for (const Row& row : rows) {
    dlg->form->authLogin = row.login;
    dlg->form->authPassword = row.password;
    dlg->form->authServer = row.server;
    EXPECT_EQ(dlg->FillTemplate(row.templateText), row.filled) << row.templateText;
  }
}

TEST_F(PageTemplateTest, TheSettingsAndTheJournalNameFillTheirPlaceholders) {
  // The flags are numbers in the form but words in the page: 1 becomes CHECKED and 0 UNCHECKED.
  dlg->form->saveLoginPassword = 1;
  dlg->form->settings.ftpPassive = 0;
  dlg->form->settings.useHttp = 1;
  dlg->form->settings.lastLogRecordsText = "7";
  EXPECT_EQ(dlg->FillTemplate("$auth_store$ $ftp_passive$ $use_http$ $LastLogRecords$"),
            "CHECKED UNCHECKED CHECKED 7");
  EXPECT_EQ(dlg->FillTemplate("$LogName$"), dlg->journal->path);
}

}  // namespace
}  // namespace ostrel::test
