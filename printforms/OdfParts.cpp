/*
 * Reads and rewrites the XML parts of an unpacked OpenDocument file with expat: user-defined
 * properties are loaded from or replaced in the meta part, and the content part is copied with its
 * markers replaced. The content goes through a state machine in TODFContentParser, whose state
 * lives in the TODFContent it points to. Ordinary markup is echoed to the output, marker text is
 * captured and handed to Handlers, and the template row of a marked table is recorded instead of
 * written. When that row ends, ExpandTemplateRow parses it a second time in row mode and writes it
 * once per data row. A marker for a table has to come before the table it fills.
 */
#include "printforms/OdfParts.h"

#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "platform/XmlChars.h"
#include "printforms/OfficeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <expat.h>

#include <exception>
#include <utility>
#include <memory>

namespace {

const QString MarkerStart = QStringLiteral("tvsql\u00BB");
const QString FmlTablePrefix = QStringLiteral("tvsql\u00BBFmlTable");
const QString ImagePrefix = QStringLiteral("tvsql\u00BBImage");
// Only eight characters are compared, so this is "tvsql»Fm". Table formulas ("tvsql»FmlTable")
// match it too and are told apart by FmlTablePrefix when the marker ends.
const QString FmlFirst8 = QStringLiteral("tvsql\u00BBFml").left(8);
const QString TableFirst8 = QStringLiteral("tvsql\u00BBTable").left(8);

// XML_Parser is itself a pointer type, so the smart pointer is declared over what it points to,
// and the parser is freed on exceptions as well.
struct TParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using TParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, TParserFree>;

QByteArray ReadFileBytes(const QString& path)
{
    return ReadDocumentFile(path);
}

// The text is expat's own message followed by the line at which parsing stopped.
[[noreturn]] void RaiseParseError(XML_Parser parser)
{
    throw Exception(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))) + QStringLiteral(" на строке ") +
                    QString::number(qulonglong(XML_GetCurrentLineNumber(parser))) + QLatin1Char('\n'));
}

// The whole text in one call: a marker is never cut by a block boundary.
// An exception of a handler stops the parser and is raised here.
void RunParser(XML_Parser parser, const QByteArray& xml, std::exception_ptr& fault)
{
    const XML_Status status = XML_Parse(parser, xml.constData(), int(xml.size()), XML_TRUE);
    // The stored exception is looked at first: a parser stopped by a handler also reports an error
    // status, and its "aborted" message would hide the real cause.
    if (fault)
        std::rethrow_exception(fault);
    if (status != XML_STATUS_OK)
        RaiseParseError(parser);
}

// Expat passes attributes as a null-terminated array of alternating names and values, hence the
// step of two. The values arrive with their entities already decoded, so they are escaped again.
// An empty element comes back as a start and an end tag, because expat reports both.
void AppendStartTag(QByteArray& out, const char* name, const char** attributes)
{
    out += '<';
    out += name;
    for (int i = 0; attributes[i]; i += 2) {
        out += ' ';
        out += attributes[i];
        out += "=\"";
        out += EscapeXmlText(QByteArray(attributes[i + 1]));
        out += '"';
    }
    out += '>';
}

void AppendEndTag(QByteArray& out, const char* name)
{
    out += "</";
    out += name;
    out += '>';
}

// Each pair brings its own leading space, so the result can follow an element name directly.
QByteArray Attributes(std::initializer_list<std::pair<const char*, QString>> pairs)
{
    QByteArray out;
    for (const auto& [name, value] : pairs) {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeXmlUtf8(value);
        out += '"';
    }
    return out;
}

// The name given here is the one that MakeImageFrame writes into draw:style-name; the two must
// agree for a frame to find its style.
QByteArray ImageStyleText(const QString& name)
{
    QByteArray out = "\n<style:style" +
                     Attributes({{"style:name", name},
                                 {"style:family", QStringLiteral("graphic")},
                                 {"style:parent-style-name", QStringLiteral("Graphics")}}) +
                     ">\n<style:graphic-properties" +
                     Attributes({{"style:horizontal-pos", QStringLiteral("left")},
                                 {"style:horizontal-rel", QStringLiteral("paragraph")},
                                 {"style:mirror", QStringLiteral("none")},
                                 {"fo:clip", QStringLiteral("rect(0cm, 0cm, 0cm, 0cm)")},
                                 {"draw:luminance", QStringLiteral("0%")},
                                 {"draw:contrast", QStringLiteral("0%")},
                                 {"draw:red", QStringLiteral("0%")},
                                 {"draw:green", QStringLiteral("0%")},
                                 {"draw:blue", QStringLiteral("0%")},
                                 {"draw:gamma", QStringLiteral("100%")},
                                 {"draw:color-inversion", QStringLiteral("false")},
                                 {"draw:image-opacity", QStringLiteral("100%")},
                                 {"draw:color-mode", QStringLiteral("standard")}}) +
                     "/>\n</style:style>\n";
    return out;
}

}  // namespace

namespace {

// Working on single bytes is sound for UTF-8: the four characters replaced are ASCII, and the
// bytes of longer characters are all 0x80 or above. Quotes are replaced too, so one function
// serves both text and attribute values.
QByteArray Escaped(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace

QByteArray EscapeXmlText(const QByteArray& text)
{
    // Plain ASCII needs no look past its bytes; the rest is looked at as
    // characters (U+FFFE is three bytes).
    for (const char c : text)
        if (uchar(c) >= 0x80 || (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            // The check covers the whole text at once, so the first suspicious byte is enough to
            // end the loop.
            CheckXmlHolds(QString::fromUtf8(text));
            break;
        }
    return Escaped(text);
}

QByteArray EscapeXmlUtf8(const QString& text)
{
    // Looked at before it is UTF-8, which has no half of a surrogate pair.
    CheckXmlHolds(text);
    return Escaped(text.toUtf8());
}

QString EscapeXmlText(const QString& text) { return QString::fromUtf8(EscapeXmlUtf8(text)); }

// ---------------------------------------------------------------- meta

namespace {

// Shared by the three handlers of one load through expat's user data pointer.
struct TMetaState {
    std::map<QString, QString>* Target = nullptr;
    bool Collecting = false;
    QString Name;
    QByteArray Value;
};

// Element names are compared with their prefix, since the parser is created without namespace
// processing. A property without meta:name is stored under the empty name.
void XMLCALL MetaStart(void* data, const char* name, const char** attributes)
{
    auto* state = static_cast<TMetaState*>(data);
    if (qstrcmp(name, "meta:user-defined") != 0)
        return;
    state->Collecting = true;
    state->Name.clear();
    for (int i = 0; attributes[i]; i += 2)
        if (qstrcmp(attributes[i], "meta:name") == 0)
            state->Name = QString::fromUtf8(attributes[i + 1]);
}

// A name that occurs twice keeps its last value. Value is emptied here and collected only inside a
// property, so the next property starts with none.
void XMLCALL MetaEnd(void* data, const char* name)
{
    auto* state = static_cast<TMetaState*>(data);
    if (qstrcmp(name, "meta:user-defined") != 0)
        return;
    state->Collecting = false;
    (*state->Target)[state->Name] = QString::fromUtf8(state->Value);
    state->Name.clear();
    state->Value.clear();
}

// Expat may deliver one run of text in several calls, for instance around an entity, so the pieces
// are appended.
void XMLCALL MetaText(void* data, const XML_Char* text, int length)
{
    auto* state = static_cast<TMetaState*>(data);
    if (state->Collecting)
        state->Value.append(text, length);
}

}  // namespace

void TODFMeta::Load(const QString& path) { LoadBytes(ReadFileBytes(path)); }

// Entries already in m_target stay unless the part holds the same name: a second load adds to the
// first.
void TODFMeta::LoadBytes(const QByteArray& xml)
{
    TMetaState state;
    state.Target = &m_target;
    TParserPtr parser(XML_ParserCreate(nullptr));
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), MetaStart, MetaEnd);
    XML_SetCharacterDataHandler(parser.get(), MetaText);
    std::exception_ptr fault;
    RunParser(parser.get(), xml, fault);
}

namespace {

// A copy of "meta.xml" in which one user-defined property is replaced.
struct TMetaWriter {
    QByteArray Out;
    QByteArray Name;
    QByteArray Element;
    // Depth inside the element being left out: 1 in the replaced property itself, 2 in a child of
    // it, and 0 when copying.
    int Skipping = 0;
    bool Written = false;
};

// The first property with the wanted name gives way to Element, and further ones with that name
// are dropped, so the result holds it once. While skipping, nested elements only raise the depth,
// so that MetaWriteEnd can tell which end tag closes the property.
void XMLCALL MetaWriteStart(void* data, const char* name, const char** attributes)
{
    auto* w = static_cast<TMetaWriter*>(data);
    if (w->Skipping) {
        ++w->Skipping;
        return;
    }
    if (qstrcmp(name, "meta:user-defined") == 0) {
        for (int i = 0; attributes[i]; i += 2)
            if (qstrcmp(attributes[i], "meta:name") == 0 && w->Name == attributes[i + 1]) {
                w->Skipping = 1;
                if (!w->Written) {
                    w->Out += w->Element;
                    w->Written = true;
                }
                return;
            }
    }
    AppendStartTag(w->Out, name, attributes);
}

void XMLCALL MetaWriteEnd(void* data, const char* name)
{
    auto* w = static_cast<TMetaWriter*>(data);
    if (w->Skipping) {
        // The end tag of the skipped property takes the depth from 1 to 0 and is itself not
        // copied, since Element already carries its own.
        --w->Skipping;
        return;
    }
    // No property had the name, so it is added as the last child of office:meta, before the end
    // tag goes out.
    if (qstrcmp(name, "office:meta") == 0 && !w->Written) {
        w->Out += w->Element;
        w->Written = true;
    }
    AppendEndTag(w->Out, name);
}

void XMLCALL MetaWriteText(void* data, const XML_Char* text, int length)
{
    auto* w = static_cast<TMetaWriter*>(data);
    if (!w->Skipping)
        w->Out += EscapeXmlText(QByteArray(text, length));
}

// What has no handler of its own, such as the XML declaration and comments, arrives here as raw
// source text and must not be escaped.
void XMLCALL MetaWriteDefault(void* data, const XML_Char* text, int length)
{
    auto* w = static_cast<TMetaWriter*>(data);
    if (!w->Skipping)
        w->Out.append(text, length);
}

}  // namespace

// The new part is built in memory and written only after parsing succeeded and the property found
// its place; a parse error or a missing office:meta leaves the file as it was.
void WriteMetaUserField(const QString& path, const QString& name, const QString& value)
{
    TMetaWriter writer;
    writer.Name = name.toUtf8();
    writer.Element = "<meta:user-defined" + Attributes({{"meta:name", name}}) + ">" +
                     EscapeXmlUtf8(value) + "</meta:user-defined>";
    TParserPtr parser(XML_ParserCreate(nullptr));
    XML_SetUserData(parser.get(), &writer);
    XML_SetElementHandler(parser.get(), MetaWriteStart, MetaWriteEnd);
    XML_SetCharacterDataHandler(parser.get(), MetaWriteText);
    XML_SetDefaultHandler(parser.get(), MetaWriteDefault);
    std::exception_ptr fault;
    RunParser(parser.get(), ReadFileBytes(path), fault);
    if (!writer.Written)
        throw Exception(QStringLiteral("В файле '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("' нет раздела office:meta"));
    WriteFileWhole(path, writer.Out);
}

// ---------------------------------------------------------------- frames

bool MakeImageFrame(QString& text, const QString& styleName)
{
    if (text.isEmpty())
        return false;
    int32_t width = 0;
    int32_t height = 0;
    try {
        ReadBmpSize(text, width, height);
    } catch (const Exception&) {
        // A picture whose size cannot be read still gets its frame, with a width and height
        // computed from zero.
        width = height = 0;
    }
    const QString w = FixedText(PixelsXToCm(width)) + QStringLiteral("cm");
    // A BMP stored top-down has a negative height; its absolute value is the size on the page.
    const QString h = FixedText(PixelsYToCm(height < 0 ? -height : height)) + QStringLiteral("cm");
    // The link uses only the file name: "C:/tmp/a.bmp" becomes "Pictures/a.bmp", so the picture
    // has to be in the document's Pictures folder under the same name.
    const QByteArray frame = "\n<draw:frame" +
                             Attributes({{"draw:style-name", styleName},
                                         {"text:anchor-type", QStringLiteral("paragraph")},
                                         {"svg:width", w},
                                         {"svg:height", h},
                                         {"draw:z-index", QStringLiteral("0")}}) +
                             ">\n<draw:image" +
                             Attributes({{"xlink:href", QStringLiteral("Pictures/") + QFileInfo(text).fileName()},
                                         {"xlink:type", QStringLiteral("simple")},
                                         {"xlink:show", QStringLiteral("embed")},
                                         {"xlink:actuate", QStringLiteral("onLoad")}}) +
                             "/>\n</draw:frame>\n";
    text = QString::fromUtf8(frame);
    return true;
}

// ---------------------------------------------------------------- content

struct TODFContentParser {
    TODFContent* C;
    XML_Parser Parser = nullptr;
    std::exception_ptr Fault;

    // Where ordinary markup goes: into the paragraph held back while buffering, else straight to
    // the output. It must be asked again after m_buffering changes.
    QByteArray& Out() { return C->m_buffering ? C->m_paragraph : *C->m_output; }

    // No C++ exception may pass through expat's C code, so it is kept in Fault for RunParser to
    // raise again. Expat can still make some calls after being stopped; these are ignored, so the
    // first exception is the one reported.
    template <class F>
    static void Guard(void* data, F body)
    {
        auto* p = static_cast<TODFContentParser*>(data);
        if (p->Fault)
            return;
        try {
            body(*p);
        } catch (...) {
            p->Fault = std::current_exception();
            XML_StopParser(p->Parser, XML_FALSE);
        }
    }

    static void XMLCALL Start(void* data, const char* name, const char** attributes)
    {
        Guard(data, [&](TODFContentParser& p) { p.OnStart(name, attributes); });
    }
    static void XMLCALL End(void* data, const char* name)
    {
        Guard(data, [&](TODFContentParser& p) { p.OnEnd(name); });
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        Guard(data, [&](TODFContentParser& p) { p.OnText(QByteArray(text, length)); });
    }
    static void XMLCALL Default(void* data, const XML_Char* text, int length)
    {
        Guard(data, [&](TODFContentParser& p) {
            if (p.C->m_suppressing)
                return;
            // In the template row raw text is recorded along with the row, not written out.
            if (p.C->m_tableState == 3)
                p.C->m_templateRowText.append(text, length);
            else
                p.Out().append(text, length);
        });
    }

    void OnStart(const char* name, const char** attributes)
    {
        TODFContent& c = *C;
        QByteArray style;
        bool handled = false;
        // The style is put right after the opening tag of the automatic styles. These come before
        // the document body, so the style name is known when the first picture is met.
        if (qstrcmp(name, "office:automatic-styles") == 0) {
            c.m_imageStyle = QStringLiteral("tvsqlImage_") + NewBracedGuidText();
            style = ImageStyleText(c.m_imageStyle);
        }
        // A paragraph outside a table being filled is held back until its end, because a table
        // marker inside it removes it whole. Paragraphs can nest, for example through a text
        // frame, so the depth is counted and only the outermost end releases the buffer.
        if (qstrcmp(name, "text:p") == 0 && !c.m_rowMode) {
            if (c.m_buffering)
                ++c.m_bufferDepth;
            else if (c.m_tableState == 0) {
                c.m_buffering = true;
                c.m_bufferDepth = 1;
            }
        }
        // From here to the end of the marker its tags are left out and its text is captured. For a
        // field mark that stretch runs from fieldmark-start up to the separate fieldmark-end
        // element.
        if (qstrcmp(name, "field:fieldmark-start") == 0 || qstrcmp(name, "text:text-input") == 0 ||
            qstrcmp(name, "text:placeholder") == 0) {
            c.m_capturing = true;
            c.m_suppressing = true;
        } else if (qstrcmp(name, "field:fieldmark-end") == 0) {
            handled = true;
        }
        // Cells are numbered from 1 within a row, since the count is set back to 0 when a row
        // starts. Covered cells of a merged range have another element name and are not counted.
        if (qstrcmp(name, "table:table-cell") == 0)
            ++c.m_cell;
        if (c.m_tableMode) {
            // States: 0 waits for the table, 1 is between rows, 2 is in a row before the template
            // row, 3 records the template row, 4 covers the rows after it. With template row 2,
            // row 1 is copied in state 2, row 2 is recorded in state 3, and row 3 enters state 4,
            // which lasts until the table ends.
            switch (c.m_tableState) {
            case 0:
                if (qstrcmp(name, "table:table") == 0) {
                    c.m_tableState = 1;
                    c.m_rowNumber = 0;
                }
                break;
            case 1:
                if (qstrcmp(name, "table:table-row") == 0) {
                    c.m_cell = 0;
                    ++c.m_rowNumber;
                    c.m_templateRowText.clear();
                    if (c.m_rowNumber < c.m_templateRow) {
                        c.m_tableState = 2;
                    } else if (c.m_rowNumber == c.m_templateRow) {
                        c.m_tableState = 3;
                        AppendStartTag(c.m_templateRowText, name, attributes);
                        handled = true;
                    } else {
                        c.m_tableState = 4;
                        // Called once per table, before any marker of the footer rows is handled;
                        // later rows stay in state 4 and do not come here.
                        if (c.Handlers.OnFooterStart)
                            c.Handlers.OnFooterStart();
                    }
                }
                break;
            case 3:
                // Marker elements are recorded with their tags too, although suppressing is on, so
                // that the second parse finds them again.
                AppendStartTag(c.m_templateRowText, name, attributes);
                handled = true;
                break;
            case 4:
                if (qstrcmp(name, "table:table-row") == 0)
                    c.m_cell = 0;
                break;
            default:
                break;
            }
        }
        if (handled || c.m_suppressing)
            return;
        QByteArray& out = Out();
        AppendStartTag(out, name, attributes);
        out += style;
    }

    void OnText(const QByteArray& text)
    {
        TODFContent& c = *C;
        // Checked before capturing: a marker in the template row is stored as plain text here and
        // gets its value only in row mode, once per data row.
        if (c.m_tableState == 3) {
            c.m_templateRowText += EscapeXmlText(text);
            return;
        }
        if (!c.m_capturing) {
            Out() += EscapeXmlText(text);
            return;
        }
        const QString piece = QString::fromUtf8(text);
        // The kind is decided by a piece that begins with a known prefix; later pieces of the same
        // marker are simply added. A marker containing an escaped ">" arrives in more than one
        // piece, for example.
        if (c.m_markerKind == 0) {
            if (piece.left(8) == FmlFirst8 || piece.startsWith(ImagePrefix)) {
                c.m_markerKind = 1;
            } else if (piece.left(8) == TableFirst8) {
                c.m_markerKind = 2;
                // The paragraph holding the table marker disappears with everything else in it.
                if (c.m_buffering)
                    c.m_dropParagraph = true;
            }
        }
        if (c.m_markerKind != 0)
            c.m_marker += piece;
    }

    // A frame is finished markup and goes out unchanged; any other value is plain text and is
    // escaped.
    void Emit(const QString& value, bool frame)
    {
        if (value.isEmpty())
            return;
        Out() += frame ? value.toUtf8() : EscapeXmlUtf8(value);
    }

    void OnEnd(const char* name)
    {
        TODFContent& c = *C;
        bool handled = false;
        bool captured = false;
        const bool input = qstrcmp(name, "text:text-input") == 0 || qstrcmp(name, "text:placeholder") == 0;
        if (input || qstrcmp(name, "field:fieldmark-end") == 0) {
            captured = c.m_markerKind != 0;
            // One closing ">" is cut from input fields and placeholders: "tvsql»Image1>" becomes
            // "tvsql»Image1". Field marks keep their text as it is.
            if (input && captured && c.m_marker.endsWith(QLatin1Char('>')))
                c.m_marker.chop(1);
            c.m_capturing = false;
            c.m_suppressing = false;
            handled = true;
            if (c.m_markerKind == 2) {
                // a row being repeated fills no table of its own
                if (c.m_rowMode) {
                    c.m_marker.clear();
                    c.m_markerKind = 0;
                } else {
                    c.BeginTable();
                }
                // The table marker is used up here; clearing the flag keeps it out of the branch
                // below that replaces markers by values.
                captured = false;
            }
        } else if (qstrcmp(name, "field:fieldmark-start") == 0) {
            handled = true;
        }
        // The depth is lowered only for the end of a text:p while buffering; the order of the
        // conditions matters for that.
        if (c.m_buffering && qstrcmp(name, "text:p") == 0 && --c.m_bufferDepth == 0) {
            // Switched off before the end tag is written, so that the tag follows the released
            // paragraph in the output. For a dropped paragraph the tag is left out, as its start
            // tag went with the buffer.
            c.m_buffering = false;
            if (c.m_dropParagraph) {
                c.m_dropParagraph = false;
                handled = true;
            } else {
                *c.m_output += c.m_paragraph;
            }
            c.m_paragraph.clear();
        }
        if (captured && c.m_markerKind == 1) {
            // A table formula is only reported to the handler and leaves no text in the document.
            if (c.m_marker.startsWith(FmlTablePrefix)) {
                if (c.Handlers.OnTableFormula)
                    c.Handlers.OnTableFormula(c.m_marker);
            } else {
                const bool image = c.m_marker.startsWith(ImagePrefix);
                // The handler replaces the value in place; a formula marker without a handler is
                // written out as its own text.
                QString value = c.m_marker;
                if (c.m_recording) {
                    // While the row is being recorded, the markup gathered since the last marker
                    // is moved out together with this marker, leaving the output empty for the
                    // next piece. The emptied value makes the lines below write nothing.
                    c.m_recording->push_back({std::exchange(*c.m_output, QByteArray()), value, c.m_cell, image});
                    value.clear();
                } else if (c.m_rowMode) {
                    if (c.Handlers.OnRowField)
                        c.Handlers.OnRowField(value, c.m_cell);
                } else if (c.m_tableState == 4) {
                    if (c.Handlers.OnFooterField)
                        c.Handlers.OnFooterField(value, c.m_cell);
                } else if (c.Handlers.OnField) {
                    c.Handlers.OnField(value);
                }
                const bool frame = image && MakeImageFrame(value, c.m_imageStyle);
                Emit(value, frame);
            }
            c.m_marker.clear();
            c.m_markerKind = 0;
            handled = true;
        } else if (c.m_tableMode) {
            switch (c.m_tableState) {
            case 1:
                // The table ended with no row after the template row, so neither OnFooterStart nor
                // OnTableClose is called for it.
                if (qstrcmp(name, "table:table") == 0) {
                    c.m_tableState = 0;
                    c.m_tableMode = false;
                }
                break;
            case 2:
                if (qstrcmp(name, "table:table-row") == 0)
                    c.m_tableState = 1;
                break;
            case 3:
                // The end tag is added before the row is expanded, since the second parse needs a
                // complete element.
                AppendEndTag(c.m_templateRowText, name);
                handled = true;
                if (qstrcmp(name, "table:table-row") == 0) {
                    // The table is opened only now, with the template row complete, then the rows
                    // are written and then reported done. OnTableFormula calls for formulas placed
                    // before the table have already been made by this point.
                    if (c.Handlers.OnTableOpen)
                        c.Handlers.OnTableOpen(c.m_tableMarker);
                    c.m_tableState = 1;
                    c.ExpandTemplateRow();
                    if (c.Handlers.OnRowsDone)
                        c.Handlers.OnRowsDone(c.m_tableMarker);
                }
                break;
            case 4:
                if (qstrcmp(name, "table:table") == 0) {
                    c.m_tableState = 0;
                    c.m_tableMode = false;
                    if (c.Handlers.OnTableClose)
                        c.Handlers.OnTableClose();
                }
                break;
            default:
                break;
            }
        }
        if (handled || c.m_suppressing)
            return;
        AppendEndTag(Out(), name);
    }
};

void TODFContent::Parse(const QByteArray& xml, QByteArray* output)
{
    m_output = output;
    TParserPtr parser(XML_ParserCreate(nullptr));
    TODFContentParser state{this, parser.get(), nullptr};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), TODFContentParser::Start, TODFContentParser::End);
    XML_SetCharacterDataHandler(parser.get(), TODFContentParser::Text);
    // In row mode there is no default handler, so comments inside the template row are not carried
    // into the repeated rows.
    if (!m_rowMode)
        XML_SetDefaultHandler(parser.get(), TODFContentParser::Default);
    RunParser(parser.get(), xml, state.Fault);
}

QByteArray TODFContent::ProcessBytes(const QByteArray& xml)
{
    QByteArray out;
    // Room for a quarter more than the source, as values and repeated rows usually lengthen it:
    // 400000 bytes reserve 500000. The output can still grow past that.
    out.reserve(xml.size() + xml.size() / 4);
    Parse(xml, &out);
    return out;
}

// The source is read whole before the target is written, so both may be the same path.
void TODFContent::Process(const QString& source, const QString& target)
{
    const QByteArray out = ProcessBytes(ReadFileBytes(source));
    // the rewritten part is a work file of the unpacked parts
    WriteWorkFile(target, out);
}

// The sixth field of the marker, if it is a positive number, is the template row counted from 1:
// "tvsql»Table»a»b»c»3" selects row 3. With fewer fields, or with text, zero or a negative number
// there, row 2 is used.
void TODFContent::BeginTable()
{
    m_tableMarker = m_marker;
    m_marker.clear();
    const QStringList parts = m_tableMarker.split(QChar(0x00BB));
    m_templateRow = 2;
    if (parts.size() > 5) {
        bool ok = false;
        const int row = parts[5].trimmed().toInt(&ok);
        if (ok && row > 0)
            m_templateRow = row;
    }
    m_markerKind = 0;
    // The state remains as it is; the switch in OnStart moves on when the table element itself
    // arrives.
    m_tableMode = true;
}

// The recorded row was never written, so without OnRowFetch, or with no data rows, it is missing
// from the result.
void TODFContent::ExpandTemplateRow()
{
    if (!Handlers.OnRowFetch)
        return;
    // The row is parsed once, on the first data row; every repetition then
    // joins its markup with the values of its markers.
    std::vector<TRowPiece> pieces;
    bool read = false;
    for (;;) {
        // True means that there are no more rows. This is the only normal way out of the loop, so
        // OnRowFetch and OnRowNext together have to move through the data.
        if (Handlers.OnRowFetch())
            break;
        if (!read) {
            // A separate object in row mode keeps the state of the outer parse untouched. The row
            // has prefixed names but no namespace declarations of its own, which the parser
            // accepts because it does not process namespaces.
            TODFContent rows;
            rows.m_rowMode = true;
            rows.m_recording = &pieces;
            QByteArray rest;
            rows.Parse(m_templateRowText, &rest);
            // The markup after the last marker becomes a final piece without a marker. A row with
            // two markers thus gives three pieces, and a row without markers gives one.
            pieces.push_back({rest, QString(), 0, false});
            read = true;
        }
        for (const TRowPiece& piece : pieces) {
            *m_output += piece.Markup;
            if (piece.Marker.isEmpty())
                continue;
            // Each row works on a copy, because the handler overwrites the value and the marker is
            // needed again for the next row.
            QString value = piece.Marker;
            if (Handlers.OnRowField)
                Handlers.OnRowField(value, piece.Cell);
            // frames in repeated rows carry no style name
            const bool frame = piece.Image && MakeImageFrame(value, QString());
            if (!value.isEmpty())
                *m_output += frame ? value.toUtf8() : EscapeXmlUtf8(value);
        }
        if (Handlers.OnRowNext)
            Handlers.OnRowNext();
    }
}
