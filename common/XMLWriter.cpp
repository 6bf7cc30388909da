/*
 * Turns calls for elements, texts and raw pieces into the bytes of an XML document, sent to a
 * caller's device or to a file that takes them only at Close. Begin or BeginFile comes first and
 * sets the stream, the encoding, the level and the list of open elements that the other methods
 * share. Names, values and texts go through Fit before they are escaped, then WriteLine indents
 * them, Encode turns them into bytes and WriteBytes puts them out. A refused text drops the
 * stream, the file and the list, so later writes raise until the writer is begun again.
 */
#include "common/XMLWriter.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/XmlChars.h"

#include <cerrno>
#include <exception>

// Tab and line ends go as references because a parser turns raw ones in an attribute value into
// blanks, and a raw carriage return in a text into a line feed. For example, a"b<c becomes
// a&quot;b&lt;c.
QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\t': out += QLatin1String("&#009;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString CDataEscape(const QString& text)
{
    QString body = text;
    // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>": the first section ends after "]]", the
    // second starts with ">", and a reader joins them back into the same text.
    body.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QLatin1String("<![CDATA[") + body + QLatin1String("]]>");
}

TXMLWriter::TXMLWriter() : m_lineEnd(QStringLiteral("\n")) {}

TXMLWriter::~TXMLWriter()
{
    // A writer left by an exception leaves the file as it was.
    if (std::uncaught_exceptions() > m_unwinding)
        m_file.reset();
    // The commit may raise, and an exception must not leave a destructor, so a failure here goes
    // unreported. A caller that has to know whether the file was written calls Close itself.
    try {
        Close();
    } catch (...) {
    }
}

namespace {
bool IsUtf8(const QString& encoding)
{
    return encoding.trimmed().isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}
}  // namespace

void TXMLWriter::Begin(QIODevice* stream, const QString& encoding, const QString& instruction)
{
    // Checked before any field changes, so a refused encoding leaves the writer's state as it was.
    if (!IsUtf8(encoding) && encoding.compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Не поддерживаемая кодировка: ") + encoding);
    m_stream = stream;
    m_encoding = encoding;
    m_level = 0;
    // The mark must be the first bytes of the document, so it goes out raw ahead of the
    // declaration. A blank encoding gets the mark too, but its declaration names no encoding.
    if (IsUtf8(encoding))
        WriteBytes(QByteArray("\xEF\xBB\xBF", 3));
    QString decl = QStringLiteral("<?xml version=\"1.0\"");
    if (!encoding.trimmed().isEmpty())
        decl += QStringLiteral(" encoding=\"") + encoding + u'"';
    decl += QStringLiteral("?>");
    WriteBytes(Encode(decl + m_lineEnd));
    if (!instruction.isEmpty())
        WriteBytes(Encode(QStringLiteral("<?") + Fit(instruction) + QStringLiteral("?>") + m_lineEnd));
    m_elements = std::make_unique<QStringList>();
}

void TXMLWriter::BeginFile(const QString& fileName, const QString& encoding, const QString& instruction)
{
    // Checked ahead of Begin's own check, so that a wrong encoding neither makes the new file nor
    // closes the document before it.
    if (!IsUtf8(encoding) && encoding.compare(QLatin1String("windows-1251"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Не поддерживаемая кодировка: ") + encoding);
    // Made before Close, so that if this raises, the earlier document is still open and can go on.
    auto file = std::make_unique<TWholeFile>(fileName);
    Close();
    m_file = std::move(file);
    // The count at the start is kept, not compared with zero: a writer begun while one exception
    // is already unwinding (count 1) still commits if the count is 1 at its end, and gives the
    // file up only at 2.
    m_unwinding = std::uncaught_exceptions();
    Begin(&m_file->Device(), encoding, instruction);
}

void TXMLWriter::Close()
{
    // The state is cleared before the commit, so a commit that raises leaves the writer closed and
    // a second Close does nothing. Elements still open get no end tags here; the caller closes
    // them first.
    std::unique_ptr<TWholeFile> file = std::move(m_file);
    m_stream = nullptr;
    m_elements.reset();
    if (file)
        file->Commit();
}

QString TXMLWriter::Fit(const QString& text)
{
    CheckHeld(text);
    if (IsUtf8(m_encoding))
        return text;
    QString missing;
    QString fitted = FitToCodePage(text, TCodePage::Cp1251, &missing);
    if (!missing.isEmpty())
        Refuse(NotInCodePageText(text, missing, m_encoding));
    return fitted;
}

void TXMLWriter::CheckHeld(const QString& text)
{
    if (const qsizetype at = XmlUnheldAt(text); at >= 0)
        Refuse(NotInXmlText(text, at));
}

QByteArray TXMLWriter::Encode(const QString& text)
{
    if (IsUtf8(m_encoding))
        return text.toUtf8();
    TCodePageText bytes = TextToCodePage(text, TCodePage::Cp1251);
    // Write brings its text here without Fit, so this is where its characters missing from
    // windows-1251 are refused. The message shows the text trimmed, without the indentation and
    // line end that WriteLine added.
    if (!bytes.Complete())
        Refuse(NotInCodePageText(text.trimmed(), bytes.Missing, m_encoding));
    return std::move(bytes.Bytes);
}

void TXMLWriter::Refuse(const QString& why)
{
    // A file so refused stays as it was, whatever the caller does next.
    m_file.reset();
    m_stream = nullptr;
    m_elements.reset();
    throw Exception(why);
}

void TXMLWriter::CheckOpen() const
{
    if (!m_stream)
        throw Exception(QStringLiteral("Поток XML не открыт"));
}

void TXMLWriter::WriteBytes(const QByteArray& bytes)
{
    CheckOpen();
    // For a file, m_stream only marks the writer as open; the bytes go through m_file.
    if (m_file) {
        m_file->Write(bytes);
        return;
    }
    // Cleared so that an error left by some earlier call is not given as the reason for this one.
    // A short write counts as a failure as well.
    errno = 0;
    if (m_stream->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Ошибка записи в поток: %1.")
                            .arg(DeviceFaultText(*m_stream, errno, QStringLiteral("поток не принял данные"))));
}

void TXMLWriter::WriteLine(const QString& text)
{
    WriteBytes(Encode(QString(m_level, u' ') + text + m_lineEnd));
}

// Gives the tag without its end, so that the caller adds ">" or " />". A name without a value gets
// an empty one: names a, b with the single value 1 give a="1" b="". Names are fitted but not
// escaped, so they must already be valid XML names.
QString TXMLWriter::StartTag(const QString& name, const QStringList& names, const QStringList& values)
{
    QString tag = u'<' + Fit(name);
    for (int i = 0; i < names.size(); ++i)
        tag += u' ' + Fit(names[i]) + QStringLiteral("=\"") + XmlEscape(Fit(values.value(i))) + u'"';
    return tag;
}

namespace {
void SplitAttributes(const QStringList& attributes, QStringList& names, QStringList& values)
{
    // Only the first "=" divides: "href=a=b" gives the name href and the value a=b. A line without
    // one is a name with an empty value, so both lists keep the same length.
    for (const QString& line : attributes) {
        const int eq = line.indexOf(u'=');
        names << (eq < 0 ? line : line.left(eq));
        values << (eq < 0 ? QString() : line.mid(eq + 1));
    }
}
}  // namespace

void TXMLWriter::OpenElement(const QString& name)
{
    OpenElementAttrs(name, {}, {});
}

void TXMLWriter::OpenElementAttrs(const QString& name, const QStringList& names, const QStringList& values)
{
    CheckOpen();
    WriteLine(StartTag(name, names, values) + u'>');
    // Recorded only after the tag is written: if the write raises, the element does not count as
    // open and the level stays. The name is stored fitted, so the end tag matches the start tag.
    m_elements->append(Fit(name));
    ++m_level;
}

void TXMLWriter::OpenElementList(const QString& name, const QStringList& attributes)
{
    QStringList names, values;
    SplitAttributes(attributes, names, values);
    OpenElementAttrs(name, names, values);
}

void TXMLWriter::EmptyElementAttrs(const QString& name, const QStringList& names, const QStringList& values)
{
    WriteLine(StartTag(name, names, values) + QStringLiteral(" />"));
}

void TXMLWriter::EmptyElementList(const QString& name, const QStringList& attributes)
{
    QStringList names, values;
    SplitAttributes(attributes, names, values);
    EmptyElementAttrs(name, names, values);
}

void TXMLWriter::TextElementAttrs(const QString& name, const QString& text, const QStringList& names,
                                  const QStringList& values)
{
    WriteLine(StartTag(name, names, values) + u'>' + XmlEscape(Fit(text)) + QStringLiteral("</") + Fit(name) + u'>');
}

void TXMLWriter::TextElementList(const QString& name, const QString& text, const QStringList& attributes)
{
    QStringList names, values;
    SplitAttributes(attributes, names, values);
    TextElementAttrs(name, text, names, values);
}

void TXMLWriter::CloseElement()
{
    CheckOpen();
    if (!m_elements || m_elements->isEmpty())
        throw Exception(QStringLiteral("Индекс списка вне границ (-1)"));
    // Lowered before writing so that the end tag stands under its start tag: opened at level 1,
    // content at 2, closed at 1. IncLevel and DecLevel calls in between must balance for this to
    // hold.
    DecLevel();
    WriteLine(QStringLiteral("</") + m_elements->takeLast() + u'>');
}

// The text gets a line of its own, so the indentation and the line end become part of the
// element's content. Where the content must be exact, TextElementAttrs keeps it on the line of its
// tags.
void TXMLWriter::WriteText(const QString& text)
{
    WriteLine(XmlEscape(Fit(text)));
}

void TXMLWriter::WriteCData(const QString& text)
{
    WriteLine(CDataEscape(Fit(text)));
}

// Markup in the text goes out as markup, since nothing is escaped, and neither the level nor the
// list of open elements changes.
void TXMLWriter::Write(const QString& text)
{
    CheckHeld(text);
    WriteBytes(Encode(text));
}

void TXMLWriter::WriteLineEnd()
{
    WriteBytes(Encode(m_lineEnd));
}
