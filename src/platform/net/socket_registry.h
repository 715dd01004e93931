#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ostrel {

// The sockets of one upload run, so that the UI side can cut them when the worker does not
// end in time. A cut shuts the sockets down (never closes them: their owner still does),
// which makes every blocked call on them fail at once; sockets opened after the cut are
// refused.
class SocketRegistry {
 public:
  // Creates a socket for the run; -1 (with errno) after a cut or on failure.
  int Open(int domain, int type, int protocol);
  // Closes a socket made by Open.
  int Close(int fd);
  // A socket the library accepted by itself (the active-mode data connection). It is closed
  // without telling us, so it is recognised at the cut by its addresses.
  void AddAccepted(int fd);
  // Drops the accepted sockets once their transfer is over.
  void ForgetAccepted();

  void CutAll();
  bool IsCut() const;

 private:
  static std::string Addresses(int fd);

  mutable std::mutex mutex_;
  std::map<int, std::optional<std::string>> sockets_;  // fd -> addresses of an accepted one
  bool cut_ = false;
};

}  // namespace ostrel
