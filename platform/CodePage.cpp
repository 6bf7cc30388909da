#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <utility>

namespace {

constexpr char kMissing = 0x1A;  // what Qt's converters put for a missing character

// Code pages 1251 and 866 by table: a converter per call costs more than
// the conversion of a database value. The tables come from Qt's own
// converter, so both give the same bytes.
struct TByteTables {
    std::array<char16_t, 256> ToUnicode{};
    std::array<unsigned char, 65536> FromUnicode{};  // 0: not in the code page (but for U+0000)

    explicit TByteTables(const char* name)
    {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        QStringDecoder dec(name, QStringConverter::Flag::Stateless);
        const QString chars = dec.decode(bytes);
        for (int i = 0; i < 256 && i < chars.size(); ++i) {
            ToUnicode[size_t(i)] = chars[i].unicode();
            if (FromUnicode[chars[i].unicode()] == 0)
                FromUnicode[chars[i].unicode()] = static_cast<unsigned char>(i);
        }
    }
};

const TByteTables& Cp1251()
{
    static const TByteTables tables("windows-1251");
    return tables;
}

// Characters of the Windows texts that code page 866 lacks, written as
// their nearest one, as the Windows conversion to the OEM code page does:
// quotes, dashes and spaces of print, and letters that look the same. One
// character for one, and never a control byte: a character without a
// nearest one stays missing.
constexpr std::pair<char16_t, char16_t> kCp866Nearest[] = {
    {u'«', u'"'}, {u'»', u'"'}, {u'“', u'"'}, {u'”', u'"'}, {u'„', u'"'}, {u'‟', u'"'}, {u'″', u'"'},
    {u'‘', u'\''}, {u'’', u'\''}, {u'‚', u'\''}, {u'‛', u'\''}, {u'′', u'\''},
    {u'‹', u'<'}, {u'›', u'>'},
    {u'\u00AD', u'-'}, {u'‐', u'-'}, {u'‑', u'-'}, {u'‒', u'-'}, {u'–', u'-'}, {u'—', u'-'}, {u'―', u'-'}, {u'−', u'-'},
    {u'\u2002', u' '}, {u'\u2003', u' '}, {u'\u2009', u' '}, {u'\u202F', u'\u00A0'},
    {u'¦', u'|'}, {u'•', u'∙'},
    {u'І', u'I'}, {u'і', u'i'}, {u'Ј', u'J'}, {u'ј', u'j'}, {u'Ѕ', u'S'}, {u'ѕ', u's'}, {u'Ґ', u'Г'}, {u'ґ', u'г'},
};

const TByteTables& Cp866()
{
    static const TByteTables tables = [] {
        TByteTables t("IBM866");
        for (const auto& [missing, nearest] : kCp866Nearest)
            if (t.FromUnicode[missing] == 0)
                t.FromUnicode[missing] = nearest < 0x80 ? static_cast<unsigned char>(nearest) : t.FromUnicode[nearest];
        return t;
    }();
    return tables;
}

// Writes the bytes of text at o; the number written.
qsizetype ToTableAt(const TByteTables& t, QStringView text, char* o, bool* complete)
{
    bool all = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            o[n++] = char(c);
            continue;
        }
        const unsigned char b = t.FromUnicode[c];
        if (b) {
            o[n++] = char(b);
            continue;
        }
        all = false;
        o[n++] = kMissing;
        // A character outside the basic plane is one missing character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    if (complete)
        *complete = all;
    return n;
}

QByteArray ToTable(const TByteTables& t, QStringView text, bool* complete)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(ToTableAt(t, text, out.data(), complete));
    return out;
}

QString MissingCharacter(const TByteTables& t, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || t.FromUnicode[c])
            continue;
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.sliced(i, pair ? 2 : 1).toString();
    }
    return QString();
}

QString FromTable(const TByteTables& t, QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = t.ToUnicode[in[i]];
    return out;
}

bool IsUtf8Name(const QByteArray& name) { return name.compare("UTF-8", Qt::CaseInsensitive) == 0; }
bool IsCp1251Name(const QByteArray& name) { return name.compare("windows-1251", Qt::CaseInsensitive) == 0; }

}  // namespace

QByteArray ToCp1251(QStringView text, bool* complete) { return ToTable(Cp1251(), text, complete); }

bool AppendCp1251(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    bool complete = true;
    out.truncate(at + ToTableAt(Cp1251(), text, out.data() + at, &complete));
    return complete;
}

QString FromCp1251(QByteArrayView bytes) { return FromTable(Cp1251(), bytes); }

QByteArray ToCp866(QStringView text, bool* complete) { return ToTable(Cp866(), text, complete); }

QString FromCp866(QByteArrayView bytes) { return FromTable(Cp866(), bytes); }

QString MissingCp1251Character(QStringView text) { return MissingCharacter(Cp1251(), text); }

QString MissingCp866Character(QStringView text) { return MissingCharacter(Cp866(), text); }

bool IsCodePage(const QByteArray& name)
{
    return IsUtf8Name(name) || IsCp1251Name(name) || QStringDecoder(name.constData()).isValid();
}

QByteArray ToCodePage(QStringView text, const QByteArray& name, bool* complete)
{
    if (IsCp1251Name(name))
        return ToCp1251(text, complete);
    if (IsUtf8Name(name)) {
        if (complete)
            *complete = true;
        return text.toUtf8();
    }
    QStringEncoder enc(name.constData(), QStringConverter::Flag::Stateless);
    QByteArray out = enc.encode(text);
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
