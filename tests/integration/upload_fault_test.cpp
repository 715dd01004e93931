/*
 * Puts the upload worker through refused directories, dead, frozen or stalled servers, a full
 * disk, odd HTTP replies and stops in mid-transfer, then checks the journal, the queue and what
 * the servers received. A test sets the mode, queues entries and calls RunUpload, or, when it must
 * step in while the worker runs, calls StartUpload and acts inside the PumpUntil condition. Some
 * of those conditions hold the controller's queueFiles lock while they change the server, which
 * keeps the worker between two entries. DrainMessages comes before the journal is read after such
 * a run. A failed entry is expected to stay queued for a later run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <fstream>
#include <set>

#include "platform/files/system_error.h"
#include "platform/text/code_page.h"
#include "platform/text/local_time.h"
#include "queue/queue_file.h"
#include "stalled_http_server.h"
#include "upload/run_state.h"
#include "upload/upload_controller.h"
#include "upload_fixture.h"
#include "wait_for.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

class UploadFaultTest : public UploadFixture {
 protected:
  void TearDown() override {
    // A stopped process does not act on a SIGTERM until it is continued, so the server is woken
    // before the base class tears down.
    if (stoppedFtp_)
      ::kill(service.ftpPid(), SIGCONT);
    UploadFixture::TearDown();
    // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open.
    if (!mounted_.empty())
      ::umount2(mounted_.c_str(), MNT_DETACH);
  }

  // Queues a file of `bytes` bytes directly (no preview made from it); returns its path.
  std::string QueueRaw(const std::string& entry, const std::string& name, std::size_t bytes) {
    const std::string path = sandbox.Path("photos/" + name);
    sandbox.WriteFile("photos/" + name, "\xFF\xD8\xFF");  // begins as a JPEG does
    // Growing the file fills it with zeros, which most file systems store as a hole, so even 256
    // MiB is queued quickly.
    std::filesystem::resize_file(path, bytes);
    WriteQueueFile(UploadPath(entry), path);
    // The preview's name is the whole entry name plus .bmp, as in 1213012345_0.txt.bmp. Two bytes
    // are enough here because no test looks at the picture.
    sandbox.WriteFile("data/TALVERMARK/ostrel/Upload/" + entry + ".bmp", "BM");
    return path;
  }
  void FreezeFtp() {
    // SIGSTOP leaves the server's connections open but silent, so the client sees no error, only
    // missing answers. StopFtp is for the other case, a connection that is lost.
    ASSERT_EQ(::kill(service.ftpPid(), SIGSTOP), 0);
    // Tells TearDown to wake the server, and keeps the PumpUntil conditions from freezing it
    // again.
    stoppedFtp_ = true;
  }
  // Counts the lines that begin with `prefix`, so a test can give just the fixed start of a
  // message and leave out details that vary.
  std::size_t JournalCount(const std::string& prefix) const {
    std::size_t count = 0;
    for (const std::string& text : JournalTexts())
      count += text.rfind(prefix, 0) == 0;
    return count;
  }

  // Makes the authorization name `port` on 127.0.0.1 as the HTTP upload address.
  void PointHttpAt(int port) {
    std::string reply = R"(<RESPONSE><UID>1001</UID><AID>5001</AID>)"
                        R"(<FTP host="127.0.0.1" port="21" login="upload" passwd="x"/>)"
                        R"(<HTTP host="127.0.0.1" port=")" +
                        std::to_string(port) +
                        R"(" path="/upload" login="upload" passwd="x"/></RESPONSE>)";
    // The XML goes into a JSON string, so each quote needs a backslash. The insertion moves the
    // quote to at + 1, and the search goes on at at + 2; from at + 1 it would find the same quote
    // forever. For example, a"b has its quote at 1, becomes a\"b, and is searched on from 3.
    for (auto at = reply.find('"'); at != std::string::npos; at = reply.find('"', at + 2)) {
      reply.insert(at, "\\");
    }
    service.Configure(R"({"body": ")" + reply + R"("})");
  }

  bool stoppedFtp_ = false;
  std::string mounted_;
};

TEST_F(UploadFaultTest, ASecondRunIntoAnExistingRunDirectoryFailsWithTheServersRefusal) {
  UseMode(UploadMode::kFtpPassive);
  QueueImage("a.jpg");
  RunUpload();
  // The first run must succeed, so that the failure below can only come from the directories made
  // in between.
  ASSERT_EQ(QueueFiles(), 0u) << Journal();
  // The runs of the coming seconds find their directory made already, as a second run within
  // the same second as a first one does.
  const std::int64_t now = NowSeconds();
  // A run directory is named after the second it starts in, so five seconds' worth of names are
  // taken to be sure of hitting the one the second run picks.
  for (std::int64_t second = now; second < now + 5; ++second) {
    std::filesystem::create_directories(service.statePath() + "/ftp/" + std::to_string(second) +
                                        "_5001.1001");
  }
  QueueImage("b.jpg");
  RunUpload();
  // The journal line holds the error number, its text and then the server's own reply, which
  // starts with FTP code 550.
  EXPECT_EQ(JournalCount("Системная ошибка: 12003; " + SystemErrorText(12003) + "; 550 "), 1u)
      << Journal();
  EXPECT_EQ(JournalTexts().back(), "Завершаем процесс загрузки.");
  EXPECT_EQ(QueueFiles(), 1u);
}

TEST_F(UploadFaultTest, EntriesNotFinishedWhenTheFtpServerDiesGoUpWithTheNextRun) {
  UseMode(UploadMode::kFtpPassive);
  const std::string a = QueueImage("a.jpg");
  const std::string b = QueueImage("b.jpg");
  const std::string c = QueueImage("c.jpg");
  StartUpload();
  bool killed = false;
  ASSERT_TRUE(PumpUntil([&] {
    if (!killed && JournalHas(Success(a))) {
      std::lock_guard hold(dlg->upload->queueFiles);  // the worker waits between entries
      service.StopFtp();
      killed = true;
    }
    return !dlg->upload->WorkerExists();
  }));
  DrainMessages();
  // Without this check the test would also go on if the worker had ended before the server was
  // stopped.
  ASSERT_TRUE(killed);
  EXPECT_FALSE(JournalHas(Success(b)));
  EXPECT_FALSE(JournalHas(Success(c)));
  // The run ends at the first entry that meets the lost connection; the rest wait.
  EXPECT_EQ(JournalCount("Системная ошибка: 120"), 1u) << Journal();
  EXPECT_EQ(JournalTexts().back(), "Завершаем процесс загрузки.");
  EXPECT_EQ(QueueFiles(), 2u);

  service.StartFtp();
  const std::string firstDirectory = MadeDirectories().at(0);
  // Directory names change once a second. Started within the same second, the next run would meet
  // the first run's directory and be refused.
  ASSERT_TRUE(
      WaitFor([&] { return std::to_string(NowSeconds()) + "_5001.1001" != firstDirectory; }, 3s));
  RunUpload();
  EXPECT_TRUE(JournalHas(Success(b))) << Journal();
  EXPECT_TRUE(JournalHas(Success(c))) << Journal();
  EXPECT_EQ(QueueFiles(), 0u);
  const auto made = MadeDirectories();
  ASSERT_EQ(made.size(), 2u);
  // The entries keep the numbers they were queued with, so b.jpg is still number 1 and c.jpg
  // number 2 in the new directory.
  EXPECT_EQ(service.ReadFtpFile(made[1] + "/1213012345_1.jpg"), sandbox.ReadFile("photos/b.jpg"));
  EXPECT_FALSE(service.ReadFtpFile(made[1] + "/1213012345_2.xml").empty());
}

TEST_F(UploadFaultTest, AFullTemporaryDiskFailsTheEntryWithTheFileError) {
  const std::string mountPoint = sandbox.Path("tiny");
  std::filesystem::create_directories(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  }
  // Set only after the mount has worked, so TearDown never unmounts something this test did not
  // mount.
  mounted_ = mountPoint;
  {
    std::ofstream filler(mountPoint + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Offers 256 KiB to a 16 KiB file system; the stream fails when it is full, and that ends the
    // loop.
    for (int i = 0; i < 64 && filler; ++i)
      filler.write(block.data(), block.size());
  }
  setenv("TMPDIR", mountPoint.c_str(), 1);
  UseMode(UploadMode::kHttp);
  QueueImage("a.jpg");
  RunUpload();
  // The expected text stops at "/pic" because the rest of the temporary file's name is not known
  // to the test.
  const std::string prefix = "Ошибка при доступе к файлу для загрузки: Disk full while accessing " +
                             mountPoint + "/ostrel-" + std::to_string(getuid()) + "/pic";
  ASSERT_EQ(JournalCount(prefix), 1u) << Journal();
  EXPECT_EQ(QueueFiles(), 1u);
  EXPECT_TRUE(service.HttpUploads().empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mountPoint)) {
    if (!entry.is_directory()) {
      EXPECT_EQ(entry.path().filename(), "filler") << "no half-written descriptor stays";
    }
  }
}

TEST_F(UploadFaultTest, AServerThatStopsAnsweringFailsTheEntryAsATimeOut) {
  // Shortens the wait for a silent server, so the time-out comes within seconds.
  dlg->upload->noDataLimit = 2s;
  UseMode(UploadMode::kFtpActive);
  // At 32 MiB the transfer should still be under way when the server freezes.
  QueueRaw("1213012345_0.txt", "big.jpg", 32u << 20);
  StartUpload();
  ASSERT_TRUE(PumpUntil([&] {
    if (!stoppedFtp_ && !page.CallsOf("BlockImage").empty())
      FreezeFtp();
    return !dlg->upload->WorkerExists();
  }));
  DrainMessages();
  EXPECT_EQ(JournalCount("Системная ошибка: 12002; " + SystemErrorText(12002)), 1u) << Journal();
  EXPECT_EQ(QueueFiles(), 1u);
}

TEST_F(UploadFaultTest, AWorkerBlockedPastTheStopWaitIsCutLoose) {
  dlg->upload->stopWaitLimit = 300ms;
  UseMode(UploadMode::kFtpPassive);
  // The empty queue file names no image, so the worker logs in, fails the entry and goes straight
  // on to its goodbye.
  sandbox.WriteFile("data/TALVERMARK/ostrel/Upload/1213012345_0.txt", "");  // fails, no transfer
  StartUpload();
  // A handle of the test's own: after the stop the controller no longer has a worker, but the run
  // can still be asked whether it ended.
  const auto run = dlg->upload->run;
  ASSERT_TRUE(run);
  // Freeze the server before the worker says goodbye, so its QUIT is never answered.
  ASSERT_TRUE(PumpUntil([&] {
    if (!stoppedFtp_ && JournalCount("Ошибка при доступе к файлу для загрузки: ") > 0) {
      std::lock_guard hold(dlg->upload->queueFiles);
      FreezeFtp();
    }
    return JournalHas("Завершаем процесс загрузки.");
  }));
  // The closing line is in the journal before the worker is done, so the line alone does not prove
  // that the thread has ended.
  EXPECT_FALSE(run->WaitEnded(200ms)) << "waiting for the QUIT reply";

  const auto start = std::chrono::steady_clock::now();
  dlg->upload->StopUploadWorker();
  // Far more than the 300 ms limit, to allow for a slow machine, yet it still shows that the stop
  // does not wait for the QUIT reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(dlg->upload->WorkerExists());
  EXPECT_TRUE(run->sockets().IsCut());
  EXPECT_TRUE(run->WaitEnded(5s)) << "the cut connection ends the worker";
  // The worker that was let go is dropped from lateWorkers only as messages are pumped, hence
  // PumpUntil and not a plain wait.
  ASSERT_TRUE(PumpUntil([&] { return dlg->upload->lateWorkers.empty(); }, 5s));
}

TEST_F(UploadFaultTest, AStopDuringALargeHttpTransferEndsItWithoutARejection) {
  StalledHttpServer server(256 * 1024);
  PointHttpAt(server.port());
  UseMode(UploadMode::kHttp);
  // Much more than the 256 KiB the server reads plus what the socket buffers take, so the client
  // is surely blocked in sending when the stop comes.
  QueueRaw("1213012345_0.txt", "big.jpg", 64u << 20);
  QueueRaw("1213012345_1.txt", "next.jpg", 10);
  StartUpload();
  const auto run = dlg->upload->run;
  ASSERT_TRUE(run) << Journal();
  ASSERT_TRUE(PumpUntil([&] { return server.stalled(); }, 20s));

  const auto start = std::chrono::steady_clock::now();
  dlg->upload->StopUploadWorker();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(run->Ended());
  // Unlike the frozen FTP server above, a stalled HTTP request must react to the stop by itself,
  // without its sockets being cut.
  EXPECT_FALSE(run->sockets().IsCut()) << "the stop itself ended the request";
  // While stalled the server does not read, so it could not notice the closed connection until it
  // resumes.
  server.Resume();
  EXPECT_TRUE(WaitFor([&] { return server.clientLeft(); }, 5s));
  EXPECT_LT(server.received(), 32u << 20) << "the request was cut short";
  DrainMessages();
  EXPECT_EQ(JournalCount("Сбой при загрузке"), 0u) << Journal();
  EXPECT_EQ(JournalCount("Ошибка загрузки"), 0u) << Journal();
  EXPECT_TRUE(JournalHas("Завершаем процесс загрузки."));
  EXPECT_EQ(server.connections(), 1) << "the next entry is not sent";
  EXPECT_EQ(QueueFiles(), 2u);
  // The entry that was never sent is released on the page, exactly once.
  EXPECT_EQ(std::count(page.scripts.begin(), page.scripts.end(),
                       "BlockImage( 'enable', '1213012345_1.txt' )"),
            1);
}

TEST_F(UploadFaultTest, AnHttpUploadThatMovesNoDataFailsAsATimeOut) {
  dlg->upload->noDataLimit = 2s;
  StalledHttpServer server(256 * 1024);
  PointHttpAt(server.port());
  UseMode(UploadMode::kHttp);
  QueueRaw("1213012345_0.txt", "big.jpg", 64u << 20);
  RunUpload();
  // 28 is libcurl's code for a time-out, and the journal gives it together with 12002, the number
  // the FTP time-out uses too.
  EXPECT_EQ(JournalCount("Ошибка загрузки: 28, 12002, "), 1u) << Journal();
  EXPECT_EQ(QueueFiles(), 1u);
}

TEST_F(UploadFaultTest, HttpRepliesDecideEachEntry) {
  UseMode(UploadMode::kHttp);
  // The first two replies accept the image. The other five reject it: "ok" in small letters, an
  // "OK" with a binary or no content type, a 500, and a refusal text.
  service.Configure(R"({"upload_replies": [
      {},
      {"content_type": "text/html; charset=windows-1251", "body": "OK, принято"},
      {"body": "ok"},
      {"content_type": "application/octet-stream", "body": "OK"},
      {"content_type": null, "body": "OK"},
      {"status": 500, "body": "Нет места\r\nна диске"},
      {"body": "Отказ:\r\nфайл\r\nповреждён\nещё"}]})");
  for (int i = 0; i < 7; ++i)
    QueueImage("p" + std::to_string(i) + ".jpg");
  RunUpload();
  std::vector<std::string> rejections;
  for (const std::string& text : JournalTexts()) {
    if (text.rfind("Сбой при загрузке", 0) == 0)
      rejections.push_back(text);
  }
  // The two replies without a text content type leave the reason empty though their body says OK.
  // A CR LF pair inside a body becomes one space, so "Нет места\r\nна диске" stays on one journal
  // line.
  EXPECT_EQ(rejections, (std::vector<std::string>{
                            "Сбой при загрузке, ok",
                            "Сбой при загрузке, ",
                            "Сбой при загрузке, ",
                            "Сбой при загрузке: 500, Internal Server Error -- Нет места на диске",
                            "Сбой при загрузке, Отказ: файл повреждён",
                        }));
  // A lone line feed stays in the text (the journal file then shows it as a line break).
  EXPECT_NE(JournalBytes().find("Сбой при загрузке, Отказ: файл повреждён\nещё\r\n"),
            std::string::npos);
  // The second pass finds the service accepting again.
  EXPECT_EQ(QueueFiles(), 0u) << Journal();
  // Seven entries in the first pass and the five rejected ones again in the second make 12.
  EXPECT_EQ(service.HttpUploads().size(), 12u);
}

TEST_F(UploadFaultTest, AQuoteInAnHttpFileNameIsPercentEncoded) {
  UseMode(UploadMode::kHttp);
  const std::string path = QueueImage("say \"cheese\" Фото.jpg");
  RunUpload();
  const auto uploads = service.HttpUploads();
  ASSERT_EQ(uploads.size(), 1u) << Journal();
  std::string expected = *ToCodePage(path, "windows-1251");
  // Each search starts from the beginning; it ends because the inserted %22 holds no quote. The
  // name say "cheese" becomes say %22cheese%22.
  for (auto at = expected.find('"'); at != std::string::npos; at = expected.find('"')) {
    expected.replace(at, 1, "%22");
  }
  EXPECT_EQ(uploads[0].parts.at(0).filename, expected);
  EXPECT_EQ(uploads[0].parts.at(0).name, "IMAGE");
  EXPECT_EQ(uploads[0].outcome, "complete");
}

TEST_F(UploadFaultTest, AnHttpRunSendsAllItsEntriesOverOneConnection) {
  UseMode(UploadMode::kHttp);
  // The third reply closes its connection (a 500 does): only then is a new one opened.
  service.Configure(R"({"upload_replies": [{}, {}, {"status": 500, "body": "busy"}]})");
  for (int i = 0; i < 5; ++i)
    QueueImage("p" + std::to_string(i) + ".jpg");
  RunUpload();
  EXPECT_EQ(QueueFiles(), 0u) << Journal();
  std::vector<int> connections;
  for (const HttpUpload& upload : service.HttpUploads())
    connections.push_back(upload.connection);
  // The first three uploads share connection 1, and the third gets the 500. The last two images
  // and the retry of the third then share connection 2, six uploads in all.
  EXPECT_EQ(connections, (std::vector<int>{1, 1, 1, 2, 2, 2})) << Journal();
}

TEST_F(UploadFaultTest, AStopDuringAnFtpStoreLeavesNoImageWithoutItsDescriptor) {
  UseMode(UploadMode::kFtpPassive);
  // The small file is done before the stop, so the test sees a finished entry and an interrupted
  // one side by side.
  QueueRaw("1213012345_0.txt", "small.jpg", 1000);
  QueueRaw("1213012345_1.txt", "big.jpg", 256u << 20);
  StartUpload();
  const auto run = dlg->upload->run;
  ASSERT_TRUE(run);
  // The size of the second image on the server so far, with 0 while the run directory or the file
  // does not exist yet.
  const auto big = [&] {
    const auto made = MadeDirectories();
    if (made.empty())
      return std::uintmax_t{0};
    std::error_code error;
    const auto size = std::filesystem::file_size(
        service.statePath() + "/ftp/" + made[0] + "/1213012345_1.jpg", error);
    return error ? std::uintmax_t{0} : size;
  };
  // More than 1 MiB of 256 has arrived, so the stop falls in the middle of the store.
  ASSERT_TRUE(PumpUntil([&] { return big() > (1u << 20); }, 30s)) << Journal();
  dlg->upload->StopUploadWorker();
  EXPECT_TRUE(run->Ended());
  EXPECT_FALSE(run->sockets().IsCut()) << "the stop itself ended the store";
  DrainMessages();

  const std::string directory = service.statePath() + "/ftp/" + MadeDirectories().at(0);
  std::vector<std::string> left;
  for (const auto& file : std::filesystem::directory_iterator(directory))
    left.push_back(file.path().filename());
  std::sort(left.begin(), left.end());
  // The finished image is there with its descriptor, and nothing is left of the interrupted one.
  EXPECT_EQ(left, (std::vector<std::string>{"1213012345_0.jpg", "1213012345_0.xml"}));
  EXPECT_EQ(QueueFiles(), 1u);
  int users = 0, deletes = 0;
  std::set<std::string> sessions;
  for (const FtpCommand& c : service.FtpCommands()) {
    users += c.command == "USER";
    deletes += c.command == "DELE" && c.argument == "1213012345_1.jpg";
    // A single session together with a single USER shows that the DELE went over the connection
    // that had been storing the image.
    sessions.insert(c.session);
  }
  EXPECT_EQ(users, 1) << "the partial image was deleted without a new login";
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(sessions.size(), 1u);
  EXPECT_EQ(JournalCount("Системная ошибка"), 0u) << Journal();
  EXPECT_EQ(JournalTexts().back(), "Завершаем процесс загрузки.");
}

TEST_F(UploadFaultTest, AfterTheFtpConnectionDropsTheRunEndsWithoutASecondLogin) {
  UseMode(UploadMode::kFtpPassive);
  const std::string a = QueueImage("a.jpg");
  QueueImage("b.jpg");
  QueueImage("c.jpg");
  StartUpload();
  bool dropped = false;
  ASSERT_TRUE(PumpUntil([&] {
    if (!dropped && JournalHas(Success(a))) {
      std::lock_guard hold(dlg->upload->queueFiles);  // the worker waits between entries
      service.StopFtp();
      service.StartFtp();  // back at once: a new session could log in
      dropped = true;
    }
    return !dlg->upload->WorkerExists();
  }));
  DrainMessages();
  ASSERT_TRUE(dropped);
  int users = 0;
  for (const FtpCommand& c : service.FtpCommands())
    users += c.command == "USER";
  // Since the server is up again, a second login would have worked; one USER therefore means the
  // run did not try.
  EXPECT_EQ(users, 1) << "no second login into the run directory";
  EXPECT_EQ(MadeDirectories().size(), 1u);
  EXPECT_EQ(JournalCount("Системная ошибка: "), 1u) << Journal();
  EXPECT_EQ(JournalTexts().back(), "Завершаем процесс загрузки.");
  EXPECT_GE(QueueFiles(), 1u) << "what the run could not send waits for the next";
}

}  // namespace
}  // namespace ostrel::test
