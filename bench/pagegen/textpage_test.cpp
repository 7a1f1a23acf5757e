// The text pages: the same page every time, every word drawn inside the page without touching
// another, the truth made of exactly the drawn words in reading order, and a table of plans that
// holds what the recognition benchmark needs.
#include <gtest/gtest.h>

#include <set>

#include "TextPageGen.h"

namespace {

QString Joined(const std::vector<TDrawnWord>& words) {
  QStringList texts;
  for (const TDrawnWord& w : words) texts << w.Text;
  return texts.join(QLatin1Char(' '));
}

}  // namespace

TEST(TextPageGen, SameIndexGivesSamePageAndOtherSeedAnotherText) {
  const TTextPagePhoto a = GenerateTextPagePhoto(2, 320), b = GenerateTextPagePhoto(2, 320);
  EXPECT_EQ(a.Photo.Jpeg, b.Photo.Jpeg);
  EXPECT_EQ(a.Photo.Corners, b.Photo.Corners);
  EXPECT_EQ(a.Truth, b.Truth);
  ASSERT_EQ(a.Words.size(), b.Words.size());
  for (size_t i = 0; i < a.Words.size(); ++i) EXPECT_EQ(a.Words[i].Box, b.Words[i].Box) << i;
  // The same row of the table past its end: the same conditions, other words, another photo.
  const TTextPagePhoto c = GenerateTextPagePhoto(2 + TextPagePlanCount(), 320);
  EXPECT_EQ(c.Plan.Font, a.Plan.Font);
  EXPECT_NE(c.Truth, a.Truth);
  EXPECT_NE(c.Photo.Jpeg, a.Photo.Jpeg);
  EXPECT_THROW(GenerateTextPagePhoto(-1), std::invalid_argument);
  EXPECT_THROW(GenerateTextPagePhoto(0, 63), std::invalid_argument);
}

// Every row, small: the truth is the drawn words and nothing else; each word lies inside the
// page's margins and overlaps no other; two columns are read one after the other.
TEST(TextPageGen, TruthIsTheDrawnWordsInsideThePage) {
  for (int i = 0; i < TextPagePlanCount(); ++i) {
    SCOPED_TRACE(testing::Message()
                 << "page " << i << " " << TextPlanSummary(TextPagePlan(i)).toStdString());
    const TTextPagePhoto page = GenerateTextPagePhoto(i, 300);
    ASSERT_GT(page.Words.size(), 150u);
    EXPECT_EQ(page.Truth, Joined(page.Words));
    EXPECT_EQ(page.Truth.split(QLatin1Char(' ')).size(), qsizetype(page.Words.size()));
    const bool book = page.Plan.Photo.Paper == TPaper::Book;
    const double width = book ? 140.0 : page.Plan.Photo.Paper == TPaper::A4 ? 210.0 : 215.9;
    const double height = book ? 216.0 : page.Plan.Photo.Paper == TPaper::A4 ? 297.0 : 279.4;
    const QRectF inside(10.0, 10.0, width - 20.0, height - 20.0);
    for (size_t k = 0; k < page.Words.size(); ++k) {
      const TDrawnWord& w = page.Words[k];
      EXPECT_FALSE(w.Text.isEmpty() || w.Text.contains(QLatin1Char(' '))) << k;
      EXPECT_TRUE(inside.contains(w.Box)) << k << " " << w.Text.toStdString();
      for (size_t j = 0; j < k; ++j)
        EXPECT_FALSE(w.Box.intersects(page.Words[j].Box))
            << w.Text.toStdString() << " meets " << page.Words[j].Text.toStdString();
    }
    if (page.Plan.Columns == 2) {
      // Past the heading, once a word stands in the right half no word of the left one follows.
      const double middle = 0.5 * width;
      bool right = false;
      int rightWords = 0;
      for (const TDrawnWord& w : page.Words) {
        if (w.Box.top() < page.Words.front().Box.bottom()) continue;
        if (w.Box.left() > middle) {
          right = true;
          ++rightWords;
        }
        if (right) {
          EXPECT_GT(w.Box.left(), middle) << w.Text.toStdString();
        }
      }
      EXPECT_GT(rightWords, 50);
    }
  }
}

TEST(TextPageGen, PlansHoldEveryTurnFontSizeAndLayout) {
  std::map<int, int> tops;
  std::set<int> fonts, columns;
  double smallest = 99, largest = 0;
  bool table = false, shadow = false;
  for (int i = 0; i < TextPagePlanCount(); ++i) {
    const TTextPlan p = TextPagePlan(i);
    ++tops[int(p.Photo.Top)];
    fonts.insert(int(p.Font));
    columns.insert(p.Columns);
    smallest = std::min(smallest, p.PointSize);
    largest = std::max(largest, p.PointSize);
    table = table || (p.Photo.Table && p.Columns == 1);
    shadow = shadow || p.Photo.Shadow;
  }
  ASSERT_EQ(tops.size(), 4u);
  for (const auto& [top, count] : tops) EXPECT_GE(count, 3) << "top " << top;
  EXPECT_EQ(fonts.size(), 4u);
  EXPECT_EQ(columns, (std::set<int>{1, 2}));
  EXPECT_EQ(smallest, 8);
  EXPECT_EQ(largest, 12);
  EXPECT_TRUE(table);
  EXPECT_TRUE(shadow);
}
