/*
 * Two stateless functions turn typed settings into the form that SettingsForm::OnSaveConfig
 * stores.
 */
#include "app/settings_normalize.h"

#include <algorithm>

#include "platform/text/ascii.h"
#include "platform/text/text_number.h"

namespace ostrel {

std::string NormalizeAuthServer(std::string address) {
  std::replace(address.begin(), address.end(), '\\', '/');
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
    address.insert(0, "http://");
  }
  if (address.back() != '/')
    address += '/';
  return address;
}

int NormalizeLastLogRecords(const std::string& text) {
  const int value = ParseLeadingInt(text);
  if (value < 1)
    return 10;
  return value > 1000 ? 1000 : value;
}

}  // namespace ostrel
