#pragma once

#include <string>

namespace ostrel {

// The main window's size and maximised state, kept across starts in a key file of its own
// beside the user's settings (group "window").
struct WindowState {
  int width = 1100;
  int height = 720;
  bool maximized = false;

  // The stored state; what is missing or unusable keeps the value of `fallback`.
  static WindowState Load(const std::string& path, const WindowState& fallback);
  // False when the file cannot be written.
  bool Save(const std::string& path) const;
};

}  // namespace ostrel
