#pragma once

#include <string>

#include "platform/image/rgb_image.h"

namespace ostrel {

// The bytes of a 24-bit Windows bitmap file of the image (rows bottom-up, each padded to
// four bytes).
std::string EncodeBmp24(const RgbImage& image);

// Writes the image as a 24-bit bitmap file: into a temporary file in the same folder,
// flushed to the disk and renamed over `path`, so a reader never meets half a file.
// Returns 0, or the errno of the step that failed (the temporary file is then removed).
int WriteBmp24(const std::string& path, const RgbImage& image);

}  // namespace ostrel
