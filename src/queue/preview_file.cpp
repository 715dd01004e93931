// The preview file of a queue entry: the thumbnail of its image as a 24-bit bitmap.
#include "platform/files/file_ops.h"
#include "queue/adding_loop.h"
#include "queue/preview_pool.h"
#include "queue/queue_controller.h"

namespace ostrel {

namespace {

// Expects a preview that is not ok.
std::string CauseText(const PreparedPreview& preview) {
  switch (preview.failure) {
    case PreviewFailure::kNone:
      // The image itself was fine, so the failure lies in writing or renaming the bitmap, which
      // the last line reports.
      break;
    case PreviewFailure::kCannotOpen:
      return "не удалось открыть файл изображения";
    case PreviewFailure::kNotJpeg:
      return "файл не является изображением JPEG";
    case PreviewFailure::kDamaged:
      return "изображение JPEG повреждено или записано не полностью";
    case PreviewFailure::kTooLarge:
      return "изображение слишком велико (более 500 мегапикселей)";
    case PreviewFailure::kOutOfMemory:
      return "недостаточно памяти для изображения";
  }
  return "не удалось записать файл предпросмотра";
}

}  // namespace

// Gives the entry its bitmap under the final name, or journals the reason and returns false, on
// which AddImageFile stops before writing a queue file.
bool QueueController::CreatePreviewFile(const std::string& imagePath, const std::string& entryName,
                                        std::string* sha256) {
  const std::string previewPath = uploadDir() + "/" + entryName + ".bmp";
  // A running loop may have this preview ready or in progress; otherwise it is made here, on the
  // calling thread.
  std::optional<PreparedPreview> preview = TakePreparedPreview(adding_, imagePath);
  if (!preview)
    preview = PreparePreview(imagePath, uploadDir());
  if (preview->ok()) {
    // The temporary file was made in the same folder, so only its name changes. A rename error is
    // stored as a write error, which lets the second ok() check cover decoding, writing and
    // renaming alike.
    preview->writeError = RenameFile(preview->file, previewPath);
    // Without this the temporary bitmap would stay in the queue folder with no entry to own it.
    if (preview->writeError != 0)
      RemoveFileQuietly(preview->file);
  }
  if (preview->ok()) {
    if (sha256)
      *sha256 = std::move(preview->sha256);
    return true;
  }
  NoteRefused(preview->failure);
  WriteJournal("Ошибка при создании изображения предпросмотра для файла: " + imagePath + " : " +
                   CauseText(*preview),
               "error");
  return false;
}

}  // namespace ostrel
