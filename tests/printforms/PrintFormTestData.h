#pragma once
// Print-form stream data the interpreter tests write: properties, element
// positions, page-setup blocks, designer RTF with formula markers; and the
// poppler tools that read a printed PDF back.
#include "screenforms/PropValue.h"

#include <QByteArray>
#include <QProcess>
#include <QStringEncoder>
#include <QStringList>
#include <QtEndian>

#include <array>
#include <cmath>

inline TPropValue Prop(int code, const Variant& value) { return TPropValue(MakePropCode(quint16(code)), value); }

// Millimetres to the position property: four little-endian fixed-point numbers.
inline QByteArray Position(double left, double top, double right, double bottom)
{
    QByteArray bytes(32, '\0');
    const double mm[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint64>(qint64(std::llround(mm[i] * 10000)), bytes.data() + 8 * i);
    return bytes;
}

inline QByteArray PageSetupBlock(int devLength, int dataLength, std::array<int, 4> margins)
{
    QByteArray block(2 + dataLength, '\0');
    qToLittleEndian<qint16>(qint16(devLength), block.data());
    if (dataLength >= devLength + 48)
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<qint32>(margins[size_t(i)], block.data() + 2 + devLength + 32 + 4 * i);
    return block;
}

// Text as the designer stores it: code page 1251.
inline QByteArray Cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// A protected marker «name:formula:options» inside plain text.
inline QByteArray RtfWithMarker(const QString& beforeText, const QString& markerText, bool protect = true)
{
    const QByteArray before = Cp1251(beforeText);
    const QByteArray marker = Cp1251(markerText);
    return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red192\\green192\\blue192;}"
           "\\pard\\plain\\f0\\fs20 " +
           before + (protect ? "{\\protect\\highlight1 " : "{") + marker + "}}";
}

inline QString RunPdfTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
