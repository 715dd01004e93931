/*
 * Makes history thumbnails from generated four-colour pictures, writes them to a sandbox and
 * decodes them again to check size, colours and byte count.
 */
#include "history/history_thumbnail.h"

#include <gtest/gtest.h>

#include "image_decoder.h"
#include "jpeg_maker.h"
#include "sandbox.h"

namespace ostrel {
namespace {

// Decoded by an independent decoder: the right size, a few kilobytes, the colours in place.
TEST(HistoryThumbnail, FitsThePictureInto160AsASmallJpeg) {
  test::Sandbox sandbox;
  struct Row {
    int width, height, expectedWidth, expectedHeight;
  };
  // The longer side is brought down to 160 and the other follows with rounding: 1000 x 10 is
  // scaled by 0.16, which makes 1.6 and so 2 pixels high.
  const Row rows[] = {
      {4000, 3000, 160, 120}, {3000, 4000, 120, 160}, {1000, 10, 160, 2},
      {160, 100, 160, 100},   {100, 75, 100, 75},  // never enlarged
  };
  for (const Row& row : rows) {
    const std::string what = std::to_string(row.width) + " x " + std::to_string(row.height);
    const std::string jpeg = HistoryThumbnailJpeg(test::Quadrants(row.width, row.height));
    EXPECT_LT(jpeg.size(), 8000u) << what;
    sandbox.WriteFile("t.jpg", jpeg);
    const std::optional<RgbImage> decoded = test::DecodeWithImageMagick(sandbox.Path("t.jpg"));
    ASSERT_TRUE(decoded) << what;
    EXPECT_EQ(decoded->width, row.expectedWidth) << what;
    EXPECT_EQ(decoded->height, row.expectedHeight) << what;
    // At a height of 2 the samples would be taken from rows 0 and 1, right at the border between
    // the colours, so only the size is checked.
    if (row.expectedHeight < 8)
      continue;
    const int x0 = decoded->width / 4, x1 = decoded->width * 3 / 4;
    const int y0 = decoded->height / 4, y1 = decoded->height * 3 / 4;
    EXPECT_TRUE(test::Near(decoded->Pixel(x0, y0), test::kRed)) << what;
    EXPECT_TRUE(test::Near(decoded->Pixel(x1, y0), test::kGreen)) << what;
    EXPECT_TRUE(test::Near(decoded->Pixel(x0, y1), test::kBlue)) << what;
    EXPECT_TRUE(test::Near(decoded->Pixel(x1, y1), test::kWhite)) << what;
  }
  // A picture without pixels gives no bytes at all.
  EXPECT_EQ(HistoryThumbnailJpeg(RgbImage{}), "");
}

}  // namespace
}  // namespace ostrel
