/*
 * Publishes the event's three texts as constants of a local scope and runs the bound procedure
 * against it, turning a standard exception into a message box. The caller owns the busy flag,
 * which must outlive the call.
 */
#include "procedures/ExternalEvent.h"

#include "common/MessageBox.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "procedures/BPMan.h"

QString RunExternalEventProcedure(bool& busy, TExternalEvent* event, const QString& procedure, TMasOb* places,
                                  TDataSet* usedObject)
{
    if (event)
        event->accept();
    if (busy || procedure.isEmpty() || !event)
        return {};
    // Set before the run, so a call made from inside it with the same flag returns an empty text.
    busy = true;
    QString result;
    try {
        TEvIdsBF scope(QStringLiteral("PARAMS"), QString());
        scope.Add(new TEvIdConst(TEvSId("EVENTSOURCE"), TEvSId(QStringLiteral("ВНЕШИСТОЧНИК")), event->Source,
                                 QString()));
        scope.Add(new TEvIdConst(TEvSId("EVENTMESSAGE"), TEvSId(QStringLiteral("ВНЕШСООБЩЕНИЕ")), event->Message,
                                 QString()));
        scope.Add(new TEvIdConst(TEvSId("EVENTDATA"), TEvSId(QStringLiteral("ВНЕШДАННЫЕ")), event->Data, QString()));
        // A text whose lines end in line feeds alone counts as an alias.
        if (procedure.contains(QChar(13)))
            GlobalBPMan().ExecuteProcedure(procedure, usedObject, result, false, QString(), &scope, places);
        else
            GlobalBPMan().ExecuteByAlias(procedure, usedObject, result, false, &scope, places);
    } catch (const std::exception& error) {
        ShowExceptionMessage(&error);
        result.clear();
    }
    busy = false;
    return result;
}
