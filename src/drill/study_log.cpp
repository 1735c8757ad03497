#include "drill/study_log.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "platform/cp850.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/learned_copy.h"

namespace {

// A session's "fin" needs its "inicio": an Esc on a screen too small for
// the welcome ends the run before a session began.
bool inSession = false;

void Append(std::string_view event, std::string_view entry, int64_t hits, int64_t answers) {
  // Kill or power cut: the line whole or not; a line torn by the disk is cut
  // off at the next append.
  AppendWholeLines(file_names::StudyLog, StudyLogLine(clock_service::Now(), event, entry, hits, answers));
}

int64_t EntriesInStudy() {
  int64_t n = 0;
  const int32_t records = FileSize(VocabFile);
  if (records <= 1) return 0;
  ForEachRecords(VocabFile, 1, records - 1, [&](const char* data, int32_t, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const size_t at = static_cast<size_t>(i) * sizeof(VocabRecord) + offsetof(VocabRecord, Hits);
      const auto hits = static_cast<uint8_t>(data[at]);
      if (hits < LearnedHits) ++n;
    }
  });
  return n;
}

}  // namespace

std::string StudyLogTime(const clock_service::LocalTime& t) {
  const int offset = t.OffsetMinutes < 0 ? -t.OffsetMinutes : t.OffsetMinutes;
  char text[40];
  // 25 characters of fields of fixed width: the text always fits.
  static_cast<void>(std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.Year, t.Month,
                                  t.Day, t.Hour, t.Minute, t.Second, t.OffsetMinutes < 0 ? '-' : '+', offset / 60,
                                  offset % 60));
  return text;
}

std::string StudyLogEntry(const ShortText& line) {
  std::string out;
  out.reserve(line.Length() + 16);
  for (size_t i = 0; i < line.Length(); ++i) {
    const uint8_t b = line[i];
    if (b == '\t' || b == '\n' || b == '\r') out += ' ';
    else AppendUtf8(out, Cp850DisplayChar(b));
  }
  return out;
}

std::string StudyLogLine(const clock_service::LocalTime& t, std::string_view event, std::string_view entry,
                         int64_t hits, int64_t answers) {
  std::string line = StudyLogTime(t);
  line.append("\t").append(event).append("\t").append(entry).append("\t");
  if (hits >= 0) line += std::to_string(hits);
  line += '\t';
  if (answers >= 0) line += std::to_string(answers);
  line += '\n';
  return line;
}

void BeginStudySession() {
  // Whatever file is there already is the learner's; only a missing one is
  // made, written aside and renamed into place with its first line whole.
  HeldFolder in;
  std::string leaf;
  if (HoldFolderOf(file_names::StudyLog, in, leaf) != 0 || !FileExistsIn(in, leaf)) {
    Replacement log(std::move(in), leaf, file_names::StudyLog, file_names::StudyLogTemp);
    log.Write(StudyLogHeader);
    log.Commit();
  }
  std::string copy;
  int64_t learned = 0;
  if (ReadWholeFile(file_names::LearnedCopy, copy)) {
    std::string since;
    ReadLearnedCopy(copy, learned, since);
  }
  Append(EventStart, "", EntriesInStudy(), learned);
  inSession = true;
}

void EndStudySession() {
  if (!inSession) return;
  inSession = false;
  Append(EventEnd, "", -1, -1);
}

void LogClosedEntry(Closed how, const ShortText& line, uint8_t hits, int answers) {
  const std::string_view event = how == Closed::Right ? EventRight : how == Closed::Failed ? EventFailed : EventDeleted;
  Append(event, StudyLogEntry(line), hits, answers);
}
