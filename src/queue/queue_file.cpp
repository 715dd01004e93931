/*
 * Writes, reads and names the small text files that each stand for one queued image. Writing
 * builds the bytes and hands them to an atomic file write. Reading takes the first line, repairs
 * split surrogate pairs and then insists on a non-empty path, with every failure reported against
 * the queue file's own path. Naming combines a 32-bit time with a counter that rises until a name
 * is free.
 */
#include "queue/queue_file.h"

#include "platform/files/atomic_file.h"
#include "platform/files/file_error.h"
#include "platform/files/file_ops.h"
#include "platform/files/system_error.h"
#include "platform/files/text_file.h"

namespace ostrel {

namespace {

constexpr int kEmptyQueueFile = 11;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// A surrogate half ED A0..BF xx at `at`: its 16-bit value, else 0.
unsigned SurrogateAt(const std::string& text, std::size_t at) {
  // Also covers a position past the end, since JoinSurrogatePairs asks about i + 3 without
  // checking the length.
  if (at + 3 > text.size())
    return 0;
  const auto b0 = static_cast<unsigned char>(text[at]),
             b1 = static_cast<unsigned char>(text[at + 1]),
             b2 = static_cast<unsigned char>(text[at + 2]);
  // ED followed by 80..9F encodes ordinary characters below U+D800, so the second byte must be
  // tested too.
  if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || !IsContinuation(b2))
    return 0;
  // ED A0 BD gives 0xD000 | 0x20 << 6 | 0x3D = 0xD83D, a high half.
  return 0xD000u | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
}

}  // namespace

std::string QueueFileBytes(const std::string& imagePath) {
  return "\xEF\xBB\xBF" + imagePath + "\r\n";
}

void WriteQueueFile(const std::string& queueFilePath, const std::string& imagePath) {
  const int error = WriteFileAtomically(queueFilePath, QueueFileBytes(imagePath));
  RaiseFileError(SystemErrorNumber(error), queueFilePath);
}

std::string ReadQueueFileLine(const std::string& queueFilePath) {
  TextFileReader reader;
  if (!reader.Open(queueFilePath))
    RaiseFileError(LastSystemError(), queueFilePath);
  std::string line;
  // A file with no line gives the empty string here; RequireImagePath is what turns that into an
  // error.
  if (!reader.ReadLine(line))
    return {};
  return JoinSurrogatePairs(line);
}

void RequireImagePath(const std::string& line, const std::string& queueFilePath) {
  if (line.empty())
    RaiseFileError(kEmptyQueueFile, queueFilePath);
}

std::string ReadQueueFileImagePath(const std::string& queueFilePath) {
  std::string line = ReadQueueFileLine(queueFilePath);
  RequireImagePath(line, queueFilePath);
  return line;
}

std::string JoinSurrogatePairs(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned high = SurrogateAt(text, i), low = SurrogateAt(text, i + 3);
    if (high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
      // The halves D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F
      // 98 80.
      const unsigned code = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
      i += 6;
    } else {
      // Ordinary bytes and a half without its partner are copied unchanged, one byte at a time.
      out += text[i++];
    }
  }
  return out;
}

std::string EntryTimeText(std::int64_t seconds) {
  // The cut can turn the number negative: 4294967295 seconds gives "-1".
  return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds)));
}

std::string FreeQueueFilePath(const std::string& uploadDir, std::int64_t seconds) {
  const std::string stem = uploadDir + "/" + EntryTimeText(seconds) + "_";
  for (unsigned long n = 0;; ++n) {
    std::string candidate = stem + std::to_string(n) + ".txt";
    if (NameFree(candidate))
      return candidate;
  }
}

}  // namespace ostrel
