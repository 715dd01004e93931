/*
 * Loads a bitmap whole and turns its padded blue-green-red rows into a top-down RGB image.
 * ReadBmp24 only fetches the bytes; DecodeBmp24 checks the header and the total length first, so
 * the copying loops need no checks of their own.
 */
#include "platform/image/bmp_reader.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>

namespace ostrel {

namespace {

constexpr std::size_t kHeaderBytes = 14 + 40;
// Far above any preview; keeps a damaged header from asking for gigabytes.
constexpr std::int64_t kMostPixels = 4096 * 4096;

// Starts at the highest byte, so 10 02 (hex) gives 0x0210. The caller must have checked that at +
// count lies within bytes; the unsigned cast stops bytes from 0x80 up from spreading their sign.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

std::optional<RgbImage> DecodeBmp24(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes || bytes.compare(0, 2, "BM") != 0 ||
      LittleEndian(bytes, 14, 4) < 40 || LittleEndian(bytes, 26, 2) != 1 ||
      LittleEndian(bytes, 28, 2) != 24 || LittleEndian(bytes, 30, 4) != 0) {
    return std::nullopt;
  }
  // Both sides are signed in the file, a negative height meaning top row first. In 64 bits neither
  // the absolute value of the lowest height nor the product below overflows.
  const std::int64_t width = static_cast<std::int32_t>(LittleEndian(bytes, 18, 4));
  const std::int64_t signedHeight = static_cast<std::int32_t>(LittleEndian(bytes, 22, 4));
  const std::int64_t height = std::abs(signedHeight);
  if (width <= 0 || height <= 0 || width * height > kMostPixels)
    return std::nullopt;
  const std::size_t offset = LittleEndian(bytes, 10, 4);
  // Rounds up to a multiple of four: 3 pixels are 9 bytes, stored as 12.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (offset < kHeaderBytes || bytes.size() < offset + rowBytes * height)
    return std::nullopt;

  RgbImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width * height) * 3);
  for (int y = 0; y < image.height; ++y) {
    // A positive height stores the bottom row first.
    const int stored = signedHeight > 0 ? image.height - 1 - y : y;
    const char* row = bytes.data() + offset + rowBytes * stored;
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t* rgb = image.Pixel(x, y);
      rgb[0] = static_cast<std::uint8_t>(row[3 * x + 2]);
      rgb[1] = static_cast<std::uint8_t>(row[3 * x + 1]);
      rgb[2] = static_cast<std::uint8_t>(row[3 * x]);
    }
  }
  return image;
}

std::optional<RgbImage> ReadBmp24(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
    return std::nullopt;
  // The explicit length matters because pixel data contains zero bytes.
  const std::string bytes(contents, length);
  g_free(contents);
  return DecodeBmp24(bytes);
}

}  // namespace ostrel
