#pragma once
// Gathering functions: a translator function whose SBORTABLE names a table
// computes its value over that table's records by the function SBORFUNC
// names, picked among the registered ones: sums by one SQL statement or by
// walking the records, first values, keyed reading.
#include "common/KList.h"

#include <QString>

class Calc_Value;
class TEvCallArgs;
class TEvIdTabTran;
class TEvaluate;
struct TAppContextRec;

// The calling contract of every gathering function: the result to fill, the
// application's context record (passed on, never read by the built-ins), the
// translator function called, the call's arguments and the nesting depth.
// Returns the result.
using TGatheringFunction = Calc_Value* (*)(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id,
                                           TEvCallArgs* args, int depth);

// One registered gathering function. Library empty: Function is the
// program's own; otherwise the function of that name in the library of the
// plug-in folder.
class TFSItem {
public:
    QString Name;  // compared exactly
    QString Description;
    QString Library;
    TGatheringFunction Function = nullptr;
};

class TFSList : public TTList<TFSItem> {
public:
    TFSList() : TTList<TFSItem>(true) {}
    // The entry with exactly that name, -1 when none.
    int IndexOfName(const QString& name) const;
};

// The registry; null outside start-up and shut-down.
TFSList* GatheringFunctions();
void CreateGatheringFunctions();
void DestroyGatheringFunctions();
// Appends SBOR_OB, SBOR_GOD and SBOR_SPR.
void RegisterGatheringFunctions();
// The registry's order: "SBOR_OB" first, the rest by their bytes.
int CompareGatheringNames(const QString& left, const QString& right);

Calc_Value* SBOR_OB(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id, TEvCallArgs* args,
                    int depth);
Calc_Value* SBOR_GOD(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id, TEvCallArgs* args,
                     int depth);
Calc_Value* SBOR_SPR(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id, TEvCallArgs* args,
                     int depth);

// The text with "<{formula}>" replaced by the value as an SQL literal,
// "<[formula]>" by its display text (a number or a plain name only), and
// every whole @1, @2 ... outside quoted literals by that argument as an SQL
// literal.
QString SubstituteGatheringSql(const QString& text, TEvaluate& evaluator, const TEvCallArgs& args);

// The name as it may stand in SQL for a table: a plain identifier, raising
// otherwise.
QString CheckedSqlTableName(const QString& name);
