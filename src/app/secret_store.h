#pragma once

#include <optional>
#include <string>

namespace ostrel {

// Where the profile keeps its password instead of the key file.
class PasswordVault {
 public:
  virtual ~PasswordVault() = default;
  // False when no Secret Service could take it.
  virtual bool Store(const std::string& password) = 0;
  // None when nothing is stored or no Secret Service answers.
  virtual std::optional<std::string> Lookup() = 0;
  virtual void Clear() = 0;
};

// The password of one profile in the Secret Service (libsecret), found by the application
// name, the profile file and the key.
class SecretServiceVault final : public PasswordVault {
 public:
  SecretServiceVault(std::string appName, std::string profilePath, std::string key);

  bool Store(const std::string& password) override;
  std::optional<std::string> Lookup() override;
  void Clear() override;

 private:
  std::string appName_, profilePath_, key_;
};

}  // namespace ostrel
