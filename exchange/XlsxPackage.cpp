/*
 * Opens an xlsx workbook as a zip archive in memory, reads and replaces its parts, and merges the
 * sheets of a newly written workbook into an existing one. The merge reads both books'
 * relationships and sheet lists, then joins the cell formats, because the sheets need the offset
 * this gives; after that it refills sheets of the same name or adds new ones, and finally writes
 * back the lists that name them. XML is edited by cutting and inserting text at offsets taken from
 * the stream reader, so the rest of a part stays as written. Changes gather in the package until
 * Finish packs them.
 */
#include "exchange/XlsxPackage.h"

#include "platform/Exception.h"
#include "platform/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The attribute that ties a sheet to its part is looked up in either of these namespaces, while
// the types of relationships made here are built from the first. WorksheetType is put together
// from RelNs at start-up, so RelNs has to stay above it: constants of one source file are
// initialised in the order they stand.
const QString RelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString StrictRelNs = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString WorksheetType = RelNs + QStringLiteral("/worksheet");
const QString WorksheetContent =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

QString NotAWorkbook(const QString& fileName)
{
    return QStringLiteral("Файл \"%1\" не является книгой Excel (xlsx)").arg(QDir::toNativeSeparators(fileName));
}

// An XML part as text, its byte-order mark dropped: offsets of the reader
// are offsets into this text.
QString PartText(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Where the tag that the reader has just read begins.
qsizetype TagStart(const QString& text, const QXmlStreamReader& r)
{
    // The reader stands just behind the tag, and a raw opening bracket cannot occur inside
    // attribute values, so the nearest one to the left opens this tag. With a start tag of 3
    // characters followed by an empty tag of 4, the offset is 7 and the search from 6 finds 3. For
    // the end event of an empty element it gives the beginning of that single tag, which callers
    // must allow for.
    return text.lastIndexOf(u'<', qsizetype(r.characterOffset()) - 1);
}

// Covers the ampersand, both angle brackets and the double quote, enough for element text and for
// attributes in double quotes. A value put between single quotes would need its apostrophes
// escaped as well.
QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A target of a relationship made a part name: relative to the folder of
// the part whose relationships they are, or from the package's root.
QString ResolveTarget(const QString& fromFolder, const QString& target)
{
    // Part names carry no leading slash here, so that of a target given from the root is cut off.
    // Otherwise "../drawings/drawing1.xml" seen from "xl/worksheets" is joined and cleaned to
    // "xl/drawings/drawing1.xml".
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(fromFolder.isEmpty() ? target : fromFolder + u'/' + target);
}

QString FolderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A part's relationships lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and a part at the root, such as "book.xml", gives
// "_rels/book.xml.rels".
QString RelsOf(const QString& part)
{
    const QString folder = FolderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// One relationship with the stretch of text it takes up: Begin is at its opening bracket and End
// just behind it, so End - Begin characters can be cut out. The offsets hold for the text they
// were read from, and only until that text is edited. A relationship made during the merge leaves
// both at 0.
struct TRelation {
    QString Id, Type, Target;  // Target resolved to a part name
    qsizetype Begin = 0, End = 0;
};

// Lists the relationships in the order of the text. An external target gets an empty name, since
// it is no part of the package. When closing is given, it receives the offset of the root's end
// tag, where new entries can go in; it is left untouched when that end is not met, so a caller
// that starts it at -1 can tell.
std::vector<TRelation> ReadRelations(const QString& text, const QString& fromFolder, qsizetype* closing)
{
    std::vector<TRelation> list;
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            TRelation rel;
            rel.Begin = TagStart(text, r);
            rel.Id = r.attributes().value(QLatin1String("Id")).toString();
            rel.Type = r.attributes().value(QLatin1String("Type")).toString();
            const QString mode = r.attributes().value(QLatin1String("TargetMode")).toString();
            const QString target = r.attributes().value(QLatin1String("Target")).toString();
            rel.Target = mode == QLatin1String("External") ? QString() : ResolveTarget(fromFolder, target);
            // Moving on to the element's end first makes End right for both forms, an empty tag
            // and a start tag with a separate end tag.
            r.skipCurrentElement();
            rel.End = qsizetype(r.characterOffset());
            list.push_back(rel);
        } else if (r.isEndElement() && r.name() == QLatin1String("Relationships") && closing) {
            *closing = TagStart(text, r);
        }
    }
    if (r.hasError())
        throw Exception(QStringLiteral("связи частей книги не читаются: ") + XmlFaultText(r));
    return list;
}

struct TSheetEntry {
    QString Name, RelId, Part;
    int SheetId = 0;
};

// The workbook's main parts and its sheets.
struct TBookParts {
    // The texts are kept together with the offsets into them: SheetsClose counts in WorkbookText,
    // RelsClose and the Begin and End of the relations in RelsText. Whoever edits one of the texts
    // has to move the offsets behind the edit.
    QString Workbook, Rels;
    QString WorkbookText, RelsText;
    std::vector<TSheetEntry> Sheets;
    std::vector<TRelation> Relations;
    qsizetype SheetsClose = -1;   // where "</sheets>" begins
    qsizetype RelsClose = -1;     // where "</Relationships>" begins
    QString SheetPrefix;          // of the "sheets" element, with its colon
    QString RelPrefix;            // bound to the relationships on the root, with its colon; empty: none
    bool RelBound = false;
};

// Follows the chain of the format: the root relationships give the workbook part, that part's
// relationships give the other parts by id, and the sheet list gives names with such ids. Sheets
// come out in the book's order. A sheet whose id has no relationship gets an empty Part, so
// callers have to test for that.
TBookParts ReadBookParts(TXlsxPackage& package, const QString& fileName)
{
    TBookParts book;
    try {
        // Just the end of the type is compared, because the transitional and strict forms of the
        // format put different namespaces before it.
        for (const TRelation& rel : ReadRelations(PartText(package.Read(QStringLiteral("_rels/.rels"))), QString(),
                                                  nullptr))
            if (rel.Type.endsWith(QLatin1String("/officeDocument")))
                book.Workbook = rel.Target;
        // The empty text is not shown to the user: the last handler below replaces it with the
        // message that carries the file's name.
        if (book.Workbook.isEmpty() || !package.Has(book.Workbook))
            throw Exception(QString());
        book.Rels = RelsOf(book.Workbook);
        book.RelsText = PartText(package.Read(book.Rels));
        book.Relations = ReadRelations(book.RelsText, FolderOf(book.Workbook), &book.RelsClose);
        QHash<QString, QString> targets;
        for (const TRelation& rel : book.Relations)
            targets.insert(rel.Id, rel.Target);
        book.WorkbookText = PartText(package.Read(book.Workbook));
        QXmlStreamReader r(book.WorkbookText);
        bool root = true;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && root) {
                root = false;
                if (r.name() != QLatin1String("workbook"))
                    throw Exception(QString());
                // The prefix is a free choice of the program that wrote the book, so it is noted
                // here for the sheet entries that SpliceXlsxSheets adds to the same element tree.
                for (const QXmlStreamNamespaceDeclaration& ns : r.namespaceDeclarations())
                    if (ns.namespaceUri() == RelNs || ns.namespaceUri() == StrictRelNs) {
                        book.RelBound = true;
                        book.RelPrefix = ns.prefix().isEmpty() ? QString() : ns.prefix().toString() + u':';
                    }
            } else if (r.isStartElement() && r.name() == QLatin1String("sheets")) {
                const QString q = r.qualifiedName().toString();
                book.SheetPrefix = q.left(q.size() - r.name().size());
            } else if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
                TSheetEntry sheet;
                const QXmlStreamAttributes a = r.attributes();
                sheet.Name = a.value(QLatin1String("name")).toString();
                sheet.SheetId = a.value(QLatin1String("sheetId")).toInt();
                // Looked up by namespace and not by the usual "r:" prefix, which a book need not
                // use. The second namespace is tried when the first has no such attribute.
                sheet.RelId = a.hasAttribute(RelNs, QLatin1String("id")) ? a.value(RelNs, QLatin1String("id")).toString()
                                                                         : a.value(StrictRelNs, QLatin1String("id")).toString();
                sheet.Part = targets.value(sheet.RelId);
                book.Sheets.push_back(sheet);
            } else if (r.isEndElement() && r.name() == QLatin1String("sheets")) {
                book.SheetsClose = TagStart(book.WorkbookText, r);
            }
        }
        // New sheets and relationships are inserted at these two offsets, so a book that lacks
        // either place is refused here, before anything in it is changed.
        if (r.hasError() || book.SheetsClose < 0 || book.RelsClose < 0)
            throw Exception(QString());
    } catch (const EXlsxDamaged&) {
        // Damage passes with its own more exact text; the handler after this one would turn it
        // into the general message.
        throw;
    } catch (const Exception&) {
        throw Exception(NotAWorkbook(fileName));
    }
    return book;
}

// The children of the named element of a styles part, each as its text,
// with the count the element carries.
QStringList StyleChildren(const QString& text, const QString& section)
{
    QStringList children;
    QXmlStreamReader r(text);
    // Depth counts the open elements: the root is 1, a section 2, its entries 3. Asking for depth
    // 2 keeps a like-named element nested deeper from being taken for the section. As begin is set
    // at depth 3 alone, whatever an entry holds goes along inside its text, prefixes included. An
    // absent section gives an empty list.
    int depth = 0, inside = -1;
    qsizetype begin = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 2 && r.name() == section)
                inside = depth;
            else if (inside > 0 && depth == inside + 1)
                begin = TagStart(text, r);
        } else if (r.isEndElement()) {
            if (inside > 0 && depth == inside + 1)
                children << text.mid(begin, qsizetype(r.characterOffset()) - begin);
            if (depth == inside)
                inside = -1;
            --depth;
        }
    }
    return children;
}

// Where a section of the styles part lies: its start tag, its end tag
// (equal to the start for an empty element) and its number of children.
struct TSection {
    // TagBegin to TagEnd spans the start tag, Close is where the end tag begins, and End lies
    // behind it. TagBegin stays -1 when the part has no such section. Close is -1 when the section
    // is a single empty tag, the case AppendToSection has to open up.
    qsizetype TagBegin = -1, TagEnd = -1, Close = -1, End = -1;
    int Count = 0;
    QString Prefix;
};

TSection FindSection(const QString& text, const QString& section)
{
    TSection s;
    QXmlStreamReader r(text);
    int depth = 0;
    bool inside = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 2 && r.name() == section) {
                inside = true;
                s.TagBegin = TagStart(text, r);
                s.TagEnd = qsizetype(r.characterOffset());
                const QString q = r.qualifiedName().toString();
                s.Prefix = q.left(q.size() - r.name().size());
            } else if (inside && depth == 3) {
                // Counts the entries that are there instead of reading the count attribute, since
                // JoinStyles uses this number as the index at which appended entries begin. A
                // wrong count in the file would otherwise shift every new format.
                ++s.Count;
            }
        } else if (r.isEndElement()) {
            if (inside && depth == 2) {
                s.End = qsizetype(r.characterOffset());
                // An empty element ends where it begins.
                s.Close = s.End == s.TagEnd ? -1 : TagStart(text, r);
                return s;
            }
            --depth;
        }
    }
    return s;
}

// The attribute of a start tag set to the value (added when missing).
QString WithAttribute(QString tag, const QString& name, const QString& value)
{
    // The space required before the name keeps "id" from matching the end of "r:id". Only the
    // quoted value is replaced, in either quote style. A missing attribute goes in before the
    // closing "/>" or ">", so an empty tag stays empty. The value is written as it is and must
    // need no escaping.
    const QRegularExpression re(QStringLiteral("(\\s%1\\s*=\\s*)(\"[^\"]*\"|'[^']*')").arg(name));
    const QRegularExpressionMatch m = re.match(tag);
    if (m.hasMatch())
        return tag.replace(m.capturedStart(2), m.capturedLength(2), u'"' + value + u'"');
    const qsizetype end = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
    return tag.insert(end, u' ' + name + QStringLiteral("=\"") + value + u'"');
}

int AttributeInt(const QString& tag, const QString& name, int missing)
{
    // Takes plain digits: an attribute that is absent, empty or signed gives the fallback, and a
    // number too large for an int gives 0.
    const QRegularExpression re(QStringLiteral("\\s%1\\s*=\\s*[\"'](\\d+)[\"']").arg(name));
    const QRegularExpressionMatch m = re.match(tag);
    return m.hasMatch() ? m.captured(1).toInt() : missing;
}

// The start tag of an element's text.
qsizetype StartTagEnd(const QString& element)
{
    return element.indexOf(u'>') + 1;
}

// The sections in the order the styles part keeps them.
const QStringList SectionOrder{QStringLiteral("numFmts"),     QStringLiteral("fonts"),      QStringLiteral("fills"),
                               QStringLiteral("borders"),     QStringLiteral("cellStyleXfs"), QStringLiteral("cellXfs"),
                               QStringLiteral("cellStyles"),  QStringLiteral("dxfs"),       QStringLiteral("tableStyles"),
                               QStringLiteral("colors"),      QStringLiteral("extLst")};

// Appends the children to a section of the styles part; the section is
// made when the part has none.
QString AppendToSection(const QString& text, const QString& section, const QStringList& children)
{
    // Nothing to add leaves the text as it is, so no empty section is made.
    if (children.isEmpty())
        return text;
    const TSection s = FindSection(text, section);
    const QString added = children.join(QString());
    if (s.TagBegin < 0) {
        // Before the first section that follows it, else at the end.
        qsizetype at = -1;
        QString prefix;
        // The format fixes the order of the sections, so a new one has to stand before the first
        // later one present. If fonts are missing, fills too, and borders are there, the fonts go
        // in just before the borders. The namespace prefix is borrowed from that neighbour, or
        // from the root's end tag when no later section exists.
        for (qsizetype i = SectionOrder.indexOf(section) + 1; i < SectionOrder.size() && at < 0; ++i) {
            const TSection later = FindSection(text, SectionOrder[i]);
            at = later.TagBegin;
            prefix = later.Prefix;
        }
        if (at < 0) {
            at = text.lastIndexOf(QLatin1String("</"));
            const QString close = text.mid(at + 2);
            const qsizetype colon = close.indexOf(u':');
            prefix = colon >= 0 && colon < close.indexOf(u'>') ? close.left(colon + 1) : QString();
        }
        return text.left(at) + u'<' + prefix + section + QStringLiteral(" count=\"") +
               QString::number(children.size()) + QStringLiteral("\">") + added + QStringLiteral("</") + prefix +
               section + u'>' + text.mid(at);
    }
    const QString tag = text.mid(s.TagBegin, s.TagEnd - s.TagBegin);
    const QString count = QString::number(s.Count + children.size());
    if (s.Close < 0) {
        // An empty element gets its children and an end tag.
        QString open = WithAttribute(tag, QStringLiteral("count"), count);
        // Cuts the closing "/>" off. An empty section with count 0 that receives two entries is
        // thus written with count 2, an open start tag, the two entries and an end tag under the
        // section's own prefix.
        open.chop(2);
        return text.left(s.TagBegin) + open + u'>' + added + QStringLiteral("</") + s.Prefix + section + u'>' +
               text.mid(s.End);
    }
    // The old entries stay in front and the new ones go behind them. Cell formats refer to fonts,
    // fills and borders by position, and cells to formats likewise, so any other order would
    // change the look of cells already in the book.
    return text.left(s.TagBegin) + WithAttribute(tag, QStringLiteral("count"), count) +
           text.mid(s.TagEnd, s.Close - s.TagEnd) + added + text.mid(s.Close);
}

// The formats of the written book joined to the workbook's styles: the
// new cell formats' index of each written one.
struct TStyleJoin {
    QString Styles;
    // The number of cell formats the workbook had before the join, to be added to each format
    // index of a written sheet: with 12 of them, written index 3 becomes 15.
    int XfOffset = 0;
};

TStyleJoin JoinStyles(const QString& base, const QString& written)
{
    TStyleJoin join;
    // Number formats of the written book get numbers above the workbook's.
    int nextFormat = 164;
    for (const QString& f : StyleChildren(base, QStringLiteral("numFmts")))
        nextFormat = std::max(nextFormat, AttributeInt(f, QStringLiteral("numFmtId"), 0) + 1);
    QHash<int, int> formatIds;
    QStringList formats;
    for (const QString& f : StyleChildren(written, QStringLiteral("numFmts"))) {
        const int id = AttributeInt(f, QStringLiteral("numFmtId"), 0);
        formatIds.insert(id, nextFormat);
        const qsizetype end = StartTagEnd(f);
        formats << WithAttribute(f.left(end), QStringLiteral("numFmtId"), QString::number(nextFormat++)) + f.mid(end);
    }
    // Counted in the base, before anything is appended. The written lists go in whole, without
    // merging equal entries, so an old index becomes a new one by plain addition: with 5 fonts in
    // the base, fontId 0 becomes 5. A format that lacks the attribute is taken to mean index 0 and
    // gets it written out.
    const int fonts = FindSection(base, QStringLiteral("fonts")).Count;
    const int fills = FindSection(base, QStringLiteral("fills")).Count;
    const int borders = FindSection(base, QStringLiteral("borders")).Count;
    join.XfOffset = FindSection(base, QStringLiteral("cellXfs")).Count;
    QStringList xfs;
    for (const QString& xf : StyleChildren(written, QStringLiteral("cellXfs"))) {
        const qsizetype end = StartTagEnd(xf);
        QString tag = xf.left(end);
        const int format = AttributeInt(tag, QStringLiteral("numFmtId"), 0);
        // An id the written book does not define itself, that of a built-in format, is not in the
        // map and stays as it is: 14 remains 14.
        tag = WithAttribute(tag, QStringLiteral("numFmtId"), QString::number(formatIds.value(format, format)));
        tag = WithAttribute(tag, QStringLiteral("fontId"),
                            QString::number(fonts + AttributeInt(tag, QStringLiteral("fontId"), 0)));
        tag = WithAttribute(tag, QStringLiteral("fillId"),
                            QString::number(fills + AttributeInt(tag, QStringLiteral("fillId"), 0)));
        tag = WithAttribute(tag, QStringLiteral("borderId"),
                            QString::number(borders + AttributeInt(tag, QStringLiteral("borderId"), 0)));
        // This index points into cellStyleXfs, a section that is not joined, so the written one
        // would mean some other entry of the workbook. The new formats are therefore hung on its
        // first entry.
        tag = WithAttribute(tag, QStringLiteral("xfId"), QStringLiteral("0"));
        xfs << tag + xf.mid(end);
    }
    QString styles = AppendToSection(base, QStringLiteral("numFmts"), formats);
    styles = AppendToSection(styles, QStringLiteral("fonts"), StyleChildren(written, QStringLiteral("fonts")));
    styles = AppendToSection(styles, QStringLiteral("fills"), StyleChildren(written, QStringLiteral("fills")));
    styles = AppendToSection(styles, QStringLiteral("borders"), StyleChildren(written, QStringLiteral("borders")));
    join.Styles = AppendToSection(styles, QStringLiteral("cellXfs"), xfs);
    return join;
}

QString FreePartName(const TXlsxPackage& package, const QString& folder)
{
    // Has also sees parts put in during the same run, so a name has to be used in Put before the
    // next one is asked for; otherwise two new sheets would get the same name.
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("/sheet%1.xml").arg(n);
        if (!package.Has(name))
            return name;
    }
}

QString FreeRelationId(const std::vector<TRelation>& relations)
{
    // Ids given out earlier count only if they are in the list, which is why the caller adds each
    // new relationship to it at once.
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (std::none_of(relations.begin(), relations.end(), [&](const TRelation& r) { return r.Id == id; }))
            return id;
    }
}

// The relative way from one folder of the package to a part.
QString RelativeTarget(const QString& fromFolder, const QString& part)
{
    // The slash before both keeps QDir from reading them against the program's current folder.
    // From "xl" to "xl/worksheets/sheet4.xml" this gives "worksheets/sheet4.xml".
    return QDir(u'/' + fromFolder).relativeFilePath(u'/' + part);
}

// The document properties list the sheets' names: the first group of the
// heading pairs counts them. Left alone when they are not as expected.
QString AddSheetTitle(const QString& app, int sheetsBefore, const QString& name)
{
    // One pass collects offsets, and the text is put together from its pieces afterwards. With 2
    // sheets and one named range, the pair count 2 becomes 3, the vector's size 3 becomes 4, and
    // the new title goes in behind the second one, ahead of the range's. When several sheets are
    // added, the caller passes a count one higher at each call.
    QXmlStreamReader r(app);
    QString parent;
    QStringList path;
    qsizetype pairsCountBegin = -1, pairsCountEnd = -1, titlesTag = -1, titlesTagEnd = -1, insertAt = -1;
    int firstCount = -1, titles = 0, pairValues = 0;
    QString lpstrQualified;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            const bool inPairs = path.contains(QLatin1String("HeadingPairs"));
            const bool inTitles = path.contains(QLatin1String("TitlesOfParts"));
            if (inPairs && (r.name() == QLatin1String("i4") || r.name() == QLatin1String("i2") ||
                            r.name() == QLatin1String("int"))) {
                // The first number is taken as the count of sheets; those of later pairs belong to
                // other groups of titles, such as named ranges.
                if (++pairValues == 1) {
                    pairsCountBegin = qsizetype(r.characterOffset());
                    firstCount = r.readElementText().trimmed().toInt();
                    pairsCountEnd = TagStart(app, r);
                    // readElementText has consumed the end tag, so the loop will not meet it and
                    // the name has to be taken off the path here. The same holds after
                    // skipCurrentElement below.
                    path.removeLast();
                }
            } else if (inTitles && r.name() == QLatin1String("vector")) {
                titlesTag = TagStart(app, r);
                titlesTagEnd = qsizetype(r.characterOffset());
            } else if (inTitles && r.name() == QLatin1String("lpstr")) {
                lpstrQualified = r.qualifiedName().toString();
                ++titles;
                r.skipCurrentElement();
                path.removeLast();
                if (titles == sheetsBefore)
                    insertAt = qsizetype(r.characterOffset());
            }
        } else if (r.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    // The pieces are joined from left to right, so the pairs must come before the titles and each
    // offset must have been found. A first count that differs from the known number of sheets
    // means the titles are grouped otherwise, and the name could land in a wrong group. A count of
    // 0 ends here as well, since insertAt is then not set.
    if (r.hasError() || firstCount != sheetsBefore || titlesTag < 0 || lpstrQualified.isEmpty() || insertAt < 0 ||
        pairsCountBegin > titlesTag)
        return app;
    const QString vectorTag = app.mid(titlesTag, titlesTagEnd - titlesTag);
    const QString newVector =
        WithAttribute(vectorTag, QStringLiteral("size"), QString::number(AttributeInt(vectorTag, QStringLiteral("size"), titles) + 1));
    return app.left(pairsCountBegin) + QString::number(firstCount + 1) + app.mid(pairsCountEnd, titlesTag - pairsCountEnd) +
           newVector + app.mid(titlesTagEnd, insertAt - titlesTagEnd) + u'<' + lpstrQualified + u'>' + Escaped(name) +
           QStringLiteral("</") + lpstrQualified + u'>' + app.mid(insertAt);
}

QString WithOverride(const QString& types, const QString& part, const QString& contentType)
{
    // The last end tag is the root's, and the entries need no order, so the new one simply goes in
    // before it. A text without an end tag comes back unchanged. No search is made for an entry
    // the part may already have.
    const qsizetype close = types.lastIndexOf(QLatin1String("</"));
    if (close < 0)
        return types;
    return types.left(close) + QStringLiteral("<Override PartName=\"/") + Escaped(part) +
           QStringLiteral("\" ContentType=\"") + contentType + QStringLiteral("\"/>") + types.mid(close);
}

}  // namespace

// ---- the package

// Parts put in are packed at a fast level: the archive is made anew with
// every export, and the best level costs several times the time for a few
// per cent of its size.
constexpr zip_uint32_t PackLevel = 3;

struct TXlsxPackage::TData {
    explicit TData(QByteArray bytes) : Zip(std::move(bytes), 0) {}
    // The bytes of the parts put in, read from here and packed from here
    // when the archive is finished: declared first, so that they outlive it.
    std::map<QString, QByteArray> Put;
    TZipBuffer Zip;
    QString FileName;
};

// Refuses before any part is handed out: bytes that do not open as an archive, a repeated part
// name, a part out of proportion or over the bound. With an empty file name the messages of this
// class speak of the part alone and name no book.
TXlsxPackage::TXlsxPackage(QByteArray bytes, const QString& fileName) : d(std::make_unique<TData>(std::move(bytes)))
{
    d->FileName = fileName;
    if (!d->Zip.Archive())
        throw Exception(fileName.isEmpty() ? QStringLiteral("не zip-архив") : NotAWorkbook(fileName));
    // A spreadsheet may read the copy of a part that is not written into.
    if (const QString repeated = RepeatedZipName(d->Zip.Archive()); !repeated.isEmpty())
        throw EXlsxDamaged(fileName.isEmpty()
                               ? QStringLiteral("часть %1 в архиве повторяется").arg(repeated)
                               : QStringLiteral("Книга Excel \"%1\" повреждена: часть \"%2\" в ней повторяется.")
                                     .arg(QDir::toNativeSeparators(fileName), repeated));
    // Every part is carried over in memory, read or not.
    const TZipOversize large = OversizeZipPart(d->Zip.Archive(), d->Zip.Size());
    if (large.Result == TZipPart::TooLarge)
        throw TooLarge(large.Part);
    if (large.Result == TZipPart::OverBound)
        throw OverBound(large.Part, large.Bound);
}

// The two size refusals differ in type. A size that an archive of this length could not hold
// counts as damage, EXlsxDamaged; OverBound is a plain Exception, because such a book may be sound
// and merely exceed what the program gives to one part.
EXlsxDamaged TXlsxPackage::TooLarge(const QString& part) const
{
    return EXlsxDamaged(d->FileName.isEmpty()
                            ? QStringLiteral("часть %1 больше, чем может быть в архиве такого размера").arg(part)
                            : QStringLiteral("Книга Excel \"%1\" повреждена: часть \"%2\" больше, чем может быть в "
                                             "файле такого размера.")
                                  .arg(QDir::toNativeSeparators(d->FileName), part));
}

Exception TXlsxPackage::OverBound(const QString& part, qint64 bound) const
{
    const QString cause = QStringLiteral("часть \"%1\" больше %2 МБ, которые программа может отвести на одну часть")
                              .arg(part)
                              .arg(Megabytes(bound));
    return Exception(d->FileName.isEmpty() ? cause
                                           : QStringLiteral("Книга Excel \"%1\" слишком велика: %2.")
                                                 .arg(QDir::toNativeSeparators(d->FileName), cause));
}

// Stands here and not in the class, because unique_ptr needs the complete TData to destroy it, and
// TData is defined in this source.
TXlsxPackage::~TXlsxPackage() = default;

// Asks the archive itself, where parts put in or removed count at once, without waiting for
// Finish. Names are compared with letter case.
bool TXlsxPackage::Has(const QString& part) const
{
    return zip_name_locate(d->Zip.Archive(), part.toUtf8().constData(), 0) >= 0;
}

QStringList TXlsxPackage::Parts() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(d->Zip.Archive(), 0);
    // A deleted entry keeps its index but has no name until the archive is written, so the count
    // can exceed the number of parts and the null test leaves such entries out.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(d->Zip.Archive(), zip_uint64_t(i), 0))
            names << QString::fromUtf8(name);
    return names;
}

QByteArray TXlsxPackage::Read(const QString& part) const
{
    // Bytes put in win over those of the archive, so a second change to a part builds on the first
    // instead of undoing it.
    if (const auto put = d->Put.find(part); put != d->Put.end())
        return put->second;
    const zip_int64_t index = zip_name_locate(d->Zip.Archive(), part.toUtf8().constData(), 0);
    if (index < 0)
        throw Exception(QStringLiteral("нет части %1").arg(part));
    TZipPart read = ReadZipPart(d->Zip.Archive(), zip_uint64_t(index), d->Zip.Size());
    if (read.Result == TZipPart::Whole)
        return std::move(read.Bytes);
    if (read.Result == TZipPart::TooLarge)
        throw TooLarge(part);
    if (read.Result == TZipPart::OverBound)
        throw OverBound(part, read.Bound);
    throw Damaged(part);
}

EXlsxDamaged TXlsxPackage::Damaged(const QString& part) const
{
    return EXlsxDamaged(d->FileName.isEmpty() ? QStringLiteral("часть %1 не читается").arg(part)
                                              : QStringLiteral("Книга Excel \"%1\" повреждена: часть \"%2\" не читается.")
                                                    .arg(QDir::toNativeSeparators(d->FileName), part));
}

void TXlsxPackage::Put(const QString& part, const QByteArray& data)
{
    zip_t* archive = d->Zip.Archive();
    // The library's refusal in the user's words; its own to the log.
    const auto refused = [this, archive] {
        qWarning("%s", zip_strerror(archive));
        return NotWritten(ZipErrorText(zip_get_error(archive)));
    };
    // An archive holds names of up to 65535 bytes; the library cuts a
    // longer one short without a word.
    const QByteArray name = part.toUtf8();
    if (name.size() > 0xFFFF)
        throw NotWritten(QStringLiteral("имя части в ней длиннее 65535 байт, которые допускает архив."));
    // The archive reads the bytes where they are kept: no copy of a large part.
    const QByteArray kept = data;
    // The last 0 tells the library not to free the bytes, which the QByteArray owns. Until the
    // archive has accepted the source, the smart pointer frees it on each way out.
    TZipSourcePtr source(zip_source_buffer(archive, kept.constData(), zip_uint64_t(kept.size()), 0));
    if (!source)
        throw refused();
    const zip_int64_t index =
        zip_file_add(archive, name.constData(), source.get(), ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0)
        throw refused();
    // The archive owns it now.
    source.release();
    // Stored before the next call that may throw, since the archive already points at these bytes.
    // It also comes after zip_file_add, because this assignment may free the bytes of an earlier
    // Put of the same part, and the archive must have given up its source for them by then.
    d->Put[part] = kept;
    // The default method, not deflate by name: libzip drops the level of a
    // replaced part that was deflated before.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFAULT, PackLevel) < 0)
        throw refused();
}

Exception TXlsxPackage::NotWritten(const QString& cause) const
{
    return Exception(d->FileName.isEmpty() ? cause
                                           : QStringLiteral("Книга Excel \"%1\" не записана: %2")
                                                 .arg(QDir::toNativeSeparators(d->FileName), cause));
}

void TXlsxPackage::Remove(const QString& part)
{
    const zip_int64_t index = zip_name_locate(d->Zip.Archive(), part.toUtf8().constData(), 0);
    if (index >= 0)
        zip_delete(d->Zip.Archive(), zip_uint64_t(index));
    // Comes after the deletion, because the entry's source reads from these bytes. Erasing them
    // also keeps Read from giving back a part that has been removed. Removing a part that is not
    // there is no error.
    d->Put.erase(part);
}

QByteArray TXlsxPackage::Finish()
{
    // The parts are packed when the archive is closed, so this is where a failure to pack them
    // shows; it raises, and no incomplete workbook is returned.
    if (!d->Zip.Close())
        throw NotWritten(ZipErrorText(d->Zip.Error()));
    QByteArray out;
    d->Zip.Written(out);
    return out;
}

// ---- workbooks

QString XlsxRelsPart(const QString& part)
{
    return RelsOf(part);
}

std::vector<TXlsxRelation> XlsxRelations(const TXlsxPackage& package, const QString& part)
{
    const QString rels = RelsOf(part);
    std::vector<TXlsxRelation> list;
    // Many parts have no relationships, so a missing relationships part means an empty list and
    // not damage.
    if (!package.Has(rels))
        return list;
    try {
        for (const TRelation& rel : ReadRelations(PartText(package.Read(rels)), FolderOf(part), nullptr))
            list.push_back({rel.Id, rel.Type, rel.Target});
    } catch (const EXlsxDamaged&) {
        throw;
    } catch (const Exception&) {
        throw package.Damaged(rels);
    }
    return list;
}

QString WithoutContentOverride(const QString& types, const QString& part)
{
    // The content types name a part with a leading slash, and the comparison is exact, letter case
    // included. The first match is cut out with its whole element; without one the text comes back
    // unchanged.
    QXmlStreamReader r(types);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Override") &&
            r.attributes().value(QLatin1String("PartName")) == u'/' + part) {
            const qsizetype begin = TagStart(types, r);
            r.skipCurrentElement();
            return types.left(begin) + types.mid(qsizetype(r.characterOffset()));
        }
    }
    return types;
}

QStringList XlsxSheetNames(const QByteArray& workbook, const QString& fileName)
{
    TXlsxPackage package(workbook, fileName);
    QStringList names;
    for (const TSheetEntry& sheet : ReadBookParts(package, fileName).Sheets)
        names << sheet.Name;
    return names;
}

std::vector<TXlsxSheetPart> XlsxSheetParts(TXlsxPackage& package, const QString& fileName, QString* workbookPart)
{
    const TBookParts book = ReadBookParts(package, fileName);
    if (workbookPart)
        *workbookPart = book.Workbook;
    std::vector<TXlsxSheetPart> sheets;
    for (const TSheetEntry& sheet : book.Sheets)
        sheets.push_back({sheet.Name, sheet.Part});
    return sheets;
}

QByteArray SpliceXlsxSheets(const QByteArray& workbook, const QByteArray& written, const QString& fileName,
                            const QHash<QString, TSheetSettingsSet>& settings, const QString& select)
{
    // For callers that hold the written book as bytes; the package opened here lives for the
    // length of the call.
    TXlsxPackage source(written, fileName);
    return SpliceXlsxSheets(workbook, source, fileName, settings, select);
}

QByteArray SpliceXlsxSheets(const QByteArray& workbook, TXlsxPackage& source, const QString& fileName,
                            const QHash<QString, TSheetSettingsSet>& settings, const QString& select)
{
    // All changes go into this package in memory and the bytes given stay as they are, so an
    // exception from any step below leaves the caller with the workbook as it was.
    TXlsxPackage base(workbook, fileName);
    TBookParts book = ReadBookParts(base, fileName);
    const TBookParts made = ReadBookParts(source, QStringLiteral("новая книга"));

    // The formats of the new sheets, joined to the workbook's own.
    const QString bookFolder = FolderOf(book.Workbook);
    QString stylesPart;
    for (const TRelation& rel : book.Relations)
        if (rel.Type.endsWith(QLatin1String("/styles")))
            stylesPart = rel.Target;
    QString madeStylesPart;
    for (const TRelation& rel : made.Relations)
        if (rel.Type.endsWith(QLatin1String("/styles")))
            madeStylesPart = rel.Target;
    const QString madeStyles = PartText(source.Read(madeStylesPart));
    int offset = 0;
    QString types = PartText(base.Read(QStringLiteral("[Content_Types].xml")));
    QString relsText = book.RelsText;
    // New entries are collected apart from relsText, because the offsets in book.Relations hold
    // for the text as read. They go in once the calculation list's entry has been cut out.
    QString newRelations;
    std::vector<TRelation> relations = book.Relations;
    if (!stylesPart.isEmpty() && base.Has(stylesPart)) {
        const TStyleJoin join = JoinStyles(PartText(base.Read(stylesPart)), madeStyles);
        offset = join.XfOffset;
        base.Put(stylesPart, join.Styles.toUtf8());
    } else {
        // A book without a styles part takes the written one whole. The written format indexes
        // then fit as they are, and offset stays 0.
        stylesPart = bookFolder.isEmpty() ? QStringLiteral("styles.xml") : bookFolder + QStringLiteral("/styles.xml");
        base.Put(stylesPart, madeStyles.toUtf8());
        const QString id = FreeRelationId(relations);
        relations.push_back({id, RelNs + QStringLiteral("/styles"), stylesPart});
        newRelations += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2/styles\" Target=\"%3\"/>")
                            .arg(id, RelNs, Escaped(RelativeTarget(bookFolder, stylesPart)));
        types = WithOverride(types, stylesPart,
                             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"));
    }

    QString newSheets;
    QStringList added;
    QList<TTableColumns> tableRenames;
    bool replaced = false;
    // New sheets are numbered above the highest id in use, gaps left alone: with ids 1, 2 and 7
    // the next is 8.
    int nextSheetId = 1;
    for (const TSheetEntry& s : book.Sheets)
        nextSheetId = std::max(nextSheetId, s.SheetId + 1);
    for (const TSheetEntry& sheet : made.Sheets) {
        const QByteArray written = source.Read(sheet.Part);
        const auto same = std::find_if(book.Sheets.begin(), book.Sheets.end(),
                                       [&](const TSheetEntry& s) { return s.Name == sheet.Name; });
        // Only the same name in the same letter case, with its part present, is refilled. Whatever
        // else matches a name of the book goes on to the refusal below.
        if (same != book.Sheets.end() && !same->Part.isEmpty() && base.Has(same->Part)) {
            QStringList dropped;
            const QByteArray old = base.Read(same->Part);
            // A sheet that the caller gave no settings for gets the default set, with everything
            // false.
            QByteArray refilled = RefillSheetPart(old, written, settings.value(sheet.Name), dropped, offset);
            // What hangs on the sheet (pictures, drawings) stays; the links
            // and notes of the cleared cells go, tables over them are named
            // by their new header cells.
            ClearSheetAttachments(base, same->Part, old, refilled, types, dropped, tableRenames);
            // Put in only now, because ClearSheetAttachments still edits the refilled text. It is
            // also given the part as it was, from which it takes the cleared area.
            base.Put(same->Part, refilled);
            const QString rels = RelsOf(same->Part);
            // The list holds the ids from both steps above, those of links that went with their
            // cells and those of attachments whose parts went, so one rewrite of the relationships
            // is enough.
            if (!dropped.isEmpty() && base.Has(rels))
                base.Put(rels, WithoutRelations(base.Read(rels), dropped));
            replaced = true;
            continue;
        }
        // A spreadsheet takes names that differ only in letter case for the same, so "Sales" is
        // not added beside "SALES". A sheet of exactly this name whose part is missing ends here
        // too, as do two written names that differ only in case, since added sheets join the list.
        for (const TSheetEntry& s : book.Sheets)
            if (s.Name.compare(sheet.Name, Qt::CaseInsensitive) == 0)
                throw Exception(QStringLiteral("Лист с именем \"%1\" в книге уже есть под именем \"%2\"")
                                    .arg(sheet.Name, s.Name));
        const QString part = FreePartName(base, (bookFolder.isEmpty() ? QString() : bookFolder + u'/') +
                                                    QStringLiteral("worksheets"));
        base.Put(part, MoveSheetStyles(written, offset));
        const QString id = FreeRelationId(relations);
        relations.push_back({id, WorksheetType, part});
        newRelations += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                            .arg(id, WorksheetType, Escaped(RelativeTarget(bookFolder, part)));
        // When the book's root binds no prefix to the relationships namespace, each new sheet
        // entry declares it for itself; an unbound prefix would make the workbook part unreadable.
        const QString relAttribute = book.RelBound ? book.RelPrefix + QStringLiteral("id")
                                                   : QStringLiteral("xmlns:r=\"%1\" r:id").arg(RelNs);
        // All arguments are strings and go in with one call, which fills the places in a single
        // pass. A sheet named "Plan %4" therefore keeps its text; with one call for each argument
        // its "%4" would be taken for a place to fill.
        newSheets += QStringLiteral("<%1sheet name=\"%2\" sheetId=\"%3\" %4=\"%5\"/>")
                         .arg(book.SheetPrefix, Escaped(sheet.Name), QString::number(nextSheetId++), relAttribute, id);
        types = WithOverride(types, part, WorksheetContent);
        // Later rounds check names against this entry, and the titles below count it. Its id can
        // stay 0, because nextSheetId has already moved on.
        book.Sheets.push_back({sheet.Name, id, part, 0});
        added << sheet.Name;
    }
    // Cells of a replaced sheet may be listed for calculation: the list is
    // dropped, the spreadsheet makes it anew.
    if (replaced)
        for (const TRelation& rel : book.Relations)
            if (rel.Type.endsWith(QLatin1String("/calcChain"))) {
                base.Remove(rel.Target);
                types = WithoutContentOverride(types, rel.Target);
                relsText.remove(rel.Begin, rel.End - rel.Begin);
                // The entry lay before the root's end tag, so cutting out 120 characters moves
                // that tag 120 to the left. Without this the insertion below would miss its place.
                book.RelsClose -= rel.End - rel.Begin;
            }
    relsText.insert(book.RelsClose, newRelations);
    base.Put(book.Rels, relsText.toUtf8());
    if (!newSheets.isEmpty()) {
        QString text = book.WorkbookText;
        text.insert(book.SheetsClose, newSheets);
        base.Put(book.Workbook, text.toUtf8());
    }
    // Written after the loop, since both refilled and new sheets, and the removal of the
    // calculation list, may have changed the types.
    base.Put(QStringLiteral("[Content_Types].xml"), types.toUtf8());
    const QString appPart = QStringLiteral("docProps/app.xml");
    if (!added.isEmpty() && base.Has(appPart)) {
        const QString app = PartText(base.Read(appPart));
        QString changed = app;
        // The added sheets are already in book.Sheets, so they are taken off to get the number the
        // properties should still list. With 3 sheets and 2 added that is 5 - 2 = 3, and the two
        // calls pass 3 and 4.
        int count = int(book.Sheets.size()) - int(added.size());
        for (const QString& name : added)
            changed = AddSheetTitle(changed, count++, name);
        if (changed != app)
            base.Put(appPart, changed.toUtf8());
    }
    // Done after the new workbook part is in the package, so that an added sheet can be chosen as
    // well.
    if (!select.isEmpty())
        SelectXlsxSheetIn(base, select, fileName);
    // Formulas follow the tables' renamed columns.
    return tableRenames.isEmpty() ? base.Finish() : RenameXlsxTableColumns(base.Finish(), tableRenames, fileName);
}

// ---- what the library leaves out

namespace {

// Where an attribute of the sheet's format element goes in a part the
// library wrote (it writes that element before the cells): after the
// element's name. -1 when there is none.
qsizetype FormatAttributePlace(QByteArrayView xml)
{
    // An element found behind the start of the cell data is not the one sought and counts as none.
    const qsizetype data = xml.indexOf("<sheetData");
    const qsizetype format = xml.indexOf("<sheetFormatPr");
    return format < 0 || (data >= 0 && format > data) ? -1 : format + qsizetype(std::strlen("<sheetFormatPr"));
}

}  // namespace

QByteArray MendWrittenSheet(QByteArrayView part, const std::function<void(QByteArray& out)>& rows,
                            const QByteArray& defaultColumnWidth)
{
    QByteArray out;
    out.reserve(part.size() + 64);
    qsizetype copied = 0;  // what of the part has gone into the output
    // The copying goes forward only, with copied marking how far it has come. The width goes
    // between the quotes as it is, so it has to be a plain number. An empty width, or a sheet
    // without the format element, leaves copied at 0 and adds nothing.
    if (const qsizetype place = defaultColumnWidth.isEmpty() ? -1 : FormatAttributePlace(part); place >= 0) {
        out.append(part.first(place));
        out.append(" defaultColWidth=\"" + defaultColumnWidth + '"');
        copied = place;
    }
    if (!rows)
        return out.append(part.sliced(copied));
    // The rows go into the cell data the library left empty.
    const qsizetype data = part.indexOf("<sheetData>");
    // One test covers two cases: a missing tag gives -1, which is below any value of copied, and a
    // tag inside the stretch already copied could no longer be filled. Cell data written as a
    // single empty tag does not match either and is refused.
    if (data < copied)
        throw Exception(QStringLiteral("лист записан без места для строк"));
    const qsizetype place = data + qsizetype(std::strlen("<sheetData>"));
    out.append(part.sliced(copied, place - copied));
    // The callback writes straight into the output, which avoids a second copy of all the rows. It
    // must only append, since the head of the sheet is already there and its end follows right
    // after.
    rows(out);
    return out.append(part.sliced(place));
}

// ---- refusals

void CheckWorkbookWritable(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir folder = info.absoluteDir();
    // Excel's owner file and LibreOffice's lock file of an open workbook.
    for (const QString& lock : {QStringLiteral("~$") + name, QStringLiteral(".~lock.") + name + u'#'})
        if (QFileInfo::exists(folder.filePath(lock)))
            throw Exception(QStringLiteral("Книга Excel \"%1\" открыта в другой программе.\nЗакройте её и повторите "
                                           "выгрузку.")
                                .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    // The file's own marks count even for a user whom the system lets write.
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A workbook that does not exist yet passes, as there is nothing to protect. For an existing
    // one three things must hold: some write mark on the file, the right to write it, and the
    // right to write in its folder. The first matters for root, for whom access() grants writing
    // even to a file marked read-only.
    if (info.exists() && (!(info.permissions() & writable) ||
                          ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0 ||
                          ::access(QFile::encodeName(folder.absolutePath()).constData(), W_OK) != 0))
        throw Exception(QStringLiteral("Книга Excel \"%1\" доступна только для чтения: записать в неё нельзя.")
                            .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
}
