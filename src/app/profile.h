#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/secret_store.h"

namespace ostrel {

// The per-user profile: a key file with the group "sect1" and the keys key1 to key7. A value
// that is missing or unreadable gives the caller's default. The password (key2) is kept in
// the Secret Service; the key file holds only a marker. Every write replaces the file through
// a temporary file and a rename, so a crash leaves the old or the new profile, never a torn
// one. A damaged key file is not touched until a setting is written; that write keeps every
// key that could still be read from it.
class Profile {
 public:
  using Report = std::function<void(const std::string& journalText)>;

  static constexpr char kPasswordKey[] = "key2";
  // What key2 holds while the password lives in the vault.
  static constexpr char kProtectedMarker[] = "secret-service:";
  static constexpr char kNoVaultReport[] =
      "Пароль не сохранён: служба хранения паролей (Secret Service) недоступна";

  // Without a vault of its own the profile keeps its password in the Secret Service.
  explicit Profile(std::string path = {}, std::unique_ptr<PasswordVault> vault = nullptr);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Where the profile tells the journal that a password could not be stored (said once).
  void SetReport(Report report);

  int ReadInt(const std::string& key, int fallback) const;
  // key2 is read and written as the password, as ReadPassword and WritePassword do.
  std::string ReadString(const std::string& key, const std::string& fallback) const;
  void WriteInt(const std::string& key, int value);
  void WriteString(const std::string& key, const std::string& value);

  // The password: the vault's when key2 holds the marker, key2 itself when an earlier
  // version left it there in plain text, empty when none is stored or the vault is away.
  std::string ReadPassword() const;
  // Stores the password in the vault and the marker in key2; the empty text stores none.
  // Without a reachable vault key2 becomes empty: the password is not kept at all.
  void WritePassword(const std::string& password);

 private:
  std::string ReadRaw(const std::string& key, const std::string& fallback) const;
  void WriteRaw(const std::string& key, const std::string& value);

  std::string path_;
  std::unique_ptr<PasswordVault> vault_;
  Report report_;
  bool reportedNoVault_ = false;
};

}  // namespace ostrel
