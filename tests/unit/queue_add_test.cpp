/*
 * Adds images through the queue controller and checks the files, page call, counters and journal
 * line that result, or that a refused image leaves only its journal line. The outcomes show an
 * order of checks: file type and duplicates are settled before the image has to exist, and a
 * preview must succeed before an entry is written. Entry names come from the fixture's clock,
 * "now", plus a running number, which is why tests can expect exact names. The fixture supplies
 * the sandbox folders, the image files and the recording page and shell.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image_decoder.h"
#include "loop/page_call.h"
#include "platform/text/ascii.h"
#include "queue/queue_controller.h"
#include "queue/queue_summary.h"
#include "queue/queue_text.h"
#include "queue_fixture.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class QueueAddTest : public test::QueueFixture {};

TEST_F(QueueAddTest, WritesPreviewQueueFilePageItemCountersAndJournal) {
  // The upper-case extension also shows that .JPG is accepted like .jpg.
  const std::string image = Image("IMG_0001.JPG", 400, 300);
  dlg->queue->AddImageFile(image);

  EXPECT_EQ(UploadNames(), (Strings{"1213012345_0.txt", "1213012345_0.txt.bmp"}));
  EXPECT_EQ(UploadBytes("1213012345_0.txt"), "\xEF\xBB\xBF" + image + "\r\n");
  const auto preview = test::DecodeWithImageMagick(UploadPath("1213012345_0.txt.bmp"));
  ASSERT_TRUE(preview);
  // 400 by 300 is reduced by four on both sides, so the proportions stay as they were.
  EXPECT_EQ(preview->width, 100);
  EXPECT_EQ(preview->height, 75);
  // The sample points lie well inside the top left and bottom right quarters, away from edges that
  // scaling and JPEG compression blur. Together they show that the picture is neither flipped nor
  // cropped.
  EXPECT_TRUE(test::Near(preview->Pixel(20, 20), test::kRed));
  EXPECT_TRUE(test::Near(preview->Pixel(80, 60), test::kWhite));

  EXPECT_EQ(page.CallsOf("AppendImage"),
            (Strings{AppendImageCall("1213012345_0.txt", image,
                                     "ostrel://app/Upload/1213012345_0.txt.bmp")}));
  EXPECT_EQ(dlg->queue->book().count(), 1);
  EXPECT_EQ(dlg->queue->book().bytes(), sandbox.ReadFile("photos/IMG_0001.JPG").size());
  EXPECT_EQ(dlg->queue->book().list(), (Strings{LowerAscii(image)}));
  EXPECT_EQ(Summary(), "0 (0 b) файлов  из 1 " + SizeText(dlg->queue->book().bytes()));
  EXPECT_EQ(JournalTexts(), (Strings{"Добавлен файл: \"" + image + "\" для загрузки."}));
  // The wait cursor was shown once and taken back; a depth left above zero would keep it on the
  // screen.
  EXPECT_EQ(shell.maxWaitCursorDepth, 1);
  EXPECT_EQ(shell.waitCursorDepth, 0);
}

TEST_F(QueueAddTest, RefusesAQueuedPathFoldingOnlyLettersAToZ) {
  const std::string latin = Image("Photos/IMG_1.JPG");
  const std::string cyrillic = Image("Фото/снимок.jpg");
  const std::string cyrillicUpper = Image("ФОТО/снимок.jpg");
  dlg->queue->AddImageFile(latin);
  // The duplicate message, and not a missing-file error, proves that the list is searched before
  // the disk is touched.
  dlg->queue->AddImageFile(
      sandbox.Path("photos/photos/img_1.jpg"));  // need not exist: refused first
  dlg->queue->AddImageFile(cyrillic);
  // Cyrillic capitals are not folded, so this path counts as different from the one before it:
  // four adds, one refusal, three queued.
  dlg->queue->AddImageFile(cyrillicUpper);

  EXPECT_EQ(dlg->queue->book().count(), 3);
  EXPECT_EQ(JournalTexts(), (Strings{"Добавлен файл: \"" + latin + "\" для загрузки.",
                                     "Файл: \"" + sandbox.Path("photos/photos/img_1.jpg") +
                                         "\" уже есть в списке загрузки.",
                                     "Добавлен файл: \"" + cyrillic + "\" для загрузки.",
                                     "Добавлен файл: \"" + cyrillicUpper + "\" для загрузки."}));
}

TEST_F(QueueAddTest, NumbersEntriesOfOneSecondAndSkipsNamesInUse) {
  // The name is taken although it belongs to no entry made here, so the second image moves on to
  // number 2 and the file is not overwritten.
  WriteUpload("1213012345_1.txt", "left by someone");
  dlg->queue->AddImageFile(Image("a.jpg"));
  dlg->queue->AddImageFile(Image("b.jpg"));
  // A new second starts again at number 0.
  now += 1;
  dlg->queue->AddImageFile(Image("c.jpg"));
  EXPECT_EQ(UploadNames(), (Strings{"1213012345_0.txt", "1213012345_0.txt.bmp", "1213012345_1.txt",
                                    "1213012345_2.txt", "1213012345_2.txt.bmp", "1213012346_0.txt",
                                    "1213012346_0.txt.bmp"}));
}

TEST_F(QueueAddTest, WritesTheTimeAsTheLowThirtyTwoBitsSigned) {
  // 2^32 + 5 loses its upper bits and becomes 5, while 3000000000 - 4294967296 gives -1294967296.
  now = (std::int64_t{1} << 32) + 5;
  dlg->queue->AddImageFile(Image("a.jpg"));
  now = std::int64_t{3000000000};  // beyond 2038: negative in 32 bits
  dlg->queue->AddImageFile(Image("b.jpg"));
  EXPECT_EQ(UploadNames(),
            (Strings{"-1294967296_0.txt", "-1294967296_0.txt.bmp", "5_0.txt", "5_0.txt.bmp"}));
}

TEST_F(QueueAddTest, PassesOverOtherFileTypesSilently) {
  // Real images are made under all of these names, so the name alone decides. The bare "jpg" has
  // no dot and is not an extension.
  for (const char* name : {"photo.jpeg", "photo.png", "photo.jpg.txt", "jpg", "photo.bmp"}) {
    dlg->queue->AddImageFile(Image(name));
  }
  EXPECT_TRUE(UploadNames().empty());
  EXPECT_TRUE(JournalTexts().empty());
  // The cursor was never changed, so the type is checked before any work begins.
  EXPECT_EQ(shell.maxWaitCursorDepth, 0);
}

TEST_F(QueueAddTest, APreviewFailureAddsNothingAndNamesItsCause) {
  // Half of a valid file keeps its JPEG start, which separates a damaged picture from data that
  // was never one.
  const std::string good = test::EncodeJpeg(test::Quadrants(64, 48));
  struct Row {
    const char* name;
    std::string bytes;
    const char* cause;
  };
  const Row rows[] = {
      {"empty.jpg", "", "файл не является изображением JPEG"},
      {"text.jpg", "hello", "файл не является изображением JPEG"},
      {"truncated.jpg", good.substr(0, good.size() / 2),
       "изображение JPEG повреждено или записано не полностью"},
  };
  for (const Row& row : rows) {
    const std::string path = File(row.name, row.bytes);
    dlg->queue->AddImageFile(path);
    EXPECT_EQ(JournalTexts().back(), "Ошибка при создании изображения предпросмотра для файла: " +
                                         path + " : " + row.cause)
        << row.name;
  }
  // Checked once after all the rows: no queue file, preview or leftover of a preview may remain
  // from them.
  EXPECT_TRUE(UploadNames().empty());
  EXPECT_TRUE(page.CallsOf("AppendImage").empty());
  EXPECT_EQ(dlg->queue->book().count(), 0);
  EXPECT_TRUE(dlg->queue->book().list().empty());
}

// The process's address space now, in bytes.
std::uint64_t AddressSpaceBytes() {
  // The first number in statm is the total size of the process in pages, so only that one is read.
  std::ifstream status("/proc/self/statm");
  std::uint64_t pages = 0;
  status >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
}

TEST_F(QueueAddTest, AnImageTheMemoryLeftCannotHoldSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The test needs a failed allocation to come back as an error that the decoder can report.
  GTEST_SKIP() << "the sanitizers' allocators end the process when an allocation fails";
#endif
  // Progressive 4:4:4 at 24 MP: 144 MB of coefficients, in a child allowed 64 MB more.
  const std::string image = Image("big.jpg", 6000, 4000, {.progressive = true, .fullChroma = true});
  // The limit is set in a child so that it cannot starve the test process, which still has to
  // check the result.
  const pid_t child = fork();
  if (child == 0) {
    // Measured inside the child just before use, so the margin counts from what is already mapped.
    // Only the soft limit is lowered.
    const rlimit limit{AddressSpaceBytes() + 64 * 1024 * 1024, RLIM_INFINITY};
    // Zero means that the limit was set and the preview was refused. _exit skips destructors and
    // exit handlers, so the child neither clears the sandbox it shares with the parent nor reports
    // test results a second time.
    _exit(setrlimit(RLIMIT_AS, &limit) == 0 && !dlg->queue->CreatePreviewFile(image, "big.txt")
              ? 0
              : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal, for instance through an uncaught exception, fails here and is not
  // mistaken for a refusal.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's memory is gone by now, so this line reached the parent through the journal on
  // disk.
  EXPECT_EQ(JournalTexts(), (Strings{"Ошибка при создании изображения предпросмотра для файла: " +
                                     image + " : недостаточно памяти для изображения"}));
}

TEST_F(QueueAddTest, AQueueFolderThatCannotBeWrittenIsAPreviewFailure) {
  const std::string image = Image("a.jpg");
  std::filesystem::remove_all(dlg->paths.uploadDir);
  // A plain file in the folder's place makes writing fail even for root, whom permission bits
  // would not stop.
  sandbox.WriteFile("data/TALVERMARK/ostrel/Upload", "a file where the folder should be");
  dlg->queue->AddImageFile(image);
  EXPECT_EQ(JournalTexts(), (Strings{"Ошибка при создании изображения предпросмотра для файла: " +
                                     image + " : не удалось записать файл предпросмотра"}));
  EXPECT_EQ(dlg->queue->book().count(), 0);
}

TEST_F(QueueAddTest, RefusesANameWithALineBreakAndNamesItOnOneLine) {
  // A queue file keeps one line: such a name would be queued but never restored or uploaded.
  struct Row {
    const char* name;
    const char* shown;
  };
  // Each break character becomes one space, so "\r\n" is shown as two.
  const Row rows[] = {{"line\nfeed.jpg", "line feed.jpg"},
                      {"carriage\rreturn.jpg", "carriage return.jpg"},
                      {"both\r\n.jpg", "both  .jpg"}};
  for (const Row& row : rows) {
    dlg->queue->AddImageFile(Image(row.name));
    EXPECT_EQ(JournalTexts().back(), "Файл: \"" + sandbox.Path("photos/") + row.shown +
                                         "\" не может быть добавлен в загрузку: имя файла "
                                         "содержит перевод строки.")
        << row.shown;
  }
  // Through a folder too.
  Image("folder/a\nb.jpg");
  Image("folder/c\rd.jpg");
  dlg->queue->AddImageFolder(sandbox.Path("photos/folder"));
  // Three lines from the rows and two from the folder: one bad name does not stop the rest of the
  // folder.
  EXPECT_EQ(JournalTexts().size(), 5u);
  EXPECT_TRUE(UploadNames().empty());
  EXPECT_TRUE(page.CallsOf("AppendImage").empty());
  EXPECT_EQ(dlg->queue->book().count(), 0);
  EXPECT_TRUE(dlg->queue->book().list().empty());
}

TEST_F(QueueAddTest, AMissingImageIsAFileErrorOfItsPath) {
  const std::string missing = sandbox.Path("photos/gone.jpg");
  // Reported with the text for file errors, not as a failed preview.
  dlg->queue->AddImageFile(missing);
  EXPECT_EQ(JournalTexts(), (Strings{"Произошла ошибка при добавлении файла: \"" + missing +
                                     "\" для загрузки. Причина: " + missing + " was not found."}));
  EXPECT_TRUE(UploadNames().empty());
}

TEST_F(QueueAddTest, KeepsACharacterBeyondTheBasicPlaneAsOrdinaryUtf8) {
  const std::string image = Image("📷 отпуск/IMG_7.jpg");
  dlg->queue->AddImageFile(image);
  EXPECT_EQ(UploadBytes("1213012345_0.txt"), "\xEF\xBB\xBF" + image + "\r\n");
  // Confirms that the path really holds the four-byte form of U+1F4F7, without which the check
  // above would prove little.
  EXPECT_NE(image.find("\xF0\x9F\x93\xB7"), std::string::npos);

  // The new dialog starts with an empty book, so what follows comes from the queue file alone.
  Restart();
  dlg->queue->RestoreQueue();
  ASSERT_EQ(page.CallsOf("AppendImage").size(), 1u);
  EXPECT_EQ(dlg->queue->book().list(), (Strings{LowerAscii(image)}));
}

}  // namespace
}  // namespace ostrel
