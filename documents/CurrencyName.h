#pragma once
// The currency reference "SPR_COD": one currency's record, the check and
// choice of a code, and the currency's names for amounts in words; the
// built-in rouble answers where the reference does not.
#include <QString>

class TMValue;
class TDataSet;

class TValKodInfo {
public:
    virtual ~TValKodInfo() = default;
    // KOD, VALUTA, VAL_NAME; GENDER and ROU_VAL when the data set has them.
    void ReadFromDataSet(const TDataSet& dataSet);
    void SetRouble();

    QString Kod;
    QString Valuta;
    QString ValName;
    QString Gender;
    QString NameForm;
    int RouVal = 0;
};

// The rouble's name form 1..12 (odd English, even Russian; 1/2 one unit,
// 3/4 two to four, 5/6 the rest, 7..12 the same for the hundredth part).
QString RoubleNameForm(int form);

constexpr int ccQuiet = 1;           // no retries, no message
constexpr int ccRoubleFallback = 2;  // an unknown code answers with the rouble
// A blank code opens the reference's table form for a choice (positioned
// on the value given); otherwise the code is looked for as it is, then (not
// quiet) trimmed and padded on the left with "0", then with blanks, to the
// field's width. The code becomes the record's. form 1..12 fills NameForm.
bool CheckCurrencyCode(QString& code, int flags, TValKodInfo& info, int form = 0, const TMValue* position = nullptr);

// form 0 VALUTA; below 0 VAL_NAME; 99 GENDER; 1..12 the name form. A blank
// answer becomes the code (fallback) or "???", padded or cut to four
// characters. rounding, when given, receives ROU_VAL.
QString CurrencyText(const QString& code, int form, bool fallback, int* rounding = nullptr);
inline QString GetCurrencyName(const QString& code, int form, bool pad = false, int* rounding = nullptr)
{
    return CurrencyText(code, form, pad, rounding);
}

// Lends the currency names to the evaluator's words in amounts, and the
// configuration database what its opening needs of the later folders.
void RegisterDocumentServices();
void ReleaseDocumentServices();
