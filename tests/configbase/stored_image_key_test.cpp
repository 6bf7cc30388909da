// Keys of stored bytes: equal exactly when the bytes agree, Latin letters
// folded when asked, whatever the length and wherever the difference lies.
#include "configbase/StoredImageKey.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using TLetters = TStoredImageKey::TLetters;

QByteArray Bytes(const char* text, qsizetype size = -1)
{
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

} // namespace

TEST(StoredImageKey, EqualExactlyWhenTheBytesAgree)
{
    const QByteArray longText = QByteArray(5000, 'x') + "tail";
    QByteArray longCased = longText;
    longCased[4999] = 'X';
    QByteArray longOther = longText;
    longOther[0] = 'y';
    const struct {
        const char* name;
        QByteArray a, b;
        bool exact;  // keys taken as the bytes are
        bool folded; // keys taken with Latin letters folded
    } cases[] = {
        {"same", Bytes("\x12\x01KOD"), Bytes("\x12\x01KOD"), true, true},
        {"both empty", QByteArray(), QByteArray(), true, true},
        {"Latin case", Bytes("\x12\x01kod*2"), Bytes("\x12\x01KOD*2"), false, true},
        {"Cyrillic case (cp1251)", Bytes("\xE0\xE1"), Bytes("\xC0\xC1"), false, false},
        {"a letter and the byte after z", Bytes("\x12{"), Bytes("\x12["), false, false},
        {"a zero byte differs", Bytes("A\0B", 3), Bytes("A\1B", 3), false, false},
        {"a prefix", Bytes("ABC"), Bytes("ABCD"), false, false},
        {"empty and one byte", QByteArray(), Bytes("\0", 1), false, false},
        {"long, case at the end", longText, longCased, false, true},
        {"long, first byte", longText, longOther, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TStoredImageKey::Of(c.a, TLetters::Exact) == TStoredImageKey::Of(c.b, TLetters::Exact), c.exact)
            << c.name;
        EXPECT_EQ(TStoredImageKey::Of(c.a, TLetters::FoldLatin) == TStoredImageKey::Of(c.b, TLetters::FoldLatin),
                  c.folded)
            << c.name;
        for (TLetters letters : {TLetters::Exact, TLetters::FoldLatin}) {
            const TStoredImageKey key = TStoredImageKey::Of(c.a, letters);
            EXPECT_EQ(key.size(), c.a.size()) << c.name;
            EXPECT_EQ(key.isEmpty(), c.a.isEmpty()) << c.name;
        }
    }
}

// Keys of one kind are compared with keys of the same kind only; a cleared
// key is the key of no bytes, as the copies it stands for were.
TEST(StoredImageKey, KindsAndClearing)
{
    EXPECT_NE(TStoredImageKey::Of("KOD", TLetters::Exact), TStoredImageKey::Of("KOD", TLetters::FoldLatin));
    TStoredImageKey key = TStoredImageKey::Of("KOD", TLetters::FoldLatin);
    key.clear();
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(key, TStoredImageKey());
    EXPECT_EQ(key, TStoredImageKey::Of(QByteArray(), TLetters::FoldLatin));
}
