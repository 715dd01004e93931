/*
 * Shrinks a picture to the history's thumbnail size and encodes it as JPEG. Pictures without
 * pixels are turned away before any scaling, so the division by the longer side never meets zero.
 */
#include "history/history_thumbnail.h"

#include <algorithm>
#include <cmath>

#include "platform/image/area_resampler.h"
#include "platform/image/jpeg_encoder.h"

namespace ostrel {

namespace {

constexpr int kQuality = 80;

RgbImage Fitted(const RgbImage& picture) {
  const int longer = std::max(picture.width, picture.height);
  if (longer <= kHistoryThumbnailSide)
    return picture;
  // 4000 x 3000 gives the scale 0.04 and a 160 x 120 result; with 4000 x 10 the height rounds to 0
  // and is raised to 1, so neither side vanishes.
  const double scale = double(kHistoryThumbnailSide) / longer;
  const int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
  AreaResampler resampler(picture.width, picture.height, width, height);
  for (int y = 0; y < picture.height; ++y)
    resampler.AddRow(picture.Pixel(0, y));
  return resampler.Result();
}

}  // namespace

std::string HistoryThumbnailJpeg(const RgbImage& picture) {
  if (picture.width <= 0 || picture.height <= 0)
    return {};
  return CompressToJpeg(Fitted(picture), kQuality);
}

}  // namespace ostrel
