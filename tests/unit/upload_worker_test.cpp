#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "loop/failure_kind.h"
#include "loop/message_queue.h"
#include "platform/files/system_error.h"
#include "queue/queue_file.h"
#include "sandbox.h"
#include "upload/run_state.h"
#include "upload/transport.h"
#include "upload/upload_outcome.h"
#include "upload/upload_worker.h"
#include "upload/worker_channel.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// A transport that keeps what it was given and fails the entries it is told to.
struct FakeTransport : UploadTransport {
  struct Sent {
    std::string base, image, descriptor;
  };
  std::vector<Sent>* sent;
  std::set<std::string> failing;
  std::function<void(const std::string& base)> duringSend;
  int* opens;
  const RunState* run;
  int progressSteps = 0;  // the image goes in this many steps, a millisecond apart

  UploadOutcome Open() override {
    ++*opens;
    return UploadOutcome::Done();
  }
  UploadOutcome Send(const EntryUpload& entry) override {
    std::ifstream in(entry.descriptorPath, std::ios::binary);
    sent->push_back({entry.remoteBaseName, entry.imagePath,
                     std::string(std::istreambuf_iterator<char>(in), {})});
    if (duringSend)
      duringSend(entry.remoteBaseName);
    for (int step = 1; step <= progressSteps && entry.progress; ++step) {
      entry.progress(static_cast<std::uint64_t>(step), static_cast<std::uint64_t>(progressSteps));
      std::this_thread::sleep_for(1ms);
    }
    if (failing.count(entry.remoteBaseName))
      return UploadOutcome::System(12003, "550 Refused.");
    // What a transfer cut short by the stop reports.
    return run->StopRequested() ? UploadOutcome::Stopped() : UploadOutcome::Done();
  }
};

// `bytes` bytes that begin as a JPEG file does.
std::string JpegLike(std::size_t bytes) {
  std::string data = "\xFF\xD8\xFF";
  data.resize(std::max<std::size_t>(bytes, data.size()), 'j');
  return data;
}

// A worker over a sandbox queue folder, with the test playing the UI: it takes every posted
// message, keeps it and reports it handled at once.
class UploadWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(uploadDir);
    std::filesystem::create_directories(sandbox.Path("photos"));
    std::filesystem::create_directories(sandbox.Path("tmp"));
    if (const char* old = getenv("TMPDIR"))
      oldTmp_ = old;
    setenv("TMPDIR", sandbox.Path("tmp").c_str(), 1);
    target.uid = "778";
    target.aid = "5512";
    target.ftpHost = "127.0.0.1";
    target.ftpPort = "21";
    target.ftpLogin = "upload";
    target.ftpPassword = "secret";
    target.httpUrl = "http://127.0.0.1:1/upload";
    target.httpAuthorization = "Basic dXBsb2FkOnNlY3JldA==";
  }
  void TearDown() override {
    if (worker.joinable())
      worker.join();
    oldTmp_.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp_.c_str(), 1);
  }

  // Queues an image of `bytes` bytes under the entry name; returns the image path.
  std::string Queue(const std::string& entry, const std::string& image, std::size_t bytes = 10,
                    bool withPreview = true) {
    const std::string imagePath = sandbox.Path("photos/" + image);
    sandbox.WriteFile("photos/" + image, JpegLike(bytes));
    WriteQueueFile(uploadDir + "/" + entry, imagePath);
    if (withPreview)
      sandbox.WriteFile("data/Upload/" + entry + ".bmp", "BM");
    return imagePath;
  }

  void Start() {
    messages.SetWake([this] {
      std::lock_guard lock(wakeMutex);
      posted_.notify_all();
    });
    WorkerContext context;
    context.run = run;
    context.messages = &messages;
    context.queueFiles = &queueFiles;
    context.uploadDir = uploadDir;
    context.target = target;
    context.useHttp = useHttp;
    context.makeTransport = [this](WorkerChannel&, const WorkerContext&) {
      auto transport = std::make_unique<FakeTransport>();
      transport->sent = &sent;
      transport->failing = failing;
      transport->duringSend = duringSend;
      transport->opens = &opens;
      transport->run = run.get();
      transport->progressSteps = progressSteps;
      return transport;
    };
    worker = std::thread(UploadWorkerProc, std::move(context));
  }

  // Plays the UI until the worker's WM_UPLOAD_FINISHED.
  void RunToEnd() {
    Start();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      auto next = messages.Take();
      if (!next) {
        std::unique_lock lock(wakeMutex);
        posted_.wait_for(lock, 50ms, [this] { return !messages.Empty(); });
        continue;
      }
      finished = next->second.id() == WM_UPLOAD_FINISHED;
      posted.push_back(next->second);
      messages.MarkHandled(next->first);
    }
    ASSERT_TRUE(finished) << "the worker did not finish";
    worker.join();
  }

  std::vector<std::string> Journal() const {
    std::vector<std::string> texts;
    for (const auto& m : posted) {
      if (const auto* journal = m.as<JournalTextMessage>())
        texts.push_back(*journal->text);
    }
    return texts;
  }
  static std::string Flag(bool on) { return on ? "1" : "0"; }
  // The messages as "BLOCK0 name", "PROGRESS 10", "REMOVE1 path", "JOURNAL text", "FINISHED 1",
  // "STATE sending name".
  std::vector<std::string> Trace() const {
    std::vector<std::string> out;
    for (const auto& m : posted) {
      if (const auto* block = m.as<BlockImageMessage>()) {
        out.push_back("BLOCK" + Flag(block->enable) + " " + *block->entryName);
      } else if (const auto* remove = m.as<RemoveImageMessage>()) {
        const bool path = remove->named == RemoveImageMessage::Named::kImagePath;
        out.push_back("REMOVE" + Flag(path) + " " + *remove->name);
      } else if (const auto* progress = m.as<UploadProgressMessage>()) {
        out.push_back("PROGRESS" + std::to_string(progress->images) + " " +
                      std::to_string(progress->bytes));
      } else if (const auto* journal = m.as<JournalTextMessage>()) {
        out.push_back("JOURNAL " + *journal->text);
      } else if (const auto* finished = m.as<UploadFinishedMessage>()) {
        out.push_back("FINISHED " + std::to_string(finished->uploadedImages));
      } else if (const auto* state = m.as<ImageStateMessage>()) {
        static const char* const kStates[] = {"sending", "failed", "done"};
        out.push_back(std::string("STATE ") + kStates[static_cast<int>(state->state)] + " " +
                      state->entryName);
      } else {
        out.push_back("OTHER");
      }
    }
    return out;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(uploadDir + "/" + name);
  }
  std::size_t TempFiles() const {
    const std::string own = sandbox.Path("tmp/ostrel-" + std::to_string(getuid()));
    if (!std::filesystem::exists(own))
      return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(own), {}));
  }

  Sandbox sandbox;
  std::string uploadDir = sandbox.Path("data/Upload");
  UploadTarget target;
  MessageQueue messages;
  std::mutex wakeMutex;
  std::condition_variable posted_;
  std::mutex queueFiles;
  std::shared_ptr<RunState> run = std::make_shared<RunState>(7, &messages);
  std::thread worker;
  std::vector<FakeTransport::Sent> sent;
  std::set<std::string> failing;
  std::function<void(const std::string&)> duringSend;
  int opens = 0;
  int progressSteps = 0;
  bool useHttp = false;
  std::vector<WindowMessage> posted;
  std::string oldTmp_;
};

TEST_F(UploadWorkerTest, OneSuccessPostsItsMessagesInOrderAndRemovesTheEntry) {
  const std::string image = Queue("1213012345_3.txt", "IMG_0001.JPEG", 1234);
  RunToEnd();
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "BLOCK0 1213012345_3.txt",
                         "STATE sending 1213012345_3.txt",
                         "STATE done 1213012345_3.txt",
                         "PROGRESS1 1234",
                         "REMOVE0 1213012345_3.txt",
                         "REMOVE1 " + image,
                         "JOURNAL Файл: \"" + image + "\" успешно загружен.",
                         "JOURNAL Завершаем процесс загрузки.",
                         "FINISHED 1",
                     }));
  EXPECT_EQ(posted.back().as<UploadFinishedMessage>()->runId, 7u)
      << "the finish carries the run id";
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].base, "1213012345_3") << "remote names come from the entry name";
  EXPECT_NE(sent[0].descriptor.find("<DESCRIPTOR for=\"1213012345_3.jpg\">"), std::string::npos);
  EXPECT_NE(sent[0].descriptor.find("size=\"1234\""), std::string::npos);
  EXPECT_FALSE(Exists("1213012345_3.txt"));
  EXPECT_FALSE(Exists("1213012345_3.txt.bmp"));
  EXPECT_EQ(TempFiles(), 0u) << "the descriptor is deleted";
  EXPECT_TRUE(std::filesystem::exists(image)) << "the image itself stays";
}

TEST_F(UploadWorkerTest, AnEmptyOrMissingQueueFolderEndsTheRunEarly) {
  RunToEnd();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"JOURNAL Не найдено ни одного файла для загрузки",
                                               "FINISHED 0"}));
  EXPECT_EQ(opens, 0) << "no connection for an empty queue";

  posted.clear();
  std::filesystem::remove_all(uploadDir);
  run = std::make_shared<RunState>(8, &messages);
  RunToEnd();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{"JOURNAL Системная ошибка: 3; " + SystemErrorText(3),
                                      "JOURNAL Завершаем процесс загрузки.", "FINISHED 0"}));
}

TEST_F(UploadWorkerTest, AnIncompleteTargetStopsEveryRun) {
  Queue("1_0.txt", "a.jpg");
  for (bool useHttp : {false, true}) {
    posted.clear();
    target.ftpLogin.clear();
    run = std::make_shared<RunState>(9, &messages);
    this->useHttp = useHttp;
    RunToEnd();
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{
                  "JOURNAL Не определены данные для загрузки (Сервер, порт и пользователь)",
                  "FINISHED 0"}));
  }
  EXPECT_EQ(opens, 0);
  EXPECT_TRUE(Exists("1_0.txt"));
}

TEST_F(UploadWorkerTest, AFailingEntryIsTriedAgainByTheNextPassOnly) {
  Queue("1_0.txt", "a.jpg");
  Queue("1_1.txt", "b.jpg");
  Queue("1_2.txt", "c.jpg");
  failing = {"1_1"};
  RunToEnd();
  std::vector<std::string> order;
  for (const auto& s : sent)
    order.push_back(s.base);
  EXPECT_EQ(order, (std::vector<std::string>{"1_0", "1_1", "1_2", "1_1"}));
  const std::string refusal =
      "Системная ошибка: 12003; " + SystemErrorText(12003) + "; 550 Refused.";
  const auto trace = Trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "JOURNAL " + refusal), 2);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "BLOCK1 1_1.txt"), 2);
  EXPECT_EQ(trace.back(), "FINISHED 2");
  EXPECT_TRUE(Exists("1_1.txt"));
  EXPECT_TRUE(Exists("1_1.txt.bmp"));
  EXPECT_FALSE(Exists("1_0.txt"));
  EXPECT_FALSE(Exists("1_2.txt"));
  EXPECT_EQ(TempFiles(), 0u) << "the failed entry's descriptor is deleted too";
}

TEST_F(UploadWorkerTest, AQueueFileAddedDuringAPassGoesUpInTheNext) {
  Queue("5_0.txt", "a.jpg");
  duringSend = [this](const std::string& base) {
    if (base == "5_0")
      Queue("4_0.txt", "late.jpg");  // sorts before the entry being sent
  };
  RunToEnd();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].base, "4_0");
  EXPECT_FALSE(Exists("4_0.txt"));
}

TEST_F(UploadWorkerTest, FileFailuresKeepTheEntryQueued) {
  WriteQueueFile(uploadDir + "/1_0.txt", sandbox.Path("photos/gone.jpg"));
  sandbox.WriteFile("data/Upload/1_1.txt", "\xEF\xBB\xBF\r\n");
  Queue("1_2.txt", "c.jpg", 10, false);
  RunToEnd();
  const std::string prefix = "Ошибка при доступе к файлу для загрузки: ";
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0], prefix + sandbox.Path("photos/gone.jpg") + " was not found.");
  EXPECT_EQ(journal[1],
            prefix + "An invalid file handle was associated with " + uploadDir + "/1_1.txt.");
  // A missing preview fails the entry after the upload: no progress, no success line.
  EXPECT_EQ(journal[2], prefix + uploadDir + "/1_2.txt.bmp was not found.");
  EXPECT_EQ(journal[3], "Завершаем процесс загрузки.");
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(Exists("1_0.txt"));
  EXPECT_TRUE(Exists("1_1.txt"));
  EXPECT_FALSE(Exists("1_2.txt"));
  for (const auto& m : posted)
    EXPECT_NE(m.id(), WM_UPLOAD_PROGRESS);
}

TEST_F(UploadWorkerTest, ACardsPercentFollowsItsTransferAFewTimesASecond) {
  Queue("1_0.txt", "big.jpg", 1000);
  progressSteps = 1000;  // a transfer of a second or more, told of a thousand times
  const auto start = std::chrono::steady_clock::now();
  RunToEnd();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<int> percents;
  for (const auto& m : posted) {
    if (const auto* state = m.as<ImageStateMessage>();
        state && state->state == ImageStateMessage::State::kSending && state->percent > 0)
      percents.push_back(state->percent);
  }
  ASSERT_GE(percents.size(), 2u) << "the percent moves during the transfer";
  EXPECT_LE(static_cast<double>(percents.size()), seconds * 4 + 1) << "at most 4 a second";
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LE(percents.back(), 100);
}

TEST_F(UploadWorkerTest, AFailedEntryIsCountedOnceWithItsKindAndItsCardSaysWhy) {
  Queue("1_0.txt", "a.jpg");
  Queue("1_1.txt", "b.jpg");
  failing = {"1_1"};
  RunToEnd();  // two passes: the success of a.jpg makes the worker try b.jpg twice
  const auto* finished = posted.back().as<UploadFinishedMessage>();
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->uploadedImages, 1);
  EXPECT_EQ(finished->failedImages, 1);
  EXPECT_EQ(finished->failureKind, "server-error");
  EXPECT_FALSE(finished->stopped);
  bool cardFailed = false;
  for (const auto& m : posted) {
    if (const auto* state = m.as<ImageStateMessage>();
        state && state->state == ImageStateMessage::State::kFailed) {
      EXPECT_EQ(state->entryName, "1_1.txt");
      EXPECT_EQ(state->reason, FailureReason(FailureKind::kServerError));
      EXPECT_EQ(state->details, Journal().at(1));
      cardFailed = true;
    }
  }
  EXPECT_TRUE(cardFailed);
}

TEST_F(UploadWorkerTest, AStopDuringATransferEndsTheRunWithoutAFailureText) {
  Queue("1_0.txt", "a.jpg");
  Queue("1_1.txt", "b.jpg");
  Queue("1_2.txt", "c.jpg");
  duringSend = [this](const std::string& base) {
    if (base != "1_0")
      return;
    run->RequestStop();
  };
  RunToEnd();
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{"BLOCK0 1_0.txt", "STATE sending 1_0.txt", "BLOCK1 1_0.txt",
                                      "BLOCK0 1_1.txt", "STATE sending 1_1.txt", "BLOCK1 1_1.txt",
                                      "JOURNAL Завершаем процесс загрузки.", "FINISHED 0"}));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(Exists("1_0.txt"));
  EXPECT_TRUE(Exists("1_1.txt"));
}

TEST_F(UploadWorkerTest, WaitsEndAsSoonAsTheUiHasHandledThePosts) {
  // Three waits per entry: were each a full 100 ms, 60 entries would take 18 s.
  for (int i = 0; i < 60; ++i)
    Queue("1_" + std::to_string(i) + ".txt", "a.jpg");
  const auto start = std::chrono::steady_clock::now();
  RunToEnd();
  EXPECT_EQ(sent.size(), 60u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
}

TEST(WorkerChannel, AWaitTheUiDoesNotAnswerEndsAfterItsLimitAndAtOnceOnAStop) {
  MessageQueue messages;
  std::mutex queueFiles;
  auto run = std::make_shared<RunState>(1, &messages);
  WorkerChannel channel(messages, queueFiles, run);
  channel.PostJournal("nobody handles this");
  auto start = std::chrono::steady_clock::now();
  channel.WaitForUi();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

  std::thread stopper([&] { run->RequestStop(); });
  stopper.join();
  start = std::chrono::steady_clock::now();
  channel.WaitForUi();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
}

TEST_F(UploadWorkerTest, AnImageReplacedByAnotherKindOfFileFailsAndStaysQueued) {
  Queue("1_0.txt", "a.jpg");
  const std::string replaced = Queue("1_1.txt", "b.jpg");
  sandbox.WriteFile("photos/b.jpg", std::string(200, 't'));  // overwritten after queueing
  Queue("1_2.txt", "c.jpg");
  RunToEnd();
  const std::string failure = "Ошибка при доступе к файлу для загрузки: файл \"" + replaced +
                              "\" не является изображением JPEG.";
  const auto journal = Journal();
  ASSERT_EQ(journal.size(), 5u);  // a, b failed, c; the second pass fails b again
  EXPECT_EQ(journal[1], failure);
  EXPECT_EQ(journal[3], failure);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].base, "1_2");
  EXPECT_TRUE(Exists("1_1.txt"));
  EXPECT_TRUE(Exists("1_1.txt.bmp"));
  EXPECT_EQ(TempFiles(), 0u) << "no descriptor was made for it";
}

TEST_F(UploadWorkerTest, AnEntryDeletedSinceTheListingIsSkippedWithoutAFailure) {
  Queue("1_0.txt", "a.jpg");
  Queue("1_1.txt", "b.jpg");
  duringSend = [this](const std::string& base) {
    if (base == "1_0")
      std::filesystem::remove(uploadDir + "/1_1.txt");  // the user deletes it meanwhile
  };
  RunToEnd();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "Файл: \"" + sandbox.Path("photos/a.jpg") + "\" успешно загружен.",
                           "Завершаем процесс загрузки."}));
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace ostrel::test
