#pragma once
// Queries, query errors, month names and period dates for the document and
// accounting code.
#include "common/NullDate.h"
#include "platform/Exception.h"

#include <QString>

#include <memory>

class TQuery;

class EQueryFailed : public Exception {
public:
    EQueryFailed(const QString& table, const QString& diagnostic);
};

class EDatQueryFailed : public Exception {
public:
    EDatQueryFailed(const QString& table, const QString& queryAlias, const QString& datFile, const QString& diagnostic);
};

// An open query on the database; the caller owns it.
std::unique_ptr<TQuery> OpenSqlQuery(const QString& databaseName, const QString& sql);
// Runs the text as a statement.
void ExecSqlText(const QString& databaseName, const QString& sql);

// The leading decimal integer of the text (blanks, sign, digits), 0 when none.
int TextToLong(const QString& text);

QString MonthName(int month, bool capital);
QString MonthNameGenitive(int month);
QString MonthNameEnglish(int month);
QString MonthNameOfText(const QString& month, bool capital);
QString MonthNameGenitiveOfText(const QString& month);
QString MonthNameEnglishOfText(const QString& month);
// "yyyymm" -> "Январь 2004 года".
QString MonthYearText(const QString& month, bool capital);
// "5-MAR-2004".
QString DateToSqlText(const TNullDate& date);
TNullDate FirstDayOfYear(const TNullDate& date);
TNullDate FirstDayOfQuarter(const TNullDate& date);
TNullDate FirstDayOfMonth(const TNullDate& date);

// Switches an object's validation off for its own lifetime.
class TValidisabler {
public:
    explicit TValidisabler(bool& validationOff) : m_flag(validationOff), m_saved(validationOff) { m_flag = true; }
    virtual ~TValidisabler() { m_flag = m_saved; }
    TValidisabler(const TValidisabler&) = delete;
    TValidisabler& operator=(const TValidisabler&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};
