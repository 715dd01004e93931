/*
 * Compresses an RGB image into memory with libjpeg and turns its fatal errors into an empty
 * string. CompressToJpeg checks the picture and owns the Encoding; Encode runs the libjpeg calls
 * in their required order, and OnError jumps back into it when one fails.
 */
#include "platform/image/jpeg_encoder.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <memory>

namespace ostrel {

namespace {

// base must stay the first member: libjpeg knows only its address, and OnError casts that back to
// the whole struct.
struct ErrorJump {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg's own handler ends the process, and error_exit must not return, hence the jump.
[[noreturn]] void OnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Everything the error jump crosses lives here, on the heap.
struct Encoding {
  jpeg_compress_struct cinfo{};
  ErrorJump errors;
  unsigned char* output = nullptr;  // libjpeg's growing memory destination
  unsigned long outputSize = 0;
};

bool Encode(Encoding& e, const RgbImage& image, int quality) {
  j_compress_ptr cinfo = &e.cinfo;
  cinfo->err = jpeg_std_error(&e.errors.base);
  e.errors.base.error_exit = OnError;
  e.errors.base.emit_message = OnMessage;
  // Set before the first call that can fail. The zeroed cinfo lets the destroy call cope with a
  // failure inside jpeg_create_compress too.
  if (setjmp(e.errors.jump)) {
    jpeg_destroy_compress(cinfo);
    return false;
  }
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &e.output, &e.outputSize);
  cinfo->image_width = static_cast<JDIMENSION>(image.width);
  cinfo->image_height = static_cast<JDIMENSION>(image.height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  // TRUE caps the quantization values at 255, as baseline JPEG requires even at low quality.
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg takes rows as mutable pointers but only reads them.
    JSAMPROW row[1] = {
        const_cast<JSAMPLE*>(image.Pixel(0, static_cast<int>(cinfo->next_scanline)))};
    jpeg_write_scanlines(cinfo, row, 1);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return true;
}

}  // namespace

std::string CompressToJpeg(const RgbImage& image, int quality) {
  // Encode takes row pointers straight from pixels, so a short buffer would be read past its end.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
    return {};
  }
  auto encoding = std::make_unique<Encoding>();
  const bool encoded = Encode(*encoding, image, quality);
  std::string bytes;
  if (encoded)
    bytes.assign(reinterpret_cast<const char*>(encoding->output), encoding->outputSize);
  // libjpeg allocates the destination with malloc, and jpeg_destroy_compress does not release it.
  std::free(encoding->output);
  return bytes;
}

}  // namespace ostrel
