/*
 * Converts UTF-16 text to and from byte code pages, with lookup tables for 1251 and 866 and Qt's
 * converters for other names. Each table set is built once, on first use, and only read
 * afterwards; building the 866 set reads the finished 1251 set. Conversion for files goes through
 * ConvertAt, which takes nearest characters and stops at the first one without a place. Conversion
 * for comparing and tracing goes through ToTable, which puts 0x1A there and carries on. Functions
 * that take a code page by name send 1251 to the tables, UTF-8 to QString and the rest to a
 * converter made for the call.
 */
#include "platform/CodePage.h"

#include "platform/Exception.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstdint>
#include <utility>

namespace {

constexpr char kMissing = 0x1A;  // what Qt's converters put for a missing character

// What a character becomes in a file's code page: its byte, nothing (kDrop)
// or no place at all (kNone).
constexpr quint16 kNone = 0xFFFF;
// Lies just above the largest byte, so a single test, b < kDrop, tells a byte to write from both
// special values. Neither constant may move into 0 to 255.
constexpr quint16 kDrop = 0x100;

// The Windows conversion's nearest characters for code page 1251 beyond its
// own: the best-fit entries of the WCTABLE of bestfit1251.txt, published by
// the Unicode consortium among Microsoft's WindowsBestFit tables (every
// entry whose byte does not read back as the same character). Fullwidth
// forms U+FF01 to U+FF5E, their ASCII characters, come by rule below.
constexpr std::pair<char16_t, quint8> kCp1251BestFit[] = {
    {0x00C0, 0x41}, {0x00C1, 0x41}, {0x00C2, 0x41}, {0x00C3, 0x41}, {0x00C4, 0x41}, {0x00C5, 0x41}, {0x00C7, 0x43},
    {0x00C8, 0x45}, {0x00C9, 0x45}, {0x00CA, 0x45}, {0x00CB, 0x45}, {0x00CC, 0x49}, {0x00CD, 0x49}, {0x00CE, 0x49},
    {0x00CF, 0x49}, {0x00D1, 0x4E}, {0x00D2, 0x4F}, {0x00D3, 0x4F}, {0x00D4, 0x4F}, {0x00D5, 0x4F}, {0x00D6, 0x4F},
    {0x00D8, 0x4F}, {0x00D9, 0x55}, {0x00DA, 0x55}, {0x00DB, 0x55}, {0x00DC, 0x55}, {0x00DD, 0x59}, {0x00E0, 0x61},
    {0x00E1, 0x61}, {0x00E2, 0x61}, {0x00E3, 0x61}, {0x00E4, 0x61}, {0x00E5, 0x61}, {0x00E7, 0x63}, {0x00E8, 0x65},
    {0x00E9, 0x65}, {0x00EA, 0x65}, {0x00EB, 0x65}, {0x00EC, 0x69}, {0x00ED, 0x69}, {0x00EE, 0x69}, {0x00EF, 0x69},
    {0x00F1, 0x6E}, {0x00F2, 0x6F}, {0x00F3, 0x6F}, {0x00F4, 0x6F}, {0x00F5, 0x6F}, {0x00F6, 0x6F}, {0x00F8, 0x6F},
    {0x00F9, 0x75}, {0x00FA, 0x75}, {0x00FB, 0x75}, {0x00FC, 0x75}, {0x00FD, 0x79}, {0x00FF, 0x79}, {0x0100, 0x41},
    {0x0101, 0x61}, {0x0102, 0x41}, {0x0103, 0x61}, {0x0104, 0x41}, {0x0105, 0x61}, {0x0106, 0x43}, {0x0107, 0x63},
    {0x0108, 0x43}, {0x0109, 0x63}, {0x010A, 0x43}, {0x010B, 0x63}, {0x010C, 0x43}, {0x010D, 0x63}, {0x010E, 0x44},
    {0x010F, 0x64}, {0x0110, 0x44}, {0x0111, 0x64}, {0x0112, 0x45}, {0x0113, 0x65}, {0x0114, 0x45}, {0x0115, 0x65},
    {0x0116, 0x45}, {0x0117, 0x65}, {0x0118, 0x45}, {0x0119, 0x65}, {0x011A, 0x45}, {0x011B, 0x65}, {0x011C, 0x47},
    {0x011D, 0x67}, {0x011E, 0x47}, {0x011F, 0x67}, {0x0120, 0x47}, {0x0121, 0x67}, {0x0122, 0x47}, {0x0123, 0x67},
    {0x0124, 0x48}, {0x0125, 0x68}, {0x0126, 0x48}, {0x0127, 0x68}, {0x0128, 0x49}, {0x0129, 0x69}, {0x012A, 0x49},
    {0x012B, 0x69}, {0x012C, 0x49}, {0x012D, 0x69}, {0x012E, 0x49}, {0x012F, 0x69}, {0x0130, 0x49}, {0x0134, 0x4A},
    {0x0135, 0x6A}, {0x0136, 0x4B}, {0x0137, 0x6B}, {0x0139, 0x4C}, {0x013A, 0x6C}, {0x013B, 0x4C}, {0x013C, 0x6C},
    {0x013D, 0x4C}, {0x013E, 0x6C}, {0x0141, 0x4C}, {0x0142, 0x6C}, {0x0143, 0x4E}, {0x0144, 0x6E}, {0x0145, 0x4E},
    {0x0146, 0x6E}, {0x0147, 0x4E}, {0x0148, 0x6E}, {0x014C, 0x4F}, {0x014D, 0x6F}, {0x014E, 0x4F}, {0x014F, 0x6F},
    {0x0150, 0x4F}, {0x0151, 0x6F}, {0x0154, 0x52}, {0x0155, 0x72}, {0x0156, 0x52}, {0x0157, 0x72}, {0x0158, 0x52},
    {0x0159, 0x72}, {0x015A, 0x53}, {0x015B, 0x73}, {0x015C, 0x53}, {0x015D, 0x73}, {0x015E, 0x53}, {0x015F, 0x73},
    {0x0160, 0x53}, {0x0161, 0x73}, {0x0162, 0x54}, {0x0163, 0x74}, {0x0164, 0x54}, {0x0165, 0x74}, {0x0166, 0x54},
    {0x0167, 0x74}, {0x0168, 0x55}, {0x0169, 0x75}, {0x016A, 0x55}, {0x016B, 0x75}, {0x016C, 0x55}, {0x016D, 0x75},
    {0x016E, 0x55}, {0x016F, 0x75}, {0x0170, 0x55}, {0x0171, 0x75}, {0x0172, 0x55}, {0x0173, 0x75}, {0x0174, 0x57},
    {0x0175, 0x77}, {0x0176, 0x59}, {0x0177, 0x79}, {0x0178, 0x59}, {0x0179, 0x5A}, {0x017A, 0x7A}, {0x017B, 0x5A},
    {0x017C, 0x7A}, {0x017D, 0x5A}, {0x017E, 0x7A}, {0x0180, 0x62}, {0x0197, 0x49}, {0x019A, 0x6C}, {0x019F, 0x4F},
    {0x01A0, 0x4F}, {0x01A1, 0x6F}, {0x01AB, 0x74}, {0x01AE, 0x54}, {0x01AF, 0x55}, {0x01B0, 0x75}, {0x01CD, 0x41},
    {0x01CE, 0x61}, {0x01CF, 0x49}, {0x01D0, 0x69}, {0x01D1, 0x4F}, {0x01D2, 0x6F}, {0x01D3, 0x55}, {0x01D4, 0x75},
    {0x01D5, 0x55}, {0x01D6, 0x75}, {0x01D7, 0x55}, {0x01D8, 0x75}, {0x01D9, 0x55}, {0x01DA, 0x75}, {0x01DB, 0x55},
    {0x01DC, 0x75}, {0x01DE, 0x41}, {0x01DF, 0x61}, {0x01E4, 0x47}, {0x01E5, 0x67}, {0x01E6, 0x47}, {0x01E7, 0x67},
    {0x01E8, 0x4B}, {0x01E9, 0x6B}, {0x01EA, 0x4F}, {0x01EB, 0x6F}, {0x01EC, 0x4F}, {0x01ED, 0x6F}, {0x01F0, 0x6A},
    {0x203C, 0x21}, {0x2190, 0x3C}, {0x2191, 0x5E}, {0x2192, 0x3E}, {0x2193, 0x76}, {0x2194, 0x2D}, {0x2195, 0xA6},
    {0x21A8, 0xA6}, {0x2219, 0x95}, {0x221A, 0x76}, {0x221F, 0x4C}, {0x2302, 0xA6}, {0x2500, 0x2D}, {0x2502, 0xA6},
    {0x250C, 0x2D}, {0x2510, 0xAC}, {0x2514, 0x4C}, {0x2518, 0x2D}, {0x251C, 0x2B}, {0x2524, 0x2B}, {0x252C, 0x54},
    {0x2534, 0x2B}, {0x253C, 0x2B}, {0x2550, 0x3D}, {0x2551, 0xA6}, {0x2552, 0x2D}, {0x2553, 0xE3}, {0x2554, 0xE3},
    {0x2555, 0xAC}, {0x2556, 0xAC}, {0x2557, 0xAC}, {0x2558, 0x4C}, {0x2559, 0x4C}, {0x255A, 0x4C}, {0x255B, 0x2D},
    {0x255C, 0x2D}, {0x255D, 0x2D}, {0x255E, 0xA6}, {0x255F, 0xA6}, {0x2560, 0xA6}, {0x2561, 0xA6}, {0x2562, 0xA6},
    {0x2563, 0xA6}, {0x2564, 0x54}, {0x2565, 0x54}, {0x2566, 0x54}, {0x2567, 0xA6}, {0x2568, 0xA6}, {0x2569, 0xA6},
    {0x256A, 0x2B}, {0x256B, 0x2B}, {0x256C, 0x2B}, {0x2580, 0x2D}, {0x2584, 0x2D}, {0x2588, 0x2D}, {0x258C, 0xA6},
    {0x2590, 0xA6}, {0x2591, 0x2D}, {0x2592, 0x2D}, {0x2593, 0x2D}, {0x25A0, 0xA6}, {0x25AC, 0x2D}, {0x25B2, 0x5E},
    {0x25BA, 0x3E}, {0x25BC, 0xA1}, {0x25C4, 0x3C}, {0x25CB, 0x30}, {0x25D8, 0x95}, {0x25D9, 0x30}, {0x263A, 0x4F},
    {0x263B, 0x4F}, {0x263C, 0x30}, {0x2640, 0x2B}, {0x2642, 0x3E}, {0x2660, 0xA6}, {0x2663, 0xA6}, {0x2665, 0xA6},
    {0x2666, 0xA6}, {0x266A, 0x64}, {0x266B, 0x64},
};

// Characters of Windows texts that code page 866 lacks, taken as their
// nearest one there before the 1251 choice: quotes, dashes and spaces of
// print, and letters that look the same without their mark. One character
// for one, and never a control byte.
constexpr std::pair<char16_t, char16_t> kCp866Nearest[] = {
    {u'«', u'"'}, {u'»', u'"'}, {u'“', u'"'}, {u'”', u'"'}, {u'„', u'"'}, {u'‟', u'"'}, {u'″', u'"'},
    {u'‘', u'\''}, {u'’', u'\''}, {u'‚', u'\''}, {u'‛', u'\''}, {u'′', u'\''},
    {u'‹', u'<'}, {u'›', u'>'},
    {u'‐', u'-'}, {u'‑', u'-'}, {u'‒', u'-'}, {u'–', u'-'}, {u'—', u'-'}, {u'―', u'-'}, {u'−', u'-'},
    {u'\u2002', u' '}, {u'\u2003', u' '}, {u'\u2009', u' '}, {u'\u202F', u'\u00A0'},
    {u'¦', u'|'}, {u'•', u'∙'},
    {u'І', u'I'}, {u'і', u'i'}, {u'Ј', u'J'}, {u'ј', u'j'}, {u'Ѕ', u'S'}, {u'ѕ', u's'},
    {u'Ґ', u'Г'}, {u'ґ', u'г'}, {u'Ѓ', u'Г'}, {u'ѓ', u'г'}, {u'Ќ', u'К'}, {u'ќ', u'к'},
};

// Code pages 1251 and 866 by table: a converter per call costs more than
// the conversion of a database value. The code pages' own characters come
// from Qt's converter, so both give the same bytes for them.
struct TByteTables {
    std::array<char16_t, 256> ToUnicode{};
    std::array<unsigned char, 65536> FromUnicode{};  // 0: not in the code page (but for U+0000)
    // Holds the code page's own characters as well as the substitutes, so one lookup serves a file
    // conversion. FromUnicode stays strict and tells the two apart.
    std::array<quint16, 65536> Nearest{};            // for a file: a byte, kDrop or kNone

    // Decodes all 256 byte values once and inverts the result. The substitutes are left to Cp1251
    // and Cp866, which add them to Nearest afterwards.
    explicit TByteTables(const char* name)
    {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        QStringDecoder dec(name, QStringConverter::Flag::Stateless);
        const QString chars = dec.decode(bytes);
        // The second bound keeps the loop inside what the converter returned; bytes past its end
        // keep U+0000 in ToUnicode.
        for (int i = 0; i < 256 && i < chars.size(); ++i) {
            // The first 128 bytes are ASCII, as in the Windows tables: Qt's
            // IBM866 swaps three control characters (0x1A, 0x1C, 0x7F).
            ToUnicode[size_t(i)] = i < 0x80 ? char16_t(i) : chars[i].unicode();
            // When two bytes decode to the same character, the lower one is kept, so the way back
            // gives one fixed byte.
            if (FromUnicode[ToUnicode[size_t(i)]] == 0)
                FromUnicode[ToUnicode[size_t(i)]] = static_cast<unsigned char>(i);
        }
        // Everything starts without a place, so this fill must come before the loops that enter
        // bytes.
        Nearest.fill(kNone);
        // ASCII is entered directly because a zero in FromUnicode would be ambiguous for U+0000.
        // From 0x80 up, zero can only mean that the character is absent, which the next loop
        // relies on.
        for (int c = 0; c < 0x80; ++c)
            Nearest[size_t(c)] = quint16(c);
        for (size_t c = 0x80; c < Nearest.size(); ++c)
            if (FromUnicode[c])
                Nearest[c] = FromUnicode[c];
    }

    // The byte of a character in the code page or its nearest one; kNone.
    quint16 Place(char16_t c) const { return c < 0x80 ? quint16(c) : Nearest[c]; }
};

const TByteTables& Cp1251()
{
    // A local static is initialised once even when several threads arrive together, and callers
    // share the constant result.
    static const TByteTables tables = [] {
        TByteTables t("windows-1251");
        // Only Nearest is changed. FromUnicode still has 0 for é, which is how ToCp1251 reports it
        // missing while TextToCodePage writes e.
        for (const auto& [c, byte] : kCp1251BestFit)
            t.Nearest[c] = byte;
        // The fullwidth forms run in ASCII order from "!" (0x21). For U+FF1C the offset is 0x1B,
        // and 0x1B + 0x21 = 0x3C, the plain "<".
        for (char16_t c = 0xFF01; c <= 0xFF5E; ++c)
            t.Nearest[c] = quint16(c - 0xFF01 + 0x21);
        return t;
    }();
    return tables;
}

const TByteTables& Cp866()
{
    static const TByteTables tables = [] {
        TByteTables t("IBM866");
        const TByteTables& cp1251 = Cp1251();
        const auto place = [&t](char16_t c) { return c < 0x80 ? quint16(c) : t.Nearest[c]; };
        // Runs before the 1251 pass below, so these choices win over it, and that pass can build
        // on them. A character 866 already holds is left alone.
        for (const auto& [missing, nearest] : kCp866Nearest)
            if (t.Nearest[missing] == kNone)
                t.Nearest[missing] = place(nearest);
        // 1251 has a soft hyphen of its own, so the pass below would leave it without a place and
        // a text containing one would be refused.
        t.Nearest[0x00AD] = kDrop;
        // What 1251 takes for a character, when 866 holds that.
        for (size_t c = 0x80; c < t.Nearest.size(); ++c) {
            // Skips characters already settled, those 1251 cannot place either, and 1251's own,
            // whose lookup would only lead back to themselves.
            if (t.Nearest[c] != kNone || cp1251.Nearest[c] == kNone || cp1251.FromUnicode[c])
                continue;
            // Goes from the character to its 1251 byte, to that byte's character, to its place in
            // 866. For U+2195 the byte is 0xA6, the broken bar, which the list above has already
            // turned into "|", so 0x7C is stored. The result stays kNone if 866 has no place for
            // the 1251 character.
            t.Nearest[c] = place(cp1251.ToUnicode[cp1251.Nearest[c]]);
        }
        return t;
    }();
    return tables;
}

const TByteTables& TablesOf(TCodePage page) { return page == TCodePage::Cp866 ? Cp866() : Cp1251(); }

// A lone surrogate, or a high one at the very end of the text, is not a pair and counts as a
// character by itself. The index must lie inside the text.
bool IsSurrogatePair(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// Writes the bytes of text at o, at most maxBytes of them (-1: all); the
// number written, or -1 with *missing at the index of a character without
// a place.
qsizetype ConvertAt(const TByteTables& t, QStringView text, char* o, qsizetype maxBytes, qsizetype* missing)
{
    // The buffer at o needs room for one byte per UTF-16 unit, or maxBytes if that is less; no
    // unit gives more than one byte.
    qsizetype n = 0;
    // The limit counts bytes written, not units read, so a dropped character does not use it up.
    // With -1 the comparison never stops the loop, since n starts at 0 and only grows.
    for (qsizetype i = 0; i < text.size() && n != maxBytes; ++i) {
        const quint16 b = t.Place(text[i].unicode());
        // A kDrop value matches neither branch: nothing is written and the loop goes on, so "a",
        // soft hyphen, "b" becomes two bytes in 866.
        if (b < kDrop) {
            o[n++] = char(b);
        } else if (b == kNone) {
            *missing = i;
            // Bytes already written stay in the buffer; each caller discards them.
            return -1;
        }
    }
    return n;
}

QString CharacterAt(QStringView text, qsizetype i) { return text.sliced(i, IsSurrogatePair(text, i) ? 2 : 1).toString(); }

// The old conversion: 0x1A for a character without a place.
QByteArray ToTable(const TByteTables& t, QStringView text, bool nearest, bool* complete)
{
    // One byte per unit is the most that can come out. Dropped characters and surrogate pairs
    // leave it shorter, hence the truncate at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    bool all = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        quint16 b = t.Place(c);
        // Without nearest characters the strict table decides: é has the substitute 0x65 in
        // Nearest but 0 in FromUnicode, so it becomes 0x1A. ASCII keeps the byte from Place.
        if (!nearest && c >= 0x80)
            b = t.FromUnicode[c] ? t.FromUnicode[c] : kNone;
        if (b < kDrop) {
            out[n++] = char(b);
        } else if (b == kNone) {
            all = false;
            // A real U+001A in the text gives the same byte, so only the flag tells a caller that
            // something was lost.
            out[n++] = kMissing;
            // A character outside the basic plane is one missing character.
            if (IsSurrogatePair(text, i))
                ++i;
        }
    }
    out.truncate(n);
    if (complete)
        *complete = all;
    return out;
}

QString FromTable(const TByteTables& t, QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    // Read as unsigned, because a plain char may be signed and bytes from 0x80 up would then index
    // before the table.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = t.ToUnicode[in[i]];
    return out;
}

// Only the spelling is matched, ignoring case; another alias of the same code page goes through
// Qt's converter.
bool IsUtf8Name(const QByteArray& name) { return name.compare("UTF-8", Qt::CaseInsensitive) == 0; }
bool IsCp1251Name(const QByteArray& name) { return name.compare("windows-1251", Qt::CaseInsensitive) == 0; }

}  // namespace

TCodePageText TextToCodePage(QStringView text, TCodePage page, qsizetype maxBytes)
{
    TCodePageText result;
    // Room for the smaller of the limit and the text; a negative limit means the whole text.
    const qsizetype size = maxBytes >= 0 && maxBytes < text.size() ? maxBytes : text.size();
    result.Bytes.resize(size);
    qsizetype missing = -1;
    const qsizetype n = ConvertAt(TablesOf(page), text, result.Bytes.data(), maxBytes, &missing);
    if (n < 0) {
        // Partial output is never returned. Missing receives at least one unit here, so Complete()
        // turns false.
        result.Bytes.clear();
        result.Missing = CharacterAt(text, missing);
    } else {
        result.Bytes.truncate(n);
    }
    return result;
}

QByteArray TextToCodePageOrRefuse(const QString& text, TCodePage page)
{
    TCodePageText bytes = TextToCodePage(text, page);
    if (!bytes.Complete())
        throw Exception(NotInCodePageText(text, bytes, page));
    // A member of a local is not moved by a plain return, so the move is spelled out.
    return std::move(bytes.Bytes);
}

bool AppendToCodePage(QByteArray& out, QStringView text, TCodePage page, QString* missing)
{
    // The old end is kept so that a failure can cut out back to exactly what it held before.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    qsizetype index = -1;
    const qsizetype n = ConvertAt(TablesOf(page), text, out.data() + at, -1, &index);
    if (n < 0) {
        out.truncate(at);
        // Set only on failure; after success the caller's string keeps its old value, whereas
        // FitToCodePage overwrites it either way.
        if (missing)
            *missing = CharacterAt(text, index);
        return false;
    }
    out.truncate(at + n);
    return true;
}

QString FitToCodePage(QStringView text, TCodePage page, QString* missing)
{
    const TCodePageText bytes = TextToCodePage(text, page);
    if (missing)
        *missing = bytes.Missing;
    // On failure Bytes is empty and so is the result. An empty text gives the same, so the caller
    // needs missing to tell them apart.
    return FromTable(TablesOf(page), bytes.Bytes);
}

int CodePageByte(char16_t c, TCodePage page)
{
    const quint16 b = TablesOf(page).Place(c);
    // For the soft hyphen this gives 173 in 1251, which has it, and CodePageDropped in 866.
    return b < kDrop ? int(b) : b == kDrop ? CodePageDropped : CodePageNoPlace;
}

QString CodePageCaption(TCodePage page) { return page == TCodePage::Cp866 ? QStringLiteral("CP866") : QStringLiteral("CP1251"); }

QString NotInCodePageText(const QString& text, const QString& character, const QString& codePage)
{
    // The three values go in with one arg call, so a "%2" inside the user's text is not taken for
    // a placeholder, as it would be with chained calls.
    return QStringLiteral("'%1' содержит знак '%2', которого нет в кодировке %3").arg(text, character, codePage);
}

QString NotInCodePageText(const QString& text, const TCodePageText& converted, TCodePage page)
{
    return NotInCodePageText(text, converted.Missing, CodePageCaption(page));
}

// Takes no nearest characters, so "é" and "e" stay different when compared. Two different
// characters that 1251 lacks still become the same 0x1A.
QByteArray ToCp1251(QStringView text, bool* complete) { return ToTable(Cp1251(), text, false, complete); }

QString FromCp1251(QByteArrayView bytes) { return FromTable(Cp1251(), bytes); }

QByteArray ToCp866(QStringView text, bool* complete) { return ToTable(Cp866(), text, true, complete); }

QString FromCp866(QByteArrayView bytes) { return FromTable(Cp866(), bytes); }

bool IsCodePage(const QByteArray& name)
{
    return IsUtf8Name(name) || IsCp1251Name(name) || QStringDecoder(name.constData()).isValid();
}

QByteArray ToCodePage(QStringView text, const QByteArray& name, bool* complete)
{
    if (IsCp1251Name(name))
        return ToCp1251(text, complete);
    if (IsUtf8Name(name)) {
        // UTF-8 has a place for every Unicode character, so no decoding back is needed.
        if (complete)
            *complete = true;
        return text.toUtf8();
    }
    QStringEncoder enc(name.constData(), QStringConverter::Flag::Stateless);
    // Qt's encode returns a proxy that converts only when assigned; storing it as QByteArray does
    // the work here, before hasError is asked.
    QByteArray out = enc.encode(text);
    // The check costs a second conversion, so it is made only for callers that ask.
    if (complete) {
        // Qt reports no missing character: decode back and compare.
        QStringDecoder dec(name.constData(), QStringConverter::Flag::Stateless);
        *complete = !enc.hasError() && QString(dec.decode(out)) == text;
    }
    return out;
}

QString FromCodePage(QByteArrayView bytes, const QByteArray& name)
{
    if (IsCp1251Name(name))
        return FromCp1251(bytes);
    if (IsUtf8Name(name))
        return QString::fromUtf8(bytes);
    QStringDecoder dec(name.constData(), QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

QString MissingCodePageCharacter(QStringView text, const QByteArray& name)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView c = text.sliced(i, IsSurrogatePair(text, i) ? 2 : 1);
        bool complete = true;
        // The bytes are discarded and only the flag matters. For 1251 this is the strict test, so
        // é is reported although TextToCodePage would write it as e.
        ToCodePage(c, name, &complete);
        if (!complete)
            return c.toString();
        // Together with the loop's own increment this steps over both halves of a pair.
        i += c.size() - 1;
    }
    return QString();
}
