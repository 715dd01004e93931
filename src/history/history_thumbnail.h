#pragma once

#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel {

constexpr int kHistoryThumbnailSide = 160;

// The thumbnail a history row keeps: the picture fitted into 160 x 160 with its side ratio
// kept (area average; a smaller picture keeps its size), as a JPEG of a few kilobytes. Empty
// for an empty picture.
std::string HistoryThumbnailJpeg(const RgbImage& picture);

}  // namespace ostrel
