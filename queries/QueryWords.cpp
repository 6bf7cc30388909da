/*
 * Finds words in a text by skipping runs of delimiter characters; ExtractWord cuts out the word
 * whose start WordPosition reports.
 */
#include "queries/QueryWords.h"

TCharSet CharSetOfText(const QString& text)
{
    TCharSet set;
    for (QChar c : text)
        if (c.unicode() < 256)
            set.set(c.unicode());
    return set;
}

bool CharInSet(const TCharSet& set, QChar c)
{
    // The range check must come first, because bitset::test throws for 256 and above. Such
    // characters, Cyrillic letters among them, never delimit.
    return c.unicode() < 256 && set.test(c.unicode());
}

int WordPosition(int n, const QString& text, const TCharSet& delimiters)
{
    int count = 0;
    qsizetype i = 0;
    while (i < text.size() && count != n) {
        while (i < text.size() && CharInSet(delimiters, text.at(i)))
            ++i;
        // Trailing delimiters add no word. In "a,,b" with n = 2, the second pass skips both commas
        // and returns 4.
        if (i < text.size())
            ++count;
        if (count != n)
            while (i < text.size() && !CharInSet(delimiters, text.at(i)))
                ++i;
        else
            return int(i) + 1;
    }
    return 0;
}

QString ExtractWord(int n, const QString& text, const TCharSet& delimiters)
{
    const int at = WordPosition(n, text, delimiters);
    if (at == 0)
        return QString();
    // Back from the position counted from 1 to an index.
    qsizetype end = at - 1;
    while (end < text.size() && !CharInSet(delimiters, text.at(end)))
        ++end;
    return text.mid(at - 1, end - (at - 1));
}
