// Rewriting the content and meta parts of OpenOffice templates over small
// fixtures: markers in every kind of field, table template rows repeated
// with footers and cell numbers, escaping, picture frames, parse errors.
#include "OdtTestUtil.h"

#include "printforms/OdfParts.h"
#include "printforms/OfficeRunner.h"
#include "printforms/OfficeUnits.h"

#include "platform/Exception.h"
#include "platform/XmlChars.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace odfparts_test {

const QString Sep(QChar(0x00BB));

// Empty parts keep their separators: {"tvsql", "Fml", "A", "", ""} becomes "tvsql»Fml»A»»".
QString M(const QStringList& parts) { return parts.join(Sep); }

// The styles section is optional because picture frames come out differently with and without it.
QByteArray Doc(const QString& body, bool styles = false)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content>") +
            (styles ? QStringLiteral("<office:automatic-styles><style:style style:name=\"P1\"></style:style>"
                                     "</office:automatic-styles>")
                    : QString()) +
            QStringLiteral("<office:body><office:text>") + body +
            QStringLiteral("</office:text></office:body></office:document-content>"))
        .toUtf8();
}

// Cuts out what lies between the text tags; 13 is the length of the opening one. If either tag is
// missing the whole output is returned, so a failed comparison shows it.
QString Body(const QByteArray& out)
{
    const QString text = QString::fromUtf8(out);
    const qsizetype start = text.indexOf(QLatin1String("<office:text>"));
    const qsizetype end = text.indexOf(QLatin1String("</office:text>"));
    return start < 0 || end < 0 ? text : text.mid(start + 13, end - start - 13);
}

QString Placeholder(const QString& marker) { return OdtPlaceholder(marker); }
QString Row(const QStringList& cells) { return OdtRow(cells); }

QString Table(const QStringList& rows)
{
    return QStringLiteral("<table:table table:name=\"T\">") + rows.join(QString()) + QStringLiteral("</table:table>");
}

// Handlers that write what they were asked: a value marker "tvsql»Fml»X"
// becomes X, a row field X/row.cell, a footer field sum(X).cell.
struct TRecorder {
    // Rows is how many data rows the table pretends to have, Row the one being written. A recorder
    // serves one run, since Row is not set back.
    int Rows = 0;
    int Row = 0;
    QStringList Events;
    QString Picture;

    // The third part of a marker, counted from 0: "tvsql»Fml»A»»" gives "A".
    static QString Name(const QString& marker) { return marker.section(Sep, 2, 2); }

    // The handlers hold a pointer to this recorder, so it must outlive the content object using
    // them.
    TODFHandlers Handlers()
    {
        TODFHandlers h;
        h.OnField = [this](QString& m) {
            // A picture marker is replaced by the path of the picture file; an empty path means no
            // picture.
            if (m.startsWith(QStringLiteral("tvsql") + Sep + QStringLiteral("Image")))
                m = Picture;
            else
                m = Name(m);
        };
        h.OnTableOpen = [this](const QString& m) { Events << QStringLiteral("open ") + Name(m); };
        h.OnTableFormula = [this](const QString& m) { Events << QStringLiteral("formula ") + Name(m); };
        h.OnRowsDone = [this](const QString&) { Events << QStringLiteral("done"); };
        // True means that no row is left. With Rows at 2 it is false for rows 0 and 1 and true
        // after the second step.
        h.OnRowFetch = [this] { return Row >= Rows; };
        h.OnRowNext = [this] { ++Row; };
        // Row counts from 0 and cells from 1, so the first cell of the first row becomes "A/0.1".
        h.OnRowField = [this](QString& m, int cell) { m = Name(m) + QStringLiteral("/%1.%2").arg(Row).arg(cell); };
        h.OnFooterStart = [this] { Events << QStringLiteral("footer"); };
        h.OnTableClose = [this] { Events << QStringLiteral("close"); };
        h.OnFooterField = [this](QString& m, int cell) { m = QStringLiteral("sum(%1).%2").arg(Name(m)).arg(cell); };
        return h;
    }
};

TEST(OdfContent, RewritingCases)
{
    const QString fmlA = M({"tvsql", "Fml", "A", "", ""});
    const QString fmlB = M({"tvsql", "Fml", "B", "", ""});
    // This marker has no sixth part, so row 2 of the table is the template.
    const QString table = M({"tvsql", "TableReg", "L", "GOODS", ""});
    const QString table3 = M({"tvsql", "TableReg", "L", "GOODS", "", "3"});
    const QString table0 = M({"tvsql", "TableReg", "L", "GOODS", "", "0"});
    const QString tableRows = QStringLiteral("<text:p>") + Placeholder(table) + QStringLiteral("</text:p>");
    struct TCase {
        const char* What;
        QString Body;
        int Rows;
        QString Expected;
        QStringList Events;
    };
    // The template row is written once per data row: with 2 rows, A and B give A/0.1, B/0.2, then
    // A/1.1, B/1.2; with 0 rows it vanishes. Rows after it are the footer, which is opened and
    // closed once however many there are, and not at all when the template is last. A table marker
    // removes its whole paragraph with the text around it, while a heading only loses the marker.
    // A field without a marker is dropped with its text.
    const std::vector<TCase> cases = {
        {"placeholder", "<text:p>a " + Placeholder(fmlA) + " b</text:p>", 0, "<text:p>a A b</text:p>", {}},
        {"input field", "<text:p><text:text-input text:description=\"d\">" + fmlB + "</text:text-input></text:p>", 0,
         "<text:p>B</text:p>", {}},
        {"field mark",
         "<text:p>x<field:fieldmark-start field:name=\"f\"></field:fieldmark-start>" + fmlA +
             "<field:fieldmark-end></field:fieldmark-end>y</text:p>",
         0, "<text:p>xAy</text:p>", {}},
        {"field without marker", "<text:p>a<text:placeholder>&lt;hello&gt;</text:placeholder>b</text:p>", 0,
         "<text:p>ab</text:p>", {}},
        {"table marker paragraph dropped, template row 2",
         "<text:p>before" + Placeholder(table) + "after</text:p>" +
             Table({Row({"H"}), Row({Placeholder(fmlA), Placeholder(fmlB)}), Row({"end"})}),
         2,
         Table({Row({"H"}), Row({"A/0.1", "B/0.2"}), Row({"A/1.1", "B/1.2"}), Row({"end"})}),
         {"open L", "done", "footer", "close"}},
        {"template row 3",
         "<text:p>" + Placeholder(table3) + "</text:p>" + Table({Row({"H1"}), Row({"H2"}), Row({Placeholder(fmlA)})}),
         1, Table({Row({"H1"}), Row({"H2"}), Row({"A/0.1"})}), {"open L", "done"}},
        {"sixth part of 0 is row 2",
         "<text:p>" + Placeholder(table0) + "</text:p>" + Table({Row({"H"}), Row({Placeholder(fmlA)})}), 0,
         Table({Row({"H"})}), {"open L", "done"}},
        {"footer totals by cell",
         tableRows + Table({Row({"H", "H"}), Row({Placeholder(fmlA), Placeholder(fmlB)}),
                            Row({"Итого", Placeholder(fmlB)}), Row({Placeholder(fmlA)})}),
         1, Table({Row({"H", "H"}), Row({"A/0.1", "B/0.2"}), Row({"Итого", "sum(B).2"}), Row({"sum(A).1"})}),
         {"open L", "done", "footer", "close"}},
        {"table formula", "<text:p>" + Placeholder(M({"tvsql", "FmlTable", "S", "x"})) + "</text:p>", 0,
         "<text:p></text:p>", {"formula S"}},
        {"marker in a heading stays in place",
         "<text:h>t" + Placeholder(table) + "u</text:h>" + Table({Row({"H"}), Row({"r"})}), 1,
         "<text:h>tu</text:h>" + Table({Row({"H"}), Row({"r"})}), {"open L", "done"}},
        {"escaped values and Cyrillic",
         "<text:p a=\"&quot;&amp;&lt;\">" + Placeholder(M({"tvsql", "Fml", "<&>\"Юг'", "", ""})) + "</text:p>", 0,
         "<text:p a=\"&quot;&amp;&lt;\">&lt;&amp;&gt;&quot;Юг'</text:p>", {}},
    };
    for (const TCase& c : cases) {
        // A new recorder per case starts again at row 0 with no events.
        TRecorder recorder;
        recorder.Rows = c.Rows;
        TODFContent content(recorder.Handlers());
        const QByteArray out = content.ProcessBytes(Doc(c.Body));
        EXPECT_EQ(Body(out), c.Expected) << c.What;
        EXPECT_EQ(recorder.Events, c.Events) << c.What;
        // the output is well-formed: it parses again
        TODFContent again;
        EXPECT_NO_THROW(again.ProcessBytes(out)) << c.What;
    }
}

// Writes only the two headers, 14 and 40 bytes, with no pixels, as the size alone is read. Width
// is at offset 18 and height at 22, both little-endian. The file is closed on return, so the
// caller can read it at once.
QString WriteBmp(const QString& path, int width, int height)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<qint32>(40, bmp.data() + 14);
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    QFile file(path);
    // EXPECT, not ASSERT, because ASSERT needs a function returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    return path;
}

TEST(OdfContent, PictureFrames)
{
    QTemporaryDir dir;
    const QString image = M({"tvsql", "Image", "0", "PIC"});
    const QString bmp = WriteBmp(dir.filePath(QStringLiteral("TVSQL_BMP.BMP")), 100, 50);
    // A graphic style can only be added where the document has an automatic styles section.
    // Without one the frame is still written, with an empty style name.
    for (const bool styles : {true, false}) {
        TRecorder recorder;
        recorder.Picture = bmp;
        TODFContent content(recorder.Handlers());
        const QString out = QString::fromUtf8(content.ProcessBytes(Doc("<text:p>" + Placeholder(image) + "</text:p>", styles)));
        // The style name carries a new GUID on each run, so it is captured here and then looked
        // for in the frame.
        const QRegularExpressionMatch style =
            QRegularExpression(QStringLiteral("<style:style style:name=\"(tvsqlImage_\\{[0-9A-F-]{36}\\})\" "
                                              "style:family=\"graphic\" style:parent-style-name=\"Graphics\">"))
                .match(out);
        EXPECT_EQ(style.hasMatch(), styles);
        const QString name = styles ? style.captured(1) : QString();
        EXPECT_TRUE(out.contains(QStringLiteral("<draw:frame draw:style-name=\"") + name +
                                 QStringLiteral("\" text:anchor-type=\"paragraph\" svg:width=\"") +
                                 FixedText(PixelsXToCm(100)) + QStringLiteral("cm\" svg:height=\"") +
                                 FixedText(PixelsYToCm(50)) + QStringLiteral("cm\" draw:z-index=\"0\">")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral(
            "<draw:image xlink:href=\"Pictures/TVSQL_BMP.BMP\" xlink:type=\"simple\" xlink:show=\"embed\" "
            "xlink:actuate=\"onLoad\"/>")));
    }
    // no picture data: the place stays empty
    TRecorder empty;
    TODFContent content(empty.Handlers());
    EXPECT_EQ(Body(content.ProcessBytes(Doc("<text:p>" + Placeholder(image) + "</text:p>"))),
              QStringLiteral("<text:p></text:p>"));
    // data that is no BMP: a frame of 0 by 0
    QFile png(dir.filePath(QStringLiteral("x.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("\x89PNG\r\n\x1a\n........");
    png.close();
    QString text = png.fileName();
    // The path in the text is replaced by the frame markup; an empty path gives false.
    ASSERT_TRUE(MakeImageFrame(text, QStringLiteral("s")));
    EXPECT_TRUE(text.contains(QStringLiteral("svg:width=\"0cm\" svg:height=\"0cm\"")));
    QString none;
    EXPECT_FALSE(MakeImageFrame(none, QStringLiteral("s")));
}

TEST(OdfContent, ParseErrorNamesTheLine)
{
    TODFContent content;
    try {
        // The wrong closing tag stands on the third line, and that is the number the message must
        // end with.
        content.ProcessBytes("<a>\n<b>\n</c>\n</a>");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" на строке 3\n"))) << e.Message().toStdString();
    }
    // a handler's exception passes through the parser
    TODFHandlers h;
    h.OnField = [](QString&) { throw Exception(QStringLiteral("нет значения")); };
    TODFContent failing(h);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("content.xml"));
    const QString target = dir.filePath(QStringLiteral("1.xml"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Doc("<text:p>" + Placeholder(M({"tvsql", "Fml", "A", "", ""})) + "</text:p>"));
    // Closed here so that the bytes are on disk before Process opens the file.
    file.close();
    try {
        failing.Process(source, target);
        FAIL() << "no error";
    } catch (const Exception& e) {
        // The message must arrive as thrown, without a parser's line number added.
        EXPECT_EQ(e.Message(), QStringLiteral("нет значения"));
    }
    // A failed run must not leave a target file behind.
    EXPECT_FALSE(QFile::exists(target));
}

TEST(OdfMeta, UserFieldsAndRoundTrip)
{
    QTemporaryDir dir;
    const QString meta = dir.filePath(QStringLiteral("meta.xml"));
    // Each call replaces the whole file, so the sections below start from known properties.
    const auto write = [&meta](const QString& properties) {
        QFile file(meta);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta><office:meta>"
                                   "<meta:generator>x</meta:generator>") +
                    properties + QStringLiteral("</office:meta></office:document-meta>"))
                       .toUtf8());
    };
    write(QStringLiteral("<meta:user-defined meta:name=\"tvsqlFmlCount\">2</meta:user-defined>"
                         "<meta:user-defined meta:name=\"Другое\">&lt;Юг&gt;</meta:user-defined>"));
    std::map<QString, QString> map;
    TODFMeta(map).Load(meta);
    EXPECT_EQ(map[QStringLiteral("tvsqlFmlCount")], QStringLiteral("2"));
    // Entities are decoded on loading: the file holds &lt;Юг&gt;.
    EXPECT_EQ(map[QStringLiteral("Другое")], QStringLiteral("<Юг>"));

    // the list as one field: ";" inside an item doubled, read back whole
    std::map<QString, QString> fields{{QStringLiteral("tvsqlFml1Fml"), QStringLiteral("ЕСЛИ(1;2;3)")},
                                      {QStringLiteral("tvsqlFml1Name"), QStringLiteral("Н")},
                                      {QStringLiteral("tvsqlFml12Fml"), QStringLiteral("\"a=b\" & 'c'")},
                                      {QStringLiteral("tvsqlFml2Fml"), QStringLiteral("\"x;;y\"")}};
    WriteUserFields(meta, fields);
    std::map<QString, QString> read;
    ReadUserFields(meta, read);
    EXPECT_EQ(read, fields);
    // Emptied so that entries from the first load cannot satisfy the checks.
    map.clear();
    TODFMeta(map).Load(meta);
    EXPECT_EQ(map[QStringLiteral("Другое")], QStringLiteral("<Юг>"));  // others kept
    EXPECT_TRUE(map[QString::fromLatin1(AllFormulasField)].contains(QStringLiteral("ЕСЛИ(1;;2;;3)")));
    // written again: one field, not two
    WriteUserFields(meta, fields);
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Counted in the raw file, since a map would hide a second field of the same name.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QString::fromLatin1(AllFormulasField)), 1);
    file.close();

    // without the all-formulas field: the "tvsqlFml" properties that hold a value
    write(QStringLiteral("<meta:user-defined meta:name=\"tvsqlFml1Fml\">1+1</meta:user-defined>"
                         "<meta:user-defined meta:name=\"tvsqlFml1Name\"></meta:user-defined>"
                         "<meta:user-defined meta:name=\"x\">y</meta:user-defined>"));
    // The map still holds the four fields read earlier; the comparison therefore also shows that
    // the call replaces its contents. The name field is left out because its value is empty.
    ReadUserFields(meta, read);
    EXPECT_EQ(read, (std::map<QString, QString>{{QStringLiteral("tvsqlFml1Fml"), QStringLiteral("1+1")}}));

    // The last property's closing tag lacks its bracket, so the XML is broken.
    write(QStringLiteral("<meta:user-defined meta:name=\"a\">1</meta:user-defined"));
    EXPECT_THROW(TODFMeta(map).Load(meta), Exception);
}

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)");
}

// A failed open ends this helper only; the calling test carries on.
void PutFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A text with a character XML cannot hold, given as a user field's value or
// name in meta.xml or as a marker's value in the content, is refused naming
// the text, the file as it was. What XML holds (a whole surrogate pair,
// markup characters) is written, and the result is XML a parser reads.
TEST(OdfXmlCharacters, WhatXmlCannotHoldIsRefusedAndWhatIsWrittenParses)
{
    QTemporaryDir dir;
    const QString meta = dir.filePath(QStringLiteral("meta.xml"));
    const QString source = dir.filePath(QStringLiteral("content.xml"));
    const QString target = dir.filePath(QStringLiteral("1.xml"));
    const QByteArray metaBytes = OdtMeta(QStringLiteral("<meta:user-defined meta:name=\"a\">1</meta:user-defined>"));
    const QByteArray content = OdtContent("<text:p>" + Placeholder(M({"tvsql", "Fml", "A", "", ""})) + "</text:p>");
    // A target exists beforehand, so the test can tell that a refused write left it alone.
    const QByteArray oldTarget = "the target as it was";
    QString value;
    TODFHandlers handlers;
    // The handler reads the variable when called, so a place sets it first and then runs the
    // content through.
    handlers.OnField = [&value](QString& marker) { marker = value; };
    struct TPlace {
        const char* What;
        std::function<void(const QString& text)> Write;
        QString File;
    };
    // Three ways for a text to reach XML behind one signature, each with the file that must stay
    // unchanged on refusal.
    const std::vector<TPlace> places = {
        {"a user field's value", [&](const QString& text) { WriteMetaUserField(meta, QStringLiteral("b"), text); },
         meta},
        {"a user field's name", [&](const QString& text) { WriteMetaUserField(meta, text, QStringLiteral("2")); },
         meta},
        {"a marker's value",
         [&](const QString& text) {
             value = text;
             TODFContent(handlers).Process(source, target);
         },
         target},
    };
    for (const TPlace& place : places) {
        for (const auto& [what, c] : CharactersXmlCannotHold()) {
            SCOPED_TRACE(testing::Message() << place.What << ", " << what);
            // Files are laid down anew for each character, so one failure does not spill into the
            // next.
            PutFile(meta, metaBytes);
            PutFile(source, content);
            PutFile(target, oldTarget);
            const QByteArray before = FileBytes(place.File);
            // Two letters stand before the character, so it is at index 2, the position the
            // message is built from.
            const QString text = QStringLiteral("до") + c + QStringLiteral("после");
            try {
                place.Write(text);
                // Records the failure without leaving the test, so the remaining characters are
                // still tried.
                ADD_FAILURE() << "written";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), NotInXmlText(text, 2));
            }
            EXPECT_EQ(FileBytes(place.File), before);
        }
        SCOPED_TRACE(place.What);
        PutFile(meta, metaBytes);
        PutFile(source, content);
        // D834 and DD1E together form one character outside the basic plane; either half alone
        // would not be valid. FFFD is the last character of the basic plane that XML allows.
        const QString text = QStringLiteral("до между <&>\"' ") + QChar(0xD834) + QChar(0xDD1E) +
                             QChar(0xFFFD) + QStringLiteral(" после");
        place.Write(text);
        const QByteArray written = FileBytes(place.File);
        // The target still held plain text before this write, so passing the parser also shows
        // that it was replaced.
        EXPECT_EQ(XmlParseFault(written), QString()) << written.toStdString();
        if (place.File == meta) {
            std::map<QString, QString> read;
            TODFMeta(read).Load(meta);
            // The text is either a field's name or the value of field "b", depending on the place.
            EXPECT_TRUE(read.count(text) == 1 || read[QStringLiteral("b")] == text);
        } else {
            // Qt's escaping covers the angle brackets, ampersand and double quote and leaves the
            // apostrophe, as the writer does.
            EXPECT_TRUE(QString::fromUtf8(written).contains(text.toHtmlEscaped()))
                << written.toStdString();
        }
    }
}

TEST(OfficeHelpers, Separators)
{
    QStringList list;
    SplitBySeparator(QStringLiteral("a;b;;c;"), list, QLatin1Char(';'));
    // A doubled separator is one literal character, so "b;;c" stays a single item; the separator
    // at the end adds no empty item. At the start, below, it does give an empty one.
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b;c")}));
    list.clear();
    SplitBySeparator(QStringLiteral(";a"), list, QLatin1Char(';'));
    EXPECT_EQ(list, (QStringList{QString(), QStringLiteral("a")}));
    for (const QString& piece : {QStringLiteral("x;y"), QStringLiteral(";;"), QStringLiteral("plain")}) {
        list.clear();
        // Doubling and splitting undo each other: "x;y" becomes "x;;y" and comes back as one
        // piece.
        SplitBySeparator(DoubleSeparator(piece, QLatin1Char(';')), list, QLatin1Char(';'));
        EXPECT_EQ(list, QStringList{piece});
    }
    // Pairs are taken from the left: three separators become two, and a single one stays.
    EXPECT_EQ(UndoubleSeparator(QStringLiteral("a;;b;;;c;"), QLatin1Char(';')), QStringLiteral("a;b;;c;"));
}

TEST(OfficeHelpers, DocumentType)
{
    // The dot is optional and case is ignored, but the rest must match whole, so "odtx" fails.
    for (const char* yes : {"odt", ".odt", ".ODT"})
        EXPECT_TRUE(IsOpenOfficeDocumentType(QString::fromLatin1(yes), false)) << yes;
    for (const char* no : {".", "", "  ", ".doc", "odtx"})
        EXPECT_FALSE(IsOpenOfficeDocumentType(QString::fromLatin1(no), false)) << no;
}

TEST(OfficeHelpers, UnitsVersionsAndBmp)
{
    // 96 dpi: 3.7795 dots a millimetre; 100 pixels are 26.4585 mm
    EXPECT_EQ(DotsPerMm(96), 37795);
    EXPECT_EQ(PixelsToHmm(100, 96), 2646);
    // Fixed-point values carry four decimals: 2646 hundredths of a millimetre are 2.646 cm, held
    // as 26460.
    EXPECT_EQ(HmmToCm(2646), 26460);
    EXPECT_EQ(FixedText(HmmToCm(2646)), QStringLiteral("2.646"));
    EXPECT_EQ(HmmToPixels(2646, 96), 100);
    EXPECT_EQ(CmToHmm(26460), 2646);
    EXPECT_EQ(InchToHmm(FixedFromInt(1)), 2540);
    EXPECT_EQ(HmmToInch(2540), FixedFromInt(1));
    // Rounds to whole units with halves going away from zero: 2.5 gives 3, -2.5 gives -3, 2.4999
    // gives 2.
    EXPECT_EQ(FixedRound(25000), 30000);
    EXPECT_EQ(FixedRound(-25000), -30000);
    EXPECT_EQ(FixedRound(24999), 20000);
    EXPECT_EQ(FixedText(0), QStringLiteral("0"));
    // Zeros at the end are dropped, but small values keep all four decimals.
    EXPECT_EQ(FixedText(-5), QStringLiteral("-0.0005"));
    EXPECT_EQ(FixedText(120000), QStringLiteral("12"));

    uint32_t high = 0, low = 0;
    ParseFileVersion(QStringLiteral("1.2.3.4"), high, low);
    // Each word packs two parts, the first in the upper 16 bits: 1.2 gives 65538.
    EXPECT_EQ(high, (1u << 16) | 2u);
    EXPECT_EQ(low, (3u << 16) | 4u);
    // Commas separate the parts as well as dots do.
    EXPECT_EQ(CompareFileVersions(QStringLiteral("1,2,3,4"), QStringLiteral("1.2.3.4")), 0);
    EXPECT_GT(CompareFileVersions(QStringLiteral("3.1.0.0"), QStringLiteral("3.0.0.0")), 0);
    EXPECT_LT(CompareFileVersions(QStringLiteral("2.4.0.0"), QStringLiteral("3.0.0.0")), 0);
    // All four parts are required and each must be a number.
    try {
        ParseFileVersion(QStringLiteral("1.2.3"), high, low);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Incorrect file version: '1.2.3'"));
    }
    EXPECT_THROW(ParseFileVersion(QStringLiteral("1.x.3.4"), high, low), Exception);

    const QRegularExpression guid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(NewBracedGuidText()).hasMatch());
    EXPECT_NE(NewBracedGuidText(), NewBracedGuidText());

    QTemporaryDir dir;
    // Neither starting value is one that the file could give, so untouched variables would show.
    int32_t w = -1, h = -1;
    ReadBmpSize(WriteBmp(dir.filePath(QStringLiteral("a.bmp")), 640, -480), w, h);
    EXPECT_EQ(w, 640);
    // The sign is kept, so callers may get a negative height.
    EXPECT_EQ(h, -480);
    QFile other(dir.filePath(QStringLiteral("b.gif")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("GIF89a..............");
    other.close();
    // The variables still hold 640 and -480; a file of another kind must set them to 0, while a
    // missing file throws.
    ReadBmpSize(other.fileName(), w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_THROW(ReadBmpSize(dir.filePath(QStringLiteral("missing.bmp")), w, h), Exception);
}

}  // namespace odfparts_test
