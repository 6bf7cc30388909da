/*
 * Builds a free name in two steps: Number scans the listed names and records the stripped base,
 * whether a name starts with it and the highest number after it; Compose turns that record into
 * text. The MakeNumberedName overloads just chain the two. MakeUniqueFileName feeds a folder
 * listing through the same steps, then keeps the record and raises its number until no file of
 * that name exists.
 */
#include "common/NumberedNames.h"

#include <QFileInfo>

#include <algorithm>

namespace {
struct TNumbering {
    QString base;
    bool found = false;
    qint64 highest = 0;
};

// The leading integer of a text as the C library reads it: blanks, a sign,
// digits; 0 when there are none. Capped so that a long run cannot overflow.
qint64 LeadingNumber(const QString& text)
{
    int i = 0;
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    while (i < text.size() && (text[i] == u' ' || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 n = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The cap is applied at each digit, so the product stays near 10^13 at most and fits in 64
        // bits.
        n = std::min<qint64>(n * 10 + (text[i].unicode() - '0'), Q_INT64_C(1000000000000));
        ++i;
    }
    return negative ? -n : n;
}

TNumbering Number(const TNameSource& source, int count, const QString& baseName, bool caseInsensitive,
                  const QString& suffix)
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    TNumbering r;
    r.base = baseName;
    const int s = int(suffix.size());
    // The suffix is cut by length alone, without a comparison, so baseName must already end with
    // it.
    if (s > 0)
        r.base.chop(s);
    // "Doc7" continues the "Doc" series instead of starting "Doc71". A base made of digits only
    // becomes empty, and an empty base matches every name that passed the suffix test.
    while (!r.base.isEmpty() && r.base.back() >= u'0' && r.base.back() <= u'9')
        r.base.chop(1);
    const int len = int(r.base.size());
    for (int i = 0; i < count; ++i) {
        QString name = source(i);
        if (s > 0) {
            if (name.size() < s || name.right(s).compare(suffix, cs) != 0)
                continue;
            name.chop(s);
        }
        if (name.size() < len || name.left(len).compare(r.base, cs) != 0)
            continue;
        // A longer word counts too: "Document" starts with "Doc", so it sets found although it
        // brings no number.
        r.found = true;
        // The maximum starts at 0, so a name without a number, or with a negative one as in
        // "Doc-5", leaves it there. "Doc", "Doc3" and "Doc12" give 12.
        r.highest = std::max(r.highest, LeadingNumber(name.mid(len)));
    }
    return r;
}

QString Compose(const TNumbering& n, bool numberOnlyWhenTaken, const QString& suffix)
{
    // With nothing found and the flag off the number is 1, as highest is still 0.
    const QString number = (numberOnlyWhenTaken && !n.found) ? QString() : QString::number(n.highest + 1);
    return n.base + number + suffix;
}
}  // namespace

QString MakeNumberedName(const TNameSource& source, int count, const QString& baseName, bool numberOnlyWhenTaken,
                         bool caseInsensitive, const QString& suffix)
{
    return Compose(Number(source, count, baseName, caseInsensitive, suffix), numberOnlyWhenTaken, suffix);
}

QString MakeNumberedName(const TNameSource& source, int count, const QString& baseName, bool numberOnlyWhenTaken)
{
    return MakeNumberedName(source, count, baseName, numberOnlyWhenTaken, false, QString());
}

QString MakeNumberedName(const QStringList& names, const QString& baseName, bool numberOnlyWhenTaken,
                         bool caseInsensitive, const QString& suffix)
{
    return MakeNumberedName([&](int i) { return names.at(i); }, int(names.size()), baseName, numberOnlyWhenTaken,
                            caseInsensitive, suffix);
}

QString MakeUniqueFileName(const QString& path, QDir::Filters attributes, bool docOnly, const QString& suffix)
{
    const int slash = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    // Without a slash the index is -1, so folder is empty and fileName is the whole path.
    const QString folder = path.left(slash + 1);
    const QString fileName = path.mid(slash + 1);
    // Cutting at the last dot matches completeBaseName below: "a.b.txt" gives "a.b" on both sides.
    const int dot = int(fileName.lastIndexOf(u'.'));
    const QString base = dot >= 0 ? fileName.left(dot) : fileName;
    const QString ext = dot >= 0 ? fileName.mid(dot) : QString();

    QString pattern;
    if (docOnly)
        pattern = QStringLiteral("*.doc");
    else if (ext.trimmed().isEmpty() || ext == QLatin1String("."))
        pattern = QStringLiteral("*");
    else
        pattern = u'*' + ext;
    // Only the listing needs the "."; folder itself stays empty, so a relative path comes back
    // relative.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList names;
    // Clearing the CaseSensitive filter lets "*.txt" find "A.TXT" as well, in step with the
    // caseless comparison below.
    const QFileInfoList entries = dir.entryInfoList(QStringList{pattern}, attributes & ~QDir::CaseSensitive);
    for (const QFileInfo& fi : entries)
        names << fi.completeBaseName();

    TNumbering n = Number([&](int i) { return names.at(i); }, int(names.size()), base, true, suffix);
    // The base has lost its trailing digits here: "Doc7.txt" in a folder with no "Doc" names
    // yields "Doc.txt".
    QString result = folder + Compose(n, true, suffix) + ext;
    // The listing looks at one pattern only: a file of the chosen name may
    // still stand there (another extension under the doc flag, a name the
    // listing cut short). Never hand out the name of an existing file.
    while (QFileInfo::exists(result)) {
        // When nothing was found, the first try had no number, so setting found alone gives number
        // 1. Later rounds raise highest: "Doc.txt", "Doc1.txt", "Doc2.txt".
        if (n.found)
            ++n.highest;
        n.found = true;
        result = folder + Compose(n, true, suffix) + ext;
    }
    return result;
}
