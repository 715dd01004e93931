#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "auth/upload_target.h"
#include "upload/transport.h"

namespace ostrel {

class FtpSession;
struct FtpStep;
class WorkerChannel;

// `ftpPort` read as a decimal number the way atoi does (leading blanks and a sign allowed,
// reading stops at the first other character); 0 or no digits give the FTP port 21.
int FtpPortNumber(const std::string& text);

// The run directory "<seconds>_<aid>.<uid>".
std::string RunDirectoryName(long long seconds, const UploadTarget& target);

// The whole run over one FTP control connection: log in, create and enter the run directory,
// then per entry store B.jpg, store B.tmp and rename it to B.xml. Once the connection is
// gone the run ends: the entries left wait for a new run.
class FtpTransport final : public UploadTransport {
 public:
  FtpTransport(WorkerChannel& channel, const UploadTarget& target,
               const std::atomic<int>& ftpPassive, std::string codePage,
               std::chrono::seconds noDataLimit);
  ~FtpTransport() override;

  UploadOutcome Open() override;
  UploadOutcome Send(const EntryUpload& entry) override;
  std::string Destination() const override { return runDirectory_; }

 private:
  UploadOutcome OutcomeOf(const FtpStep& step) const;
  std::string ServerBytes(const std::string& text) const;

  WorkerChannel& channel_;
  const UploadTarget& target_;
  const std::atomic<int>& ftpPassive_;
  const std::string codePage_;
  const std::chrono::seconds noDataLimit_;
  std::unique_ptr<FtpSession> session_;
  std::string runDirectory_;
  const EntryUpload* storingImage_ = nullptr;  // the entry whose image is being stored
};

}  // namespace ostrel
