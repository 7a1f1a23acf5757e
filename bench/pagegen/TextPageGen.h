#pragma once
// Camera-like photos of pages that carry real English text in real fonts, with the text they show
// as truth: the test set of text recognition on photographed pages.
//
// Text photo i follows row i of its own table of plans (TextPagePlans.cpp; rows repeat past its
// end with fresh seeds). The page is typeset upright (a heading, then paragraphs in one or two
// columns, on some pages a ruled table among them) and photographed exactly as GeneratePagePhoto
// photographs its pages: the same camera, desk, light, noise and JPEG, from seeds of their own.
// Words, sentences and layout come from a seed of the index alone.
//
// The glyphs are those of font files on Debian (DejaVu, Liberation), read from the files
// themselves so that no substitution of the font system can change a page. Generating needs a
// QGuiApplication (the font loader is the platform's); a missing font file throws
// std::runtime_error naming its Debian package.
#include <vector>

#include <QRectF>
#include <QString>

#include "PageGen.h"

enum class TTextFont { DejaVuSerif, DejaVuSans, LiberationSerif, LiberationSans };

struct TTextPlan {
  // The photo's conditions; its Table asks for a ruled table among the paragraphs of a
  // one-column page, and its EdgeText is not used (the text keeps a book's margins).
  TPhotoPlan Photo;
  TTextFont Font;
  double PointSize;  // of the body text, for the page's real size; headings are larger
  int Columns;       // 1 or 2
};

// The rows of the table; TextPagePlan(i) for any i >= 0 (i modulo the count).
int TextPagePlanCount();
TTextPlan TextPagePlan(int index);
// The plan in a few words for a table of results: "A4 serif 10pt 2col table shadow".
QString TextPlanSummary(const TTextPlan& plan);
// The family name of the font, as its files call it ("DejaVu Serif").
QString TextFontFamily(TTextFont font);

// One word as drawn: its text (punctuation included) and its box on the upright page in
// millimetres from the page's top-left corner (the advance of its glyphs by the font's ascent
// and descent).
struct TDrawnWord {
  QString Text;
  QRectF Box;
};

struct TTextPagePhoto {
  TPagePhoto Photo;
  TTextPlan Plan;
  // Every word on the page in reading order: the heading, the columns one after the other, the
  // table row by row with its cells from left to right; Truth is their texts joined by single
  // spaces.
  std::vector<TDrawnWord> Words;
  QString Truth;
};

// Text photo `index` with `longSide` pixels on its longer side (1600 for the set). Throws
// std::invalid_argument for a negative index or a long side below 64, std::runtime_error for a
// missing font file or without a QGuiApplication.
TTextPagePhoto GenerateTextPagePhoto(int index, int longSide = 1600);
