#pragma once
// A long text of a description as the DAT file holds it: the code-page
// bytes read from a file are kept as they are, half the memory of the
// decoded text, and decoded when the text is asked for; a text the program
// sets is kept as given. Procedure texts of a whole catalogue pair are the
// bulk of what a load holds.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class TStoredText {
public:
    TStoredText() = default;
    TStoredText(const QString& text) : m_text(text) {}
    TStoredText& operator=(const QString& text)
    {
        m_text = text;
        m_bytes = QByteArray();
        return *this;
    }

    // The stored bytes of a text property, without its closing zero.
    void SetStored(const uint8_t* bytes, std::size_t size);

    QString ToString() const;
    operator QString() const { return ToString(); }
    bool IsEmpty() const { return m_bytes.isEmpty() && m_text.isEmpty(); }

    friend bool operator==(const TStoredText& a, const TStoredText& b);
    friend bool operator==(const TStoredText& a, const QString& b) { return a.ToString() == b; }

private:
    QByteArray m_bytes;  // when not empty, the text in the code page
    QString m_text;
};
