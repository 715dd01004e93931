// The authorization: one synchronous GET on the UI thread with the login and password, and
// the reading of the upload target out of its reply.
#include "auth/auth_controller.h"

#include <exception>
#include <variant>

#include "app/settings_form.h"
#include "auth/auth_url.h"
#include "auth/base64.h"
#include "auth/reply_scan.h"
#include "journal/journal.h"
#include "loop/page.h"
#include "loop/shell.h"
#include "platform/net/http_client.h"
#include "platform/text/code_page.h"
#include "platform/text/one_line.h"

namespace ostrel {

namespace {

// The body of a text reply in UTF-8 (see DecodeReplyText); empty for any other reply. The
// whole body is converted at once, so a character is never cut where the network split it.
std::string ReplyText(const HttpGetReply& reply, const std::string& codePage) {
  return IsTextReply(reply.contentType) ? DecodeReplyText(reply.contentType, reply.body, codePage)
                                        : std::string();
}

HttpGetRequest AuthorizationRequest(const SettingsForm& form, const AuthController& auth) {
  const std::string& codePage = form.installation.serviceCodePage;
  HttpGetRequest request;
  request.url = AuthorizationUrl(form.authServer, form.authLogin, form.authPassword, codePage);
  request.headers = {"Authorization: Basic " +
                     Base64Encode(form.installation.serviceCredential, codePage)};
  request.connectLimit = auth.connectLimit;
  request.noDataLimit = auth.noDataLimit;
  return request;
}

}  // namespace

AuthController::AuthController(Services& services, SettingsForm& form,
                               std::function<bool()> uploadRunning)
    : services_(services), form_(form), uploadRunning_(std::move(uploadRunning)) {}

void AuthController::WriteJournal(const std::string& text) {
  services_.journal().WriteJournal(text);
}

void AuthController::SaveLoginData() {
  const bool store = form_.saveLoginPassword == 1;
  form_.profile.WriteString("key1", store ? form_.authLogin : std::string());
  form_.profile.WritePassword(store ? form_.authPassword : std::string());
  form_.profile.WriteInt("key3", form_.saveLoginPassword);
}

// A failure that ends the authorization: the status, its journal line, the page.
void AuthController::Report(const std::string& status) {
  form_.authStatus = CrLfAndLfToSpace(status);
  WriteJournal(form_.authStatus);
  form_.DoDataExchange(false);
}

// A reply with status 200: its values go into the upload target whether or not they suffice.
void AuthController::AcceptReply(const std::string& body) {
  target = ReadUploadTarget(body, form_.installation.serviceCodePage);
  const bool success = TargetComplete(target, TargetUse::kAuthorization);
  if (success) {
    form_.authStatus = "Авторизация прошла успешно. Номер альбома: " + target.aid;
  } else {
    const std::string error = ReadErrorText(body);
    form_.authStatus = "Ошибка авторизации: " + (error.empty() ? "Нет данных от сервера" : error);
  }
  // The page shows the status with its line breaks; the journal gets it on one line.
  form_.DoDataExchange(false);
  form_.authStatus = CrLfAndLfToSpace(form_.authStatus);
  WriteJournal(form_.authStatus);
  if (success)
    services_.page().Click("Files");
}

void AuthController::Authorize(const ClickedElement* element) {
  if (uploadRunning_()) {
    form_.authStatus = "Процесс загрузки уже работает.";
    form_.DoDataExchange(false);
    WriteJournal(form_.authStatus);
    return;
  }
  WriteJournal("Начинаем процедуру авторизации");
  target = {};
  form_.DoDataExchange(true);
  if (form_.authServer.empty()) {
    Report("Ошибка авторизации: Имя сервера авторизации не может быть пустыми!");
    return;
  }
  if (form_.authLogin.empty() || form_.authPassword.empty()) {
    if (element) {
      Report("Ошибка авторизации: Логин и пароль не могут быть пустыми!");
    } else {
      // Before an upload: no journal line here, the upload start writes its own.
      form_.authStatus = "Укажите логин и пароль...";
      form_.DoDataExchange(false);
    }
    return;
  }
  WriteJournal("Сервер авторизации: \"" + form_.authServer);
  const HttpGetRequest request = AuthorizationRequest(form_, *this);
  SaveLoginData();

  const auto result = HttpGet(request);
  if (const auto* failure = std::get_if<HttpClientFailure>(&result)) {
    Report("Ошибка при автоирзации: " + std::to_string(failure->clientError) + ", " +
           std::to_string(failure->systemError) + ", " + failure->message);
    return;
  }
  const auto& reply = std::get<HttpGetReply>(result);
  const std::string body = ReplyText(reply, form_.installation.serviceCodePage);
  if (reply.status != 200) {
    Report("Сбой при авторизации: " + std::to_string(reply.status) + ", " + reply.reason + " -- " +
           body);
    return;
  }
  AcceptReply(body);
}

int AuthController::OnGoAuth(const ClickedElement* element) {
  WaitCursor wait(services_.shell());
  try {
    Authorize(element);
  } catch (const std::exception& e) {
    Report(std::string("Ошибка при автоирзации: 0, 0, ") + e.what());
  }
  return 0;
}

}  // namespace ostrel
