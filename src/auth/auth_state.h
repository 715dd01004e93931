#pragma once

#include <string>

namespace ostrel {

// Where and how to upload, as the last successful authorization named it.
struct UploadTarget {
  std::string uid, aid;
  std::string ftpHost, ftpPort, ftpLogin, ftpPassword;
  std::string httpUrl, httpAuthorization;
};

struct AuthState {
  UploadTarget target;
  bool busy = false;
};

}  // namespace ostrel
