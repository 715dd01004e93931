/*
 * Turns a run's byte counts and elapsed time into the speed, finishing time and percentage on
 * display. The speed is the average since the run began, and the finishing time is extrapolated
 * from it.
 */
#include "upload/progress.h"

#include <cmath>

#include "platform/text/decimal_format.h"
#include "platform/text/local_time.h"

namespace ostrel {

namespace {
constexpr double kMiB = 1048576.0;
constexpr double kKiB = 1024.0;
constexpr double kLongestEstimate = 1e11;  // seconds; beyond it no finishing time is shown
}  // namespace

std::string SpeedText(double bytesPerSecond) {
  // The comparison is strict: exactly 1048576 bytes per second shows as "1024.00 Kb/с".
  if (bytesPerSecond / kMiB > 1)
    return FormatFixed(bytesPerSecond / kMiB, 2) + " Mb/с";
  if (bytesPerSecond / kKiB > 1)
    return FormatFixed(bytesPerSecond / kKiB, 2) + " Kb/с";
  return FormatFixed(bytesPerSecond, 0) + " b/с";
}

ProgressView MakeProgressView(std::uint64_t runBytes, std::int64_t elapsedSeconds,
                              std::uint64_t uploadedBytes, std::uint64_t queuedBytes,
                              std::int64_t now) {
  ProgressView view;
  const double elapsed = elapsedSeconds > 0 ? static_cast<double>(elapsedSeconds) : 1.0;
  const double speed = static_cast<double>(runBytes) / elapsed;
  view.speed = SpeedText(speed);
  if (speed > 0) {
    // With 1000000 bytes sent in 10 s and 3000000 queued, the speed is 100000 and 20 s remain. The
    // limit below also keeps the cast to an integer within range.
    const double remaining =
        std::trunc((static_cast<double>(queuedBytes) - static_cast<double>(runBytes)) / speed);
    if (std::fabs(remaining) < kLongestEstimate) {
      view.finishTime =
          FormatLocalTime(now + static_cast<std::int64_t>(remaining), "%d.%m.%Y %H:%M:%S");
    }
  }
  // An empty queue counts as complete, which avoids dividing by zero.
  const double percent = queuedBytes == 0 ? 100.0
                                          : static_cast<double>(uploadedBytes) * 100.0 /
                                                static_cast<double>(queuedBytes);
  view.percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  return view;
}

}  // namespace ostrel
