#pragma once

#include "platform/image/rgb_image.h"

namespace ostrel {

// The picture as it is meant to be seen, given how it is stored and its EXIF orientation
// (1 to 8; other values leave it as it is). Orientations 5 to 8 swap width and height.
RgbImage ApplyOrientation(const RgbImage& stored, int orientation);

// True when the orientation swaps the picture's width and height.
inline bool SwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

}  // namespace ostrel
