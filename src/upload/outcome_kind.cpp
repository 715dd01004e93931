/*
 * Sorts an outcome into the failure kinds: numbered failures are looked up by FailureKindOfNumber,
 * the others map directly.
 */
#include "upload/outcome_kind.h"

#include "upload/upload_outcome.h"

namespace ostrel {

FailureKind FailureKindOfOutcome(const UploadOutcome& outcome) {
  using Kind = UploadOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kSystem:
    case Kind::kFile:
      return FailureKindOfNumber(outcome.number);
    case Kind::kHttpClient:
      return FailureKindOfNumber(outcome.systemNumber);
    case Kind::kNotJpeg:
      return FailureKind::kNotJpeg;
    case Kind::kRejected:
      return FailureKind::kServerError;
    // Kinds not listed above also land here, so callers should pass only failures.
    default:
      return FailureKind::kFileError;
  }
}

}  // namespace ostrel
