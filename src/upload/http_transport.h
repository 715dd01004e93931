#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "auth/upload_target.h"
#include "upload/transport.h"

namespace ostrel {

class ContentSniffer;
class HttpUploader;
class WorkerChannel;

// The journal text of a reply that does not accept the entry; empty when it does (status
// 200 and a text body that begins with "OK"). `replyText` is the body decoded when it is
// text, else empty.
std::string RejectionText(long status, const std::string& reason, const std::string& replyText);

// One multipart POST per entry, all of a run on one kept-alive connection: the parts "IMAGE"
// and "DESCRIPTOR" with the full local paths as file names in the service's code page.
class HttpTransport final : public UploadTransport {
 public:
  HttpTransport(WorkerChannel& channel, const UploadTarget& target, std::string codePage,
                std::chrono::seconds noDataLimit);
  ~HttpTransport() override;

  UploadOutcome Open() override;
  UploadOutcome Send(const EntryUpload& entry) override;
  std::string Destination() const override { return target_.httpUrl; }

 private:
  WorkerChannel& channel_;
  const UploadTarget& target_;
  const std::string codePage_;
  const std::chrono::seconds noDataLimit_;
  std::unique_ptr<ContentSniffer> sniffer_;
  std::unique_ptr<HttpUploader> uploader_;
  const EntryUpload* posting_ = nullptr;  // the entry whose post is under way
};

}  // namespace ostrel
