#include "exchange/XlsxEdits.h"

#include "exchange/XlsxPackage.h"
#include "platform/Exception.h"
#include "platform/XmlChars.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

QString XmlFaultText(const QXmlStreamReader& reader)
{
    qWarning("%s", qUtf8Printable(reader.errorString()));
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("разметка XML обрывается до конца части");
    return QStringLiteral("разметка XML нарушена в строке %1, позиция %2")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

namespace {

// The children of a worksheet in the order the file format keeps them.
const QStringList WorksheetOrder{
    QStringLiteral("sheetPr"),         QStringLiteral("dimension"),       QStringLiteral("sheetViews"),
    QStringLiteral("sheetFormatPr"),   QStringLiteral("cols"),            QStringLiteral("sheetData"),
    QStringLiteral("sheetCalcPr"),     QStringLiteral("sheetProtection"), QStringLiteral("protectedRanges"),
    QStringLiteral("scenarios"),       QStringLiteral("autoFilter"),      QStringLiteral("sortState"),
    QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews"), QStringLiteral("mergeCells"),
    QStringLiteral("phoneticPr"),      QStringLiteral("conditionalFormatting"), QStringLiteral("dataValidations"),
    QStringLiteral("hyperlinks"),      QStringLiteral("printOptions"),    QStringLiteral("pageMargins"),
    QStringLiteral("pageSetup"),       QStringLiteral("headerFooter"),    QStringLiteral("rowBreaks"),
    QStringLiteral("colBreaks"),       QStringLiteral("customProperties"), QStringLiteral("cellWatches"),
    QStringLiteral("ignoredErrors"),   QStringLiteral("smartTags"),       QStringLiteral("drawing"),
    QStringLiteral("legacyDrawing"),   QStringLiteral("legacyDrawingHF"), QStringLiteral("drawingHF"),
    QStringLiteral("picture"),         QStringLiteral("oleObjects"),      QStringLiteral("controls"),
    QStringLiteral("webPublishItems"), QStringLiteral("tableParts"),      QStringLiteral("extLst")};

// A part as text without its byte-order mark: the offsets a reader gives
// are offsets into it.
QString Utf8Part(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

QString LocalName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return (colon < 0 ? qualified : qualified.mid(colon + 1)).toString();
}

// A reader that keeps prefixes as they stand: parts of a part are read
// without the declarations of their root.
void PlainNames(QXmlStreamReader& r)
{
    r.setNamespaceProcessing(false);
}

// Where the tag just read begins.
qsizetype StartOfTag(const QString& text, const QXmlStreamReader& r)
{
    return text.lastIndexOf(u'<', qsizetype(r.characterOffset()) - 1);
}

// A start tag the reader has just read: its local name, where it begins
// and where it ends.
struct TStartTag {
    QXmlStreamReader& Reader;
    QString Name;
    qsizetype Begin, End;
};

// Each start tag of the text in turn, until the visitor answers false.
template <class F>
void ForEachStartTag(const QString& text, F&& visit)
{
    QXmlStreamReader r(text);
    PlainNames(r);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() &&
            !visit(TStartTag{r, LocalName(r.qualifiedName()), StartOfTag(text, r), qsizetype(r.characterOffset())}))
            return;
    }
}

// An element of a text: where it begins, where its start tag ends, where
// it ends.
struct TNode {
    QString Name;  // local
    qsizetype Begin = 0, TagEnd = 0, End = 0;
    QString Of(const QString& text) const { return text.mid(Begin, End - Begin); }
    QString TagOf(const QString& text) const { return text.mid(Begin, TagEnd - Begin); }
};

// The root of a text and its children.
struct TTree {
    QString Prefix;     // of the root, with its colon
    QString Namespace;  // the root's own
    qsizetype RootClose = -1;
    std::vector<TNode> Children;
    const TNode* Child(const QString& name) const
    {
        for (const TNode& n : Children)
            if (n.Name == name)
                return &n;
        return nullptr;
    }
};

TTree ReadTree(const QString& text)
{
    TTree tree;
    QXmlStreamReader r(text);
    PlainNames(r);
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 1) {
                const QString q = r.qualifiedName().toString();
                const qsizetype colon = q.indexOf(u':');
                tree.Prefix = colon < 0 ? QString() : q.left(colon + 1);
                const QString declaration = tree.Prefix.isEmpty() ? QStringLiteral("xmlns")
                                                                  : QStringLiteral("xmlns:") + tree.Prefix.chopped(1);
                tree.Namespace = r.attributes().value(declaration).toString();
            } else if (depth == 2) {
                tree.Children.push_back({LocalName(r.qualifiedName()), StartOfTag(text, r), qsizetype(r.characterOffset()), 0});
            }
        } else if (r.isEndElement()) {
            if (depth == 2)
                tree.Children.back().End = qsizetype(r.characterOffset());
            else if (depth == 1)
                tree.RootClose = StartOfTag(text, r);
            --depth;
        }
    }
    if (r.hasError() || tree.RootClose < 0)
        throw Exception(QStringLiteral("часть книги не читается: ") +
                        (r.hasError() ? XmlFaultText(r) : QStringLiteral("разметка XML обрывается до конца части")));
    return tree;
}

// The children of an element given as its own text.
std::vector<TNode> ChildrenOf(const QString& element)
{
    std::vector<TNode> children;
    QXmlStreamReader r(element);
    PlainNames(r);
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (++depth == 2)
                children.push_back({LocalName(r.qualifiedName()), StartOfTag(element, r), qsizetype(r.characterOffset()), 0});
        } else if (r.isEndElement()) {
            if (depth-- == 2)
                children.back().End = qsizetype(r.characterOffset());
        }
    }
    return children;
}

// ---- attributes of a start tag

QRegularExpression AttributePattern(const QString& name)
{
    return QRegularExpression(QStringLiteral("(\\s)%1\\s*=\\s*(\"[^\"]*\"|'[^']*')").arg(QRegularExpression::escape(name)));
}

QString Unescaped(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool HasAttribute(const QString& tag, const QString& name)
{
    return AttributePattern(name).match(tag).hasMatch();
}

QString AttributeOf(const QString& tag, const QString& name)
{
    const QRegularExpressionMatch m = AttributePattern(name).match(tag);
    return m.hasMatch() ? Unescaped(m.captured(2).mid(1).chopped(1)) : QString();
}

QString SetAttribute(QString tag, const QString& name, const QString& value)
{
    const QString quoted = u'"' + value.toHtmlEscaped() + u'"';
    const QRegularExpressionMatch m = AttributePattern(name).match(tag);
    if (m.hasMatch())
        return tag.replace(m.capturedStart(2), m.capturedLength(2), quoted);
    const qsizetype end = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
    return tag.insert(end, u' ' + name + u'=' + quoted);
}

QString RemoveAttribute(QString tag, const QString& name)
{
    const QRegularExpressionMatch m = AttributePattern(name).match(tag);
    return m.hasMatch() ? tag.remove(m.capturedStart(0), m.capturedLength(0)) : tag;
}

// The attribute as the other tag has it, or none when it has none.
QString CopyAttribute(const QString& tag, const QString& from, const QString& name)
{
    return HasAttribute(from, name) ? SetAttribute(tag, name, AttributeOf(from, name)) : RemoveAttribute(tag, name);
}

// The element with its start tag changed.
template <class F>
QString WithStartTag(const QString& element, qsizetype tagLength, F&& change)
{
    return change(element.left(tagLength)) + element.mid(tagLength);
}

// The qualified name of an element's start tag.
QString QualifiedName(const QString& tag)
{
    qsizetype end = 1;
    while (end < tag.size() && !tag[end].isSpace() && tag[end] != u'/' && tag[end] != u'>')
        ++end;
    return tag.mid(1, end - 1);
}

// ---- cells

struct TArea {
    int Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
};

bool ParseCell(QStringView text, int& row, int& col)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'$')
        ++i;
    col = 0;
    while (i < text.size() && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'Z')
        col = col * 26 + (text[i++].toUpper().unicode() - u'A' + 1);
    if (i < text.size() && text[i] == u'$')
        ++i;
    row = 0;
    const qsizetype digits = i;
    while (i < text.size() && text[i].isDigit())
        row = row * 10 + text[i++].digitValue();
    return col > 0 && i > digits && i == text.size() && row > 0;
}

bool ParseArea(QStringView ref, TArea& area)
{
    const qsizetype colon = ref.indexOf(u':');
    if (!ParseCell(colon < 0 ? ref : ref.left(colon), area.Row1, area.Col1))
        return false;
    if (colon < 0) {
        area.Row2 = area.Row1;
        area.Col2 = area.Col1;
        return true;
    }
    return ParseCell(ref.mid(colon + 1), area.Row2, area.Col2);
}

// Every area of a list of references (blanks between them) lies in the
// cleared one; false for any that cannot be read.
bool AllWithin(const QString& refs, const TArea& cleared)
{
    const QStringList list = refs.split(u' ', Qt::SkipEmptyParts);
    if (list.isEmpty())
        return false;
    for (const QString& ref : list) {
        TArea a;
        if (!ParseArea(ref, a) || std::min(a.Row1, a.Row2) < cleared.Row1 || std::max(a.Row1, a.Row2) > cleared.Row2 ||
            std::min(a.Col1, a.Col2) < cleared.Col1 || std::max(a.Col1, a.Col2) > cleared.Col2)
            return false;
    }
    return true;
}

// ---- parts read as bytes

bool IsXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the cell data of a sheet part begins (its start tag), -1 when it
// has none.
qsizetype CellDataStart(const QByteArray& part)
{
    auto nameCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || uchar(c) >= 0x80;
    };
    for (qsizetype at = part.indexOf("sheetData"); at >= 0; at = part.indexOf("sheetData", at + 1)) {
        qsizetype begin = at;
        if (begin > 0 && part.at(begin - 1) == ':') {
            --begin;
            while (begin > 0 && nameCharacter(part.at(begin - 1)))
                --begin;
        }
        const qsizetype end = at + qsizetype(std::strlen("sheetData"));
        if (begin > 0 && part.at(begin - 1) == '<' && end < part.size() &&
            (IsXmlBlank(part.at(end)) || part.at(end) == '>' || part.at(end) == '/'))
            return begin - 1;
    }
    return -1;
}


// A part's bytes without the byte-order mark; bytes that are no UTF-8 are
// mended as the text reader would read them.
QByteArray PartBytes(const QByteArray& bytes)
{
    const QByteArray plain = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    return QByteArrayView(plain).isValidUtf8() ? plain : Utf8Part(plain).toUtf8();
}

// The bytes compared with a literal whose length is known when compiled:
// the scan of a large part makes these comparisons for every tag.
template <size_t N>
bool IsBytes(QByteArrayView bytes, const char (&literal)[N])
{
    return bytes.size() == qsizetype(N - 1) && std::memcmp(bytes.data(), literal, N - 1) == 0;
}

template <size_t N>
bool BeginsWith(QByteArrayView bytes, const char (&literal)[N])
{
    return bytes.size() >= qsizetype(N - 1) && std::memcmp(bytes.data(), literal, N - 1) == 0;
}

QByteArrayView LocalBytes(QByteArrayView qualified)
{
    const qsizetype colon = qualified.indexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

// A cell address of the bytes, as ParseCell reads one.
bool ParseCellBytes(QByteArrayView text, int& row, int& col)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    qsizetype i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    col = 0;
    while (i < text.size() && upper(text[i]) >= 'A' && upper(text[i]) <= 'Z')
        col = col * 26 + (upper(text[i++]) - 'A' + 1);
    if (i < text.size() && text[i] == '$')
        ++i;
    row = 0;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        row = row * 10 + (text[i++] - '0');
    return col > 0 && i > digits && i == text.size() && row > 0;
}

// A row's start tag among the cells, with what of the row itself a
// clearing of its cells leaves: its outline and its own format.
struct TRowTag {
    int Row = 0;
    qsizetype Begin = 0, End = 0;  // of the start tag
    bool Closed = false;           // the row is that tag alone
    int Level = 0;                 // the outline level
    bool Collapsed = false;
    int Style = -1;  // of the row's own format, -1 when it has none
    // Which of those the tag gives at all, whatever their values.
    bool GivesLevel = false, GivesCollapsed = false, GivesFormat = false;
    bool Own() const { return Level > 0 || Collapsed || Style >= 0; }
};

bool TrueBytes(QByteArrayView value)
{
    const QByteArrayView v = value.trimmed();
    return IsBytes(v, "1") || IsBytes(v, "true");
}

[[noreturn]] void Unreadable(qsizetype at)
{
    throw Exception(QStringLiteral("часть книги не читается: неверная разметка XML (байт %1)").arg(at));
}

// The root of a part's bytes and its children, offsets into the bytes,
// read without making text of the part: a sheet's cells are the most of it.
// The markup is checked as it is read (one root, end tags that match, quoted
// attributes, no control characters); comments, instructions and character
// data are stepped over. With used: A1 to the last cell in use, the last row
// and column that hold a cell, a row's own settings or a merge. With rows:
// the start tags of the rows, every one or those with an outline or format
// of their own. A part this program wrote (ownPart) is not checked, and
// its cell data is stepped over when neither is asked. Raises Exception for
// a part that is no XML.
TTree ScanTree(QByteArrayView xml, TArea* used, std::vector<TRowTag>* rows = nullptr, bool everyRow = false,
               bool ownPart = false)
{
    const char* s = xml.data();
    const qsizetype n = xml.size();
    for (qsizetype i = 0; i < n && !ownPart; ++i)
        if (const auto c = uchar(s[i]); c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            Unreadable(i);
    TTree tree;
    std::vector<QByteArrayView> open;
    std::vector<std::pair<QByteArrayView, QByteArrayView>> attributes;
    auto attribute = [&](QByteArrayView name) -> const QByteArrayView* {
        for (const auto& a : attributes)
            if (a.first == name)
                return &a.second;
        return nullptr;
    };
    bool rootSeen = false, inData = false;
    int lastRow = 1, lastCol = 1, row = 0, col = 0;
    qsizetype p = 0;
    auto find = [&](const char* what, qsizetype from) {
        const qsizetype at = xml.indexOf(QByteArrayView(what), from);
        if (at < 0)
            Unreadable(n);
        return at + qsizetype(std::strlen(what));
    };
    while (p < n) {
        const auto* lt = static_cast<const char*>(std::memchr(s + p, '<', size_t(n - p)));
        const qsizetype at = lt ? lt - s : n;
        if (open.empty())
            for (qsizetype i = p; i < at; ++i)
                if (!IsXmlBlank(s[i]))
                    Unreadable(i);
        if (!lt)
            break;
        const QByteArrayView rest = xml.sliced(at);
        if (BeginsWith(rest, "<?")) {
            p = find("?>", at + 2);
            continue;
        }
        if (BeginsWith(rest, "<!--")) {
            p = find("-->", at + 4);
            continue;
        }
        if (BeginsWith(rest, "<![CDATA[")) {
            if (open.empty())
                Unreadable(at);
            p = find("]]>", at + 9);
            continue;
        }
        if (BeginsWith(rest, "<!")) {
            // A document type, with its internal subset.
            if (rootSeen)
                Unreadable(at);
            int brackets = 0;
            qsizetype q = at + 2;
            for (; q < n && (brackets > 0 || s[q] != '>'); ++q)
                brackets += s[q] == '[' ? 1 : s[q] == ']' ? -1 : 0;
            if (q >= n)
                Unreadable(n);
            p = q + 1;
            continue;
        }
        if (BeginsWith(rest, "</")) {
            qsizetype q = at + 2;
            while (q < n && !IsXmlBlank(s[q]) && s[q] != '>')
                ++q;
            const QByteArrayView name = xml.sliced(at + 2, q - at - 2);
            while (q < n && IsXmlBlank(s[q]))
                ++q;
            if (q >= n || s[q] != '>' || open.empty() || open.back() != name)
                Unreadable(at);
            open.pop_back();
            if (open.size() == 1)
                tree.Children.back().End = q + 1;
            else if (open.empty())
                tree.RootClose = at;
            if (inData && IsBytes(LocalBytes(name), "sheetData"))
                inData = false;
            p = q + 1;
            continue;
        }
        // A start tag.
        qsizetype q = at + 1;
        while (q < n && !IsXmlBlank(s[q]) && s[q] != '/' && s[q] != '>')
            ++q;
        const QByteArrayView name = xml.sliced(at + 1, q - at - 1);
        if (name.isEmpty() || (open.empty() && rootSeen))
            Unreadable(at);
        attributes.clear();
        bool closed = false;
        for (;;) {
            const qsizetype blank = q;
            while (q < n && IsXmlBlank(s[q]))
                ++q;
            if (q >= n)
                Unreadable(n);
            if (s[q] == '>') {
                ++q;
                break;
            }
            if (s[q] == '/') {
                if (q + 1 >= n || s[q + 1] != '>')
                    Unreadable(q);
                q += 2;
                closed = true;
                break;
            }
            const qsizetype nameBegin = q;
            while (q < n && !IsXmlBlank(s[q]) && s[q] != '=' && s[q] != '>' && s[q] != '/')
                ++q;
            const QByteArrayView attributeName = xml.sliced(nameBegin, q - nameBegin);
            while (q < n && IsXmlBlank(s[q]))
                ++q;
            if (q == blank || attributeName.isEmpty() || q >= n || s[q] != '=')
                Unreadable(q);
            ++q;
            while (q < n && IsXmlBlank(s[q]))
                ++q;
            if (q >= n || (s[q] != '"' && s[q] != '\''))
                Unreadable(q);
            const char quote = s[q];
            const auto* close = static_cast<const char*>(std::memchr(s + q + 1, quote, size_t(n - q - 1)));
            if (!close)
                Unreadable(n);
            const QByteArrayView value = xml.sliced(q + 1, close - s - q - 1);
            if (value.contains('<'))
                Unreadable(q);
            attributes.emplace_back(attributeName, value);
            q = close - s + 1;
        }
        if (open.empty()) {
            rootSeen = true;
            const qsizetype colon = name.indexOf(':');
            tree.Prefix = colon < 0 ? QString() : QString::fromUtf8(name.first(colon + 1));
            const QByteArray declaration =
                colon < 0 ? QByteArray("xmlns") : "xmlns:" + name.first(colon).toByteArray();
            const QByteArrayView* ns = attribute(declaration);
            tree.Namespace = ns ? Unescaped(QString::fromUtf8(*ns)) : QString();
            if (closed)
                tree.RootClose = at;
        } else if (open.size() == 1) {
            tree.Children.push_back({QString::fromUtf8(LocalBytes(name)), at, q, q});
        }
        if (used || rows) {
            const QByteArrayView local = LocalBytes(name);
            if (IsBytes(local, "sheetData")) {
                inData = !closed;
            } else if (inData && IsBytes(local, "row")) {
                const QByteArrayView* r = attribute(QByteArrayView("r", 1));
                row = r ? r->trimmed().toInt() : row + 1;
                col = 0;
                lastRow = std::max(lastRow, row);
                if (rows) {
                    TRowTag tag{row, at, q, closed};
                    for (const auto& [key, value] : attributes) {
                        if (IsBytes(key, "outlineLevel")) {
                            tag.GivesLevel = true;
                            tag.Level = std::clamp(value.trimmed().toInt(), 0, 7);
                        } else if (IsBytes(key, "collapsed")) {
                            tag.GivesCollapsed = true;
                            tag.Collapsed = TrueBytes(value);
                        } else if (IsBytes(key, "customFormat") || IsBytes(key, "s")) {
                            tag.GivesFormat = true;
                        }
                    }
                    // The style counts only with the mark of a format of
                    // the row's own.
                    const QByteArrayView* custom = attribute(QByteArrayView("customFormat"));
                    if (custom && TrueBytes(*custom)) {
                        const QByteArrayView* style = attribute(QByteArrayView("s", 1));
                        bool number = true;
                        tag.Style = style ? style->trimmed().toInt(&number) : 0;
                        if (!number || tag.Style < 0)
                            tag.Style = -1;
                    }
                    if (everyRow || tag.Own())
                        rows->push_back(tag);
                }
            } else if (inData && IsBytes(local, "c")) {
                int cellRow = row;
                const QByteArrayView* r = attribute(QByteArrayView("r", 1));
                if (!r || !ParseCellBytes(*r, cellRow, col))
                    ++col;
                lastRow = std::max(lastRow, cellRow);
                lastCol = std::max(lastCol, col);
            } else if (IsBytes(local, "mergeCell")) {
                TArea m;
                const QByteArrayView* ref = attribute(QByteArrayView("ref", 3));
                if (ref && ParseArea(QString::fromUtf8(*ref), m)) {
                    lastRow = std::max({lastRow, m.Row1, m.Row2});
                    lastCol = std::max({lastCol, m.Col1, m.Col2});
                }
            }
        }
        if (!closed)
            open.push_back(name);
        p = q;
        // The cells of a part this program wrote are stepped over to the
        // end of their element when nothing is asked of them.
        if (ownPart && !closed && !used && !rows && IsBytes(LocalBytes(name), "sheetData")) {
            const qsizetype end = xml.indexOf("</" + name.toByteArray() + '>', q);
            if (end < 0)
                Unreadable(n);
            p = end;
        }
    }
    if (!rootSeen || !open.empty() || tree.RootClose < 0)
        Unreadable(n);
    if (used)
        *used = {1, 1, lastRow, lastCol};
    return tree;
}

// An edit's new bytes, or what writes them where they go: a large part
// goes into the result without a copy of its own.
struct TByteEdit {
    qsizetype Begin, End;
    QByteArray Text;
    std::function<void(QByteArray& out)> Write = {};
    qsizetype WriteSize = 0;  // about what Write puts
};

// The bytes with the edits made, as Applied makes them in a text.
QByteArray AppliedBytes(QByteArrayView bytes, std::vector<TByteEdit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const TByteEdit& a, const TByteEdit& b) {
        return a.Begin != b.Begin ? a.Begin < b.Begin : (a.End == a.Begin) > (b.End == b.Begin);
    });
    qsizetype size = bytes.size();
    for (const TByteEdit& e : edits)
        size += (e.Write ? e.WriteSize : e.Text.size()) - (e.End - e.Begin);
    QByteArray out;
    out.reserve(std::max<qsizetype>(size, 0));
    qsizetype at = 0;
    for (const TByteEdit& e : edits) {
        if (e.Begin > at)
            out.append(bytes.sliced(at, e.Begin - at));
        if (e.Write)
            e.Write(out);
        else
            out.append(e.Text);
        at = std::max(at, e.End);
    }
    return out.append(bytes.sliced(at));
}

// MoveSheetStyles into out. Only the start tags of cells and rows and the
// first view change: other tags are not read to their end.
void AppendMovedStyles(QByteArray& out, QByteArrayView bytes, int offset, bool& viewSeen)
{
    const char* s = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype copied = 0;  // what has gone into the output
    qsizetype at = 0;      // where the search goes on
    char number[16];
    while (at < n) {
        const auto* lt = static_cast<const char*>(std::memchr(s + at, '<', size_t(n - at)));
        if (!lt)
            break;
        const qsizetype begin = lt - s;
        const QByteArrayView rest = bytes.sliced(begin);
        const bool cell = rest.startsWith("<c ") || rest.startsWith("<row ");
        const bool view = !cell && !viewSeen && rest.startsWith("<sheetView ");
        if (!cell && !view) {
            at = begin + 1;
            continue;
        }
        const auto* gt = static_cast<const char*>(std::memchr(lt, '>', size_t(n - begin)));
        if (!gt)
            break;
        const qsizetype end = gt - s;
        const QByteArrayView tag = bytes.sliced(begin, end - begin + 1);
        if (cell) {
            const qsizetype style = tag.indexOf(" s=\"");
            const qsizetype close = style < 0 ? -1 : tag.indexOf('"', style + 4);
            if (close >= 0) {
                const int value = tag.sliced(style + 4, close - style - 4).toInt();
                const auto made = std::to_chars(number, number + sizeof number, value + offset);
                out.append(bytes.sliced(copied, begin + style + 4 - copied));
                out.append(number, made.ptr - number);
                copied = begin + close;
            }
        } else {
            viewSeen = true;
            out.append(bytes.sliced(copied, begin - copied));
            out.append(tag.toByteArray().replace(" tabSelected=\"1\"", ""));
            copied = end + 1;
        }
        at = end + 1;
    }
    out.append(bytes.sliced(copied));
}

// ---- pieces of the refilled sheet

// The written cells with the outline and the own format of the old rows,
// which clearing cells leaves: on the written row of the same number where
// it does not set them itself, else on a row of their own, in row order.
// The rows' offsets are into written, data its cells' element.
QByteArray WithOwnRows(QByteArrayView written, const TNode& data, const std::vector<TRowTag>& writtenRows,
                       std::vector<TRowTag> own)
{
    std::stable_sort(own.begin(), own.end(), [](const TRowTag& a, const TRowTag& b) { return a.Row < b.Row; });
    const QByteArrayView element = written.sliced(data.Begin, data.End - data.Begin);
    qsizetype nameEnd = 1;
    while (nameEnd < element.size() && !IsXmlBlank(element[nameEnd]) && element[nameEnd] != '/' &&
           element[nameEnd] != '>')
        ++nameEnd;
    const QByteArrayView qualified = element.sliced(1, nameEnd - 1);
    const QByteArrayView prefix = qualified.first(qualified.size() - LocalBytes(qualified).size());
    auto settings = [](const TRowTag& row, const TRowTag* over) {
        QByteArray out;
        if (row.Level > 0 && !(over && over->GivesLevel))
            out += " outlineLevel=\"" + QByteArray::number(row.Level) + '"';
        if (row.Collapsed && !(over && over->GivesCollapsed))
            out += " collapsed=\"1\"";
        if (row.Style >= 0 && !(over && over->GivesFormat))
            out += " s=\"" + QByteArray::number(row.Style) + "\" customFormat=\"1\"";
        return out;
    };
    const bool closed = data.TagEnd == data.End;
    const qsizetype last = closed ? element.size() - 2 : element.lastIndexOf(QByteArrayView("</"));
    std::vector<TByteEdit> edits;
    QByteArray after;  // rows past the written ones
    int previous = 0;
    for (const TRowTag& row : own) {
        if (row.Row <= previous)
            continue;
        previous = row.Row;
        const auto next = std::lower_bound(writtenRows.begin(), writtenRows.end(), row.Row,
                                           [](const TRowTag& r, int number) { return r.Row < number; });
        if (next != writtenRows.end() && next->Row == row.Row) {
            const QByteArray added = settings(row, &*next);
            const qsizetype at = next->End - data.Begin - (next->Closed ? 2 : 1);
            if (!added.isEmpty())
                edits.push_back({at, at, added});
            continue;
        }
        QByteArray made = '<' + prefix.toByteArray() + "row r=\"" + QByteArray::number(row.Row) + '"' +
                          settings(row, nullptr) + "/>";
        if (next != writtenRows.end())
            edits.push_back({next->Begin - data.Begin, next->Begin - data.Begin, std::move(made)});
        else
            after += made;
    }
    if (closed && !after.isEmpty())
        edits.push_back({last, element.size(), '>' + after + "</" + qualified.toByteArray() + '>'});
    else if (!after.isEmpty())
        edits.push_back({last, last, after});
    return AppliedBytes(element, std::move(edits));
}

// The view shows the top left corner with A1 current.
QString ViewAtTheStart(const QString& element)
{
    QString out;
    qsizetype at = 0;
    ForEachStartTag(element, [&](const TStartTag& t) {
        if (t.Name == QLatin1String("sheetView")) {
            out += element.mid(at, t.Begin - at) +
                   RemoveAttribute(element.mid(t.Begin, t.End - t.Begin), QStringLiteral("topLeftCell"));
            at = t.End;
        } else if (t.Name == QLatin1String("selection")) {
            t.Reader.skipCurrentElement();
            out += element.mid(at, t.Begin - at);
            at = qsizetype(t.Reader.characterOffset());
        }
        return true;
    });
    return out + element.mid(at);
}

struct TColumn {
    int Min = 0, Max = 0;
    QString Tag;  // self-closing
};

std::vector<TColumn> ColumnsOf(const QString& element)
{
    std::vector<TColumn> list;
    for (const TNode& n : ChildrenOf(element)) {
        if (n.Name != QLatin1String("col"))
            continue;
        QString tag = n.TagOf(element);
        if (!tag.endsWith(QLatin1String("/>")))
            tag = tag.chopped(1) + QStringLiteral("/>");
        list.push_back({AttributeOf(tag, QStringLiteral("min")).toInt(), AttributeOf(tag, QStringLiteral("max")).toInt(), tag});
    }
    return list;
}

QString Spanning(const QString& tag, int min, int max)
{
    return SetAttribute(SetAttribute(tag, QStringLiteral("min"), QString::number(min)), QStringLiteral("max"),
                        QString::number(max));
}

// The old column settings with the widths the export set over them; a
// column keeps its own format and outline. With a width for the whole
// sheet (in the file's units) the old columns outside the written ones
// take it.
template <class Adopt>
QString MergedColumns(const QString& old, const QString& written, const QString& wholeWidth, Adopt&& adopt)
{
    const std::vector<TColumn> oldCols = ColumnsOf(old);
    std::vector<TColumn> newCols = ColumnsOf(written);
    std::sort(newCols.begin(), newCols.end(), [](const TColumn& a, const TColumn& b) { return a.Min < b.Min; });
    std::vector<TColumn> out;
    auto widthOf = [](QString tag, const QString& from) {
        for (const char* name : {"width", "customWidth", "hidden", "bestFit"})
            tag = CopyAttribute(tag, from, QString::fromLatin1(name));
        return tag;
    };
    for (const TColumn& o : oldCols) {
        const QString kept = wholeWidth.isEmpty()
                                 ? o.Tag
                                 : SetAttribute(SetAttribute(RemoveAttribute(o.Tag, QStringLiteral("bestFit")),
                                                             QStringLiteral("width"), wholeWidth),
                                                QStringLiteral("customWidth"), QStringLiteral("1"));
        int from = o.Min;
        for (const TColumn& n : newCols) {
            if (n.Max < from || n.Min > o.Max)
                continue;
            if (n.Min > from)
                out.push_back({from, n.Min - 1, Spanning(kept, from, n.Min - 1)});
            const int a = std::max(from, n.Min), b = std::min(o.Max, n.Max);
            out.push_back({a, b, Spanning(widthOf(o.Tag, n.Tag), a, b)});
            from = b + 1;
        }
        if (from <= o.Max)
            out.push_back({from, o.Max, Spanning(kept, from, o.Max)});
    }
    for (const TColumn& n : newCols) {
        int from = n.Min;
        for (const TColumn& o : oldCols) {
            if (o.Max < from || o.Min > n.Max)
                continue;
            if (o.Min > from)
                out.push_back({from, o.Min - 1, adopt(Spanning(n.Tag, from, o.Min - 1))});
            from = std::max(from, o.Max + 1);
        }
        if (from <= n.Max)
            out.push_back({from, n.Max, adopt(Spanning(n.Tag, from, n.Max))});
    }
    std::stable_sort(out.begin(), out.end(), [](const TColumn& a, const TColumn& b) { return a.Min < b.Min; });
    const qsizetype close = old.lastIndexOf(QLatin1String("</"));
    const qsizetype open = old.indexOf(u'>') + 1;
    QString result = old.left(open);
    for (const TColumn& c : out)
        result += c.Tag;
    return result + (close >= open ? old.mid(close) : QString());
}

// The links of cells outside the cleared area; the relationships of the
// others are told.
QString KeptLinks(const QString& element, const TArea& cleared, QStringList& dropped)
{
    const std::vector<TNode> children = ChildrenOf(element);
    if (children.empty())
        return element;
    QString kept;
    for (const TNode& n : children) {
        const QString tag = n.TagOf(element);
        if (!AllWithin(AttributeOf(tag, QStringLiteral("ref")), cleared)) {
            kept += n.Of(element);
            continue;
        }
        QXmlStreamReader r(tag.endsWith(QLatin1String("/>")) ? tag : tag.chopped(1) + QStringLiteral("/>"));
        PlainNames(r);
        r.readNextStartElement();
        for (const QXmlStreamAttribute& a : r.attributes())
            if (a.qualifiedName().contains(u':') && LocalName(a.qualifiedName()) == QLatin1String("id"))
                dropped << a.value().toString();
    }
    if (kept.isEmpty())
        return QString();
    return element.left(children.front().Begin) + kept + element.mid(children.back().End);
}

// The left, centre and right parts of a header or footer; a text before
// any of their codes is centred.
std::array<QString, 3> HeaderSections(const QString& text)
{
    std::array<QString, 3> parts;
    int at = 1;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            const qsizetype code = QStringView(u"LCR").indexOf(text[i + 1]);
            if (code >= 0)
                at = int(code);
            else
                parts[size_t(at)] += text.mid(i, 2);
            i += 2;
            continue;
        }
        parts[size_t(at)] += text[i++];
    }
    return parts;
}

// The old header's right part beside the left and centre ones the export set.
QString MergedHeader(const QString& old, const QString& written)
{
    std::array<QString, 3> parts = HeaderSections(old);
    const std::array<QString, 3> set = HeaderSections(written);
    parts[0] = set[0];
    parts[1] = set[1];
    QString text;
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            text += u'&' + QString(QChar(u"LCR"[i])) + parts[i];
    return text;
}

QString ElementText(const QString& element)
{
    QXmlStreamReader r(element);
    PlainNames(r);
    r.readNextStartElement();
    return r.readElementText();
}

QString HeadersAndFooters(QString element, qsizetype tagLength, const QString& written, const TSheetSettingsSet& set)
{
    const QString name = QualifiedName(element);
    const QString prefix = name.contains(u':') ? name.left(name.indexOf(u':') + 1) : QString();
    if (element.endsWith(QLatin1String("/>")) && tagLength == element.size()) {
        element = element.chopped(2) + QStringLiteral("></") + name + u'>';
        tagLength = element.indexOf(QStringLiteral("></")) + 1;
    }
    const std::vector<TNode> writtenChildren = ChildrenOf(written);
    for (const auto& [which, wanted] : {std::pair{QStringLiteral("oddHeader"), set.Header},
                                        std::pair{QStringLiteral("oddFooter"), set.Footer}}) {
        if (!wanted)
            continue;
        QString fromWritten;
        for (const TNode& n : writtenChildren)
            if (n.Name == which)
                fromWritten = ElementText(n.Of(written));
        const std::vector<TNode> children = ChildrenOf(element);
        const auto own = std::find_if(children.begin(), children.end(), [&](const TNode& n) { return n.Name == which; });
        const QString text = MergedHeader(own == children.end() ? QString() : ElementText(own->Of(element)), fromWritten);
        const QString made = text.isEmpty() ? QString()
                                            : u'<' + prefix + which + u'>' + text.toHtmlEscaped() + QStringLiteral("</") +
                                                  prefix + which + u'>';
        if (own != children.end()) {
            element.replace(own->Begin, own->End - own->Begin, made);
        } else {
            // The footer follows the header; both come first.
            qsizetype at = tagLength;
            for (const TNode& n : children)
                if (which == QLatin1String("oddFooter") && n.Name == QLatin1String("oddHeader"))
                    at = n.End;
            element.insert(at, made);
        }
    }
    return element;
}

// The breaks the sheet had and those the export added, in row order.
template <class Adopt>
QString MergedBreaks(const QString& old, qsizetype tagLength, const QString& written, Adopt&& adopt)
{
    std::vector<std::pair<int, QString>> breaks;
    QSet<int> rows;
    for (const TNode& n : ChildrenOf(old))
        if (n.Name == QLatin1String("brk") && !rows.contains(AttributeOf(n.TagOf(old), QStringLiteral("id")).toInt())) {
            rows.insert(AttributeOf(n.TagOf(old), QStringLiteral("id")).toInt());
            breaks.emplace_back(AttributeOf(n.TagOf(old), QStringLiteral("id")).toInt(), n.Of(old));
        }
    for (const TNode& n : ChildrenOf(written)) {
        const int row = AttributeOf(n.TagOf(written), QStringLiteral("id")).toInt();
        if (n.Name == QLatin1String("brk") && !rows.contains(row)) {
            rows.insert(row);
            breaks.emplace_back(row, adopt(n.Of(written)));
        }
    }
    std::stable_sort(breaks.begin(), breaks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString tag = old.left(tagLength);
    if (tag.endsWith(QLatin1String("/>")))
        tag = tag.chopped(2) + u'>';
    const QString count = QString::number(breaks.size());
    tag = SetAttribute(SetAttribute(tag, QStringLiteral("count"), count), QStringLiteral("manualBreakCount"), count);
    QString result = tag;
    for (const auto& b : breaks)
        result += b.second;
    return result + QStringLiteral("</") + QualifiedName(tag) + u'>';
}

struct TEdit {
    qsizetype Begin, End;
    QString Text;
};

QString Applied(const QString& text, std::vector<TEdit> edits)
{
    // Insertions before the replacement that starts where they do.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) {
        return a.Begin != b.Begin ? a.Begin < b.Begin : (a.End == a.Begin) > (b.End == b.Begin);
    });
    QString out;
    qsizetype at = 0;
    for (const TEdit& e : edits) {
        out += text.mid(at, e.Begin - at) + e.Text;
        at = std::max(at, e.End);
    }
    return out + text.mid(at);
}

// The start tag changed, when the change changes it.
template <class F>
void EditTag(std::vector<TEdit>& edits, const QString& text, const TStartTag& tag, F&& change)
{
    const QString was = text.mid(tag.Begin, tag.End - tag.Begin);
    const QString now = change(was);
    if (now != was)
        edits.push_back({tag.Begin, tag.End, now});
}

// Where a child of that name goes among the children of a worksheet.
qsizetype InsertPoint(const TTree& tree, const QString& name)
{
    const qsizetype index = WorksheetOrder.indexOf(name);
    for (const TNode& n : tree.Children)
        if (WorksheetOrder.indexOf(n.Name) > index)
            return n.Begin;
    return tree.RootClose;
}

std::unique_ptr<TXlsxPackage> OpenBook(const QByteArray& bytes, const QString& fileName)
{
    // Bytes that are no workbook are refused as every workbook is.
    XlsxSheetNames(bytes, fileName);
    return std::make_unique<TXlsxPackage>(bytes);
}

// ---- formulas

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

// Where the name that starts at a formula's position ends.
qsizetype NameEnd(const QString& formula, qsizetype i)
{
    while (i < formula.size() && IsNameCharacter(formula[i]))
        ++i;
    return i;
}

QString SheetReference(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    static const QRegularExpression cell(QStringLiteral("^([A-Za-z]{1,3}[0-9]+|[Rr][0-9]*[Cc][0-9]*)$"));
    if (plain.match(name).hasMatch() && !cell.match(name).hasMatch())
        return name;
    return u'\'' + QString(name).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The new name of a sheet named so, or an empty text.
QString RenamedTo(const QString& name, const QList<QPair<QString, QString>>& renames)
{
    for (const auto& [from, to] : renames)
        if (name.compare(from, Qt::CaseInsensitive) == 0)
            return to;
    return QString();
}


// Where a text in quotes that begins at i ends: after its closing quote;
// two quotes inside stand for one.
qsizetype QuotedEnd(const QString& formula, qsizetype i)
{
    const QChar quote = formula[i];
    for (qsizetype j = i + 1; j < formula.size(); ++j) {
        if (formula[j] != quote)
            continue;
        if (j + 1 < formula.size() && formula[j + 1] == quote)
            ++j;
        else
            return j + 1;
    }
    return formula.size();
}

// Where the bracketed part of a formula that begins at i ends: after its
// closing bracket. A quote takes the character after it literally, as in
// the columns of a table.
qsizetype BracketEnd(const QString& formula, qsizetype i)
{
    int depth = 0;
    while (i < formula.size()) {
        const QChar c = formula[i++];
        if (c == u'\'' && i < formula.size())
            ++i;
        else if (c == u'[')
            ++depth;
        else if (c == u']' && --depth == 0)
            break;
    }
    return i;
}

// ---- table columns in formulas

QString ColumnInFormula(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c == u'[' || c == u']' || c == u'#' || c == u'\'')
            out += u'\'';
        out += c;
    }
    return out;
}

QString ColumnFromFormula(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// One column as a formula names it, renamed; special items (#All, #This
// Row...) stay.
QString RenamedColumn(const QString& item, const QList<QPair<QString, QString>>& columns)
{
    if (item.startsWith(u'#'))
        return item;
    const QString name = ColumnFromFormula(item);
    for (const auto& [from, to] : columns)
        if (name.compare(from, Qt::CaseInsensitive) == 0)
            return ColumnInFormula(to);
    return item;
}

// The columns of a table's reference: "[Col]", "[@Col]" or a list of
// bracketed items ("[[#This Row],[Col]]", "[[A]:[B]]", "[@[A b]]").
QString RenamedColumns(const QString& span, const QList<QPair<QString, QString>>& columns)
{
    const QString inner = span.mid(1, span.size() - 2);
    bool list = false;
    for (qsizetype i = 0; i < inner.size() && !list; ++i) {
        if (inner[i] == u'\'')
            ++i;
        else
            list = inner[i] == u'[';
    }
    if (!list) {
        const bool at = inner.startsWith(u'@');
        return u'[' + (at ? QStringLiteral("@") : QString()) + RenamedColumn(inner.mid(at ? 1 : 0), columns) + u']';
    }
    QString out;
    for (qsizetype i = 0; i < inner.size();) {
        if (inner[i] != u'[') {
            out += inner[i++];
            continue;
        }
        const qsizetype end = BracketEnd(inner, i);
        out += u'[' + RenamedColumn(inner.mid(i + 1, end - i - 2), columns) + u']';
        i = end;
    }
    return u'[' + out + u']';
}

// ---- the parts of a workbook that hold formulas

const QSet<QString> FormulaElements{QStringLiteral("f"),          QStringLiteral("formula"),
                                    QStringLiteral("formula1"),   QStringLiteral("formula2"),
                                    QStringLiteral("definedName"), QStringLiteral("calculatedColumnFormula"),
                                    QStringLiteral("totalsRowFormula")};

// The text of a formula element the visitor has just met, changed.
template <class F>
void EditFormula(std::vector<TEdit>& edits, const QString& text, const TStartTag& t, F&& change)
{
    const QString was = t.Reader.readElementText(QXmlStreamReader::IncludeChildElements);
    const QString now = change(was);
    if (!was.isEmpty() && now != was)
        edits.push_back({t.End, StartOfTag(text, t.Reader), now.toHtmlEscaped()});
}

// Each part of the workbook that may name its sheets or tables (its own,
// the sheets', the tables', the charts', the document properties) walked
// start tag by start tag: visit(part, the workbook's own part, text, tag,
// edits). The workbook anew when any part changed, else the same bytes.
template <class F>
QByteArray EditWorkbookParts(const QByteArray& workbook, const QString& fileName, F&& visit)
{
    auto package = OpenBook(workbook, fileName);
    QString workbookPart;
    XlsxSheetParts(*package, fileName, &workbookPart);
    const QString appPart = QStringLiteral("docProps/app.xml");
    bool changed = false;
    for (const QString& part : package->Parts()) {
        if (!part.endsWith(QLatin1String(".xml")) || (!part.startsWith(QLatin1String("xl/")) && part != appPart) ||
            part.endsWith(QLatin1String("/sharedStrings.xml")) || part.endsWith(QLatin1String("/styles.xml")))
            continue;
        const QString text = Utf8Part(package->Read(part));
        std::vector<TEdit> edits;
        ForEachStartTag(text, [&](const TStartTag& t) {
            visit(part, workbookPart, text, t, edits);
            return true;
        });
        if (edits.empty())
            continue;
        package->Put(part, Applied(text, edits).toUtf8());
        changed = true;
    }
    return changed ? package->Finish() : workbook;
}

// ---- what hangs on a refilled sheet

bool Intersects(const TArea& a, const TArea& b)
{
    return a.Row1 <= b.Row2 && b.Row1 <= a.Row2 && a.Col1 <= b.Col2 && b.Col1 <= a.Col2;
}

// A part read whole and seen well formed; a missing one counts as damaged.
// Given byteOrderMark, the part (VML) is read byte for byte as characters,
// so that what stays of it keeps its bytes whatever its encoding; its
// byte-order mark, if any, goes there.
QString XmlPart(const TXlsxPackage& package, const QString& part, QByteArray* byteOrderMark = nullptr)
{
    QByteArray bytes;
    try {
        bytes = package.Read(part);
    } catch (const EXlsxDamaged&) {
        throw;
    } catch (const Exception&) {
        throw package.Damaged(part);
    }
    QString text;
    if (byteOrderMark) {
        *byteOrderMark = bytes.startsWith("\xEF\xBB\xBF") ? bytes.left(3) : QByteArray();
        text = QString::fromLatin1(bytes.mid(byteOrderMark->size()));
    } else {
        text = Utf8Part(bytes);
    }
    QXmlStreamReader r(text);
    PlainNames(r);
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        throw package.Damaged(part);
    return text;
}

// The id of the relationship a start tag names (r:id in whatever prefix).
QString RelationIdOf(const QString& tag)
{
    QXmlStreamReader r(tag.endsWith(QLatin1String("/>")) ? tag : tag.chopped(1) + QStringLiteral("/>"));
    PlainNames(r);
    r.readNextStartElement();
    for (const QXmlStreamAttribute& a : r.attributes())
        if (a.qualifiedName().contains(u':') && LocalName(a.qualifiedName()) == QLatin1String("id"))
            return a.value().toString();
    return QString();
}

// The text without the elements of that name whose cell ("ref") lies in
// the area: notes, threaded comments. kept counts those left; false when a
// cell cannot be read.
bool WithoutCellElements(QString& text, const QString& name, const TArea& area, int& kept)
{
    std::vector<TEdit> edits;
    bool readable = true;
    kept = 0;
    ForEachStartTag(text, [&](const TStartTag& t) {
        if (t.Name != name)
            return true;
        TArea cell;
        if (!ParseArea(t.Reader.attributes().value(QLatin1String("ref")), cell)) {
            readable = false;
            return false;
        }
        if (Intersects(cell, area)) {
            t.Reader.skipCurrentElement();
            edits.push_back({t.Begin, qsizetype(t.Reader.characterOffset()), QString()});
        } else {
            ++kept;
        }
        return true;
    });
    if (!edits.empty())
        text = Applied(text, edits);
    return readable;
}

// The VML without the shapes of the notes of cells in the area (their row
// and column counted from 0); drawn tells whether it holds a shape still.
// False when a note's cell cannot be read.
bool WithoutNoteShapes(QString& vml, const TArea& area, bool& drawn)
{
    std::vector<TEdit> edits;
    QXmlStreamReader r(vml);
    PlainNames(r);
    int depth = 0, row = -1, column = -1;
    qsizetype begin = 0;
    QString shape, objectType;
    bool inData = false;
    drawn = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = LocalName(r.qualifiedName());
            if (++depth == 2) {
                shape = name;
                begin = StartOfTag(vml, r);
                objectType.clear();
                row = column = -1;
            } else if (name == QLatin1String("ClientData")) {
                inData = true;
                objectType = r.attributes().value(QLatin1String("ObjectType")).toString();
            } else if (inData && (name == QLatin1String("Row") || name == QLatin1String("Column"))) {
                bool ok = false;
                const int value = r.readElementText().trimmed().toInt(&ok);
                (name == QLatin1String("Row") ? row : column) = ok ? value : -1;
                --depth;
            }
        } else if (r.isEndElement()) {
            if (LocalName(r.qualifiedName()) == QLatin1String("ClientData"))
                inData = false;
            if (depth == 2) {
                const bool note = objectType == QLatin1String("Note");
                if (note && (row < 0 || column < 0))
                    return false;
                if (note && Intersects({row + 1, column + 1, row + 1, column + 1}, area))
                    edits.push_back({begin, qsizetype(r.characterOffset()), QString()});
                else if (shape != QLatin1String("shapelayout") && shape != QLatin1String("shapetype"))
                    drawn = true;
            }
            --depth;
        }
    }
    if (!edits.empty())
        vml = Applied(vml, edits);
    return true;
}

// Whether any relationships part but the one left out points to the part.
bool TargetedElsewhere(const TXlsxPackage& package, const QString& part, const QString& leftOut)
{
    for (const QString& rels : package.Parts()) {
        if (!rels.endsWith(QLatin1String(".rels")) || rels == leftOut)
            continue;
        const qsizetype folder = rels.lastIndexOf(QLatin1String("_rels/"));
        const QString owner = rels.left(folder) + rels.mid(folder + 6).chopped(5);
        for (const TXlsxRelation& rel : XlsxRelations(package, owner))
            if (rel.Target == part)
                return true;
    }
    return false;
}

// A table column's name as the table part keeps it: control characters,
// what XML cannot hold (platform/XmlChars.h) and what would read as an
// escape written _xHHHH_.
QString TableColumnName(const QString& name)
{
    static const QRegularExpression escapeLike(QStringLiteral("_x[0-9A-Fa-f]{4}_"));
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name[i];
        const int units = XmlCharacterAt(name, i);
        if (units == 2) {
            out += QStringView(name).mid(i, 2);
            i += 2;
            continue;
        }
        if (units == 0 || c.unicode() < 0x20 ||
            (c == u'_' &&
             escapeLike.match(name, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                 .hasMatch()))
            out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
        ++i;
    }
    return out;
}

QString TableColumnText(const QString& stored)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(stored); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += stored.mid(at, m.capturedStart() - at) + QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + stored.mid(at);
}

// A cell of the refilled sheet's cells that a table's header row covers.
struct THeadCell {
    qsizetype Begin = -1, End = -1;
    QString Tag;
    bool Text = false;  // it holds a text
    QString Value;      // the text it shows
};

// The header row of a table among the sheet's cells: its cells, where
// the row lies (Begin < 0 when there is none, then Insert is where it
// goes) and the element names in use.
struct THeadRow {
    qsizetype Begin = -1, TagEnd = -1, Close = -1;
    qsizetype Insert = -1;       // where a missing row goes
    qsizetype Beyond = -1;       // the first cell right of the table
    qsizetype DataTag = -1, DataTagEnd = -1;  // a sheetData with no children
    qsizetype Dimension = -1, DimensionEnd = -1;  // its start tag
    QString Prefix;
    std::map<int, THeadCell> Cells;  // by column
};

THeadRow ReadHeadRow(const QString& sheet, int wanted, int col1, int col2)
{
    THeadRow head;
    QXmlStreamReader r(sheet);
    PlainNames(r);
    bool inData = false;
    int row = 0, col = 0;
    qsizetype dataTag = -1;
    while (!r.atEnd()) {
        r.readNext();
        const QString name = LocalName(r.qualifiedName());
        if (r.isEndElement() && name == QLatin1String("sheetData")) {
            if (head.Insert < 0 && head.Begin < 0)
                head.Insert = StartOfTag(sheet, r);
            if (qsizetype(r.characterOffset()) == dataTag) {
                // Self-closing: opened up for the row.
                head.DataTag = StartOfTag(sheet, r);
                head.DataTagEnd = dataTag;
            }
            break;
        }
        if (r.isEndElement() && name == QLatin1String("row") && row == wanted &&
            qsizetype(r.characterOffset()) != head.TagEnd)
            head.Close = StartOfTag(sheet, r);
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (name == QLatin1String("dimension")) {
            head.Dimension = StartOfTag(sheet, r);
            head.DimensionEnd = qsizetype(r.characterOffset());
        } else if (name == QLatin1String("sheetData")) {
            inData = true;
            dataTag = qsizetype(r.characterOffset());
            const QString q = r.qualifiedName().toString();
            head.Prefix = q.left(q.size() - name.size());
        } else if (inData && name == QLatin1String("row")) {
            row = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() : row + 1;
            col = 0;
            if (row == wanted) {
                head.Begin = StartOfTag(sheet, r);
                head.TagEnd = qsizetype(r.characterOffset());
            } else if (row > wanted && head.Begin < 0 && head.Insert < 0) {
                head.Insert = StartOfTag(sheet, r);
            }
        } else if (inData && name == QLatin1String("c")) {
            int cellRow = row;
            if (!a.hasAttribute(QLatin1String("r")) || !ParseCell(a.value(QLatin1String("r")), cellRow, col))
                ++col;
            if (row != wanted || col < col1 || col > col2) {
                if (row == wanted && col > col2 && head.Beyond < 0)
                    head.Beyond = StartOfTag(sheet, r);
                r.skipCurrentElement();
                continue;
            }
            THeadCell cell;
            cell.Begin = StartOfTag(sheet, r);
            cell.Tag = sheet.mid(cell.Begin, qsizetype(r.characterOffset()) - cell.Begin);
            const QString type = a.value(QLatin1String("t")).toString();
            // Written sheets keep their texts inline; a shared one reads as
            // none.
            cell.Text = type == QLatin1String("inlineStr");
            int depth = 1;
            bool phonetic = false;
            while (depth > 0 && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    ++depth;
                    const QString part = LocalName(r.qualifiedName());
                    if (part == QLatin1String("rPh")) {
                        phonetic = true;
                    } else if ((part == QLatin1String("t") && cell.Text && !phonetic) ||
                               (part == QLatin1String("v") && type != QLatin1String("s"))) {
                        cell.Value += r.readElementText();
                        --depth;
                    }
                } else if (r.isEndElement()) {
                    if (LocalName(r.qualifiedName()) == QLatin1String("rPh"))
                        phonetic = false;
                    --depth;
                }
            }
            if (type == QLatin1String("b"))
                cell.Value = cell.Value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            cell.End = qsizetype(r.characterOffset());
            head.Cells[col] = cell;
        }
    }
    return head;
}

QString ColumnLetters(int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// The header cells of a table over the refilled cells made to hold its
// columns' names, as the spreadsheet keeps them: texts as they stand, any
// other value as the text it shows, an empty cell "Column" and the
// column's number; a name met before (letter case aside) gets a number
// added. The names, in column order.
QStringList NameHeaderCells(QString& sheet, int row, int col1, int col2)
{
    const THeadRow head = ReadHeadRow(sheet, row, col1, col2);
    QStringList names;
    QSet<QString> used;
    std::vector<TEdit> edits;
    QString added;  // cells of a row that is not there
    for (int col = col1; col <= col2; ++col) {
        const auto found = head.Cells.find(col);
        const THeadCell cell = found == head.Cells.end() ? THeadCell() : found->second;
        const QString base = cell.Value.isEmpty() ? QStringLiteral("Column%1").arg(col - col1 + 1) : cell.Value;
        QString name = base;
        for (int n = 2; used.contains(name.toCaseFolded()); ++n)
            name = base + QString::number(n);
        used.insert(name.toCaseFolded());
        names << name;
        if (cell.Text && cell.Value == name)
            continue;
        const QString space = name.trimmed() != name ? QStringLiteral(" xml:space=\"preserve\"") : QString();
        const QString style = HasAttribute(cell.Tag, QStringLiteral("s"))
                                  ? QStringLiteral(" s=\"%1\"").arg(AttributeOf(cell.Tag, QStringLiteral("s")))
                                  : QString();
        const QString made = QStringLiteral("<%1c r=\"%2%3\"%4 t=\"inlineStr\"><%1is><%1t%5>%6</%1t></%1is></%1c>")
                                 .arg(head.Prefix, ColumnLetters(col), QString::number(row), style, space,
                                      name.toHtmlEscaped());
        if (found != head.Cells.end()) {
            edits.push_back({cell.Begin, cell.End, made});
        } else if (head.Begin >= 0) {
            // Before the first cell to its right, else last in the row.
            const auto next = head.Cells.upper_bound(col);
            const qsizetype at = next != head.Cells.end() ? next->second.Begin
                                 : head.Beyond >= 0       ? head.Beyond
                                 : head.Close >= 0        ? head.Close
                                                          : head.TagEnd;
            edits.push_back({at, at, made});
        } else {
            added += made;
        }
    }
    if (head.Begin >= 0) {
        QString tag = RemoveAttribute(sheet.mid(head.Begin, head.TagEnd - head.Begin), QStringLiteral("spans"));
        const bool closed = head.Close < 0;
        if (closed) {
            // A row without cells written as one tag: opened for them.
            tag = tag.chopped(2) + u'>';
            edits.push_back({head.TagEnd, head.TagEnd, QStringLiteral("</%1row>").arg(head.Prefix)});
        }
        edits.push_back({head.Begin, head.TagEnd, tag});
    } else if (head.DataTag >= 0) {
        edits.push_back({head.DataTag, head.DataTagEnd,
                         QStringLiteral("<%1sheetData><%1row r=\"%2\">%3</%1row></%1sheetData>")
                             .arg(head.Prefix, QString::number(row), added)});
    } else if (head.Insert >= 0) {
        edits.push_back({head.Insert, head.Insert,
                         QStringLiteral("<%1row r=\"%2\">%3</%1row>").arg(head.Prefix, QString::number(row), added)});
    }
    // The sheet's extent takes the header in.
    TArea extent;
    const QString dimension = sheet.mid(head.Dimension, head.DimensionEnd - head.Dimension);
    if (head.Dimension >= 0 && ParseArea(AttributeOf(dimension, QStringLiteral("ref")), extent) &&
        (row < extent.Row1 || row > extent.Row2 || col1 < extent.Col1 || col2 > extent.Col2)) {
        extent = {std::min(extent.Row1, row), std::min(extent.Col1, col1), std::max(extent.Row2, row),
                  std::max(extent.Col2, col2)};
        edits.push_back({head.Dimension, head.DimensionEnd,
                         SetAttribute(dimension, QStringLiteral("ref"),
                                      ColumnLetters(extent.Col1) + QString::number(extent.Row1) + u':' +
                                          ColumnLetters(extent.Col2) + QString::number(extent.Row2))});
    }
    sheet = Applied(sheet, edits);
    return names;
}

// A table whose cells were cleared and refilled stays over them, as the
// spreadsheet keeps it: its header cells hold its columns' names, its
// range and filter stay; formulas of cleared column cells and totals go.
// Columns renamed are added to renames.
void RefillTable(TXlsxPackage& package, const QString& part, const TArea& cleared, QString& sheet,
                 QList<TTableColumns>& renames)
{
    const QString text = XmlPart(package, part);
    TTree tree;
    try {
        tree = ReadTree(text);
    } catch (const Exception&) {
        throw package.Damaged(part);
    }
    QString root;
    ForEachStartTag(text, [&](const TStartTag& t) {
        root = text.mid(t.Begin, t.End - t.Begin);
        return false;
    });
    TArea ref;
    if (!ParseArea(AttributeOf(root, QStringLiteral("ref")), ref))
        throw package.Damaged(part);
    ref = {std::min(ref.Row1, ref.Row2), std::min(ref.Col1, ref.Col2), std::max(ref.Row1, ref.Row2),
           std::max(ref.Col1, ref.Col2)};
    if (!Intersects(ref, cleared))
        return;
    const TNode* list = tree.Child(QStringLiteral("tableColumns"));
    if (!list)
        throw package.Damaged(part);
    const QString listText = list->Of(text);
    std::vector<TNode> columns = ChildrenOf(listText);
    std::erase_if(columns, [](const TNode& n) { return n.Name != QLatin1String("tableColumn"); });
    if (qsizetype(columns.size()) != ref.Col2 - ref.Col1 + 1)
        throw package.Damaged(part);
    const int headers = HasAttribute(root, QStringLiteral("headerRowCount"))
                            ? AttributeOf(root, QStringLiteral("headerRowCount")).toInt()
                            : 1;
    const int totals = AttributeOf(root, QStringLiteral("totalsRowCount")).toInt();
    const bool headerCleared = headers > 0 && Intersects({ref.Row1, ref.Col1, ref.Row1, ref.Col2}, cleared);
    const bool bodyCleared =
        Intersects({ref.Row1 + (headers > 0 ? 1 : 0), ref.Col1, ref.Row2 - (totals > 0 ? 1 : 0), ref.Col2}, cleared);
    const bool totalsCleared = totals > 0 && Intersects({ref.Row2, ref.Col1, ref.Row2, ref.Col2}, cleared);
    const QStringList names = headerCleared ? NameHeaderCells(sheet, ref.Row1, ref.Col1, ref.Col2) : QStringList();

    TTableColumns renamed{AttributeOf(root, QStringLiteral("displayName")), {}};
    std::vector<TEdit> edits;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TNode& n = columns[i];
        const QString element = n.Of(listText);
        QString tag = n.TagOf(listText);
        if (!names.isEmpty() && AttributeOf(tag, QStringLiteral("name")) != TableColumnName(names[int(i)])) {
            renamed.Columns.append({TableColumnText(AttributeOf(tag, QStringLiteral("name"))), names[int(i)]});
            tag = SetAttribute(tag, QStringLiteral("name"), TableColumnName(names[int(i)]));
        }
        if (totalsCleared)
            for (const char* attribute : {"totalsRowFunction", "totalsRowLabel"})
                tag = RemoveAttribute(tag, QString::fromLatin1(attribute));
        QString now = tag + element.mid(n.TagEnd - n.Begin);
        std::vector<TEdit> inner;
        for (const TNode& c : ChildrenOf(element))
            if ((bodyCleared && c.Name == QLatin1String("calculatedColumnFormula")) ||
                (totalsCleared && c.Name == QLatin1String("totalsRowFormula")))
                inner.push_back({c.Begin - (n.TagEnd - n.Begin) + tag.size(), c.End - (n.TagEnd - n.Begin) + tag.size(),
                                 QString()});
        now = Applied(now, inner);
        if (now != element)
            edits.push_back({list->Begin + n.Begin, list->Begin + n.End, now});
    }
    if (!renamed.Columns.isEmpty())
        renames.append(renamed);
    if (!edits.empty())
        package.Put(part, Applied(text, edits).toUtf8());
}

}  // namespace

QString RenameSheetsInFormula(const QString& formula, const QList<QPair<QString, QString>>& renames)
{
    QString out;
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"') {
            const qsizetype end = QuotedEnd(formula, i);
            out += formula.mid(i, end - i);
            i = end;
        } else if (c == u'\'') {
            const qsizetype end = QuotedEnd(formula, i);
            const QString name = formula.mid(i + 1, end - i - 2).replace(QLatin1String("''"), QLatin1String("'"));
            const QString to = end < n && formula[end] == u'!' && !name.startsWith(u'[') ? RenamedTo(name, renames)
                                                                                          : QString();
            out += to.isEmpty() ? formula.mid(i, end - i) : SheetReference(to);
            i = end;
        } else if (c == u'[') {
            // Another book's number or a table's columns.
            const qsizetype end = BracketEnd(formula, i);
            out += formula.mid(i, end - i);
            i = end;
        } else if (IsNameCharacter(c)) {
            const qsizetype j = NameEnd(formula, i);
            const QString token = formula.mid(i, j - i);
            const bool ownBook = i == 0 || formula[i - 1] != u']';
            const QString to = j < n && formula[j] == u'!' && ownBook ? RenamedTo(token, renames) : QString();
            out += to.isEmpty() ? token : SheetReference(to);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString RenameTableColumnsInFormula(const QString& formula, const QList<TTableColumns>& renames)
{
    QString out;
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'\'' || c == u'[') {
            const qsizetype end = c == u'[' ? BracketEnd(formula, i) : QuotedEnd(formula, i);
            out += formula.mid(i, end - i);
            i = end;
        } else if (IsNameCharacter(c)) {
            const qsizetype j = NameEnd(formula, i);
            const QString token = formula.mid(i, j - i);
            const bool ownBook = i == 0 || formula[i - 1] != u']';
            out += token;
            i = j;
            if (j >= n || formula[j] != u'[')
                continue;
            // A table's columns.
            const qsizetype end = BracketEnd(formula, j);
            const QString span = formula.mid(j, end - j);
            const auto table = std::find_if(renames.begin(), renames.end(), [&](const TTableColumns& t) {
                return ownBook && t.Table.compare(token, Qt::CaseInsensitive) == 0;
            });
            out += table != renames.end() && span.endsWith(u']') ? RenamedColumns(span, table->Columns) : span;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QByteArray MoveSheetStyles(QByteArrayView sheet, int offset)
{
    QByteArray out;
    out.reserve(sheet.size() + sheet.size() / 16);
    bool viewSeen = false;
    AppendMovedStyles(out, sheet, offset, viewSeen);
    return out;
}

QByteArray RefillSheetPart(const QByteArray& oldBytes, const QByteArray& writtenBytes, const TSheetSettingsSet& set,
                           QStringList& droppedRelations, int styleOffset)
{
    // Read as bytes: the cells are most of both parts, and those of the
    // written part go over as they stand, their formats moved on the way.
    // The other children are small and edited as text.
    const QByteArray old = PartBytes(oldBytes);
    TArea cleared;
    std::vector<TRowTag> ownRows, writtenRows;
    const TTree o = ScanTree(old, &cleared, &ownRows);
    // Old rows with settings of their own go in among the written ones,
    // whose formats are then moved first: the old rows' stay.
    const bool moveOnTheWay = ownRows.empty();
    const QByteArray written =
        moveOnTheWay ? PartBytes(writtenBytes) : MoveSheetStyles(PartBytes(writtenBytes), styleOffset);
    // The written part is this program's own: its cells need no reading
    // unless the old rows go in among them.
    const TTree w = ScanTree(written, nullptr, ownRows.empty() ? nullptr : &writtenRows, true, true);
    auto bytesOf = [](const QByteArray& xml, const TNode& n) { return QByteArrayView(xml).sliced(n.Begin, n.End - n.Begin); };
    auto tagOf = [](const QByteArray& xml, const TNode& n) {
        return QString::fromUtf8(QByteArrayView(xml).sliced(n.Begin, n.TagEnd - n.Begin));
    };
    // The written elements in the namespace of the old part.
    const bool sameNamespace = o.Prefix.isEmpty() && o.Namespace == w.Namespace;
    auto adopt = [&](const QString& element) {
        if (sameNamespace)
            return element;
        const QString name = QualifiedName(element);
        return element.left(name.size() + 1) + QStringLiteral(" xmlns=\"") + o.Namespace.toHtmlEscaped() + u'"' +
               element.mid(name.size() + 1);
    };
    const QByteArray declaration = " xmlns=\"" + o.Namespace.toHtmlEscaped().toUtf8() + '"';
    auto adoptBytes = [&](QByteArrayView element) {
        if (sameNamespace)
            return element.toByteArray();
        qsizetype end = 1;
        while (end < element.size() && !IsXmlBlank(element[end]) && element[end] != '/' && element[end] != '>')
            ++end;
        QByteArray out;
        out.reserve(element.size() + declaration.size());
        return out.append(element.first(end)).append(declaration).append(element.sliced(end));
    };
    auto writtenBytesOf = [&](const QString& name) {
        const TNode* n = w.Child(name);
        if (!n)
            return QByteArray();
        return moveOnTheWay ? MoveSheetStyles(adoptBytes(bytesOf(written, *n)), styleOffset)
                            : adoptBytes(bytesOf(written, *n));
    };
    // The written cell data goes into the result as it is made.
    auto writtenData = [&](qsizetype begin, qsizetype end) {
        const QByteArrayView element = bytesOf(written, *w.Child(QStringLiteral("sheetData")));
        TByteEdit edit{begin, end, QByteArray()};
        edit.WriteSize = element.size() + element.size() / 16 + declaration.size();
        edit.Write = [&, element](QByteArray& out) {
            qsizetype nameEnd = 1;
            while (!sameNamespace && nameEnd < element.size() && !IsXmlBlank(element[nameEnd]) &&
                   element[nameEnd] != '/' && element[nameEnd] != '>')
                ++nameEnd;
            if (!sameNamespace)
                out.append(element.first(nameEnd)).append(declaration);
            bool viewSeen = false;
            AppendMovedStyles(out, sameNamespace ? element : element.sliced(nameEnd), styleOffset, viewSeen);
        };
        return edit;
    };
    auto fromWritten = [&](const QString& name) {
        const TNode* n = w.Child(name);
        return n ? QString::fromUtf8(bytesOf(written, *n)) : QString();
    };
    auto writtenTag = [&](const QString& name) {
        const TNode* n = w.Child(name);
        return n ? tagOf(written, *n) : QString();
    };
    // What the export set on every row and column of the sheet.
    const bool formats = set.DefaultRowHeight || set.DefaultColumnWidth;
    const QString wholeWidth = set.DefaultColumnWidth
                                   ? AttributeOf(writtenTag(QStringLiteral("sheetFormatPr")), QStringLiteral("defaultColWidth"))
                                   : QString();

    std::vector<TByteEdit> edits;
    for (const TNode& n : o.Children) {
        const QByteArrayView bytes = bytesOf(old, n);
        if (n.Name == QLatin1String("dimension") || n.Name == QLatin1String("sheetData") ||
            n.Name == QLatin1String("mergeCells")) {
            // The cleared cells and their merges: the written ones instead.
            // The rows themselves keep their outline and format.
            const TNode* data = n.Name == QLatin1String("sheetData") ? w.Child(n.Name) : nullptr;
            if (data && moveOnTheWay) {
                edits.push_back(writtenData(n.Begin, n.End));
                continue;
            }
            QByteArray now = data ? adoptBytes(WithOwnRows(written, *data, writtenRows, ownRows)) : writtenBytesOf(n.Name);
            if (now != bytes)
                edits.push_back({n.Begin, n.End, std::move(now)});
            continue;
        }
        const QString element = QString::fromUtf8(bytes);
        const QString tag = tagOf(old, n);
        const qsizetype tagLength = tag.size();
        QString now = element;
        if (n.Name == QLatin1String("sheetViews")) {
            now = ViewAtTheStart(element);
        } else if (n.Name == QLatin1String("sheetFormatPr") && formats && w.Child(n.Name)) {
            now = WithStartTag(element, tagLength, [&](QString tag) {
                if (set.DefaultRowHeight)
                    for (const char* name : {"defaultRowHeight", "customHeight"})
                        tag = CopyAttribute(tag, writtenTag(n.Name), QString::fromLatin1(name));
                if (set.DefaultColumnWidth)
                    tag = CopyAttribute(tag, writtenTag(n.Name), QStringLiteral("defaultColWidth"));
                return tag;
            });
        } else if (n.Name == QLatin1String("cols") && (w.Child(n.Name) || !wholeWidth.isEmpty())) {
            now = MergedColumns(element, fromWritten(n.Name), wholeWidth, adopt);
        } else if (n.Name == QLatin1String("conditionalFormatting")) {
            if (AllWithin(AttributeOf(tag, QStringLiteral("sqref")), cleared))
                now.clear();
        } else if (n.Name == QLatin1String("hyperlinks")) {
            now = KeptLinks(element, cleared, droppedRelations);
        } else if (n.Name == QLatin1String("printOptions") && set.PrintGridlines) {
            const QString on = AttributeOf(writtenTag(n.Name), QStringLiteral("gridLines"));
            now = WithStartTag(element, tagLength, [&](const QString& tag) {
                return on == QLatin1String("1") || on == QLatin1String("true")
                           ? SetAttribute(tag, QStringLiteral("gridLines"), QStringLiteral("1"))
                           : RemoveAttribute(tag, QStringLiteral("gridLines"));
            });
        } else if (n.Name == QLatin1String("pageMargins") && w.Child(n.Name)) {
            now = WithStartTag(element, tagLength, [&](QString tag) {
                const char* sides[] = {"left", "right", "top", "bottom"};
                for (size_t i = 0; i < 4; ++i)
                    if (set.Margins[i])
                        tag = CopyAttribute(tag, writtenTag(n.Name), QString::fromLatin1(sides[i]));
                return tag;
            });
        } else if (n.Name == QLatin1String("pageSetup") && set.Orientation) {
            const QString orientation = AttributeOf(writtenTag(n.Name), QStringLiteral("orientation"));
            now = WithStartTag(element, tagLength, [&](const QString& tag) {
                return SetAttribute(tag, QStringLiteral("orientation"),
                                    orientation.isEmpty() ? QStringLiteral("portrait") : orientation);
            });
        } else if (n.Name == QLatin1String("headerFooter") && (set.Header || set.Footer)) {
            now = HeadersAndFooters(element, tagLength, fromWritten(n.Name), set);
        } else if (n.Name == QLatin1String("rowBreaks") && set.RowBreaks && w.Child(n.Name)) {
            now = MergedBreaks(element, tagLength, fromWritten(n.Name), adopt);
        }
        if (now != element)
            edits.push_back({n.Begin, n.End, now.toUtf8()});
    }
    // What the written part brings that the old one lacks.
    const bool margins = set.Margins[0] || set.Margins[1] || set.Margins[2] || set.Margins[3];
    const std::pair<const char*, bool> brought[] = {
        {"dimension", true},          {"sheetViews", true},        {"sheetFormatPr", formats},
        {"cols", true},               {"sheetData", true},         {"mergeCells", true},
        {"printOptions", set.PrintGridlines}, {"pageMargins", margins}, {"pageSetup", set.Orientation},
        {"headerFooter", set.Header || set.Footer}, {"rowBreaks", set.RowBreaks}};
    for (const auto& [name, wanted] : brought) {
        const QString child = QString::fromLatin1(name);
        if (!wanted || o.Child(child) || !w.Child(child))
            continue;
        const qsizetype at = InsertPoint(o, child);
        edits.push_back(child == QLatin1String("sheetData") && moveOnTheWay ? writtenData(at, at)
                                                                            : TByteEdit{at, at, writtenBytesOf(child)});
    }
    if (set.Orientation && !o.Child(QStringLiteral("pageSetup")) && !w.Child(QStringLiteral("pageSetup")))
        edits.push_back({InsertPoint(o, QStringLiteral("pageSetup")), InsertPoint(o, QStringLiteral("pageSetup")),
                         (u'<' + o.Prefix + QStringLiteral("pageSetup orientation=\"portrait\"/>")).toUtf8()});
    return AppliedBytes(old, std::move(edits));
}

QByteArray WithoutRelations(const QByteArray& rels, const QStringList& ids)
{
    const QString text = Utf8Part(rels);
    std::vector<TEdit> edits;
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship") &&
            ids.contains(r.attributes().value(QLatin1String("Id")).toString())) {
            const qsizetype begin = StartOfTag(text, r);
            r.skipCurrentElement();
            edits.push_back({begin, qsizetype(r.characterOffset()), QString()});
        }
    }
    return edits.empty() ? rels : Applied(text, edits).toUtf8();
}

QByteArray RenameXlsxSheets(const QByteArray& workbook, const QList<QPair<QString, QString>>& renames,
                            const QString& fileName)
{
    const QString appPart = QStringLiteral("docProps/app.xml");
    return EditWorkbookParts(workbook, fileName, [&](const QString& part, const QString& workbookPart, const QString& text,
                                                     const TStartTag& t, std::vector<TEdit>& edits) {
        const QXmlStreamAttributes a = t.Reader.attributes();
        auto renameAttribute = [&](const QString& attribute) {
            const QString to = RenamedTo(a.value(attribute).toString(), renames);
            if (a.hasAttribute(attribute) && !to.isEmpty())
                EditTag(edits, text, t, [&](const QString& tag) { return SetAttribute(tag, attribute, to); });
        };
        if (part == workbookPart && t.Name == QLatin1String("sheet")) {
            renameAttribute(QStringLiteral("name"));
        } else if (t.Name == QLatin1String("worksheetSource")) {
            renameAttribute(QStringLiteral("sheet"));
        } else if (part == appPart && t.Name == QLatin1String("lpstr")) {
            // A sheet's title, or a name on a sheet ("Лист1!Print_Area").
            EditFormula(edits, text, t, [&](const QString& title) {
                const QString to = RenamedTo(title, renames);
                return to.isEmpty() ? RenameSheetsInFormula(title, renames) : to;
            });
        } else if (FormulaElements.contains(t.Name)) {
            EditFormula(edits, text, t, [&](const QString& formula) { return RenameSheetsInFormula(formula, renames); });
        }
    });
}

QByteArray RenameXlsxTableColumns(const QByteArray& workbook, const QList<TTableColumns>& renames,
                                  const QString& fileName)
{
    return EditWorkbookParts(workbook, fileName, [&](const QString&, const QString&, const QString& text,
                                                     const TStartTag& t, std::vector<TEdit>& edits) {
        if (FormulaElements.contains(t.Name))
            EditFormula(edits, text, t,
                        [&](const QString& formula) { return RenameTableColumnsInFormula(formula, renames); });
    });
}

void ClearSheetAttachments(TXlsxPackage& package, const QString& sheetPart, const QByteArray& oldSheet,
                           QByteArray& sheetBytes, QString& types, QStringList& droppedRelations,
                           QList<TTableColumns>& renames)
{
    const std::vector<TXlsxRelation> relations = XlsxRelations(package, sheetPart);
    auto of = [](const TXlsxRelation& rel, const char* kind) {
        return !rel.Target.isEmpty() && rel.Type.endsWith(u'/' + QLatin1String(kind));
    };
    if (std::none_of(relations.begin(), relations.end(), [&](const TXlsxRelation& rel) {
            return of(rel, "comments") || of(rel, "threadedComment") || of(rel, "table");
        }))
        return;
    TArea cleared;
    ScanTree(PartBytes(oldSheet), &cleared);
    QString sheet = Utf8Part(sheetBytes);
    auto drop = [&](const QString& part) {
        package.Remove(part);
        types = WithoutContentOverride(types, part);
    };

    // The notes of the cleared cells, and the threads of comments on them.
    bool notesGone = false;
    for (const TXlsxRelation& rel : relations) {
        const bool legacy = of(rel, "comments");
        if (!legacy && !of(rel, "threadedComment"))
            continue;
        const QString text = XmlPart(package, rel.Target);
        QString left = text;
        int kept = 0;
        if (!WithoutCellElements(left, legacy ? QStringLiteral("comment") : QStringLiteral("threadedComment"), cleared,
                                 kept))
            throw package.Damaged(rel.Target);
        if (left == text)
            continue;
        notesGone = notesGone || legacy;
        if (kept > 0) {
            package.Put(rel.Target, left.toUtf8());
        } else {
            drop(rel.Target);
            droppedRelations << rel.Id;
        }
    }
    // Their shapes in the sheet's VML drawing; a drawing left with no shape
    // goes, unless another part uses it.
    if (notesGone) {
        const TTree tree = ReadTree(sheet);
        const TNode* legacy = tree.Child(QStringLiteral("legacyDrawing"));
        const QString id = legacy ? RelationIdOf(legacy->TagOf(sheet)) : QString();
        for (const TXlsxRelation& rel : relations) {
            if (id.isEmpty() || rel.Id != id || !of(rel, "vmlDrawing"))
                continue;
            QByteArray mark;
            const QString text = XmlPart(package, rel.Target, &mark);
            QString left = text;
            bool drawn = false;
            if (!WithoutNoteShapes(left, cleared, drawn))
                throw package.Damaged(rel.Target);
            if (drawn) {
                if (left != text)
                    package.Put(rel.Target, mark + left.toLatin1());
                continue;
            }
            sheet.remove(legacy->Begin, legacy->End - legacy->Begin);
            droppedRelations << rel.Id;
            if (!TargetedElsewhere(package, rel.Target, XlsxRelsPart(sheetPart))) {
                drop(rel.Target);
                package.Remove(XlsxRelsPart(rel.Target));
            }
        }
    }
    for (const TXlsxRelation& rel : relations)
        if (of(rel, "table"))
            RefillTable(package, rel.Target, cleared, sheet, renames);
    sheetBytes = sheet.toUtf8();
}

bool SelectXlsxSheetIn(TXlsxPackage& package, const QString& sheet, const QString& fileName)
{
    QString workbookPart;
    const std::vector<TXlsxSheetPart> sheets = XlsxSheetParts(package, fileName, &workbookPart);
    const auto found = std::find_if(sheets.begin(), sheets.end(), [&](const TXlsxSheetPart& s) { return s.Name == sheet; });
    if (found == sheets.end())
        return false;
    const int index = int(found - sheets.begin());
    bool changed = false;

    // The views of the workbook show that sheet's tab.
    {
        const QString text = Utf8Part(package.Read(workbookPart));
        std::vector<TEdit> edits;
        bool views = false;
        ForEachStartTag(text, [&](const TStartTag& t) {
            const QXmlStreamAttributes a = t.Reader.attributes();
            if (t.Name == QLatin1String("workbookView")) {
                views = true;
                EditTag(edits, text, t, [&](QString tag) {
                    if (a.value(QLatin1String("activeTab")).toInt() != index)
                        tag = SetAttribute(tag, QStringLiteral("activeTab"), QString::number(index));
                    if (a.value(QLatin1String("firstSheet")).toInt() > index)
                        tag = SetAttribute(tag, QStringLiteral("firstSheet"), QString::number(index));
                    return tag;
                });
            } else if (t.Name == QLatin1String("sheets") && !views && index > 0) {
                const QString prefix = t.Reader.qualifiedName().chopped(t.Name.size()).toString();
                edits.push_back({t.Begin, t.Begin,
                                 QStringLiteral("<%1bookViews><%1workbookView activeTab=\"%2\"/></%1bookViews>")
                                     .arg(prefix)
                                     .arg(index)});
            }
            return true;
        });
        if (!edits.empty()) {
            package.Put(workbookPart, Applied(text, edits).toUtf8());
            changed = true;
        }
    }
    // That sheet alone is selected.
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].Part.isEmpty() || !package.Has(sheets[i].Part))
            continue;
        const bool selected = int(i) == index;
        // The views come before the cells: only what comes before them is
        // read as text.
        const QByteArray bytes = package.Read(sheets[i].Part);
        const qsizetype cells = CellDataStart(bytes);
        const QString text = Utf8Part(cells < 0 ? bytes : bytes.left(cells));
        std::vector<TEdit> edits;
        bool views = false;
        ForEachStartTag(text, [&](const TStartTag& t) {
            if (t.Name == QLatin1String("sheetView")) {
                views = true;
                EditTag(edits, text, t, [&](const QString& tag) {
                    return selected ? SetAttribute(tag, QStringLiteral("tabSelected"), QStringLiteral("1"))
                                    : RemoveAttribute(tag, QStringLiteral("tabSelected"));
                });
            }
            // The views come before the cells.
            return t.Name != QLatin1String("sheetData");
        });
        if (selected && !views) {
            const QString whole = Utf8Part(bytes);
            const TTree tree = ReadTree(whole);
            edits.push_back({InsertPoint(tree, QStringLiteral("sheetViews")), InsertPoint(tree, QStringLiteral("sheetViews")),
                             QStringLiteral("<%1sheetViews><%1sheetView tabSelected=\"1\" workbookViewId=\"0\"/></%1sheetViews>")
                                 .arg(tree.Prefix)});
            package.Put(sheets[i].Part, Applied(whole, edits).toUtf8());
            changed = true;
            continue;
        }
        if (edits.empty())
            continue;
        package.Put(sheets[i].Part, cells < 0 ? Applied(text, edits).toUtf8() : Applied(text, edits).toUtf8() + bytes.mid(cells));
        changed = true;
    }
    return changed;
}

QByteArray SelectXlsxSheet(const QByteArray& workbook, const QString& sheet, const QString& fileName)
{
    auto package = OpenBook(workbook, fileName);
    return SelectXlsxSheetIn(*package, sheet, fileName) ? package->Finish() : workbook;
}
