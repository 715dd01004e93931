#include "upload/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/file_error.h"
#include "platform/files/system_error.h"
#include "platform/files/temp_file.h"
#include "platform/text/code_page.h"
#include "platform/text/markup_escape.h"

namespace ostrel {

namespace {

// 0 or the error number of the failure. The file is the fresh, empty one CreateTempFile made;
// opening it with O_TRUNC would make ext4 write it out at close (its guard for files replaced
// by truncation) and then free and discard that block when the worker deletes it.
int WriteAll(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return LastSystemError();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote <= 0) {
      const int number = wrote < 0 ? LastSystemError() : system_error::kDiskFull;
      ::close(fd);
      return number;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return ::close(fd) == 0 ? 0 : LastSystemError();
}

}  // namespace

std::string DescriptorText(const std::string& remoteImageName, const std::string& imagePath,
                           const std::string& uid, const std::string& aid,
                           std::uint64_t imageSize) {
  std::string text;
  text += "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n";
  text += "<DESCRIPTOR for=\"" + MarkupEscaped(remoteImageName, false) + "\">\r\n";
  text += "\t<CLIENT id=\"" + MarkupEscaped(uid, false) + "\" />\r\n";
  text += "\t<ALBUM id=\"" + MarkupEscaped(aid, false) + "\" />\r\n";
  text += "\t<FILE name=\"" + MarkupEscaped(imagePath, false) + "\" size=\"" +
          std::to_string(imageSize) + "\" checksum=\"\" >\r\n";
  text += "\t\t<TITLE>\r\n";
  text += "\t\t</TITLE>\r\n";
  text += "\t</FILE>\r\n";
  text += "</DESCRIPTOR>\r\n";
  return text;
}

std::string MakeDescriptorFile(const std::string& remoteImageName, const std::string& imagePath,
                               const std::string& uid, const std::string& aid,
                               std::uint64_t imageSize) {
  const std::string text = DescriptorText(remoteImageName, imagePath, uid, aid, imageSize);
  const std::string bytes = ToCodePage(text, "windows-1251").value_or(text);
  std::string path;
  if (const int number = CreateTempFile("pic", ".tmp", path); number != 0) {
    RaiseFileError(number, OwnTempFolder() + "/picXXXXXX.tmp");
  }
  if (const int number = WriteAll(path, bytes); number != 0) {
    ::unlink(path.c_str());
    RaiseFileError(number, path);
  }
  return path;
}

}  // namespace ostrel
