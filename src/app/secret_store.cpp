/*
 * Keeps one profile's password in the desktop keyring through libsecret's synchronous calls, so
 * each operation blocks its caller until the service replies. Store, Lookup and Clear pass the
 * same schema and the same three attribute values, set at construction; if these differed between
 * calls, a stored password would not be found again. Errors are freed here and reach the caller
 * only as false or an empty optional, and from Clear not at all.
 */
#include "app/secret_store.h"

#include <libsecret/secret.h>

#include <utility>

namespace ostrel {

namespace {

SecretSchema MakeSchema() {
  SecretSchema schema{};
  schema.name = "com.talvermark.Ostrel.ProfilePassword";
  // With this flag the schema name takes part in matching, so renaming the schema hides passwords
  // stored under the old name.
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[2] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema* PasswordSchema() {
  static const SecretSchema schema = MakeSchema();
  return &schema;
}

}  // namespace

SecretServiceVault::SecretServiceVault(std::string appName, std::string profilePath,
                                       std::string key)
    : appName_(std::move(appName)), profilePath_(std::move(profilePath)), key_(std::move(key)) {}

bool SecretServiceVault::Store(const std::string& password) {
  const std::string label = appName_ + ": пароль авторизации";
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                 password.c_str(), nullptr, &error, "application", appName_.c_str(),
                                 "profile", profilePath_.c_str(), "key", key_.c_str(), nullptr);
  if (error)
    g_error_free(error);
  return stored;
}

std::optional<std::string> SecretServiceVault::Lookup() {
  GError* error = nullptr;
  gchar* password = secret_password_lookup_sync(PasswordSchema(), nullptr, &error, "application",
                                                appName_.c_str(), "profile", profilePath_.c_str(),
                                                "key", key_.c_str(), nullptr);
  if (error)
    g_error_free(error);
  if (!password)
    return std::nullopt;
  std::string text = password;
  // This call wipes the buffer before releasing it, so the copy has to be made first.
  secret_password_free(password);
  return text;
}

void SecretServiceVault::Clear() {
  GError* error = nullptr;
  secret_password_clear_sync(PasswordSchema(), nullptr, &error, "application", appName_.c_str(),
                             "profile", profilePath_.c_str(), "key", key_.c_str(), nullptr);
  if (error)
    g_error_free(error);
}

}  // namespace ostrel
