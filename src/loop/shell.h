#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// What the handlers need of the desktop besides the page: dialogs, the message loop, the
// window's caption and cursor. The GTK shell implements it; tests use a recording fake.
class Shell {
 public:
  virtual ~Shell() = default;

  // Modal dialogs; none when the user cancels.
  virtual std::optional<std::string> ChooseImageFile() = 0;  // "Укажите JPG файл"
  virtual std::optional<std::string> ChooseFolder() = 0;
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  virtual void ShowAbout() = 0;

  // Opens a path or an address with the program registered for it, without waiting for it.
  virtual void OpenWithDefaultProgram(const std::string& pathOrAddress) = 0;
  // The same, telling whether a program could be started for it; a shell that cannot tell
  // says it could.
  virtual bool TryOpenWithDefaultProgram(const std::string& pathOrAddress) {
    OpenWithDefaultProgram(pathOrAddress);
    return true;
  }

  virtual void SetCaption(const std::string& caption) = 0;
  // Calls nest: the cursor is the wait cursor while more true than false calls were made.
  virtual void SetWaitCursor(bool wait) = 0;

  // The message loop, for handlers that let waiting events run in the middle of their work.
  // HandleOneMessage waits for one event when none is waiting.
  virtual void HandleOneMessage() = 0;
  virtual bool MessageWaiting() = 0;

  // Ends the modal run of the main window.
  virtual void EndDialog() = 0;
  // Restores the main window from minimised and brings it (or its open dialog) to the front;
  // a later instance asks for it.
  virtual void PresentWindow() {}

  // Desktop courtesies during an upload run.
  virtual void InhibitSuspend(bool inhibit) = 0;
  virtual void Notify(const std::string& title, const std::string& body) = 0;
};

// The desktop before the window exists, and for code that runs without one.
class NoShell final : public Shell {
 public:
  std::optional<std::string> ChooseImageFile() override { return std::nullopt; }
  std::optional<std::string> ChooseFolder() override { return std::nullopt; }
  void ShowError(const std::string&, const std::string&) override {}
  void ShowAbout() override {}
  void OpenWithDefaultProgram(const std::string&) override {}
  void SetCaption(const std::string&) override {}
  void SetWaitCursor(bool) override {}
  void HandleOneMessage() override {}
  bool MessageWaiting() override { return false; }
  void EndDialog() override {}
  void InhibitSuspend(bool) override {}
  void Notify(const std::string&, const std::string&) override {}
};

// A scope that shows the wait cursor while it lives.
class WaitCursor {
 public:
  explicit WaitCursor(Shell& shell) : shell_(shell) { shell_.SetWaitCursor(true); }
  ~WaitCursor() { shell_.SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Shell& shell_;
};

}  // namespace ostrel
