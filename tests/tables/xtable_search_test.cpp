// The table data set's filter, search and colouring entries, on a real
// embedded Firebird, with the condition dialogs answered in code. Where a search ran shows in what it finds: the server sees rows
// changed behind the data set's back, the client only what it holds.
#include "../filters/AnsweredCondDialogs.h"
#include "HostileValues.h"
#include "XTableWriteFixture.h"

#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"

#include <QTemporaryDir>

namespace {

// Drives a five-row table data set through searches, filters and colouring, with every condition
// dialog and message box answered by a callback. A test opens the set, fills condition items,
// installs an answer in the shared dialogs object, then calls the search or filter entry and
// checks the current row's ID, the message texts and the mode flags. SearchOption chooses server
// or client searching, and DataChanged sends a search to the client after a post. Writing through
// Db behind an open data set makes the two sides differ, which is how the tests tell them apart.
class XTableSearch_ : public xwrite::TWriteFixture {
protected:
    XTableSearch_()
    {
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        Db.Exec("INSERT INTO W VALUES (4, 'a', 'четыре', 40, NULL)");
        Db.Exec("INSERT INTO W VALUES (5, 'b', 'пять', 50, NULL)");
    }
    ~XTableSearch_() override { ClearDatFilePaths(); }

    void Open(TXTable& t)
    {
        OpenW(t);
        Items(t);
    }
    // The form's condition items over the open data set.
    static void Items(TXTable& t)
    {
        t.SettingsSection = "TFORMS\\W\\";
        // The order fixes the indexes the tests use: 0 is CODE, 1 is NAME, 2 is QTY.
        for (const char* field : {"CODE", "NAME", "QTY"}) {
            TCondItem* item = t.InitialGroup.Add();
            item->FieldNames = item->Caption = field;
        }
        // Both groups are copies, so InitialGroup has to be filled first; later edits to the
        // search group leave the filter group alone.
        t.SearchGroup.Assign(t.InitialGroup);
        t.FilterGroup.Assign(t.InitialGroup);
    }
    // The search group's first item (CODE) equal to the values.
    static void SearchCode(TXTable& t, const QStringList& codes)
    {
        TCondItem* item = t.SearchGroup.GetItem(0);
        item->Operator = coEqual;
        // Clearing lets a second call replace the codes instead of adding to them. Several values
        // mean any of them: "a" and "b" together match rows 1, 2, 4 and 5.
        item->Values.Clear();
        for (const QString& c : codes)
            TValueItem::SetText(item->Values.Add()->Value, c);
    }
    static int Id(TXTable& t) { return t.FieldByName("ID")->AsInteger(); }

    QTemporaryDir dir;
    TFilterCallbackParams params;
    // Each scope is declared after the object it points to, so it is destroyed first and never
    // refers to a dead one.
    TServiceScope<IConfigParams> paramsScope{&params};
    TAnsweredCondDialogs dialogs;
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
    // Read at the moment a box is shown, so a test can change the reply between two searches.
    int answer = IDOK;
    TMessageBoxPresenterScope answered{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return answer;
    }};
};

TEST_F(XTableSearch_, FindNextAfterAPostSearchesTheClientAndFindFirstTheServer)
{
    TXTable t;
    Open(t);
    SearchCode(t, {"z"});
    Db.Exec("UPDATE W SET CODE = 'z' WHERE ID = 3"); // seen by the server only
    t.Locate("ID", {1});
    t.Edit();
    t.FieldByName("NAME")->SetValue("первый");
    t.Post();
    ASSERT_TRUE(t.DataChanged);
    // The client still holds the old CODE of row 3, so "z" matches nothing there; a server search
    // would have stopped on row 3.
    EXPECT_FALSE(t.FindNext());
    EXPECT_EQ(boxes.last(), "Нет больше записей,\nсоответствующих условиям поиска!");
    EXPECT_EQ(Id(t), 1) << "back where it started";

    dialogs.Cond = ConfirmCondDialog;
    EXPECT_TRUE(t.FindFirst());
    EXPECT_FALSE(t.DataChanged);
    EXPECT_EQ(Id(t), 3) << "the server found the row";
}

TEST_F(XTableSearch_, ANextSearchNeverStopsWhereItStarts)
{
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "client");
        TXTable t;
        Open(t);
        t.SearchOption = server;
        SearchCode(t, {"a", "b"});
        dialogs.Cond = ConfirmCondDialog;
        ASSERT_TRUE(t.FindFirst());
        EXPECT_EQ(Id(t), 1);
        QList<int> found;
        // The loop ends only when FindNext reports failure; a search that wrapped round to row 1
        // would never leave it.
        while (t.FindNext())
            found << Id(t);
        EXPECT_EQ(found, QList<int>({2, 4, 5}));
        // The failed last search leaves the cursor on the last hit.
        EXPECT_EQ(Id(t), 5);
        EXPECT_EQ(boxes.last(), "Нет больше записей,\nсоответствующих условиям поиска!");
    }
}

TEST_F(XTableSearch_, AConditionOnADeferredFieldFindsRows)
{
    TXTable t;
    t.SetTblInfo(&Info);
    t.FromTfInfo = true;
    t.LoadAllFields = false;
    TTfColumn shown;
    // Every field but NAME gets a form column. With LoadAllFields off, that leaves NAME as the one
    // deferred field, so this has to be set up before the table opens.
    for (const auto& field : t.WorkingTblInfo().Fields)
        if (field->FieldName != "NAME")
            field->FormColumn = &shown;
    t.Open();
    Items(t);
    ASSERT_EQ(t.DeferredFields, QStringList{"NAME"});
    t.SearchOption = false;
    TCondItem* name = t.SearchGroup.GetItem(1);
    name->Operator = coEqual;
    TValueItem::SetText(name->Values.Add()->Value, "четыре");
    dialogs.Cond = ConfirmCondDialog;
    EXPECT_TRUE(t.FindFirst());
    EXPECT_EQ(Id(t), 4);
    // The search needs NAME's values, yet afterwards both the flag and the deferred list must be
    // as they were.
    EXPECT_FALSE(t.LoadAllFields) << "back to the form's columns";
    EXPECT_EQ(t.DeferredFields, QStringList{"NAME"});
}

TEST_F(XTableSearch_, AFailingServerSearchOffersTheClientOnce)
{
    struct Case {
        int answer;
        bool found;
    };
    for (const Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
        SCOPED_TRACE(c.answer);
        TXTable t;
        Open(t);
        SearchCode(t, {"c"});
        // Set after opening, so the rows load normally and only the search query fails.
        t.SelectWhere = "NO_SUCH_COLUMN = 1"; // the server refuses the search
        boxes.clear();
        answer = c.answer;
        dialogs.Cond = ConfirmCondDialog;
        EXPECT_EQ(t.FindFirst(), c.found);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes[0].startsWith("Ошибка в запросе поиска.\n")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith("\n Произвести поиск на клиентском компьютере?"));
        // Yes carries on at the client and reaches row 3; No leaves the cursor on row 1.
        EXPECT_EQ(Id(t), c.found ? 3 : 1);
        EXPECT_FALSE(t.SearchOption);
        // The server is never tried again: no second question.
        boxes.clear();
        answer = IDOK;
        // After a Yes the cursor is already on row 3, so it goes back to the top to make the next
        // find a real move. SelectWhere is still broken, so success proves the client did the
        // work.
        t.First();
        EXPECT_TRUE(t.FindFirst());
        EXPECT_EQ(Id(t), 3);
        EXPECT_TRUE(boxes.isEmpty());
    }
}

TEST_F(XTableSearch_, ServerRowsTheDataSetLacksContinueOnTheClient)
{
    TXTable t;
    Open(t);
    Db.Exec("INSERT INTO W VALUES (9, 'q', 'девять', 90, NULL)"); // not in the data set
    SearchCode(t, {"q"});
    // Starting on row 2 tells a restored position from a mere jump to the first row.
    t.Locate("ID", {2});
    dialogs.Cond = ConfirmCondDialog;
    EXPECT_FALSE(t.FindFirst()) << "not reported as found";
    EXPECT_EQ(boxes.last(), "Нет записей,\nсоответствующих условиям поиска!");
    EXPECT_EQ(Id(t), 2);
    // Unlike a refused query, a row missing from the data set doesn't switch server searching off.
    EXPECT_TRUE(t.SearchOption);
}

TEST_F(XTableSearch_, ASilentAbortInTheServerSearchIsNoFind)
{
    TXTable t;
    Open(t);
    SearchCode(t, {"c"});
    t.Locate("ID", {2});
    // One shot: the first arrival on row 3 is aborted, and the repeated search may land there.
    bool armed = true;
    // Whoever stops the move has told the user already.
    t.AfterScroll = [&](TDataSet*) {
        if (armed && t.FieldByName("ID")->AsInteger() == 3) {
            armed = false;
            throw EAbort();
        }
    };
    dialogs.Cond = ConfirmCondDialog;
    boxes.clear();
    EXPECT_FALSE(t.FindFirst());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Id(t), 2) << "no move";
    EXPECT_TRUE(t.SearchOption) << "the server stays allowed";
    EXPECT_TRUE(t.FindFirst());
    EXPECT_EQ(Id(t), 3);
}

// Whatever a typed value holds, a search on the server and a filter entry
// with it find exactly the rows whose column equals it.
TEST_F(XTableSearch_, HostileValuesFindExactlyTheirRows)
{
    const QStringList rows = hostile::Rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        Db.Exec(QStringLiteral("INSERT INTO W (ID, NAME) VALUES (%1, %2)").arg(100 + i).arg(hostile::Literal(rows[i])));
    for (const QString& typed : hostile::Typed()) {
        SCOPED_TRACE(typed.toStdString());
        // Built in ID order by exact string comparison; it stays empty when no stored row equals
        // the typed value, and then the search must find nothing.
        QList<int> expected;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i] == typed)
                expected << int(100 + i);
        // An exception is recorded against the current value and the loop goes on to the next one.
        try {
            TXTable searched;
            Open(searched);
            searched.SearchOption = true;
            TCondItem* name = searched.SearchGroup.GetItem(1);
            name->Operator = coEqual;
            TValueItem::SetText(name->Values.Add()->Value, typed);
            dialogs.Cond = ConfirmCondDialog;
            QList<int> found;
            if (searched.FindFirst())
                for (found << Id(searched); searched.FindNext();)
                    found << Id(searched);
            EXPECT_EQ(found, expected) << "search";

            TXTable filtered;
            Open(filtered);
            // Here the value enters through the dialog's own working group, not through the
            // table's group as in the search above.
            dialogs.Cond = [&](TCondDialog& d) {
                TCondItem* item = d.Work->GetItem(1);
                d.SetOperator(*item, coEqual);
                TValueItem::SetText(item->Values.Add()->Value, typed);
                return ConfirmCondDialog(d);
            };
            ASSERT_TRUE(filtered.EditFilter(true));
            QList<int> shown;
            for (filtered.First(); !filtered.Eof(); filtered.Next())
                shown << Id(filtered);
            EXPECT_EQ(shown, expected) << "filter";
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }
}

TEST_F(XTableSearch_, FilterEntriesAndColouringEntry)
{
    TXTable t;
    Open(t);
    dialogs.Cond = [](TCondDialog& d) {
        TCondItem* qty = d.Work->GetItem(2);
        d.SetOperator(*qty, coGreater);
        TValueItem::SetText(qty->Values.Add()->Value, "30");
        // Saved under a name so that ApplyFilterSetting can bring it back later; of the five rows
        // only quantities 40 and 50 exceed 30.
        d.SaveScheme("Больше 30", true);
        return ConfirmCondDialog(d);
    };
    EXPECT_TRUE(t.EditFilter(true));
    EXPECT_EQ(t.FilterGroup.Name, "Больше 30");
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_TRUE(t.EditFilter(false)) << "applied again, not cleared";
    EXPECT_EQ(t.RecordCount(), 2);
    t.ApplyFilterSetting("");
    EXPECT_EQ(t.RecordCount(), 5);
    // All five rows are showing again, so a count of two proves the scheme was found by its name.
    t.ApplyFilterSetting("Больше 30");
    EXPECT_EQ(t.RecordCount(), 2);

    // A cancelled colouring edit leaves slot 0 empty again.
    EXPECT_FALSE(t.EditColorGroups(true));
    EXPECT_EQ(t.GetColorGroup(0), nullptr);
    dialogs.Color = [](TCondColorDialog& d) {
        d.NewSetting();
        d.SetOperator(*d.Work->GetItem(0), coEqual);
        TValueItem::SetText(d.Work->GetItem(0)->Values.Add()->Value, "a");
        return d.Confirm();
    };
    EXPECT_TRUE(t.EditColorGroups(true));
    ASSERT_NE(t.GetColorGroup(0), nullptr);
    // Slots count from 0 but group numbers from 1.
    EXPECT_EQ(t.GetColorGroup(0)->Number, 1);
    EXPECT_TRUE(t.ColorGroupsUsed);
    EXPECT_EQ(t.GetColorGroup(16), nullptr);
}

} // namespace
