// The scoring of recognised text: the edit distance, the normalisation the rate is taken on, and
// the words put back into lines.
#include <gtest/gtest.h>

#include "OcrScore.h"

TEST(OcrScore, EditDistanceCountsInsertionsDeletionsAndSubstitutions) {
  const struct {
    const char *A, *B;
    int Distance;
  } cases[] = {
      {"kitten", "sitting", 3},  // two substitutions and an insertion
      {"flaw", "lawn", 2},       // a deletion at the front, an insertion at the end
      {"", "abc", 3},
      {"abc", "", 3},
      {"same", "same", 0},
      {"ab", "ba", 2},  // a swap is two edits, not one
      {"a long line", "a line", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.A << " / " << c.B);
    EXPECT_EQ(EditDistance(QString::fromLatin1(c.A), QString::fromLatin1(c.B)), c.Distance);
    EXPECT_EQ(EditDistance(QString::fromLatin1(c.B), QString::fromLatin1(c.A)), c.Distance);
  }
}

TEST(OcrScore, RateIsOverTheNormalisedTruth) {
  const struct {
    const char *Truth, *Recognised;
    double Rate;
  } cases[] = {
      {"one two\nthree", "  one   two three \n", 0.0},  // white space runs and ends do not count
      {"abcd", "abed", 0.25},
      {"ab", "abab", 1.0},  // more recognised than there is counts against the truth's length
      {"a\t\tb", "a b c", 2.0 / 3.0},
      {"ab", "", 1.0},
      {"", "", 0.0},
      {" \n", "x", 1.0},  // a truth of white space only is empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Truth << " / " << c.Recognised);
    EXPECT_DOUBLE_EQ(
        CharacterErrorRate(QString::fromLatin1(c.Truth), QString::fromLatin1(c.Recognised)),
        c.Rate);
  }
}

TEST(OcrScore, WordsJoinWithinLinesAndBreakBetweenThem) {
  const std::vector<TOcrWord> words = {
      {"The", {}, 90, 0}, {"quiet", {}, 90, 0}, {"river.", {}, 80, 0},
      {"It", {}, 90, 1},  {"was", {}, 90, 1},   {"cold.", {}, 90, 3},
  };
  EXPECT_EQ(WordsAsText(words), QStringLiteral("The quiet river.\nIt was\ncold."));
  EXPECT_EQ(WordsAsText({}), QString());
}
