/*
 * Carries a run's entries over one FTP session. Open logs in, then creates and enters the run
 * directory; Send needs that done first, since it stores under bare file names. The results of
 * login, directory and store steps pass through OutcomeOf, which adds the worker's stop request
 * and the state of the connection. Names and login data are converted by ServerBytes before they
 * reach the session.
 */
#include "upload/ftp_transport.h"

#include "platform/files/system_error.h"
#include "platform/net/ftp_session.h"
#include "platform/net/internet_error.h"
#include "platform/text/code_page.h"
#include "platform/text/local_time.h"
#include "platform/text/text_number.h"
#include "upload/run_state.h"
#include "upload/worker_channel.h"

namespace ostrel {

namespace {

constexpr int kDefaultFtpPort = 21;

}  // namespace

int FtpPortNumber(const std::string& text) {
  const int port = ParseLeadingInt(text);
  return port == 0 ? kDefaultFtpPort : port;
}

std::string RunDirectoryName(long long seconds, const UploadTarget& target) {
  // With seconds 1700000000, aid "12" and uid "34" the name is "1700000000_12.34".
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

// Defined here because the header only declares FtpSession, and unique_ptr needs the complete type
// to delete it.
FtpTransport::~FtpTransport() = default;

UploadOutcome FtpTransport::Open() {
  session_ = std::make_unique<FtpSession>(FtpSession::Options{
      &channel_.run().sockets(), [this] { return channel_.StopRequested(); }, noDataLimit_});
  // Progress counts only while storingImage_ is set, so the bytes of a descriptor are not reported
  // as image bytes.
  session_->SetProgress([this](std::int64_t sent, std::int64_t total) {
    if (storingImage_ && storingImage_->progress)
      storingImage_->progress(static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total));
  });
  if (!session_->Ready())
    return UploadOutcome::System(kInternetOutOfHandles);
  if (channel_.StopRequested())
    return UploadOutcome::Stopped();
  channel_.PostJournal("Устанавливаем соединение с сервером...");
  const FtpAccount account{ServerBytes(target_.ftpHost), FtpPortNumber(target_.ftpPort),
                           ServerBytes(target_.ftpLogin), ServerBytes(target_.ftpPassword)};
  // runDirectory_ keeps the unconverted name for Destination(); the server gets the converted
  // copy.
  runDirectory_ = RunDirectoryName(NowSeconds(), target_);
  const std::string directory = ServerBytes(runDirectory_);
  // The passive setting is read once per Open, here. Each later step runs only if the one before
  // succeeded, so the first failure is what the caller gets.
  UploadOutcome outcome = OutcomeOf(session_->Login(account, ftpPassive_.load() != 0));
  if (outcome.Succeeded())
    outcome = OutcomeOf(session_->MakeDirectory(directory));
  if (outcome.Succeeded())
    outcome = OutcomeOf(session_->EnterDirectory(directory));
  return outcome;
}

UploadOutcome FtpTransport::Send(const EntryUpload& entry) {
  const std::string base = ServerBytes(entry.remoteBaseName);
  const std::string image = base + ".jpg", descriptor = base + ".tmp";
  storingImage_ = &entry;
  UploadOutcome outcome =
      OutcomeOf(session_->Store(entry.imagePath, image, std::nullopt, entry.imageFeed));
  storingImage_ = nullptr;
  bool descriptorStarted = false;
  if (outcome.Succeeded()) {
    // A stop that arrived after the image was stored leaves this false, and the cleanup then
    // removes the image alone.
    descriptorStarted = !channel_.StopRequested();
    outcome = OutcomeOf(session_->Store(entry.descriptorPath, descriptor, base + ".xml"));
  }
  if (outcome.kind == UploadOutcome::Kind::kStopped) {
    // The service takes B.jpg only beside its B.xml: a stopped entry leaves neither behind.
    session_->Remove(image);
    if (descriptorStarted)
      session_->Remove(descriptor);
  }
  return outcome;
}

// A step that failed, as the worker reports it; a step cut short by a stop is not reported.
// Every step after the session's login also says whether its connection is gone.
UploadOutcome FtpTransport::OutcomeOf(const FtpStep& step) const {
  // A step that went through while a stop was requested still counts as stopped, which lets Send
  // clean up.
  if (step.Ok() && !channel_.StopRequested())
    return UploadOutcome::Done();
  UploadOutcome outcome;
  // The order matters: a local file error is reported even when a stop is pending, and the curl
  // code is consulted only when neither applies.
  if (step.localErrno != 0)
    outcome = UploadOutcome::System(SystemErrorNumber(step.localErrno));
  else if (step.stopped || channel_.StopRequested())
    outcome = UploadOutcome::Stopped();
  else
    outcome = UploadOutcome::System(InternetErrorFromCurl(step.curlCode), step.lastReply);
  outcome.connectionLost = session_->ConnectionLost();
  return outcome;
}

std::string FtpTransport::ServerBytes(const std::string& text) const {
  // Text that cannot be converted is sent with the bytes it has.
  return ToCodePage(text, codePage_).value_or(text);
}

}  // namespace ostrel
