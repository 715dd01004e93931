#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class CharsetConverter;

// The encoding a text file declares with its byte-order mark.
enum class TextEncoding { kLocale, kUtf8, kUtf16Le, kUtf16Be };

// The encoding given by the mark at the start of `head` (the file's first bytes, at least
// three when the file has them) and the length of that mark.
struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t length;
};
ByteOrderMark DetectByteOrderMark(std::string_view head);

// Reads a text file line by line as UTF-8, holding only a small buffer and the current line.
// The encoding comes from the byte-order mark (UTF-8, UTF-16 LE or BE); a file without one is
// read in the user's locale charset. A line ends at CR, LF or CR LF; the end is not part of
// the line. Others may read and write the file meanwhile.
class TextFileReader {
 public:
  TextFileReader();
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // The next line; false at the end of the file or on a read error.
  bool ReadLine(std::string& line);
  void Close();

 private:
  bool Fill();

  int fd_ = -1;
  bool end_ = false;
  bool afterCr_ = false;  // the last line ended at CR: a LF right after it belongs to it
  std::unique_ptr<CharsetConverter> converter_;  // none: the bytes are read as they are
  std::string raw_;                              // bytes waiting for the converter
  std::string decoded_;                          // UTF-8 text, read up to position_
  std::size_t position_ = 0;
};

// Reads a whole text file into lines the way TextFileReader does. False when the file cannot
// be opened.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Appends UTF-8 text to a file. While it is open the file carries an exclusive flock, so
// other writers are shut out and readers are not. A new or empty file begins with the UTF-8
// byte-order mark. What one open writes lands whole or not at all: Close writes it out, and
// a failed write, or a writer dropped without Close, cuts the file back to its length at
// the open.
class TextFileWriter {
 public:
  TextFileWriter() = default;
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Opens the file, creating it when missing and keeping its content. Fails at once, with
  // the error number in `error()`, when the file cannot be opened or another writer holds it.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  int error() const { return error_; }

  // Each returns 0 or the error number of the failure (system_error.h).
  int Write(std::string_view utf8);
  int WriteLineEnd();
  // Writes out what is buffered and closes the file.
  int Close();

 private:
  int Flush();

  int fd_ = -1;
  int error_ = 0;
  bool flushed_ = false;
  std::int64_t lengthAtOpen_ = 0;
  std::string buffer_;
};

}  // namespace ostrel
