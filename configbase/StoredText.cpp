#include "configbase/StoredText.h"

#include "configbase/DatBlockFormat.h"
#include "configbase/DatCache.h"
#include "configbase/DatCodePage.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The stored bytes run by run: the copy whole, or a chain of the image
// block by block.
class TStoredText::TPieces {
public:
    explicit TPieces(const TStoredText& text)
        : m_text(text), m_left(std::size_t(text.m_size)), m_block(text.m_block), m_offset(text.m_offset) {}

    // The next run; false at the end, or where a chain would leave the image
    // (the chain was walked in this very image when the text was read, so
    // that is never met).
    bool Next(const uint8_t*& bytes, std::size_t& size)
    {
        if (m_left == 0)
            return false;
        if (!m_text.m_image) {
            bytes = reinterpret_cast<const uint8_t*>(m_text.m_bytes.constData());
            size = std::min(m_left, std::size_t(m_text.m_bytes.size()));
            m_left = 0;
            return size > 0;
        }
        const Dat::TImage& image = *m_text.m_image;
        const int64_t b = m_text.m_blockSize;
        if (!m_first) {
            m_block = Dat::GetU16(image.Data() + int64_t(m_block) * b);
            m_offset = 2;
        }
        m_first = false;
        if (m_block == 0 || (int64_t(m_block) + 1) * b > image.Length()) {
            m_left = 0;
            return false;
        }
        bytes = image.Data() + int64_t(m_block) * b + m_offset;
        size = std::min(m_left, std::size_t(b - m_offset));
        m_left -= size;
        return true;
    }

private:
    const TStoredText& m_text;
    std::size_t m_left;
    uint16_t m_block;
    uint16_t m_offset;
    bool m_first = true;
};

void TStoredText::DropStored()
{
    m_image.reset();
    m_bytes = QByteArray();
    m_size = 0;
}

void TStoredText::SetStored(const uint8_t* bytes, std::size_t size)
{
    m_text = QString();
    DropStored();
    if (size == 0)
        return;
    m_bytes = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    m_size = int32_t(size);
}

void TStoredText::SetStored(std::shared_ptr<const Dat::TImage> image, int blockSize, uint16_t block, int offset,
                            std::size_t size)
{
    m_text = QString();
    DropStored();
    if (size == 0)
        return;
    m_image = std::move(image);
    m_size = int32_t(size);
    m_blockSize = uint16_t(blockSize);
    m_block = block;
    m_offset = uint16_t(offset);
}

QString TStoredText::ToString() const
{
    if (m_size == 0)
        return m_text;
    QString text(m_size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype done = 0;
    TPieces pieces(*this);
    const uint8_t* bytes;
    std::size_t size;
    while (pieces.Next(bytes, size)) {
        Dat::DecodeTo(out + done, bytes, size);
        done += qsizetype(size);
    }
    if (done < text.size())
        text.truncate(done);
    return text;
}

bool TStoredText::SameBytes(const TStoredText& a, const TStoredText& b)
{
    if (a.m_image && a.m_image == b.m_image && a.m_block == b.m_block && a.m_offset == b.m_offset)
        return true;  // one text and its copy
    TPieces pa(a), pb(b);
    const uint8_t *x = nullptr, *y = nullptr;
    std::size_t nx = 0, ny = 0;
    for (;;) {
        if (nx == 0 && !pa.Next(x, nx))
            break;
        if (ny == 0 && !pb.Next(y, ny))
            break;
        const std::size_t n = std::min(nx, ny);
        if (std::memcmp(x, y, n) != 0)
            return false;
        x += n, nx -= n;
        y += n, ny -= n;
    }
    // Both ran out together, or one chain left its image: then the texts
    // say.
    return nx == 0 && ny == 0 && !pa.Next(x, nx) && !pb.Next(y, ny);
}

bool operator==(const TStoredText& a, const TStoredText& b)
{
    // A byte is one character: equal bytes are equal texts, and texts of
    // different lengths differ.
    if (a.m_size != 0 && b.m_size != 0) {
        if (a.m_size != b.m_size)
            return false;
        if (TStoredText::SameBytes(a, b))
            return true;
    }
    return a.ToString() == b.ToString();
}
