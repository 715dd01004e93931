/*
 * Writes queue files straight into the upload folder, runs RestoreQueue and checks the cards,
 * counters and journal that come out of it. Restoring goes through the entries in order, reads the
 * first line of a queue file as the image path and gives the page one AppendImage call for each
 * usable entry. Bad entries are reported and kept, while temporary files and orphaned previews are
 * removed.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstdlib>

#include "loop/page_call.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue_fixture.h"
#include "scoped_env.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

class QueueRestoreTest : public test::QueueFixture {
 protected:
  std::string AppendCall(const std::string& entry, const std::string& image) {
    // The preview address is built from the entry name alone, so these tests can expect it without
    // writing a .bmp file.
    return AppendImageCall(entry, image, "ostrel://app/Upload/" + entry + ".bmp");
  }
};

TEST_F(QueueRestoreTest, ShowsAndCountsEveryEntryInNameOrder) {
  const std::string a = Image("a.jpg"), b = Image("B.jpg");
  // The numbers are compared as numbers: 999 comes before 1000, and 9 before 10. Plain text order
  // would put 1000_10 first and 999_0 last.
  WriteUpload("1000_10.txt", QueueFileBytes(a));
  WriteUpload("1000_9.txt", QueueFileBytes(b));
  WriteUpload("999_0.txt", QueueFileBytes(a));  // a second entry for the same image
  WriteUpload("notes.log", "not a queue file");
  sandbox.WriteFile("data/TALVERMARK/ostrel/Upload/folder.txt/x", "a folder is passed over");

  dlg->queue->RestoreQueue();

  EXPECT_EQ(page.CallsOf("AppendImage"),
            (Strings{AppendCall("999_0.txt", a), AppendCall("1000_9.txt", b),
                     AppendCall("1000_10.txt", a)}));
  EXPECT_EQ(dlg->queue->book().count(), 3);
  const std::uint64_t sizeA = sandbox.ReadFile("photos/a.jpg").size();
  // Image a is queued twice and its size counts twice; restoring does not refuse duplicates as
  // adding does.
  EXPECT_EQ(dlg->queue->book().bytes(), 2 * sizeA + sandbox.ReadFile("photos/B.jpg").size());
  EXPECT_EQ(dlg->queue->book().list().size(), 3u);
  // The list follows the restore order, so both lines for image a stand at the ends with b between
  // them.
  EXPECT_EQ(dlg->queue->book().list()[0], dlg->queue->book().list()[2]);
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(QueueRestoreTest, ReportsBadEntriesAndLeavesTheirFiles) {
  const std::string gone = sandbox.Path("photos/gone.jpg");
  WriteUpload("1_0.txt", QueueFileBytes(gone));
  WriteUpload("1_1.txt", "");
  WriteUpload("1_2.txt", "\xEF\xBB\xBF");
  // The good path on the second line is not used, because only the first line counts and here it
  // is empty.
  WriteUpload("1_3.txt", "\xEF\xBB\xBF\r\n" + Image("a.jpg") + "\r\n");

  dlg->queue->RestoreQueue();

  const std::string invalid =
      "Ошибка при доступе к файлу для загрузки: An invalid file handle "
      "was associated with ";
  EXPECT_EQ(JournalTexts(),
            (Strings{"Ошибка при доступе к файлу для загрузки: " + gone + " was not found.",
                     invalid + UploadPath("1_1.txt") + ".", invalid + UploadPath("1_2.txt") + ".",
                     invalid + UploadPath("1_3.txt") + "."}));
  EXPECT_TRUE(page.CallsOf("AppendImage").empty());
  EXPECT_EQ(dlg->queue->book().count(), 0);
  // The files stay even though their entries were not shown or counted.
  EXPECT_EQ(UploadNames(), (Strings{"1_0.txt", "1_1.txt", "1_2.txt", "1_3.txt"}));
}

TEST_F(QueueRestoreTest, ReadsEveryEncodingAQueueFileMayHave) {
  const std::string image = Image("снимок 😀.jpg");
  // FF FE is the mark for UTF-16 with the low byte first, so ASCII characters below are followed
  // by a zero byte.
  std::string utf16le = "\xFF\xFE";
  const std::string ascii = sandbox.Path("photos/");  // the sandbox path is plain ASCII
  for (char c : ascii)
    utf16le += std::string{c, '\0'};
  // The length is given because the text contains a zero byte, at which a plain literal would end:
  // seven units of two bytes make 14.
  utf16le += std::string("\x41\x04\x3D\x04\x38\x04\x3C\x04\x3E\x04\x3A\x04\x20\x00", 14);  // снимок
  utf16le += std::string("\x3D\xD8\x00\xDE", 4);                                           // 😀
  for (char c : std::string(".jpg\r\n"))
    utf16le += std::string{c, '\0'};
  // Each 16-bit unit encoded by itself, as older queue files have it.
  const std::string perUnit = ascii + "снимок \xED\xA0\xBD\xED\xB8\x80.jpg";

  WriteUpload("1_0.txt", QueueFileBytes(image));
  WriteUpload("1_1.txt", utf16le);
  WriteUpload("1_2.txt", "\xEF\xBB\xBF" + perUnit + "\r\n");
  // It also ends in a bare line feed, so a carriage return is not required.
  WriteUpload("1_3.txt", image + "\n");  // no mark: the locale's charset, here UTF-8

  dlg->queue->RestoreQueue();

  EXPECT_EQ(page.CallsOf("AppendImage"),
            (Strings{AppendCall("1_0.txt", image), AppendCall("1_1.txt", image),
                     AppendCall("1_2.txt", image), AppendCall("1_3.txt", image)}));
  EXPECT_TRUE(JournalTexts().empty());
}

TEST_F(QueueRestoreTest, ReadsAFileWithoutAMarkInTheLocaleCharset) {
  // A windows-1251 locale of our own, compiled into the sandbox.
  const std::string locales = sandbox.Path("locales");
  const std::string compile =
      "localedef -i ru_RU -f CP1251 '" + locales + "/ru_RU.CP1251' >/dev/null 2>&1";
  // Making a locale depends on the system's tools and source files, so their absence skips the
  // test and does not fail it.
  if (std::system(("mkdir -p '" + locales + "' && " + compile).c_str()) != 0) {
    GTEST_SKIP() << "localedef cannot make a ru_RU.CP1251 locale here";
  }
  const std::string image = Image("фото.jpg");
  WriteUpload("1_0.txt", sandbox.Path("photos/") + "\xF4\xEE\xF2\xEE.jpg\r\n");  // фото
  {
    // LOCPATH makes the C library look for locales in the sandbox. Both variables are put back at
    // the end of the block, so the restore has to run inside it.
    test::ScopedEnv path("LOCPATH", locales.c_str());
    test::ScopedEnv charset("LC_ALL", "ru_RU.CP1251");
    dlg->queue->RestoreQueue();
  }
  // The page gets the name in UTF-8 although the queue file held one byte per letter.
  EXPECT_EQ(page.CallsOf("AppendImage"), (Strings{AppendCall("1_0.txt", image)}));
}

TEST_F(QueueRestoreTest, AClosingWindowEndsTheRestoreAfterTheCurrentEntry) {
  const std::string image = Image("a.jpg");
  for (const char* name : {"1_0.txt", "1_1.txt", "1_2.txt"}) {
    WriteUpload(name, QueueFileBytes(image));
  }
  int handled = 0;
  // A message always seems to be waiting, so the first chance to handle one is taken, and handling
  // it marks the window as closing.
  shell.waiting = [] { return true; };
  shell.onHandleMessage = [&] {
    ++handled;
    dlg->services.closing = true;
  };

  dlg->queue->RestoreQueue();

  EXPECT_EQ(handled, 1);
  EXPECT_EQ(page.CallsOf("AppendImage"), (Strings{AppendCall("1_0.txt", image)}));
  // The two entries not reached are neither shown nor counted.
  EXPECT_EQ(dlg->queue->book().count(), 1);
}

TEST_F(QueueRestoreTest, RemovesTemporaryFilesACrashLeftBehind) {
  WriteUpload(".1_0.txt.Ab12Cd.tmp", "\xEF\xBB\xBF/half");
  WriteUpload(".preview-77-3.tmp", "BM");
  // It ends in .tmp but lacks the leading dot of the two names above, so it is left alone.
  WriteUpload("keep.tmp", "not ours");
  dlg->queue->RestoreQueue();
  EXPECT_EQ(UploadNames(), (Strings{"keep.tmp"}));
}

TEST_F(QueueRestoreTest, RemovesPreviewsWhoseQueueFileIsGone) {
  // A crash between an entry's preview and its queue file leaves the preview alone.
  WriteUpload("1_0.txt", QueueFileBytes(Image("a.jpg")));
  WriteUpload("1_0.txt.bmp", "BM");
  // There is no 1_1.txt to go with this preview, so it is removed. Taking .bmp off picture.bmp
  // does not leave a queue file's name, and that one stays.
  WriteUpload("1_1.txt.bmp", "BM");
  WriteUpload("picture.bmp", "not ours");
  dlg->queue->RestoreQueue();
  EXPECT_EQ(UploadNames(), (Strings{"1_0.txt", "1_0.txt.bmp", "picture.bmp"}));
  EXPECT_EQ(page.CallsOf("AppendImage").size(), 1u);
}

}  // namespace
}  // namespace ostrel
