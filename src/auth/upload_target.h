#pragma once

#include <string>

namespace ostrel {

// Where and how to upload, as the last successful authorization named it.
struct UploadTarget {
  std::string uid, aid;
  std::string ftpHost, ftpPort, ftpLogin, ftpPassword;
  std::string httpUrl, httpAuthorization;
};

// The places that ask whether a target suffices. Each has always asked for different fields,
// and what they pass or stop is visible (a status text, a journal line, an upload that starts
// or not), so each keeps its own rule, all kept side by side here.
enum class TargetUse {
  kAuthorization,  // the reply counts as a successful authorization
  kUploadStart,    // the start button may start a worker
  kWorkerStart,    // the worker may connect
};

bool TargetComplete(const UploadTarget& target, TargetUse use);

}  // namespace ostrel
