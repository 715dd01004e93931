/*
 * Loads and saves the window's size and maximised flag through GLib's key file. Load starts from a
 * copy of the fallback and replaces only what it can use, judging each value by itself: a stored
 * width of 150 with a height of 800 gives the fallback width and the height 800. Save writes the
 * values unchecked, so the limits apply on reading.
 */
#include "app/window_state.h"

#include <glib.h>

namespace ostrel {

namespace {

constexpr char kGroup[] = "window";
// Anything smaller is no window a user left behind on purpose.
constexpr int kSmallest = 200;
constexpr int kLargest = 32767;

int ReadSize(GKeyFile* file, const char* key, int fallback) {
  GError* error = nullptr;
  const int value = g_key_file_get_integer(file, kGroup, key, &error);
  const bool usable = !error && value >= kSmallest && value <= kLargest;
  g_clear_error(&error);
  return usable ? value : fallback;
}

}  // namespace

WindowState WindowState::Load(const std::string& path, const WindowState& fallback) {
  WindowState state = fallback;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    state.width = ReadSize(file, "width", fallback.width);
    state.height = ReadSize(file, "height", fallback.height);
    GError* error = nullptr;
    const bool maximized = g_key_file_get_boolean(file, kGroup, "maximized", &error);
    // A missing key also reads as false, so only the error tells it from a stored false.
    if (!error)
      state.maximized = maximized;
    g_clear_error(&error);
  }
  g_key_file_free(file);
  return state;
}

bool WindowState::Save(const std::string& path) const {
  GKeyFile* file = g_key_file_new();
  g_key_file_set_integer(file, kGroup, "width", width);
  g_key_file_set_integer(file, kGroup, "height", height);
  g_key_file_set_boolean(file, kGroup, "maximized", maximized);
  char* folder = g_path_get_dirname(path.c_str());
  // The result is ignored because a folder that cannot be made shows up as a failed save below.
  g_mkdir_with_parents(folder, 0700);
  g_free(folder);
  // Written to a temporary file and renamed over the old one.
  const bool saved = g_key_file_save_to_file(file, path.c_str(), nullptr);
  g_key_file_free(file);
  return saved;
}

}  // namespace ostrel
