#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class ReadFeed;
class SocketRegistry;

// What an FTP step came to: a libcurl result, or the errno of a local file that could not be
// read, and the server's last reply line of the step.
struct FtpStep {
  int curlCode = 0;
  int localErrno = 0;
  std::string lastReply;
  bool Ok() const { return curlCode == 0 && localErrno == 0; }
};

struct FtpAccount {
  std::string host;
  int port = 21;
  std::string user, password;  // bytes as the server expects them
};

// One FTP control connection for a whole upload run, over one libcurl handle. Names are
// relative to the login directory and already in the server's code page. Every step ends
// early when `stopRequested` turns true, and fails as a time-out when no data moves for
// `noDataLimit`. Should the server drop the connection, the next step logs in again and
// goes back to the directory by itself.
class FtpSession {
 public:
  struct Options {
    SocketRegistry* sockets = nullptr;
    std::function<bool()> stopRequested;
    std::chrono::seconds noDataLimit{60};
  };

  explicit FtpSession(Options options);
  ~FtpSession();  // says QUIT and closes the connection
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // False when the library could not make its handles.
  bool Ready() const { return curl_ != nullptr && multi_ != nullptr; }

  // Passive mode asks the server for the data port (EPSV, PASV); active mode offers one of
  // ours (EPRT, PORT).
  FtpStep Login(const FtpAccount& account, bool passive);
  FtpStep MakeDirectory(const std::string& name);
  FtpStep EnterDirectory(const std::string& name);
  // Stores a local file in the current directory, replacing one of that name; when
  // `renameTo` is given the stored file is then renamed to it (RNFR, RNTO). `feed`, when
  // given, receives the file's bytes as they are read for the transfer.
  FtpStep Store(const std::string& localPath, const std::string& remoteName,
                const std::optional<std::string>& renameTo = std::nullopt,
                ReadFeed* feed = nullptr);

  // How many logins the server has confirmed (230) in this session.
  int Logins() const { return logins_; }

 private:
  friend struct FtpCallbacks;

  FtpStep Perform(const std::string& path, const std::vector<std::string>& postQuote);
  std::string Url(const std::string& path) const;

  Options options_;
  void* curl_ = nullptr;
  void* multi_ = nullptr;  // keeps the control connection between steps
  FtpAccount account_;
  std::string directory_;  // escaped, with a trailing "/"; empty at the login directory
  std::string lastReply_;
  int logins_ = 0;
};

}  // namespace ostrel
