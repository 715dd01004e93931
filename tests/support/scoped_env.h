#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ostrel::test {

// Sets an environment variable (a null value removes it) for the life of the scope, then puts
// back what was there. tzset() follows each change so that a new TZ takes effect at once.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
    tzset();
  }
  ~ScopedEnv() {
    old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_);
    tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace ostrel::test
