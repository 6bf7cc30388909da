#pragma once
// Numbering periods and number templates: the period that holds a date,
// the split of a number into prefix, numeric part and suffix, and a number
// built from the template and new digits.
#include "common/NullDate.h"
#include "documents/DocType.h"

#include <QString>

#include <functional>

// The upper-cased first letter of N_TIME; a null character when blank.
QChar NumberingLetter(const QString& nTime);
// A letter that names a period: not blank and not "В".
bool HasNumberingPeriod(QChar letter);

void GetNumberingPeriod(QChar letter, const TNullDate& date, TNullDate& first, TNullDate& end, QString& text);

// Returns the width of the numeric part; a counter of 0 on entry comes back
// as the numeric part's value plus 1.
int SplitDocNumber(TReeInfo& info, QString& prefix, QString& suffix, QString& numeric, qint64& counter,
                   const QString& number = QString());

// The template with its numeric part replaced by the digits; may lower N_POS.
QString ApplyNumericPart(TReeInfo& info, const QString& digits);
// The same for a type read quietly; empty when the type is not found.
QString ApplyNumericPart(int* docType, const QString& digits);

// Fills the prefix to the digits as the template does: one character of a
// non-blank prefix gives way for each extra digit (prefix, width and N_POS
// keep the change).
QString BuildDocNumber(TReeInfo& info, QString& prefix, int& width, const QString& numeric, const QString& suffix,
                       const QString& digits);
