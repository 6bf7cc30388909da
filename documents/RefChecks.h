#pragma once
// Codes checked against their reference tables (departments, cost items,
// cost codes): a code typed without the blank or zero padding it is stored
// with is still found, and rows of another branch do not count. A choice
// opens the reference book's table form.
#include "common/MValue.h"

#include <QString>

class QObject;
class TParams;
class TRestrictParam;

// Mode 1 checks, any other chooses. The value may come back in its stored
// form (a check) or as the chosen row's key. Each parameter of the set
// takes the field of its name's alias from the row found. True when the
// value is valid or was chosen. Without a message there is no padded retry,
// no branch check and no box.
bool CheckRefValue(const QString& tableAlias, const QString& keyAlias, const QString& message, TMValue& value,
                   int mode, TParams* params, const TRestrictParam* restriction, bool trimmedRetry,
                   QObject* owner, const TMValue* position);
bool CheckRefValueC(const char* tableAlias, const char* keyAlias, const char* message, TMValue& value, int mode,
                    TParams* params, bool trimmedRetry, QObject* owner, const TMValue* position);

// The wrappers over "OTDEL", "KOD_S_S" and "KOD_SHPZ": the code comes back
// as stored or as chosen.
bool CheckOtdel(QString& code, bool check, bool quiet, TParams* params, const TMValue* position);
bool CheckCostItem(QString& code, int mode, bool quiet, TParams* params, const TMValue* position);
bool CheckCostCode(QString& code, int mode, bool quiet, TParams* params, const TMValue* position);
