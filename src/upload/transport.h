#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "upload/upload_outcome.h"

namespace ostrel {

class ReadFeed;

// One entry's files on their way to the service.
struct EntryUpload {
  std::string imagePath;
  std::string descriptorPath;
  std::string remoteBaseName;  // the entry name up to its first "."
  // Told how far the image has gone (bytes sent, bytes in all) while it is sent; may be empty.
  std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
  ReadFeed* imageFeed = nullptr;  // receives the image's bytes as the transfer reads them
};

// How a run sends its entries. Each step says what it came to; none throws.
class UploadTransport {
 public:
  virtual ~UploadTransport() = default;
  // Once per run, before the first pass.
  virtual UploadOutcome Open() = 0;
  // Done only when the service has the entry.
  virtual UploadOutcome Send(const EntryUpload& entry) = 0;
  // Where the run's entries go (the FTP run directory, the HTTP endpoint), once open.
  virtual std::string Destination() const { return {}; }
};

}  // namespace ostrel
