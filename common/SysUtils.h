#pragma once
// The process-wide number and date formats and the date-time value of the
// system: texts of numbers and dates are written and read as the classic
// desktop platform did (format letters "dd.mm.yyyy", "0.00", edit masks), so
// that formats kept in metadata keep their meaning.
#include "platform/Exception.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A text that does not read as the number or date asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The settings that texts of numbers and dates follow. Changed only inside
// scope objects that put them back.
struct TFormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = QChar(0xA0);
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongDateFormat = QStringLiteral("d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn");
    QString LongTimeFormat = QStringLiteral("h:nn:ss");
    QStringList ShortMonthNames;  // 12 entries
    QStringList LongMonthNames;
    QStringList ShortDayNames;    // 7 entries, Sunday first
    QStringList LongDayNames;
    TFormatSettings();
};

// The one settings object of the process.
TFormatSettings& FormatSettings();

// Date and time as a day count from 30 December 1899; the fraction is the
// time of day. A distinct type so that a date held in a variant stays a date.
struct TDateTime {
    double Val = 0.0;
    constexpr TDateTime() = default;
    constexpr TDateTime(double v) : Val(v) {}
    constexpr operator double() const { return Val; }
};
Q_DECLARE_METATYPE(TDateTime)

// The day count of 1 January of year 1 minus one: the value of an empty date.
constexpr double EmptyDateValue = -693594.0;

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Raises EConvertError for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// Year, month and day of the value; values before 1 January of year 1 give
// zeros.
void DecodeDate(TDateTime value, quint16& year, quint16& month, quint16& day);
void DecodeTime(TDateTime value, quint16& hour, quint16& min, quint16& sec, quint16& msec);
// 1 (Sunday) to 7 (Saturday).
int DayOfWeek(TDateTime value);
TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime DateTimeFromQDate(const QDate& date);
TDateTime DateTimeFromQDateTime(const QDateTime& dateTime);
QDateTime DateTimeToQDateTime(TDateTime value);

// Format letters: d dd ddd dddd ddddd, m mm mmm mmmm, yy yyyy, h hh, n nn,
// s ss, z zzz, am/pm, "/" the date separator, ":" the time separator, "c",
// texts in quotes. "m" right after "h" means minutes.
QString FormatDateTime(const QString& format, TDateTime value);
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
// Reads a date (and an optional time) in the short date order with the date
// separator; raises EConvertError.
TDateTime StrToDateTime(const QString& text);
bool TryStrToDateTime(const QString& text, TDateTime& result);

// General number format with 15 significant digits and the decimal separator
// of the settings (or the given one).
QString FloatToStr(double value);
QString FloatToStrSep(double value, QChar decimalSeparator);
// The same text added to the end of out, for texts built piece by piece.
void AppendFloatText(QString& out, double value, QChar decimalSeparator);
// The whole text must be a number with the settings' decimal separator.
bool TryStrToFloat(const QString& text, double& value);
double StrToFloat(const QString& text);
bool TryStrToInt(QStringView text, int& value);
bool TryStrToInt(const QString& text, int& value);
int StrToInt(QStringView text);
int StrToInt(const QString& text);
// Number format with "0", "#", ".", ",", "E+", "E-", quoted texts and up to
// three sections ("positive;negative;zero").
QString FormatFloat(const QString& format, double value);
// Lays the characters of a text into an edit mask ("mask;save literals;blank").
QString FormatMaskText(const QString& editMask, const QString& value);
