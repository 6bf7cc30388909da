#pragma once
// Writes an XML document line by line: declaration, optional processing
// instruction, nested elements indented by one blank per level, texts and
// CDATA sections. UTF-8 with a byte-order mark, or windows-1251.
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

class TWholeFile;

// Tab, line feed, carriage return, quotes, ampersand and angle brackets as
// character references. The text is one XML may hold (platform/XmlChars.h):
// the writer refuses any other before it is escaped.
QString XmlEscape(const QString& text);
// "]]>" inside the text is split over two sections.
QString CDataEscape(const QString& text);

class TXMLWriter {
public:
    TXMLWriter();
    virtual ~TXMLWriter();
    TXMLWriter(const TXMLWriter&) = delete;
    TXMLWriter& operator=(const TXMLWriter&) = delete;

    // Encoding blank or "UTF-8" or "windows-1251" (any case); any other raises
    // "Не поддерживаемая кодировка: <encoding>" and nothing is written.
    void Begin(QIODevice* stream, const QString& encoding, const QString& instruction);
    // Writes the file whole: it takes the new text at Close (or when the
    // writer ends other than by an exception), and is left as it was when
    // anything fails.
    void BeginFile(const QString& fileName, const QString& encoding, const QString& instruction);
    void Close();
    // False once a refusal has given the document up.
    bool IsOpen() const { return m_stream != nullptr; }

    void OpenElement(const QString& name);
    void OpenElementAttrs(const QString& name, const QStringList& names, const QStringList& values);
    // Attributes from "name=value" lines.
    void OpenElementList(const QString& name, const QStringList& attributes);
    void EmptyElementAttrs(const QString& name, const QStringList& names, const QStringList& values);
    void EmptyElementList(const QString& name, const QStringList& attributes);
    void TextElementAttrs(const QString& name, const QString& text, const QStringList& names,
                          const QStringList& values);
    void TextElementList(const QString& name, const QString& text, const QStringList& attributes);
    // Raises when no element is open.
    void CloseElement();
    void WriteText(const QString& text);
    void WriteCData(const QString& text);
    // The text as it is, without indentation or line end.
    void Write(const QString& text);
    void WriteLineEnd();
    void IncLevel() { ++m_level; }
    void DecLevel()
    {
        if (m_level > 0)
            --m_level;
    }
    int Level() const { return m_level; }

private:
    QString StartTag(const QString& name, const QStringList& names, const QStringList& values);
    void WriteLine(const QString& text);
    void WriteBytes(const QByteArray& bytes);
    // A text of the caller's as the document's encoding will hold it, before
    // it is escaped: in windows-1251 a character it lacks goes as its
    // nearest one ("＜" as "<", escaped then). One without, or one no XML
    // may hold (a control character, U+FFFF, half of a surrogate pair),
    // refuses the text, naming it, and a file being written is given up.
    QString Fit(const QString& text);
    void CheckHeld(const QString& text);
    QByteArray Encode(const QString& text);
    [[noreturn]] void Refuse(const QString& why);
    void CheckOpen() const;

    std::unique_ptr<QStringList> m_elements;
    QIODevice* m_stream = nullptr;
    std::unique_ptr<TWholeFile> m_file;
    int m_unwinding = 0;
    QString m_encoding;
    int m_level = 0;
    QString m_lineEnd;
};
