/*
 * Measures the longest decimal number at a position by hand, then lets strtod_l convert exactly
 * that span under the C locale.
 */
#include "evaluator/EvalNumbers.h"

#include <algorithm>

#include <locale.h>
#include <stdlib.h>

namespace {
constexpr int MaxNumberLength = 1023;

bool IsDigitAt(const QString& text, int i, int end)
{
    return i < end && text[i] >= u'0' && text[i] <= u'9';
}

// The "C" locale, so that the user's locale never changes the separator.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}
}  // namespace

int ReadDecimalNumber(const QString& text, int start, bool allowSign, double& value)
{
    // The limit covers sign, point and exponent as well as digits.
    const int end = int(std::min<qsizetype>(text.size(), qsizetype(start) + MaxNumberLength));
    int i = start;
    if (allowSign && i < end && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (IsDigitAt(text, i, end)) {
        ++i;
        ++digits;
    }
    if (i < end && text[i] == u'.') {
        int j = i + 1;
        while (IsDigitAt(text, j, end)) {
            ++j;
            ++digits;
        }
        // A point needs a digit on at least one side: 5. and .5 count, a lone point does not.
        if (digits > 0)
            i = j;
    }
    // value is left untouched in this case.
    if (digits == 0)
        return 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < end && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        // An exponent without digits stays unread: 2e+ yields 1 character, 1.5e3 all 5.
        if (IsDigitAt(text, j, end)) {
            while (IsDigitAt(text, j, end))
                ++j;
            i = j;
        }
    }
    const QByteArray span = text.mid(start, i - start).toLatin1();
    value = strtod_l(span.constData(), nullptr, CLocale());
    return i - start;
}
