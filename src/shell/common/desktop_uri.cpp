/*
 * Decides by leading slash and scheme whether a text must go through GIO to become a file URI.
 */
#include "shell/common/desktop_uri.h"

#include <gio/gio.h>

namespace ostrel {

std::string UriFor(const std::string& pathOrAddress) {
  if (pathOrAddress.empty() || pathOrAddress[0] != '/') {
    if (g_uri_peek_scheme(pathOrAddress.c_str()))
      return pathOrAddress;
  }
  GFile* file = g_file_new_for_path(pathOrAddress.c_str());
  char* uri = g_file_get_uri(file);
  std::string result = uri;
  // GIO hands over both the string and the file object, so each is released once the text is
  // copied.
  g_free(uri);
  g_object_unref(file);
  return result;
}

}  // namespace ostrel
