#pragma once
// The table-form event procedures that a table data set runs (new record,
// before and after post, delete, the check and the change of a field). The
// business-procedure language comes later and lends the runner at start-up.
#include "common/Service.h"

#include <QString>

class QObject;
class TDataSet;
class TEvIds;
class TMasOb;
class TXTable;

// How one event procedure runs. The model is the procedure's array of
// common places (found from the data set's window when none is given); the
// scope adds names for its formulas; the control is the button that started
// the event, whose window refuses a second run while the first goes on.
struct TTfEventRun {
    TMasOb* Model = nullptr;
    TEvIds* Scope = nullptr;
    bool DeferClose = false;
    bool Tolerant = false;
    QObject* Control = nullptr;
};

// The events of a field's procedures.
inline const QString FieldCheckEvent = QStringLiteral("проверка введенного значения");
inline const QString FieldChangeEvent = QStringLiteral("изменение значения поля");

class ITfEventProcedures {
public:
    static QString ServiceName() { return QStringLiteral("Процедуры событий табличной формы"); }
    virtual ~ITfEventProcedures() = default;
    // Runs the procedure (its text when it holds a line break, else a
    // procedure alias) over the data set; true when it succeeded. A
    // tolerant run also counts a failed procedure, its error shown, as done.
    virtual bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool tolerant) = 0;
    // The same for any object, with the window of its data set locked for
    // the run.
    virtual bool RunTfEventProcedure(const QString& procedure, TDataSet* object, const TTfEventRun& run);
    // The same for a field's event, with the identifier "CURFIELD"
    // ("ТЕКПОЛЕ") naming the field's alias.
    virtual bool RunFieldEventProcedure(const QString& procedure, const QString& event, TXTable& dataSet,
                                        const QString& fieldAlias) = 0;
};
