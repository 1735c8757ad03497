#include "drill/grade.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <vector>
#include <string>

#include "console/front.h"
#include "drill/study_log.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "store/journal.h"
#include "text/codepage.h"
#include "text/learned_copy.h"
#include "text/normalize.h"

namespace {

constexpr uint8_t FailedAttempts = 3;

bool IsSeparator(uint8_t ch) { return ch == ',' || ch == '.' || ch == ';'; }

// The intent of a step to 14: the record it is at, the length ZVCOPIA.TXT
// had, and the entry's line as it goes there.
//
//   ZORVA LEARNED 1
//   record <number, decimal>
//   copy <bytes of ZVCOPIA.TXT before the append, decimal>
//   line <the line in Windows-1252, lower-case hex digits>
//   check <FNV-1a 64 of every byte above, 16 lower-case hex digits>
struct LearnedIntent {
  int32_t Record = 0;
  int64_t CopyBytes = 0;
  std::string Line;
};

std::string HexOf(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string s;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    s += Digits[c >> 4];
    s += Digits[c & 15];
  }
  return s;
}

std::string IntentText(const LearnedIntent& i) {
  std::string body = "ZORVA LEARNED 1\nrecord " + std::to_string(i.Record) + "\ncopy " + std::to_string(i.CopyBytes) +
                     "\nline " + HexOf(i.Line) + "\n";
  Fnv1a64 h;
  h.Add(body);
  char check[40];
  // Sixteen digits always fit.
  static_cast<void>(std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(h.Value())));
  return body + check;
}

// Exactly what IntentText makes of some intent, or nothing; read back
// through IntentText, so that no other text passes.
std::optional<LearnedIntent> ParseIntent(const std::string& text) {
  LearnedIntent i;
  long long record = 0, copy = 0;
  char hex[520] = {};
  // What sscanf lets through unchecked, the text made again below refuses.
  if (std::sscanf(text.c_str(), "ZORVA LEARNED 1\nrecord %lld\ncopy %lld\nline %519[0-9a-f]\n", &record, &copy,  // NOLINT(cert-err34-c)
                  hex) != 3)
    return std::nullopt;
  const std::string digits(hex);
  if (record < 1 || record > INT32_MAX || copy < 0 || digits.size() % 2 != 0 || digits.size() > 510) return std::nullopt;
  for (size_t k = 0; k < digits.size(); k += 2) i.Line += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
  i.Record = static_cast<int32_t>(record);
  i.CopyBytes = copy;
  if (IntentText(i) != text) return std::nullopt;
  return i;
}

HeldFolder IntentFolder() {
  HeldFolder folder;
  std::string leaf;
  if (int err = HoldFolderOf(file_names::Vocabulary, folder, leaf); err != 0)
    RunError(err, std::string("open ") + file_names::Vocabulary);
  return folder;
}

// Whether ZVCOPIA.TXT holds `line` as a whole line from byte `from` on.
bool CopiedSince(int64_t from, const std::string& line) {
  std::string tail;
  if (!ReadWholeFile(file_names::LearnedCopy, tail) || static_cast<int64_t>(tail.size()) < from) return false;
  const std::string want = line + "\r\n";
  for (size_t at = tail.find(want, static_cast<size_t>(from)); at != std::string::npos; at = tail.find(want, at + 1))
    if (at == static_cast<size_t>(from) || tail.compare(at - 2, 2, "\r\n") == 0) return true;
  return false;
}

}  // namespace

// Kill or power cut: the intent stays until the record's 14 is on the disk.
void RecoverLearnedStep() {
  const HeldFolder folder = IntentFolder();
  std::vector<std::string> names;
  if (int err = OwnFilesNamed(folder, file_names::LearnedStep, names); err != 0)
    RunError(err, std::string("open ") + file_names::LearnedStep);
  for (const std::string& name : names) {
    std::string text;
    const int err = ReadOwnFile(folder, name, text);
    if (err == dos_error::FileNotFound || err == NotOurs) continue;
    if (err != 0) RunError(err, std::string("read ") + file_names::LearnedStep);
    const std::optional<LearnedIntent> intent = ParseIntent(text);
    if (!intent) {
      // Torn as it was written: the line was not appended yet.
      if (int aside = SetOwnAside(folder, name, file_names::LearnedStepAside); aside != 0)
        RunError(aside, std::string("rename ") + file_names::LearnedStep);
      continue;
    }
    if (intent->Record < FileSize(VocabFile) && CopiedSince(intent->CopyBytes, intent->Line)) {
      VocabRecord r;
      Seek(VocabFile, intent->Record);
      Read(VocabFile, &r);
      if (r.Hits == LearnedHits - 1 && OemToAnsi(r.Line).View() == intent->Line) {
        r.Hits = LearnedHits;
        Seek(VocabFile, intent->Record);
        Write(VocabFile, &r);
        Flush(VocabFile);
      }
    }
    const int gone = RemoveOwnFile(folder, name);
    if (gone != 0) RunError(gone == NotOurs ? dos_error::AccessDenied : gone, std::string("erase ") + file_names::LearnedStep);
  }
  Seek(VocabFile, 1);
}

bool MatchAnswer(ShortText ExpectedList, ShortText Typed) {
  ShortText rest = ExpectedList;
  size_t i = 0;
  while (i < rest.Length()) {
    if (IsSeparator(rest[i])) {
      if (TrimSpaces(rest.Sub(0, i)) == Typed) return true;
      rest = TrimSpaces(rest.Sub(i + 1));
      i = 0;
    } else {
      ++i;
    }
  }
  return false;
}

void GradeAnswer(const ShortText& Answer, VocabRecord& Record, const ShortText& QuestionLine, uint8_t& Attempts,
                 bool Deleting) {
  // The expected side starts two characters after the first ">" (the blank is
  // skipped). A line without ">" counts it at position 0, so its expected side
  // is the line from its second character. Either way at most 254 characters
  // remain, so the closing ";" always fits.
  size_t arrow = QuestionLine.Find(">");
  size_t p = arrow == std::string_view::npos ? 0 : arrow + 1;  // 1-based
  ShortText expectedList = UpperCase850(QuestionLine.Sub(p + 1));
  expectedList.PushBack(';');

  const int answersBefore = Attempts;
  bool learned = false;
  HeldFolder intentFolder;
  std::string intentName;
  if (MatchAnswer(expectedList, UpperCase850(Answer))) {
    ++Record.Hits;
    // The copy belongs to the step onto the learned count and to nothing else.
    learned = Record.Hits == LearnedHits;
    if (learned) {
      LearnedIntent intent;
      intent.Record = FilePos(VocabFile) - 1;
      intent.Line = std::string(OemToAnsi(Record.Line).View());
      std::string copy;
      intent.CopyBytes = ReadWholeFile(file_names::LearnedCopy, copy) ? static_cast<int64_t>(copy.size()) : 0;
      intentFolder = IntentFolder();
      std::string made;
      if (int err = WriteOwnFile(intentFolder, file_names::LearnedStep, IntentText(intent), made); err != 0)
        RunError(err, std::string("create ") + file_names::LearnedStep);
      intentName = made;
      try {
        AppendLearnedEntry(Record.Line);
      } catch (const RuntimeError&) {
        // Nothing was appended (a failed append is cut back), so nothing is to finish.
        (void)RemoveOwnFile(intentFolder, intentName);
        throw;
      }
    }
    Attempts = 0;
  } else if (!Answer.Empty()) {
    ++Attempts;
    CurrentFront().ShowWrong(Answer, Attempts);
  } else {
    Attempts = FailedAttempts;
  }

  if (Attempts == 0 || Attempts >= FailedAttempts) {
    if (Attempts != 0 && Record.Hits > 0) --Record.Hits;
    CurrentFront().ShowDone(QuestionLine, EntryResult{Attempts == 0, learned});
    // The log has the change before the vocabulary does: after any stop it
    // holds every change the file shows.
    if (Deleting) LogClosedEntry(Closed::Deleted, Record.Line, Record.Hits, answersBefore);
    else LogClosedEntry(Attempts == 0 ? Closed::Right : Closed::Failed, Record.Line, Record.Hits, answersBefore + 1);
    Seek(VocabFile, FilePos(VocabFile) - 1);
    Write(VocabFile, &Record);
    // The learned step is on the disk before it ends: a power cut after it
    // must not bring back the 13 of an entry already copied.
    if (learned) {
      Flush(VocabFile);
      int gone = RemoveOwnFile(intentFolder, intentName);
      if (gone != 0) RunError(gone == NotOurs ? dos_error::AccessDenied : gone, std::string("erase ") + file_names::LearnedStep);
    }
  }
}
