/*
 * Builds the summary line of uploaded against queued images from the counters in the queue book
 * and puts it into the page. Sizes and the Russian word for "files" are worked out separately and
 * joined in QueueSummaryText.
 */
#include "queue/queue_summary.h"

#include "loop/page.h"
#include "platform/text/decimal_format.h"
#include "queue/queue_controller.h"

namespace ostrel {

namespace {

std::string InParentheses(const std::string& number, const char* unit) {
  std::string text = "(";
  text += number;
  text += unit;
  text += ")";
  return text;
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  // The comparisons are strict, so a size exactly on a limit keeps the smaller unit: 1048576 bytes
  // reads "(1024.00 Kb)" and 1024 bytes "(1024 b)".
  if (b / 1048576 > 1)
    return InParentheses(FormatFixed(b / 1048576, 2), " Mb");
  if (b / 1024 > 1)
    return InParentheses(FormatFixed(b / 1024, 2), " Kb");
  return InParentheses(FormatFixed(b, 0), " b");
}

std::string PluralWord(std::uint32_t count) {
  // 21 becomes 1 and 24 becomes 4, while 30 becomes 0 and falls through to the last form, as 5 to
  // 10 do.
  if (count > 10)
    count %= 10;
  if (count == 1)
    return " файл ";
  if (count >= 2 && count <= 4)
    return " файла ";
  return " файлов ";
}

std::string QueueSummaryText(std::int32_t uploadedCount, std::uint64_t uploadedBytes,
                             std::int32_t queuedCount, std::uint64_t queuedBytes) {
  // PluralWord brings its own space on each side, so none is added between it and the size.
  return std::to_string(uploadedCount) + " " + SizeText(uploadedBytes) +
         PluralWord(static_cast<std::uint32_t>(uploadedCount)) + " из " +
         std::to_string(queuedCount) + " " + SizeText(queuedBytes);
}

void QueueController::UpdateQueueSummary() {
  Page& page = services_.page();
  if (!page.HasElement("FilesSize"))
    return;
  page.SetInnerHtml("FilesSize", QueueSummaryText(book_.uploadedCount(), book_.uploadedBytes(),
                                                  book_.count(), book_.bytes()));
}

}  // namespace ostrel
