/*
 * Decides for each use whether a target has enough fields filled in. Only presence and length are
 * tested, not whether a port or an address is valid.
 */
#include "auth/upload_target.h"

namespace ostrel {

namespace {

// "http://" and ":" of an address the reply had no HTTP values for.
constexpr std::size_t kHttpUrlFixedLength = 8;
constexpr std::size_t kShortestHttpAuthorization = 8;

}  // namespace

bool TargetComplete(const UploadTarget& target, TargetUse use) {
  if (target.ftpHost.empty())
    return false;
  switch (use) {
    case TargetUse::kAuthorization:
      return !target.uid.empty() && !target.aid.empty() &&
             target.httpUrl.size() > kHttpUrlFixedLength &&
             target.httpAuthorization.size() >= kShortestHttpAuthorization;
    case TargetUse::kUploadStart:
      return !target.uid.empty() && !target.aid.empty() && !target.ftpPort.empty() &&
             !target.httpUrl.empty() && !target.httpAuthorization.empty();
    case TargetUse::kWorkerStart:
      return !target.ftpLogin.empty() && !target.ftpPassword.empty() && !target.ftpPort.empty() &&
             !target.httpUrl.empty() && !target.httpAuthorization.empty();
  }
  // Every enumerator returns above; another value counts as incomplete.
  return false;
}

}  // namespace ostrel
