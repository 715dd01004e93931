#pragma once

#include <string>
#include <vector>

#include "auth/auth_controller.h"
#include "dlg_fixture.h"
#include "local_service.h"

namespace ostrel::test {

// A main window whose installation file points at a fresh local service, with a page that
// holds the authorization form filled in with the demo account.
class AuthFixture : public DlgFixture {
 protected:
  void SetUp() override {
    sandbox.WriteFile("app/ostrel.ini", service.InstallationText());
    DlgFixture::SetUp();
    Form("demo", "demo");
    page.Add("saveLoginPassword").checkState = 1;
    page.Add("authStatus");
    page.Add("Files");
  }

  void Form(const std::string& login, const std::string& password, const std::string& server = {}) {
    page.Add("authLogin").value = login;
    page.Add("authPassword").value = password;
    page.Add("authServer").value = server.empty() ? service.AuthServer() : server;
  }

  // A click on "GoAuth".
  void Click() {
    ClickedElement element;
    element.id = "GoAuth";
    dlg->auth->OnGoAuth(&element);
    FinishAuthorization();
  }

  // uid, aid, ftpHost, ftpPort, ftpLogin, ftpPassword, httpUrl, httpAuthorization
  static std::vector<std::string> Fields(const UploadTarget& t) {
    return {t.uid,      t.aid,         t.ftpHost, t.ftpPort,
            t.ftpLogin, t.ftpPassword, t.httpUrl, t.httpAuthorization};
  }

  std::string Status() { return page.elements["authStatus"].innerText; }
  int FilesClicks() { return page.elements["Files"].clicks; }

  LocalService service;
};

}  // namespace ostrel::test
