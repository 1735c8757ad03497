// The study log, ZVDIARIO.TXT: one line for every answer that closes a
// question, every deletion and every start and end of a session, appended
// and never rewritten, for --stats to read. Both front ends of the study
// loop write it through these calls alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "text/short_text.h"

// The first line, naming the columns.
inline constexpr std::string_view StudyLogHeader = "fecha\tsuceso\tentrada\taciertos\tintentos\n";

// The events, as the log names them.
inline constexpr std::string_view EventRight = "bien";
inline constexpr std::string_view EventFailed = "mal";
inline constexpr std::string_view EventDeleted = "borrada";
inline constexpr std::string_view EventStart = "inicio";
inline constexpr std::string_view EventEnd = "fin";

// "2027-01-05T10:15:02+01:00".
std::string StudyLogTime(const clock_service::LocalTime& t);
// An entry line (code page 850) as the screen shows it, in UTF-8, with
// tabs and line breaks as blanks so that it stays one field.
std::string StudyLogEntry(const ShortText& line);
// One whole line of the log; `hits` and `answers` are left empty where
// negative.
std::string StudyLogLine(const clock_service::LocalTime& t, std::string_view event, std::string_view entry,
                         int64_t hits, int64_t answers);

// At the start of a session, after its import and removal: makes the log
// with its first line where there is none (kill or power cut: no file or the
// whole first line), then appends "inicio" with the entries in study and
// those learned so far (ZVCOPIA.TXT's entries).
void BeginStudySession();
// Appends "fin" to a session begun and not yet ended.
void EndStudySession();
// An entry closed by grading: right after `answers` answers (1 to 3),
// failed after `answers` (1 to 3), or deleted (F9) after `answers` wrong
// ones; `hits` as the entry is stored now. On the disk when this returns,
// before the record is written back.
enum class Closed { Right, Failed, Deleted };
void LogClosedEntry(Closed how, const ShortText& line, uint8_t hits, int answers);
