#pragma once

// The local photo service (service/ostrel_service.py) for integration tests: authorization,
// FTP and HTTP upload on 127.0.0.1 with ports chosen at start, in a fresh state folder.
//
//   LocalService service;                        // starts it and waits for it (throws when
//                                                // it does not come up within 20 s)
//   sandbox.WriteFile("app/ostrel.ini", service.InstallationText());  // the client's side
//   service.Configure(R"({"upload_replies": [{"status": 500, "body": "full"}]})");
//   ... run the code under test against service.AuthServer() ...
//   for (const auto& c : service.FtpCommands()) ... c.session, c.command, c.argument
//   auto uploads = service.HttpUploads();      // uploads[0].parts[0].name == "IMAGE"
//   service.ReadFtpFile("1213012345_5001.1001/x.jpg");
//   service.StopFtp(); service.StartFtp();       // kill the FTP server, start it again
//
// Start-only settings (FTP account, passive ports) go into the constructor's config JSON.
// service/README.md lists every setting. The destructor ends the whole process group.

#include <sys/types.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "auth/upload_target.h"
#include "sandbox.h"

namespace ostrel::test {

struct FtpCommand {
  std::string session;   // one per control connection
  std::string command;   // upper case, e.g. "STOR"
  std::string argument;  // "****" for PASS
};

struct UploadPart {
  std::string name, filename, type;  // raw bytes from the part headers, not decoded
  std::string headers;               // the part's header lines as received
  std::string body;
};

struct HttpUpload {
  std::string request;  // request line and headers
  std::string outcome;  // "complete", "incomplete", "unauthorized", ...
  std::vector<UploadPart> parts;
  int connection = 0;  // the service's number of the connection it came by, from 1
};

struct AuthRequest {
  std::string request;  // request line and headers
  std::string query;    // as received, still percent-encoded
  std::string login;    // RTU and RTP decoded from windows-1251, in UTF-8
  std::string password;
  std::string outcome;  // "accepted", "refused" or "bad credential"
};

// A service started by someone else (the delayed link of the benchmarks), found by its state
// folder and reached at its address.
struct RunningService {
  std::string statePath;
  std::string host;
};

class LocalService {
 public:
  explicit LocalService(const std::string& configJson = "{}");
  // Attaches to a running service; the destructor leaves it running.
  explicit LocalService(const RunningService& running);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  int authPort() const { return authPort_; }
  int ftpPort() const { return ftpPort_; }
  int uploadPort() const { return uploadPort_; }
  pid_t ftpPid() const { return ftpPid_; }
  const std::string& statePath() const { return statePath_; }
  const std::string& host() const { return host_; }
  const std::string& ftpLogin() const { return ftpLogin_; }
  const std::string& ftpPassword() const { return ftpPassword_; }
  const std::string& httpAuthorization() const { return httpAuthorization_; }
  // The "login:password" the service expects in the client's Basic header.
  const std::string& serviceCredential() const { return serviceCredential_; }

  // "http://<host>:<auth port>/", what the client's authServer holds.
  std::string AuthServer() const;
  // "http://<host>:<upload port>/upload"
  std::string UploadUrl() const;
  // What the authorization hands out for the demo account.
  ostrel::UploadTarget DemoTarget() const;
  // An installation file for the client that points at this service.
  std::string InstallationText() const;

  // POST /control with a JSON object of settings; throws when the service refuses it.
  void Configure(const std::string& json);
  void Reset();
  // Kills the FTP server (its connections drop) and starts it again on the same port.
  void StopFtp();
  void StartFtp();

  std::vector<FtpCommand> FtpCommands() const;
  std::string ReadFtpFile(const std::string& relativePath) const;
  std::vector<HttpUpload> HttpUploads() const;
  std::vector<AuthRequest> AuthRequests() const;

 private:
  std::string Control(const std::string& path, const std::string* body) const;
  void ReadReady();
  void Shutdown();
  std::string StatePath(const std::string& name) const { return statePath_ + "/" + name; }

  Sandbox state_;  // unused when attached
  std::string statePath_;
  std::string host_ = "127.0.0.1";
  pid_t pid_ = -1;
  int authPort_ = 0, ftpPort_ = 0, uploadPort_ = 0;
  pid_t ftpPid_ = -1;
  std::string ftpLogin_, ftpPassword_, httpAuthorization_, serviceCredential_;
};

}  // namespace ostrel::test
