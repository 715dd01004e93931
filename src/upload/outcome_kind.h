#pragma once

#include "loop/failure_kind.h"

namespace ostrel {

struct UploadOutcome;

// The kind of a failed upload step's outcome, as the page explains it.
FailureKind FailureKindOfOutcome(const UploadOutcome& outcome);

}  // namespace ostrel
