#include "configbase/StoredText.h"

#include "configbase/DatCodePage.h"

void TStoredText::SetStored(const uint8_t* bytes, std::size_t size)
{
    m_text = QString();
    m_bytes = size == 0 ? QByteArray() : QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
}

QString TStoredText::ToString() const
{
    if (m_bytes.isEmpty())
        return m_text;
    QString text;
    Dat::DecodeInto(text, reinterpret_cast<const uint8_t*>(m_bytes.constData()), std::size_t(m_bytes.size()));
    return text;
}

bool operator==(const TStoredText& a, const TStoredText& b)
{
    // A byte is one character: equal bytes are equal texts, and texts of
    // different lengths differ.
    if (!a.m_bytes.isEmpty() && !b.m_bytes.isEmpty()) {
        if (a.m_bytes.size() != b.m_bytes.size())
            return false;
        if (a.m_bytes == b.m_bytes)
            return true;
    }
    return a.ToString() == b.ToString();
}
