/*
 * Scores recognised text against the truth by collapsing white space, then dividing a two-row
 * Levenshtein distance by the truth's length; WordsAsText rebuilds line breaks before scoring.
 */
#include "OcrScore.h"

#include <algorithm>

QString NormalisedText(const QString& text) { return text.simplified(); }

int EditDistance(const QString& a, const QString& b) {
  // Two rows of the table, over the shorter text: pages are a few thousand characters.
  const QString& longer = a.size() >= b.size() ? a : b;
  const QString& shorter = a.size() >= b.size() ? b : a;
  const qsizetype n = shorter.size();
  std::vector<int> previous(size_t(n) + 1), current(size_t(n) + 1);
  // Row 0 says that reaching j characters of the shorter text from an empty prefix takes j
  // insertions.
  for (qsizetype j = 0; j <= n; ++j) previous[size_t(j)] = int(j);
  for (qsizetype i = 1; i <= longer.size(); ++i) {
    current[0] = int(i);
    const QChar c = longer[i - 1];
    for (qsizetype j = 1; j <= n; ++j) {
      const int substitution = previous[size_t(j - 1)] + (c == shorter[j - 1] ? 0 : 1);
      current[size_t(j)] =
          std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
    }
    // After the swap, previous holds row i, so previous[n] is the result; two empty texts skip the
    // loop and give 0.
    std::swap(previous, current);
  }
  return previous[size_t(n)];
}

double CharacterErrorRate(const QString& truth, const QString& recognised) {
  const QString t = NormalisedText(truth), r = NormalisedText(recognised);
  // Guards the division by zero below.
  if (t.isEmpty()) return r.isEmpty() ? 0.0 : 1.0;
  return double(EditDistance(t, r)) / double(t.size());
}

QString WordsAsText(const std::vector<TOcrWord>& words) {
  QString text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += words[i].Line == words[i - 1].Line ? QLatin1Char(' ') : QLatin1Char('\n');
    text += words[i].Text;
  }
  return text;
}
