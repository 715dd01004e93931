#include "upload/http_transport.h"

#include "platform/files/system_error.h"
#include "platform/image/content_sniffer.h"
#include "platform/net/http_upload.h"
#include "platform/net/internet_error.h"
#include "platform/text/code_page.h"
#include "platform/text/one_line.h"
#include "upload/run_state.h"
#include "upload/upload_failure.h"
#include "upload/worker_channel.h"

namespace ostrel {

namespace {

constexpr const char* kUserAgent = "rt-courier User Agent v1.5";

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
      return false;
  }
  return true;
}

// The charset parameter of a Content-Type value; empty when it declares none.
std::string DeclaredCharset(const std::string& contentType) {
  std::string lower;
  for (char c : contentType)
    lower += LowerAscii(c);
  const auto at = lower.find("charset=");
  if (at == std::string::npos)
    return {};
  std::string charset = contentType.substr(at + 8);
  charset = charset.substr(0, charset.find_first_of("; \t"));
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
    charset = charset.substr(1, charset.size() - 2);
  }
  return charset;
}

}  // namespace

std::string RejectionText(long status, const std::string& reason, const std::string& replyText) {
  if (status != 200) {
    return CrLfToSpace("Сбой при загрузке: " + std::to_string(status) + ", " + reason + " -- " +
                       replyText);
  }
  if (replyText.compare(0, 2, "OK") != 0)
    return CrLfToSpace("Сбой при загрузке, " + replyText);
  return {};
}

HttpTransport::HttpTransport(WorkerChannel& channel, const UploadTarget& target,
                             std::string codePage, std::chrono::seconds noDataLimit)
    : channel_(channel),
      target_(target),
      codePage_(std::move(codePage)),
      noDataLimit_(noDataLimit),
      sniffer_(std::make_unique<ContentSniffer>()) {}

HttpTransport::~HttpTransport() = default;

void HttpTransport::Send(const EntryUpload& entry) {
  if (channel_.StopRequested())
    throw SystemFailure(0);
  const auto fileName = [this](const std::string& path) {
    return ToCodePage(path, codePage_).value_or(path);
  };
  HttpUploadRequest request;
  request.url = target_.httpUrl;
  request.userAgent = kUserAgent;
  request.headers = {"Authorization: " + target_.httpAuthorization,
                     "Expect:", "Cache-Control: no-cache", "Pragma: no-cache"};
  request.parts = {
      {"IMAGE", entry.imagePath, fileName(entry.imagePath), sniffer_->TypeOfFile(entry.imagePath)},
      {"DESCRIPTOR", entry.descriptorPath, fileName(entry.descriptorPath),
       sniffer_->TypeOfFile(entry.descriptorPath)},
  };

  HttpUploader uploader(
      {&channel_.run().sockets(), [this] { return channel_.StopRequested(); }, noDataLimit_});
  const HttpReply reply = uploader.Post(request);
  if (reply.stopped)
    throw SystemFailure(0);
  if (reply.curlCode != 0) {
    const int systemNumber = reply.localErrno != 0 ? SystemErrorNumber(reply.localErrno)
                                                   : InternetErrorFromCurl(reply.curlCode);
    throw HttpUploadFailure(reply.curlCode, systemNumber, CurlResultText(reply.curlCode),
                            reply.statusLine);
  }
  const std::string replyText = StartsWithNoCase(reply.contentType, "text/")
                                    ? ReplyText(reply.contentType, reply.body)
                                    : std::string();
  if (const std::string rejection =
          RejectionText(reply.status, ReplyText(reply.contentType, reply.reason), replyText);
      !rejection.empty()) {
    channel_.PostJournal(rejection);
    channel_.WaitForUi();
    throw SystemFailure(0);
  }
}

std::string HttpTransport::ReplyText(const std::string& contentType,
                                     const std::string& bytes) const {
  const std::string text = bytes.substr(0, bytes.find('\0'));
  const std::string declared = DeclaredCharset(contentType);
  if (!declared.empty()) {
    if (auto decoded = FromCodePage(text, declared))
      return *decoded;
  }
  return FromCodePage(text, codePage_).value_or(text);
}

}  // namespace ostrel
