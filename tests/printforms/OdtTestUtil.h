/*
 * Builds .odt files from strings and offers two aids for checking XML: a parser's verdict on some
 * bytes and a set of forbidden characters to try. OdtRow and OdtPlaceholder make fragments,
 * OdtContent and OdtMeta wrap fragments into whole parts, and WriteOdt hands the parts to WriteZip
 * in the order the format needs. WriteZip treats just one entry name specially, so the Word
 * helpers in DocxTestUtil.h use it as well. Markup from the caller goes in unescaped, apart from
 * the marker of OdtPlaceholder.
 */
#pragma once
// Small OpenOffice Writer documents made in the test: a zip with the
// "mimetype" entry first and stored, a content part and a meta part.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// What an XML parser (expat, as office programs are as strict) says of the
// bytes read to the end; empty when they are a document.
inline QString XmlParseFault(const QByteArray& xml)
{
    // XML_Parser is itself a pointer type, hence remove_pointer; the deleter frees the parser on
    // both returns. A null encoding leaves the choice to the document's own declaration. A parser
    // made this way does not process namespaces, so an undeclared prefix is not reported.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    // The bytes go in as one final piece, so a document that breaks off early is a fault, and so
    // is empty input.
    if (XML_Parse(parser.get(), xml.constData(), int(xml.size()), XML_TRUE) == XML_STATUS_OK)
        return QString();
    return QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser.get())));
}

// The characters XML cannot hold, one of each kind.
inline std::vector<std::pair<const char*, QChar>> CharactersXmlCannotHold()
{
    // Each QChar is one UTF-16 unit. The two surrogates are forbidden only while alone: D834
    // followed directly by DD1E is the valid character U+1D11E, so a test must not put them side
    // by side in that order.
    return {{"a control character", QChar(0x01)}, {"a vertical tab", QChar(0x0B)}, {"U+FFFE", QChar(0xFFFE)},
            {"U+FFFF", QChar(0xFFFF)},           {"a lone high surrogate", QChar(0xD834)},
            {"a lone low surrogate", QChar(0xDD1E)}};
}

// Entries land in the archive in the order given. The ASSERT macros need a void function and
// return from this one alone, so after a failure the caller runs on with the test marked as
// failed.
inline void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    int error = 0;
    // An archive already at this path is replaced, not added to.
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // The final 0 leaves the bytes owned by the caller. libzip reads them only in zip_close,
        // so the entries must stay alive until then; here they do, being held by the reference
        // parameter.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Without the overwrite flag a repeated entry name is refused with a negative index, which
        // the next check catches.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // OpenDocument wants this entry uncompressed so that the file type can be read at a fixed
        // place near the start; placing it first is up to the caller.
        if (name == QLatin1String("mimetype"))
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written out here, so write errors surface at this call.
    ASSERT_EQ(zip_close(archive), 0);
}

// The argument is ready markup placed inside office:meta, where the office and meta prefixes are
// available; an empty string leaves that element empty.
inline QByteArray OdtMeta(const QString& userFields)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.2\">"
                           "<office:meta>") +
            userFields + QStringLiteral("</office:meta></office:document-meta>"))
        .toUtf8();
}

// The body is markup and may use any prefix declared below. Table rows from OdtRow need a
// table:table element around them, which the caller supplies.
inline QByteArray OdtContent(const QString& body)
{
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" "
                "office:version=\"1.2\"><office:automatic-styles></office:automatic-styles>"
                "<office:body><office:text>") +
            body + QStringLiteral("</office:text></office:body></office:document-content>"))
        .toUtf8();
}

// Lists the package itself and its two XML parts, so a part added in WriteOdt needs an entry here.
// The media type of "/" must match the text of the mimetype entry.
inline QByteArray OdtManifest()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>");
}

inline void WriteOdt(const QString& path, const QString& body, const QString& userFields = QString())
{
    // The mimetype entry must stay first, as WriteZip keeps this order.
    WriteZip(path, {{QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text")},
                    {QStringLiteral("content.xml"), OdtContent(body)},
                    {QStringLiteral("meta.xml"), OdtMeta(userFields)},
                    {QStringLiteral("META-INF/manifest.xml"), OdtManifest()}});
}

// A placeholder field whose shown text is the marker between angle brackets.
inline QString OdtPlaceholder(const QString& marker)
{
    // The brackets are written as entities and the marker is escaped between them, so the marker
    // A&B is shown as <A&B>.
    return QStringLiteral("<text:placeholder text:placeholder-type=\"text\">&lt;") + marker.toHtmlEscaped() +
           QStringLiteral("&gt;</text:placeholder>");
}

// A table row of one paragraph a cell.
inline QString OdtRow(const QStringList& cells)
{
    // Cells are markup, so a placeholder can stand in one, while plain text with special
    // characters must be escaped beforehand.
    QString row = QStringLiteral("<table:table-row>");
    for (const QString& c : cells)
        row += QStringLiteral("<table:table-cell><text:p>") + c + QStringLiteral("</text:p></table:table-cell>");
    return row + QStringLiteral("</table:table-row>");
}
