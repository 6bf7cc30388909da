// The table data set's event procedures run by the procedure catalogue: a
// text with a line break runs as it stands, anything else by alias.
#include "procedures/TfEventProcedures.h"

#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "procedures/BPMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

namespace {

class TBPTfEventProcedures : public ITfEventProcedures {
public:
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool tolerant) override
    {
        return Run(procedure, dataSet, tolerant, nullptr);
    }

    bool RunFieldEventProcedure(const QString& procedure, const QString&, TXTable& dataSet,
                                const QString& fieldAlias) override
    {
        TEvIdsBF params(QStringLiteral("PARAMS"), QStringLiteral("Параметры"));
        params.AddId(new TEvIdConst(TEvSId("CURFIELD"), TEvSId(QStringLiteral("ТЕКПОЛЕ")), fieldAlias,
                                    QStringLiteral("Текущее поле")));
        return Run(procedure, dataSet, false, &params);
    }

private:
    // The result text "0" is success; a failure whose error was shown is
    // "ошибка", which a tolerant run lets pass.
    static bool Run(const QString& procedure, TXTable& dataSet, bool tolerant, TEvIds* scope)
    {
        if (procedure.trimmed().isEmpty())
            return true;
        QString result;
        if (procedure.contains(u'\n'))
            GlobalBPMan().ExecuteProcedure(procedure, &dataSet, result, true, QString(), scope, nullptr);
        else
            GlobalBPMan().ExecuteByAlias(procedure.trimmed(), &dataSet, result, true, scope, nullptr);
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
