/*
 * Loads the installation settings from one group of a key file, letting each key that is present
 * replace the default that InstallationSettings starts with.
 */
#include <glib.h>

#include "app/settings.h"

namespace ostrel {

namespace {

constexpr char kGroup[] = "installation";

// The key's text, or `fallback` when the file lacks it or it cannot be read.
std::string ReadKey(GKeyFile* file, const char* key, const std::string& fallback) {
  gchar* value = g_key_file_get_string(file, kGroup, key, nullptr);
  if (!value)
    return fallback;
  std::string text = value;
  g_free(value);
  return text;
}

}  // namespace

InstallationSettings InstallationSettings::Load(const std::string& path) {
  InstallationSettings settings;
  GKeyFile* file = g_key_file_new();
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    // The member's current value is the fallback, so a missing key leaves the default unchanged.
    // When the file fails to load, all the defaults are returned.
    settings.defaultAuthServer = ReadKey(file, "defaultAuthServer", settings.defaultAuthServer);
    settings.serviceCredential = ReadKey(file, "serviceCredential", settings.serviceCredential);
    settings.serviceCodePage = ReadKey(file, "serviceCodePage", settings.serviceCodePage);
  }
  g_key_file_free(file);
  return settings;
}

}  // namespace ostrel
