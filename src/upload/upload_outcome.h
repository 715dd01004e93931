#pragma once

#include <string>
#include <utility>

namespace ostrel {

// What one step of an upload came to. Steps return it instead of throwing; the worker turns a
// failure into its journal line with JournalText and carries on with the next entry, or ends
// the run when the step says the connection is gone.
struct UploadOutcome {
  enum class Kind {
    kDone,
    kStopped,     // cut short by a stop: nothing to report
    kSkipped,     // the entry vanished from the queue since the listing: nothing to report
    kSystem,      // a system or internet error number and the server's last reply
    kHttpClient,  // the HTTP client's own number, the system's, its message, the last reply
    kFile,        // a file error number and the path
    kNotJpeg,     // the queued file no longer starts as a JPEG image; the path
    kRejected,    // the service answered but did not take the entry; the journal text
    kUnknown,     // anything else that went wrong
  };

  Kind kind = Kind::kDone;
  int number = 0;
  int systemNumber = 0;  // kHttpClient only; 0 when none
  std::string detail;    // kHttpClient: the message; kFile, kNotJpeg: the path; kRejected: text
  std::string lastReply;
  bool connectionLost = false;  // the session with the server has ended: the run ends too

  static UploadOutcome Done() { return Of(Kind::kDone); }
  static UploadOutcome Stopped() { return Of(Kind::kStopped); }
  static UploadOutcome Skipped() { return Of(Kind::kSkipped); }
  static UploadOutcome System(int number, std::string lastReply = {}) {
    return Of(Kind::kSystem, number, 0, {}, std::move(lastReply));
  }
  static UploadOutcome HttpClient(int clientNumber, int systemNumber, std::string message,
                                  std::string lastReply = {}) {
    return Of(Kind::kHttpClient, clientNumber, systemNumber, std::move(message),
              std::move(lastReply));
  }
  static UploadOutcome File(int number, std::string path) {
    return Of(Kind::kFile, number, 0, std::move(path));
  }
  static UploadOutcome NotJpeg(std::string path) {
    return Of(Kind::kNotJpeg, 0, 0, std::move(path));
  }
  static UploadOutcome Rejected(std::string text) {
    return Of(Kind::kRejected, 0, 0, std::move(text));
  }
  static UploadOutcome Unknown() { return Of(Kind::kUnknown); }

  bool Succeeded() const { return kind == Kind::kDone; }

 private:
  static UploadOutcome Of(Kind kind, int number = 0, int systemNumber = 0, std::string detail = {},
                          std::string lastReply = {}) {
    UploadOutcome outcome;
    outcome.kind = kind;
    outcome.number = number;
    outcome.systemNumber = systemNumber;
    outcome.detail = std::move(detail);
    outcome.lastReply = std::move(lastReply);
    return outcome;
  }
};

// The journal line of an outcome, on one line; empty for done, stopped and skipped.
std::string JournalText(const UploadOutcome& outcome);

}  // namespace ostrel
