#include "upload/upload_worker.h"

#include <cerrno>
#include <chrono>
#include <set>
#include <vector>

#include "platform/files/directory_listing.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/files/system_error.h"
#include "platform/image/jpeg_signature.h"
#include "queue/queue_file.h"
#include "upload/descriptor.h"
#include "upload/ftp_transport.h"
#include "upload/http_transport.h"
#include "upload/outcome_kind.h"
#include "upload/run_history.h"
#include "upload/run_state.h"
#include "upload/transport.h"
#include "upload/upload_outcome.h"
#include "upload/worker_channel.h"

namespace ostrel {

namespace {

std::unique_ptr<UploadTransport> MakeTransport(WorkerChannel& channel,
                                               const WorkerContext& context) {
  if (context.makeTransport)
    return context.makeTransport(channel, context);
  if (context.useHttp) {
    return std::make_unique<HttpTransport>(channel, context.target, context.codePage,
                                           context.noDataLimit);
  }
  return std::make_unique<FtpTransport>(channel, context.target, *context.ftpPassive,
                                        context.codePage, context.noDataLimit);
}

// A photo replaced by something else after it was queued is not sent as a JPEG.
UploadOutcome CheckStillJpeg(const std::string& path) {
  bool jpeg = false;
  if (const int error = ReadStartsAsJpeg(path, jpeg); error != 0)
    return UploadOutcome::File(error, path);
  return jpeg ? UploadOutcome::Done() : UploadOutcome::NotJpeg(path);
}

// Runs a step of the worker. The file steps it shares with the UI side report a file error
// by throwing; here it becomes the step's outcome, and whatever else escapes (memory running
// out) the unknown failure, so that nothing ends the thread.
template <class Step>
UploadOutcome Guarded(Step&& step) noexcept {
  try {
    return step();
  } catch (const FileError& failure) {
    return UploadOutcome::File(failure.number(), failure.path());
  } catch (...) {
    return UploadOutcome::Unknown();
  }
}

class Worker {
 public:
  explicit Worker(const WorkerContext& context)
      : context_(context),
        channel_(*context.messages, *context.queueFiles, context.run),
        history_(context.history, channel_,
                 context.useHttp ? HistoryProtocol::kHttp : HistoryProtocol::kFtp,
                 context.target.aid) {}

  void Run();
  void Finish() {
    channel_.Post(UploadFinishedMessage{uploaded_, context_.run->id(),
                                        static_cast<std::int64_t>(failed_.size()),
                                        channel_.StopRequested(), failureKind_});
  }

 private:
  UploadOutcome Start();
  UploadOutcome RunPasses();
  UploadOutcome UploadEntry(const DirectoryEntry& entry);
  UploadOutcome SendEntry(const std::string& name, const std::string& queueFile,
                          std::string& descriptor);
  std::vector<DirectoryEntry> ListQueue(int* error);
  void ReEnableBlocked();
  // The run's row gets its end: `ended` is what ended the run.
  void EndHistoryRun(const UploadOutcome& ended);
  // The card's percent while its image is sent, a few times a second at most.
  void ShowSentPart(const std::string& name, std::uint64_t sent, std::uint64_t total);
  void ReportFailure(const std::string& name, const UploadOutcome& outcome,
                     const std::string& text);

  const WorkerContext& context_;
  WorkerChannel channel_;
  RunHistory history_;
  std::unique_ptr<UploadTransport> transport_;
  std::string blocked_;
  bool stoppedBeforeSending_ = false;
  std::int64_t uploaded_ = 0;
  std::set<std::string> failed_;  // the entries whose last try failed
  std::string failureKind_;
  int shownPercent_ = 0;
  std::chrono::steady_clock::time_point shownAt_;
};

// More would only load the UI thread: a card's bar moves smoothly at this pace.
constexpr std::chrono::milliseconds kProgressInterval{250};

void Worker::Run() {
  if (!TargetComplete(context_.target, TargetUse::kWorkerStart)) {
    channel_.PostJournal("Не определены данные для загрузки (Сервер, порт и пользователь)");
    return;
  }
  int error = 0;
  if (ListQueue(&error).empty() && error == 0) {
    channel_.PostJournal("Не найдено ни одного файла для загрузки");
    return;
  }
  const UploadOutcome outcome =
      error != 0 ? UploadOutcome::System(error) : Guarded([this] { return Start(); });
  EndHistoryRun(outcome);
  if (const std::string text = JournalText(outcome); !text.empty()) {
    failureKind_ = FailureKindId(FailureKindOfOutcome(outcome));
    channel_.PostFailureJournal(text);
  }
  channel_.PostJournal("Завершаем процесс загрузки.");
  transport_.reset();  // closes the connection
}

void Worker::EndHistoryRun(const UploadOutcome& ended) {
  if (!transport_)
    return;  // no run began
  if (!history_.Begun())
    history_.Begin(transport_->Destination());
  const RunOutcome outcome = channel_.StopRequested()                 ? RunOutcome::kStopped
                             : !ended.Succeeded() || !failed_.empty() ? RunOutcome::kWithFailures
                                                                      : RunOutcome::kFinished;
  history_.End(outcome, static_cast<int>(failed_.size()));
}

// Connects and runs the passes; the outcome that ends the run early.
UploadOutcome Worker::Start() {
  transport_ = MakeTransport(channel_, context_);
  if (UploadOutcome opened = transport_->Open(); !opened.Succeeded())
    return opened;
  history_.Begin(transport_->Destination());
  if (channel_.StopRequested())
    return UploadOutcome::Stopped();
  return RunPasses();
}

UploadOutcome Worker::RunPasses() {
  blocked_.clear();
  bool uploadedInPass = false;
  do {
    uploadedInPass = false;
    for (const DirectoryEntry& entry : ListQueue(nullptr)) {
      if (entry.isFolder)
        continue;
      const UploadOutcome outcome = UploadEntry(entry);
      if (stoppedBeforeSending_) {
        ReEnableBlocked();
        return UploadOutcome::Stopped();
      }
      if (outcome.connectionLost)
        return UploadOutcome::Stopped();  // the entries left wait for a new run
      uploadedInPass = uploadedInPass || outcome.Succeeded();
    }
  } while (uploadedInPass && !channel_.StopRequested());
  ReEnableBlocked();
  return UploadOutcome::Done();
}

// One entry from its block to its journal line; the entry's outcome.
UploadOutcome Worker::UploadEntry(const DirectoryEntry& entry) {
  const std::string queueFile = context_.uploadDir + "/" + entry.name;
  std::string descriptor;
  blocked_ = entry.name;
  UploadOutcome outcome = Guarded([&] { return SendEntry(entry.name, queueFile, descriptor); });
  if (stoppedBeforeSending_)
    return outcome;  // the pass ends with the entry still blocked; RunPasses re-enables it
  if (const std::string text = JournalText(outcome); !text.empty())
    ReportFailure(entry.name, outcome, text);
  if (!descriptor.empty())
    RemoveFileQuietly(descriptor);
  ReEnableBlocked();
  return outcome;
}

UploadOutcome Worker::SendEntry(const std::string& name, const std::string& queueFile,
                                std::string& descriptor) {
  channel_.Post(BlockImageMessage{false, name});
  channel_.Post(ImageStateMessage{name, ImageStateMessage::State::kSending, 0, {}, {}});
  shownPercent_ = 0;
  shownAt_ = std::chrono::steady_clock::now();
  channel_.WaitForUi();
  const std::string base = name.substr(0, name.find('.'));
  std::string imagePath;
  {
    auto hold = channel_.HoldQueueFiles();
    if (NameFree(queueFile))
      return UploadOutcome::Skipped();  // deleted by the user since the listing
    imagePath = ReadQueueFileImagePath(queueFile);
  }
  const std::uint64_t size = FileSize(imagePath);
  if (channel_.StopRequested()) {
    stoppedBeforeSending_ = true;
    return UploadOutcome::Stopped();
  }
  if (UploadOutcome checked = CheckStillJpeg(imagePath); !checked.Succeeded())
    return checked;

  descriptor =
      MakeDescriptorFile(base + ".jpg", imagePath, context_.target.uid, context_.target.aid, size);
  EntryUpload upload{
      imagePath, descriptor, base,
      [this, &name](std::uint64_t sent, std::uint64_t total) { ShowSentPart(name, sent, total); },
      history_.StartPhoto()};
  if (UploadOutcome sent = transport_->Send(upload); !sent.Succeeded())
    return sent;
  RemoveFile(descriptor);
  descriptor.clear();
  history_.PhotoSent(imagePath, size, queueFile + ".bmp");
  {
    auto hold = channel_.HoldQueueFiles();
    RemoveFile(queueFile);
    RemoveFile(queueFile + ".bmp");
  }
  blocked_.clear();
  channel_.Post(ImageStateMessage{name, ImageStateMessage::State::kDone, 100, {}, {}});
  channel_.Post(UploadProgressMessage{1, size});
  channel_.Post(RemoveImageMessage{RemoveImageMessage::Named::kEntry, name});
  channel_.Post(RemoveImageMessage{RemoveImageMessage::Named::kImagePath, imagePath});
  channel_.WaitForUi();
  channel_.PostJournal("Файл: \"" + imagePath + "\" успешно загружен.");
  channel_.WaitForUi();
  ++uploaded_;
  failed_.erase(name);
  return UploadOutcome::Done();
}

// The queue files of the folder in name order. `error` receives the error number when the
// folder cannot be read (3 when it is missing); without `error` that counts as no entries.
std::vector<DirectoryEntry> Worker::ListQueue(int* error) {
  auto hold = channel_.HoldQueueFiles();
  errno = 0;
  auto entries = ListDirectory(context_.uploadDir, ".txt");
  if (entries)
    return std::move(*entries);
  if (error) {
    const int number = errno == ENOENT ? system_error::kPathNotFound : LastSystemError();
    *error = number != 0 ? number : system_error::kPathNotFound;
  }
  return {};
}

void Worker::ShowSentPart(const std::string& name, std::uint64_t sent, std::uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  const int percent = static_cast<int>(sent >= total ? 100 : sent * 100 / total);
  if (percent == shownPercent_ || now - shownAt_ < kProgressInterval)
    return;
  shownPercent_ = percent;
  shownAt_ = now;
  channel_.PostFromTransfer(
      ImageStateMessage{name, ImageStateMessage::State::kSending, percent, {}, {}});
}

// The failure's journal line, and its card says what went wrong.
void Worker::ReportFailure(const std::string& name, const UploadOutcome& outcome,
                           const std::string& text) {
  const FailureKind kind = FailureKindOfOutcome(outcome);
  failed_.insert(name);
  failureKind_ = FailureKindId(kind);
  channel_.PostFailureJournal(text);
  channel_.Post(
      ImageStateMessage{name, ImageStateMessage::State::kFailed, 0, FailureReason(kind), text});
  channel_.WaitForUi();
}

void Worker::ReEnableBlocked() {
  if (blocked_.empty())
    return;
  channel_.Post(BlockImageMessage{true, blocked_});
  blocked_.clear();
  channel_.WaitForUi();
}

}  // namespace

void UploadWorkerProc(WorkerContext context) {
  // Every step's failure has become a journal text inside Run. What can still arrive here is
  // memory running out while posting; it is caught only so that the thread still marks its
  // end, which is all the UI side waits for.
  try {
    Worker worker(context);
    worker.Run();
    worker.Finish();
  } catch (...) {
  }
  context.run->MarkEnded();
}

}  // namespace ostrel
