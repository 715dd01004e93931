/*
 * Decodes a JPEG at a reduced scale, averages it down to thumbnail size and turns it upright.
 * MakeJpegThumbnail opens the file and runs Decode, which pulls bytes through FileSource, streams
 * rows into an AreaResampler and applies the EXIF orientation at the end. Errors in libjpeg leave
 * through OnError, which notes a PreviewFailure and jumps back to Decode. An optional ReadFeed
 * receives the bytes as they are read, so the file need not be read twice.
 */
#include "platform/image/jpeg_preview.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

#include "platform/image/area_resampler.h"
#include "platform/image/decoder_memory.h"
#include "platform/image/exif_orientation.h"
#include "platform/image/orientation_transform.h"

namespace ostrel {

namespace {

constexpr double kMaxPixels = 500e6;
constexpr int kThumbnailSide = 100;
// Beyond this the decoder (a progressive image keeps all its coefficients) refuses the image
// instead of taking more memory.
long DecoderMemoryCap() {
  // Worked out at the first call and kept, since physical memory is asked of the system.
  static const long cap = static_cast<long>(DecoderMemoryLimit(PhysicalMemoryBytes()));
  return cap;
}

// base comes first so that OnError can cast libjpeg's pointer back. failure carries the reason
// across the jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  PreviewFailure failure = PreviewFailure::kNone;
};

// The default also takes JWRN_JPEG_EOF, which FillInput raises as an error for a file that breaks
// off.
PreviewFailure FailureOf(int messageCode) {
  switch (messageCode) {
    case JERR_NO_SOI:
    case JERR_INPUT_EMPTY:
      return PreviewFailure::kNotJpeg;
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
      return PreviewFailure::kOutOfMemory;
    case JERR_IMAGE_TOO_BIG:
      return PreviewFailure::kTooLarge;
    default:
      return PreviewFailure::kDamaged;
  }
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  manager->failure = FailureOf(cinfo->err->msg_code);
  std::longjmp(manager->jump, 1);
}

// Warnings (extraneous bytes and the like) are quiet: the picture still decodes.
void OnMessage(j_common_ptr, int) {}

// Reads the file in large pieces: with libjpeg's own 4 KB source the entropy decoder keeps
// leaving its fast path at the end of each piece, which costs a tenth of the decoding time.
constexpr std::size_t kReadBytes = 256 * 1024;

// base comes first here too, because FillInput recovers the struct from cinfo->src.
struct FileSource {
  jpeg_source_mgr base;
  std::FILE* file;
  std::vector<JOCTET> buffer;
  bool readSome;
  ReadFeed* feed;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// A file that ends before its picture does is damaged; libjpeg's own source would let the
// decoder fill the rest with grey.
boolean FillInput(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<FileSource*>(cinfo->src);
  const std::size_t got = std::fread(source->buffer.data(), 1, source->buffer.size(), source->file);
  // ERREXIT does not return. An empty file thus ends as kNotJpeg, one that stops midway as
  // kDamaged.
  if (got == 0)
    ERREXIT(cinfo, source->readSome ? JWRN_JPEG_EOF : JERR_INPUT_EMPTY);
  // Fed before the decoder sees the piece, so the feed gets each byte once and in file order,
  // skipped segments included.
  if (source->feed)
    source->feed->Feed(source->buffer.data(), got);
  source->readSome = true;
  source->base.next_input_byte = source->buffer.data();
  source->base.bytes_in_buffer = got;
  return TRUE;
}

// A skip may span several pieces: with 4000 bytes left and 10000 to skip, the first round takes
// 4000, FillInput loads the next piece and 6000 are stepped over in it. At the end of the file
// FillInput jumps out, so the loop cannot run forever.
void SkipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* source = cinfo->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInput(cinfo);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

void UseFileSource(j_decompress_ptr cinfo, FileSource& source, std::FILE* file, ReadFeed* feed) {
  source.file = file;
  source.feed = feed;
  source.buffer.resize(kReadBytes);
  source.readSome = false;
  source.base.next_input_byte = nullptr;
  // An empty buffer makes libjpeg call FillInput for its first byte.
  source.base.bytes_in_buffer = 0;
  source.base.init_source = InitSource;
  source.base.fill_input_buffer = FillInput;
  source.base.skip_input_data = SkipInput;
  source.base.resync_to_restart = jpeg_resync_to_restart;
  source.base.term_source = TermSource;
  cinfo->src = &source.base;
}

int OrientationOf(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      const int orientation = ExifOrientation(m->data, m->data_length);
      // APP1 also carries other data, such as XMP, so a segment that yields 1 does not end the
      // search.
      if (orientation != 1)
        return orientation;
    }
  }
  return 1;
}

// The smallest DCT scale M/8 whose output covers the target; 8/8 for pictures smaller than
// their thumbnail, which the area average then enlarges.
void ChooseScale(j_decompress_ptr cinfo, int targetWidth, int targetHeight) {
  // A picture of 600 by 400 with target 100 by 66 gives 75 by 50 at 1/8, too small, then 150 by
  // 100 at 2/8, which is taken. A smaller scale means less work in the inverse DCT, and never
  // going below the target leaves the resampler real detail to average.
  cinfo->scale_denom = 8;
  for (unsigned m = 1; m <= 8; ++m) {
    cinfo->scale_num = m;
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_width >= static_cast<unsigned>(targetWidth) &&
        cinfo->output_height >= static_cast<unsigned>(targetHeight)) {
      return;
    }
  }
}

// CMYK as Adobe writes it (inverted) or plain, to RGB.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, unsigned width, bool inverted) {
  // Both forms are first brought to 255 for no ink. Inverted 200 with black 128 gives 200 * 128 /
  // 255 = 100; plain 55 with black 127 gives the same.
  for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<std::uint8_t>(ink * k / 255);
    }
  }
}

// Everything the decoding touches lives here, on the heap, so nothing the error jump
// crosses is a local variable changed after setjmp.
struct Decoding {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors;
  FileSource source;
  std::vector<std::uint8_t> row, rgbRow;
  std::unique_ptr<AreaResampler> resampler;
  JpegThumbnail result;
};

void Decode(Decoding& d, std::FILE* file, ReadFeed* feed) {
  j_decompress_ptr cinfo = &d.cinfo;
  cinfo->err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = OnError;
  d.errors.base.emit_message = OnMessage;
  // Control returns here from any libjpeg error below. The image is emptied, while an orientation
  // and size already found stay in the result.
  if (setjmp(d.errors.jump)) {
    d.result.failure = d.errors.failure;
    d.result.image = {};
    jpeg_destroy_decompress(cinfo);
    return;
  }
  jpeg_create_decompress(cinfo);
  // Has to follow jpeg_create_decompress, which sets up the memory manager, and precede the large
  // allocations.
  cinfo->mem->max_memory_to_use = DecoderMemoryCap();
  UseFileSource(cinfo, d.source, file, feed);
  // Markers are kept only if this is asked before the header is read; 0xFFFF admits a segment of
  // full length.
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);

  // Tested on the header alone, before the decoder allocates its working buffers. Exactly 500
  // million pixels still pass.
  if (static_cast<double>(cinfo->image_width) * cinfo->image_height > kMaxPixels) {
    d.result.failure = PreviewFailure::kTooLarge;
    jpeg_destroy_decompress(cinfo);
    return;
  }
  const int orientation = OrientationOf(cinfo);
  const bool swap = SwapsSides(orientation);
  d.result.orientation = orientation;
  d.result.seenWidth = static_cast<int>(swap ? cinfo->image_height : cinfo->image_width);
  d.result.seenHeight = static_cast<int>(swap ? cinfo->image_width : cinfo->image_height);

  const ThumbnailSize size = ThumbnailSizeFor(d.result.seenWidth, d.result.seenHeight);
  // A very long picture can truncate to 0: 5000 by 20 gives a height of 0.4. The resampler divides
  // by the target size, so at least 1 is needed.
  const int seenWidth = std::max(1, size.width), seenHeight = std::max(1, size.height);
  // Decoding and resampling work in stored orientation. If the sides swap, a seen size of 75 by
  // 100 becomes 100 by 75 here, and ApplyOrientation turns it at the end.
  const int storedWidth = swap ? seenHeight : seenWidth;
  const int storedHeight = swap ? seenWidth : seenHeight;

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but not into RGB, so CmykToRgb does the last step for both.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  cinfo->do_fancy_upsampling = FALSE;
  // The scale, like the output settings above, must be fixed before jpeg_start_decompress, which
  // sets the final output size used for the buffers.
  ChooseScale(cinfo, storedWidth, storedHeight);
  jpeg_start_decompress(cinfo);

  d.resampler = std::make_unique<AreaResampler>(cinfo->output_width, cinfo->output_height,
                                                storedWidth, storedHeight);
  d.row.resize(static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components);
  d.rgbRow.resize(static_cast<std::size_t>(cinfo->output_width) * 3);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[1] = {d.row.data()};
    jpeg_read_scanlines(cinfo, rows, 1);
    if (cmyk) {
      CmykToRgb(d.row.data(), d.rgbRow.data(), cinfo->output_width, cinfo->saw_Adobe_marker);
      d.resampler->AddRow(d.rgbRow.data());
    } else {
      d.resampler->AddRow(d.row.data());
    }
  }
  // Reads on to the end marker, so a file cut off after its last row still jumps out as damaged
  // and loses its picture.
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  d.result.image = ApplyOrientation(d.resampler->Result(), orientation);
}

}  // namespace

ThumbnailSize ThumbnailSizeFor(double width, double height) {
  ThumbnailSize size;
  if (width > height) {
    size.width = kThumbnailSide;
    // The longer side becomes 100 and the other is truncated, not rounded: 600 by 400 gives 66.67,
    // so 66. Squares take the other branch with the same outcome.
    const double t = (100.0 / width) * height;
    size.height = t > kThumbnailSide ? kThumbnailSide : static_cast<int>(t);
  } else {
    size.height = kThumbnailSide;
    const double t = (100.0 / height) * width;
    size.width = t > kThumbnailSide ? kThumbnailSide : static_cast<int>(t);
  }
  return size;
}

JpegThumbnail MakeJpegThumbnail(const std::string& path, ReadFeed* feed) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) {
    JpegThumbnail failed;
    failed.failure = PreviewFailure::kCannotOpen;
    return failed;
  }
  auto decoding = std::make_unique<Decoding>();
  Decode(*decoding, file, feed);
  // The decoder stops at the end of the picture, so the feed still lacks what follows it. If that
  // reading fails the result reports kCannotOpen although the picture was decoded; after a failed
  // decoding the rest is not fed at all.
  if (feed && decoding->result.failure == PreviewFailure::kNone && !FeedRestOfFile(file, *feed))
    decoding->result.failure = PreviewFailure::kCannotOpen;
  std::fclose(file);
  // The result is a member, not a local variable, so without the move its pixels would be copied.
  return std::move(decoding->result);
}

}  // namespace ostrel
