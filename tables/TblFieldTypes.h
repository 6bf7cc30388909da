#pragma once
// The system's tables of field subtypes by field type: code and name, each
// table ended by an entry without a name. Code 0 "По умолчанию" is in every one.
#include "common/CodeText.h"

extern const TCodeText NumericSubtypes[];
extern const TCodeText CharSubtypes[];
extern const TCodeText DateSubtypes[];
extern const TCodeText SpecialSubtypes[];

// The subtype table of a field type (0 numeric, 1 character, 2 date,
// 4 special); null for a type without named subtypes.
const TCodeText* FieldSubtypeTable(int fieldType);
