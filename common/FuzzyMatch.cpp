/*
 * Rates how alike two texts are by edit distance. FuzzyMatch trims and upper-cases both before it
 * calls TextSimilarity, which itself compares the characters exactly.
 */
#include "common/FuzzyMatch.h"

#include <algorithm>
#include <vector>

double TextSimilarity(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Two empty texts would otherwise divide zero by zero.
    if (n == 0 && m == 0)
        return 1.0;
    // One row of the distance table is enough: it starts as the cost of inserting j characters and
    // is overwritten for each character of a.
    std::vector<qsizetype> row(size_t(m) + 1);
    for (qsizetype j = 0; j <= m; ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= m; ++j) {
            // The old value must be saved before it is overwritten, as it is the diagonal for the
            // next column.
            const qsizetype above = row[size_t(j)];
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    // CAT and CUT differ by one edit in three characters, giving about 0.67.
    return 1.0 - double(row[size_t(m)]) / double(std::max(n, m));
}

bool FuzzyMatch(const QString& text, const QString& pattern, double threshold)
{
    const QString a = text.trimmed().toUpper();
    const QString b = pattern.trimmed().toUpper();
    if (a.isEmpty() || b.isEmpty())
        return false;
    return TextSimilarity(a, b) >= threshold;
}
