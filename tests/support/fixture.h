// Every test runs in a fresh empty directory with a fresh scripted console.
#pragma once

#include <gtest/gtest.h>

#include <string>

class ZorvaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // No editor or browser can be found, so none starts from the test.
  void HideChildPrograms();
  // A folder ready for the drill: no child programs, an empty ZVCOPIA.TXT
  // and the study log's first line.
  void PrepareDrillFolder();

  std::string dir_;

 private:
  std::string oldDir_;
};

// File helpers, relative to the current directory.
std::string ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::string& bytes);
// True when anything is there under that name (a link, even a broken one).
bool PathExists(const std::string& name);
// No write permission for anyone: the read-only attribute on Windows.
void MakeReadOnly(const std::string& name);
// ZVDIARIO.TXT with its first line alone, as a session's start makes it.
void WriteStudyLogHeader();

// Builds a vocabulary file from (line, hits) pairs; record 0 is given as the
// first pair.
struct TestRecord {
  std::string Line;  // code page 850 bytes
  int Hits;
};
std::string RecordBytes(const std::string& line, int hits);
void WriteVocabulary(const std::vector<TestRecord>& records);
std::vector<TestRecord> ReadVocabulary(const std::string& name = "ZORVA.DAT");

// The vocabulary of `entries` after a header, opened as the start-up opens it.
void OpenDrillVocabulary(const std::vector<TestRecord>& entries);
