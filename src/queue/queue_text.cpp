/*
 * Puts double quotes around a path, leaving the path itself unchanged.
 */
#include "queue/queue_text.h"

namespace ostrel {

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace ostrel
