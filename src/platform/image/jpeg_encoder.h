#pragma once

#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel {

// The bytes of a baseline JPEG of the picture at `quality` (1 to 100); empty for an empty
// picture or when libjpeg fails, which never ends the process.
std::string CompressToJpeg(const RgbImage& image, int quality);

}  // namespace ostrel
