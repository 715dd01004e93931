#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/system_error.h"
#include "platform/files/text_file.h"

namespace ostrel {

namespace {
constexpr std::size_t kFlushAt = 1024 * 1024;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Cuts the file back to its length at open. When even that fails there is nothing more to
// do: the caller already has the error that brought it here. (A (void) cast does not quiet
// GCC's unused-result warning, which glibc's fortified headers turn on.)
void CutBack(int fd, off_t length) {
  if (ftruncate(fd, length) != 0) {
  }
}
}  // namespace

TextFileWriter::~TextFileWriter() {
  if (fd_ < 0)
    return;
  // Dropped without Close: nothing of this open stays in the file.
  if (flushed_)
    CutBack(fd_, lengthAtOpen_);
  close(fd_);
}

bool TextFileWriter::Open(const std::string& path) {
  error_ = 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = LastSystemError();
    return false;
  }
  struct stat status {};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &status) != 0) {
    error_ = LastSystemError();
    close(fd);
    return false;
  }
  fd_ = fd;
  flushed_ = false;
  lengthAtOpen_ = status.st_size;
  buffer_.clear();
  if (lengthAtOpen_ == 0)
    buffer_ = kUtf8Mark;
  return true;
}

int TextFileWriter::Write(std::string_view utf8) {
  if (fd_ < 0)
    return system_error::kInvalidHandle;
  if (error_ != 0)
    return error_;
  buffer_.append(utf8);
  return buffer_.size() >= kFlushAt ? Flush() : 0;
}

int TextFileWriter::WriteLineEnd() {
  return Write("\r\n");
}

int TextFileWriter::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int number = n < 0 ? LastSystemError() : system_error::kDiskFull;
      CutBack(fd_, lengthAtOpen_);
      buffer_.clear();
      error_ = number;
      return number;
    }
    done += static_cast<std::size_t>(n);
    flushed_ = true;
  }
  buffer_.clear();
  return 0;
}

int TextFileWriter::Close() {
  if (fd_ < 0)
    return error_;
  const int flushError = error_ != 0 ? error_ : Flush();
  const int closeResult = close(fd_);
  fd_ = -1;
  if (flushError != 0)
    return flushError;
  if (closeResult != 0)
    error_ = LastSystemError();
  return error_;
}

}  // namespace ostrel
