#include "platform/image/bmp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image_decoder.h"
#include "sandbox.h"

namespace ostrel {
namespace {

RgbImage ThreeByTwo() {
  RgbImage image;
  image.width = 3;
  image.height = 2;
  image.pixels = {255, 0,  0,  0,   255, 0,   0, 0, 255,  // top row: red, green, blue
                  10,  20, 30, 255, 255, 255, 0, 0, 0};
  return image;
}

TEST(EncodeBmp24, WritesHeadersAndBottomUpRowsPaddedToFourBytes) {
  const std::string bmp = EncodeBmp24(ThreeByTwo());
  ASSERT_EQ(bmp.size(), 14u + 40u + 2 * 12u);  // rows of 9 bytes padded to 12
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bmp[2]), bmp.size());
  EXPECT_EQ(bmp[10], 54);  // pixels start after both headers
  EXPECT_EQ(bmp[28], 24);  // bits per pixel
  // First stored row is the bottom one, in blue-green-red order, then three pad bytes.
  EXPECT_EQ(bmp.substr(54, 12),
            std::string("\x1e\x14\x0a\xff\xff\xff\x00\x00\x00\x00\x00\x00", 12));
}

TEST(WriteBmp24, GivesAFileARealDecoderReadsBackPixelForPixel) {
  test::Sandbox sandbox;
  const std::string path = sandbox.Path("1_0.txt.bmp");
  ASSERT_EQ(WriteBmp24(path, ThreeByTwo()), 0);
  const auto decoded = test::DecodeWithImageMagick(path);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->pixels, ThreeByTwo().pixels);
  // Only the file itself is left: the temporary one was renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.path()), {}), 1);
}

TEST(WriteBmp24, ReportsTheErrnoWhenTheFolderCannotBeWritten) {
  test::Sandbox sandbox;
  EXPECT_EQ(WriteBmp24(sandbox.Path("missing/1_0.txt.bmp"), ThreeByTwo()), ENOENT);
}

}  // namespace
}  // namespace ostrel
