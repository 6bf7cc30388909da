#pragma once
// A long text of a description as the DAT file holds it: the code-page
// bytes read from a file are kept as they are, half the memory of the
// decoded text, and decoded when the text is asked for; a text the program
// sets is kept as given. Procedure texts of a whole catalogue pair are the
// bulk of what a load holds, so a text read from the image of a file is not
// copied at all: it keeps the image and where its bytes lie along their
// chain of blocks. The image is the file as it was read and never changes,
// so the text stays the one loaded whatever the file becomes later.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Dat {
class TImage;
}

class TStoredText {
public:
    TStoredText() = default;
    TStoredText(const QString& text) : m_text(text) {}
    TStoredText& operator=(const QString& text)
    {
        m_text = text;
        DropStored();
        return *this;
    }

    // The stored bytes of a text property, without its closing zero.
    void SetStored(const uint8_t* bytes, std::size_t size);
    // The same, where an image of the file holds them: size bytes from
    // offset of the block on, and on along the chain from that block.
    void SetStored(std::shared_ptr<const Dat::TImage> image, int blockSize, uint16_t block, int offset,
                   std::size_t size);

    QString ToString() const;
    operator QString() const { return ToString(); }
    bool IsEmpty() const { return m_size == 0 && m_text.isEmpty(); }

    friend bool operator==(const TStoredText& a, const TStoredText& b);
    friend bool operator==(const TStoredText& a, const QString& b) { return a.ToString() == b; }

private:
    class TPieces;
    void DropStored();
    static bool SameBytes(const TStoredText& a, const TStoredText& b);

    std::shared_ptr<const Dat::TImage> m_image;  // when set, where the stored bytes lie
    QByteArray m_bytes;                          // else the stored bytes
    QString m_text;                              // a text of the program's
    int32_t m_size = 0;                          // stored bytes; none: the text is m_text
    uint16_t m_blockSize = 0;
    uint16_t m_block = 0;
    uint16_t m_offset = 0;
};
