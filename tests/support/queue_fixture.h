#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dlg_fixture.h"
#include "jpeg_maker.h"

namespace ostrel::test {

// A main window over a sandbox with a page that has the "FilesSize" element, a fixed clock
// for entry names, and helpers to make images and read back what the queue wrote.
class QueueFixture : public DlgFixture {
 protected:
  static constexpr std::int64_t kNow = 1213012345;

  void SetUp() override;
  // Makes the window again over the same sandbox (a restart), with the fixed clock and a
  // page that has run no script yet.
  void Restart();

  // Writes a JPEG of four quadrants under "photos/" and returns its full path.
  std::string Image(const std::string& name, int width = 40, int height = 30,
                    const JpegOptions& options = {});
  // Writes any bytes under "photos/" and returns the full path.
  std::string File(const std::string& name, const std::string& bytes);

  // The names in the queue folder, in natural order.
  std::vector<std::string> UploadNames() const;
  std::string UploadPath(const std::string& name) const {
    return dlg->paths.uploadDir + "/" + name;
  }
  std::string UploadBytes(const std::string& name) const;
  void WriteUpload(const std::string& name, const std::string& bytes) const;

  std::string Summary() { return page.elements["FilesSize"].innerHtml; }
  std::int64_t now = kNow;
};

}  // namespace ostrel::test
