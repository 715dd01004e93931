#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class ReadFeed;
class SocketRegistry;

// What an FTP step came to: a libcurl result, or the errno of a local file that could not be
// read, and the server's last reply line of the step. `stopped`: a stop cut the step short.
struct FtpStep {
  int curlCode = 0;
  int localErrno = 0;
  std::string lastReply;
  bool stopped = false;
  bool Ok() const { return curlCode == 0 && localErrno == 0 && !stopped; }
};

struct FtpAccount {
  std::string host;
  int port = 21;
  std::string user, password;  // bytes as the server expects them
};

// One FTP control connection for a whole upload run, over one libcurl handle. Names are
// relative to the login directory and already in the server's code page. A step fails as a
// time-out when no data moves for `noDataLimit`. Once the connection that logged in is gone,
// every later step fails at once: the session never logs in a second time, since the service
// takes the end of a session as the end of its run directory.
//
// A stop ends most steps at once. A store keeps its connection: its data ends early as if the
// file ended there, the server's reply is awaited (for kStopGrace at most) and the step comes
// back `stopped`, so that Remove can still delete the partial file on the same connection.
class FtpSession {
 public:
  struct Options {
    SocketRegistry* sockets = nullptr;
    std::function<bool()> stopRequested;
    std::chrono::seconds noDataLimit{60};
  };
  using Progress = std::function<void(std::int64_t sent, std::int64_t total)>;
  static constexpr std::chrono::seconds kStopGrace{2};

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

  // Deletes a file of the current directory (DELE); for the cleanup after a stop, so a stop
  // asked already does not end it.
  FtpStep Remove(const std::string& remoteName);

  // Told the bytes of a store sent so far and the file's size, as the transfer moves.
  void SetProgress(Progress progress) { progress_ = std::move(progress); }

  // How many logins the server has confirmed (230) in this session.
  int Logins() const { return logins_; }
  // True once the logged-in connection is gone (dropped by the server or closed after a
  // failed step).
  bool ConnectionLost() const { return lost_; }

 private:
  friend struct FtpCallbacks;

  // How a step meets a stop request.
  enum class OnStop { kEnd, kFinishWithinGrace };

  FtpStep Perform(const std::string& path, const std::vector<std::string>& postQuote,
                  OnStop onStop = OnStop::kEnd);
  bool StopRequested() const;
  std::string Url(const std::string& path) const;

  Options options_;
  Progress progress_;
  void* curl_ = nullptr;
  void* multi_ = nullptr;  // keeps the control connection between steps
  FtpAccount account_;
  std::string directory_;  // escaped, with a trailing "/"; empty at the login directory
  std::string lastReply_;
  int logins_ = 0;
  bool lost_ = false;
  bool greetedAgain_ = false;  // a new connection's greeting came after the login
  OnStop onStop_ = OnStop::kEnd;
  std::optional<std::chrono::steady_clock::time_point> stopSeen_;
};

}  // namespace ostrel
