/*
 * Builds the complete bitmap in memory, a 54-byte header and then the pixel rows, and passes it to
 * WriteFileAtomically in one piece. The size fields are computed before any pixel is written, so
 * the pixel loop must append exactly rowBytes for each row.
 */
#include "platform/image/bmp_writer.h"

#include <cstdint>

#include "platform/files/atomic_file.h"

namespace ostrel {

namespace {

// Lowest byte first: 54 in four bytes becomes 36 00 00 00 (hex).
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeBmp24(const RgbImage& image) {
  constexpr std::uint32_t kHeaderBytes = 14 + 40;
  // For a picture of 5 by 2, 15 bytes round up to 16, so pixelBytes is 32 and the file has 86
  // bytes. The sums are 32-bit, like the header's size fields, and the file must fit in that.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height);

  std::string out;
  out.reserve(kHeaderBytes + pixelBytes);
  // File header.
  out += "BM";
  PutLittleEndian(out, kHeaderBytes + pixelBytes, 4);
  PutLittleEndian(out, 0, 4);  // reserved
  PutLittleEndian(out, kHeaderBytes, 4);
  // Bitmap information header.
  PutLittleEndian(out, 40, 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(image.width), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(image.height), 4);  // positive: bottom-up
  PutLittleEndian(out, 1, 2);                                         // planes
  PutLittleEndian(out, 24, 2);                                        // bits per pixel
  PutLittleEndian(out, 0, 4);                                         // no compression
  PutLittleEndian(out, pixelBytes, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dots per inch
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 0, 4);  // colours used
  PutLittleEndian(out, 0, 4);  // important colours

  // Between 0 and 3 bytes: 1 for a width of 5, none for a width of 4.
  const std::size_t padding = rowBytes - static_cast<std::size_t>(image.width) * 3;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* rgb = image.Pixel(x, y);
      out += static_cast<char>(rgb[2]);
      out += static_cast<char>(rgb[1]);
      out += static_cast<char>(rgb[0]);
    }
    out.append(padding, '\0');
  }
  return out;
}

int WriteBmp24(const std::string& path, const RgbImage& image) {
  return WriteFileAtomically(path, EncodeBmp24(image));
}

}  // namespace ostrel
