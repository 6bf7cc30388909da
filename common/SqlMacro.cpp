#include "common/SqlMacro.h"

#include "common/TextUtils.h"
#include "platform/Exception.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <cstring>

QString StripSqlComments(const QString& source)
{
    QString text = source;
    QChar quote;          // the quote character of the open quoted section
    int start = -1;       // "/*" of the open comment
    for (int i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            if (quote.isNull())
                quote = c;
            else if (quote == c)
                quote = QChar();
        }
        if (!quote.isNull())
            continue;
        if (c == u'/' && text[i + 1] == u'*') {
            if (start < 0)
                start = i;
        } else if (c == u'*' && text[i + 1] == u'/' && start >= 0) {
            // The comment runs from its "/*" through this "*/".
            text.remove(start, i + 2 - start);
            i = start - 1;
            start = -1;
        }
    }
    return text;
}

void SubstituteSqlMacro(QString& text, const QString& value, const QString& name)
{
    if (name.isEmpty() || !text.contains(u'%'))
        return;
    const QString macro = u'%' + name;
    if (value.contains(u'%') && value.contains(macro))
        throw Exception(QStringLiteral("Замещающая строка не должна содержать шаблон"));
    // Templates hold few "%": each is found fast and the rest compared.
    auto find = [&](qsizetype from) -> qsizetype {
        const qsizetype m = macro.size();
        for (qsizetype i = text.indexOf(u'%', from); i >= 0; i = text.indexOf(u'%', i + 1))
            if (text.size() - i >= m && std::memcmp(text.constData() + i, macro.constData(), size_t(m) * sizeof(QChar)) == 0)
                return i;
        return -1;
    };
    // A change can only make a new macro where it touches the text around
    // it: the search goes on from just before the change.
    auto resumeAt = [&macro](qsizetype changed) { return std::max<qsizetype>(0, changed - macro.size() + 1); };
    // Whether a comment mark starts at i: 1 for "/*", 2 for "*/", else 0.
    auto markAt = [&text](qsizetype i) {
        const char16_t a = text.at(i).unicode();
        const char16_t b = text.at(i + 1).unicode();
        return a == u'/' && b == u'*' ? 1 : a == u'*' && b == u'/' ? 2 : 0;
    };
    qsizetype from = 0;
    qsizetype p;
    while ((p = find(from)) >= 0) {
        if (!value.isEmpty()) {
            text.replace(p, macro.size(), value);
            from = resumeAt(p);
            continue;
        }
        // The optional section around the macro: the nearest marker to the
        // left must open it, the nearest to the right must close it.
        qsizetype s = -1;
        for (qsizetype i = p - 1; i >= 0; --i) {
            if (const int mark = markAt(i)) {
                if (mark == 1)
                    s = i;
                break;
            }
        }
        qsizetype e = -1;
        if (s >= 0) {
            for (qsizetype i = p; i + 1 < text.size(); ++i) {
                if (const int mark = markAt(i)) {
                    if (mark == 2)
                        e = i;
                    break;
                }
            }
        }
        if (s >= 0 && e >= 0) {
            text.remove(s, e + 2 - s);
            from = resumeAt(s);
        } else {
            text.remove(p, macro.size());
            from = resumeAt(p);
        }
    }
}

namespace {
// A value's place: a noncharacter no template holds, then the value's number.
constexpr char16_t PlaceMark = 0xFDD0;
constexpr char16_t FirstPlace = 0xE000;
constexpr qsizetype MaxPlaces = 0x1900;  // the private use area
}  // namespace

void MarkSqlMacro(QString& text, const QString& value, const QString& name, QStringList& values)
{
    if (value.isEmpty() || values.size() >= MaxPlaces) {
        SubstituteSqlMacro(text, value, name);
        return;
    }
    // A value that is itself the macro, outside its literals, is refused as
    // before; inside a literal the macro is text.
    if (!name.isEmpty() && text.contains(u'%') && IndexOutsideQuotes(value, QString(u'%' + name)) >= 0)
        throw Exception(QStringLiteral("Замещающая строка не должна содержать шаблон"));
    const QString place = QString(QChar(PlaceMark)) + QChar(char16_t(FirstPlace + values.size()));
    SubstituteSqlMacro(text, place, name);
    values << value;
}

QString PutSqlValues(const QString& text, const QStringList& values)
{
    if (values.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + values.size() * 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() == PlaceMark && i + 1 < text.size()) {
            const qsizetype n = qsizetype(text[i + 1].unicode()) - FirstPlace;
            if (n >= 0 && n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

qsizetype IndexOutsideQuotes(const QString& text, QStringView what, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (QStringView(text).mid(i).startsWith(what)) {
            return i;
        }
    }
    return -1;
}

namespace {
QStringList Words(const QString& text)
{
    QStringList words;
    QString cur;
    for (QChar c : text) {
        if (c == u' ' || c == u',' || c == u'(' || c == u')' || c == u';' || c == u'\r' || c == u'\n') {
            if (!cur.isEmpty())
                words << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        words << cur;
    return words;
}

// Index of the kind word after CREATE [OR REPLACE]; -1 when the text is no
// CREATE statement.
int KindIndex(const QStringList& words)
{
    if (words.isEmpty() || words[0].toUpper() != QLatin1String("CREATE") || words.size() < 2)
        return -1;
    if (words[1].toUpper() == QLatin1String("OR")) {
        if (words.size() < 4 || words[2].toUpper() != QLatin1String("REPLACE"))
            return -1;
        return 3;
    }
    return 1;
}
}  // namespace

QString GetCreatedObjectType(const QString& sql)
{
    if (sql.isEmpty())
        return QString();
    const QStringList words = Words(StripSqlComments(sql).toUpper());
    const int k = KindIndex(words);
    return k < 0 ? QString() : words[k];
}

QString GetCreatedObjectName(const QString& sql)
{
    if (sql.isEmpty())
        return QString();
    const QStringList words = Words(StripSqlComments(sql));
    const int k = KindIndex(words);
    if (k < 0 || k + 1 >= words.size())
        return QString();
    return words[k + 1];
}

void SplitNameValue(const QString& text, QString& name, QString& value)
{
    const int eq = text.indexOf(u'=');
    if (eq < 0) {
        name = value = TrimText(text);
        return;
    }
    name = TrimText(text.left(eq));
    value = TrimText(text.mid(eq + 1));
}

QString MakeTickCountId()
{
    static QString last;
    QString id;
    do {
        // The system's millisecond count since boot, as the tick counter gives.
        id = QString::number(quint32(QDeadlineTimer::current().deadline()));
        if (id == last)
            id.clear();
    } while (id.isEmpty());
    last = id;
    return id;
}
