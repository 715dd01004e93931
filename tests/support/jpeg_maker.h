#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel::test {

// JPEG files for tests, written with libjpeg at test time.
struct JpegOptions {
  int quality = 90;
  int exifOrientation = 0;  // 0: no EXIF segment; 1 to 8: an APP1 with that orientation
  bool progressive = false;
  bool grayscale = false;
  bool cmyk = false;        // Adobe-style inverted CMYK, as print shops' files have it
  bool fullChroma = false;  // 4:4:4, as high-quality exports have it, instead of 4:2:0
};

// Fills one row (width pixels of RGB) of a picture being encoded.
using RowPainter = std::function<void(int y, std::uint8_t* row)>;

// Encodes a picture row by row into a JPEG file; false when it cannot be written.
bool WriteJpeg(const std::string& path, int width, int height, const RowPainter& paint,
               const JpegOptions& options = {});
bool WriteJpeg(const std::string& path, const RgbImage& image, const JpegOptions& options = {});
std::string EncodeJpeg(const RgbImage& image, const JpegOptions& options = {});

// A picture of four flat quadrants: red top left, green top right, blue bottom left, white
// bottom right, so a turned or mirrored thumbnail shows which way it went.
RgbImage Quadrants(int width, int height);
RowPainter QuadrantPainter(int width, int height);
// A painter of seeded noise over soft gradients, for pictures that compress like photos.
RowPainter PhotoLikePainter(int width, int height, std::uint32_t seed);

// The RGB value at the middle of each quadrant, as Quadrants paints them.
constexpr std::uint8_t kRed[3] = {255, 0, 0}, kGreen[3] = {0, 255, 0}, kBlue[3] = {0, 0, 255},
                       kWhite[3] = {255, 255, 255};

}  // namespace ostrel::test
