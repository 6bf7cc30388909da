#pragma once
// The reporting period of the accounting functions: the period text and
// kind ("kfg_perd", "kfg_ot_p"), a period substituted for a while, and the
// first and last days of a period or of the period of a date.
#include "common/NullDate.h"

#include <QString>

class TBuhParams {
public:
    // The substituted text while a TFakedPeriod lives; otherwise "kfg_perd",
    // read anew on every call (raises for an unknown parameter).
    QString GetPeriod() const;
    // Likewise "kfg_ot_p", cut to 16 bits: 0 month, other values quarter.
    qint16 GetPeriodKind() const;

    QString PeriodText;
    qint16 PeriodKind = 0;
    bool Substituted = false;
};
TBuhParams& BuhParams();

// Puts another period in place of the configured one. The end of any of
// them ends the substitution: an inner one ends an outer one too.
class TFakedPeriod {
public:
    TFakedPeriod(qint16 kind, const QString& period);
    ~TFakedPeriod();
    TFakedPeriod(const TFakedPeriod&) = delete;
    TFakedPeriod& operator=(const TFakedPeriod&) = delete;
};

int ReportingPeriodYear();
// Characters 5-6: the month, or the quarter when quarterly.
int ReportingPeriodMonth();
bool IsQuarterlyPeriod();
TNullDate ReportingPeriodBegin();
TNullDate ReportingPeriodEnd();
TNullDate PeriodBeginForDate(const TNullDate& date);
TNullDate PeriodEndForDate(const TNullDate& date);
// An empty date stands for the current reporting period.
void GetPeriodBounds(TNullDate& first, TNullDate& last, const TNullDate& date);
// The single letter "р" (Cyrillic) or "p" (Latin), or a text that starts
// with a digit.
bool IsDigitOrPText(const QString& text);
