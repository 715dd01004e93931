// The authorization: one synchronous GET on the UI thread with the login and password, and
// the reading of the upload target out of its reply.
#include <cctype>
#include <exception>
#include <variant>

#include "auth/auth_url.h"
#include "auth/base64.h"
#include "auth/reply_scan.h"
#include "platform/net/http_client.h"
#include "platform/text/code_page.h"
#include "platform/text/one_line.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {

namespace {

constexpr char kUserAgent[] = "rt-courier User Agent v1.5";

bool IsText(const std::optional<std::string>& contentType) {
  if (!contentType || contentType->size() < 5)
    return false;
  std::string lead = contentType->substr(0, 5);
  for (char& c : lead)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lead == "text/";
}

// The body of a text reply in UTF-8, read in its declared charset or else in the service's
// code page; empty for any other reply. The whole body is converted at once, so a character
// is never cut where the network split the body.
std::string ReplyText(const HttpGetReply& reply, const std::string& codePage) {
  if (!IsText(reply.contentType))
    return {};
  if (const auto charset = ContentTypeCharset(*reply.contentType)) {
    if (auto text = FromCodePage(reply.body, *charset))
      return *text;
  }
  return FromCodePage(reply.body, codePage).value_or(reply.body);
}

HttpGetRequest AuthorizationRequest(const COstrelDlg& dlg) {
  const std::string& codePage = dlg.installation.serviceCodePage;
  HttpGetRequest request;
  request.url = AuthorizationUrl(dlg.authServer, dlg.authLogin, dlg.authPassword, codePage);
  request.userAgent = kUserAgent;
  request.headers = {"Authorization: Basic " +
                     Base64Encode(dlg.installation.serviceCredential, codePage)};
  request.connectLimit = dlg.auth.connectLimit;
  request.noDataLimit = dlg.auth.noDataLimit;
  return request;
}

void SaveLoginData(COstrelDlg& dlg) {
  const bool store = dlg.saveLoginPassword == 1;
  dlg.profile.WriteString("key1", store ? dlg.authLogin : std::string());
  dlg.profile.WritePassword(store ? dlg.authPassword : std::string());
  dlg.profile.WriteInt("key3", dlg.saveLoginPassword);
}

// A failure that ends the authorization: the status, its journal line, the page.
void Report(COstrelDlg& dlg, const std::string& status) {
  dlg.authStatus = CrLfAndLfToSpace(status);
  dlg.WriteJournal(dlg.authStatus);
  dlg.DoDataExchange(false);
}

// A reply with status 200: its values go into the upload target whether or not they suffice.
void AcceptReply(COstrelDlg& dlg, const std::string& body) {
  dlg.auth.target = ReadUploadTarget(body, dlg.installation.serviceCodePage);
  const bool success = AuthorizationSucceeded(dlg.auth.target);
  if (success) {
    dlg.authStatus = "Авторизация прошла успешно. Номер альбома: " + dlg.auth.target.aid;
  } else {
    const std::string error = ReadErrorText(body);
    dlg.authStatus = "Ошибка авторизации: " + (error.empty() ? "Нет данных от сервера" : error);
  }
  // The page shows the status with its line breaks; the journal gets it on one line.
  dlg.DoDataExchange(false);
  dlg.authStatus = CrLfAndLfToSpace(dlg.authStatus);
  dlg.WriteJournal(dlg.authStatus);
  if (success)
    dlg.page().Click("Files");
}

void Authorize(COstrelDlg& dlg, const ClickedElement* element) {
  if (dlg.WorkerExists()) {
    dlg.authStatus = "Процесс загрузки уже работает.";
    dlg.DoDataExchange(false);
    dlg.WriteJournal(dlg.authStatus);
    return;
  }
  dlg.WriteJournal("Начинаем процедуру авторизации");
  dlg.auth.target = {};
  dlg.DoDataExchange(true);
  if (dlg.authServer.empty()) {
    Report(dlg, "Ошибка авторизации: Имя сервера авторизации не может быть пустыми!");
    return;
  }
  if (dlg.authLogin.empty() || dlg.authPassword.empty()) {
    if (element) {
      Report(dlg, "Ошибка авторизации: Логин и пароль не могут быть пустыми!");
    } else {
      // Before an upload: no journal line here, the upload start writes its own.
      dlg.authStatus = "Укажите логин и пароль...";
      dlg.DoDataExchange(false);
    }
    return;
  }
  dlg.WriteJournal("Сервер авторизации: \"" + dlg.authServer);
  const HttpGetRequest request = AuthorizationRequest(dlg);
  SaveLoginData(dlg);

  const auto result = HttpGet(request);
  if (const auto* failure = std::get_if<HttpClientFailure>(&result)) {
    Report(dlg, "Ошибка при автоирзации: " + std::to_string(failure->clientError) + ", " +
                    std::to_string(failure->systemError) + ", " + failure->message);
    return;
  }
  const auto& reply = std::get<HttpGetReply>(result);
  const std::string body = ReplyText(reply, dlg.installation.serviceCodePage);
  if (reply.status != 200) {
    Report(dlg, "Сбой при авторизации: " + std::to_string(reply.status) + ", " + reply.reason +
                    " -- " + body);
    return;
  }
  AcceptReply(dlg, body);
}

}  // namespace

int COstrelDlg::OnGoAuth(const ClickedElement* element) {
  WaitCursor wait(shell());
  try {
    Authorize(*this, element);
  } catch (const std::exception& e) {
    Report(*this, std::string("Ошибка при автоирзации: 0, 0, ") + e.what());
  }
  return 0;
}

}  // namespace ostrel
