/*
 * Fills and edits a Word .docx held in memory as trees of XML nodes. OpenDocument reads the
 * archive's parts and parses them with expat; the search methods walk the body for fields, whose
 * shown text is a marker, and the insert and delete methods change the tree at the field found.
 * They share one position: either a selection, a range of sibling nodes under one parent, or a
 * caret, a parent with a child index, and code that adds or removes siblings has to keep both in
 * step. Values and table rows go in as ready XML text that later searches do not enter.
 * SaveDocument turns the changed parts back into text and packs them into the archive; until then
 * the file keeps its old content.
 */
#include "printforms/WordServer.h"

#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/XmlChars.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeUnits.h"
#include "printforms/PrintMarkers.h"
#include "printforms/ZipArchive.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>

#include <expat.h>

#include <algorithm>

namespace WordCtl {

namespace {

const QString DocumentPart = QStringLiteral("word/document.xml");
const QString SettingsPart = QStringLiteral("word/settings.xml");
const QString RelationsPart = QStringLiteral("word/_rels/document.xml.rels");
const QString TypesPart = QStringLiteral("[Content_Types].xml");
const QByteArray WordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::unique_ptr<TXmlNode> Element(const QByteArray& name)
{
    auto node = std::make_unique<TXmlNode>();
    node->Name = name;
    return node;
}

// A node with an empty Name is character data; the tree walks tell text from elements by that
// alone.
std::unique_ptr<TXmlNode> TextNode(const QByteArray& text)
{
    auto node = std::make_unique<TXmlNode>();
    node->Text = text;
    return node;
}

// A value as UTF-8 for the document; one with a character XML cannot hold
// is refused, naming it: the part would be no XML, and Word opens no such
// document.
QByteArray XmlSafe(const QString& text)
{
    CheckXmlHolds(text);
    return text.toUtf8();
}

// Escaped as EscapeXmlText does; only "\t" of the control characters stays.
void AppendEscaped(QByteArray& out, char c)
{
    // The lengths given to append are those of the entities without the closing zero, so they must
    // change together with the text.
    switch (c) {
    case '"':
        out.append("&quot;", 6);
        break;
    case '&':
        out.append("&amp;", 5);
        break;
    case '<':
        out.append("&lt;", 4);
        break;
    case '>':
        out.append("&gt;", 4);
        break;
    default:
        out.append(c);
    }
}

// A line of a value (no "\n" in it) as XML text, written straight into the
// output: a table's cells are thousands of values, and copies of each cost
// more than writing them.
void AppendLineText(QByteArray& out, QStringView line)
{
    // One pass decides whether the line can be written character by character, without making a
    // UTF-8 copy first.
    bool ascii = true;
    for (const QChar c : line)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    // Every character here is one byte, so the line length is the least room needed; escaping may
    // still grow the buffer. Control characters other than the tab are dropped, which also removes
    // the "\r" of a "\r\n" line end.
    if (ascii) {
        out.reserve(out.size() + line.size());
        for (const QChar c : line)
            if (c.unicode() >= 0x20 || c == u'\t')
                AppendEscaped(out, char(c.unicode()));
        return;
    }
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so escaping byte by byte cannot
    // hit the middle of one.
    const QByteArray utf8 = line.toString().remove(u'\r').toUtf8();
    out.reserve(out.size() + utf8.size());
    for (const char c : utf8)
        AppendEscaped(out, c);
}

// Where a row template keeps a field's place.
const QByteArray FieldPlace = "#field";

// Writes a node and its children recursively. With places given, each field placeholder adds the
// current output length to the list and writes nothing, which is how RowTemplate learns where the
// values belong.
void WriteNode(const TXmlNode& node, QByteArray& out, std::vector<qsizetype>* places = nullptr)
{
    if (node.Name.isEmpty()) {
        out += EscapeXmlText(node.Text);
        return;
    }
    // Raw nodes hold finished XML and go out unescaped. Their name starts with "#", which no XML
    // element name may do, so a parsed element cannot be mistaken for one.
    if (node.Name == TXmlNode::RawXml) {
        out += node.Text;
        return;
    }
    if (places && node.Name == FieldPlace) {
        places->push_back(out.size());
        return;
    }
    out += '<';
    out += node.Name;
    for (const auto& [name, value] : node.Attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeXmlText(value);
        out += '"';
    }
    // An element without children is closed in its own tag; a text child, even an empty one, gives
    // the long form.
    if (node.Children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& child : node.Children)
        WriteNode(*child, out, places);
    out += "</";
    out += node.Name;
    out += '>';
}

// The shown text of the field of runs first..last of the parent.
QString FieldText(const TXmlNode* parent, int first, int last)
{
    const TXmlNode* head = parent->Children[size_t(first)].get();
    // A simple field holds its result runs as children, so there are no begin, separate and end
    // marks to follow.
    if (head->Name == "w:fldSimple")
        return head->Texts();
    QString result;
    // Text counts once the separator of the outer field has passed. For the runs begin,
    // instruction, separate, "abc", end, the depth goes to 1, the separator is seen at depth 1,
    // "abc" is taken and the end brings the depth back to 0. A separator at depth 2 belongs to a
    // nested field and does not start the result.
    bool separated = false;
    int depth = 0;
    for (int i = first; i <= last; ++i) {
        const TXmlNode* run = parent->Children[size_t(i)].get();
        if (run->Name != "w:r")
            continue;
        for (const auto& child : run->Children) {
            if (child->Name == "w:fldChar") {
                const QByteArray type = child->Attribute("w:fldCharType");
                if (type == "begin")
                    ++depth;
                else if (type == "end")
                    --depth;
                else if (type == "separate" && depth == 1)
                    separated = true;
            } else if (separated && depth >= 1) {
                if (child->Name == "w:t")
                    result += child->Texts();
                else if (child->Name == "w:br" || child->Name == "w:cr")
                    result += u'\n';
                else if (child->Name == "w:tab")
                    result += u'\t';
            }
        }
    }
    if (!result.isEmpty())
        return result;
    // a form field that shows nothing still holds its default text
    for (const auto& child : head->Children)
        if (child->Name == "w:fldChar")
            if (TXmlNode* data = child->Child("w:ffData"))
                if (TXmlNode* input = data->Child("w:textInput"))
                    if (TXmlNode* def = input->Child("w:default"))
                        return QString::fromUtf8(def->Attribute("w:val"));
    return result;
}

// The run properties of the field's shown text: its value takes that look.
QByteArray FieldFormat(const TXmlNode* parent, int first, int last)
{
    const TXmlNode* format = nullptr;
    bool separated = false;
    // Takes the first run behind the separator that has both text and run properties; a text run
    // without properties leaves format null and the search goes on.
    for (int i = first; i <= last && !format; ++i) {
        const TXmlNode* r = parent->Children[size_t(i)].get();
        if (const TXmlNode* c = r->Child("w:fldChar"); c && c->Attribute("w:fldCharType") == "separate")
            separated = true;
        else if (separated && r->Child("w:t"))
            format = r->Child("w:rPr");
    }
    const TXmlNode* head = parent->Children[size_t(first)].get();
    // With no formatted result run, the field's first run gives the look, and for a simple field
    // the first run inside it. If that fails too, the result is empty and the value takes the
    // paragraph's look.
    if (!format)
        format = head->Child("w:rPr");
    if (!format && head->Name == "w:fldSimple")
        if (const TXmlNode* r = head->Child("w:r"))
            format = r->Child("w:rPr");
    QByteArray out;
    if (format)
        WriteNode(*format, out);
    return out;
}

// What the expat handlers share while one part is parsed. Current is the innermost open element,
// null before the root opens and again after it closes. Refused tells a rejected document type
// apart from malformed XML.
struct TParseState {
    XML_Parser Parser = nullptr;
    std::unique_ptr<TXmlNode> Root;
    TXmlNode* Current = nullptr;
    bool Refused = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* state = static_cast<TParseState*>(data);
    auto node = Element(QByteArray(name));
    // Expat passes names and values alternately in one array that ends with a null name, hence the
    // step of two.
    for (int i = 0; attributes[i]; i += 2)
        node->Attributes.emplace_back(QByteArray(attributes[i]), QByteArray(attributes[i + 1]));
    // With no open element this is the root, which the state owns; every later node is owned by
    // its parent.
    if (!state->Current) {
        state->Root = std::move(node);
        state->Current = state->Root.get();
        return;
    }
    state->Current = state->Current->Add(std::move(node));
}

void XMLCALL OnEnd(void* data, const XML_Char*)
{
    auto* state = static_cast<TParseState*>(data);
    state->Current = state->Current->Parent;
}

// Expat may hand over one stretch of text in several calls. The pieces are joined into one node,
// because Texts and BookmarkPlaces read only the first child of a text element.
void XMLCALL OnText(void* data, const XML_Char* text, int length)
{
    auto* state = static_cast<TParseState*>(data);
    if (!state->Current)
        return;
    auto& children = state->Current->Children;
    if (!children.empty() && children.back()->Name.isEmpty())
        children.back()->Text.append(text, length);
    else
        state->Current->Add(TextNode(QByteArray(text, length)));
}

// No document type: a part never defines entities of its own.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* state = static_cast<TParseState*>(data);
    // The flag is set before stopping, since Parse sees only a general failure status from a
    // stopped parser.
    state->Refused = true;
    XML_StopParser(state->Parser, XML_FALSE);
}

// Fields are looked for inside any element but runs and properties.
bool HoldsFields(const TXmlNode* node)
{
    // Raw nodes keep their XML in Text and have no children, so they are not entered either: a
    // value that looks like a marker is not taken for a field once it is inserted.
    return !node->Children.empty() && node->Name != "w:r" && node->Name != "w:pPr" && node->Name != "w:tblPr" &&
           node->Name != "w:sectPr";
}

// Gives the run's net count of begin and end marks in depthChange, also when it returns false, and
// FieldAt uses it for that. An end run gives -1, a run without marks 0.
bool IsFieldBegin(const TXmlNode* run, int& depthChange)
{
    depthChange = 0;
    if (run->Name != "w:r")
        return false;
    for (const auto& child : run->Children)
        if (child->Name == "w:fldChar") {
            const QByteArray type = child->Attribute("w:fldCharType");
            if (type == "begin")
                ++depthChange;
            else if (type == "end")
                --depthChange;
        }
    return depthChange > 0;
}

// Tells the picture type by its first bytes and reads the pixel size from the header. A size that
// cannot be found stays 0, which PictureRun replaces.
QString MediaType(const QByteArray& data, QByteArray& contentType, int& width, int& height)
{
    // Reads past the end give 0, so a cut-off file yields a wrong or zero size but no access
    // outside the data.
    const auto u8 = [&data](int i) { return i < data.size() ? int(uchar(data[i])) : 0; };
    width = height = 0;
    if (data.startsWith("\x89PNG")) {
        contentType = "image/png";
        // PNG stores its sizes with the high byte first: 00 00 01 2C is 256 + 44 = 300 pixels.
        width = (u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19);
        height = (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23);
        return QStringLiteral("png");
    }
    if (data.startsWith("GIF8")) {
        contentType = "image/gif";
        // GIF stores them in two bytes, low byte first: 2C 01 is 44 + 256 = 300 pixels.
        width = u8(6) | (u8(7) << 8);
        height = u8(8) | (u8(9) << 8);
        return QStringLiteral("gif");
    }
    if (data.startsWith("\xFF\xD8")) {
        contentType = "image/jpeg";
        // Walks the JPEG segments behind the two-byte start mark until a frame header, which holds
        // the size. The bound keeps all nine bytes of that header inside the data.
        for (int i = 2; i + 8 < data.size();) {
            if (u8(i) != 0xFF) {
                ++i;
                continue;
            }
            const int marker = u8(i + 1);
            // The markers C0 to CF are frame headers except C4, C8 and CC, which carry tables or
            // are reserved and have no size at these places.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = (u8(i + 5) << 8) | u8(i + 6);
                width = (u8(i + 7) << 8) | u8(i + 8);
                break;
            }
            // The segment length counts its own two bytes but not the two of the marker. A first
            // segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20. Even a length
            // of 0 moves on by two, so the loop ends.
            i += 2 + ((u8(i + 2) << 8) | u8(i + 3));
        }
        return QStringLiteral("jpeg");
    }
    // Whatever was not recognised above is also labelled a bitmap; without the "BM" start its size
    // stays 0.
    contentType = "image/bmp";
    if (data.startsWith("BM") && data.size() >= 26) {
        const auto i32 = [&](int i) { return qint32(u8(i) | (u8(i + 1) << 8) | (u8(i + 2) << 16) | (u8(i + 3) << 24)); };
        // The height of a bitmap is negative when its rows are stored from the top down, so the
        // sign is dropped. The 26 bytes asked for above just cover the height at 22 to 25.
        width = std::abs(i32(18));
        height = std::abs(i32(22));
    }
    return QStringLiteral("bmp");
}

// Returns null when the archive lists no such part, which the caller may accept. A part that is
// there but cannot be read or parsed throws, with the part and the document named in front of the
// cause.
std::unique_ptr<TXmlPart> ReadPart(const QString& document, const QString& name, const QStringList& entries)
{
    if (!entries.contains(name))
        return nullptr;
    auto part = std::make_unique<TXmlPart>();
    try {
        part->Parse(ReadArchiveEntry(document, name));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Повреждена часть ") + name + QStringLiteral(" документа '") +
                        QDir::toNativeSeparators(document) + QStringLiteral("':\n") + e.Message());
    }
    return part;
}

}  // namespace

// ---------------------------------------------------------------- nodes

const QByteArray TXmlNode::RawXml = "#xml";

// An absent attribute and an empty one both give an empty value; callers cannot tell them apart.
QByteArray TXmlNode::Attribute(const QByteArray& name) const
{
    for (const auto& [key, value] : Attributes)
        if (key == name)
            return value;
    return QByteArray();
}

void TXmlNode::SetAttribute(const QByteArray& name, const QByteArray& value)
{
    for (auto& [key, old] : Attributes)
        if (key == name) {
            old = value;
            return;
        }
    Attributes.emplace_back(name, value);
}

// The place among the siblings, found by a linear search. A node without a parent answers 0, so
// check Parent first where that matters.
int TXmlNode::Index() const
{
    if (!Parent)
        return 0;
    const auto& siblings = Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// Takes ownership of the child and sets its Parent. A negative index, or one at or past the end,
// appends. The returned pointer stays valid when siblings are added or removed, because the list
// moves the owning pointers and not the nodes.
TXmlNode* TXmlNode::Add(std::unique_ptr<TXmlNode> child, int at)
{
    child->Parent = this;
    TXmlNode* raw = child.get();
    if (at < 0 || at >= int(Children.size()))
        Children.push_back(std::move(child));
    else
        Children.insert(Children.begin() + at, std::move(child));
    return raw;
}

// Detaches the node from its parent and hands it to the caller; ignoring the result destroys it
// with everything below it. The node must have a parent. Later siblings move down by one, and the
// caller has to correct any selection or caret index among them.
std::unique_ptr<TXmlNode> TXmlNode::Take()
{
    TXmlNode* parent = Parent;
    const int at = Index();
    std::unique_ptr<TXmlNode> self = std::move(parent->Children[size_t(at)]);
    parent->Children.erase(parent->Children.begin() + at);
    self->Parent = nullptr;
    return self;
}

// A deep copy with no parent: Add links each copied child to its new parent, so changes to the
// copy do not reach the document.
std::unique_ptr<TXmlNode> TXmlNode::Clone() const
{
    auto copy = std::make_unique<TXmlNode>();
    copy->Name = Name;
    copy->Attributes = Attributes;
    copy->Text = Text;
    copy->Children.reserve(Children.size());
    for (const auto& child : Children)
        copy->Add(child->Clone());
    return copy;
}

// Looks at direct children only and returns the first match.
TXmlNode* TXmlNode::Child(const QByteArray& name) const
{
    for (const auto& child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

// The search starts with the node itself, so a paragraph asked for "w:p" returns itself.
TXmlNode* TXmlNode::Up(const QByteArray& name)
{
    for (TXmlNode* node = this; node; node = node->Parent)
        if (node->Name == name)
            return node;
    return nullptr;
}

// Joins the text elements below the node in document order. Tabs and breaks add nothing here,
// unlike in FieldText, which turns them into characters.
QString TXmlNode::Texts() const
{
    if (Name == "w:t")
        return QString::fromUtf8(Children.empty() ? QByteArray() : Children.front()->Text);
    QString text;
    for (const auto& child : Children)
        if (!child->Name.isEmpty())
            text += child->Texts();
    return text;
}

// Builds the tree from one complete XML text. On failure it throws, and the Root held before stays
// as it was, since the new tree replaces it only at the end.
void TXmlPart::Parse(const QByteArray& xml)
{
    TParseState state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    state.Parser = parser;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    const XML_Status status = XML_Parse(parser, xml.constData(), int(xml.size()), XML_TRUE);
    QString error;
    // Tested first, because a stopped parser also reports an error status and its general message
    // would hide the real reason.
    if (state.Refused)
        error = QStringLiteral("недопустимое объявление DOCTYPE на строке %1\n").arg(XML_GetCurrentLineNumber(parser));
    else if (status != XML_STATUS_OK || !state.Root)
        error = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))) + QStringLiteral(" на строке ") +
                QString::number(XML_GetCurrentLineNumber(parser)) + u'\n';
    // The error text and line number come from the parser, so it is freed only after they are
    // copied, and before the throw so that it is not leaked.
    XML_ParserFree(parser);
    if (!error.isEmpty())
        throw Exception(error);
    Root = std::move(state.Root);
}

QByteArray TXmlPart::Write() const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    if (Root)
        WriteNode(*Root, out);
    return out;
}

// ---------------------------------------------------------------- server

TWordServer::TWordServer() = default;
TWordServer::~TWordServer() = default;

// Reads the four parts the server works with. The main part must exist; the others may be missing
// and then stay null.
void TWordServer::OpenDocument(const QString& path)
{
    // Option 2 closes without saving, so unsaved changes of the document open before are dropped,
    // even if the new file then fails to open.
    CloseDocument(2);
    const QStringList entries = ArchiveEntryNames(path);
    auto document = ReadPart(path, DocumentPart, entries);
    if (!document || !document->Root)
        throw Exception(QStringLiteral("Файл '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("' не является документом Word: нет части ") + DocumentPart);
    m_settings = ReadPart(path, SettingsPart, entries);
    m_relations = ReadPart(path, RelationsPart, entries);
    m_types = ReadPart(path, TypesPart, entries);
    // The document is taken over only after every part has been read, so a failure above leaves
    // the server with no open document.
    m_document = std::move(document);
    m_path = path;
    m_dirty = m_settingsChanged = m_settingsCreated = false;
    m_media.clear();
    // pictures of ours already in the document keep their numbers
    m_pictures = 0;
    // Counting gives a start for the numbering: with two such pictures in the archive, the first
    // number PictureRun tries is 3.
    for (const QString& entry : entries)
        if (entry.startsWith(QStringLiteral("word/media/tvsql")))
            ++m_pictures;
    m_nextBookmark = 0;
    StartOfDocument();
}

// Writes the changed parts into a temporary folder and has them packed into the archive under
// m_path. The work folder has to live until PackArchive has read it.
void TWordServer::SaveDocument()
{
    if (!m_document)
        throw Exception(QStringLiteral("Документ Word не открыт"));
    TWorkFolder work;
    if (!work.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку: ") + work.FaultText());
    const QDir dir(work.path());
    QStringList names;
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        const QString target = dir.filePath(name);
        // Part names contain folders, such as "word/document.xml", which must exist before the
        // file can be written.
        MakeFolderPath(QFileInfo(target).path());
        WriteWorkFile(target, bytes);
        names << name;
    };
    put(DocumentPart, m_document->Write());
    if (m_settings && m_settingsChanged)
        put(SettingsPart, m_settings->Write());
    // New pictures and a new settings part need an entry in both the relationships and the content
    // types. Otherwise those two parts are not written.
    if (!m_media.empty() || m_settingsCreated) {
        put(RelationsPart, m_relations->Write());
        put(TypesPart, m_types->Write());
        for (const TPicture& picture : m_media)
            put(picture.Entry, picture.Data);
    }
    PackArchive(work.path(), names, m_path);
    // Cleared only after packing succeeded: if it throws, the pictures and flags are still there
    // for another attempt.
    m_media.clear();
    m_settingsChanged = m_settingsCreated = false;
    m_dirty = false;
}

// Option 1 saves first; any other value discards the changes. If saving throws, nothing below runs
// and the document stays open with its changes.
void TWordServer::CloseDocument(int saveOption)
{
    if (m_document && saveOption == 1)
        SaveDocument();
    m_document.reset();
    m_settings.reset();
    m_relations.reset();
    m_types.reset();
    m_media.clear();
    // The selection and the caret point into the tree just freed, so they must not outlive it.
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {};
    m_path.clear();
    m_dirty = false;
}

// Null without an open document or when the root has no body; callers test for that before
// walking.
TXmlNode* TWordServer::Body() const
{
    return m_document && m_document->Root ? m_document->Root->Child("w:body") : nullptr;
}

// ---------------------------------------------------------------- variables

TXmlNode* TWordServer::DocVars(bool create)
{
    // Without a settings part one is built, together with what ties it to the package: a
    // relationship from the document and a content type. With create false nothing is made and the
    // result is null.
    if (!m_settings) {
        if (!create)
            return nullptr;
        m_settings = std::make_unique<TXmlPart>();
        m_settings->Root = Element("w:settings");
        m_settings->Root->SetAttribute("xmlns:w", WordNamespace);
        if (!m_relations) {
            m_relations = std::make_unique<TXmlPart>();
            m_relations->Root = Element("Relationships");
            m_relations->Root->SetAttribute("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
        }
        AddRelationship("rIdTvsqlSettings", QStringLiteral("settings.xml"));
        // AddRelationship appends its entry and gives it the image type, so the type of the last
        // child is replaced at once. This relies on nothing being added in between.
        m_relations->Root->Children.back()->SetAttribute(
            "Type", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings");
        if (m_types) {
            auto over = Element("Override");
            over->SetAttribute("PartName", "/word/settings.xml");
            over->SetAttribute("ContentType",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
            m_types->Root->Add(std::move(over));
        }
        // Makes SaveDocument write the relationships and content types even when no picture was
        // added.
        m_settingsCreated = true;
    }
    TXmlNode* root = m_settings->Root.get();
    if (TXmlNode* vars = root->Child("w:docVars"))
        return vars;
    if (!create)
        return nullptr;
    // the settings keep a fixed order: the variables come before these
    static const QByteArray later[] = {"w:rsids", "m:mathPr", "w:attachedSchema", "w:themeFontLang",
                                       "w:clrSchemeMapping", "w:doNotIncludeSubdocsInStats",
                                       "w:doNotAutoCompressPictures", "w:forceUpgrade", "w:captions",
                                       "w:readModeInkLockDown", "w:smartTagType", "sl:schemaLibrary",
                                       "w:shapeDefaults", "w:doNotEmbedSmartTags", "w:decimalSymbol",
                                       "w:listSeparator"};
    // Finds the first element that has to follow the variables. With the children zoom, compat,
    // rsids the index is 2 and the new element lands before rsids; -1 means none follows and Add
    // appends.
    int at = -1;
    for (size_t i = 0; i < root->Children.size() && at < 0; ++i)
        if (std::find(std::begin(later), std::end(later), root->Children[i]->Name) != std::end(later))
            at = int(i);
    return root->Add(Element("w:docVars"), at);
}

QString TWordServer::GetDocumentVar(const QString& name) const
{
    // The cast only serves to share DocVars; with create false it changes nothing.
    TXmlNode* vars = const_cast<TWordServer*>(this)->DocVars(false);
    if (!vars)
        return QString();
    const QByteArray key = name.toUtf8();
    for (const auto& var : vars->Children)
        if (var->Name == "w:docVar" && var->Attribute("w:name") == key)
            return QString::fromUtf8(var->Attribute("w:val"));
    return QString();
}

void TWordServer::SetDocumentVar(const QString& name, const QString& value)
{
    // Looked at before the document changes; removing needs no check.
    const QByteArray key = value.isEmpty() ? name.toUtf8() : XmlSafe(name);
    // The checks come before DocVars, which may create the settings part, so a refused name or
    // value leaves the document as it was.
    const QByteArray held = XmlSafe(value);
    // An empty value means removal, and for that no list of variables is created.
    TXmlNode* vars = DocVars(!value.isEmpty());
    if (!vars)
        return;
    m_settingsChanged = m_dirty = true;
    for (auto& var : vars->Children)
        if (var->Name == "w:docVar" && var->Attribute("w:name") == key) {
            if (value.isEmpty())
                var->Take();
            else
                var->SetAttribute("w:val", held);
            // Has to leave the loop here: Take has erased an entry from the list being iterated,
            // and its iterators are no longer valid.
            return;
        }
    if (value.isEmpty())
        return;
    auto var = Element("w:docVar");
    var->SetAttribute("w:name", key);
    var->SetAttribute("w:val", held);
    vars->Add(std::move(var));
}

// ---------------------------------------------------------------- fields

bool TWordServer::FieldAt(TXmlNode* parent, int index, int& last) const
{
    // Tells whether a field starts at this child and gives the index of its last node. A complex
    // field runs from its begin run to the run that brings the depth back to 0: begin at 3,
    // instruction 4, separator 5, text 6, end 7 gives 7. A nested field raises the depth to 2 and
    // back to 1, so its end does not close the outer one. The index is set only on success.
    const TXmlNode* node = parent->Children[size_t(index)].get();
    if (node->Name == "w:fldSimple") {
        last = index;
        return true;
    }
    int change = 0;
    if (!IsFieldBegin(node, change))
        return false;
    int depth = change;
    for (size_t i = size_t(index) + 1; i < parent->Children.size(); ++i) {
        const TXmlNode* run = parent->Children[i].get();
        // Other nodes between the runs, such as bookmarks, do not count for the depth but lie
        // inside the field's range and are replaced with it.
        if (run->Name != "w:r")
            continue;
        IsFieldBegin(run, change);
        depth += change;
        if (depth <= 0) {
            last = int(i);
            return true;
        }
    }
    // a field that does not end in its paragraph is no marker
    return false;
}

// Walks the tree in document order from the given position and selects the first field found. It
// goes down into elements that can hold fields and climbs when a list of children is used up, not
// above the given limit. Without a find the selection is cleared and the caret left as it was, so
// callers set the caret themselves.
bool TWordServer::FindField(TWordPosition from, TXmlNode* within)
{
    TXmlNode* node = from.Node;
    int i = from.Index;
    while (node) {
        if (i < int(node->Children.size())) {
            TXmlNode* child = node->Children[size_t(i)].get();
            int last = 0;
            if (!child->Name.isEmpty() && FieldAt(node, i, last)) {
                m_selParent = node;
                m_selFirst = i;
                m_selLast = last;
                m_caret = {node, i};
                return true;
            }
            if (HoldsFields(child)) {
                node = child;
                i = 0;
                continue;
            }
            ++i;
            continue;
        }
        if (node == within || !node->Parent)
            break;
        // The next place is behind the finished node in its parent, so the index must be read
        // before the step up.
        i = node->Index() + 1;
        node = node->Parent;
    }
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    return false;
}

// Selects the next field and returns 1, or 0 at the end. The search starts behind the selected
// field, or at the caret, which after a replacement stands behind the new content.
int TWordServer::NextField()
{
    if (!m_document)
        return 0;
    TWordPosition from = m_caret;
    if (HasSelection())
        from = {m_selParent, m_selLast + 1};
    if (!from.Node)
        from = {Body(), 0};
    const TWordPosition before = from;
    if (FindField(from, nullptr))
        return 1;
    // FindField has cleared the selection. Leaving the caret behind the last field keeps a
    // repeated call from finding that field again.
    m_caret = before;
    return 0;
}

// As NextField, but limited to one subtree such as a row or a cell.
bool TWordServer::NextFieldIn(TXmlNode* node)
{
    TWordPosition from = HasSelection() ? TWordPosition{m_selParent, m_selLast + 1} : m_caret;
    bool inside = false;
    // Climbs from the current position to see whether it lies within the node; a position
    // elsewhere makes the search start at the node's first child.
    for (TXmlNode* n = from.Node; n && !inside; n = n->Parent)
        inside = n == node;
    if (!inside)
        from = {node, 0};
    const TWordPosition before = from;
    if (FindField(from, node))
        return true;
    m_caret = before;
    return false;
}

void TWordServer::StartOfDocument()
{
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {Body(), 0};
}

QString TWordServer::SelectedText() const
{
    return HasSelection() ? FieldText(m_selParent, m_selFirst, m_selLast) : QString();
}

// Returns false without a selection and leaves the text untouched; a selected field that shows
// nothing gives true and an empty text.
bool TWordServer::ReadSelectionText(QString& text) const
{
    if (!HasSelection())
        return false;
    text = SelectedText();
    return true;
}

// The field's shown text is the marker and ParseMarker decides whether it is of this kind. The
// caller can therefore try the four kinds in turn on the same selection. Without a selection the
// item is not touched.
bool TWordServer::ReadFmlItem(TPrintFmlItem& item) const
{
    QString text;
    return ReadSelectionText(text) && item.ParseMarker(text);
}

bool TWordServer::ReadTableItem(TPrintTableItem& item) const
{
    QString text;
    return ReadSelectionText(text) && item.ParseMarker(text);
}

bool TWordServer::ReadImageItem(TPrintImageItem& item) const
{
    QString text;
    return ReadSelectionText(text) && item.ParseMarker(text);
}

bool TWordServer::ReadFmlTableItem(TPrintFmlTableItem& item) const
{
    QString text;
    return ReadSelectionText(text) && item.ParseMarker(text);
}

// ---------------------------------------------------------------- template editing

namespace {

// The form data in the begin mark separates a form field from other complex fields, such as a page
// number.
bool IsFormFieldBegin(const TXmlNode* run)
{
    if (run->Name != "w:r")
        return false;
    const TXmlNode* c = run->Child("w:fldChar");
    return c && c->Attribute("w:fldCharType") == "begin" && c->Child("w:ffData");
}

}  // namespace

// Keeps the last field that starts before the position in parent, first and last. Reached becomes
// true once the walk arrives at the position and then ends it on all levels. The find is told by
// parent not being null; the return value alone is not enough, as it is false where the walk stops
// directly at the position.
bool TWordServer::FindFieldBefore(TXmlNode* node, TWordPosition to, TXmlNode*& parent, int& first, int& last,
                                  bool& reached) const
{
    // document order, as FindField walks; the last field starting before
    // the position is kept
    for (int i = 0; i < int(node->Children.size()); ++i) {
        if (node == to.Node && i >= to.Index) {
            reached = true;
            return false;
        }
        TXmlNode* child = node->Children[size_t(i)].get();
        int end = 0;
        if (!child->Name.isEmpty() && FieldAt(node, i, end)) {
            parent = node;
            first = i;
            last = end;
            // The position lies among the field's own runs, so this field is the answer: with a
            // field at 2 to 6, a caret at 4 selects it.
            if (node == to.Node && to.Index <= end) {
                reached = true;
                return true;
            }
            i = end;
            continue;
        }
        if (HoldsFields(child)) {
            FindFieldBefore(child, to, parent, first, last, reached);
            if (reached)
                return parent != nullptr;
        }
    }
    // a caret at the end of the node
    if (node == to.Node)
        reached = true;
    return parent != nullptr;
}

// Selects the field before the selection or caret and returns 1. If there is none it returns 0
// and, unlike NextField, leaves the selection and caret unchanged.
int TWordServer::PrevField()
{
    if (!Body())
        return 0;
    TWordPosition to = HasSelection() ? TWordPosition{m_selParent, m_selFirst} : m_caret;
    if (!to.Node)
        to = {Body(), 0};
    TXmlNode* parent = nullptr;
    int first = -1, last = -1;
    bool reached = false;
    FindFieldBefore(Body(), to, parent, first, last, reached);
    if (!parent)
        return 0;
    m_selParent = parent;
    m_selFirst = first;
    m_selLast = last;
    m_caret = {parent, first};
    return 1;
}

// Gives the range of the field at the position and returns whether it is a form field. A selection
// counts by its first node; without one the caret must stand inside the field.
bool TWordServer::FormFieldOfSelection(TXmlNode*& parent, int& first, int& last) const
{
    if (HasSelection()) {
        parent = m_selParent;
        first = m_selFirst;
        last = m_selLast;
        return IsFormFieldBegin(parent->Children[size_t(first)].get());
    }
    // a caret between the runs of a form field is in it
    TXmlNode* node = m_caret.Node;
    if (!node)
        return false;
    for (int i = 0; i < int(node->Children.size()) && i < m_caret.Index; ++i) {
        int end = 0;
        if (!node->Children[size_t(i)]->Name.isEmpty() && FieldAt(node, i, end)) {
            // With a field at 2 to 6, the caret positions 3 to 6 are inside; 2 is still in front
            // of it and 7 is behind.
            if (m_caret.Index <= end) {
                parent = node;
                first = i;
                last = end;
                return IsFormFieldBegin(node->Children[size_t(i)].get());
            }
            i = end;
        }
    }
    return false;
}

bool TWordServer::IsInFormField() const
{
    TXmlNode* parent = nullptr;
    int first = 0, last = 0;
    return m_document && FormFieldOfSelection(parent, first, last);
}

void TWordServer::InsertFormField(const QString& text)
{
    if (!m_document)
        throw Exception(QStringLiteral("Документ Word не открыт"));
    // The same text goes into the field twice, as its default and as its shown result. It is
    // checked here before the document is touched.
    const QByteArray value = EscapeXmlText(XmlSafe(text));
    QByteArray xml = "<x><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"tvsqlTextField\"/>"
                     "<w:enabled/><w:calcOnExit w:val=\"0\"/><w:textInput><w:default w:val=\"" +
                     value +
                     "\"/></w:textInput></w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                     "FORMTEXT </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    AppendTextRun(xml, text, QByteArray());
    xml += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></x>";
    // Parsed into real nodes, not inserted as raw XML, so that the searches can find the new field
    // again. The outer element exists only because XML needs a single root.
    TXmlPart part;
    part.Parse(xml);
    std::vector<std::unique_ptr<TXmlNode>> nodes;
    // The runs still name the temporary root as their parent; Add in ReplaceSelection sets the
    // right one.
    for (auto& run : part.Root->Children)
        nodes.push_back(std::move(run));
    ReplaceSelection(std::move(nodes));
}

// Changes the form field at the position in place. When told there is none, or when the position
// is in none, it inserts a new one, which replaces any selected field.
void TWordServer::SetFormFieldText(const QString& text, bool notInField)
{
    const QByteArray value = XmlSafe(text);
    TXmlNode* parent = nullptr;
    int first = 0, last = 0;
    if (notInField || !FormFieldOfSelection(parent, first, last)) {
        InsertFormField(text);
        return;
    }
    TXmlNode* begin = parent->Children[size_t(first)]->Child("w:fldChar");
    TXmlNode* data = begin->Child("w:ffData");
    TXmlNode* name = data->Child("w:name");
    if (!name)
        name = data->Add(Element("w:name"), 0);
    name->SetAttribute("w:val", "tvsqlTextField");
    TXmlNode* input = data->Child("w:textInput");
    if (!input)
        input = data->Add(Element("w:textInput"));
    TXmlNode* def = input->Child("w:default");
    if (!def)
        def = input->Add(Element("w:default"), 0);
    def->SetAttribute("w:val", value);
    // the shown text is the marker read back: it takes the new text too
    int separate = -1;
    int depth = 0;
    for (int i = first; i <= last && separate < 0; ++i) {
        for (const auto& c : parent->Children[size_t(i)]->Children)
            if (c->Name == "w:fldChar") {
                const QByteArray type = c->Attribute("w:fldCharType");
                depth += type == "begin" ? 1 : type == "end" ? -1 : 0;
                if (type == "separate" && depth == 1)
                    separate = i;
            }
    }
    // The look has to be read now, as the runs that carry it are erased below.
    const QByteArray format = FieldFormat(parent, first, last);
    // A field without a separator gets one in front of its end run. With begin at 2, instruction
    // at 3 and end at 4, the separator goes to 4 and the end moves to 5.
    if (separate < 0) {
        auto run = Element("w:r");
        auto mark = Element("w:fldChar");
        mark->SetAttribute("w:fldCharType", "separate");
        run->Add(std::move(mark));
        parent->Add(std::move(run), last);
        separate = last++;
    }
    // Erases the old result between the separator and the end run, keeping both. With the
    // separator at 4, text at 5 and 6 and the end at 7, the text goes, one new run is placed at 5
    // and the end stands at 6, which is separate + 2.
    parent->Children.erase(parent->Children.begin() + separate + 1, parent->Children.begin() + last);
    QByteArray shown = "<x>";
    AppendTextRun(shown, text, format);
    shown += "</x>";
    TXmlPart part;
    part.Parse(shown);
    parent->Add(std::move(part.Root->Children.front()), separate + 1);
    last = separate + 2;
    // The field may have changed its length, so the stored range is renewed; a caret moves behind
    // the field.
    if (HasSelection()) {
        m_selFirst = first;
        m_selLast = last;
    } else {
        m_caret = {parent, last + 1};
    }
    m_dirty = true;
}

// The four writers edit the form field at the position or, outside one, insert a new field with
// the marker text.
void TWordServer::WriteFmlItem(const TPrintFmlItem& item) { SetFormFieldText(item.MarkerText(), !IsInFormField()); }
void TWordServer::WriteTableItem(const TPrintTableItem& item) { SetFormFieldText(item.MarkerText(), !IsInFormField()); }
void TWordServer::WriteImageItem(const TPrintImageItem& item) { SetFormFieldText(item.MarkerText(), !IsInFormField()); }
void TWordServer::WriteFmlTableItem(const TPrintFmlTableItem& item)
{
    SetFormFieldText(item.MarkerText(), !IsInFormField());
}

// The first node of the selection; for a simple field that is the field element and not a run.
TXmlNode* TWordServer::SelectedRun() const
{
    if (!HasSelection())
        return nullptr;
    return m_selParent->Children[size_t(m_selFirst)].get();
}

// Puts the nodes in place of the selection, or at the caret when nothing is selected; an empty
// list just deletes. Afterwards there is no selection and the caret stands behind the new nodes:
// replacing 2 to 6 by one node leaves it at 3. Without any position the nodes are dropped and
// nothing changes.
void TWordServer::ReplaceSelection(std::vector<std::unique_ptr<TXmlNode>> nodes)
{
    TXmlNode* parent = m_selParent;
    int at = m_selFirst;
    if (HasSelection()) {
        parent->Children.erase(parent->Children.begin() + m_selFirst, parent->Children.begin() + m_selLast + 1);
    } else {
        parent = m_caret.Node;
        at = m_caret.Index;
    }
    if (!parent)
        return;
    // a run goes into a paragraph: at a caret between paragraphs a new one holds it
    if (!nodes.empty() && parent->Name != "w:p" && parent->Name != "w:hyperlink" && parent->Name != "w:fldSimple" &&
        parent->Name != "w:sdtContent" && parent->Name != "w:smartTag") {
        auto paragraph = Element("w:p");
        for (auto& node : nodes)
            paragraph->Add(std::move(node));
        nodes.clear();
        nodes.push_back(std::move(paragraph));
    }
    const int count = int(nodes.size());
    for (int i = 0; i < count; ++i)
        parent->Add(std::move(nodes[size_t(i)]), at + i);
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {parent, at + count};
    m_dirty = true;
}

void TWordServer::EditClear()
{
    ReplaceSelection({});
}

// Writes one run, with a break element between the lines of the text. The format must be a
// complete property element or empty, as it is copied unchanged directly behind the opening tag,
// where Word expects it.
void TWordServer::AppendTextRun(QByteArray& out, const QString& text, const QByteArray& format)
{
    CheckXmlHolds(text);  // refused whole before any of it is written
    out += "<w:r>";
    out += format;
    qsizetype from = 0;
    // The "<=" lets a final line break count: for "a\n" the second pass starts at 2, the text's
    // size, and writes the break with no text behind it. An empty text gives one empty run.
    while (from <= text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        if (from > 0)
            out += "<w:br/>";
        const QStringView line = QStringView(text).mid(from, end - from);
        if (!line.isEmpty()) {
            // Without the space attribute Word would drop blanks at the start and end of the line.
            out += "<w:t xml:space=\"preserve\">";
            AppendLineText(out, line);
            out += "</w:t>";
        }
        from = end + 1;
    }
    out += "</w:r>";
}

void TWordServer::InsertText(const QString& text)
{
    // the value takes the look of the marker's shown text
    auto run = Element(TXmlNode::RawXml);
    // The look is read from the selected field here, before ReplaceSelection erases it.
    AppendTextRun(run->Text, text, HasSelection() ? FieldFormat(m_selParent, m_selFirst, m_selLast) : QByteArray());
    std::vector<std::unique_ptr<TXmlNode>> nodes;
    nodes.push_back(std::move(run));
    ReplaceSelection(std::move(nodes));
}

// The markup is inserted unchecked, so it has to be well-formed and fit its place: run-level XML,
// as ReplaceSelection puts a paragraph around it where one is missing.
void TWordServer::InsertMarkup(QByteArray xml)
{
    auto node = Element(TXmlNode::RawXml);
    node->Text = std::move(xml);
    std::vector<std::unique_ptr<TXmlNode>> nodes;
    nodes.push_back(std::move(node));
    ReplaceSelection(std::move(nodes));
}

// Needs m_relations to exist and appends at the end, on which DocVars relies. The target is
// relative to the "word" folder: "media/tvsql1.png" stands for the entry "word/media/tvsql1.png".
void TWordServer::AddRelationship(const QByteArray& id, const QString& target)
{
    auto rel = Element("Relationship");
    rel->SetAttribute("Id", id);
    rel->SetAttribute("Type", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
    rel->SetAttribute("Target", target.toUtf8());
    m_relations->Root->Add(std::move(rel));
}

void TWordServer::AddContentType(const QString& extension, const QByteArray& type)
{
    if (!m_types || !m_types->Root)
        return;
    // One default per extension is enough, whatever its case: if the package already declares
    // "PNG", nothing is added for "png".
    for (const auto& child : m_types->Root->Children)
        if (child->Name == "Default" &&
            QString::fromUtf8(child->Attribute("Extension")).compare(extension, Qt::CaseInsensitive) == 0)
            return;
    auto def = Element("Default");
    def->SetAttribute("Extension", extension.toUtf8());
    def->SetAttribute("ContentType", type);
    m_types->Root->Add(std::move(def), 0);
}

void TWordServer::InsertPicture(const QString& path)
{
    InsertMarkup(PictureRun(path));
}

// Registers the picture with the document and returns the run that shows it. The relationship and
// the data are added even if the caller does not insert the returned markup.
QByteArray TWordServer::PictureRun(const QString& path)
{
    const QByteArray data = ReadDocumentFile(path, QStringLiteral("файл рисунка"));
    QByteArray contentType;
    int width = 0, height = 0;
    const QString extension = MediaType(data, contentType, width, height);
    // An unknown or implausible size becomes 96 by 96 pixels, which is one inch square at the
    // scale used below.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        width = height = 96;
    if (!m_relations) {
        m_relations = std::make_unique<TXmlPart>();
        m_relations->Root = Element("Relationships");
        m_relations->Root->SetAttribute("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    }
    // a number no picture of ours uses yet, nor any relationship
    QByteArray id;
    QString entry;
    // Counts up until neither the id nor the target is used by a relationship. The counter is
    // kept, so the next picture starts behind this one.
    for (;;) {
        ++m_pictures;
        id = "rIdTvsql" + QByteArray::number(m_pictures);
        entry = QStringLiteral("media/tvsql%1.%2").arg(m_pictures).arg(extension);
        bool taken = false;
        for (const auto& rel : m_relations->Root->Children)
            taken = taken || rel->Attribute("Id") == id || rel->Attribute("Target") == entry.toUtf8();
        if (!taken)
            break;
    }
    AddRelationship(id, entry);
    AddContentType(extension, contentType);
    // The bytes stay in memory until SaveDocument writes them, so the picture file is not needed
    // after this call.
    m_media.push_back({QStringLiteral("word/") + entry, data});

    // Drawing sizes are in units of 914400 to the inch; at 96 pixels per inch one pixel is 9525. A
    // width of 300 pixels gives 2857500.
    const QByteArray cx = QByteArray::number(qint64(width) * 9525);
    const QByteArray cy = QByteArray::number(qint64(height) * 9525);
    const QByteArray number = QByteArray::number(m_pictures + 10000);
    return "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
        "\"/><wp:docPr id=\"" + number + "\" name=\"tvsql" + number +
        "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
        "name=\"tvsql" + number + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"" + id +
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
        "cx=\"" + cx + "\" cy=\"" + cy +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r>";
}

// Removes the whole paragraph around the selection or caret, also when the position is deeper, as
// in a hyperlink. Outside a paragraph nothing happens.
void TWordServer::DeleteSelectionParagraph()
{
    TXmlNode* at = HasSelection() ? SelectedRun() : m_caret.Node;
    TXmlNode* paragraph = at ? at->Up("w:p") : nullptr;
    if (!paragraph)
        return;
    TXmlNode* parent = paragraph->Parent;
    int paragraphs = 0;
    for (const auto& child : parent->Children)
        paragraphs += child->Name == "w:p" ? 1 : 0;
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_dirty = true;
    // a cell keeps one paragraph, or it is no cell Word can open
    if (parent->Name == "w:tc" && paragraphs < 2) {
        // The selection is already cleared, so ClearSelectionLine finds the paragraph through the
        // caret. That one has to stand in the same paragraph, as FindField and PrevField leave it.
        ClearSelectionLine();
        m_caret = {parent, paragraph->Index() + 1};
        return;
    }
    const int index = paragraph->Index();
    paragraph->Take();
    // The caret takes the paragraph's old place, so the next search goes on with what followed it.
    m_caret = {parent, index};
}

// Empties the paragraph but keeps its properties, so the line stays with its style. The caret ends
// behind them, at 1, or at 0 when there are none.
void TWordServer::ClearSelectionLine()
{
    TXmlNode* at = HasSelection() ? SelectedRun() : m_caret.Node;
    TXmlNode* paragraph = at ? at->Up("w:p") : nullptr;
    if (!paragraph)
        return;
    auto& children = paragraph->Children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const std::unique_ptr<TXmlNode>& c) { return c->Name != "w:pPr"; }),
                   children.end());
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {paragraph, int(children.size())};
    m_dirty = true;
}

TXmlNode* TWordServer::SelectedParagraph() const
{
    TXmlNode* at = HasSelection() ? SelectedRun() : m_caret.Node;
    return at ? at->Up("w:p") : nullptr;
}

// Removes a paragraph that holds nothing but properties, bookmarks and stray text between
// elements. Any inserted raw node counts as content. The paragraph of the current selection is
// left alone, since removing it would leave the selection pointing at freed nodes.
void TWordServer::RemoveParagraphIfEmpty(TXmlNode* paragraph)
{
    if (!paragraph || !paragraph->Parent || (HasSelection() && SelectedParagraph() == paragraph))
        return;
    for (const auto& child : paragraph->Children)
        if (child->Name != "w:pPr" && child->Name != "w:bookmarkStart" && child->Name != "w:bookmarkEnd" &&
            !child->Name.isEmpty())
            return;
    TXmlNode* parent = paragraph->Parent;
    int paragraphs = 0;
    for (const auto& child : parent->Children)
        paragraphs += child->Name == "w:p" ? 1 : 0;
    // The last paragraph of a cell stays even when empty, as in DeleteSelectionParagraph.
    if (parent->Name == "w:tc" && paragraphs < 2)
        return;
    const int index = paragraph->Index();
    // A caret behind the paragraph in the same parent moves down with its neighbours; one inside
    // it moves to the place it leaves. Both must be settled before Take frees the nodes.
    if (!HasSelection() && m_caret.Node == parent && m_caret.Index > index)
        --m_caret.Index;
    if (!HasSelection() && m_caret.Node && m_caret.Node->Up("w:p") == paragraph)
        m_caret = {parent, index};
    paragraph->Take();
    m_dirty = true;
}

// Puts the caret in front of the selected field, so the next NextField finds that same field
// again.
void TWordServer::CollapseToStart()
{
    if (!HasSelection())
        return;
    m_caret = {m_selParent, m_selFirst};
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
}

// ---------------------------------------------------------------- tables

TXmlNode* TWordServer::SelectionCell() const
{
    // The nearest cell upwards, so in a nested table the inner one; the row and the table are then
    // found from that cell.
    TXmlNode* at = HasSelection() ? m_selParent : m_caret.Node;
    return at ? at->Up("w:tc") : nullptr;
}

TXmlNode* TWordServer::SelectionRow() const
{
    TXmlNode* cell = SelectionCell();
    return cell ? cell->Up("w:tr") : nullptr;
}

TXmlNode* TWordServer::SelectionTable() const
{
    TXmlNode* row = SelectionRow();
    return row ? row->Up("w:tbl") : nullptr;
}

// Direct rows only: those of nested tables are left out, and so are rows added by
// InsertRowsBefore, which are one raw node. The pointers hold until their row is removed.
std::vector<TXmlNode*> TWordServer::Rows(TXmlNode* table)
{
    std::vector<TXmlNode*> rows;
    if (table)
        for (const auto& child : table->Children)
            if (child->Name == "w:tr")
                rows.push_back(child.get());
    return rows;
}

std::vector<TXmlNode*> TWordServer::Cells(TXmlNode* row)
{
    std::vector<TXmlNode*> cells;
    if (row)
        for (const auto& child : row->Children)
            if (child->Name == "w:tc")
                cells.push_back(child.get());
    return cells;
}

// Answers a few numeric queries about the position, all with 0 outside a table. 12 gives -1 for
// being in one, 13 the row counted from 1, 16 the column; any other number gives 0.
int TWordServer::SelInfo(int type) const
{
    TXmlNode* cell = SelectionCell();
    if (!cell)
        return 0;
    switch (type) {
    case 12:
        return -1;
    case 13: {
        const auto rows = Rows(cell->Parent->Up("w:tbl"));
        return int(std::find(rows.begin(), rows.end(), cell->Parent) - rows.begin()) + 1;
    }
    case 16:
        return ColumnOf(cell);
    default:
        return 0;
    }
}

// The column counted from 1 in the table's grid, where a merged cell takes several: behind a first
// cell spanning 2, the second cell is in column 3. A missing or unreadable span counts as 1.
int TWordServer::ColumnOf(TXmlNode* cell)
{
    int column = 1;
    for (TXmlNode* c : Cells(cell->Parent)) {
        if (c == cell)
            return column;
        int span = 1;
        if (TXmlNode* pr = c->Child("w:tcPr"))
            if (TXmlNode* grid = pr->Child("w:gridSpan"))
                span = std::max(1, grid->Attribute("w:val").toInt());
        column += span;
    }
    return column;
}

// Collects the fields below a node and puts a placeholder in place of each. It changes the tree it
// walks, so it is meant for a copy. All fields of a cell get that cell's column, also those in a
// table nested in it.
void TWordServer::TemplateFields(TXmlNode* node, int column, TRowTemplate& templ) const
{
    // the walk of FindField: the fields in document order, runs not entered
    for (int i = 0; i < int(node->Children.size()); ++i) {
        TXmlNode* child = node->Children[size_t(i)].get();
        int last = 0;
        if (!child->Name.isEmpty() && FieldAt(node, i, last)) {
            TRowTemplate::TField field;
            field.Marker = FieldText(node, i, last);
            field.Column = column;
            field.Format = FieldFormat(node, i, last);
            for (int k = i; k <= last; ++k)
                WriteNode(*node->Children[size_t(k)], field.Markup);
            templ.Fields.push_back(std::move(field));
            // The whole range becomes one node at the same index, so the loop goes on with the
            // sibling behind the field.
            node->Children.erase(node->Children.begin() + i, node->Children.begin() + last + 1);
            node->Add(Element(FieldPlace), i);
            continue;
        }
        if (HoldsFields(child))
            TemplateFields(child, column, templ);
    }
}

// Turns a row into text with gaps that can be filled for many records without walking the tree
// again. The work is done on a clone, so the row in the document keeps its fields.
TRowTemplate TWordServer::RowTemplate(TXmlNode* row) const
{
    TRowTemplate templ;
    const std::unique_ptr<TXmlNode> copy = row->Clone();
    for (TXmlNode* cell : Cells(copy.get()))
        TemplateFields(cell, ColumnOf(cell), templ);
    std::vector<qsizetype> places;
    WriteNode(*copy, templ.Text, &places);
    // Both lists are in document order, so the n-th place belongs to the n-th field. The offsets
    // refer to the text without values; one inserted into it moves all places behind it.
    for (size_t i = 0; i < templ.Fields.size() && i < places.size(); ++i)
        templ.Fields[i].At = places[i];
    return templ;
}

// Inserts the XML of any number of finished rows as a single raw node, so the table gains one
// child however many rows there are.
void TWordServer::InsertRowsBefore(TXmlNode* row, QByteArray rows)
{
    if (rows.isEmpty())
        return;
    auto node = Element(TXmlNode::RawXml);
    node->Text = std::move(rows);
    const int at = row->Index();
    TXmlNode* table = row->Parent;
    table->Add(std::move(node), at);
    // Only positions that count the table's own children move. Those inside a row stay right,
    // since the row nodes themselves do not move.
    if (HasSelection() && m_selParent == table && m_selFirst >= at) {
        ++m_selFirst;
        ++m_selLast;
    }
    if (m_caret.Node == table && m_caret.Index >= at)
        ++m_caret.Index;
    m_dirty = true;
}

// Frees the row, so pointers to it or its cells are invalid afterwards. The caret goes to its old
// place in the table, in front of whatever followed it.
void TWordServer::DeleteRow(TXmlNode* row)
{
    TXmlNode* table = row->Parent;
    const int index = row->Index();
    row->Take();
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {table, index};
    m_dirty = true;
}

void TWordServer::PlaceCaret(TXmlNode* node, bool after)
{
    m_selParent = nullptr;
    m_selFirst = m_selLast = -1;
    m_caret = {node->Parent, node->Index() + (after ? 1 : 0)};
}

// ---------------------------------------------------------------- bookmarks

void TWordServer::AddBookmark(const QString& name)
{
    // Checked before the old bookmark goes, so a refused name loses nothing.
    const QByteArray key = XmlSafe(name);
    // A name is used once, so an existing bookmark makes way first. That can shift the selection
    // and the caret, which is why their indexes are read after it.
    DeleteBookmark(name);
    TXmlNode* parent = HasSelection() ? m_selParent : m_caret.Node;
    if (!parent)
        return;
    const int first = HasSelection() ? m_selFirst : m_caret.Index;
    // At a caret the range is empty: with index 4, last is 3, so the end goes to 4 and the start
    // in front of it, and the two marks enclose nothing.
    const int last = HasSelection() ? m_selLast : m_caret.Index - 1;
    const QByteArray id = QByteArray::number(900000 + ++m_nextBookmark);
    auto start = Element("w:bookmarkStart");
    start->SetAttribute("w:id", id);
    start->SetAttribute("w:name", key);
    auto end = Element("w:bookmarkEnd");
    end->SetAttribute("w:id", id);
    // The end goes in first, because the start would shift its index. For a selection 2 to 6 the
    // end goes to 7 and the start to 2; the selection becomes 3 to 7 and the end mark stands at 8.
    parent->Add(std::move(end), last + 1);
    parent->Add(std::move(start), first);
    if (HasSelection()) {
        ++m_selFirst;
        ++m_selLast;
    } else {
        m_caret.Index += 1;
    }
    m_dirty = true;
}

namespace {

// Searches depth first and returns the first start mark with the name, compared exactly, case
// included.
TXmlNode* FindBookmark(TXmlNode* node, const QByteArray& name)
{
    if (node->Name == "w:bookmarkStart" && node->Attribute("w:name") == name)
        return node;
    for (const auto& child : node->Children)
        if (!child->Name.isEmpty())
            if (TXmlNode* found = FindBookmark(child.get(), name))
                return found;
    return nullptr;
}

// An end mark carries no name, only the id it shares with its start.
TXmlNode* FindBookmarkEnd(TXmlNode* node, const QByteArray& id)
{
    if (node->Name == "w:bookmarkEnd" && node->Attribute("w:id") == id)
        return node;
    for (const auto& child : node->Children)
        if (!child->Name.isEmpty())
            if (TXmlNode* found = FindBookmarkEnd(child.get(), id))
                return found;
    return nullptr;
}

}  // namespace

bool TWordServer::GotoBookmark(const QString& name)
{
    TXmlNode* start = Body() ? FindBookmark(Body(), name.toUtf8()) : nullptr;
    if (!start)
        return false;
    // Behind the start mark, so what is inserted next lies inside the bookmark.
    PlaceCaret(start, true);
    return true;
}

// Removes the two marks and leaves the content between them. An unknown name changes nothing.
void TWordServer::DeleteBookmark(const QString& name)
{
    TXmlNode* start = Body() ? FindBookmark(Body(), name.toUtf8()) : nullptr;
    if (!start)
        return;
    // Copied before the start mark is destroyed, as the end can be found only by this id.
    const QByteArray id = start->Attribute("w:id");
    const auto remove = [this](TXmlNode* node) {
        // the selection and the caret keep their place among the siblings
        const int index = node->Index();
        // Parent and index have to be read before Take, whose ignored result destroys the node.
        TXmlNode* parent = node->Parent;
        node->Take();
        if (parent == m_selParent && index < m_selFirst) {
            --m_selFirst;
            --m_selLast;
        }
        if (parent == m_caret.Node && index < m_caret.Index)
            --m_caret.Index;
    };
    remove(start);
    if (TXmlNode* end = FindBookmarkEnd(Body(), id))
        remove(end);
    m_dirty = true;
}

namespace {

// Bookmark starts and ends as places in the document's text.
void BookmarkPlaces(const TXmlNode* node, qint64& offset, QHash<QByteArray, qint64>& starts,
                    QHash<QByteArray, QByteArray>& ids, QHash<QByteArray, qint64>& ends)
{
    // Walks the tree once with a running offset in characters: text counts its length, a tab,
    // break or drawing counts 1, and so does the end of each paragraph. Starts are kept by name
    // and ends by id, with ids linking the two.
    if (node->Name == "w:bookmarkStart") {
        starts.insert(node->Attribute("w:name"), offset);
        ids.insert(node->Attribute("w:name"), node->Attribute("w:id"));
    } else if (node->Name == "w:bookmarkEnd") {
        ends.insert(node->Attribute("w:id"), offset);
    } else if (node->Name == "w:t" || node->Name == "w:instrText") {
        offset += node->Children.empty() ? 0 : QString::fromUtf8(node->Children.front()->Text).size();
    } else if (node->Name == "w:tab" || node->Name == "w:br" || node->Name == "w:cr" || node->Name == "w:drawing") {
        ++offset;
    }
    for (const auto& child : node->Children)
        if (!child->Name.isEmpty())
            BookmarkPlaces(child.get(), offset, starts, ids, ends);
    // a paragraph ends with its mark
    if (node->Name == "w:p")
        ++offset;
}

}  // namespace

// Compares two bookmarks by their start and end offsets and returns a code for their relation; 13
// means that one of them, or the body, is missing.
int TWordServer::CmpBookmarks(const QString& first, const QString& second) const
{
    if (!Body())
        return 13;
    qint64 offset = 0;
    QHash<QByteArray, qint64> starts, ends;
    QHash<QByteArray, QByteArray> ids;
    BookmarkPlaces(Body(), offset, starts, ids, ends);
    const QByteArray a = first.toUtf8(), b = second.toUtf8();
    if (!starts.contains(a) || !starts.contains(b) || !ends.contains(ids.value(a)) || !ends.contains(ids.value(b)))
        return 13;
    const qint64 s1 = starts.value(a), e1 = ends.value(ids.value(a));
    const qint64 s2 = starts.value(b), e2 = ends.value(ids.value(b));
    // Equal starts and ends are settled first, so the tests below can rely on both being
    // different: 0 is the same range, 7 and 8 share the start, 9 and 10 the end.
    if (s1 == s2 && e1 == e2)
        return 0;
    if (s1 == s2)
        return e1 > e2 ? 7 : 8;
    if (e1 == e2)
        return s1 < s2 ? 9 : 10;
    // 5 means the first encloses the second, 6 the reverse.
    if (s1 < s2 && e1 > e2)
        return 5;
    if (s2 < s1 && e2 > e1)
        return 6;
    // Without overlap, 1 is the first behind the second and 2 in front of it; 11 and 12 are the
    // same but touching. For 10 to 20 and 20 to 30 the first ends where the second starts, which
    // gives 12.
    if (s1 >= e2)
        return s1 == e2 ? 11 : 1;
    if (e1 <= s2)
        return e1 == s2 ? 12 : 2;
    // What is left overlaps in part: 10 to 20 and 15 to 30 give 4, the other way round 3.
    return s1 > s2 ? 3 : 4;
}

bool TWordServer::ExistingBookmark(const QString& name) const
{
    return Body() && FindBookmark(Body(), name.toUtf8());
}

}  // namespace WordCtl
