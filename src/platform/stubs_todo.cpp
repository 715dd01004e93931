// Placeholder bodies until the platform pieces land; delete each as it is implemented.
#include <ctime>

#include "platform/file_url.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "platform/text_file.h"

namespace ostrel {
std::string FormatLocalTime(std::int64_t, const char*) { return {}; }
std::int64_t NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }
bool ReadTextLines(const std::string&, std::vector<std::string>&) { return false; }
std::string FileUrl(const std::string& path) { return "file://" + path; }
void MakeDirectories(const std::string&) {}
}  // namespace ostrel
