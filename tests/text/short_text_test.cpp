#include "text/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortTextTest, InsertIntoAFullTextDropsTheLastCharacter) {
  ShortText t(std::string(255, 'a'));
  t.Insert(0, 'b');
  EXPECT_EQ(t.Length(), 255u);
  EXPECT_EQ(t[0], 'b');
  EXPECT_EQ(t[254], 'a');
  t.Insert(254, 'c');
  EXPECT_EQ(t[254], 'c');
  // At the very end the new character is the one that falls off.
  ShortText before = t;
  t.Insert(255, 'd');
  EXPECT_EQ(t, before);
}

TEST(ShortTextTest, CutsAndBoundsAreKept) {
  EXPECT_EQ(ShortText(std::string(300, 'x')).Length(), 255u);
  ShortText t("abc");
  t.Append(std::string(300, 'y'));
  EXPECT_EQ(t.Length(), 255u);
  EXPECT_EQ(ShortText("abc").Sub(5).Length(), 0u);
  EXPECT_EQ(ShortText("abcdef").Sub(2, 100).Str(), "cdef");
  ShortText e("abc");
  e.Erase(1, 100);
  EXPECT_EQ(e.Str(), "a");
  e.Erase(5);
  EXPECT_EQ(e.Str(), "a");
  ShortText n("a");
  n.Insert(10, 'z');  // past the end: appended
  EXPECT_EQ(n.Str(), "az");
}

// A default string_view has no storage (its data() is null); the sanitizer
// build halts here if that pointer reaches memcpy.
TEST(ShortTextTest, EmptyViewWithoutStorageAssignsAndAppendsNothing) {
  ShortText t("abc");
  t.Append(std::string_view());
  EXPECT_EQ(t.Str(), "abc");
  ShortText full(std::string(255, 'f'));
  full.Append(std::string_view("g"));
  EXPECT_EQ(full.Length(), 255u);
  t.Assign(std::string_view());
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(ShortText(std::string_view()).Length(), 0u);
}

}  // namespace
