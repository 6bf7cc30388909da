/*
 * Builds a .docx from strings and flattens the main part of one back into a short line that a test
 * can compare. Markup is put together from the inside out: runs from R or Field go into P or the
 * cells of Table, the pieces are joined, and WriteDocx wraps and packs them through WriteZip of
 * OdtTestUtil.h. Plain text is escaped once, where it enters a run or an attribute; the outer
 * layers pass markup on as it is. TextOf goes the other way by text replacement, not parsing, so
 * it knows just the tag spellings it lists.
 */
#pragma once
// Small Word documents made in the test: paragraphs, form fields holding a
// marker as their shown text, tables, document variables; and the text of
// a filled document read back.
#include "OdtTestUtil.h"

#include "printforms/ZipArchive.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace docx {

// Covers the ampersand, both angle brackets and the double quote, so the result fits element text
// and the double-quoted attributes below. Escape a text once: a second pass would make the
// entities themselves show up as text.
inline QString Esc(const QString& text) { return text.toHtmlEscaped(); }

// Takes plain text, so markup passed here is shown as characters instead of taking effect.
inline QString R(const QString& text)
{
    // Without xml:space="preserve" Word may drop spaces at the ends of the text, and neighbouring
    // runs would lose the gap between their words.
    return QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + Esc(text) +
           QStringLiteral("</w:t></w:r>");
}

// A text form field named as the tool names them, the marker its text.
inline QString Field(const QString& marker)
{
    // The runs must keep this order: begin, instruction, separate, shown result, end. The marker
    // goes in twice, as the default value in an attribute and as the result; TextOf drops the
    // first along with its tag, so P(Field("M")) reads back as "M|".
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"tvsqlTextField\"/>"
                          "<w:enabled/><w:textInput><w:default w:val=\"") +
           Esc(marker) +
           QStringLiteral("\"/></w:textInput></w:ffData></w:fldChar></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                          "<w:r><w:rPr><w:i/></w:rPr><w:t>") +
           Esc(marker) + QStringLiteral("</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
}

// Expects run markup and does not escape it; an empty string still makes a paragraph, read back as
// a lone "|".
inline QString P(const QString& inner) { return QStringLiteral("<w:p>") + inner + QStringLiteral("</w:p>"); }

// Each cell is run markup and gets its single paragraph here, so passing the result of P would
// nest one paragraph in another. A row of R("a") and R("b") reads back as "a|b|".
inline QString Table(const std::vector<QStringList>& rows)
{
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>");
    for (const QStringList& row : rows) {
        xml += QStringLiteral("<w:tr>");
        for (const QString& cell : row)
            xml += QStringLiteral("<w:tc><w:p>") + cell + QStringLiteral("</w:p></w:tc>");
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// The body may use the prefixes w and r, the two declared here. The section properties come after
// it because the schema wants them as the last child of w:body.
inline QByteArray DocumentXml(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>") +
            body + QStringLiteral("<w:sectPr/></w:body></w:document>"))
        .toUtf8();
}

inline QByteArray SettingsXml(const std::vector<std::pair<QString, QString>>& vars)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<w:zoom w:percent=\"100\"/>");
    // With no variables the element is left out, not written empty. When present it stands between
    // zoom and rsids, as the settings schema fixes the order of the children.
    if (!vars.empty()) {
        xml += QStringLiteral("<w:docVars>");
        for (const auto& [name, value] : vars)
            xml += QStringLiteral("<w:docVar w:name=\"") + Esc(name) + QStringLiteral("\" w:val=\"") + Esc(value) +
                   QStringLiteral("\"/>");
        xml += QStringLiteral("</w:docVars>");
    }
    return (xml + QStringLiteral("<w:rsids/></w:settings>")).toUtf8();
}

inline void WriteDocx(const QString& path, const QString& body, const std::vector<std::pair<QString, QString>>& vars = {})
{
    // A reader finds the parts step by step: the package relationships name word/document.xml,
    // whose own relationships name settings.xml, relative to word/. Renaming a part means changing
    // its entry, its relationship and its content type together. The settings part is written even
    // without variables, since the other parts refer to it.
    WriteZip(path,
             {{QStringLiteral("[Content_Types].xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
               "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
               "<Override PartName=\"/word/settings.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/></Types>"},
              {QStringLiteral("_rels/.rels"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
               "Target=\"word/document.xml\"/></Relationships>"},
              {QStringLiteral("word/_rels/document.xml.rels"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
               "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
               "Target=\"settings.xml\"/></Relationships>"},
              {QStringLiteral("word/document.xml"), DocumentXml(body)},
              {QStringLiteral("word/settings.xml"), SettingsXml(vars)}});
}

// Paragraphs end with "|", a line break is "/", a picture "[рис]"; the
// rest of the markup goes.
inline QString TextOf(const QString& document)
{
    QString xml = QString::fromUtf8(ReadArchiveEntry(document, QStringLiteral("word/document.xml")));
    // Cuts off the XML declaration and the root tag; the line break after the declaration is not
    // markup and would otherwise stay in the result.
    xml = xml.mid(xml.indexOf(QLatin1String("<w:body")));
    xml.replace(QStringLiteral("</w:p>"), QStringLiteral("|"));
    // The short form of an empty paragraph has no end tag for the step above to match, yet it
    // counts as a paragraph too.
    xml.replace(QStringLiteral("<w:p/>"), QStringLiteral("|"));
    xml.replace(QStringLiteral("<w:br/>"), QStringLiteral("/"));
    // The lazy match stops at the nearest end tag, so two pictures give two marks and the text
    // between them survives.
    xml.replace(QRegularExpression(QStringLiteral("<w:drawing>.*?</w:drawing>")), QStringLiteral("[рис]"));
    // The field instruction is element text, so it has to go together with its tags; the next step
    // alone would leave " FORMTEXT " before the marker.
    xml.remove(QRegularExpression(QStringLiteral("<w:instrText[^>]*>[^<]*</w:instrText>")));
    // Tags go while entities are still escaped, so angle brackets belonging to the text are not
    // taken for markup.
    xml.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    xml.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    xml.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    xml.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand comes last: text that literally reads "&lt;" is stored as "&amp;lt;", and
    // decoding the ampersand first would turn it into "<".
    xml.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return xml;
}

}  // namespace docx
