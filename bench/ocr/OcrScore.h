#pragma once
// How close recognised text comes to the text a page carries: the character error rate, and the
// recogniser's words put back into lines.
#include <vector>

#include <QString>

#include "Ocr.h"

// White space made one space and trimmed: layouts differ in how they break lines and pad cells,
// and only the characters are scored.
QString NormalisedText(const QString& text);

// The Levenshtein distance in UTF-16 units: insertions, deletions and substitutions at cost 1.
int EditDistance(const QString& a, const QString& b);

// EditDistance of the normalised texts over the normalised truth's length. May exceed 1 when
// much more is recognised than there is. An empty truth gives 0 for nothing recognised, else 1.
double CharacterErrorRate(const QString& truth, const QString& recognised);

// The words joined by spaces within a line and by line breaks between lines, in their order.
QString WordsAsText(const std::vector<TOcrWord>& words);
