#pragma once

#include <cstdint>
#include <vector>

namespace ostrel {

// A picture in memory: rows from top to bottom, three bytes (red, green, blue) per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* Pixel(int x, int y) const {
    return &pixels[(std::size_t(y) * width + x) * 3];
  }
  std::uint8_t* Pixel(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 3]; }
};

}  // namespace ostrel
