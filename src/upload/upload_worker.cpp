#include "upload/upload_worker.h"

#include <cerrno>
#include <vector>

#include "platform/files/directory_listing.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/files/system_error.h"
#include "queue/queue_file.h"
#include "upload/descriptor.h"
#include "upload/ftp_transport.h"
#include "upload/http_transport.h"
#include "upload/run_state.h"
#include "upload/transport.h"
#include "upload/upload_failure.h"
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

class Worker {
 public:
  explicit Worker(const WorkerContext& context)
      : context_(context), channel_(*context.messages, *context.queueFiles, context.run) {}

  void Run();
  void Finish() { channel_.Post(UploadFinishedMessage{uploaded_, context_.run->id()}); }

 private:
  void RunPasses();
  // False when a stop ends the pass.
  bool UploadEntry(const DirectoryEntry& entry, bool& uploadedInPass);
  std::vector<DirectoryEntry> ListQueue(int* error);
  void ReportAndWait(const std::string& text);
  void ReEnableBlocked();

  const WorkerContext& context_;
  WorkerChannel channel_;
  std::unique_ptr<UploadTransport> transport_;
  std::string blocked_;
  std::int64_t uploaded_ = 0;
};

void Worker::Run() {
  if (!TargetComplete(context_.target, TargetUse::kWorkerStart)) {
    channel_.PostJournal("Не определены данные для загрузки (Сервер, порт и пользователь)");
    return;
  }
  try {
    int error = 0;
    if (ListQueue(&error).empty()) {
      if (error == 0) {
        channel_.PostJournal("Не найдено ни одного файла для загрузки");
        return;
      }
      throw SystemFailure(error);
    }
    transport_ = MakeTransport(channel_, context_);
    transport_->Open();
    if (channel_.StopRequested())
      throw SystemFailure(0);
    RunPasses();
  } catch (const SystemFailure& failure) {
    if (failure.number != 0)
      channel_.PostJournal(FailureText(failure));
  } catch (const HttpUploadFailure& failure) {
    channel_.PostJournal(FailureText(failure));
  } catch (const FileError& failure) {
    channel_.PostJournal(FailureText(failure));
  } catch (...) {
    channel_.PostJournal(kUnknownFailureText);
  }
  channel_.PostJournal("Завершаем процесс загрузки.");
  transport_.reset();  // closes the connection
}

void Worker::RunPasses() {
  blocked_.clear();
  bool uploadedInPass = false;
  do {
    uploadedInPass = false;
    for (const DirectoryEntry& entry : ListQueue(nullptr)) {
      if (!UploadEntry(entry, uploadedInPass))
        break;
    }
  } while (uploadedInPass && !channel_.StopRequested());
  ReEnableBlocked();
}

bool Worker::UploadEntry(const DirectoryEntry& entry, bool& uploadedInPass) {
  if (entry.isFolder)
    return true;
  const std::string queueFile = context_.uploadDir + "/" + entry.name;
  std::string descriptor;
  try {
    blocked_ = entry.name;
    channel_.Post(BlockImageMessage{false, entry.name});
    channel_.WaitForUi();
    const std::string base = entry.name.substr(0, entry.name.find('.'));
    std::string imagePath;
    {
      auto hold = channel_.HoldQueueFiles();
      imagePath = ReadQueueFileImagePath(queueFile);
    }
    const std::uint64_t size = FileSize(imagePath);
    if (channel_.StopRequested())
      return false;

    descriptor = MakeDescriptorFile(base + ".jpg", imagePath, context_.target.uid,
                                    context_.target.aid, size);
    transport_->Send({imagePath, descriptor, base});
    RemoveFile(descriptor);
    descriptor.clear();
    {
      auto hold = channel_.HoldQueueFiles();
      RemoveFile(queueFile);
      RemoveFile(queueFile + ".bmp");
    }
    blocked_.clear();
    channel_.Post(UploadProgressMessage{1, size});
    channel_.Post(RemoveImageMessage{RemoveImageMessage::Named::kEntry, entry.name});
    channel_.Post(RemoveImageMessage{RemoveImageMessage::Named::kImagePath, imagePath});
    channel_.WaitForUi();
    channel_.PostJournal("Файл: \"" + imagePath + "\" успешно загружен.");
    channel_.WaitForUi();
    uploadedInPass = true;
    ++uploaded_;
  } catch (const SystemFailure& failure) {
    if (failure.number != 0)
      ReportAndWait(FailureText(failure));
  } catch (const HttpUploadFailure& failure) {
    ReportAndWait(FailureText(failure));
  } catch (const FileError& failure) {
    ReportAndWait(FailureText(failure));
  } catch (...) {
    ReportAndWait(kUnknownFailureText);
  }
  if (!descriptor.empty())
    RemoveFileQuietly(descriptor);
  ReEnableBlocked();
  return true;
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

void Worker::ReportAndWait(const std::string& text) {
  channel_.PostJournal(text);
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
  // Nothing may leave the thread: every failure has become a journal text by now.
  try {
    Worker worker(context);
    worker.Run();
    worker.Finish();
  } catch (...) {
  }
  context.run->MarkEnded();
}

}  // namespace ostrel
