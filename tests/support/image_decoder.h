#pragma once

#include <optional>
#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel::test {

// Decodes any picture file with ImageMagick (an independent decoder); none when it fails.
std::optional<RgbImage> DecodeWithImageMagick(const std::string& path);

// True when every channel of the pixel lies within `tolerance` of `rgb`.
bool Near(const std::uint8_t* pixel, const std::uint8_t* rgb, int tolerance = 40);

}  // namespace ostrel::test
