#pragma once
// Amounts and numbers written in Russian and English words, with the noun
// forms of a currency, and the scope of word functions offered to formulas.
#include "common/Service.h"
#include "common/Variant.h"

#include <QString>

// The noun forms of currencies, from the currency reference of the document
// functions (registered at start-up). form 1..12: odd English, even
// Russian; 1/2 one main unit, 3/4 two to four, 5/6 the rest, 7..12 the same
// for the fractional unit; 99 the gender letter.
class ICurrencyNames {
public:
    static QString ServiceName() { return QStringLiteral("Наименования валют"); }
    virtual ~ICurrencyNames() = default;
    virtual QString CurrencyName(const QString& code, int form) = 0;
};

// Mode bits of AmountInWords.
constexpr int awNoZeroFraction = 1;  // no fraction when it is "00"
constexpr int awEvenWord = 2;        // "ровно" (English: "kfg_even") for a fraction of "00"
constexpr int awEnglish = 4;
constexpr int awNoUnit = 8;  // no unit or currency words at all

// Mode bits of AmountWithCurrency.
constexpr int acNoFraction = 1;
constexpr int acEvenWord = 2;
constexpr int acEnglish = 4;
constexpr int acDigitsOnly = 8;

// The amount in words. unit: blank for nothing, "0" for the currency words,
// any other text written as it stands. A blank currency code means
// "kfg_rubli" (or "РУБ"); a blank gender asks the currency.
QString AmountInWords(Currency amount, const QString& unit, bool capitalise, int mode, const QString& currency,
                      const QString& gender);
// The integer part in digits, the currency noun and the fraction.
QString AmountWithCurrency(Currency amount, int mode, const QString& currency);

// Builds the scope of the thirteen word functions and offers it to every
// evaluator created afterwards.
void RegisterWordFunctions();
