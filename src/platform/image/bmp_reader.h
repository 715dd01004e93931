#pragma once

#include <optional>
#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel {

// The picture of a 24-bit uncompressed Windows bitmap, as EncodeBmp24 writes them (either
// row order); none for any other file, a cut one included.
std::optional<RgbImage> DecodeBmp24(const std::string& bytes);
std::optional<RgbImage> ReadBmp24(const std::string& path);

}  // namespace ostrel
