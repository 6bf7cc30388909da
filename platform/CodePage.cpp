#include "platform/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Converters are not thread-safe and keep state between calls; one fresh
// converter per call costs little next to the conversion itself.
QByteArray ToCp1251(QStringView text)
{
    QStringEncoder enc("windows-1251", QStringConverter::Flag::Stateless);
    return enc.encode(text);
}

QString FromCp1251(QByteArrayView bytes)
{
    QStringDecoder dec("windows-1251", QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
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
