// What a run's end shows (the page's banner, the desktop's notification, the failure's help)
// and the automatic retry of a run that connection trouble cut short, on the UI thread.
#include <algorithm>
#include <optional>
#include <system_error>

#include "app/paths.h"
#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "loop/failure_kind.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/directory_listing.h"
#include "upload/upload_controller.h"

namespace ostrel {

namespace {

constexpr char kRetriesUsedUp[] =
    "Повторные попытки не помогли: связи с сервером по-прежнему нет. Неотправленные фотографии "
    "остались в очереди — проверьте подключение и нажмите «Начать загрузку».";

// Counts the ".txt" files and skips folders. A directory that cannot be listed counts as 0, and
// ReportRunEnd then schedules no retry.
int QueueFilesLeft(const std::string& uploadDir) {
  int count = 0;
  if (auto entries = ListDirectory(uploadDir, ".txt")) {
    for (const DirectoryEntry& entry : *entries)
      count += entry.isFolder ? 0 : 1;
  }
  return count;
}

}  // namespace

void UploadController::ReportRunEnd(const UploadFinishedMessage& message) {
  const int left = QueueFilesLeft(services_.paths().uploadDir);
  const std::string sent = "Загружено изображений: " + std::to_string(message.uploadedImages);
  const std::string queued = "Осталось в очереди: " + std::to_string(left) + ".";
  // A failure kind alone is enough: a run can fail without any single image counted as failed.
  const bool failed = message.failedImages > 0 || !message.failureKind.empty();
  Page& page = services_.page();
  std::string kind;
  // A stop takes precedence, so a stopped run is shown as stopped even if some images failed.
  if (message.stopped) {
    kind = "stopped";
    services_.shell().Notify("Загрузка остановлена", sent + ". " + queued);
  } else if (failed) {
    kind = "failed";
    services_.shell().Notify("Загрузка завершена с ошибками",
                             sent + ". Не отправлено из-за ошибок: " +
                                 std::to_string(message.failedImages) + ". " + queued);
  } else {
    kind = "finished";
    services_.shell().Notify("Загрузка изображений завершена", sent + ". " + queued);
  }
  // The files left include those of failed images: 10 left with 3 failed gives 7 untried. The
  // lower bound of 0 covers a count of failures larger than the files found.
  const std::int64_t untried = std::max<std::int64_t>(0, left - message.failedImages);
  PageCall(page, ShowRunResultCall(kind, message.uploadedImages, message.failedImages, untried));
  const std::optional<FailureKind> failure = FailureKindOfId(message.failureKind);
  if (failure && !message.stopped)
    PageCall(page, ShowFailureHelpCall(message.failureKind, FailureAdvice(*failure)));
  // A retry needs something left to send and a failure that may pass by itself. In every other
  // case the count starts again, so the next connection trouble gets the full set of waits.
  if (!message.stopped && left > 0 && failure && IsRetryable(*failure)) {
    ScheduleRetry(message.failureKind);
  } else {
    retries.Reset();
  }
}

void UploadController::ScheduleRetry(const std::string& failureKind) {
  // This call already raises attempt(), so the timer's message and the page below carry the number
  // of the retry being scheduled.
  const std::optional<std::chrono::milliseconds> delay = retries.NextDelay();
  Page& page = services_.page();
  if (!delay) {
    // The waits are used up. The count is reset so that a run the user starts later has its own
    // retries.
    retryTimer_.Cancel();
    retries.Reset();
    PageCall(page, HideRetryCall());
    PageCall(page, ShowFailureHelpCall(failureKind, kRetriesUsedUp));
    return;
  }
  try {
    retryTimer_.Schedule(*delay, RetryDueMessage{retries.attempt()});
  } catch (const std::system_error&) {
    return;  // no thread for the timer: the user starts the next run
  }
  // Rounded up, so a wait of 1500 ms is shown as 2 s rather than 1.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(*delay).count();
  PageCall(page, ShowRetryCall(seconds, retries.attempt()));
}

int UploadController::OnRetryDue(const RetryDueMessage& message) {
  // The attempt number exposes an outdated message: after CancelRetry the count is 0, so a message
  // for attempt 1 is dropped. A worker that already exists also makes the retry pointless.
  if (message.attempt != retries.attempt() || WorkerExists() || services_.closing)
    return 0;
  PageCall(services_.page(), HideRetryCall());
  // Set before authorization is requested, so it already holds when StartAfterAuthorization runs.
  retrying_ = true;
  auth_.AuthorizeBeforeUpload([this] { StartAfterAuthorization(); });
  return 0;
}

int UploadController::OnRetryNow(const ClickedElement*) {
  if (!retryTimer_.Waiting())
    return 0;
  // The timer is cancelled first so the same retry does not come due again; the current attempt
  // number then passes the check in OnRetryDue.
  retryTimer_.Cancel();
  return OnRetryDue(RetryDueMessage{retries.attempt()});
}

int UploadController::OnRetryCancel(const ClickedElement*) {
  CancelRetry();
  return 0;
}

void UploadController::CancelRetry() {
  retryTimer_.Cancel();
  retries.Reset();
  PageCall(services_.page(), HideRetryCall());
}

int UploadController::OnSaveConfig(const ClickedElement* element) {
  // Read before the form saves, because the comparison needs the old values. Only a change of
  // protocol or passive mode cancels a waiting retry; saving other settings leaves it alone.
  const int useHttp = form_.settings.useHttp.load();
  const int ftpPassive = form_.settings.ftpPassive.load();
  form_.OnSaveConfig(element);
  if (form_.settings.useHttp.load() != useHttp || form_.settings.ftpPassive.load() != ftpPassive)
    CancelRetry();
  return 0;
}

}  // namespace ostrel
