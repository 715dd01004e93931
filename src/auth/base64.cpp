/*
 * Encodes bytes as Base64 through GLib, with text converted to the code page beforehand.
 */
#include "auth/base64.h"

#include <glib.h>

#include "platform/text/code_page.h"

namespace ostrel {

std::string Base64EncodeBytes(std::string_view bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  // GLib allocated this buffer for the caller; out already holds a copy.
  g_free(encoded);
  return out;
}

std::string Base64Encode(const std::string& text, const std::string& codePage) {
  return Base64EncodeBytes(ToCodePage(text, codePage).value_or(text));
}

}  // namespace ostrel
