#pragma once
// One value written into a column of every record ("Заполнить колонку..."),
// or one value replaced by another ("Найти и заменить..."). SQL tables with
// a unique first field are written by one prepared statement with bound
// values; others record by record through the data set.
#include "common/MValue.h"
#include "common/Service.h"

class TField;
class TTblField;
class TXTable;

// What the value dialog is asked; the window library answers it.
struct TColumnFillAsk {
    QString Caption;
    QString Notice;
    QString Prompt;
    bool Replace = false;
    const TTblField* Field = nullptr;
    TMValue Value;  // in: start, out: the new value
    TMValue Find;   // replace mode: the value to find
};
class IColumnFillRequest : public IHook<bool, TColumnFillAsk&> {
public:
    static QString ServiceName() { return QStringLiteral("Ввод значения для заполнения колонки"); }
    static constexpr bool Optional = true;
};

// The field the column writes: the field itself, a link column's own key
// field, a decoding column's coded field; null when it cannot be filled.
TField* FillTargetField(TXTable& table, TField* field);

// Whether "Заполнить колонку..." and "Найти и заменить..." apply to the
// column of a field: a writable target, a data set open for writing, and for
// a link column a key whose own column is not read-only unless the key is
// written through the reference book (link type 1).
bool CanFillColumn(TXTable& table, TField* field);

struct TColumnFillResult {
    int Changed = 0;
    int Skipped = 0;
    bool Cancelled = false;
    bool Asked = false;
};
TColumnFillResult FillColumn(TXTable& table, TField* field, bool replace);
