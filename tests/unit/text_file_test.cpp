/*
 * Exercises reading text files into UTF-8 lines and appending text to them. Reader cases put raw
 * bytes into a sandbox file, read it through ReadTextLines and compare the whole list, so decoding
 * and line splitting are checked together. Writer cases go through Open, Write and Close and then
 * look at the bytes on disk; the result of Close matters, because a failed write can first show
 * there.
 */
#include "platform/files/text_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lock_holder.h"
#include "platform/files/system_error.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

using Lines = std::vector<std::string>;

// Emits each UTF-16 unit byte by byte in the chosen order, so the input does not depend on the
// host: U+041F becomes 1F 04 in little endian and 04 1F in big endian.
std::string Utf16(const std::u16string& text, bool littleEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  }
  return bytes;
}

Lines ReadAll(const Sandbox& sandbox, const std::string& bytes) {
  sandbox.WriteFile("text.txt", bytes);
  Lines lines;
  EXPECT_TRUE(ReadTextLines(sandbox.Path("text.txt"), lines));
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(TextFileReader, TakesTheEncodingFromTheByteOrderMark) {
  const Lines russian = {"Привет", "мир"};
  // The odd tail is FF FE 61 00 62: the mark, one whole unit for "a", then a lone byte that reads
  // as "?". The length 5 keeps the zero byte, and the literal is split because an "a" right after
  // \xFE would count as another hex digit.
  const ReadCase cases[] = {
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "Привет\r\nмир",
       russian},
      {"UTF-16 LE mark", "\xFF\xFE" + Utf16(u"Привет\r\nмир", true), russian},
      {"UTF-16 BE mark", "\xFE\xFF" + Utf16(u"Привет\r\nмир", false), russian},
      {"no mark, UTF-8 locale", "Привет\nмир", russian},
      {"the mark alone", "\xEF\xBB\xBF", {}},
      {"a cut mark is text", "\xEF\xBB", {"\xEF\xBB"}},
      {"odd UTF-16 tail",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       {"a?"}},
  };
  Sandbox sandbox;
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadAll(sandbox, c.bytes), c.lines) << c.name;
  }
}

TEST(TextFileReader, EndsLinesAtCrLfOrCrLf) {
  // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. A
  // terminator at the very end adds no empty line.
  const ReadCase cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"last line unterminated", "a\nb", {"a", "b"}},
      {"CR CR is an empty line", "a\r\rb", {"a", "", "b"}},
      {"LF CR LF", "a\n\r\nb", {"a", "", "b"}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "\n\na", {"", "", "a"}},
      {"empty file", "", {}},
  };
  Sandbox sandbox;
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadAll(sandbox, c.bytes), c.lines) << c.name;
  }
}

TEST(TextFileReader, JoinsWhatTheReadBufferSplits) {
  Sandbox sandbox;
  // The reader takes 64 KiB at a time: a CR LF and a UTF-16 surrogate pair across that edge.
  const std::string longLine(65535, 'x');
  // The CR is byte 65536, the last of the first block, and the LF opens the next. A reader that
  // forgot the CR would return an extra empty line.
  EXPECT_EQ(ReadAll(sandbox, longLine + "\r\ny"), (Lines{longLine, "y"}));

  // The 2 mark bytes and 32766 two-byte units make 65534 bytes, so the high surrogate ends the
  // first block and the low one starts the second.
  const std::u16string units(32766, u'z');
  const Lines expected = {std::string(32766, 'z') +
                          "\xF0\x9F\x98\x80"
                          "end"};
  EXPECT_EQ(ReadAll(sandbox, "\xFF\xFE" + Utf16(units + u"\U0001F600end", true)), expected);
}

TEST(TextFileReader, AMissingFileDoesNotOpen) {
  Sandbox sandbox;
  TextFileReader reader;
  EXPECT_FALSE(reader.Open(sandbox.Path("missing.txt")));
  std::string line;
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextFileWriter, WritesTheMarkOnlyIntoANewOrEmptyFile) {
  Sandbox sandbox;
  const std::string path = sandbox.Path("journal.txt");
  for (const char* text : {"first", "second"}) {
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_EQ(writer.Write(text), 0);
    EXPECT_EQ(writer.WriteLineEnd(), 0);
    EXPECT_EQ(writer.Close(), 0);
  }
  EXPECT_EQ(sandbox.ReadFile("journal.txt"),
            "\xEF\xBB\xBF"
            "first\r\nsecond\r\n");

  sandbox.WriteFile("empty.txt", "");
  TextFileWriter writer;
  ASSERT_TRUE(writer.Open(sandbox.Path("empty.txt")));
  EXPECT_EQ(writer.Write("x"), 0);
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(sandbox.ReadFile("empty.txt"),
            "\xEF\xBB\xBF"
            "x");
}

TEST(TextFileWriter, ShutsOutOtherWritersButNotReaders) {
  Sandbox sandbox;
  sandbox.WriteFile("journal.txt", "old\n");
  const std::string path = sandbox.Path("journal.txt");
  {
    LockHolder holder(path);
    TextFileWriter writer;
    EXPECT_FALSE(writer.Open(path));
    EXPECT_EQ(writer.error(), system_error::kLockViolation);
    Lines lines;
    EXPECT_TRUE(ReadTextLines(path, lines));
    EXPECT_EQ(lines, Lines{"old"});
  }
  // The lock holder went with its block, so the file must be free again here.
  TextFileWriter writer;
  EXPECT_TRUE(writer.Open(path));
  // While this writer is open, a second one (another open of the file) is refused at once.
  TextFileWriter second;
  EXPECT_FALSE(second.Open(path));
}

TEST(TextFileWriter, AFailedWriteLeavesTheFileAsItWas) {
  Sandbox sandbox;
  const std::string before =
      "\xEF\xBB\xBF"
      "kept\r\n";
  sandbox.WriteFile("journal.txt", before);
  const std::string path = sandbox.Path("journal.txt");
  // The child may grow the file by 10 bytes only; the record is longer.
  const pid_t child = fork();
  // The size limit holds for a whole process, so it is set in a child to spare the other tests.
  // The child leaves through _exit, which skips the parent's exit handlers, and reports by exit
  // code: 0 as expected, 1 for another result of Close, 2 if the file did not open.
  if (child == 0) {
    // By default SIGXFSZ kills the process; when it is ignored, the write fails with an error that
    // Close can return.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 10),
                       static_cast<rlim_t>(before.size() + 10)};
    setrlimit(RLIMIT_FSIZE, &limit);
    TextFileWriter writer;
    if (!writer.Open(path))
      _exit(2);
    writer.Write(std::string(100, 'r'));
    _exit(writer.Close() == system_error::kFileTooLarge ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(sandbox.ReadFile("journal.txt"), before);
}

TEST(TextFileWriter, ReportsAFullDisk) {
  TextFileWriter writer;
  // /dev/full can be opened, but writing to it fails for lack of space. Write still returns 0, so
  // the error is first seen at Close.
  ASSERT_TRUE(writer.Open("/dev/full"));
  EXPECT_EQ(writer.Write("record"), 0);
  EXPECT_EQ(writer.Close(), system_error::kDiskFull);
}

}  // namespace
}  // namespace ostrel::test
