/*
 * Does the length arithmetic of the documents and reads a few small facts from files and texts.
 * Lengths meet in hundredths of a millimetre: pixels get there through DotsPerMm and a resolution,
 * centimetres and inches through a factor of 1000 or 2540. The values are integers scaled by
 * 10000, so the order of multiplying, dividing and rounding decides the last digit. Failures to
 * read a file are raised again as messages that name the path.
 */
#include "printforms/OfficeUnits.h"

#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/ProgramLocale.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QUuid>
#include <QtEndian>

// The rest has the sign of x, so both directions need their own test: 25000 (2.5) gives 30000,
// -25000 gives -30000 and 24999 gives 20000.
TFixed4 FixedRound(TFixed4 x)
{
    const TFixed4 whole = x / 10000 * 10000;
    const TFixed4 rest = x - whole;
    if (rest >= 5000)
        return whole + 10000;
    if (rest <= -5000)
        return whole - 10000;
    return whole;
}

QString FixedText(TFixed4 x)
{
    QString text = QString::number(x < 0 ? -x : x);
    // Five digits guarantee one before the point: 5 becomes "00005" and ends as "0.0005", while
    // 12500 ends as "1.25" and 0 as "0".
    while (text.size() < 5)
        text.prepend(QLatin1Char('0'));
    QString decimals = text.right(4);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    QString result = text.left(text.size() - 4);
    if (!decimals.isEmpty())
        result += QLatin1Char('.') + decimals;
    return x < 0 ? QLatin1Char('-') + result : result;
}

bool IsMetricLocale() { return ProgramLocale().measurementSystem() == QLocale::MetricSystem; }

QString LocalUnitSuffix() { return IsMetricLocale() ? QStringLiteral("cm") : QStringLiteral("\""); }

namespace {

int ScreenDpi(bool horizontal)
{
    // A program without a GUI application object has no screens to ask, so the cast decides before
    // primaryScreen is called.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return 96;
    const qreal dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? int(dpi + 0.5) : 96;
}

}  // namespace

int ScreenDpiX() { return ScreenDpi(true); }
int ScreenDpiY() { return ScreenDpi(false); }

// One inch is 25.40 mm, hence both sides times 100: 96 dpi gives 9600 / 2540, kept as 37795
// (3.7795, the rest cut off).
TFixed4 DotsPerMm(int dpi) { return FixedDiv(FixedFromInt(int64_t(dpi) * 100), FixedFromInt(2540)); }

TFixed4 HmmToCm(int hmm) { return FixedDivInt(FixedFromInt(hmm), 1000); }
TFixed4 HmmToInch(int hmm) { return FixedDivInt(FixedFromInt(hmm), 2540); }
int CmToHmm(TFixed4 cm) { return int(FixedWhole(FixedMulInt(cm, 1000))); }
int InchToHmm(TFixed4 inch) { return int(FixedWhole(FixedMulInt(inch, 2540))); }
TFixed4 HmmToLocalUnit(int hmm) { return IsMetricLocale() ? HmmToCm(hmm) : HmmToInch(hmm); }
int LocalUnitToHmm(TFixed4 value) { return IsMetricLocale() ? CmToHmm(value) : InchToHmm(value); }

int HmmToPixels(int hmm, int dpi)
{
    // The rounding makes up for the truncated dots per millimetre: 2540 at 96 dpi comes to
    // 95.9993, which gives 96 pixels where cutting would give 95.
    return int(FixedWhole(FixedRound(FixedDivInt(FixedMul(DotsPerMm(dpi), FixedFromInt(hmm)), 100))));
}

int PixelsToHmm(int pixels, int dpi)
{
    const TFixed4 dots = DotsPerMm(dpi);
    if (dots == 0)
        return 0;
    // Back from 96 pixels at 96 dpi: 96 / 3.7795 is cut to 25.4001, times 100 is 2540.01, rounded
    // to 2540.
    return int(FixedWhole(FixedRound(FixedMulInt(FixedDiv(FixedFromInt(pixels), dots), 100))));
}

QString NewBracedGuidText() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QByteArray ReadDocumentFile(const QString& path, const QString& what)
{
    try {
        return ReadPlainFileBytes(path);
    } catch (const EFileRead& e) {
        // The three-argument form of arg fills all places in one pass, so a "%1" inside a path
        // stays plain text.
        throw Exception(
            QStringLiteral("Не удалось прочитать %1 '%2':\n%3").arg(what, QDir::toNativeSeparators(path), e.Cause()));
    }
}

void ReadBmpSize(const QString& path, int32_t& width, int32_t& height)
{
    // Cleared first, because data without the BMP signature returns early and must report 0 and 0.
    width = 0;
    height = 0;
    // The file header and the information header, no more.
    QByteArray head;
    try {
        head = ReadPlainFileHead(path, 54);
    } catch (const EFileRead& e) {
        throw Exception(QStringLiteral("Не удалось открыть файл '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("':\n") + e.Cause());
    }
    // The signature is judged on 14 bytes and the full 54 are demanded only after it matches, so a
    // short file of another kind is no error.
    if (head.size() < 14)
        throw Exception(QStringLiteral("Не удалось прочитать файл '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("'"));
    if (qFromLittleEndian<quint16>(head.constData()) != 19778)
        return;
    if (head.size() < 54)
        throw Exception(QStringLiteral("Не удалось прочитать файл '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("'"));
    // The information header starts at byte 14 with its own 4-byte size, which puts the width at
    // 18 and the height at 22.
    width = qFromLittleEndian<qint32>(head.constData() + 14 + 4);
    height = qFromLittleEndian<qint32>(head.constData() + 14 + 8);
}

void ParseFileVersion(const QString& text, uint32_t& high, uint32_t& low)
{
    // One point anywhere makes the point the separator, so a mixed "1.2,3,4" falls into two pieces
    // and raises.
    const QStringList pieces = text.split(text.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(','));
    if (pieces.size() != 4)
        throw Exception(QStringLiteral("Incorrect file version: '") + text + QStringLiteral("'"));
    uint32_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = uint32_t(pieces[i].trimmed().toInt(&ok));
        if (!ok)
            throw Exception(QStringLiteral("'") + pieces[i] + QStringLiteral("' не является целым числом"));
    }
    high = (numbers[0] << 16) | numbers[1];
    low = (numbers[2] << 16) | numbers[3];
}

int64_t CompareFileVersions(const QString& a, const QString& b)
{
    uint32_t ah = 0, al = 0, bh = 0, bl = 0;
    ParseFileVersion(a, ah, al);
    ParseFileVersion(b, bh, bl);
    return CompareVersionNumbers(MakeVersionNumber(ah, al), MakeVersionNumber(bh, bl));
}
