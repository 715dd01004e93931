#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/rgb_image.h"

namespace ostrel {

// Resizes an RGB picture that arrives row by row, from top to bottom, by area averaging:
// every target pixel is the mean of the source area it covers, fractions of pixels weighted
// by how much of them it covers. Only the target picture and one row are held in memory.
class AreaResampler {
 public:
  AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

  // The next source row: sourceWidth pixels of three bytes.
  void AddRow(const std::uint8_t* row);
  // The target picture, once every source row has been added.
  RgbImage Result() const;

 private:
  struct Share {
    int index;     // the target (or source) index that gets a share
    float weight;  // the share, as a part of the target pixel's whole area
  };
  // For each index of one side, the indices of the other side it meets and their shares.
  static std::vector<std::vector<Share>> Shares(int source, int target, bool byTarget);

  int targetWidth_, targetHeight_;
  int nextRow_ = 0;
  std::vector<std::vector<Share>> columnsOfTarget_;  // per target column: source columns
  std::vector<std::vector<Share>> targetsOfRow_;     // per source row: target rows
  std::vector<float> rowSums_;                       // one source row, resized across
  std::vector<float> sums_;                          // the target picture being built
};

}  // namespace ostrel
