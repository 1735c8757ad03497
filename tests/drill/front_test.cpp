// The study loop through a front end that records what it is asked to show
// and gives scripted answers: the events every front end gets, whatever it
// draws, from the one loop and grading.
#include <deque>
#include <string>
#include <vector>

#include "console/answer_line.h"
#include "console/front.h"
#include "drill/drill.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

// The front end is a set of plain functions, so what they record and what they answer live in
// variables of the file. SetUp empties both because they outlast a test.
std::vector<std::string> events;
std::deque<ShortText> script;

// Not caught here, so a loop that reads more answers than were scripted fails its test instead of
// running on.
struct ScriptRanDry {};

void Take(ShortText& answer) {
  if (script.empty()) throw ScriptRanDry{};
  answer = script.front();
  script.pop_front();
}

void Begin() { events.push_back("begin"); }
void ShowLoading() { events.push_back("loading"); }
void ShowQuestion(const ShortText& q) { events.push_back("ask " + q.Str()); }
void ReadAnswer(ShortText& answer) { Take(answer); }
void ShowNewVocabularyRequest() { events.push_back("request"); }
void ReadRequestAnswer(ShortText& answer) { Take(answer); }
void ShowWrong(const ShortText& answer, uint8_t attempts) {
  events.push_back("wrong " + answer.Str() + " " + std::to_string(attempts));
}
void ShowDeleteNotice() { events.push_back("delete notice"); }
// Learned is looked at before Right, so the answer that takes an entry to 14 logs learned and not
// right. A deleted entry comes through as failed although it is stored as learned.
void ShowDone(const ShortText& line, EntryResult r) {
  events.push_back(std::string(r.Learned ? "learned " : r.Right ? "right " : "failed ") + line.Str());
}
void OpenNewVocabulary() { events.push_back("new vocabulary"); }
void ShowStudyList() { events.push_back("study list"); }
void OpenWeb() { events.push_back("web"); }
void End() { events.push_back("end"); }
void Welcome(std::span<const ShortText>) { events.push_back("welcome"); }
void RefuseWriteProtected() { events.push_back("refused"); }

// The order must follow the members of Front. Several entries share a signature, so two of them
// swapped would still compile and log the wrong event.
constexpr Front Recording{Begin,      ShowLoading,       ShowQuestion,     ReadAnswer, ShowNewVocabularyRequest,
                          ReadRequestAnswer, ShowWrong,  ShowDeleteNotice, ShowDone,   OpenNewVocabulary,
                          ShowStudyList,     OpenWeb,    End,              Welcome,    RefuseWriteProtected};

class FrontOfTheLoop : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    PrepareDrillFolder();
    events.clear();
    script.clear();
    UseFront(Recording);
  }
  void TearDown() override {
    // Puts the screen front back, so that later tests in the same process do not draw into the
    // recording.
    UseFront(ScreenFront());
    ZorvaTest::TearDown();
  }
  void Start(const std::vector<TestRecord>& entries) { OpenDrillVocabulary(entries); }
  void Say(std::initializer_list<ShortText> lines) { script.insert(script.end(), lines.begin(), lines.end()); }
};

// Entries come in order of hits, and the odd counts 1 and 13 ask Azul and Rojo, the other way. The
// study list and new vocabulary commands leave the question open without a second ask event. Black
// returns in the second pass at 1 hit and is asked as Negro.
TEST_F(FrontOfTheLoop, EveryOutcomeReachesTheFrontEndInOrder) {
  Start({{"Black > Negro", 0}, {"Blue > Azul", 1}, {"Brown > Marron", 2}, {"Green > Verde", 4},
         {"Red > Rojo", 13}});
  Say({"negro", "x", "y", "Blue", CommandCode(CmdPrint), "a", "b", "c", CommandCode(CmdDelete), "red",
       CommandCode(CmdNew), CommandCode(CmdQuit)});
  RunDrill();
  const std::vector<std::string> expected = {
      "begin", "loading",
      "ask Black ?", "right Black > Negro",
      "ask Azul ?", "wrong x 1", "wrong y 2", "right Azul > Blue",
      "ask Brown ?", "study list", "wrong a 1", "wrong b 2", "wrong c 3", "failed Brown > Marron",
      "ask Green ?", "delete notice", "failed Green > Verde",
      "ask Rojo ?", "learned Rojo > Red",
      "loading", "ask Negro ?", "new vocabulary", "end"};
  EXPECT_EQ(events, expected);
  auto records = ReadVocabulary();
  EXPECT_EQ(records[5].Hits, 14);  // learned
  EXPECT_EQ(records[4].Hits, 14);  // deleted, stored as learned
}

// The text abc adds no event. The empty line ends the first wait, and the request returns because
// there is still no entry.
TEST_F(FrontOfTheLoop, TheEmptyVocabularyAsksAndWaitsForAnEmptyLineOrACommand) {
  Start({});
  // Typed text does not end the request's wait; Esc ends the drill unimported.
  Say({"abc", ShortText(), CommandCode(CmdQuit)});
  RunDrill();
  const std::vector<std::string> expected = {"begin", "request", "new vocabulary", "request", "new vocabulary",
                                             "end"};
  EXPECT_EQ(events, expected);
}

}  // namespace
