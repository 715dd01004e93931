#pragma once

#include <string>

namespace ostrel {

// Whether the file begins with the bytes FF D8 FF every JPEG file begins with. 0, or the
// error number when the file cannot be read (then `isJpeg` is false).
int ReadStartsAsJpeg(const std::string& path, bool& isJpeg);

}  // namespace ostrel
