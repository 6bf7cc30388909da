#pragma once
// "Похоже на": two texts are alike when their similarity (one less the edit
// distance over the longer length, after trimming and upper-casing) reaches
// the threshold.
#include <QString>

double TextSimilarity(const QString& a, const QString& b);
// False when either text is empty.
bool FuzzyMatch(const QString& text, const QString& pattern, double threshold);
