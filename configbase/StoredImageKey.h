#pragma once
// What the identity test of two descriptions needs of a collection's stored
// bytes, without keeping them: their length and a 128-bit digest. A catalogue
// load keeps one for each of tens of thousands of columns; a copy of the
// bytes was a block of its own each, and most of them lived in the heaps of
// the reading threads, where nothing else could use them once freed.
#include <QByteArrayView>

#include <cstdint>

inline unsigned char FoldLatin(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

class TStoredImageKey {
public:
    // Whether Latin letters a..z count as their capitals (letters of other
    // alphabets always count as they are).
    enum class TLetters : uint8_t { Exact, FoldLatin };

    TStoredImageKey() = default;
    static TStoredImageKey Of(QByteArrayView bytes, TLetters letters);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear() { *this = TStoredImageKey(); }

    // Equal keys of the same kind: the bytes agree (letters as the kind
    // says) but with the odds of a 128-bit digest.
    friend bool operator==(const TStoredImageKey&, const TStoredImageKey&) = default;

private:
    int32_t m_size = 0;
    TLetters m_letters = TLetters::Exact;
    uint64_t m_digest[2] = {0, 0};
};
