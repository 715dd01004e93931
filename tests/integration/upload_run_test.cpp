/*
 * Runs whole uploads through the main window against the local service, once each for passive FTP,
 * active FTP and HTTP. A test queues images, sets up any refusals, and calls RunUpload, which
 * starts the run, finishes the authorization and pumps messages until the worker is gone. Only
 * then does it compare the results: journal, queue, page scripts and what the service received.
 * What the service should hold depends on the transport, so the tests branch on Ftp().
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files/system_error.h"
#include "platform/text/code_page.h"
#include "queue/queue_controller.h"
#include "upload/descriptor.h"
#include "upload_fixture.h"

namespace ostrel::test {
namespace {

class UploadRunTest : public UploadFixture, public ::testing::WithParamInterface<UploadMode> {
 protected:
  // UseMode writes through `dlg`, so the base SetUp has to run first.
  void SetUp() override {
    UploadFixture::SetUp();
    UseMode(GetParam());
  }
  // Both FTP modes share one set of expectations; only HTTP differs.
  bool Ftp() const { return GetParam() != UploadMode::kHttp; }
};

// Descriptors and HTTP file names arrive in windows-1251, so expected UTF-8 text is converted
// before comparing: "Фото" shrinks from 8 bytes to 4.
std::string Cp1251(const std::string& text) {
  return *ToCodePage(text, "windows-1251");
}

TEST_P(UploadRunTest, EveryImageArrivesWithItsDescriptorAndLeavesTheQueue) {
  const std::string first = QueueImage("IMG_0001.JPG", 640, 480);
  const std::string second = QueueImage("Фото/день.jpg", 32, 24);
  RunUpload();

  EXPECT_TRUE(JournalHas(Success(first))) << Journal();
  EXPECT_TRUE(JournalHas(Success(second))) << Journal();
  EXPECT_TRUE(JournalHas("Завершаем процесс загрузки.")) << Journal();
  EXPECT_EQ(QueueFiles(), 0u);
  EXPECT_TRUE(dlg->queue->book().list().empty());
  EXPECT_EQ(page.CallsOf("RemoveImage").size(), 2u);
  // Asserted because the next line indexes the second call. That call belongs to the last of two
  // images, so its first argument is 100.
  ASSERT_EQ(page.CallsOf("doProgress").size(), 2u);
  EXPECT_EQ(page.CallsOf("doProgress")[1].rfind("doProgress( 100, '", 0), 0u);
  EXPECT_EQ(page.CallsOf("HideProgress").size(), 1u);
  EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  // is_empty throws on a missing path, so this also requires that the run made the folder.
  EXPECT_TRUE(std::filesystem::is_empty(OwnTempDir())) << "descriptors are deleted";

  // Index i pairs an entry with its image in queue order: `_0` is the first one queued.
  const std::string entries[] = {"1213012345_0", "1213012345_1"};
  const std::string images[] = {first, second};
  if (Ftp()) {
    const auto made = MadeDirectories();
    ASSERT_EQ(made.size(), 1u);
    const std::string dir = made[0];
    EXPECT_TRUE(dir.ends_with("_5001.1001")) << dir;
    std::vector<std::string> commands;
    for (const FtpCommand& c : service.FtpCommands()) {
      // Transfer set-up commands differ between passive and active mode; keeping only these verbs
      // lets one expected list serve both.
      if (c.command == "USER" || c.command == "MKD" || c.command == "CWD" || c.command == "STOR" ||
          c.command == "RNFR" || c.command == "RNTO") {
        commands.push_back(c.command + " " + c.argument);
      }
    }
    commands.erase(std::remove(commands.begin(), commands.end(), "CWD /"), commands.end());
    // The order matters: the image goes first under its final name, then the descriptor as .tmp,
    // and the rename to .xml comes last. An .xml name therefore appears only once both files are
    // complete.
    EXPECT_EQ(commands,
              (std::vector<std::string>{"USER " + service.ftpLogin(), "MKD " + dir, "CWD " + dir,
                                        "STOR 1213012345_0.jpg", "STOR 1213012345_0.tmp",
                                        "RNFR 1213012345_0.tmp", "RNTO 1213012345_0.xml",
                                        "STOR 1213012345_1.jpg", "STOR 1213012345_1.tmp",
                                        "RNFR 1213012345_1.tmp", "RNTO 1213012345_1.xml"}));
    for (int i = 0; i < 2; ++i) {
      // ReadFile takes a path relative to the sandbox, so the root and its slash are cut: a root
      // of 12 characters drops 13.
      EXPECT_EQ(service.ReadFtpFile(dir + "/" + entries[i] + ".jpg"),
                sandbox.ReadFile(images[i].substr(sandbox.path().size() + 1)));
      EXPECT_EQ(service.ReadFtpFile(dir + "/" + entries[i] + ".xml"),
                Cp1251(DescriptorText(entries[i] + ".jpg", images[i], "1001", "5001",
                                      std::filesystem::file_size(images[i]))));
    }
  } else {
    const auto uploads = service.HttpUploads();
    ASSERT_EQ(uploads.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const HttpUpload& upload = uploads[i];
      EXPECT_EQ(upload.outcome, "complete");
      EXPECT_NE(upload.request.find("User-Agent: rt-courier User Agent v1.5\r\n"),
                std::string::npos);
      EXPECT_NE(upload.request.find("Cache-Control: no-cache\r\n"), std::string::npos);
      // libcurl may add this header to a post by itself, so its absence has to be checked.
      EXPECT_EQ(upload.request.find("Expect:"), std::string::npos);
      ASSERT_EQ(upload.parts.size(), 2u);
      EXPECT_EQ(upload.parts[0].name, "IMAGE");
      // The part carries the image's full local path, not just its last component.
      EXPECT_EQ(upload.parts[0].filename, Cp1251(images[i]));
      EXPECT_EQ(upload.parts[0].type, "image/jpeg");
      EXPECT_EQ(upload.parts[0].body,
                sandbox.ReadFile(images[i].substr(sandbox.path().size() + 1)));
      EXPECT_EQ(upload.parts[1].name, "DESCRIPTOR");
      // Only the two ends of the temporary name are fixed; what lies between is left open.
      EXPECT_EQ(upload.parts[1].filename.rfind(OwnTempDir() + "/pic", 0), 0u);
      EXPECT_TRUE(upload.parts[1].filename.ends_with(".tmp"));
      EXPECT_EQ(upload.parts[1].type, "text/xml");
      EXPECT_EQ(upload.parts[1].body,
                Cp1251(DescriptorText(entries[i] + ".jpg", images[i], "1001", "5001",
                                      std::filesystem::file_size(images[i]))));
    }
  }
}

TEST_P(UploadRunTest, ARejectedUploadStaysQueuedWhileTheOthersGo) {
  const std::string a = QueueImage("a.jpg");
  const std::string b = QueueImage("b.jpg");
  const std::string c = QueueImage("c.jpg");
  std::string refusal;
  if (Ftp()) {
    // The second image queued becomes entry `_1`, so the pattern hits b.jpg alone, and does so on
    // every try.
    service.Configure(R"({"ftp_refuse": {"STOR": ["*_1.jpg"]}})");
    refusal = "Системная ошибка: 12003; " + SystemErrorText(12003) + "; 550 ";
  } else {
    // Replies are used up in request order: a passes, b fails, c passes, then b fails again in the
    // second pass. Hence four replies for three images.
    service.Configure(R"({"upload_replies": [{}, {"status": 500, "body": "Нет места\r\nна диске"},
                          {}, {"status": 500, "body": "Нет места\r\nна диске"}]})");
    // The line break in the reply body reaches the journal as a single space, keeping the entry on
    // one line.
    refusal = "Сбой при загрузке: 500, Internal Server Error -- Нет места на диске";
  }
  RunUpload();
  EXPECT_TRUE(JournalHas(Success(a)));
  EXPECT_TRUE(JournalHas(Success(c)));
  EXPECT_FALSE(JournalHas(Success(b)));
  const auto texts = JournalTexts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [&](const std::string& t) { return t.rfind(refusal, 0) == 0; }),
            2)
      << "tried by both passes\n"
      << Journal();
  EXPECT_EQ(UploadNames(), (std::vector<std::string>{"1213012345_1.txt", "1213012345_1.txt.bmp"}));
  EXPECT_EQ(dlg->queue->book().list().size(), 1u);
  EXPECT_EQ(std::count(page.scripts.begin(), page.scripts.end(),
                       "BlockImage( 'enable', '1213012345_1.txt' )"),
            2);
  ASSERT_EQ(shell.notifications.size(), 1u);
  // Three were queued: two sent, one failed, one left. The failed image counts once although it
  // was tried twice.
  EXPECT_EQ(shell.notifications[0],
            "Загрузка завершена с ошибками: Загружено изображений: 2. Не отправлено из-за "
            "ошибок: 1. Осталось в очереди: 1.");
}

// Every TEST_P of the suite runs once per value here, so a new test must hold for all three modes.
INSTANTIATE_TEST_SUITE_P(Modes, UploadRunTest,
                         ::testing::Values(UploadMode::kFtpPassive, UploadMode::kFtpActive,
                                           UploadMode::kHttp),
                         ModeName);

}  // namespace
}  // namespace ostrel::test
