/*
 * Resizes in two steps, with the weights of both directions worked out once in the constructor.
 * AddRow averages a source row across into rowSums_, then adds it, times its vertical share, to
 * the target rows in sums_ that it touches. Result only rounds those sums, so the rows below the
 * last one added are still dark or black if it is called early.
 */
#include "platform/image/area_resampler.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

// With source 5 and target 2 the scale is 2.5: target 0 spans 0 to 2.5 and takes 0.4 of sources 0
// and 1 and 0.2 of source 2. The weights of one target add up to about 1.
std::vector<std::vector<AreaResampler::Share>> AreaResampler::Shares(int source, int target,
                                                                     bool byTarget) {
  std::vector<std::vector<Share>> shares(byTarget ? target : source);
  const double scale = static_cast<double>(source) / target;  // source pixels per target pixel
  for (int t = 0; t < target; ++t) {
    const double begin = t * scale, end = (t + 1) * scale;
    const int first = static_cast<int>(std::floor(begin));
    // Rounding can lift the last end just above source; the minimum keeps the index inside the
    // row.
    const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      if (covered <= 0)
        continue;
      const float weight = static_cast<float>(covered / scale);
      if (byTarget) {
        shares[t].push_back({s, weight});
      } else {
        // Keyed by source for the rows, since AddRow holds one source row and must find its
        // targets.
        shares[s].push_back({t, weight});
      }
    }
  }
  return shares;
}

AreaResampler::AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      columnsOfTarget_(Shares(sourceWidth, targetWidth, true)),
      targetsOfRow_(Shares(sourceHeight, targetHeight, false)),
      rowSums_(static_cast<std::size_t>(targetWidth) * 3),
      sums_(static_cast<std::size_t>(targetWidth) * targetHeight * 3) {}

void AreaResampler::AddRow(const std::uint8_t* row) {
  // Surplus rows are dropped, which keeps nextRow_ a valid index below.
  if (nextRow_ >= static_cast<int>(targetsOfRow_.size()))
    return;
  for (int t = 0; t < targetWidth_; ++t) {
    float r = 0, g = 0, b = 0;
    for (const Share& share : columnsOfTarget_[t]) {
      const std::uint8_t* pixel = row + share.index * 3;
      r += share.weight * pixel[0];
      g += share.weight * pixel[1];
      b += share.weight * pixel[2];
    }
    rowSums_[t * 3] = r;
    rowSums_[t * 3 + 1] = g;
    rowSums_[t * 3 + 2] = b;
  }
  for (const Share& share : targetsOfRow_[nextRow_]) {
    float* target = &sums_[static_cast<std::size_t>(share.index) * targetWidth_ * 3];
    for (int k = 0; k < targetWidth_ * 3; ++k)
      target[k] += share.weight * rowSums_[k];
  }
  ++nextRow_;
}

RgbImage AreaResampler::Result() const {
  RgbImage image;
  image.width = targetWidth_;
  image.height = targetHeight_;
  image.pixels.resize(sums_.size());
  for (std::size_t k = 0; k < sums_.size(); ++k) {
    // Float sums can stray slightly past 255, and the narrowing cast would wrap them.
    image.pixels[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sums_[k]), 0L, 255L));
  }
  return image;
}

}  // namespace ostrel
