#pragma once

#include <string>

namespace ostrel {

class ReadFeed;

// One entry's files on their way to the service.
struct EntryUpload {
  std::string imagePath;
  std::string descriptorPath;
  std::string remoteBaseName;     // the entry name up to its first "."
  ReadFeed* imageFeed = nullptr;  // receives the image's bytes as the transfer reads them
};

// How a run sends its entries. Failures are thrown as SystemFailure, HttpUploadFailure or
// FileError; a SystemFailure of 0 means a stop (or a rejection already reported).
class UploadTransport {
 public:
  virtual ~UploadTransport() = default;
  // Once per run, before the first pass.
  virtual void Open() = 0;
  // Returns only when the service has the entry.
  virtual void Send(const EntryUpload& entry) = 0;
  // Where the run's entries go (the FTP run directory, the HTTP endpoint), once open.
  virtual std::string Destination() const { return {}; }
};

}  // namespace ostrel
