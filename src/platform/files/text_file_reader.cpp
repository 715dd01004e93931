/*
 * Reads text files of several encodings as UTF-8 lines. Open reads the first chunk, picks the
 * encoding from its mark and leaves the text after the mark in decoded_. ReadLine takes lines from
 * decoded_ at position_ and calls Fill for the next chunk when it is used up, so a line may span
 * many chunks. end_ and afterCr_ carry the state from one chunk to the next.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/text_file.h"
#include "platform/text/code_page.h"

namespace ostrel {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Reads up to `size` bytes; 0 at the end, -1 on an error.
ssize_t ReadSome(int fd, char* data, std::size_t size) {
  ssize_t n;
  do {
    n = read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

std::unique_ptr<CharsetConverter> ConverterFor(TextEncoding encoding) {
  std::string from;
  switch (encoding) {
    case TextEncoding::kUtf8:
      return nullptr;
    case TextEncoding::kUtf16Le:
      from = "UTF-16LE";
      break;
    case TextEncoding::kUtf16Be:
      from = "UTF-16BE";
      break;
    case TextEncoding::kLocale:
      from = LocaleCharset();
      if (IsUtf8Compatible(from))
        return nullptr;
      break;
  }
  auto converter = std::make_unique<CharsetConverter>("UTF-8", from);
  // A null result means that bytes pass through unchanged; this is also the case when the
  // converter could not be set up.
  return converter->ok() ? std::move(converter) : nullptr;
}

// The position of the first CR or LF at or after `from`, else the text's size. Two memchr
// scans are much faster than a loop over both characters.
std::size_t FindLineEnd(const std::string& text, std::size_t from) {
  const char* begin = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* lf = std::memchr(begin, '\n', length);
  const std::size_t lfAt =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : length;
  // Only the part before the LF is searched: in "a\rb\n" the LF is at 3, and the CR at 1 is found
  // and wins.
  const void* cr = std::memchr(begin, '\r', lfAt);
  const std::size_t crAt =
      cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - begin) : lfAt;
  return from + crAt;
}

}  // namespace

ByteOrderMark DetectByteOrderMark(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF")
    return {TextEncoding::kUtf8, 3};
  if (head.substr(0, 2) == "\xFF\xFE")
    return {TextEncoding::kUtf16Le, 2};
  if (head.substr(0, 2) == "\xFE\xFF")
    return {TextEncoding::kUtf16Be, 2};
  return {TextEncoding::kLocale, 0};
}

TextFileReader::TextFileReader() = default;
TextFileReader::~TextFileReader() {
  Close();
}

bool TextFileReader::Open(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    return false;

  std::string head(kChunk, '\0');
  std::size_t got = 0;
  // One read may return fewer bytes than the mark needs, so it goes on until three are there or
  // the file ends.
  while (got < 3) {
    const ssize_t n = ReadSome(fd_, head.data() + got, head.size() - got);
    if (n <= 0) {
      end_ = true;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  const ByteOrderMark mark = DetectByteOrderMark(head);
  converter_ = ConverterFor(mark.encoding);
  const std::string_view text = std::string_view(head).substr(mark.length);
  if (converter_) {
    converter_->Convert(text, decoded_, end_);
  } else {
    decoded_.assign(text);
  }
  return true;
}

void TextFileReader::Close() {
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  end_ = false;
  // Left set, this would swallow a LF at the start of the next file opened.
  afterCr_ = false;
  converter_.reset();
  decoded_.clear();
  position_ = 0;
}

bool TextFileReader::Fill() {
  position_ = 0;
  if (end_ || fd_ < 0) {
    decoded_.clear();
    return false;
  }
  // Bytes read as they are go straight into the line buffer; others through the converter.
  std::string& target = converter_ ? raw_ : decoded_;
  target.resize(kChunk);
  const ssize_t n = ReadSome(fd_, target.data(), target.size());
  if (n <= 0)
    end_ = true;
  target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (converter_) {
    decoded_.clear();
    converter_->Convert(raw_, decoded_, end_);
  }
  // A chunk can decode to nothing, for instance when it holds only part of a character. That is
  // not the end, so true is returned and ReadLine asks again.
  return !decoded_.empty() || !end_;
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (fd_ < 0)
    return false;
  for (;;) {
    // Text after the last line end still counts as a line, but a file ending in a line end gives
    // no extra empty one.
    if (position_ == decoded_.size() && !Fill())
      return !line.empty();
    if (position_ == decoded_.size())
      continue;
    // For "a\r\nb" the first call stops at the CR and returns "a"; the LF is skipped here on the
    // next call, even if it arrives in another chunk. Looking ahead for it at once would fail at a
    // chunk's end.
    if (afterCr_) {
      afterCr_ = false;
      if (decoded_[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    const std::size_t end = FindLineEnd(decoded_, position_);
    line.append(decoded_, position_, end - position_);
    // No line end in this chunk: the part found stays in `line` and the next chunk is added to it.
    if (end == decoded_.size()) {
      position_ = end;
      continue;
    }
    afterCr_ = decoded_[end] == '\r';
    position_ = end + 1;
    return true;
  }
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
  TextFileReader reader;
  if (!reader.Open(path))
    return false;
  std::string line;
  // An empty line also returns true, so the result, not the text, ends the loop. Lines already in
  // `lines` are kept.
  while (reader.ReadLine(line))
    lines.push_back(line);
  return true;
}

}  // namespace ostrel
