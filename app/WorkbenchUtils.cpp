/*
 * Rewrites a text line by line: one forward scan cuts out each line, a helper trims and pads it,
 * and a lambda appends it to the shared result.
 */
#include "app/WorkbenchUtils.h"

#include "platform/CodePage.h"

#include <cstdio>

namespace {

bool IsTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

// Trimming comes before padding, so the added blanks survive; with pad, an empty line becomes two
// blanks.
QString PrepareLine(QString line, bool trimRight, bool trimLeft, bool pad)
{
    if (trimRight) {
        qsizetype n = line.size();
        while (n > 0 && IsTrimmed(line.at(n - 1)))
            --n;
        line.truncate(n);
    }
    if (trimLeft) {
        qsizetype i = 0;
        while (i < line.size() && IsTrimmed(line.at(i)))
            ++i;
        line.remove(0, i);
    }
    if (pad)
        line = QLatin1Char(' ') + line + QLatin1Char(' ');
    return line;
}

} // namespace

QString NormalizeText(const QString& text, bool trimRight, bool trimLeft, bool pad, bool trace)
{
    QString result;
    bool first = true;
    auto add = [&](const QString& raw) {
        const QString line = PrepareLine(raw, trimRight, trimLeft, pad);
        if (trace) {
            const QByteArray oem = ToCp866(line);
            std::fprintf(stderr, ":::[%s]\n", oem.constData());
        }
        // Tests a flag, not an empty result, so that "\nb" keeps its break after an empty first
        // line.
        if (!first)
            result += QLatin1Char('\n');
        result += line;
        first = false;
    };

    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0)
            break;
        // "\r\n" found no later than the bare "\n" ends the line before its "\r".
        const bool crlf = lf > start && text.at(lf - 1) == QLatin1Char('\r');
        // In "a\r\nb" lf is 2 and start 0: one character is taken and the scan goes on at 3.
        add(text.mid(start, (crlf ? lf - 1 : lf) - start));
        start = lf + 1;
    }
    if (start < text.size())
        add(text.mid(start));
    return result;
}
