#pragma once
// The currency reference "SPR_COD" of the main database, and the ruble that
// answers when no database is connected or the code is not found.
#include <QString>

// form 1..12: "VAL_NAME1".."VAL_NAME12" (odd English, even Russian; 1/2 one
// main unit, 3/4 two to four, 5/6 the rest, 7..12 the same for the
// fractional unit); 99 "GENDER"; 0 "VALUTA"; below 0 "VAL_NAME". A blank
// answer becomes "??? ", or with pad the code padded to four characters.
// rounding, when given, receives "ROU_VAL". A failed look-up is shown and
// gives the blank answer.
QString GetCurrencyName(const QString& code, int form, bool pad = false, int* rounding = nullptr);

// Lends the currency names to the evaluator's words in amounts, and the
// configuration database what its opening needs of the later folders.
void RegisterDocumentServices();
void ReleaseDocumentServices();
