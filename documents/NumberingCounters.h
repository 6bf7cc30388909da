#pragma once
// Numbering counters per type, period and branch (SPR_DOK_NUM): the counter
// in force for a date loaded into the type record and written back.
#include "common/NullDate.h"
#include "documents/DocType.h"

#include <functional>

// Loads the counter that applies to the date (an empty date: the newest row
// in scope). The first use of a type copies its SPR_DOK state into a row.
void LoadNumberingCounter(TReeInfo& info, const TNullDate& date);
// Writes N_START and N_POS with the date into the row in force, or inserts a
// row and keeps its ID; an error is shown and gives false.
bool SaveNumberingCounter(TReeInfo& info, const TNullDate& date);
bool IsInNumberingPeriod(const TReeInfo& info, const TNullDate& date);
// The date a new document of the type starts with.
TNullDate GetNewDocDate(TReeInfo& info);

// The own branch code when access by branches is on, else 0.
int OwnBranchCode();
// Replaces the branch source (tests, hosts without configuration); an empty
// function restores the configuration's.
void SetOwnBranchSource(std::function<int()> source);

// Called with the type code after a counter was written; empty at start.
using TNumberingChanged = std::function<void(int)>;
extern TNumberingChanged OnNumberingChanged;
void NotifyNumberingChanged(int docType);

// Records the number as the last one of its type for the date: −1 failure,
// 0 the date lies before the counter's period (nothing written), 1 the
// counter advanced, 2 a new period began. The counter row is read locked and
// written with the type's SPR_DOK row in one transaction.
int StoreLastDocNumber(int docType, const TNullDate& date, const QString& number);
// Locks the counter row in force (Firebird) until the transaction ends.
void LockCounterRow(const TReeInfo& info);
// The connection of the counter table, when it is open.
class TDatabase;
TDatabase* CounterDatabase();
// The type's SPR_DOK row takes N_START, N_POS and the date; rows changed.
int UpdateDocTypeRow(const TReeInfo& info, int docType, const TNullDate& date);
