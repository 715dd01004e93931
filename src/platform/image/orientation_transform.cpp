#include "platform/image/orientation_transform.h"

#include <algorithm>

namespace ostrel {

RgbImage ApplyOrientation(const RgbImage& stored, int orientation) {
  if (orientation < 2 || orientation > 8)
    return stored;
  const int w = stored.width, h = stored.height;
  RgbImage seen;
  seen.width = SwapsSides(orientation) ? h : w;
  seen.height = SwapsSides(orientation) ? w : h;
  seen.pixels.resize(stored.pixels.size());
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      int sx = x, sy = y;  // where the seen pixel (x, y) is stored
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;  // mirrored left to right
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;  // upside down
        case 4:
          sy = h - 1 - y;
          break;  // mirrored top to bottom
        case 5:
          sx = y;
          sy = x;
          break;  // transposed
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;  // turn a quarter clockwise
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;  // transversed
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;  // turn a quarter anticlockwise
      }
      std::copy_n(stored.Pixel(sx, sy), 3, seen.Pixel(x, y));
    }
  }
  return seen;
}

}  // namespace ostrel
