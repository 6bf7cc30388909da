#pragma once
// One value read from a reference table: by key aliases (the formula
// "LookSQL"), and from the document-type registry "SPR_DOK".
#include <QString>

class TMasOb;

// "TABLE;RESULT;KEY1;KEY2..." and "value1;value2...": the text of the
// result field of the first row whose keys hold the values (at most 16
// keys); empty when there is none. Values are bound, never spliced.
QString LookupBySql(const QString& lookupText, const QString& values);

// The document type of the array's document: its "DOC@TYP_D", the key of
// its data set's restriction, its form's restriction, else the registry's
// type whose register is the form. 0 when none is found.
int DocTypeOfPlaces(TMasOb& masOb);

// The text of a column of the type's "SPR_DOK" row, empty without a row; a
// column the description does not have is refused.
QString SprDokFieldByType(int docType, const QString& column);
