#pragma once
// Number helpers: reading, rounding, fixed-width number texts and currency
// arithmetic on amounts held as integers of 1/10,000.
#include "common/Service.h"
#include "common/SysUtils.h"
#include "common/Variant.h"

#include <QString>

#include <functional>

// The number at the start of the text (leading blanks, sign, digits with "."
// as the decimal point, exponent); reading stops at the first character that
// does not fit; 0 when no number stands there.
double TextToFloat(const QString& text);

// x rounded to n decimal places (n negative: tens, hundreds ...), halves away
// from zero. With the rounding switch on, RoundValueTolerant is used instead.
double RoundValue(double x, int n);
// Rounds a value lying just below a half (only because of its binary form)
// up like the half: RoundValueTolerant(2, 1.005) is 1.01.
double RoundValueTolerant(int n, double x);
Currency RoundCurrency(Currency value, int n);

// Right-aligned fixed-point text of x in |width| characters with |decimals|
// decimals and the current decimal separator; a row of "*" when it does not
// fit.
QString NumberToText(double x, int width, int decimals);
// Blanks for 0.
QString NumberToTextBlankZero(double x, int width, int decimals);

Currency AbsCurrency(Currency value);
Currency NegateCurrency(Currency value);
// True when the amount is below k whole units.
bool CurrencyLessThan(Currency value, int k);
TDateTime CombineDateTime(TDateTime datePart, TDateTime timePart);

// The process-wide rounding switch, off until the logon of a user sets it.
// The users-and-rights folder owns it and registers it at start-up.
class IRoundingSwitch {
public:
    static QString ServiceName() { return QStringLiteral("Режим округления"); }
    virtual ~IRoundingSwitch() = default;
    virtual bool UseRoundN() = 0;
};
bool UseRoundN();
