#pragma once

#include <functional>
#include <string>

namespace ostrel {

// Keeps a second instance from showing a window: a start-up lock and a published record,
// both named after the instance name, in the user's runtime folder.
class CInstanceChecker {
 public:
  explicit CInstanceChecker(std::string name);
  ~CInstanceChecker();
  CInstanceChecker(const CInstanceChecker&) = delete;
  CInstanceChecker& operator=(const CInstanceChecker&) = delete;

  // Blocks while another instance is between taking the lock and publishing.
  void TakeStartupLock();
  bool PreviousInstanceRunning();
  // Asks the published instance to present its window; releases the start-up lock.
  void ActivatePreviousInstance();
  // Records this instance as the one to activate; `present` runs on the UI thread of this
  // process when a later instance asks. Releases the start-up lock.
  void Publish(std::function<void()> present);

 private:
  std::string name_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  unsigned watchId_ = 0;
  std::function<void()> present_;
};

}  // namespace ostrel
