/*
 * Holds the subtype codes with their display names and picks the table that belongs to a field
 * type.
 */
#include "tables/TblFieldTypes.h"

// A null name ends the table, not code 0, which is also the first real entry. Codes are not in
// ascending order, so a lookup has to scan.
const TCodeText NumericSubtypes[] = {
    {0, "По умолчанию"},
    {10, "Вещественный длинный"},
    {2, "Вещественный"},
    {12, "Короткий целый"},
    {11, "Длинный целый"},
    {13, "Беззн. короткий целый"},
    {14, "Денежная сумма"},
    {15, "Автоинкремент"},
    {17, "АвтоинкрементID"},
    {16, "Paradox-BCD"},
    {1, "Целый 0-255"},
    {0, nullptr},
};

const TCodeText CharSubtypes[] = {
    {0, "По умолчанию"},
    {34, "Постоянной длины"},
    {33, "Переменной длины"},
    {36, "Постоянной длины UNICODE"},
    {35, "Переменной длины UNICODE"},
    {0, nullptr},
};

// The blank in "Короткая дата" is a no-break space.
const TCodeText DateSubtypes[] = {
    {0, "По умолчанию"},
    {65, "Дата"},
    {66, "Короткая\u00A0дата"},
    {0, nullptr},
};

const TCodeText SpecialSubtypes[] = {
    {0, "По умолчанию"},
    {129, "Один бит"},
    {130, "TimeStamp"},
    {131, "Двоичные"},
    {132, "Двоичные переменной длины"},
    {133, "Текст"},
    {135, "Длинная строка"},
    {136, "GUID"},
    {134, "Образ"},
    {0, nullptr},
};

const TCodeText* FieldSubtypeTable(int fieldType)
{
    switch (fieldType) {
    case 0: return NumericSubtypes;
    case 1: return CharSubtypes;
    case 2: return DateSubtypes;
    case 4: return SpecialSubtypes;
    // Type 3 ends up here together with unknown types, so a caller has to test for null before
    // walking the result.
    default: return nullptr;
    }
}
