#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsCyrillicThroughBothCodePages)
{
    const QString text = QStringLiteral("Мастер таблиц ЁёЖж 10.86");
    const QByteArray cp1251 = ToCp1251(text);
    EXPECT_EQ(cp1251.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCC); // М
    EXPECT_EQ(FromCp1251(cp1251), text);
    const QByteArray cp866 = ToCp866(text);
    EXPECT_EQ(static_cast<unsigned char>(cp866[0]), 0x8C); // М
    EXPECT_EQ(FromCp866(cp866), text);
}

TEST(CodePage, TablesGiveWhatQtsConvertersGive)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QStringDecoder dec("windows-1251", QStringConverter::Flag::Stateless);
    const QString expected = dec.decode(all);
    EXPECT_EQ(FromCp1251(all), expected);
    bool complete = false;
    EXPECT_EQ(ToCp1251(expected, &complete), all);
    EXPECT_TRUE(complete);

    // A character the code page lacks: 0x1A, once for a pair of surrogates.
    struct Case {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"a中b", QByteArray("a\x1A" "b")},
        {"😀Ж", QByteArray("\x1A\xC6")},
        {"", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringEncoder enc("windows-1251", QStringConverter::Flag::Stateless);
        EXPECT_EQ(ToCp1251(text, &complete), c.bytes) << c.text;
        EXPECT_EQ(QByteArray(enc.encode(text)), c.bytes) << c.text;
        EXPECT_EQ(complete, !c.bytes.contains('\x1A')) << c.text;
    }
}

TEST(CodePage, OtherCodePagesByName)
{
    const QString text = QString::fromUtf8("Ёлка 中");
    bool complete = false;
    EXPECT_EQ(FromCodePage(ToCodePage(text, "UTF-8", &complete), "UTF-8"), text);
    EXPECT_TRUE(complete);
    const QByteArray koi = ToCodePage(QString::fromUtf8("Ёлка"), "KOI8-R", &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(static_cast<unsigned char>(koi[1]), 0xCC);  // л
    EXPECT_EQ(FromCodePage(koi, "KOI8-R"), QString::fromUtf8("Ёлка"));
    ToCodePage(text, "KOI8-R", &complete);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(IsCodePage("windows-1251"));
    EXPECT_FALSE(IsCodePage("no-such-page"));
}

// Code page 866 lacks the printed quotes and dashes of Windows texts: they
// go as their nearest characters, as the Windows conversion writes them.
// A character without a nearest one is missing, never a control byte that
// stands for a letter.
TEST(CodePage, Cp866TakesTheNearestCharacterOrTellsItMissing)
{
    struct Case {
        const char* text;
        QByteArray bytes;
        bool complete;
    } cases[] = {
        {"«»“”„", "\"\"\"\"\"", true},
        {"‘’‚", "'''", true},
        {"‹›", "<>", true},
        {"–—−\u00AD", "----", true},
        {"a\u2009b\u202Fc", "a b\xFF" "c", true},
        {"•¦", "\xF9|", true},
        {"ІіЈјЅѕ", "IiJjSs", true},
        {"Ґґ", "\x83\xA3", true},
        {"Ёё№°\u00A0", "\xF0\xF1\xFC\xF8\xFF", true},
        {"§", "\x1A", false},
        {"±€‰…", "\x1A\x1A\x1A\x1A", false},
        {"😀Ж", "\x1A\x86", false},
    };
    for (const Case& c : cases) {
        bool complete = !c.complete;
        EXPECT_EQ(ToCp866(QString::fromUtf8(c.text), &complete), c.bytes) << c.text;
        EXPECT_EQ(complete, c.complete) << c.text;
    }
}
