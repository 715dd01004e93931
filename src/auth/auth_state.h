#pragma once

#include <chrono>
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
  // How long the authorization request may wait for a connection and for data.
  std::chrono::seconds connectLimit{60};
  std::chrono::seconds noDataLimit{60};
};

}  // namespace ostrel
