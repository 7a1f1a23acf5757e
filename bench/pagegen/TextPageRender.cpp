// The text pages: sentences of common English words typeset with the glyphs of real font files,
// each word kept with its box, then photographed as the page finder's set is.
#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <QFileInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include "PageGenInternal.h"
#include "TextPageGen.h"

namespace {

// Plain words of everyday prose, every letter of the alphabet among them, so that the sentences
// read as text to a recogniser's language model without coming from any book.
const char* const Words[] = {
    "the",      "a",        "of",        "and",      "to",        "in",       "is",
    "was",      "it",       "for",       "on",       "with",      "as",       "at",
    "by",       "from",     "that",      "this",     "they",      "we",       "he",
    "she",      "his",      "her",       "their",    "our",       "you",      "not",
    "but",      "or",       "an",        "all",      "one",       "two",      "three",
    "few",      "many",     "each",      "every",    "some",      "would",    "could",
    "should",   "might",    "will",      "can",      "must",      "shall",    "time",
    "year",     "day",      "night",     "morning",  "evening",   "week",     "summer",
    "winter",   "spring",   "autumn",    "river",    "valley",    "hill",     "mountain",
    "forest",   "field",    "garden",    "village",  "town",      "city",     "harbour",
    "bridge",   "road",     "street",    "market",   "house",     "kitchen",  "window",
    "door",     "table",    "letter",    "book",     "page",      "paper",    "ink",
    "lamp",     "candle",   "clock",     "journey",  "train",     "ship",     "boat",
    "horse",    "wagon",    "station",   "office",   "school",    "teacher",  "farmer",
    "baker",    "miller",   "sailor",    "doctor",   "neighbour", "stranger", "friend",
    "family",   "mother",   "father",    "brother",  "sister",    "child",    "people",
    "water",    "bread",    "salt",      "coffee",   "apple",     "wheat",    "barley",
    "honey",    "stone",    "iron",      "copper",   "silver",    "timber",   "rope",
    "cloth",    "wool",     "weather",   "rain",     "snow",      "wind",     "storm",
    "cloud",    "sunlight", "shadow",    "quiet",    "quickly",   "slowly",   "early",
    "late",     "often",    "never",     "always",   "already",   "almost",   "perhaps",
    "together", "between",  "beyond",    "through",  "across",    "under",    "above",
    "before",   "after",    "during",    "without",  "towards",   "along",    "old",
    "new",      "young",    "small",     "large",    "long",      "short",    "narrow",
    "wide",     "heavy",    "light",     "bright",   "dark",      "warm",     "cold",
    "green",    "yellow",   "brown",     "grey",     "white",     "black",    "famous",
    "simple",   "strange",  "careful",   "patient",  "honest",    "curious",  "gentle",
    "busy",     "empty",    "full",      "walked",   "carried",   "opened",   "closed",
    "found",    "kept",     "brought",   "wrote",    "read",      "sold",     "bought",
    "built",    "painted",  "mended",    "counted",  "waited",    "followed", "remembered",
    "noticed",  "promised", "explained", "returned", "arrived",   "lived",    "zinc",
    "jug",      "quilt",    "oxen",      "fox",      "jam",       "vexed",    "zeal",
};
constexpr int WordCount = static_cast<int>(sizeof(Words) / sizeof(Words[0]));

QString Capitalised(QString word) {
  if (!word.isEmpty()) word[0] = word[0].toUpper();
  return word;
}

// Sentences of 5 to 14 words, the first capitalised, some commas and now and then a number.
class TProse {
 public:
  explicit TProse(TRandom& random) : Random(random) {}

  QString NextWord() {
    if (Left == 0) {
      Left = 5 + Random.Below(10);
      First = true;
    }
    QString word = Random.Chance(0.04) ? QString::number(2 + Random.Below(1998))
                                       : QString::fromLatin1(Words[Random.Below(WordCount)]);
    if (First) word = Capitalised(word);
    First = false;
    --Left;
    if (Left == 0)
      word += QLatin1Char('.');
    else if (Left > 1 && Random.Chance(0.08))
      word += QLatin1Char(',');
    return word;
  }

 private:
  TRandom& Random;
  int Left = 0;
  bool First = true;
};

struct TFontFile {
  const char* Regular;
  const char* Bold;
  const char* Package;
};

TFontFile FontFile(TTextFont font) {
  switch (font) {
    case TTextFont::DejaVuSerif:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core"};
    case TTextFont::DejaVuSans:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"};
    case TTextFont::LiberationSerif:
      return {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
              "fonts-liberation2"};
    case TTextFont::LiberationSans:
      return {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
              "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "fonts-liberation2"};
  }
  throw std::invalid_argument("unknown text font");
}

QRawFont LoadFont(const char* file, const char* package, double pixelSize) {
  const QString path = QString::fromLatin1(file);
  if (!QFileInfo::exists(path))
    throw std::runtime_error("The font file " + path.toStdString() +
                             " is missing (Debian package " + package + ")");
  // Unhinted, so that a word's width is the sum of its design advances at any size.
  QRawFont font(path, pixelSize, QFont::PreferNoHinting);
  if (!font.isValid()) throw std::runtime_error("Cannot read the font file " + path.toStdString());
  return font;
}

const QColor Ink(30, 28, 32);

QColor PaperColour(TPaperTone tone) {
  return tone == TPaperTone::White ? QColor(247, 246, 242) : QColor(238, 231, 214);
}

constexpr double MmPerPoint = 25.4 / 72.0;

// Typesets on the upright page in pixels; every word drawn is appended to Drawn with its box in
// millimetres, and nothing reaches the page except through Draw, so the truth is what is seen.
class TTypesetter {
 public:
  TTypesetter(QPainter& painter, double pxPerMm, std::vector<TDrawnWord>& drawn)
      : Painter(painter), PxPerMm(pxPerMm), Drawn(drawn) {}

  static double Width(const QRawFont& font, const QString& word) {
    const QList<quint32> glyphs = font.glyphIndexesForString(word);
    const QList<QPointF> advances =
        font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    double width = 0;
    for (const QPointF& a : advances) width += a.x();
    return width;
  }

  // The word with its left end at x and its baseline at y (pixels).
  void Draw(const QRawFont& font, const QString& word, double x, double baseline) {
    const QList<quint32> glyphs = font.glyphIndexesForString(word);
    const QList<QPointF> advances =
        font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> positions;
    double at = 0;
    for (const QPointF& a : advances) {
      positions.append(QPointF(at, 0));
      at += a.x();
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    Painter.drawGlyphRun(QPointF(x, baseline), run);
    Drawn.push_back({word, QRectF(x / PxPerMm, (baseline - font.ascent()) / PxPerMm, at / PxPerMm,
                                  (font.ascent() + font.descent()) / PxPerMm)});
  }

  void Rule(double x, double y, double width, double height) {
    Painter.fillRect(QRectF(x, y, width, height), Ink);
  }

 private:
  QPainter& Painter;
  const double PxPerMm;
  std::vector<TDrawnWord>& Drawn;
};

struct TColumn {
  double Left, Right;  // pixels
};

class TTextPage {
 public:
  TTextPage(QPainter& painter, const TTextPlan& plan, double pxPerMm, TRandom& random,
            std::vector<TDrawnWord>& drawn)
      : Plan(plan),
        PxPerMm(pxPerMm),
        Random(random),
        Prose(random),
        Type(painter, pxPerMm, drawn),
        Body(LoadFont(FontFile(plan.Font).Regular, FontFile(plan.Font).Package,
                      plan.PointSize * MmPerPoint * pxPerMm)),
        Heading(LoadFont(FontFile(plan.Font).Bold, FontFile(plan.Font).Package,
                         1.5 * plan.PointSize * MmPerPoint * pxPerMm)),
        TableHead(LoadFont(FontFile(plan.Font).Bold, FontFile(plan.Font).Package,
                           plan.PointSize * MmPerPoint * pxPerMm)),
        Leading(1.25 * plan.PointSize * MmPerPoint * pxPerMm) {}

  void Fill(double left, double top, double right, double bottom) {
    Bottom = bottom;
    double y = top;
    // The heading spans the columns: two to five capitalised words on one line.
    const int headingWords = 2 + Random.Below(4);
    double x = left;
    y += Heading.ascent();
    for (int i = 0; i < headingWords; ++i) {
      const QString word = Capitalised(QString::fromLatin1(Words[Random.Below(WordCount)]));
      const double width = TTypesetter::Width(Heading, word);
      if (x + width > right) break;
      Type.Draw(Heading, word, x, y);
      x += width + TTypesetter::Width(Heading, QStringLiteral(" "));
    }
    y += Heading.descent() + Leading;

    const double gutter = 7.0 * PxPerMm;
    const int columns = std::clamp(Plan.Columns, 1, 2);
    const double columnWidth = (right - left - (columns - 1) * gutter) / columns;
    const bool table = Plan.Photo.Table && columns == 1;
    for (int c = 0; c < columns; ++c) {
      const TColumn column{left + c * (columnWidth + gutter),
                           left + c * (columnWidth + gutter) + columnWidth};
      double at = y;
      bool tableDone = !table;
      while (at + Leading < Bottom) {
        if (!tableDone && at > top + 0.3 * (bottom - top)) {
          at = Table(column, at);
          tableDone = true;
          continue;
        }
        at = Paragraph(column, at, 2 + Random.Below(6));
        at += 0.5 * Leading;
      }
    }
  }

 private:
  // `lines` lines from y (the top of the first line's leading); returns below the last one. A
  // paragraph cut at the column's foot goes on in the next column with the words still to come.
  double Paragraph(const TColumn& column, double y, int lines) {
    const double space = TTypesetter::Width(Body, QStringLiteral(" "));
    for (int line = 0; line < lines && y + Leading < Bottom; ++line) {
      const double baseline = y + 0.8 * Leading;
      // The last line of a paragraph ends short of the column.
      const double end = line + 1 == lines
                             ? column.Left + (column.Right - column.Left) * Random.Uniform(0.3, 0.9)
                             : column.Right;
      double x = column.Left;
      for (;;) {
        if (Pending.isEmpty()) Pending = Prose.NextWord();
        const double width = TTypesetter::Width(Body, Pending);
        if (x + width > end && x > column.Left) break;
        // A word wider than the column (none of the list is) would run over: it is dropped.
        if (x + width <= column.Right) Type.Draw(Body, Pending, x, baseline);
        Pending.clear();
        x += width + space;
      }
      y += Leading;
    }
    return y;
  }

  // A ruled table across the column: a bold header row, then rows of a word or a number per
  // cell. Returns below it; a table that does not fit above the foot is left out.
  double Table(const TColumn& column, double y) {
    const int rows = 4 + Random.Below(3), columns = 3 + Random.Below(2);
    const double rowHeight = 1.7 * Leading, rule = std::max(1.0, 0.25 * PxPerMm);
    const double top = y + 0.5 * Leading, width = column.Right - column.Left;
    const double cell = width / columns, padding = 1.5 * PxPerMm;
    if (top + rows * rowHeight + Leading > Bottom) return y;
    for (int r = 0; r <= rows; ++r)
      Type.Rule(column.Left, top + r * rowHeight - 0.5 * rule, width, r == 1 ? 2 * rule : rule);
    for (int c = 0; c <= columns; ++c)
      Type.Rule(column.Left + c * cell - 0.5 * rule, top, rule, rows * rowHeight);
    for (int r = 0; r < rows; ++r) {
      const QRawFont& font = r == 0 ? TableHead : Body;
      for (int c = 0; c < columns; ++c) {
        QString word;
        for (int attempt = 0; attempt < 8; ++attempt) {
          word = r > 0 && c > 0 && Random.Chance(0.5)
                     ? QString::number(Random.Below(10000))
                     : QString::fromLatin1(Words[Random.Below(WordCount)]);
          if (r == 0 || c == 0) word = Capitalised(word);
          if (TTypesetter::Width(font, word) <= cell - 2 * padding) break;
          word.clear();
        }
        if (word.isEmpty()) continue;
        const double baseline =
            top + r * rowHeight + 0.5 * rowHeight + 0.5 * (font.ascent() - font.descent());
        Type.Draw(font, word, column.Left + c * cell + padding, baseline);
      }
    }
    return top + rows * rowHeight + Leading;
  }

  const TTextPlan& Plan;
  const double PxPerMm;
  TRandom& Random;
  TProse Prose;
  TTypesetter Type;
  const QRawFont Body, Heading, TableHead;
  const double Leading;
  double Bottom = 0;
  QString Pending;  // the next word of the prose, not yet drawn
};

// The font loader is shared by the whole program; the photos of several threads take turns at
// it, and only the typesetting waits (the photograph is the long part).
std::mutex FontMutex;

QImage RenderTextPage(const TTextPlan& plan, int heightPx, TRandom& random,
                      std::vector<TDrawnWord>& drawn) {
  const TPageSize size = PaperSize(plan.Photo.Paper);
  const double pxPerMm = heightPx / size.Height;
  QImage page(std::max(1, static_cast<int>(size.Width * pxPerMm + 0.5)), heightPx,
              QImage::Format_RGB32);
  page.fill(PaperColour(plan.Photo.Tone));
  // Margins as a printed page has them; a book's are narrower.
  const bool book = plan.Photo.Paper == TPaper::Book;
  const double side = book ? random.Uniform(14.0, 18.0) : random.Uniform(20.0, 26.0);
  const double top = book ? random.Uniform(16.0, 20.0) : random.Uniform(20.0, 28.0);
  const double bottom = book ? random.Uniform(18.0, 22.0) : random.Uniform(22.0, 30.0);
  std::lock_guard<std::mutex> lock(FontMutex);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Ink);
  TTextPage text(painter, plan, pxPerMm, random, drawn);
  text.Fill(side * pxPerMm, top * pxPerMm, (size.Width - side) * pxPerMm,
            (size.Height - bottom) * pxPerMm);
  return page;
}

// Streams of their own, apart from the page finder's set.
uint64_t TextSeed(int index) { return 0x54E70000ull + 0x1000003ull * static_cast<uint64_t>(index); }

}  // namespace

TTextPagePhoto GenerateTextPagePhoto(int index, int longSide) {
  if (index < 0) throw std::invalid_argument("GenerateTextPagePhoto: negative index");
  if (longSide < 64)
    throw std::invalid_argument("GenerateTextPagePhoto: photo smaller than 64 pixels");
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw std::runtime_error("GenerateTextPagePhoto needs a QGuiApplication for its fonts");
  TTextPagePhoto result;
  result.Plan = TextPagePlan(index);
  const uint64_t seed = TextSeed(index);
  TRandom pageRandom(seed + 1);
  // As many page pixels as the page finder's set has, so the glyphs are sharp at any tilt.
  const QImage page =
      RenderTextPage(result.Plan, static_cast<int>(1.3 * longSide), pageRandom, result.Words);
  QStringList texts;
  for (const TDrawnWord& word : result.Words) texts << word.Text;
  result.Truth = texts.join(QLatin1Char(' '));
  result.Photo = PhotographPage(page, result.Plan.Photo, longSide, seed,
                                QStringLiteral("text-page-%1.jpg").arg(index));
  return result;
}
