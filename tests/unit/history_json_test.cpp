/*
 * Checks the JSON that carries history rows to the page by parsing it back with ParseScriptValue
 * and comparing each member with the row it came from. Runs are tested for number range, date
 * format and outcome names, photos for text that needs escaping or is not UTF-8. The round trip
 * makes the tests independent of how the text is escaped, as long as it reads back the same.
 */
#include "history/history_json.h"

#include <gtest/gtest.h>

#include "platform/text/local_time.h"
#include "ui/script_value.h"

namespace ostrel {
namespace {

// Gives an empty value for a member that is absent, so that a missing name shows up as a failed
// comparison and not as a null dereference. The value is static because a reference to it is
// returned.
const ScriptValue& Member(const ScriptValue& object, const char* name) {
  static const ScriptValue none;
  const ScriptValue* member = object.Member(name);
  return member ? *member : none;
}

TEST(HistoryJson, RunsCarryWhatThePageShowsWithEveryOutcomeNamed) {
  const struct {
    RunOutcome outcome;
    const char* result;
  } outcomes[] = {{RunOutcome::kFinished, "finished"},
                  {RunOutcome::kWithFailures, "failed"},
                  {RunOutcome::kStopped, "stopped"},
                  {RunOutcome::kUnfinished, "stopped"}};
  std::vector<RunRow> runs;
  for (const auto& o : outcomes) {
    RunRow run;
    // Taken before the push, so the ids run from 1 to 4 and the run at index i has id i + 1. Odd
    // ids, and so even indexes, are FTP.
    run.id = static_cast<std::int64_t>(runs.size()) + 1;
    run.startedAt = 1765540800 + 3600 * run.id;
    run.outcome = o.outcome;
    run.protocol = run.id % 2 ? HistoryProtocol::kFtp : HistoryProtocol::kHttp;
    run.sentCount = 10 * static_cast<int>(run.id);
    run.sentBytes = 5000000000LL + run.id;  // beyond 32 bits
    runs.push_back(run);
  }
  const std::optional<ScriptValue> parsed = ParseScriptValue(RunsJson(runs));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->items.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ScriptValue& run = parsed->items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(Member(run, "id").number, double(runs[i].id));
    EXPECT_EQ(Member(run, "date").String(), FormatLocalTime(runs[i].startedAt, "%d.%m.%Y %H:%M"));
    EXPECT_EQ(Member(run, "result").String(), outcomes[i].result);
    EXPECT_EQ(Member(run, "count").number, 10.0 * (i + 1));
    // Numbers are compared as double, which holds whole numbers of this size exactly.
    EXPECT_EQ(Member(run, "bytes").number, double(runs[i].sentBytes));
    EXPECT_EQ(Member(run, "protocol").String(), i % 2 ? "HTTP" : "FTP");
  }
  EXPECT_EQ(RunsJson({}), "[]");
}

TEST(HistoryJson, PhotoTextsArriveUnchangedOrRepairedAndThumbnailsByAddress) {
  PhotoRow quoted;
  quoted.id = 7;
  quoted.path = "/фото/\"a\\b\"\n\t\x01.jpg";
  quoted.name = "\"a\\b\"\n\t\x01.jpg";
  quoted.hasThumbnail = true;
  PhotoRow broken;
  broken.id = 8;
  broken.path = "/x/\xff\xfe.jpg";  // not UTF-8
  broken.name = "\xff\xfe.jpg";
  const std::string json =
      PhotosJson({quoted, broken}, [](const std::string& path) { return path[1] == 'x'; });

  const std::optional<ScriptValue> parsed = ParseScriptValue(json);
  ASSERT_TRUE(parsed) << json;
  ASSERT_EQ(parsed->items.size(), 2u);
  EXPECT_EQ(Member(parsed->items[0], "path").String(), quoted.path);
  EXPECT_EQ(Member(parsed->items[0], "name").String(), quoted.name);
  EXPECT_EQ(Member(parsed->items[0], "thumb").String(), "ostrel://app/History/7.jpg");
  EXPECT_FALSE(Member(parsed->items[0], "exists").boolean);
  // Each of the two invalid bytes is replaced by a U+FFFD of its own, and the rest of the path
  // stays.
  EXPECT_EQ(Member(parsed->items[1], "path").String(), "/x/\uFFFD\uFFFD.jpg");
  EXPECT_EQ(Member(parsed->items[1], "thumb").String(), "");
  EXPECT_TRUE(Member(parsed->items[1], "exists").boolean);
}

}  // namespace
}  // namespace ostrel
