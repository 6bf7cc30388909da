#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

constexpr char kMissing = 0x1A;  // what Qt's converters put for a missing character

// Code page 1251 by table: a converter per call costs more than the
// conversion of a database value. The tables come from Qt's own converter,
// so both give the same bytes.
struct TCp1251Tables {
    std::array<char16_t, 256> ToUnicode{};
    std::array<unsigned char, 65536> FromUnicode{};  // 0: not in the code page (but for U+0000)

    TCp1251Tables()
    {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        QStringDecoder dec("windows-1251", QStringConverter::Flag::Stateless);
        const QString chars = dec.decode(bytes);
        for (int i = 0; i < 256 && i < chars.size(); ++i) {
            ToUnicode[size_t(i)] = chars[i].unicode();
            if (FromUnicode[chars[i].unicode()] == 0)
                FromUnicode[chars[i].unicode()] = static_cast<unsigned char>(i);
        }
    }
};

const TCp1251Tables& Cp1251()
{
    static const TCp1251Tables tables;
    return tables;
}

bool IsUtf8Name(const QByteArray& name) { return name.compare("UTF-8", Qt::CaseInsensitive) == 0; }
bool IsCp1251Name(const QByteArray& name) { return name.compare("windows-1251", Qt::CaseInsensitive) == 0; }

}  // namespace

QByteArray ToCp1251(QStringView text, bool* complete)
{
    const TCp1251Tables& t = Cp1251();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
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
    out.truncate(n);
    if (complete)
        *complete = all;
    return out;
}

QString FromCp1251(QByteArrayView bytes)
{
    const TCp1251Tables& t = Cp1251();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = t.ToUnicode[in[i]];
    return out;
}

QByteArray ToCp866(QStringView text)
{
    QStringEncoder enc("IBM866", QStringConverter::Flag::Stateless);
    return enc.encode(text);
}

QString FromCp866(QByteArrayView bytes)
{
    QStringDecoder dec("IBM866", QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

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
