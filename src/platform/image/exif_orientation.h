#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {

// The orientation (1 to 8, as the EXIF tag 0x0112 numbers them) that an APP1 segment's
// payload gives, 1 when it is no EXIF segment, has no such tag or is damaged. 1 is upright,
// 6 wants turning a quarter clockwise to be seen upright, 8 a quarter anticlockwise.
int ExifOrientation(const std::uint8_t* payload, std::size_t size);

}  // namespace ostrel
