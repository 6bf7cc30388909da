#include "exchange/XlsxEdits.h"

#include "exchange/XlsxPackage.h"
#include "platform/Exception.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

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
        throw Exception(QStringLiteral("часть книги не читается: ") + r.errorString());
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

// A1 to the last cell in use: the last row and column that hold a cell, a
// row's own settings or a merge.
TArea UsedArea(const QString& sheet)
{
    int lastRow = 1, lastCol = 1, row = 0, col = 0;
    bool inData = false;
    QXmlStreamReader r(sheet);
    PlainNames(r);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && LocalName(r.qualifiedName()) == QLatin1String("sheetData"))
            inData = false;
        if (!r.isStartElement())
            continue;
        const QString name = LocalName(r.qualifiedName());
        const QXmlStreamAttributes a = r.attributes();
        if (name == QLatin1String("sheetData")) {
            inData = true;
        } else if (inData && name == QLatin1String("row")) {
            row = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() : row + 1;
            col = 0;
            lastRow = std::max(lastRow, row);
        } else if (inData && name == QLatin1String("c")) {
            int cellRow = row;
            if (!a.hasAttribute(QLatin1String("r")) || !ParseCell(a.value(QLatin1String("r")), cellRow, col))
                ++col;
            lastRow = std::max(lastRow, cellRow);
            lastCol = std::max(lastCol, col);
        } else if (name == QLatin1String("mergeCell")) {
            TArea m;
            if (ParseArea(a.value(QLatin1String("ref")), m)) {
                lastRow = std::max({lastRow, m.Row1, m.Row2});
                lastCol = std::max({lastCol, m.Col1, m.Col2});
            }
        }
    }
    return {1, 1, lastRow, lastCol};
}

// ---- pieces of the refilled sheet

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
// column keeps its own format and outline.
template <class Adopt>
QString MergedColumns(const QString& old, const QString& written, Adopt&& adopt)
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
        int from = o.Min;
        for (const TColumn& n : newCols) {
            if (n.Max < from || n.Min > o.Max)
                continue;
            if (n.Min > from)
                out.push_back({from, n.Min - 1, Spanning(o.Tag, from, n.Min - 1)});
            const int a = std::max(from, n.Min), b = std::min(o.Max, n.Max);
            out.push_back({a, b, Spanning(widthOf(o.Tag, n.Tag), a, b)});
            from = b + 1;
        }
        if (from <= o.Max)
            out.push_back({from, o.Max, Spanning(o.Tag, from, o.Max)});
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

}  // namespace

QString RenameSheetsInFormula(const QString& formula, const QList<QPair<QString, QString>>& renames)
{
    QString out;
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"') {
            // A text: two quotes stand for one.
            qsizetype j = i + 1;
            while (j < n && !(formula[j] == u'"' && (j + 1 >= n || formula[j + 1] != u'"')))
                j += formula[j] == u'"' ? 2 : 1;
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'\'') {
            QString name;
            qsizetype j = i + 1;
            while (j < n) {
                if (formula[j] == u'\'') {
                    if (j + 1 < n && formula[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += formula[j++];
            }
            const QString to = j + 1 < n && formula[j + 1] == u'!' && !name.startsWith(u'[') ? RenamedTo(name, renames)
                                                                                              : QString();
            out += to.isEmpty() ? formula.mid(i, j + 1 - i) : SheetReference(to);
            i = j + 1;
        } else if (c == u'[') {
            // Another book's number or a table's columns.
            qsizetype j = i;
            int depth = 0;
            do {
                depth += formula[j] == u'[' ? 1 : formula[j] == u']' ? -1 : 0;
                ++j;
            } while (j < n && depth > 0);
            out += formula.mid(i, j - i);
            i = j;
        } else if (IsNameCharacter(c)) {
            qsizetype j = i;
            while (j < n && IsNameCharacter(formula[j]))
                ++j;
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

QByteArray RefillSheetPart(const QByteArray& oldBytes, const QByteArray& writtenBytes, const TSheetSettingsSet& set,
                           QStringList& droppedRelations)
{
    const QString old = Utf8Part(oldBytes);
    const QString written = Utf8Part(writtenBytes);
    const TTree o = ReadTree(old);
    const TTree w = ReadTree(written);
    const TArea cleared = UsedArea(old);
    // The written elements in the namespace of the old part.
    const bool sameNamespace = o.Prefix.isEmpty() && o.Namespace == w.Namespace;
    auto adopt = [&](const QString& element) {
        if (sameNamespace)
            return element;
        const QString name = QualifiedName(element);
        return element.left(name.size() + 1) + QStringLiteral(" xmlns=\"") + o.Namespace.toHtmlEscaped() + u'"' +
               element.mid(name.size() + 1);
    };
    auto fromWritten = [&](const QString& name) {
        const TNode* n = w.Child(name);
        return n ? n->Of(written) : QString();
    };
    auto writtenTag = [&](const QString& name) {
        const TNode* n = w.Child(name);
        return n ? n->TagOf(written) : QString();
    };

    std::vector<TEdit> edits;
    for (const TNode& n : o.Children) {
        const QString element = n.Of(old);
        const qsizetype tagLength = n.TagEnd - n.Begin;
        QString now = element;
        if (n.Name == QLatin1String("dimension") || n.Name == QLatin1String("sheetData") ||
            n.Name == QLatin1String("mergeCells")) {
            // The cleared cells and their merges: the written ones instead.
            now = w.Child(n.Name) ? adopt(fromWritten(n.Name)) : QString();
        } else if (n.Name == QLatin1String("sheetViews")) {
            now = ViewAtTheStart(element);
        } else if (n.Name == QLatin1String("sheetFormatPr") && set.DefaultRowHeight && w.Child(n.Name)) {
            now = WithStartTag(element, tagLength, [&](QString tag) {
                for (const char* name : {"defaultRowHeight", "customHeight"})
                    tag = CopyAttribute(tag, writtenTag(n.Name), QString::fromLatin1(name));
                return tag;
            });
        } else if (n.Name == QLatin1String("cols") && w.Child(n.Name)) {
            now = MergedColumns(element, fromWritten(n.Name), adopt);
        } else if (n.Name == QLatin1String("conditionalFormatting")) {
            if (AllWithin(AttributeOf(n.TagOf(old), QStringLiteral("sqref")), cleared))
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
            edits.push_back({n.Begin, n.End, now});
    }
    // What the written part brings that the old one lacks.
    const bool margins = set.Margins[0] || set.Margins[1] || set.Margins[2] || set.Margins[3];
    const std::pair<const char*, bool> brought[] = {
        {"dimension", true},          {"sheetViews", true},        {"sheetFormatPr", set.DefaultRowHeight},
        {"cols", true},               {"sheetData", true},         {"mergeCells", true},
        {"printOptions", set.PrintGridlines}, {"pageMargins", margins}, {"pageSetup", set.Orientation},
        {"headerFooter", set.Header || set.Footer}, {"rowBreaks", set.RowBreaks}};
    for (const auto& [name, wanted] : brought) {
        const QString child = QString::fromLatin1(name);
        if (!wanted || o.Child(child) || !w.Child(child))
            continue;
        edits.push_back({InsertPoint(o, child), InsertPoint(o, child), adopt(fromWritten(child))});
    }
    if (set.Orientation && !o.Child(QStringLiteral("pageSetup")) && !w.Child(QStringLiteral("pageSetup")))
        edits.push_back({InsertPoint(o, QStringLiteral("pageSetup")), InsertPoint(o, QStringLiteral("pageSetup")),
                         u'<' + o.Prefix + QStringLiteral("pageSetup orientation=\"portrait\"/>")});
    return Applied(old, edits).toUtf8();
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
    auto package = OpenBook(workbook, fileName);
    QString workbookPart;
    XlsxSheetParts(*package, fileName, &workbookPart);
    static const QSet<QString> formulas{QStringLiteral("f"), QStringLiteral("formula"), QStringLiteral("formula1"),
                                        QStringLiteral("formula2"), QStringLiteral("definedName")};
    const QString appPart = QStringLiteral("docProps/app.xml");
    bool changed = false;
    for (const QString& part : package->Parts()) {
        if (!part.endsWith(QLatin1String(".xml")) || (!part.startsWith(QLatin1String("xl/")) && part != appPart) ||
            part.endsWith(QLatin1String("/sharedStrings.xml")) || part.endsWith(QLatin1String("/styles.xml")))
            continue;
        const QString text = Utf8Part(package->Read(part));
        std::vector<TEdit> edits;
        ForEachStartTag(text, [&](const TStartTag& t) {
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
            } else if (formulas.contains(t.Name) || (part == appPart && t.Name == QLatin1String("lpstr"))) {
                const QString was = t.Reader.readElementText(QXmlStreamReader::IncludeChildElements);
                QString now = RenameSheetsInFormula(was, renames);
                if (part == appPart && !RenamedTo(was, renames).isEmpty())
                    now = RenamedTo(was, renames);
                if (!was.isEmpty() && now != was)
                    edits.push_back({t.End, StartOfTag(text, t.Reader), now.toHtmlEscaped()});
            }
            return true;
        });
        if (edits.empty())
            continue;
        package->Put(part, Applied(text, edits).toUtf8());
        changed = true;
    }
    return changed ? package->Finish() : workbook;
}

QByteArray SelectXlsxSheet(const QByteArray& workbook, const QString& sheet, const QString& fileName)
{
    auto package = OpenBook(workbook, fileName);
    QString workbookPart;
    const std::vector<TXlsxSheetPart> sheets = XlsxSheetParts(*package, fileName, &workbookPart);
    const auto found = std::find_if(sheets.begin(), sheets.end(), [&](const TXlsxSheetPart& s) { return s.Name == sheet; });
    if (found == sheets.end())
        return workbook;
    const int index = int(found - sheets.begin());
    bool changed = false;

    // The views of the workbook show that sheet's tab.
    {
        const QString text = Utf8Part(package->Read(workbookPart));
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
            package->Put(workbookPart, Applied(text, edits).toUtf8());
            changed = true;
        }
    }
    // That sheet alone is selected.
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].Part.isEmpty() || !package->Has(sheets[i].Part))
            continue;
        const bool selected = int(i) == index;
        const QString text = Utf8Part(package->Read(sheets[i].Part));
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
            const TTree tree = ReadTree(text);
            edits.push_back({InsertPoint(tree, QStringLiteral("sheetViews")), InsertPoint(tree, QStringLiteral("sheetViews")),
                             QStringLiteral("<%1sheetViews><%1sheetView tabSelected=\"1\" workbookViewId=\"0\"/></%1sheetViews>")
                                 .arg(tree.Prefix)});
        }
        if (edits.empty())
            continue;
        package->Put(sheets[i].Part, Applied(text, edits).toUtf8());
        changed = true;
    }
    return changed ? package->Finish() : workbook;
}
