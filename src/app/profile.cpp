/*
 * Reads and writes the settings of one group in a key file, and keeps the password in a vault when
 * the vault accepts it. Each read parses the file anew, and each write loads it, changes one key
 * and replaces the whole file, so no settings are cached between calls. ReadString and WriteString
 * divert the password key to ReadPassword and WritePassword; the file then holds a marker and the
 * vault the secret. With an empty path nothing is written.
 */
#include "app/profile.h"

#include <glib.h>

#include <sstream>
#include <utility>

#include "platform/files/fs.h"

namespace ostrel {

namespace {

constexpr char kGroup[] = "sect1";

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileStem(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  std::string name = path.substr(path.rfind('/') + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name;
}

// Takes from a key file that GLib refuses as a whole every "key=value" line of our group
// that still reads as one.
void SalvageLines(GKeyFile* into, const std::string& bytes) {
  std::istringstream lines(bytes);
  std::string line, group;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '[') {
      group = line.substr(1, line.find(']') - 1);
      continue;
    }
    if (group != kGroup || line.find('=') == std::string::npos)
      continue;
    // Each line is parsed as a small key file of its own, so a line GLib rejects costs only
    // itself. With a duplicate key the last readable line wins.
    const std::string single = std::string("[") + kGroup + "]\n" + line + "\n";
    KeyFilePtr one(g_key_file_new());
    if (!g_key_file_load_from_data(one.get(), single.data(), single.size(), G_KEY_FILE_NONE,
                                   nullptr)) {
      continue;
    }
    gchar** keys = g_key_file_get_keys(one.get(), kGroup, nullptr, nullptr);
    for (gchar** key = keys; key && *key; ++key) {
      // The raw value is copied with its escapes intact; get_string would decode them, and
      // set_value would not encode them again.
      gchar* value = g_key_file_get_value(one.get(), kGroup, *key, nullptr);
      if (value)
        g_key_file_set_value(into, kGroup, *key, value);
      g_free(value);
    }
    g_strfreev(keys);
  }
}

KeyFilePtr LoadKeyFile(const std::string& path) {
  KeyFilePtr file(g_key_file_new());
  if (path.empty())
    return file;
  gchar* bytes = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &bytes, &length, nullptr))
    return file;
  const std::string text(bytes, length);
  g_free(bytes);
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    // A failed parse may have left some entries behind, so the salvage starts from an empty key
    // file.
    file.reset(g_key_file_new());
    SalvageLines(file.get(), text);
  }
  return file;
}

void SaveKeyFile(GKeyFile* file, const std::string& path) {
  gsize length = 0;
  gchar* data = g_key_file_to_data(file, &length, nullptr);
  if (!data)
    return;
  MakeDirectories(FolderOf(path));
  // Written to a temporary file, flushed and renamed over the profile.
  g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(length),
                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
  g_free(data);
}

}  // namespace

Profile::Profile(std::string path, std::unique_ptr<PasswordVault> vault)
    : path_(std::move(path)), vault_(std::move(vault)) {
  // A vault passed in is kept. Otherwise one is made whenever there is a path, which is why
  // WritePassword, having returned early on an empty path, uses vault_ without a test.
  if (!vault_ && !path_.empty()) {
    vault_ = std::make_unique<SecretServiceVault>(FileStem(path_), path_, kPasswordKey);
  }
}

Profile::~Profile() = default;

void Profile::SetReport(Report report) {
  report_ = std::move(report);
}

int Profile::ReadInt(const std::string& key, int fallback) const {
  KeyFilePtr file = LoadKeyFile(path_);
  GError* error = nullptr;
  const gint value = g_key_file_get_integer(file.get(), kGroup, key.c_str(), &error);
  // The error, not the value, tells a failed read: GLib returns 0 for a stored 0 and also for a
  // missing or malformed number.
  if (error) {
    g_error_free(error);
    return fallback;
  }
  return value;
}

std::string Profile::ReadString(const std::string& key, const std::string& fallback) const {
  if (key == kPasswordKey)
    return ReadPassword();
  return ReadRaw(key, fallback);
}

std::string Profile::ReadRaw(const std::string& key, const std::string& fallback) const {
  KeyFilePtr file = LoadKeyFile(path_);
  gchar* value = g_key_file_get_string(file.get(), kGroup, key.c_str(), nullptr);
  if (!value)
    return fallback;
  std::string text = value;
  g_free(value);
  return text;
}

void Profile::WriteInt(const std::string& key, int value) {
  if (path_.empty())
    return;
  KeyFilePtr file = LoadKeyFile(path_);
  g_key_file_set_integer(file.get(), kGroup, key.c_str(), value);
  SaveKeyFile(file.get(), path_);
}

void Profile::WriteString(const std::string& key, const std::string& value) {
  if (key == kPasswordKey) {
    WritePassword(value);
    return;
  }
  WriteRaw(key, value);
}

void Profile::WriteRaw(const std::string& key, const std::string& value) {
  if (path_.empty())
    return;
  KeyFilePtr file = LoadKeyFile(path_);
  g_key_file_set_string(file.get(), kGroup, key.c_str(), value.c_str());
  SaveKeyFile(file.get(), path_);
}

std::string Profile::ReadPassword() const {
  // Goes through ReadRaw, since ReadString would send the password key straight back here.
  std::string stored = ReadRaw(kPasswordKey, {});
  if (stored != kProtectedMarker)
    return stored;
  if (!vault_)
    return {};
  return vault_->Lookup().value_or(std::string());
}

void Profile::WritePassword(const std::string& password) {
  if (path_.empty())
    return;
  if (password.empty()) {
    if (ReadRaw(kPasswordKey, {}) == kProtectedMarker)
      vault_->Clear();
    WriteRaw(kPasswordKey, {});
    return;
  }
  // The marker is written only after the vault has taken the password. On refusal the key is
  // emptied, so that an earlier marker or value is not read back, and the report runs at most once
  // per Profile.
  if (vault_->Store(password)) {
    WriteRaw(kPasswordKey, kProtectedMarker);
    return;
  }
  WriteRaw(kPasswordKey, {});
  if (!reportedNoVault_) {
    reportedNoVault_ = true;
    if (report_)
      report_(kNoVaultReport);
  }
}

}  // namespace ostrel
