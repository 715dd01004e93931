#pragma once

#include <functional>
#include <string>

namespace ostrel {

// The per-user profile: a key file with the group "sect1" and the keys key1 to key7. A value
// that is missing or unreadable gives the caller's default. The password (key2) is kept in
// the Secret Service; the key file holds only a marker.
class Profile {
 public:
  using Report = std::function<void(const std::string& journalText)>;

  explicit Profile(std::string path = {});
  void SetReport(Report report);

  int ReadInt(const std::string& key, int fallback) const;
  std::string ReadString(const std::string& key, const std::string& fallback) const;
  void WriteInt(const std::string& key, int value);
  void WriteString(const std::string& key, const std::string& value);

  std::string ReadPassword() const;
  void WritePassword(const std::string& password);

 private:
  std::string path_;
  Report report_;
};

}  // namespace ostrel
