#pragma once
// The text of a system error number in the user's language: our own short
// Russian text for every number the system defines, whatever the locale,
// LANGUAGE or the locales installed; empty for 0 and a number it does not.
#include <QString>

QString SystemErrorText(int code);

class QIODevice;

// The system error number that Qt's text of a failed call stands for: Qt
// keeps the cause only as text, the system's own or a few English words of
// its own. 0 when the text stands for none.
int SystemErrorOfText(const QString& text);

// A failed call of Qt's files, folders or streams in the user's words: the
// system's reason (the error number given, else the one Qt's text stands
// for) in Russian, else `otherwise`. Qt's own text, English, goes to the log.
QString QtFaultText(const QString& qtText, int error, const QString& otherwise);
// The same for a device; a file device out of space says so.
QString DeviceFaultText(const QIODevice& device, int error, const QString& otherwise);
