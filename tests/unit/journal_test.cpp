/*
 * Checks the journal, where one WriteJournal call writes a stamped record to the day's file and
 * then hands the same record to the page as a script call. The tests compare both sides, and point
 * the journal's path at a locked, missing or full target to see which side still gets the record.
 * Texts from the worker come in as messages and take the same way once the queue is drained.
 * LoadJournalTail goes the other way: it reads the file and sends its last records to the page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <thread>
#include <utility>

#include "app/settings_form.h"
#include "dlg_fixture.h"
#include "journal/journal.h"
#include "lock_holder.h"
#include "loop/page_call.h"

namespace ostrel::test {
namespace {

// The UTF-8 byte-order mark, which stands once at the start of the file.
const std::string kMark = "\xEF\xBB\xBF";

class JournalTest : public DlgFixture {
 protected:
  // The record texts the page received, in order.
  std::vector<std::string> PageRecords() const { return page.CallsOf("AppendLog"); }

  // Each record of the journal file without the timestamp and TAB (the file's lines split
  // at CR LF; the mark stripped).
  std::vector<std::string> FileTexts() const {
    // Splitting at CR LF means that a text with a CR LF inside would come back as two records, so
    // such texts have to be compared as raw bytes.
    std::string bytes = JournalBytes();
    EXPECT_EQ(bytes.rfind(kMark, 0), 0u) << "no byte-order mark";
    bytes.erase(0, kMark.size());
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = bytes.find("\r\n", at);
      const std::string line = bytes.substr(at, end - at);
      // Cuts after the first TAB only, so a TAB within the text is kept. A line without one is
      // returned whole, because npos + 1 is 0.
      texts.push_back(line.substr(line.find('\t') + 1));
      // A last line without CR LF is still taken, and then ends the loop.
      at = end == std::string::npos ? bytes.size() : end + 2;
    }
    return texts;
  }

  void WriteJournalFile(const std::string& bytes) {
    // The stream is a temporary: it replaces the old content and is closed at the end of the
    // statement, so the bytes are in the file before anything reads it.
    std::ofstream(dlg->journal->path, std::ios::binary) << bytes;
  }
};

TEST_F(JournalTest, RecordIsTimestampTabTextCrLfAfterOneMark) {
  dlg->journal->WriteJournal("Начало программы");
  dlg->journal->WriteJournal("Конец программы");
  const std::string bytes = JournalBytes();
  const std::regex format(
      "\xEF\xBB\xBF"
      "(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)\tНачало программы\r\n"
      "(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)\tКонец программы\r\n");
  std::smatch match;
  // The pattern has to match the whole file, so a second mark before the second record would fail.
  // The captured stamps are used again below to show that the page gets the same time as the file.
  ASSERT_TRUE(std::regex_match(bytes, match, format)) << bytes;
  EXPECT_EQ(std::filesystem::path(dlg->journal->path).parent_path(), dlg->paths.logDir);
  EXPECT_TRUE(std::regex_match(std::filesystem::path(dlg->journal->path).filename().string(),
                               std::regex("log_\\d\\d\\.\\d\\d\\.\\d{4}\\.txt")));
  EXPECT_EQ(PageRecords(),
            (std::vector<std::string>{AppendLogCall(match[1].str() + "\tНачало программы"),
                                      AppendLogCall(match[2].str() + "\tКонец программы")}));
}

TEST_F(JournalTest, RecordsKeepTheirCallOrderInFileAndPage) {
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i)
    texts.push_back("запись " + std::to_string(i));
  for (const auto& text : texts)
    dlg->journal->WriteJournal(text);
  EXPECT_EQ(FileTexts(), texts);
  const auto records = PageRecords();
  ASSERT_EQ(records.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The closing quote of the script string is part of what is sought; without it, the text
    // ending in 1 would also be found in the one ending in 10.
    EXPECT_NE(records[i].find(EscapeScriptText(texts[i]) + "'"), std::string::npos) << i;
  }
}

TEST_F(JournalTest, TextIsStoredByteForByte) {
  const char invalid[] = "invalid \xFF\xFE\xC3 UTF-8 and a \0 byte";
  const std::string texts[] = {
      "line\r\nbreak\nand\rCR",
      "quotes ' \" and C:\\Photos\\O'Brien.jpg",
      std::string(invalid, sizeof invalid - 1),
      "",
  };
  for (const auto& text : texts)
    dlg->journal->WriteJournal(text);
  std::string expected;
  for (const auto& text : texts)
    expected += "\t" + text + "\r\n";
  const std::regex stamp("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\t");
  std::string bytes = JournalBytes().substr(kMark.size());
  // Every stamp is reduced to its TAB, so that the remaining bytes can be compared exactly, with
  // line breaks inside the texts left as they were.
  EXPECT_EQ(std::regex_replace(bytes, stamp, "\t"), expected);
  const auto records = PageRecords();
  ASSERT_EQ(records.size(), std::size(texts));
  EXPECT_NE(records[1].find(EscapeScriptText(texts[1])), std::string::npos);
}

TEST_F(JournalTest, ARunPastMidnightKeepsTheFileItStartedWith) {
  // The name is fixed when the window is made; a later day's records still go there.
  dlg->journal->path = dlg->paths.logDir + "/log_05.03.2008.txt";
  dlg->journal->WriteJournal("после полуночи");
  EXPECT_EQ(FileTexts(), std::vector<std::string>{"после полуночи"});
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dlg->paths.logDir)) {
    files.push_back(entry.path().filename().string());
  }
  // The old name is the only file in the folder, so no file for the current day was started beside
  // it.
  EXPECT_EQ(files, std::vector<std::string>{"log_05.03.2008.txt"});
}

TEST_F(JournalTest, AJournalHeldByAnotherWriterGetsNoRecordButThePageDoes) {
  dlg->journal->WriteJournal("до");
  const std::string before = JournalBytes();
  {
    // Holds the file until the end of the block. The record written meanwhile is lost to the file,
    // which keeps its earlier bytes, but no error box appears and the page shows it.
    LockHolder otherWriter(dlg->journal->path);
    dlg->journal->WriteJournal("во время");
  }
  EXPECT_EQ(JournalBytes(), before);
  EXPECT_TRUE(shell.errors.empty());
  ASSERT_EQ(PageRecords().size(), 2u);
  EXPECT_NE(PageRecords()[1].find("\tво время'"), std::string::npos);
}

TEST_F(JournalTest, AMissingLogFolderKeepsTheRecordFromTheFileOnly) {
  dlg->journal->path = sandbox.Path("no-such-folder/log.txt");
  dlg->journal->WriteJournal("текст");
  EXPECT_TRUE(shell.errors.empty());
  EXPECT_EQ(PageRecords().size(), 1u);
}

TEST_F(JournalTest, AWriteErrorShowsTheFileErrorAndKeepsTheRecordFromThePage) {
  // On Linux this device can be opened but refuses every write as if the disk were full, so the
  // failure comes from writing and not from opening. Unlike a locked file or a missing folder, it
  // shows a box and the page gets nothing.
  dlg->journal->path = "/dev/full";
  dlg->journal->WriteJournal("текст");
  EXPECT_EQ(shell.errors,
            (std::vector<std::pair<std::string, std::string>>{
                {"Ошибка при операции с журналом", "Disk full while accessing /dev/full."}}));
  EXPECT_TRUE(PageRecords().empty());
}

TEST_F(JournalTest, ClosingOnAFullDiskShowsNoBoxThatWouldHoldTheExitUp) {
  dlg->journal->path = "/dev/full";
  // Closing meets the same write error as the test above, but here the box is held back and the
  // dialog still ends, once.
  dlg->OnCancel();
  EXPECT_TRUE(shell.errors.empty());
  EXPECT_EQ(shell.endDialogs, 1);
}

TEST_F(JournalTest, ALineWithAKindHasTheSameBytesAndTellsThePageItsKind) {
  dlg->journal->WriteJournal("сбой", "error");
  // The same kind sent as a message, the way a worker would send it; it must reach the file and
  // the page like a direct call.
  dlg->messages.Post(JournalTextMessage{"сбой рабочего", "error"});
  DrainMessages();
  dlg->journal->WriteJournal("просто");
  EXPECT_EQ(FileTexts(), (std::vector<std::string>{"сбой", "сбой рабочего", "просто"}));
  const std::vector<std::string> kinds = page.CallsOf("SetLastLogKind");
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], SetLastLogKindCall("error"));
  // Each kind comes right after its own line.
  for (std::size_t i = 1; i < page.scripts.size(); ++i) {
    // Looks at the script just before each kind call: the call names no record, so it has to
    // follow the line it belongs to.
    if (page.scripts[i] == SetLastLogKindCall("error")) {
      EXPECT_NE(page.scripts[i - 1].find("сбой"), std::string::npos);
    }
  }
}

// A page whose script calls fail as a full memory would make them.
class FailingPage : public FakePage {
 public:
  void RunScript(const std::string&) override { throw std::bad_alloc(); }
};

TEST_F(JournalTest, AnyOtherFailureShowsTheUnknownErrorBox) {
  FailingPage failing;
  dlg->Attach(&failing, &shell);
  dlg->journal->WriteJournal("текст");
  EXPECT_EQ(shell.errors, (std::vector<std::pair<std::string, std::string>>{
                              {"Ошибка при операции с журналом",
                               "Произошла неопознанная ошибка при операции с журналом."}}));
  // The record is in the file although the page call threw, so the file is written first.
  EXPECT_EQ(FileTexts(), std::vector<std::string>{"текст"});
}

TEST_F(JournalTest, TheWorkersTextsArriveInPostingOrder) {
  std::thread worker([this] {
    for (int i = 0; i < 50; ++i)
      PostJournalText(dlg->messages, "worker " + std::to_string(i));
  });
  // All 50 texts are queued before the first is handled, so the file and the page are written on
  // the test thread alone.
  worker.join();
  dlg->messages.Post(JournalTextMessage{std::nullopt, {}});  // a null text is ignored
  DrainMessages();
  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i)
    expected.push_back("worker " + std::to_string(i));
  EXPECT_EQ(FileTexts(), expected);
  EXPECT_EQ(PageRecords().size(), 50u);
}

TEST_F(JournalTest, TailShowsTheLastNNonEmptyRecordsOldestFirst) {
  std::string bytes = kMark;
  for (int i = 1; i <= 25; ++i) {
    // Each record is followed by an empty line, which must not count towards the ten: the last ten
    // records are 16 to 25.
    bytes += "05.03.2008 14:07:09\tзапись " + std::to_string(i) + "\r\n\r\n";
  }
  WriteJournalFile(bytes);
  dlg->form->settings.lastLogRecords = 10;
  dlg->journal->LoadJournalTail(dlg->form->settings.lastLogRecords);
  std::vector<std::string> expected;
  for (int i = 16; i <= 25; ++i) {
    expected.push_back(AppendLogCall("05.03.2008 14:07:09\tзапись " + std::to_string(i)));
  }
  EXPECT_EQ(PageRecords(), expected);
  // The wait cursor was shown once, not nested, and was taken back.
  EXPECT_EQ(shell.maxWaitCursorDepth, 1);
  EXPECT_EQ(shell.waitCursorDepth, 0);
}

TEST_F(JournalTest, TailOfFewerRecordsShowsThemAllAndNOfZeroOrLessNothing) {
  WriteJournalFile(kMark + "a\r\nb\r\nc\r\n");
  const std::pair<int, std::size_t> cases[] = {{10, 3}, {2, 2}, {0, 0}, {-1, 0}};
  for (const auto& [n, shown] : cases) {
    // The page keeps its scripts from one case to the next, so they are cleared to count this tail
    // alone.
    page.scripts.clear();
    dlg->form->settings.lastLogRecords = n;
    dlg->journal->LoadJournalTail(dlg->form->settings.lastLogRecords);
    EXPECT_EQ(PageRecords().size(), shown) << "N = " << n;
  }
}

TEST_F(JournalTest, TailOfAMissingJournalShowsNothing) {
  dlg->journal->LoadJournalTail(dlg->form->settings.lastLogRecords);
  EXPECT_TRUE(PageRecords().empty());
  EXPECT_TRUE(shell.errors.empty());
  EXPECT_EQ(shell.waitCursorDepth, 0);
}

TEST(JournalTail, A100MegabyteJournalHoldsAtMostNPlusOneLines) {
  Sandbox sandbox;
  const std::string path = sandbox.Path("log.txt");
  {
    std::ofstream out(path, std::ios::binary);
    out << kMark;
    const std::string filler(90, 'x');
    std::string block;
    for (int i = 0; i < 1'000'000; ++i) {
      block += "05.03.2008 14:07:09\t" + std::to_string(i) + filler + "\r\n";
      // The text is written in blocks of about a megabyte, and exchange leaves the block empty for
      // the next lines. A line has at least 113 bytes, so a million of them pass the 100 million
      // checked below.
      if (block.size() > (1 << 20))
        out << std::exchange(block, {});
    }
    out << block;
  }
  ASSERT_GE(std::filesystem::file_size(path), 100'000'000u);
  const RecentLines tail = ReadJournalTail(path, 10);
  // At most one line more than the ten asked for was in memory at a time, however long the file
  // is.
  EXPECT_LE(tail.mostHeld(), 11u);
  ASSERT_EQ(tail.lines().size(), 10u);
  EXPECT_EQ(tail.lines().front(), "05.03.2008 14:07:09\t999990" + std::string(90, 'x'));
  EXPECT_EQ(tail.lines().back(), "05.03.2008 14:07:09\t999999" + std::string(90, 'x'));
}

}  // namespace
}  // namespace ostrel::test
