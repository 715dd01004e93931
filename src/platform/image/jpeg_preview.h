#pragma once

#include <string>

#include "platform/files/sha256_digest.h"
#include "platform/image/rgb_image.h"

namespace ostrel {

// Width and height in pixels of a thumbnail that fits into 100 by 100 with the picture's
// side ratio kept. The longer side is 100; the other is computed as (100.0 / longer) x
// shorter in double precision and cut toward zero, so 97 x 97 gives 99 x 100 and 101 x 1
// gives 100 x 0.
struct ThumbnailSize {
  int width = 0;
  int height = 0;
};
ThumbnailSize ThumbnailSizeFor(double width, double height);

enum class PreviewFailure {
  kNone,
  kCannotOpen,   // the image file cannot be opened for reading
  kNotJpeg,      // empty, or no JPEG at all
  kDamaged,      // a JPEG that cannot be decoded, or that ends early
  kTooLarge,     // more than 500 megapixels, or a side beyond what libjpeg takes
  kOutOfMemory,  // the decoding needs more memory than it may have, or than there is
};

struct JpegThumbnail {
  PreviewFailure failure = PreviewFailure::kNone;
  RgbImage image;       // upright, of ThumbnailSizeFor(the upright picture), sides at least 1
  int orientation = 1;  // the EXIF orientation found in the file
  int seenWidth = 0;    // the picture's size as it is meant to be seen
  int seenHeight = 0;
};

// Decodes a JPEG file into its thumbnail. The decoder scales by a power of two (DCT scaling)
// to the smallest size at or above the thumbnail's, rows stream through an area average,
// and the EXIF orientation is applied, so memory stays small whatever the image's size. A
// damaged file fails; it never ends the process. When the decoding succeeds, `feed` (if given)
// has received every byte of the file in order: the decoder's own reads, then what follows the
// picture's end.
JpegThumbnail MakeJpegThumbnail(const std::string& path, ReadFeed* feed = nullptr);

}  // namespace ostrel
