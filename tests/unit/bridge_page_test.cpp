/*
 * Drives a BridgePage against a recording host that stands in for the browser. Changes wait in a
 * queue until the host's next turn, a read or an explicit flush, and the host then keeps each
 * script with its world in `runs`. Reads go through `evaluations` and get their reply from
 * `answer`, while `Post` delivers messages from the page. Tests call `RunLater` to let the next
 * turn happen, so the moment of sending is under their control.
 */
#include "ui/bridge_page.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

#include "loop/page_call.h"
#include "recording_host.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

// Both hooks write into the fixture, which lets a test inspect event holds and decoded clicks
// after the call that caused them.
class BridgePageTest : public ::testing::Test {
 protected:
  // The hold hook goes through `page`, which is still empty while the BridgePage is being
  // constructed, so no hold may be reported before the constructor has finished.
  BridgePageTest()
      : page(std::make_unique<BridgePage>(
            host, BridgePage::Hooks{[this](bool hold) {
                                      holds.push_back(hold);
                                      readingDuringHold = page->Reading();
                                    },
                                    [this](const ClickedElement& e) { clicks.push_back(e); }})) {}

  // Answers every evaluation with `json`.
  void AnswerWith(const std::string& json) {
    // The text is captured by value because the host keeps the function after this call has
    // returned.
    host.answer = [json](const std::string&) { return std::optional<std::string>(json); };
  }

  // Declared before `page`, so it is destroyed after it: the page works with this host until its
  // own end.
  test::RecordingHost host;
  std::vector<bool> holds;
  bool readingDuringHold = false;
  std::vector<ClickedElement> clicks;
  std::unique_ptr<BridgePage> page;
};

TEST_F(BridgePageTest, ReadsTurnThePagesJsonAnswerIntoValues) {
  AnswerWith("\"f\\u00e9\\ud83d\\ude00\"");
  EXPECT_EQ(page->Attribute("img", "alt"), "f\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(page->Value("authLogin"), "f\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(page->Title(), "f\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(page->CheckState("box"), std::nullopt);  // a string is no state
  // The type of the answer matters: a number is a check state but is not converted to text.
  AnswerWith("3");
  EXPECT_EQ(page->CheckState("box"), 3);
  EXPECT_EQ(page->InnerText("x"), std::nullopt);
  AnswerWith("true");
  EXPECT_TRUE(page->HasElement("x"));
  // Missing elements, failures and answers that are no JSON all read as nothing.
  for (const char* answer : {"null", "", "{", "'x'"}) {
    AnswerWith(answer);
    EXPECT_FALSE(page->HasElement("x")) << answer;
    EXPECT_EQ(page->Value("x"), std::nullopt) << answer;
    EXPECT_EQ(page->CheckState("x"), std::nullopt) << answer;
    EXPECT_EQ(page->Title(), "") << answer;
  }
  // Here the host gives no answer at all, unlike the empty string above, and the result is the
  // same.
  host.answer = [](const std::string&) { return std::nullopt; };
  EXPECT_EQ(page->Attribute("x", "alt"), std::nullopt);
}

TEST_F(BridgePageTest, ElementOperationsRunInOurWorldAndNameTheElementAsText) {
  page->SetClass("it's", "StartDisabled");
  // Sends the queued change at once, with no need for the host's next turn.
  page->Flush();
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].world, ScriptWorld::Own);
  // The quote in the id must arrive escaped, or it would end the script's string literal early.
  EXPECT_NE(host.runs[0].script.find("all[i].id === 'it\\'s'"), std::string::npos);
  EXPECT_NE(host.runs[0].script.find("e.setAttribute('class', 'StartDisabled');"),
            std::string::npos);
}

TEST_F(BridgePageTest, EveryReadHoldsEventsWhileItWaits) {
  AnswerWith("\"v\"");
  page->Value("a");
  page->HasElement("b");
  page->CheckState("c");
  // Each read reports true before it waits and false when it is done, so three reads leave three
  // pairs.
  EXPECT_EQ(holds, (std::vector<bool>{true, false, true, false, true, false}));
  // The host calls this in the middle of the read, the one moment when Reading() can be seen as
  // true.
  host.answer = [this](const std::string&) {
    EXPECT_TRUE(page->Reading());
    return std::optional<std::string>("1");
  };
  page->CheckState("c");
  EXPECT_FALSE(page->Reading());
}

TEST_F(BridgePageTest, AReadSeesEveryChangeAskedForBeforeIt) {
  page->SetValue("authLogin", "new");
  // The order is checked inside the answer, because once Value has returned, both the run and the
  // evaluation are recorded and their order can no longer be told.
  host.answer = [this](const std::string&) {
    EXPECT_EQ(host.runs.size(), 1u) << "the change must reach the page before the read";
    return std::optional<std::string>("\"new\"");
  };
  EXPECT_EQ(page->Value("authLogin"), "new");
  EXPECT_EQ(host.evaluations.size(), 1u);
}

TEST_F(BridgePageTest, OrderedCallsGoTogetherAtTheNextTurnInTheirOrder) {
  page->RunScript(AppendImageCall("1_0.txt", "/a.jpg", "ostrel://app/Upload/1_0.txt.bmp"));
  page->RunScript(AppendLogCall("one"));
  page->RunScript(RemoveImageCall("1_0.txt"));
  page->RunScript(BlockImageCall(true, "2_0.txt"));
  page->RunScript(AppendLogCall("two"));
  EXPECT_TRUE(host.runs.empty());
  ASSERT_EQ(host.later.size(), 1u) << "one turn is asked for, not one per call";
  host.RunLater();
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].world, ScriptWorld::Page);
  // Each call has its own try block, so one that throws does not keep the later ones in the batch
  // from running.
  EXPECT_EQ(host.runs[0].script,
            "try { AppendImage( '1_0.txt', '/a.jpg', 'ostrel://app/Upload/1_0.txt.bmp' ); }"
            " catch (e) {}\n"
            "try { AppendLog( 'one' ); } catch (e) {}\n"
            "try { RemoveImage( '1_0.txt' ); } catch (e) {}\n"
            "try { BlockImage( 'enable', '2_0.txt' ); } catch (e) {}\n"
            "try { AppendLog( 'two' ); } catch (e) {}\n");
  // A lone call goes as it is.
  page->RunScript(AppendLogCall("three"));
  host.RunLater();
  EXPECT_EQ(host.runs.back().script, "AppendLog( 'three' )");
}

// Replacing drops the older call and queues the newer one at its own place: progress 20 comes
// after the log line "a", although progress 10 was asked for before it. Only the same kind of call
// or the same element is replaced, so "Other" keeps its text.
TEST_F(BridgePageTest, ANewerProgressOrSummaryReplacesTheOneStillWaiting) {
  page->RunScript(ShowProgressCall());
  page->RunScript(DoProgressCall(10, "1 Kb/с", "12:00:01"));
  page->SetInnerHtml("FilesSize", "1 файл");
  page->RunScript(AppendLogCall("a"));
  page->RunScript(DoProgressCall(20, "2 Kb/с", "12:00:02"));
  page->SetInnerHtml("FilesSize", "2 файла");
  page->SetInnerHtml("Other", "kept");
  host.RunLater();
  Strings scripts = host.Scripts();
  // Dropping the first summary also removes a change of world between the page calls. Had it
  // stayed, the scripts would split into four runs instead of two.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0],
            "try { ShowProgress(); } catch (e) {}\ntry { AppendLog( 'a' ); } catch (e) {}\n"
            "try { doProgress( 20, '2 Kb/с', '12:00:02'); } catch (e) {}\n");
  EXPECT_EQ(host.runs[1].world, ScriptWorld::Own);
  EXPECT_NE(scripts[1].find("'2 файла'"), std::string::npos);
  EXPECT_EQ(scripts[1].find("'1 файл'"), std::string::npos);
  EXPECT_NE(scripts[1].find("'kept'"), std::string::npos);
}

TEST_F(BridgePageTest, TheWorldsTakeTurnsInTheOrderTheCallsWereMade) {
  page->SetClass("StartUpload", "StartDisabled");
  page->SetClass("StopUpload", "StopEnabled");
  page->RunScript(ShowProgressCall());
  page->Click("Files");
  host.RunLater();
  // Neighbouring calls for one world share a run, and a change of world starts another: two class
  // changes, then the page's progress call, then the click. Joining the click to the class changes
  // would move it ahead of ShowProgress.
  ASSERT_EQ(host.runs.size(), 3u);
  EXPECT_EQ(host.runs[0].world, ScriptWorld::Own);
  EXPECT_NE(host.runs[0].script.find("StopEnabled"), std::string::npos);
  EXPECT_EQ(host.runs[1].script, "ShowProgress()");
  EXPECT_EQ(host.runs[2].world, ScriptWorld::Own);
  EXPECT_NE(host.runs[2].script.find("e.click()"), std::string::npos);
}

TEST_F(BridgePageTest, EveryTextSentIsValidUtf8) {
  page->RunScript(AppendImageCall("1_0.txt", "/p/bad\xff.jpg", "ostrel://app/Upload/1_0.txt.bmp"));
  // The explicit length keeps the zero byte. C3 opens a two-byte sequence that "(" cannot
  // continue, so C3 alone is replaced and "(" survives; FE is replaced too.
  page->SetInnerHtml("FilesSize", std::string("\xc3(\0\xfe", 4));
  AnswerWith("null");
  // This read also pushes out the two waiting changes, which is why `runs` is filled without
  // RunLater.
  page->Attribute("bad\xfe", "alt");
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(
      host.runs[0].script,
      "AppendImage( '1_0.txt', '/p/bad\xEF\xBF\xBD.jpg', 'ostrel://app/Upload/1_0.txt.bmp' )");
  // Ten bytes: two quotes, two replacement characters of three bytes each, "(" and the zero byte.
  // Without the length the search text would stop at the zero.
  EXPECT_NE(host.runs[1].script.find(std::string("'\xEF\xBF\xBD(\0\xEF\xBF\xBD'", 10)),
            std::string::npos);
  EXPECT_NE(host.evaluations[0].find("'bad\xEF\xBF\xBD'"), std::string::npos);
  for (std::string text : host.Scripts()) {
    std::erase(text, '\0');  // valid in UTF-8, though GLib's check refuses it
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
  }
}

TEST_F(BridgePageTest, WithoutADocumentNothingIsSentOrRead) {
  host.hasDocument = false;
  page->RunScript(AppendLogCall("a"));
  page->SetClass("x", "y");
  EXPECT_FALSE(page->HasElement("x"));
  EXPECT_EQ(page->Value("x"), std::nullopt);
  EXPECT_EQ(page->ReadyState(), "");
  EXPECT_TRUE(host.later.empty());
  EXPECT_TRUE(host.evaluations.empty());
  // Reads give up before the hold starts, so events are not held for an answer that cannot come.
  EXPECT_TRUE(holds.empty());
}

TEST_F(BridgePageTest, AFlushAskedForByAPageThatIsGoneDoesNothing) {
  page->RunScript(AppendLogCall("a"));
  // The host still has the queued turn after the page is destroyed, so the task must notice that
  // its page is gone before touching it.
  page.reset();
  host.RunLater();
  EXPECT_TRUE(host.runs.empty());
}

TEST_F(BridgePageTest, ClicksArriveDecodedAndOtherMessagesAreIgnored) {
  // The attribute entry "bad" has no value beside it and is left out, while the two complete pairs
  // are kept.
  host.Post(R"({"click":{"id":"DeleteImage","className":"DeleteImage big",)"
            R"("attributes":[["data-entry","1_0.txt"],["alt","a \"b\""],["bad"]],)"
            R"("innerText":"Удалить\n"}})");
  for (const char* garbage :
       {"", "null", "[]", "{\"click\":1}", "{\"click\":{}", "<b>", "{}", "{\"facts\":[]}"})
    host.Post(garbage);
  // An empty click object still counts as a click, with empty fields, unlike the messages above,
  // which have no usable click object.
  host.Post("{\"click\":{}}");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].id, "DeleteImage");
  EXPECT_EQ(clicks[0].className, "DeleteImage big");
  EXPECT_EQ(clicks[0].innerText, "Удалить\n");
  EXPECT_EQ(clicks[0].attributes,
            (std::map<std::string, std::string>{{"data-entry", "1_0.txt"}, {"alt", "a \"b\""}}));
  EXPECT_EQ(clicks[1].id, "");
}

TEST_F(BridgePageTest, TheSummaryElementIsLearnedOncePerDocument) {
  // The listener reports the facts about the summary element once the document is parsed.
  EXPECT_NE(host.listener.find("'FilesSize'"), std::string::npos);
  // The evaluation would say true, so the false below can only come from the posted fact.
  AnswerWith("true");
  host.Post(R"({"facts":{"FilesSize":false}})");
  EXPECT_FALSE(page->HasElement("FilesSize"));
  host.Post(R"({"facts":{"FilesSize":true}})");
  EXPECT_TRUE(page->HasElement("FilesSize"));
  EXPECT_TRUE(page->HasElement("FilesSize"));
  EXPECT_TRUE(host.evaluations.empty());
  EXPECT_TRUE(clicks.empty());
  // Other ids are still read from the page.
  EXPECT_TRUE(page->HasElement("LastLogRecords"));
  EXPECT_EQ(host.evaluations.size(), 1u);
  // A new document is asked again until its own facts arrive.
  page->Load("<html></html>", "ostrel://app/Design/");
  // The answer now disagrees with the last fact, which shows that loading a document discarded it.
  AnswerWith("null");
  EXPECT_FALSE(page->HasElement("FilesSize"));
  EXPECT_EQ(host.evaluations.size(), 2u);
}

TEST_F(BridgePageTest, ALoadOrRefreshSendsWhatWaitsToTheDocumentItWasMeantFor) {
  page->RunScript(AppendLogCall("old"));
  page->Refresh();
  // The waiting log line is sent without RunLater, before the load replaces the document it was
  // meant for.
  EXPECT_EQ(host.Scripts(), Strings{"AppendLog( 'old' )"});
  EXPECT_EQ(host.loads, 1);
  host.loading = true;
  page->Refresh();  // a load under way already brings a fresh document
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(page->ReadyState(), "loading");
}

}  // namespace
}  // namespace ostrel
