#pragma once
// Guards of a table data set's event procedures. For the scope of a run the
// saver empties the data set's text of that event, so the same event raised
// by what the procedure does finds nothing to run; an after-change run whose
// window is locked by another running event procedure is postponed until the
// lock ends. The table-form windows lend the owning window of a data set.
#include "common/Service.h"

#include <QString>

class TDataSet;
class TXTable;

// The after-change procedure texts of a table-form description.
struct TAfterChangeProcs {
    QString AfterInsertPost;
    QString AfterEditPost;
    QString AfterDelete;
};

// The table-form window that owns a data set, as the guards see it.
class ITfEventForm {
public:
    virtual ~ITfEventForm() = default;
    virtual TAfterChangeProcs AfterChangeProcs() const = 0;
    // Runs the procedure over the data set with the window locked.
    virtual bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet) = 0;
    // When the window is locked by a running event procedure: keeps the
    // callback with its data for the moment the lock ends and answers true.
    virtual bool DeferIfFormLocked(void (*callback)(TDataSet*), TDataSet* data) = 0;
};

class ITfEventForms {
public:
    static QString ServiceName() { return QStringLiteral("Окна табличных форм событий"); }
    static constexpr bool Optional = true;
    virtual ~ITfEventForms() = default;
    // The table-form window (or the form holding an embedded table form)
    // that owns the data set; null for any other data set.
    virtual ITfEventForm* FormOf(const TXTable& dataSet) = 0;
};

class TEventProcSaver {
public:
    // A data set is given only for the after-post and after-delete events:
    // those runs may be postponed.
    explicit TEventProcSaver(QString* procedure, TDataSet* dataSet = nullptr);
    ~TEventProcSaver();
    TEventProcSaver(const TEventProcSaver&) = delete;
    TEventProcSaver& operator=(const TEventProcSaver&) = delete;

    const QString& Text() const { return m_saved; }
    // A text that is not blank, and whose run was not postponed.
    bool ShouldRun() const { return MayRun && !m_saved.trimmed().isEmpty(); }

    bool MayRun = true;

private:
    QString m_saved;
    QString* m_variable;
};

// True when the run of the procedure was postponed; an empty text runs the
// postponed procedure (answering false). Errors are shown, never passed on.
bool IsEventProcDeferred(TDataSet* dataSet, const QString& procedure);
// What a locked window calls when its lock ends.
void DeferredEventProcCallback(TDataSet* dataSet);
