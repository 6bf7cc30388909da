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
        // The soft hyphen is invisible: written as "-" it would show.
        {"–—−\u00AD", "---", true},
        {"пере\u00ADнос", "\xAF\xA5\xE0\xA5\xAD\xAE\xE1", true},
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

// A text for a file: each character as its byte, or its nearest one, or the
// whole text refused naming the first character with no place. For 1251 the
// nearest ones are those of the Windows conversion's best-fit table; € ‰ §
// ± … are 1251's own; 866 lacks them and nothing is near.
TEST(CodePage, TextForAFileTakesTheNearestCharacterOrNamesTheMissingOne)
{
    struct Case {
        TCodePage page;
        const char* text;
        QByteArray bytes;
        const char* missing;
    } cases[] = {
        {TCodePage::Cp1251, "Жжёё № 5", "\xC6\xE6\xB8\xB8 \xB9 5", ""},
        {TCodePage::Cp1251, "€‰§±…«»–\u00AD", "\x88\x89\xA7\xB1\x85\xAB\xBB\x96\xAD", ""},
        {TCodePage::Cp1251, "Café Ångström Łódź Ǖ", "Cafe Angstrom Lodz U", ""},
        {TCodePage::Cp1251, "←↑→↓↔↕ √∟ ‼", "<^>v-\xA6 vL !", ""},
        {TCodePage::Cp1251, "─│┐╔═ ░▓ ☺♪ ■▲▼", "-\xA6\xAC\xE3= -- Od \xA6^\xA1", ""},
        {TCodePage::Cp1251, "ＡＢＣ！～０", "ABC!~0", ""},
        {TCodePage::Cp1251, "12 м²", "", "²"},
        {TCodePage::Cp1251, "Æsop", "", "Æ"},
        {TCodePage::Cp1251, "straße", "", "ß"},
        {TCodePage::Cp1251, "е\u0301", "", "\u0301"},
        {TCodePage::Cp1251, "a中b😀", "", "中"},
        {TCodePage::Cp1251, "😀Ж", "", "😀"},
        {TCodePage::Cp866, "Жжёё № 5", "\x86\xA6\xF1\xF1 \xFC 5", ""},
        {TCodePage::Cp866, "«Café» – Ѓ Ќ", "\"Cafe\" - \x83 \x8A", ""},
        {TCodePage::Cp866, "─│┐╔═ ░▓", "\xC4\xB3\xBF\xC9\xCD \xB0\xB2", ""},
        {TCodePage::Cp866, "ＡＢ ☺ ↕ ▼", "AB O | \xF6", ""},
        {TCodePage::Cp866, "a\u00ADb", "ab", ""},
        {TCodePage::Cp866, "цена €", "", "€"},
        {TCodePage::Cp866, "5‰", "", "‰"},
        {TCodePage::Cp866, "§ 7", "", "§"},
        {TCodePage::Cp866, "±0,5", "", "±"},
        {TCodePage::Cp866, "и т.д…", "", "…"},
        {TCodePage::Cp866, "Ђ ¬ © ™", "", "Ђ"},
        {TCodePage::Cp866, "😀", "", "😀"},
        {TCodePage::Cp1251, "", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const TCodePageText converted = TextToCodePage(text, c.page);
        EXPECT_EQ(converted.Missing, QString::fromUtf8(c.missing));
        EXPECT_EQ(converted.Complete(), *c.missing == 0);
        if (converted.Complete())
            EXPECT_EQ(converted.Bytes, c.bytes) << converted.Bytes.toHex().toStdString();
        EXPECT_FALSE(converted.Complete() && converted.Bytes.contains('\x1A'));

        // Added piece by piece: all of it, or nothing and the character named.
        QByteArray out("x;");
        QString missing;
        EXPECT_EQ(AppendToCodePage(out, text, c.page, &missing), *c.missing == 0);
        EXPECT_EQ(out, *c.missing ? QByteArray("x;") : "x;" + c.bytes);
        EXPECT_EQ(missing, QString::fromUtf8(c.missing));
    }
    EXPECT_EQ(NotInCodePageText(QStringLiteral("цена €"), TextToCodePage(u"цена €", TCodePage::Cp866), TCodePage::Cp866),
              QStringLiteral("'цена €' содержит знак '€', которого нет в кодировке CP866"));
}

// Every character of the two code pages goes to its own byte and back,
// controls included (Qt's IBM866 swaps three of them; Windows does not).
TEST(CodePage, EveryByteOfBothCodePagesComesBackAsItWas)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (TCodePage page : {TCodePage::Cp1251, TCodePage::Cp866}) {
        const QString text = page == TCodePage::Cp866 ? FromCp866(all) : FromCp1251(all);
        const TCodePageText back = TextToCodePage(text, page);
        EXPECT_TRUE(back.Complete()) << back.Missing.toStdString();
        EXPECT_EQ(back.Bytes, all) << CodePageCaption(page).toStdString();
    }
    EXPECT_EQ(FromCp866("\x1A\x1C\x7F"), QStringLiteral("\u001A\u001C\u007F"));
}

// A text cut to a width is looked at only as far as it is kept: a
// character past the cut refuses nothing, a dropped one takes no byte.
TEST(CodePage, ATextCutToAWidthIsConvertedAsFarAsItIsKept)
{
    struct Case {
        TCodePage page;
        const char* text;
        qsizetype width;
        QByteArray bytes;
        const char* missing;
    } cases[] = {
        {TCodePage::Cp866, "Болт€", 4, "\x81\xAE\xAB\xE2", ""},
        {TCodePage::Cp866, "Болт€", 5, "", "€"},
        {TCodePage::Cp866, "a\u00ADbcd", 3, "abc", ""},
        {TCodePage::Cp1251, "ab😀", 2, "ab", ""},
        {TCodePage::Cp1251, "ab😀", 3, "", "😀"},
        {TCodePage::Cp1251, "abc", 0, "", ""},
        {TCodePage::Cp1251, "abc", 10, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
        const TCodePageText converted = TextToCodePage(QString::fromUtf8(c.text), c.page, c.width);
        EXPECT_EQ(converted.Missing, QString::fromUtf8(c.missing));
        if (converted.Complete())
            EXPECT_EQ(converted.Bytes, c.bytes);
    }
}

// A writer with a table of its own takes each unit's byte from
// CodePageByte: it must be what the whole-text conversion writes.
TEST(CodePage, OneUnitsByteIsWhatTheTextConversionWrites)
{
    for (TCodePage page : {TCodePage::Cp1251, TCodePage::Cp866}) {
        SCOPED_TRACE(CodePageCaption(page).toStdString());
        int differing = 0;
        for (int u = 0; u < 0x10000; ++u) {
            const char16_t c = char16_t(u);
            const TCodePageText one = TextToCodePage(QStringView(&c, 1), page);
            const int expected = !one.Complete()      ? CodePageNoPlace
                                 : one.Bytes.isEmpty() ? CodePageDropped
                                                       : int(uint8_t(one.Bytes[0]));
            if (CodePageByte(c, page) != expected && ++differing <= 5)
                ADD_FAILURE() << "U+" << std::hex << u << ": " << CodePageByte(c, page) << " for " << expected;
        }
        EXPECT_EQ(differing, 0);
    }
    struct Case {
        char16_t c;
        int cp1251, cp866;
    } cases[] = {
        {u'A', 0x41, 0x41}, {u'Я', 0xDF, 0x9F}, {u'é', 'e', 'e'}, {u'€', 0x88, CodePageNoPlace},
        {u'\u00AD', 0xAD, CodePageDropped}, {u'中', CodePageNoPlace, CodePageNoPlace},
        {char16_t(0xD83D), CodePageNoPlace, CodePageNoPlace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageByte(c.c, TCodePage::Cp1251), c.cp1251) << int(c.c);
        EXPECT_EQ(CodePageByte(c.c, TCodePage::Cp866), c.cp866) << int(c.c);
    }
}
