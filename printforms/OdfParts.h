#pragma once
// The two parts of an OpenOffice Writer document that carry a template's
// markup: the document formulas as user-defined properties of "meta.xml",
// and the markers in the text of "content.xml". The content is copied
// element by element through a stream parser (expat) with every marker
// replaced by what the handlers say; it knows nothing of data.
#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

// The characters " & < > as entities; every other byte (the apostrophe
// too) as it is. A text with a character XML cannot hold
// (platform/XmlChars.h) is refused, naming it: a document holding one is
// no XML, and no office program opens it.
QByteArray EscapeXmlText(const QByteArray& text);
QString EscapeXmlText(const QString& text);
// The text escaped as UTF-8; a half of a surrogate pair is refused too.
QByteArray EscapeXmlUtf8(const QString& text);

// The user-defined properties of a "meta.xml": name to value.
class TODFMeta {
public:
    explicit TODFMeta(std::map<QString, QString>& target) : m_target(target) {}
    virtual ~TODFMeta() = default;

    // Raises "<parser's text> на строке <n>\n" for a parse error.
    void Load(const QString& path);
    void LoadBytes(const QByteArray& xml);

private:
    std::map<QString, QString>& m_target;
};

// The same "meta.xml" with the user-defined property of the name set to the
// value (added before the end of "office:meta" when missing), written whole.
void WriteMetaUserField(const QString& path, const QString& name, const QString& value);

// A picture file turned into the markup of a frame anchored at the
// paragraph, its size read from BMP data (0 by 0 cm for other data). False
// for an empty text.
bool MakeImageFrame(QString& text, const QString& styleName);

// What the content asks of the generator. A marker is passed by reference
// and replaced by its value, a picture file path or nothing, or left alone.
struct TODFHandlers {
    std::function<void(QString& marker)> OnField;
    std::function<void(const QString& tableMarker)> OnTableOpen;
    std::function<void(const QString& marker)> OnTableFormula;
    std::function<void(const QString& tableMarker)> OnRowsDone;
    // True when there is no further data row.
    std::function<bool()> OnRowFetch;
    std::function<void()> OnRowNext;
    std::function<void(QString& marker, int cell)> OnRowField;
    std::function<void()> OnFooterStart;
    std::function<void()> OnTableClose;
    std::function<void(QString& marker, int cell)> OnFooterField;
};

class TODFContent {
public:
    TODFContent() = default;
    explicit TODFContent(const TODFHandlers& handlers) : Handlers(handlers) {}

    // Writes the rewritten XML of the source file as the target, a work file
    // beside the unpacked parts (not synced).
    // Parse errors raise "<parser's text> на строке <n>\n"; the handlers'
    // exceptions pass on, and the target keeps what it had.
    void Process(const QString& source, const QString& target);
    // The same over bytes in memory.
    QByteArray ProcessBytes(const QByteArray& xml);

    TODFHandlers Handlers;

private:
    friend struct TODFContentParser;
    void Parse(const QByteArray& xml, QByteArray* output);
    void BeginTable();
    void ExpandTemplateRow();

    bool m_capturing = false;
    bool m_suppressing = false;
    bool m_tableMode = false;
    bool m_buffering = false;
    int m_bufferDepth = 0;
    bool m_dropParagraph = false;
    QByteArray m_paragraph;
    int m_markerKind = 0;
    int m_tableState = 0;
    int m_templateRow = 2;
    int m_rowNumber = 0;
    QByteArray m_templateRowText;
    bool m_rowMode = false;
    int m_cell = 0;
    QString m_tableMarker;
    QString m_imageStyle;
    QByteArray* m_output = nullptr;
    QString m_marker;
    // A template row read once: its markup between markers, and the markers.
    struct TRowPiece {
        QByteArray Markup;
        QString Marker;
        int Cell = 0;
        bool Image = false;
    };
    std::vector<TRowPiece>* m_recording = nullptr;
};
