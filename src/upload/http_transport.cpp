/*
 * Sends each entry as one multipart POST and turns the reply into an UploadOutcome. Open sets up
 * the uploader and must come before Send, which posts through it. Send sorts the result in a fixed
 * order: a stop first, then a transfer failure, and last the server's verdict, which RejectionText
 * reads from the status and the decoded body.
 */
#include "upload/http_transport.h"

#include "platform/files/system_error.h"
#include "platform/image/content_sniffer.h"
#include "platform/net/http_reply.h"
#include "platform/net/http_upload.h"
#include "platform/net/internet_error.h"
#include "platform/text/code_page.h"
#include "platform/text/one_line.h"
#include "upload/run_state.h"
#include "upload/worker_channel.h"

namespace ostrel {

std::string RejectionText(long status, const std::string& reason, const std::string& replyText) {
  if (status != 200) {
    return CrLfToSpace("Сбой при загрузке: " + std::to_string(status) + ", " + reason + " -- " +
                       replyText);
  }
  // Only the first two characters count, and case matters: "OK 12" is accepted, while "ok" and an
  // empty text are rejections.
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

UploadOutcome HttpTransport::Open() {
  uploader_ = std::make_unique<HttpUploader>(HttpUploader::Options{
      &channel_.run().sockets(), [this] { return channel_.StopRequested(); }, noDataLimit_});
  // posting_ is set only around Post, so the callback never reaches an entry after Send has
  // returned.
  uploader_->SetProgress([this](std::int64_t sent, std::int64_t total) {
    if (posting_ && posting_->progress)
      posting_->progress(static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total));
  });
  return UploadOutcome::Done();
}

UploadOutcome HttpTransport::Send(const EntryUpload& entry) {
  if (channel_.StopRequested())
    return UploadOutcome::Stopped();
  // The converted path is only the file name announced in the part; the file itself is given by
  // its unconverted path.
  const auto fileName = [this](const std::string& path) {
    return ToCodePage(path, codePage_).value_or(path);
  };
  HttpUploadRequest request;
  request.url = target_.httpUrl;
  // "Expect:" without a value makes curl leave that header out, so the body does not wait for a
  // "100 Continue" reply.
  request.headers = {"Authorization: " + target_.httpAuthorization,
                     "Expect:", "Cache-Control: no-cache", "Pragma: no-cache"};
  // Only the image part carries a feed, so descriptor bytes stay out of what the feed collects.
  request.parts = {
      {"IMAGE", entry.imagePath, fileName(entry.imagePath), sniffer_->TypeOfFile(entry.imagePath),
       entry.imageFeed},
      {"DESCRIPTOR", entry.descriptorPath, fileName(entry.descriptorPath),
       sniffer_->TypeOfFile(entry.descriptorPath)},
  };

  posting_ = &entry;
  const HttpReply reply = uploader_->Post(request);
  posting_ = nullptr;
  // Tested before the curl code, so a post cut short by a stop is not reported as a failure.
  if (reply.stopped)
    return UploadOutcome::Stopped();
  if (reply.curlCode != 0) {
    // A local error number says more than the curl code, so it wins when there is one.
    const int systemNumber = reply.localErrno != 0 ? SystemErrorNumber(reply.localErrno)
                                                   : InternetErrorFromCurl(reply.curlCode);
    return UploadOutcome::HttpClient(reply.curlCode, systemNumber, CurlResultText(reply.curlCode),
                                     reply.statusLine);
  }
  // The text ends at a zero byte, as a C string of it would.
  const std::string body = reply.body.substr(0, reply.body.find('\0'));
  // A body that is not text becomes empty, which RejectionText refuses even with status 200.
  const std::string replyText =
      IsTextReply(reply.contentType) ? DecodeReplyText(reply.contentType, body, codePage_) : "";
  const std::string rejection = RejectionText(
      reply.status, DecodeReplyText(reply.contentType, reply.reason, codePage_), replyText);
  return rejection.empty() ? UploadOutcome::Done() : UploadOutcome::Rejected(rejection);
}

}  // namespace ostrel
