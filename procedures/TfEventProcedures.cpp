// The table data set's event procedures run by the procedure catalogue: a
// text with a line break runs as it stands, anything else by alias.
#include "procedures/TfEventProcedures.h"

#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "procedures/BPMan.h"
#include "screenforms/MasOb.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfCom.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <memory>

namespace {

class TBPTfEventProcedures : public ITfEventProcedures {
public:
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool tolerant) override
    {
        TTfEventRun run;
        run.Tolerant = tolerant;
        return RunTfEventProcedure(procedure, &dataSet, run);
    }

    bool RunTfEventProcedure(const QString& procedure, TDataSet* object, const TTfEventRun& run) override
    {
        if (procedure.trimmed().isEmpty())
            return true;
        QObject* window = run.Control ? WindowOf(run.Control, GetTableWindow(object)) : GetTableWindow(object);
        TLockForm lock(window, run.Control != nullptr, run.DeferClose);
        if (!lock.Acquired())
            return false;
        TMasOb* model = run.Model;
        std::unique_ptr<TMasOb> temporary;
        TDataSet* browsing = nullptr;
        if (!model)
            if (TDataSet* own = OwnWindowTable(object)) {
                temporary = std::make_unique<TMasOb>();
                temporary->LoadSmart(own, 0);
                model = temporary.get();
                if (own->State() == dsBrowse)
                    browsing = own;
            }
        const bool passes = Run(procedure, object, run.Tolerant, run.Scope, model);
        if (browsing)
            browsing->CheckBrowseMode();
        return passes;
    }

    bool RunFieldEventProcedure(const QString& procedure, const QString&, TXTable& dataSet,
                                const QString& fieldAlias) override
    {
        if (procedure.trimmed().isEmpty())
            return true;
        TEvIdsBF params(QStringLiteral("PARAMS"), QStringLiteral("Параметры"));
        params.AddId(new TEvIdConst(TEvSId("CURFIELD"), TEvSId(QStringLiteral("ТЕКПОЛЕ")), fieldAlias,
                                    QStringLiteral("Текущее поле")));
        // Like every event of the form: its window locked, its places read.
        TTfEventRun run;
        run.Scope = &params;
        return RunTfEventProcedure(procedure, &dataSet, run);
    }

private:
    // The window holding the control: locking the control alone would let
    // the window close, or another of its buttons start a second run, under
    // the running procedure.
    static QObject* WindowOf(QObject* control, QObject* tableWindow)
    {
        for (QObject* o = control; o; o = o->parent())
            if (o == tableWindow)
                return tableWindow;
        QObject* window = control;
        while (!window->inherits("QDialog") && !window->inherits("QMainWindow") && window->parent() &&
               window->parent()->isWidgetType())
            window = window->parent();
        return window;
    }

    // The open table of the table-form window (not a reference book) whose
    // component the data set belongs to: the procedure's places are read
    // from its current record.
    static TDataSet* OwnWindowTable(TDataSet* object)
    {
        auto* table = dynamic_cast<TXTable*>(object);
        TTfCom* com = table ? table->OwnerForm : nullptr;
        if (!com || !com->Window || !com->Table || !com->Table->Active())
            return nullptr;
        auto* window = dynamic_cast<ITfComWindow*>(com->Window.data());
        if (!window || window->IsLookupWindow())
            return nullptr;
        return com->Table;
    }

    // The result text "0" is success; a failure whose error was shown is
    // "ошибка", which a tolerant run lets pass.
    static bool Run(const QString& procedure, TDataSet* object, bool tolerant, TEvIds* scope, TMasOb* model)
    {
        QString result;
        if (procedure.contains(u'\n'))
            GlobalBPMan().ExecuteProcedure(procedure, object, result, true, QString(), scope, model);
        else
            GlobalBPMan().ExecuteByAlias(procedure.trimmed(), object, result, true, scope, model);
        if (result == QLatin1String("0"))
            return true;
        return tolerant && result == u"ошибка";
    }
};

TBPTfEventProcedures g_eventProcedures;

}  // namespace

void RegisterTfEventProcedures()
{
    TService<ITfEventProcedures>::Register(&g_eventProcedures);
}

void ReleaseTfEventProcedures()
{
    TService<ITfEventProcedures>::Unregister(&g_eventProcedures);
}
