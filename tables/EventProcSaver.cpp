/*
 * Keeps an event procedure from starting itself again and puts off after-change runs while their
 * window is locked. A TEventProcSaver empties the procedure text for its scope and restores it at
 * the end; given a data set, it first asks IsEventProcDeferred whether the run must wait. When the
 * lock ends, the window calls DeferredEventProcCallback, which passes an empty text and so reaches
 * RunDeferred.
 */
#include "tables/EventProcSaver.h"

#include "common/MessageBox.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"

#include <utility>

TEventProcSaver::TEventProcSaver(QString* procedure, TDataSet* dataSet) : m_variable(procedure)
{
    if (!m_variable)
        return;
    m_saved = *m_variable;
    // The blank check matters: an empty text would tell IsEventProcDeferred to run the postponed
    // procedure at once.
    if (dataSet && !m_saved.trimmed().isEmpty())
        MayRun = !IsEventProcDeferred(dataSet, m_saved);
    m_variable->clear();
}

TEventProcSaver::~TEventProcSaver()
{
    if (m_variable)
        *m_variable = std::move(m_saved);
}

namespace {

ITfEventForm* OwningForm(TXTable& table)
{
    ITfEventForms* forms = TService<ITfEventForms>::Find();
    return forms ? forms->FormOf(table) : nullptr;
}

// The postponed run. Its own after-change events find nothing to run, as a
// run of the event itself would: a procedure that posts again would
// otherwise be postponed again for ever.
void RunDeferred(ITfEventForm& form, TXTable& table)
{
    const QString procedure = form.AfterChangeProcs().AfterDelete;
    TEventProcSaver insertPost(&table.AfterInsertPostProc);
    TEventProcSaver editPost(&table.AfterEditPostProc);
    TEventProcSaver afterDelete(&table.AfterDeleteProc);
    TLocal_DisableControls held(&table);
    form.RunTfEventProcedure(procedure, table);
}

}  // namespace

bool IsEventProcDeferred(TDataSet* dataSet, const QString& procedure)
{
    try {
        auto* table = dynamic_cast<TXTable*>(dataSet);
        if (!table)
            return false;
        ITfEventForm* form = OwningForm(*table);
        if (!form)
            return false;
        if (procedure.isEmpty()) {
            RunDeferred(*form, *table);
            return false;
        }
        const TAfterChangeProcs procs = form->AfterChangeProcs();
        // Only a text shared by all three events is postponed, which is why RunDeferred can take
        // it from AfterDelete whichever event raised it.
        if (procedure != procs.AfterInsertPost || procedure != procs.AfterEditPost ||
            procedure != procs.AfterDelete)
            return false;
        return form->DeferIfFormLocked(&DeferredEventProcCallback, dataSet);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

void DeferredEventProcCallback(TDataSet* dataSet)
{
    IsEventProcDeferred(dataSet, QString());
}
