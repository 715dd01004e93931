#include "upload/ftp_transport.h"

#include "platform/files/system_error.h"
#include "platform/net/ftp_session.h"
#include "platform/net/internet_error.h"
#include "platform/text/code_page.h"
#include "platform/text/local_time.h"
#include "platform/text/text_number.h"
#include "upload/run_state.h"
#include "upload/upload_failure.h"
#include "upload/worker_channel.h"

namespace ostrel {

namespace {

constexpr int kDefaultFtpPort = 21;

// A failed step as the worker reports it; a step cut short by a stop is not reported.
void ThrowIfFailed(const FtpStep& step, const WorkerChannel& channel) {
  if (step.Ok())
    return;
  if (step.localErrno != 0)
    throw SystemFailure(SystemErrorNumber(step.localErrno));
  if (channel.StopRequested())
    throw SystemFailure(0);
  throw SystemFailure(InternetErrorFromCurl(step.curlCode), step.lastReply);
}

}  // namespace

int FtpPortNumber(const std::string& text) {
  const int port = ParseLeadingInt(text);
  return port == 0 ? kDefaultFtpPort : port;
}

std::string RunDirectoryName(long long seconds, const UploadTarget& target) {
  return std::to_string(seconds) + "_" + target.aid + "." + target.uid;
}

FtpTransport::FtpTransport(WorkerChannel& channel, const UploadTarget& target,
                           const std::atomic<int>& ftpPassive, std::string codePage,
                           std::chrono::seconds noDataLimit)
    : channel_(channel),
      target_(target),
      ftpPassive_(ftpPassive),
      codePage_(std::move(codePage)),
      noDataLimit_(noDataLimit) {}

FtpTransport::~FtpTransport() = default;

void FtpTransport::Open() {
  session_ = std::make_unique<FtpSession>(FtpSession::Options{
      &channel_.run().sockets(), [this] { return channel_.StopRequested(); }, noDataLimit_});
  if (!session_->Ready())
    throw SystemFailure(kInternetOutOfHandles);
  ThrowIfStopped();
  channel_.PostJournal("Устанавливаем соединение с сервером...");
  const FtpAccount account{ServerBytes(target_.ftpHost), FtpPortNumber(target_.ftpPort),
                           ServerBytes(target_.ftpLogin), ServerBytes(target_.ftpPassword)};
  ThrowIfFailed(session_->Login(account, ftpPassive_.load() != 0), channel_);
  ThrowIfStopped();
  const std::string directory = ServerBytes(RunDirectoryName(NowSeconds(), target_));
  ThrowIfFailed(session_->MakeDirectory(directory), channel_);
  ThrowIfStopped();
  ThrowIfFailed(session_->EnterDirectory(directory), channel_);
}

void FtpTransport::Send(const EntryUpload& entry) {
  const std::string base = ServerBytes(entry.remoteBaseName);
  ThrowIfFailed(session_->Store(entry.imagePath, base + ".jpg"), channel_);
  ThrowIfFailed(session_->Store(entry.descriptorPath, base + ".tmp", base + ".xml"), channel_);
}

std::string FtpTransport::ServerBytes(const std::string& text) const {
  return ToCodePage(text, codePage_).value_or(text);
}

void FtpTransport::ThrowIfStopped() const {
  if (channel_.StopRequested())
    throw SystemFailure(0);
}

}  // namespace ostrel
