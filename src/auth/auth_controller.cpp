// The authorization: one GET with the login and password on a thread of its own, and the
// reading of the upload target out of its reply on the UI thread.
#include "auth/auth_controller.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <variant>

#include "app/settings_form.h"
#include "auth/auth_url.h"
#include "auth/base64.h"
#include "auth/reply_scan.h"
#include "journal/journal.h"
#include "loop/failure_kind.h"
#include "loop/message_queue.h"
#include "loop/page.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/net/http_client.h"
#include "platform/net/socket_registry.h"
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
  request.overallLimit = auth.overallLimit;
  return request;
}

// A reply that is not 200: the server turned the login away, or failed.
FailureKind KindOfStatus(long status) {
  return status == 401 || status == 403 ? FailureKind::kLoginRefused : FailureKind::kServerError;
}

}  // namespace

// One request and its answer, shared by the UI side and the request's thread. The thread
// writes `result` before it posts its message; the UI side reads it after the message.
struct AuthController::Request {
  std::uint64_t id = 0;
  HttpGetRequest http;
  SocketRegistry sockets;
  std::atomic<bool> cancelled{false};
  std::variant<HttpGetReply, HttpClientFailure> result;
};

AuthController::AuthController(Services& services, SettingsForm& form,
                               std::function<bool()> uploadRunning)
    : services_(services), form_(form), uploadRunning_(std::move(uploadRunning)) {}

AuthController::~AuthController() {
  EndRequest();
}

void AuthController::WriteJournal(const std::string& text, const std::string& kind) {
  services_.journal().WriteJournal(text, kind);
}

void AuthController::SaveLoginData() {
  const bool store = form_.saveLoginPassword == 1;
  form_.profile.WriteString("key1", store ? form_.authLogin : std::string());
  form_.profile.WritePassword(store ? form_.authPassword : std::string());
  form_.profile.WriteInt("key3", form_.saveLoginPassword);
}

void AuthController::Report(const std::string& status, std::optional<FailureKind> kind) {
  lastFailure = kind;
  form_.authStatus = CrLfAndLfToSpace(status);
  WriteJournal(form_.authStatus, "error");
  form_.DoDataExchange(false);
  Page& page = services_.page();
  PageCall(page, SetStatusKindCall("error"));
  PageCall(page, kind ? ShowFailureHelpCall(FailureKindId(*kind), FailureAdvice(*kind))
                      : ShowFailureHelpCall("", ""));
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
  WriteJournal(form_.authStatus, success ? "success" : "error");
  Page& page = services_.page();
  PageCall(page, SetStatusKindCall(success ? "success" : "error"));
  if (success) {
    page.Click("Files");
  } else {
    const FailureKind kind = FailureKind::kLoginRefused;
    lastFailure = kind;
    PageCall(page, ShowFailureHelpCall(FailureKindId(kind), FailureAdvice(kind)));
  }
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
  lastFailure.reset();
  form_.DoDataExchange(true);
  if (form_.authServer.empty()) {
    Report("Ошибка авторизации: Имя сервера авторизации не может быть пустыми!", std::nullopt);
    return;
  }
  if (form_.authLogin.empty() || form_.authPassword.empty()) {
    if (element) {
      Report("Ошибка авторизации: Логин и пароль не могут быть пустыми!", std::nullopt);
    } else {
      // Before an upload: no journal line here, the upload start writes its own.
      form_.authStatus = "Укажите логин и пароль...";
      form_.DoDataExchange(false);
    }
    return;
  }
  WriteJournal("Сервер авторизации: \"" + form_.authServer);
  StartRequest();
}

void AuthController::StartRequest() {
  auto request = std::make_shared<Request>();
  request->id = ++lastRequestId_;
  request->http = AuthorizationRequest(form_, *this);
  request->http.sockets = &request->sockets;
  request->http.cancelled = [raw = request.get()] { return raw->cancelled.load(); };
  SaveLoginData();
  MessageQueue& messages = services_.messages();
  thread_ = std::thread([request, &messages] {
    // Nothing may leave the thread; a request that could not even be made is a failure.
    try {
      request->result = HttpGet(request->http);
    } catch (const std::exception& e) {
      request->result = HttpClientFailure{0, 0, e.what()};
    }
    try {
      messages.Post(AuthFinishedMessage{request->id});
    } catch (...) {
    }
  });
  request_ = std::move(request);
  SetBusy(true);
}

void AuthController::SetBusy(bool busy) {
  services_.shell().SetWaitCursor(busy);
  PageCall(services_.page(), SetBusyCall(busy));
}

int AuthController::OnAuthFinished(const AuthFinishedMessage& message) {
  if (!request_ || request_->id != message.requestId)
    return 0;
  if (thread_.joinable())
    thread_.join();
  const std::shared_ptr<Request> request = std::move(request_);
  SetBusy(false);
  try {
    TakeAnswer(*request);
  } catch (const std::exception& e) {
    Report(std::string("Ошибка при автоирзации: 0, 0, ") + e.what(), std::nullopt);
  }
  Finish();
  return 0;
}

void AuthController::TakeAnswer(const Request& request) {
  if (const auto* failure = std::get_if<HttpClientFailure>(&request.result)) {
    Report("Ошибка при автоирзации: " + std::to_string(failure->clientError) + ", " +
               std::to_string(failure->systemError) + ", " + failure->message,
           FailureKindOfNumber(failure->systemError));
    return;
  }
  const auto& reply = std::get<HttpGetReply>(request.result);
  const std::string body = ReplyText(reply, form_.installation.serviceCodePage);
  if (reply.status != 200) {
    Report("Сбой при авторизации: " + std::to_string(reply.status) + ", " + reply.reason + " -- " +
               body,
           KindOfStatus(reply.status));
    return;
  }
  AcceptReply(body);
}

// The authorization has ended: what waited for it goes on.
void AuthController::Finish() {
  std::function<void()> then = std::move(then_);
  then_ = nullptr;
  if (then)
    then();
}

int AuthController::OnGoAuth(const ClickedElement* element) {
  if (Waiting())
    return 0;
  try {
    Authorize(element);
  } catch (const std::exception& e) {
    Report(std::string("Ошибка при автоирзации: 0, 0, ") + e.what(), std::nullopt);
  }
  if (!Waiting())
    Finish();
  return 0;
}

void AuthController::AuthorizeBeforeUpload(std::function<void()> then) {
  if (Waiting())
    return;
  then_ = std::move(then);
  OnGoAuth(nullptr);
}

void AuthController::Cancel() {
  then_ = nullptr;
  if (EndRequest())
    SetBusy(false);
}

bool AuthController::EndRequest() {
  if (!request_)
    return false;
  request_->cancelled = true;
  request_->sockets.CutAll();
  if (thread_.joinable())
    thread_.join();
  request_.reset();
  return true;
}

}  // namespace ostrel
