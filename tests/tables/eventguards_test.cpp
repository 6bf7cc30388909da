// The event guards over a described Firebird table: a procedure's own event
// finds nothing to run, the texts come back on every way out, and an
// after-change run waits for the window's lock.
#include "XTableWriteFixture.h"

#include "common/ChangeEventSaver.h"
#include "platform/Exception.h"
#include "tables/EventProcSaver.h"

#include <map>

namespace {

using namespace xwrite;

// Runs each procedure through an action of the test, recording the run,
// the text the data set then held for that event and whether its
// controls were disabled.
class TActingProcedures : public ITfEventProcedures {
public:
    // The run is recorded before the action is called, so it stays on record even when the action
    // throws.
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool) override
    {
        Runs << procedure;
        // Reads the watched text through the member pointer at the moment of the run. "-" marks
        // that nothing is watched, which keeps it apart from a text that is really empty.
        HeldTexts << (Watched ? dataSet.*Watched : QStringLiteral("-"));
        ControlsDisabled << dataSet.ControlsDisabled();
        if (Action)
            Action(procedure, dataSet);
        return true;
    }
    // Field events are let through without a record, so Runs holds table events alone.
    bool RunFieldEventProcedure(const QString&, const QString&, TXTable&, const QString&) override { return true; }

    QStringList Runs;
    QStringList HeldTexts;
    QList<bool> ControlsDisabled;
    QString TXTable::*Watched = nullptr;
    // May be empty, in which case a run is only recorded. It may also edit the data set or throw.
    std::function<void(const QString&, TXTable&)> Action;
};

// A table-form window: locked while one of its event procedures runs and
// by the test; postponed runs are kept once per data set and run when the
// lock ends.
class TLockingForm : public ITfEventForm, public ITfEventForms {
public:
    TAfterChangeProcs AfterChangeProcs() const override { return Procs; }
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet) override
    {
        // Locks are counted and not flagged, so a procedure running while the test holds its own
        // lock does not end that lock.
        ++m_locks;
        // The destructor gives the lock back on a normal return and on an exception alike;
        // otherwise a failing procedure would leave the window locked for good.
        struct TUnlock {
            TLockingForm* form;
            ~TUnlock() { form->Unlock(); }
        } unlock{this};
        // Passes the run on to the registered service, which in these tests is the recording
        // TActingProcedures.
        return TService<ITfEventProcedures>::Get().RunTfEventProcedure(procedure, dataSet, true);
    }
    bool DeferIfFormLocked(void (*callback)(TDataSet*), TDataSet* data) override
    {
        // False tells the caller that nothing was taken over and the run is its own business; true
        // means the callback is kept until the lock ends.
        if (m_locks == 0)
            return false;
        // The data set is the key, so a second request for the same one replaces the first: two
        // posts under one lock leave a single callback.
        m_deferred[data] = callback;
        return true;
    }
    // Only the table named in Owned belongs to the window. For other tables there is no window,
    // and so nothing that could postpone a run.
    ITfEventForm* FormOf(const TXTable& dataSet) override { return Owned == &dataSet ? this : nullptr; }

    void Lock() { ++m_locks; }
    void Unlock()
    {
        // Only the outermost unlock goes on to the postponed runs.
        if (--m_locks > 0)
            return;
        // The map is emptied before the callbacks run. One that asks to be postponed again then
        // writes to a fresh map and not to the one being walked, and Pending shows it afterwards.
        auto deferred = std::exchange(m_deferred, {});
        for (auto& [data, callback] : deferred)
            callback(data);
    }
    int Pending() const { return int(m_deferred.size()); }

    TAfterChangeProcs Procs;
    const TXTable* Owned = nullptr;

private:
    int m_locks = 0;
    std::map<TDataSet*, void (*)(TDataSet*)> m_deferred;
};

// Each scope is declared after the object it registers. Members are destroyed in reverse order, so
// the service is withdrawn before the object behind it goes.
class EventGuards_ : public TWriteFixture {
protected:
    TActingProcedures acting;
    TServiceScope<ITfEventProcedures> actingScope{&acting};
    TLockingForm form;
    TServiceScope<ITfEventForms> formsScope{&form};
};

struct TEventCase {
    const char* Name;
    // Points to the table's member that holds the procedure name for this event, so one test body
    // can set, watch and compare any of the seven.
    QString TXTable::*Variable;
    // Raises the event once on the open table W.
    std::function<void(TXTable&)> Raise;
};

void EditQty(TXTable& t, int qty)
{
    // Works on the current record. The Post is what raises the edit events, and it is also what
    // sends the value to the server.
    t.Edit();
    t.FieldByName("QTY")->SetValue(qty);
    t.Post();
}

// Each call a new key.
void AppendRow(TXTable& t)
{
    // The counter outlives the call because a test may append more than once to the same table:
    // the first record gets 100, the next 101.
    static int id = 100;
    t.Append();
    t.FieldByName("ID")->SetValue(id++);
    t.FieldByName("CODE")->SetValue("n");
    t.Post();
}

const std::vector<TEventCase>& EventCases()
{
    // Each case raises its event by the shortest way. A new record is cancelled at once, since its
    // event comes with the Append and needs no Post.
    static const std::vector<TEventCase> cases = {
        {"new record", &TXTable::NewRecordProc, [](TXTable& t) { t.Append(); t.Cancel(); }},
        {"before insert post", &TXTable::BeforeInsertPostProc, [](TXTable& t) { AppendRow(t); }},
        {"after insert post", &TXTable::AfterInsertPostProc, [](TXTable& t) { AppendRow(t); }},
        {"before edit post", &TXTable::BeforeEditPostProc, [](TXTable& t) { EditQty(t, 77); }},
        {"after edit post", &TXTable::AfterEditPostProc, [](TXTable& t) { EditQty(t, 78); }},
        {"before delete", &TXTable::BeforeDeleteProc, [](TXTable& t) { t.Last(); t.Delete(); }},
        {"after delete", &TXTable::AfterDeleteProc, [](TXTable& t) { t.Last(); t.Delete(); }},
    };
    return cases;
}

}  // namespace

TEST_F(EventGuards_, EachEventsTextIsEmptyWhileItRunsAndBackAfterwardsAndAfterAnError)
{
    for (const TEventCase& c : EventCases()) {
        SCOPED_TRACE(c.Name);
        // A new table for each case, with one text set, so no other event can add to Runs.
        TXTable t;
        OpenW(t);
        t.*c.Variable = QStringLiteral("PROC");
        // Assigning an empty object clears the record and the action but keeps the address, so the
        // registered service stays valid.
        acting = {};
        acting.Watched = c.Variable;
        c.Raise(t);
        EXPECT_EQ(acting.Runs, QStringList{"PROC"});
        // The text is empty during the run, which is how an event raised from inside finds nothing
        // to call.
        EXPECT_EQ(acting.HeldTexts, QStringList{QString()});
        EXPECT_EQ(t.*c.Variable, "PROC");

        // From here on the same event fails, to show that the text is put back while the exception
        // is on its way out.
        acting.Action = [](const QString&, TXTable&) { throw Exception(QStringLiteral("сбой процедуры")); };
        if (t.State() != dsBrowse)
            t.Cancel();
        EXPECT_THROW(c.Raise(t), Exception);
        // A procedure that throws before the post leaves the record still being edited or
        // inserted, so it is given up before the table is closed.
        if (t.State() != dsBrowse)
            t.Cancel();
        EXPECT_EQ(t.*c.Variable, "PROC");
    }
}

TEST_F(EventGuards_, AnEventRaisedInsideItsOwnProcedureRunsNothing)
{
    TXTable t;
    OpenW(t);
    t.AfterEditPostProc = QStringLiteral("AFTER_EDIT");
    t.AfterDeleteProc = QStringLiteral("AFTER_DELETE");
    int depth = 0;
    // The procedure raises the very event it was started by: an edit inside the after-edit run, a
    // delete inside the after-delete run.
    acting.Action = [&](const QString& procedure, TXTable& dataSet) {
        // The count runs over both halves of the test. With working guards it reaches 1 for the
        // edit and 2 for the delete, so the limit is never met.
        if (++depth > 3)
            return;  // a guard that failed would recurse without end
        if (procedure == "AFTER_EDIT")
            EditQty(dataSet, 99);
        else
            dataSet.Delete();
    };
    EditQty(t, 55);
    EXPECT_EQ(acting.Runs, QStringList{"AFTER_EDIT"});
    // The inner post does reach the server: 55 is written first, then 99 by the procedure. Only
    // its event is silent.
    EXPECT_EQ(ServerText("SELECT QTY FROM W WHERE ID = 1"), "99");
    acting.Runs.clear();
    t.First();
    t.Delete();
    EXPECT_EQ(acting.Runs, QStringList{"AFTER_DELETE"});
    // Two records are gone, one by the test and one by the procedure, though only one run was
    // recorded.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM W").toInt(), 1);
    EXPECT_EQ(t.AfterEditPostProc, "AFTER_EDIT");
    EXPECT_EQ(t.AfterDeleteProc, "AFTER_DELETE");
}

TEST_F(EventGuards_, AFieldsChangeHandlerIsSilentForTheScopeAndRestored)
{
    TXTable t;
    OpenW(t);
    TField* name = t.FieldByName("NAME");
    int calls = 0;
    name->OnChange = [&](TField*) { ++calls; };
    t.Edit();
    {
        // The handler is taken off the field for the life of the saver, so the assignment inside
        // the block is not counted.
        TChangeEventSaver saver(name);
        name->SetValue("тихо");
    }
    EXPECT_EQ(calls, 0);
    name->SetValue("громко");
    EXPECT_EQ(calls, 1);
    try {
        // Leaving the block by an exception must restore the handler too. The value set inside is
        // again not counted, so the next assignment brings the total to 2 and not 3.
        TChangeEventSaver saver(name);
        name->SetValue("сбой");
        throw Exception(QStringLiteral("ошибка"));
    } catch (const Exception&) {
    }
    name->SetValue("снова");
    EXPECT_EQ(calls, 2);
    t.Cancel();
    TChangeEventSaver none(nullptr);  // no field: nothing to save
}

// Which after-change runs wait for the window's lock: only the procedure
// that all three after-change events share, only in a window, only locked.
TEST_F(EventGuards_, AfterChangeRunsArePostponedOnlyForTheSharedProcedureOfALockedWindow)
{
    struct TPostponeCase {
        const char* Name;
        TAfterChangeProcs Procs;
        bool Owned;
        bool Postponed;
    };
    // All three names alike is the condition for postponing; the cases below change one name at a
    // time or take the window away.
    const TAfterChangeProcs same{"AFTER", "AFTER", "AFTER"};
    const std::vector<TPostponeCase> cases = {
        {"shared procedure, window locked", same, true, true},
        {"procedures differ", {"AFTER", "AFTER", "OTHER"}, true, false},
        {"insert procedure differs", {"OTHER", "AFTER", "AFTER"}, true, false},
        {"no owning window", same, false, false},
    };
    for (const TPostponeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        OpenW(t);
        // The names are set both on the table and in what the window reports, so the two agree in
        // each case.
        t.AfterInsertPostProc = c.Procs.AfterInsertPost;
        t.AfterEditPostProc = c.Procs.AfterEditPost;
        t.AfterDeleteProc = c.Procs.AfterDelete;
        form.Procs = c.Procs;
        form.Owned = c.Owned ? &t : nullptr;
        acting = {};
        // The test's own lock plays the busy window. It is held over both edits, so a postponed
        // run can start only at the Unlock below.
        form.Lock();
        // Two posts on two records: run at once they make two runs, postponed they must shrink to
        // one.
        EditQty(t, 61);
        t.Next();
        EditQty(t, 62);
        EXPECT_EQ(acting.Runs.size(), c.Postponed ? 0 : 2);
        // Postponing must not leave the table without its procedure name.
        EXPECT_EQ(t.AfterEditPostProc, c.Procs.AfterEditPost);
        acting.Runs.clear();
        acting.ControlsDisabled.clear();
        form.Unlock();
        if (c.Postponed) {
            EXPECT_EQ(acting.Runs, QStringList{"AFTER"});
            // A postponed run works with the data set's controls disabled, and they have to be
            // enabled again when it ends.
            EXPECT_EQ(acting.ControlsDisabled, QList<bool>{true});
        } else {
            // Runs that took place at once are not repeated when the lock ends.
            EXPECT_TRUE(acting.Runs.isEmpty());
        }
        EXPECT_FALSE(t.ControlsDisabled());
        EXPECT_EQ(form.Pending(), 0);
    }
}

TEST_F(EventGuards_, APostponedRunHearsNotItsOwnEventsAndShowsItsError)
{
    TXTable t;
    OpenW(t);
    t.AfterInsertPostProc = t.AfterEditPostProc = t.AfterDeleteProc = QStringLiteral("AFTER");
    form.Procs = {"AFTER", "AFTER", "AFTER"};
    form.Owned = &t;
    acting.Watched = &TXTable::AfterEditPostProc;
    // Makes the postponed procedure post a change of its own, which raises the after-edit event
    // again while the run is going on.
    acting.Action = [&](const QString&, TXTable& dataSet) { EditQty(dataSet, 5); };
    form.Lock();
    EditQty(t, 4);
    form.Unlock();
    // The postponed run posts again: that event runs nothing and is not
    // postponed once more.
    EXPECT_EQ(acting.Runs, QStringList{"AFTER"});
    // The guard holds for postponed runs as well: the event's text is empty while the procedure
    // works.
    EXPECT_EQ(acting.HeldTexts, QStringList{QString()});
    EXPECT_EQ(form.Pending(), 0);
    EXPECT_EQ(t.AfterEditPostProc, "AFTER");

    acting = {};
    acting.Action = [](const QString&, TXTable&) { throw Exception(QStringLiteral("Процедура не выполнена")); };
    boxes.clear();
    form.Lock();
    EditQty(t, 6);
    // The error stops inside the postponed run and is shown in a message box, so the code that
    // releases the lock does not get an exception it knows nothing of.
    EXPECT_NO_THROW(form.Unlock());
    EXPECT_EQ(acting.Runs, QStringList{"AFTER"});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Процедура не выполнена"));
    EXPECT_EQ(t.AfterEditPostProc, "AFTER");
    EXPECT_FALSE(t.ControlsDisabled());
    // A data set of another kind never takes part.
    TQuery plain;
    // A plain query has no event procedures of its own, so it is answered with false even for a
    // name used above.
    EXPECT_FALSE(IsEventProcDeferred(&plain, QStringLiteral("AFTER")));
}
