/*
 * Checks the bitmap reader against the project's own writer: generated pictures must survive
 * encoding and decoding unchanged. Other inputs are made by patching bytes of a valid encoded
 * file, so each differs from a good one in a known way.
 */
#include "platform/image/bmp_reader.h"

#include <gtest/gtest.h>

#include "platform/image/bmp_writer.h"

namespace ostrel {
namespace {

// The three channels follow different formulas, so swapped channels or misplaced rows show up in
// the comparison. The casts wrap modulo 256: at x = 16 the first channel is 272 - 256 = 16.
RgbImage Gradient(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>(x * 17));
      image.pixels.push_back(static_cast<std::uint8_t>(y * 29));
      image.pixels.push_back(static_cast<std::uint8_t>(x + y));
    }
  }
  return image;
}

bool SamePicture(const RgbImage& a, const RgbImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(DecodeBmp24, ReadsBackWhatTheWriterWroteAtEveryRowPadding) {
  // Rows are padded to a multiple of four bytes: widths 1, 2, 3 and 4 need 1, 2, 3 and 0 pad
  // bytes, since 3, 6, 9 and 12 bytes hold their pixels.
  for (int width : {1, 2, 3, 4, 5, 100}) {
    const RgbImage picture = Gradient(width, 7);
    const std::optional<RgbImage> read = DecodeBmp24(EncodeBmp24(picture));
    ASSERT_TRUE(read) << width;
    EXPECT_TRUE(SamePicture(*read, picture)) << width;
  }
}

TEST(DecodeBmp24, ReadsTopDownRowsToo) {
  const RgbImage picture = Gradient(3, 4);
  std::string bmp = EncodeBmp24(picture);
  // The same picture stored top row first: a negative height and the rows reversed.
  const std::size_t rowBytes = 12;
  std::string rows;
  for (int stored = 3; stored >= 0; --stored)
    rows += bmp.substr(54 + rowBytes * stored, rowBytes);
  const std::int32_t height = -4;
  // The height field sits at offset 22, and the pixels follow the 54 header bytes. Copying the
  // integer's memory gives the file's byte order only on a little-endian machine.
  bmp.replace(22, 4, reinterpret_cast<const char*>(&height), 4);
  bmp.replace(54, rows.size(), rows);
  const std::optional<RgbImage> read = DecodeBmp24(bmp);
  ASSERT_TRUE(read);
  EXPECT_TRUE(SamePicture(*read, picture));
}

TEST(DecodeBmp24, RefusesWhatIsNotAWholeUncompressed24BitBitmap) {
  const std::string good = EncodeBmp24(Gradient(5, 5));
  const auto changed = [&good](std::size_t at, char byte) {
    std::string bmp = good;
    bmp[at] = byte;
    return bmp;
  };
  // Each patch hits one header field of the 5 x 5 picture. Byte 21 is the top byte of the width,
  // so 0x40 there declares 0x40000005 pixels a row, while byte 18 turns the width from 5 to 0.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in the pixels", good.substr(0, good.size() - 1)},
      {"cut in the header", good.substr(0, 30)},
      {"not BM", changed(0, 'X')},
      {"8 bits per pixel", changed(28, 8)},
      {"compressed", changed(30, 1)},
      {"no width", changed(18, 0)},
      {"pixels before the headers' end", changed(10, 20)},
      {"huge", changed(21, 0x40)},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(DecodeBmp24(c.bytes)) << c.what;
}

}  // namespace
}  // namespace ostrel
