#include "auth/upload_target.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The three checks as they have always been: a target one accepts and another refuses is
// visible to the user (a failed authorization that still lets an FTP upload start, a worker
// that refuses a target without FTP credentials).
TEST(UploadTargetTest, EachUseAsksForItsOwnFields) {
  const UploadTarget full{"1", "2", "h", "21", "l", "p", "http://h:80/u", "Basic Og=="};
  struct Row {
    const char* what;
    void (*change)(UploadTarget&);
    bool authorization, uploadStart, workerStart;
  };
  const Row rows[] = {
      {"complete", [](UploadTarget&) {}, true, true, true},
      {"no user", [](UploadTarget& t) { t.uid.clear(); }, false, false, true},
      {"no album", [](UploadTarget& t) { t.aid.clear(); }, false, false, true},
      {"no FTP host", [](UploadTarget& t) { t.ftpHost.clear(); }, false, false, false},
      {"no FTP port", [](UploadTarget& t) { t.ftpPort.clear(); }, true, false, false},
      {"no FTP login", [](UploadTarget& t) { t.ftpLogin.clear(); }, true, true, false},
      {"no FTP password", [](UploadTarget& t) { t.ftpPassword.clear(); }, true, true, false},
      {"HTTP address of fixed parts only", [](UploadTarget& t) { t.httpUrl = "http://:"; }, false,
       true, true},
      {"no HTTP address", [](UploadTarget& t) { t.httpUrl.clear(); }, false, false, false},
      {"short HTTP authorization", [](UploadTarget& t) { t.httpAuthorization = "Basic"; }, false,
       true, true},
      {"no HTTP authorization", [](UploadTarget& t) { t.httpAuthorization.clear(); }, false, false,
       false},
  };
  for (const Row& row : rows) {
    UploadTarget target = full;
    row.change(target);
    EXPECT_EQ(TargetComplete(target, TargetUse::kAuthorization), row.authorization) << row.what;
    EXPECT_EQ(TargetComplete(target, TargetUse::kUploadStart), row.uploadStart) << row.what;
    EXPECT_EQ(TargetComplete(target, TargetUse::kWorkerStart), row.workerStart) << row.what;
  }
}

}  // namespace
}  // namespace ostrel
