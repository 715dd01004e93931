#pragma once

#include <atomic>
#include <string>

namespace ostrel {

// Settings that the upload worker reads while the UI thread may change them.
struct ProcessSettings {
  std::atomic<int> useHttp{0};
  std::atomic<int> ftpPassive{1};
  int lastLogRecords = 10;
  std::string lastLogRecordsText = "10";
};

// What the installer or operator puts beside the executable (ostrel.ini).
struct InstallationSettings {
  std::string defaultAuthServer;
  std::string serviceCredential;  // "login:password" for the Basic header
  std::string serviceCodePage = "windows-1251";

  static InstallationSettings Load(const std::string& path);
};

}  // namespace ostrel
