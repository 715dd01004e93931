/*
 * Cuts the file name out of a path and turns a name into a key for searches that ignore case.
 */
#include "history/name_key.h"

#include <glib.h>

namespace ostrel {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SearchKeyOf(const std::string& name) {
  gchar* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
  // Case folding needs valid UTF-8, hence the repair first. The key may differ in length from the
  // name.
  gchar* folded = g_utf8_casefold(valid, -1);
  std::string key(folded);
  g_free(folded);
  g_free(valid);
  return key;
}

}  // namespace ostrel
