// The refresh of open table-form windows over a real Firebird table, with
// the window answered in code: refreshes asked for inside a transaction wait
// for "commit tran" or are dropped by "rollback tran", a general refresh
// marks "1" without lowering a "2", and the data set that made the change is
// never refreshed. Also the saved position of a lookup's data set.
#include "tables/XTableWriteFixture.h"

#include "common/TableFormsRefresh.h"
#include "tableforms/SavePosition.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfRefresh.h"
#include "tables/DataSetTools.h"
#include "configbase/ConfigBase.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

// A window without a screen: the QObject base lets it stand in a catalogue item's OpenWindow, the
// ITfComWindow base lets it be a component's Window. RefreshByMenu only counts, so a test can tell
// a refresh through the window from a direct reread of the data set.
class TShownWindow : public QObject, public ITfComWindow {
public:
    // Not owned; null until the fixture points it at its table.
    TDataSet* Shown = nullptr;
    int MenuRefreshes = 0;
    TDataSet* ShownDataSet() const override { return Shown; }
    void RefreshByMenu() override { ++MenuRefreshes; }
};

// Builds a one-item catalogue by hand: the item with table alias W has Window open, and Window
// shows Table. A refresh for W therefore shows up as a changed Table.RecordCount().
class TfRefresh_ : public xwrite::TWriteFixture {
protected:
    TfRefresh_()
    {
        // The marks and both managers are global to the process, so what an earlier test left is
        // dropped before anything is built.
        ClearPendingRefreshes();
        FreeGlobalTfMan();
        FreeGlobalTblMan();
        GlobalTfMan().SetLoaded(true);
        const QString tbl = m_dir.filePath("TBLMAN.DAT");
        {
            // The description of W is written and the file closed before LoadCatalog reads it
            // below.
            TConfigBase base;
            EXPECT_TRUE(base.Create(tbl, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            Info.WriteParts(base, -1, false);
            base.Close();
        }
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();
        OpenW(Table);
        Window.Shown = &Table;
        TTfItemPtr item = GlobalTfMan().GetItems().AddItem(QString());
        item->Alias = "W_FORM";
        item->TblAlias = "W";
        item->OpenWindow = &Window;
        RegisterTableFormsRefresh();
    }
    ~TfRefresh_() override
    {
        // The refresh service goes first, then a transaction left open by a failed assertion is
        // ended. The managers are freed while Window still exists, since the catalogue item points
        // to it.
        ReleaseTableFormsRefresh();
        if (Table.GetDatabase()->InTransaction())
            Table.GetDatabase()->Rollback();
        FreeGlobalTfMan();
        FreeGlobalTblMan();
        ClearPendingRefreshes();
    }
    // A row added and committed by another workstation: the window sees it
    // only when it reads its table again.
    void AddElsewhere(int id)
    {
        auto other = Db.OpenSecond("XW_OTHER");
        other->Execute(QStringLiteral("INSERT INTO W (ID, CODE) VALUES (%1, 'x')").arg(id));
    }
    QTemporaryDir m_dir;
    TXTable Table;
    TShownWindow Window;
};

// The transaction is ended directly on the database and the notice sent by hand, so the notice's
// own effect is seen. In both cases the other connection has really committed its row; in the
// rollback case an unchanged count thus proves that nothing was reread.
TEST_F(TfRefresh_, ATableRefreshInATransactionWaitsForItsEnd)
{
    struct TCase {
        const char* Notice;
        int RowsAfter;
        const char* Why;
    };
    const TCase cases[] = {
        {"commit tran", 4, "the commit carries the refresh out"},
        {"rollback tran", 4, "the rollback drops it: the rows stay as read"},
    };
    // Each pass inserts a new ID, 10 and then 11, because the rows of the other connection survive
    // this one's rollback.
    int id = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        // Rereads first, so that the count compared with below includes all rows committed so far.
        Table.Requery();
        const int before = Table.RecordCount();
        TDatabase* db = Table.GetDatabase();
        db->StartTransaction();
        AddElsewhere(id++);
        RefreshTableForms("W", nullptr);
        EXPECT_EQ(Table.RecordCount(), before) << "nothing at once";
        EXPECT_EQ(PendingRefreshMark("W"), "2");
        const bool commit = QString(c.Notice) == "commit tran";
        if (commit)
            db->Commit();
        else
            db->Rollback();
        // Notices travel through the same call as table aliases; this one is sent only after the
        // database has left the transaction.
        RefreshTableForms(c.Notice, nullptr);
        EXPECT_EQ(Table.RecordCount(), commit ? before + 1 : before);
        EXPECT_EQ(PendingRefreshMark("W"), "0");
    }
}

// Here no notice is sent by hand: Commit, or the end of the scope without it, must do so. Row 21
// exists in the table after the second block, yet the count stays at before + 1 because that
// refresh was dropped.
TEST_F(TfRefresh_, TheTransactionObjectSendsTheNotices)
{
    const int before = Table.RecordCount();
    {
        TTransaction transaction(Table.GetDatabase(), nullptr);
        ASSERT_TRUE(transaction.Active());
        AddElsewhere(20);
        RefreshTableForms("W", nullptr);
        EXPECT_EQ(Table.RecordCount(), before);
        transaction.Commit();
    }
    EXPECT_EQ(Table.RecordCount(), before + 1);
    {
        TTransaction transaction(Table.GetDatabase(), nullptr);
        AddElsewhere(21);
        RefreshTableForms("W", nullptr);
    }  // rolled back at the end of its scope
    EXPECT_EQ(Table.RecordCount(), before + 1);
    EXPECT_EQ(PendingRefreshMark("W"), "0");
}

TEST_F(TfRefresh_, AGeneralRefreshMarksOneAndKeepsTwo)
{
    TDatabase* db = Table.GetDatabase();
    db->StartTransaction();
    RefreshTableForms("", nullptr);
    EXPECT_EQ(PendingRefreshMark("W"), "1");
    RefreshTableForms("W", nullptr);
    EXPECT_EQ(PendingRefreshMark("W"), "2");
    RefreshTableForms("", nullptr);
    EXPECT_EQ(PendingRefreshMark("W"), "2") << "not lowered";
    db->Commit();
    // Added after the commit and before the notice, so only the notice can bring this row into the
    // window.
    AddElsewhere(30);
    const int before = Table.RecordCount();
    RefreshTableForms("commit tran", nullptr);
    EXPECT_EQ(Table.RecordCount(), before + 1);
    EXPECT_EQ(PendingRefreshMark("W"), "0");
}

TEST_F(TfRefresh_, TheChangingDataSetAndOtherTablesAreLeftAlone)
{
    AddElsewhere(40);
    const int before = Table.RecordCount();
    RefreshTableForms("W", &Table);
    EXPECT_EQ(Table.RecordCount(), before) << "the data set that made the change";
    RefreshTableForms("OTHER", nullptr);
    EXPECT_EQ(Table.RecordCount(), before) << "another table";
    RefreshTableForms("w", nullptr);
    EXPECT_EQ(Table.RecordCount(), before + 1) << "the alias whatever its case, no transaction: at once";
    // A window in editing is not refreshed.
    AddElsewhere(41);
    // Row 41 is already in the database, so an unchanged count after Cancel shows that the edit
    // state held the refresh back. The later call through the service then finds it, giving before
    // + 2.
    Table.Edit();
    RefreshTableForms("", nullptr);
    Table.Cancel();
    EXPECT_EQ(Table.RecordCount(), before + 1);
    // Through the lent service, as procedures and queries ask.
    TService<IRefreshTableForms>::Get().Call(QString(), nullptr);
    EXPECT_EQ(Table.RecordCount(), before + 2);
}

// With KeepOriginal set the refresh goes to the window of the owning component; without it the
// data set is reread directly and the menu counter stays at 1.
TEST_F(TfRefresh_, ADataSetOfAChangedDescriptionRefreshesThroughItsWindow)
{
    TTfCom com;
    com.Window = &Window;
    Table.OwnerForm = &com;
    Table.KeepOriginal = true;
    RefreshDataSet(&Table);
    EXPECT_EQ(Window.MenuRefreshes, 1);
    Table.KeepOriginal = false;
    AddElsewhere(50);
    const int before = Table.RecordCount();
    RefreshDataSet(&Table);
    EXPECT_EQ(Window.MenuRefreshes, 1);
    EXPECT_EQ(Table.RecordCount(), before + 1);
    // The component is local while Table belongs to the fixture, so the pointer is cleared before
    // the component dies.
    Table.OwnerForm = nullptr;
}

// ---------------------------------------------------------------- saved position

class SavePosition_ : public xwrite::TWriteFixture {
protected:
    SavePosition_() { OpenW(Table); }
    // Form is a plain QObject that is never shown by itself, so the event is sent by hand.
    // sendEvent delivers it before returning, and the checks can follow at once.
    void Show()
    {
        QEvent shown(QEvent::Show);
        QCoreApplication::sendEvent(&Form, &shown);
    }
    TXTable Table;
    QObject Form;
};

TEST_F(SavePosition_, TheFormOpensOnTheSavedRecord)
{
    // Each case saves at record 2 and moves to the last, record 3. Showing the form goes back to 2
    // when a unique index gives key fields, and stays on 3 when none does.
    struct TCase {
        const char* Keys;  // the unique index, empty for none
        int Expected;
        const char* Why;
    };
    const TCase cases[] = {
        {"ID", 2, "a one-field unique key"},
        {"CODE;NAME", 2, "two fields located together"},
        {"", 3, "no unique index: wherever the data set is"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TTblInfo info;
        xwrite::DescribeTable(info, "W", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}}, "ID");
        // Without keys the index keeps its field ID but is neither unique nor primary, so
        // KeyFieldNames must come out empty.
        info.Indexes.GetItem(0)->Unique = *c.Keys != 0;
        info.Indexes.GetItem(0)->Primary = false;
        if (*c.Keys)
            info.Indexes.GetItem(0)->KeyFields = c.Keys;
        TXTable table;
        table.SetTblInfo(&info);
        table.Open();
        table.Locate("ID", {2});
        bool notified = false;
        {
            TSavePosition saved(&table, &Form, table);
            saved.OnRestored = [&] { notified = true; };
            if (*c.Keys == 0)
                EXPECT_TRUE(saved.KeyFieldNames.isEmpty());
            else
                EXPECT_EQ(saved.KeyFieldNames, c.Keys);
            table.Last();
            // Controls stay disabled from construction until the form is shown.
            EXPECT_TRUE(table.ControlsDisabled());
            Show();
            EXPECT_FALSE(table.ControlsDisabled());
            EXPECT_EQ(table.RecNo(), c.Expected);
            EXPECT_TRUE(notified);
            // Moves away after the restore, so a second restore by the destructor would show as
            // record 2 or 3 instead of 1.
            table.First();
        }
        EXPECT_EQ(table.RecNo(), 1) << "destruction moves nothing more";
    }
}

TEST_F(SavePosition_, ABookmarkAndAReleaseBeforeShowing)
{
    Table.Locate("ID", {3});
    {
        TSavePosition saved(&Table, &Form, std::nullopt);
        Table.First();
        Show();
        EXPECT_EQ(Table.RecNo(), 3);
    }
    {
        // Saved on record 3, where the first block left the table. Release enables the controls
        // but does not go back, so the table stays on record 1.
        TSavePosition saved(&Table, &Form, std::nullopt);
        Table.First();
        saved.Release();
        EXPECT_FALSE(Table.ControlsDisabled());
        EXPECT_TRUE(saved.Done());
        Show();
        EXPECT_EQ(Table.RecNo(), 1) << "released: the form's show moves nothing";
    }
    EXPECT_EQ(Table.RecNo(), 1);
    // Without a form nothing at all.
    TSavePosition none(&Table, nullptr);
    // With no form there is no show event to wait for, so the object is done from the start and
    // must not leave the controls disabled.
    EXPECT_TRUE(none.Done());
    EXPECT_FALSE(Table.ControlsDisabled());
}

}  // namespace
