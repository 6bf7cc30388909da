/*
 * Turns a "major.minor" text into one number and back, and gives access to the lent version text.
 * ParseVersion splits at the point, checks both halves with IsDigitsOnly and only then lets
 * DigitsValue compute them; each failure leaves through VersionError, which reports it and queues
 * the application's end.
 */
#include "common/Version.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <limits>

namespace {

// Non-empty after trimming, and nothing but the digits 0 to 9.
bool IsDigitsOnly(const QString& text)
{
    const QString trimmed = TrimText(text);
    if (trimmed.isEmpty())
        return false;
    // Compared by range because QChar::isDigit() also accepts digits of other scripts, which
    // DigitsValue would misread when it subtracts '0'.
    for (QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A decimal text of digits, or -1 when it exceeds the limit.
qint64 DigitsValue(const QString& text, qint64 limit)
{
    qint64 value = 0;
    for (QChar c : TrimText(text)) {
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so a text of whatever length stops before the value can
        // overflow; "256" with limit 255 gives -1.
        if (value > limit)
            return -1;
    }
    return value;
}

int VersionError(const QString& text)
{
    ShowMessageBox(QStringLiteral("Неверно задан номер версии программы: ") + text +
                       QStringLiteral("\nРабота программы невозможна."),
                   QString(), MB_ICONHAND);
    // The program ends once control returns to the event loop.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    return 0;
}

}  // namespace

int ParseVersion(const QString& text)
{
    const int point = PosText(QStringLiteral("."), text);
    if (point == 0)
        return VersionError(text);
    const QString majorText = LeftText(text, point - 1);
    const QString minorText = SubTextFrom(text, point + 1);
    // A second point fails here too: "10.8.6" leaves a point in one of the halves.
    if (!IsDigitsOnly(majorText) || !IsDigitsOnly(minorText))
        return VersionError(text);
    const qint64 minor = DigitsValue(minorText, 255);
    // Catches both a minor part of 0 and the -1 for one above 255.
    if (minor < 1)
        return VersionError(text);
    // The major part has no bound of its own, but the number must fit.
    const qint64 major = DigitsValue(majorText, (std::numeric_limits<int>::max() - 255) / 256);
    if (major < 0)
        return VersionError(text);
    return static_cast<int>(major * 256 + minor);
}

QString VersionToText(int version)
{
    const int minor = version % 256;
    // Covers the 0 of a failed ParseVersion as well.
    if (minor == 0)
        return QStringLiteral("нет");
    return QString::number(version / 256) + u'.' + QString::number(minor);
}

QString ProgramVersionText()
{
    const TProgramVersion* version = TService<TProgramVersion>::Find();
    return version ? version->ProgramVersionText : QString();
}

void SetProgramVersionText(const QString& text)
{
    TService<TProgramVersion>::Get().ProgramVersionText = text;
}

QString ProgramVersionOfBuild()
{
    return QStringLiteral(TALVEK_PROGRAM_VERSION);
}
