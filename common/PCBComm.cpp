/*
 * Gives the document code its query helpers, error texts, month names and period starts. Month
 * names go through Pick, which turns a number from 1 to 12 into a table entry; the variants that
 * take text convert it first and call the numeric ones. The period functions split a date into
 * year, month and day and rebuild it through DayOf, which passes a dotted text to TNullDate. The
 * query helpers set the database and the text on a TQuery before they open or execute it.
 */
#include "common/PCBComm.h"

#include "common/SysUtils.h"
#include "platform/db/DataSet.h"

#include <algorithm>
#include <climits>

namespace {

// Month names are written for every date of a document: made once.
const QString kGenitive[] = {
    QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"), QStringLiteral("апреля"),
    QStringLiteral("мая"), QStringLiteral("июня"), QStringLiteral("июля"), QStringLiteral("августа"),
    QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
// Kept in lower case, as Russian writes months inside a sentence; MonthName raises the first
// letter on request.
const QString kNominative[] = {
    QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"), QStringLiteral("апрель"),
    QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"), QStringLiteral("август"),
    QStringLiteral("сентябрь"), QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь")};
const QString kEnglish[] = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"),
    QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
    QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
// The dashes are part of each entry, so DateToSqlText only puts the day in front and the year
// behind. The names are fixed English and do not follow the locale.
const QString kSqlMonth[] = {
    QStringLiteral("-JAN-"), QStringLiteral("-FEB-"), QStringLiteral("-MAR-"), QStringLiteral("-APR-"),
    QStringLiteral("-MAY-"), QStringLiteral("-JUN-"), QStringLiteral("-JUL-"), QStringLiteral("-AUG-"),
    QStringLiteral("-SEP-"), QStringLiteral("-OCT-"), QStringLiteral("-NOV-"), QStringLiteral("-DEC-")};

// The table must hold twelve entries, January first. A month outside 1 to 12 gives an empty string
// instead of a read past the table.
QString Pick(const QString* table, int month)
{
    return month >= 1 && month <= 12 ? table[month - 1] : QString();
}

// Pads with zeros to the form dd.mm.yyyy: day 1, month 4, year 2004 becomes "01.04.2004". The
// order of the parts must match what TNullDate reads from text.
TNullDate DayOf(int day, int month, int year)
{
    return TNullDate(QStringLiteral("%1.%2.%3").arg(day, 2, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0')).arg(year, 4, 10, QChar(u'0')));
}

}  // namespace

EQueryFailed::EQueryFailed(const QString& table, const QString& diagnostic)
    : Exception(QStringLiteral("Ошибка при попытке сделать SQL-запрос по таблице ") + table
                + QStringLiteral(".\nДиагностика: ") + diagnostic)
{
}

// Besides the table and the diagnostic, the message names the query alias and the file, each part
// after its own label.
EDatQueryFailed::EDatQueryFailed(const QString& table, const QString& queryAlias, const QString& datFile,
                                 const QString& diagnostic)
    : Exception(QStringLiteral("Ошибка при попытке сделать SQL-запрос по таблице ") + table
                + QStringLiteral(".\nПсевдоним запроса ") + queryAlias + QStringLiteral(", файл ") + datFile
                + QStringLiteral(".\nДиагностика: ") + diagnostic)
{
}

// The unique_ptr owns the query from the start, so it is freed if Open throws.
std::unique_ptr<TQuery> OpenSqlQuery(const QString& databaseName, const QString& sql)
{
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = databaseName;
    q->SetSQL(sql);
    q->Open();
    return q;
}

// The query is local and ends with the call, so nothing of it is left to the caller, whether the
// statement succeeds or throws.
void ExecSqlText(const QString& databaseName, const QString& sql)
{
    TQuery q;
    q.DatabaseName = databaseName;
    q.SetSQL(sql);
    q.ExecSQL();
}

int TextToLong(const QString& text)
{
    qsizetype i = 0;
    // Only the space character is skipped; a tab in front ends the reading and gives 0.
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        // The limit is one above INT_MAX, 2147483648, because the negative side reaches that far:
        // "-2147483648" comes out exact. The same digits without the sign are clamped to
        // 2147483647 at the end. Holding the value here also keeps the next multiplication by ten
        // well within 64 bits.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;  // no overflow into garbage
        ++i;
    }
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

QString MonthName(int month, bool capital)
{
    QString name = Pick(kNominative, month);
    // The name is a copy, so the shared table keeps its lower case. The emptiness test guards
    // name[0] when the month is out of range.
    if (capital && !name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString MonthNameGenitive(int month) { return Pick(kGenitive, month); }
QString MonthNameEnglish(int month) { return Pick(kEnglish, month); }
QString MonthNameOfText(const QString& month, bool capital) { return MonthName(StrToInt(month), capital); }
QString MonthNameGenitiveOfText(const QString& month) { return MonthNameGenitive(StrToInt(month)); }
QString MonthNameEnglishOfText(const QString& month) { return MonthNameEnglish(StrToInt(month)); }

QString MonthYearText(const QString& month, bool capital)
{
    // Six characters are the least that the cuts below need: four for the year, two for the month.
    // Anything after them is ignored.
    if (month.size() < 6)
        throw Exception(QStringLiteral("Неверный формат месяца: надо ггггмм"));
    // For "200401" the month part is "01", which selects the first name, and the year part is
    // "2004".
    return MonthName(StrToInt(month.mid(4, 2)), capital) + u' ' + month.left(4) + QStringLiteral(" года");
}

QString DateToSqlText(const TNullDate& date)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    // The day is not padded, while the year is filled to four digits.
    return QString::number(d) + Pick(kSqlMonth, m) + QStringLiteral("%1").arg(y, 4, 10, QChar(u'0'));
}

TNullDate FirstDayOfYear(const TNullDate& date)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    return DayOf(1, 1, y);
}

TNullDate FirstDayOfQuarter(const TNullDate& date)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    // Integer division finds the quarter, and the rest turns it into its first month: May gives (5
    // + 2) / 3 = 2, then 2 * 3 - 2 = 4, April. December gives 4 and then 10, October.
    return DayOf(1, ((m + 2) / 3) * 3 - 2, y);
}

TNullDate FirstDayOfMonth(const TNullDate& date)
{
    quint16 y = 0, m = 0, d = 0;
    date.DecodeDate(y, m, d);
    return DayOf(1, m, y);
}
