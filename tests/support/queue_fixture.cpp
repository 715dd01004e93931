/*
 * Prepares queue tests on top of DlgFixture: it ties the queue's clock to a test variable, writes
 * source pictures into the sandbox, and reads or plants files in the upload folder directly.
 */
#include "queue_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/files/directory_listing.h"
#include "queue/queue_controller.h"

namespace ostrel::test {

void QueueFixture::SetUp() {
  DlgFixture::SetUp();
  page.Add("FilesSize");
  // The lambda reads the fixture's now at each call, so a test can move the time by assigning to
  // it.
  dlg->queue->now = [this] { return now; };
}

void QueueFixture::Restart() {
  // Cleared before the window is made, so scripts run during its creation are still recorded.
  page.scripts.clear();
  MakeDlg();
  // The clock belongs to the window's queue and has to be set again.
  dlg->queue->now = [this] { return now; };
}

std::string QueueFixture::Image(const std::string& name, int width, int height,
                                const JpegOptions& options) {
  sandbox.WriteFile("photos/" + name, EncodeJpeg(Quadrants(width, height), options));
  return sandbox.Path("photos/" + name);
}

std::string QueueFixture::File(const std::string& name, const std::string& bytes) {
  sandbox.WriteFile("photos/" + name, bytes);
  return sandbox.Path("photos/" + name);
}

std::vector<std::string> QueueFixture::UploadNames() const {
  std::vector<std::string> names;
  // A folder that cannot be listed gives no names.
  if (const auto entries = ListDirectory(dlg->paths.uploadDir)) {
    for (const DirectoryEntry& entry : *entries)
      names.push_back(entry.name);
  }
  return names;
}

std::string QueueFixture::UploadBytes(const std::string& name) const {
  std::ifstream in(UploadPath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void QueueFixture::WriteUpload(const std::string& name, const std::string& bytes) const {
  std::ofstream(UploadPath(name), std::ios::binary) << bytes;
}

}  // namespace ostrel::test
