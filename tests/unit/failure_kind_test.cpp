/*
 * Pins how error numbers from the network and file layers become failure kinds, and what follows
 * from a kind. A number is first mapped to its kind, and the kind alone decides whether a retry is
 * allowed and which id, reason and advice belong to it. The last test covers the waits between
 * such retries.
 */
#include <gtest/gtest.h>

#include "loop/failure_kind.h"
#include "platform/files/system_error.h"
#include "platform/net/internet_error.h"
#include "upload/retry_schedule.h"

namespace ostrel {
namespace {

// One error number, the kind it must map to, and whether that kind may be retried.
struct KindCase {
  int number;
  FailureKind kind;
  bool retryable;
};

// Connection trouble is retried; a refused login, a full disk or a bad file never is.
constexpr KindCase kKindCases[] = {
    {kInternetCannotConnect, FailureKind::kNoConnection, true},
    {kInternetConnectionAborted, FailureKind::kConnectionLost, true},
    {kInternetConnectionReset, FailureKind::kConnectionLost, true},
    {kInternetTimeout, FailureKind::kTimeout, true},
    {kInternetNameNotResolved, FailureKind::kNameNotFound, false},
    {kInternetIncorrectUserName, FailureKind::kLoginRefused, false},
    {kInternetExtendedError, FailureKind::kServerError, false},
    {kInternetInvalidServerResponse, FailureKind::kServerError, false},
    {system_error::kDiskFull, FailureKind::kDiskFull, false},
    {system_error::kFileNotFound, FailureKind::kFileError, false},
    {system_error::kAccessDenied, FailureKind::kFileError, false},
};

TEST(FailureKindTest, NumbersFallIntoTheirKindAndOnlyConnectionTroubleIsRetried) {
  for (const KindCase& c : kKindCases) {
    // Names the number in the output, since a failed line in the loop would not tell which row it
    // came from.
    SCOPED_TRACE(c.number);
    EXPECT_EQ(FailureKindOfNumber(c.number), c.kind);
    // Asked through the kind and not the number, so numbers that share a kind, such as the two
    // server errors, cannot differ in whether they are retried.
    EXPECT_EQ(IsRetryable(FailureKindOfNumber(c.number)), c.retryable);
  }
}

TEST(FailureKindTest, EveryKindHasItsOwnIdReasonAndAdvice) {
  const FailureKind kinds[] = {
      FailureKind::kNoConnection, FailureKind::kConnectionLost, FailureKind::kNameNotFound,
      FailureKind::kLoginRefused, FailureKind::kTimeout,        FailureKind::kServerError,
      FailureKind::kFileError,    FailureKind::kDiskFull,       FailureKind::kNotJpeg};
  for (FailureKind a : kinds) {
    EXPECT_FALSE(FailureReason(a).empty());
    EXPECT_FALSE(FailureAdvice(a).empty());
    for (FailureKind b : kinds) {
      // A kind is skipped only against itself; two different kinds with one id would fail here.
      if (a != b) {
        EXPECT_STRNE(FailureKindId(a), FailureKindId(b));
      }
    }
  }
}

TEST(RetryScheduleTest, WaitsLongerEachTimeThenGivesUpUntilReset) {
  RetrySchedule schedule;
  EXPECT_EQ(schedule.NextDelay(), std::chrono::seconds(15));
  EXPECT_EQ(schedule.NextDelay(), std::chrono::seconds(60));
  EXPECT_EQ(schedule.NextDelay(), std::chrono::seconds(300));
  // The counter stands at 3 after the three waits of 15, 60 and 300 seconds; the fourth request
  // gets no delay, and Reset starts again at 15.
  EXPECT_EQ(schedule.attempt(), 3);
  EXPECT_EQ(schedule.NextDelay(), std::nullopt);
  schedule.Reset();
  EXPECT_EQ(schedule.NextDelay(), std::chrono::seconds(15));
}

}  // namespace
}  // namespace ostrel
