// Which rows the table data set shows and in which order, on a real
// embedded Firebird: sort orders by name and by fields, the key
// restriction, the own server-filter slots, the client-side record filter,
// the record refresh and the saved state of TSaveArea.
#include "../QtPrinters.h"
#include "../filters/EscWaitWindow.h"
#include "XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "configbase/TfInfoBase.h"
#include "dataset/XTableError.h"
#include "filters/CondText.h"
#include "filters/FilterText.h"
#include "tables/DataSetTools.h"
#include "tables/XBlobFields.h"

#include <QTemporaryDir>

namespace {

using xwrite::TAnsweredErrors;
using xwrite::TColumnKinds;

// Checks which rows a table data set shows and in what order, on a small table O in an embedded
// Firebird. The fixture creates and describes the table, lends the services the data set needs and
// records message boxes. The tests change an order, a restriction or a filter, or alter rows
// directly on the server, then compare the ids in display order. Because direct changes bypass the
// data set, they reveal whether rows were read again or came from its buffers.
class XTableRows_ : public ::testing::Test {
protected:
    XTableRows_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE O (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, D DATE, "
                "PIC BLOB SUB_TYPE 1, CONSTRAINT PK_O PRIMARY KEY (ID))");
        // The columns sort differently, so a list of ids tells which order ran: NAME gives
        // 3,2,1,4, QTY gives 2,3,1,4 and CODE DESC gives 4,3,2,1. Row 4 has no date.
        Db.Exec("INSERT INTO O VALUES (1, 'a1', 'в', 30, '2024-01-03', 'p1')");
        Db.Exec("INSERT INTO O VALUES (2, 'a2', 'б', 10, '2024-01-01', 'p2')");
        Db.Exec("INSERT INTO O VALUES (3, 'b1', 'а', 20, '2024-01-02', 'p3')");
        Db.Exec("INSERT INTO O VALUES (4, 'b2', 'г', 40, NULL, 'p4')");
        xwrite::DescribeTable(Info, "O", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}, {"D", 2}, {"PIC", 4, 133}},
                              "ID");
        TTblIndex* byName = Info.Indexes.Add();
        byName->IndexName = "IX_NAME";
        byName->Caption = "По наименованию";
        byName->KeyFields = "NAME";
    }
    // The logon map and the alias manager are global, so they are emptied again for the next test.
    ~XTableRows_() override
    {
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    void OpenO(TXTable& t)
    {
        t.SetTblInfo(&Info);
        t.Open();
    }
    // Configured from a form that loads only its own columns: the fields
    // built at the opening leave out the one it does not show.
    void OpenDeferringName(TXTable& t, TTfColumn& shown)
    {
        t.SetTblInfo(&Info);
        t.FromTfInfo = true;
        t.LoadAllFields = false;
        // NAME alone is left without a form column, and that is how it ends up in DeferredFields.
        // The columns have to be assigned before Open, which decides what to load.
        for (const auto& field : t.WorkingTblInfo().Fields)
            if (field->FieldName != "NAME")
                field->FormColumn = &shown;
        t.Open();
    }
    // The ids in the order the data set shows them.
    static QString Ids(TXTable& t)
    {
        QStringList ids;
        // The walk leaves the data set at its end, so a test that needs a certain record has to
        // locate it afterwards.
        for (t.First(); !t.Eof(); t.Next())
            ids << t.FieldByName("ID")->AsString();
        return ids.join(u',');
    }

    // Members are built in this order and destroyed in reverse: each service exists before the
    // scope that lends it and outlives that scope.
    TColumnKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("XWDB")};
    TTblInfo Info;
    TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    QStringList boxes;
    int answer = IDOK;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return answer;
    }};
};

// ---------------------------------------------------------------- sort orders

TEST_F(XTableRows_, OrderByNameWithItsIndexFallbackAndTheNamesThatClear)
{
    TXTable t;
    OpenO(t);
    EXPECT_EQ(Ids(t), "1,2,3,4");
    t.SetOrderByName("IX_NAME");
    ASSERT_NE(t.Orders.Current, nullptr) << "made from the index of that name";
    EXPECT_FALSE(t.Orders.Current->Visible);
    EXPECT_EQ(Ids(t), "3,2,1,4");
    EXPECT_EQ(t.GetOrderName(), "IX_NAME");
    EXPECT_EQ(t.GetOrderFieldsText(), "NAME");
    EXPECT_EQ(t.GetOrderFieldCount(), 1);
    EXPECT_EQ(t.GetOrderField(0), "NAME");
    // A position past the last field answers with an empty text instead of failing.
    EXPECT_EQ(t.GetOrderField(1), "");

    // The current name again: no re-query, the server's change stays unseen.
    Db.Exec("UPDATE O SET NAME = 'я' WHERE ID = 3");
    t.SetOrderByName("IX_NAME");
    EXPECT_EQ(Ids(t), "3,2,1,4");

    try {
        t.SetOrderByName("NOPE");
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Code(), 10019);
        EXPECT_TRUE(e.Message().contains("Невозможно установить индекс 'NOPE':\nИндекс не обнаружен в списке."))
            << e.Message().toStdString();
    }
    EXPECT_EQ(t.GetOrderName(), "IX_NAME") << "an unknown name leaves the order";

    for (const char* clearing : {"", "_TEMPSORT"}) {
        // The order is set again in each pass, otherwise the second name would have nothing to
        // clear.
        t.SetOrderByName("IX_NAME");
        t.SetOrderByName(QString::fromUtf8(clearing));
        EXPECT_EQ(t.Orders.Current, nullptr) << clearing;
        EXPECT_EQ(Ids(t), "1,2,3,4") << clearing;
        EXPECT_EQ(t.GetOrderName(), "");
        EXPECT_EQ(t.GetOrderFieldCount(), 0);
    }
}

TEST_F(XTableRows_, AKeptOriginalNameFindsItsNeighbourInTheWorkingDescription)
{
    // The work table's indexes carry generated names, one place further on.
    TTblInfo work;
    work.Assign(Info);
    // Item 1 of the copy becomes W_PK and W_NAME is added after it, so the working description no
    // longer knows IX_NAME. Only the saved description can tell where that index stood, and the
    // place leads to W_NAME.
    work.Indexes.GetItem(1)->IndexName = "W_PK";
    work.Indexes.GetItem(1)->KeyFields = "ID";
    TTblIndex* byName = work.Indexes.Add();
    byName->IndexName = "W_NAME";
    byName->KeyFields = "NAME DESC";
    TXTable t;
    t.SetTblInfo(&work);
    t.SavedTblInfo = std::make_unique<TTblInfo>();
    t.SavedTblInfo->Assign(Info);
    t.KeepOriginal = true;
    // The table is not opened in this test: choosing an order needs only the descriptions.
    t.SetOrderByName("IX_NAME");
    ASSERT_NE(t.Orders.Current, nullptr);
    EXPECT_EQ(t.GetOrderName(), "W_NAME");
    EXPECT_EQ(t.GetOrderFieldsText(), "NAME DESC");
}

TEST_F(XTableRows_, OrderByFieldsAndTheGridsTemporaryOrder)
{
    TXTable t;
    OpenO(t);
    TOrder* byQty = t.Orders.Add();
    byQty->Caption = "По количеству";
    byQty->SetOrderText("QTY DESC");
    // The order is found by its text, not by its name or caption. QTY runs 40, 30, 20, 10, which
    // gives the ids 4,1,3,2.
    t.SetOrderByFields("QTY DESC");
    EXPECT_EQ(t.Orders.Current, byQty);
    EXPECT_EQ(Ids(t), "4,1,3,2");
    t.SetOrderByFields("QTY");
    EXPECT_EQ(t.Orders.Current, nullptr) << "the same field without its direction is another order";
    EXPECT_EQ(Ids(t), "1,2,3,4");

    // A grid sort: the temporary order remembers the one it replaced.
    t.SetOrderByFields("QTY DESC");
    // Previous is filled in by hand before the temporary order is made current; SetOrderByName
    // must leave it alone, or the way back to the order by quantity would be lost.
    t.Orders.Previous = t.Orders.Current;
    TOrder* temp = t.Orders.Add();
    temp->Name = temp->Caption = OrderTempSort;
    temp->SetOrderText("CODE DESC");
    t.SetOrderByName(OrderTempSort);
    EXPECT_EQ(Ids(t), "4,3,2,1");
    EXPECT_EQ(t.Orders.Previous, byQty);
}

// The order windows in code: the list picks the order of a caption, the
// management window removes the current order when asked.
struct TPickingOrderWindows {
    TPickingOrderWindows()
        : list([this](TOrders& orders, QObject*) {
              ++Shown;
              // A caption that matches nothing leaves the orders untouched, which the table takes
              // as a cancelled window.
              for (int i = 0; i < orders.Count(); ++i)
                  if (orders.GetItem(i)->Caption == Pick) {
                      orders.Current = orders.GetItem(i);
                      orders.Previous = nullptr;
                  }
          }),
          manage([this](TOrders& orders, QObject*) {
              ++Shown;
              if (RemoveCurrent)
                  orders.Delete(orders.IndexOf(orders.Current));
          })
    {
    }
    QString Pick;
    bool RemoveCurrent = false;
    int Shown = 0;
    // The hooks come after the fields their lambdas use, so they are withdrawn before those fields
    // go. The lambdas hold this, so the object has to stay where it was built.
    THookScope<IOrderListWindow> list;
    THookScope<IManageSortsWindow> manage;
};

TEST_F(XTableRows_, ChoosingAnOrderDropsTheTemporaryOneAndReQueries)
{
    TPickingOrderWindows windows;
    TXTable t;
    t.SetTblInfo(&Info);
    EXPECT_FALSE(t.ChooseOrder(nullptr)) << "a closed data set offers no list";
    EXPECT_EQ(windows.Shown, 0);
    t.Open();
    // The orders that come from the indexes are counted first, so the later checks do not depend
    // on their number: two are added, and one remains after a choice.
    const int fromIndexes = t.Orders.Count();
    TOrder* byQty = t.Orders.Add();
    byQty->Caption = "По количеству";
    byQty->SetOrderText("QTY");
    TOrder* temp = t.Orders.Add();
    temp->Name = temp->Caption = OrderTempSort;
    temp->SetOrderText("CODE DESC");
    t.SetOrderByName(OrderTempSort);

    windows.Pick = "нет такой";
    EXPECT_FALSE(t.ChooseOrder(nullptr)) << "cancelled: nothing changed";
    EXPECT_EQ(t.Orders.Count(), fromIndexes + 2);
    windows.Pick = "По количеству";
    EXPECT_TRUE(t.ChooseOrder(nullptr));
    EXPECT_EQ(t.Orders.Count(), fromIndexes + 1) << "the temporary order left the collection";
    EXPECT_EQ(Ids(t), "2,3,1,4");

    // The management window removed the current order: the default comes.
    TOrder* byName = t.Orders.Add();
    byName->Caption = "По наименованию";
    byName->SetOrderText("NAME");
    // Being the default is what makes this order current once the window has deleted the one in
    // use.
    byName->Default = true;
    windows.RemoveCurrent = true;
    t.Orders.ManageSorts(nullptr);
    EXPECT_EQ(t.Orders.Current, byName);
}

TEST_F(XTableRows_, UserSortsFromConfigDatAreCheckedOnEveryWayIntoOrderBy)
{
    QTemporaryDir dir;
    // User sorts are kept in CONFIG.DAT, so its path is pointed at a temporary directory; the
    // registration is global and is cleared at the end of the test.
    RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
    {
        TOrders stored;
        // Both texts are stored and loaded as they are, the bad one included. The check belongs to
        // the moment an order is about to be used, so each such way needs its own test below.
        for (const auto& [caption, text] : {std::pair{"Код", "CODE DESC"}, std::pair{"Злая", "NAME; DROP TABLE O"}}) {
            TOrder* o = stored.Add();
            o->Name = OrderUserSort;
            o->Caption = QString::fromUtf8(caption);
            o->SetOrderText(QString::fromUtf8(text));
        }
        stored.GetItem(0)->Default = true;
        stored.SaveUserSorts("FORM_O");
    }
    TXTable t;
    t.SetTblInfo(&Info);
    // Loading before Open makes the very first query run in the user's order.
    t.Orders.LoadUserSorts("FORM_O");
    ASSERT_NE(t.Orders.Current, nullptr);
    EXPECT_EQ(t.Orders.Current->Caption, "Код") << "the default user sort becomes current";
    t.Open();
    EXPECT_EQ(Ids(t), "4,3,2,1");

    try {
        // The text is read as a list of fields and each has to be in the table's description; DROP
        // is not, so the order is refused before a statement is built from it.
        t.SetOrderByFields("NAME; DROP TABLE O");
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_TRUE(e.Message().startsWith("Таблица:  O\n")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("В описании таблицы нет поля 'DROP'")) << e.Message().toStdString();
    }
    EXPECT_EQ(t.Orders.Current->Caption, "Код") << "refused before it became current";
    EXPECT_TRUE(t.Active());
    // Assigning Current directly goes past the check in SetOrderByFields, so LocateByOrderKeys has
    // to make it again. Afterwards the good order, one place before, is put back.
    t.Orders.Current = t.Orders.GetItem(t.Orders.Count() - 1);
    ASSERT_EQ(t.Orders.Current->Caption, "Злая");
    EXPECT_THROW(t.LocateByOrderKeys({"в", "x"}), EXTableError) << "the located order is checked the same way";
    t.Orders.Current = t.Orders.GetItem(t.Orders.Count() - 2);

    TPickingOrderWindows windows;
    windows.Pick = "Злая";
    // The window has already made the bad order current when the table looks at it, so a refusal
    // must also restore the order that was there before.
    EXPECT_THROW(t.ChooseOrder(nullptr), EXTableError);
    EXPECT_EQ(t.Orders.Current->Caption, "Код");
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM O").toInt(), 4);
    ClearDatFilePaths();
}

TEST_F(XTableRows_, APostThatChangesAnOrderFieldReQueries)
{
    TXTable t;
    t.AfterPostRefresh = 3;
    OpenO(t);
    t.SetOrderByName("IX_NAME");
    EXPECT_EQ(Ids(t), "3,2,1,4");
    // A post of another field leaves the rows as they were read.
    Db.Exec("UPDATE O SET NAME = 'ю' WHERE ID = 2");
    // Locating again is needed because listing the ids moved the current record.
    t.Locate("ID", {1});
    t.Edit();
    t.FieldByName("QTY")->SetValue(31);
    t.Post();
    EXPECT_EQ(Ids(t), "3,2,1,4");
    t.Locate("ID", {3});
    t.Edit();
    t.FieldByName("NAME")->SetValue("я");
    t.Post();
    // The names are now в, ю, я, г for ids 1 to 4, so the order is 1,4,2,3. Row 2 moves too: the
    // change made on the server earlier is seen only with this reading.
    EXPECT_EQ(Ids(t), "1,4,2,3") << "re-read in the order of the new names";
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3) << "and back on the posted record";
}

// ---------------------------------------------------------------- restriction

TEST_F(XTableRows_, ARestrictionBindsLocksAndFillsItsKeys)
{
    struct TCase {
        const char* Name;
        std::array<const char*, 2> Keys;
        const char* Value;
        bool Prefix;
        bool Hide;
        const char* Rows;
        bool FirstLocked;
        bool FirstVisible;
    };
    // The prefix "a" matches a1 and a2 and leaves CODE editable and visible even though hiding was
    // asked for, since the key is not settled to one value. The prefix "1" on QTY matches only 10,
    // yet the number key is locked. With two keys and one value only the first key is bound.
    for (const TCase& c : {
             TCase{"one value of two keys", {"QTY", "CODE"}, "10", false, true, "2", true, false},
             TCase{"a prefix of a character key", {"CODE", ""}, "a", true, true, "1,2", false, true},
             TCase{"a prefix of a number key", {"QTY", ""}, "1", true, false, "2", true, true},
             TCase{"shown key columns", {"CODE", ""}, "b1", false, false, "3", true, true},
         }) {
        TXTable t;
        OpenO(t);
        TRestrictInfo r;
        r.KeyFields[0] = c.Keys[0];
        r.KeyFields[1] = c.Keys[1];
        r.KeyVals[0] = c.Value;
        r.CheckPrefix = c.Prefix;
        r.HideKeyColumns = c.Hide;
        r.UpdateCounts();
        t.SetRestriction(&r);
        EXPECT_EQ(Ids(t), c.Rows) << c.Name;
        TField* first = t.FieldByName(c.Keys[0]);
        EXPECT_EQ(t.Restriction.Fields[0], first) << c.Name;
        EXPECT_EQ(t.Restriction.Fields[1], nullptr) << c.Name;
        EXPECT_EQ(first->ReadOnly, c.FirstLocked) << c.Name;
        EXPECT_EQ(first->Visible, c.FirstVisible) << c.Name;
        EXPECT_EQ(t.GetTblField(first)->RestrictedKey, c.FirstLocked) << c.Name;
        // An unused second key is an empty name and must not be looked up as a field.
        if (*c.Keys[1])
            EXPECT_FALSE(t.FieldByName(c.Keys[1])->ReadOnly) << c.Name;
        EXPECT_FALSE(t.FieldByName("NAME")->ReadOnly) << c.Name;

        // A new record takes the value, read-only or not.
        t.Insert();
        EXPECT_EQ(first->AsString(), c.Value) << c.Name;
        EXPECT_EQ(first->ReadOnly, c.FirstLocked) << c.Name << ": the lock comes back after the write";
        t.Cancel();
    }
}

TEST_F(XTableRows_, DateMarkedValuesAndRefusedValues)
{
    TXTable t;
    OpenO(t);
    TRestrictInfo r;
    r.KeyFields[0] = "D";
    // The text is day, month, year: the second of January, which is row 3. Read month first it
    // would be the first of February and match no row.
    r.KeyVals[0] = "02.01.2024";
    r.ValueFlags[0] = 1;
    r.UpdateCounts();
    t.SetRestriction(&r);
    EXPECT_EQ(Ids(t), "3");
    t.Insert();
    EXPECT_EQ(t.FieldByName("D")->AsDateTime().date(), QDate(2024, 1, 2));
    t.Cancel();
    // The value is changed inside the table's own restriction, past SetRestriction, so the bad
    // date is met only when Insert fills the key. The failed insert must not leave the data set
    // inserting.
    t.Restriction.KeyVals[0] = "32.13.2024";
    try {
        t.Insert();
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Code(), 10032);
        EXPECT_TRUE(e.Message().contains("Ошибка ограничения по ключу.\nНеверный формат даты")) << e.Message().toStdString();
    }
    EXPECT_EQ(t.State(), dsBrowse);

    // Fresh tables are used from here on, as the first one still carries the broken value.
    TXTable n;
    OpenO(n);
    TRestrictInfo bad;
    bad.KeyFields[0] = "QTY";
    bad.KeyVals[0] = "1 OR 1=1";
    bad.UpdateCounts();
    EXPECT_THROW(n.SetRestriction(&bad), EXTableError);
    EXPECT_EQ(Ids(n), "1,2,3,4") << "a value that is not a number never reaches the statement";

    TXTable m;
    OpenO(m);
    TRestrictInfo missing;
    missing.KeyFields[0] = "NOPE";
    missing.KeyVals[0] = "1";
    missing.UpdateCounts();
    try {
        m.SetRestriction(&missing);
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Code(), 10034);
        EXPECT_TRUE(e.Message().contains("Нет поля 'NOPE'"));
    }
}

TEST_F(XTableRows_, ClearRestrictionMakesEveryStoredFieldEditable)
{
    TXTable t;
    OpenO(t);
    // This lock is set by the test and not by the restriction; clearing the restriction lifts it
    // all the same, so code that locks fields itself has to do so again afterwards.
    t.FieldByName("NAME")->ReadOnly = true;
    TRestrictInfo r;
    r.KeyFields[0] = "CODE";
    r.KeyVals[0] = "a2";
    r.UpdateCounts();
    t.SetRestriction(&r);
    EXPECT_EQ(Ids(t), "2");
    EXPECT_TRUE(t.FieldByName("CODE")->ReadOnly);
    t.ClearRestriction();
    EXPECT_EQ(Ids(t), "1,2,3,4");
    for (int i = 0; i < t.FieldCount(); ++i) {
        EXPECT_FALSE(t.Fields(i)->ReadOnly) << t.Fields(i)->FieldName().toStdString();
        EXPECT_TRUE(t.Fields(i)->Visible) << t.Fields(i)->FieldName().toStdString();
        EXPECT_FALSE(t.GetTblField(t.Fields(i))->RestrictedKey);
    }
    EXPECT_EQ(t.Restriction.NumKeyVals, 0);
}

TEST_F(XTableRows_, OwnFilterSlotsAreMadeOnFirstUseAndOnlySwitchedOff)
{
    TXTable t;
    OpenO(t);
    const int filters = t.ServFilters.Count();
    t.SetExtraFilter("");
    EXPECT_EQ(t.ServFilters.Count(), filters) << "an empty text in a never-used slot creates nothing";
    EXPECT_EQ(t.RestrictionFilters[TXTable::ofExtra], nullptr);
    t.SetExtraFilter("MAIN.QTY > 15");
    EXPECT_EQ(Ids(t), "1,3,4");
    EXPECT_EQ(t.GetExtraFilter(), "MAIN.QTY > 15");
    t.SetProcedureFilter("MAIN.ID < 4");
    // The two slots work together: QTY above 15 leaves 1,3,4, and ID below 4 takes 4 away.
    EXPECT_EQ(Ids(t), "1,3");
    EXPECT_EQ(t.GetProcedureFilter(), "MAIN.ID < 4");
    t.SetProcedureFilter("");
    EXPECT_EQ(t.GetProcedureFilter(), "") << "only while switched on";
    t.SetExtraFilter("");
    EXPECT_EQ(Ids(t), "1,2,3,4");
    // Both slots were emptied, yet their filters stay in the collection, switched off and ready
    // for the next text.
    EXPECT_EQ(t.ServFilters.Count(), filters + 2);
    EXPECT_EQ(t.GetLookupCheckFilter(), "");
}

// ---------------------------------------------------------------- client filter

class TLoggingCodeFilter : public TCodeFilter {
public:
    // The base class is built before the members, so it gets its copy of the name before the name
    // is moved into m_name.
    TLoggingCodeFilter(QString name, QStringList& log, bool accept)
        : TCodeFilter(name, true, true, 0, false, 1), m_name(std::move(name)), m_log(log), m_accept(accept)
    {
    }
    void Accept(bool& accepted) override
    {
        m_log << m_name;
        accepted = m_accept;
    }

private:
    QString m_name;
    // Held by reference, so the list has to live as long as Accept may be called.
    QStringList& m_log;
    bool m_accept;
};

TEST_F(XTableRows_, FilterRecordTestsInItsOrderAndStopsAtTheFirstRefusal)
{
    struct TCase {
        const char* Refuser;
        const char* Log;
    };
    // The group logs nothing: a refusal by it shows as the log ending before "user".
    for (const TCase& c : {TCase{"", "lookup,user,a,b"}, TCase{"lookup", "lookup"}, TCase{"group", "lookup"},
                           TCase{"user", "lookup,user"}, TCase{"a", "lookup,user,a"}}) {
        QStringList log;
        TXTable t;
        OpenO(t);
        // The record is located before the handlers are attached, so the log holds only what the
        // direct call to FilterRecord adds.
        t.Locate("ID", {2});
        const QString refuser = QString::fromUtf8(c.Refuser);
        t.OnLookupFilter = [&](TXTable*) { log << "lookup"; return refuser != "lookup"; };
        t.OnFilterRecord = [&](TXTable*) { log << "user"; return refuser != "user"; };
        // Names out of order: the walk goes by name.
        t.CodeFilters.Add("b", new TLoggingCodeFilter("b", log, true));
        t.CodeFilters.Add("a", new TLoggingCodeFilter("a", log, refuser != "a"));
        TCondItem* item = t.FilterGroup.Add();
        item->FieldNames = "ID";
        item->Operator = coEqual;
        // The current record is 2, so comparing with 3 makes the group refuse it and comparing
        // with 2 lets it pass.
        item->Values.SetFromText(refuser == "group" ? "3" : "2", true);
        // The group is filled without SetConditionFilter here, so binding its fields and setting
        // both switches are done by hand.
        t.FilterGroup.BindFields(&t);
        t.FilterActive = true;
        t.ClientFiltering = true;
        const bool accepted = t.FilterRecord();
        EXPECT_EQ(accepted, refuser.isEmpty()) << c.Refuser;
        EXPECT_EQ(log.join(u','), QString::fromUtf8(c.Log)) << c.Refuser;

        log.clear();
        t.UpdateRunning = true;
        EXPECT_TRUE(t.FilterRecord());
        EXPECT_TRUE(log.isEmpty()) << "every record is accepted while updates run";
    }
}

TEST_F(XTableRows_, TheClientFilterKeepsTheRowsOfTheSameWhere)
{
    Db.Exec("INSERT INTO O VALUES (5, 'c1', 'д', 25, '2024-02-01', NULL)");
    Db.Exec("INSERT INTO O VALUES (6, 'a3', 'е', 50, '2023-12-31', NULL)");
    TXTable t;
    OpenO(t);
    auto add = [&](const char* field, uint8_t op, const char* value) {
        TCondItem* item = t.FilterGroup.Add();
        item->FieldNames = field;
        item->Operator = op;
        item->Values.SetFromText(QString::fromUtf8(value), true);
    };
    // Of the six rows the quantity keeps 1,3,4,5,6, the code then leaves 1 and 6, and the name
    // takes 6 away.
    add("QTY", coGreaterEqual, "20");
    add("CODE", coBeginsWith, "a");
    add("NAME", coNotEqual, "е");
    t.SetConditionFilter(true);
    EXPECT_TRUE(t.FilterActive);
    EXPECT_TRUE(t.Filtered());
    const QString kept = Ids(t);
    EXPECT_EQ(kept, "1");

    TXTable server;
    server.SetTblInfo(&Info);
    // The same conditions become a WHERE for a second table. Client and server must agree on the
    // rows, so a change to how one side compares has to be matched on the other.
    server.ServFilters.Add(BuildWhereText(t.FilterGroup, stInterbase, "MAIN", false, true));
    server.Open();
    EXPECT_EQ(Ids(server), kept);

    t.SetConditionFilter(false);
    EXPECT_EQ(Ids(t), "1,2,3,4,5,6");

    // The code filters in force follow the client-filter switch.
    QStringList log;
    t.CodeFilters.Add("only", new TLoggingCodeFilter("only", log, false));
    t.SetClientFilter(true);
    EXPECT_TRUE(t.IsEmpty());
    t.SetClientFilter(false);
    EXPECT_EQ(t.RecordCount(), 6);
}

TEST_F(XTableRows_, ADeferredFieldTheFilterTestsIsLoaded)
{
    TXTable t;
    TTfColumn shown;
    OpenDeferringName(t, shown);
    ASSERT_EQ(t.DeferredFields, QStringList{"NAME"});
    // The filter has to test NAME in each row, while a deferred field is read only for the current
    // record; switching the filter on must therefore load the field for all rows.
    TCondItem* item = t.FilterGroup.Add();
    item->FieldNames = "NAME";
    item->Operator = coEqual;
    item->Values.SetFromText("б", true);
    t.SetConditionFilter(true);
    EXPECT_EQ(Ids(t), "2");
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "б");
}

// A filter text naming a deferred field reads the rows again; stopped at
// its wait box, the rows are read again under the text it had.
TEST_F(XTableRows_, ADeferredFieldsTextStoppedAtItsWaitBoxLeavesTheRows)
{
    // Adds 2000 rows, ids 10 to 2009, so that the pass is long enough to look at its wait box.
    Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 2010) DO BEGIN "
            "INSERT INTO O (ID, CODE, NAME) VALUES (:I, 'c', 'н' || :I); I = I + 1; END END");
    TXTable t;
    TTfColumn shown;
    OpenDeferringName(t, shown);
    ASSERT_EQ(t.DeferredFields, QStringList{"NAME"});
    SetDataSetFilter(t, "ID < 3");
    t.RefreshClientFilter();
    ASSERT_EQ(Ids(t), "1,2");

    TEscAtOnce window;
    TServiceScope<IWaitWindow> windowScope(&window);
    TWaitClick click;
    TServiceScope<TWaitClick> clickScope(&click);
    // The box comes up at the pass's first look, however fast the machine.
    TWaitBoxDelayScope atOnce(std::chrono::milliseconds(0));
    // The new text would keep row 2 alone, through its name. Finding 1,2 afterwards shows that the
    // old text is in force and not a half-applied new one.
    EXPECT_THROW(SetDataSetFilter(t, "ID < -1 OR NAME = 'б'"), EAbort);
    EXPECT_EQ(window.Texts, QStringList{"Отбор записей..."});
    EXPECT_EQ(t.FilterText(), "ID < 3");
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(Ids(t), "1,2");
}

// ---------------------------------------------------------------- refresh

TEST_F(XTableRows_, RefreshRecordAnswersReadGoneAndKept)
{
    TXTable t;
    OpenO(t);
    t.Locate("ID", {2});
    Db.Exec("UPDATE O SET NAME = 'новое' WHERE ID = 2");
    // The answers are 0 when the record was read or is kept as it is, 1 when it was gone and has
    // been dropped from the buffers, and 2 when it was gone but the user chose to keep it.
    EXPECT_EQ(t.RefreshRecord(false, false, false, true), 0);
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "новое");
    EXPECT_FALSE(t.Modified());

    Db.Exec("DELETE FROM O WHERE ID = 2");
    answer = IDNO;
    EXPECT_EQ(t.RefreshRecord(false, false, false, true), 2);
    EXPECT_EQ(boxes.last(), "Запись не обнаружена на сервере. Удалить запись ?");
    EXPECT_EQ(t.RecordCount(), 4);
    answer = IDYES;
    EXPECT_EQ(t.RefreshRecord(false, false, false, true), 1);
    EXPECT_EQ(Ids(t), "1,3,4");

    Db.Exec("DELETE FROM O WHERE ID = 3");
    t.Locate("ID", {3});
    const int asked = int(boxes.size());
    EXPECT_FALSE(t.CheckRecordOnServer(true)) << "dropped silently";
    EXPECT_EQ(int(boxes.size()), asked);
    EXPECT_EQ(Ids(t), "1,4");
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM O").toInt(), 2) << "the buffers only: no DELETE reached the server";

    // No row 99 exists on the server, which for a stored record would mean it was deleted; an
    // unposted one must not be taken for that.
    t.Insert();
    t.FieldByName("ID")->SetValue(99);
    EXPECT_EQ(t.RefreshRecord(false, false, true, false), 0) << "an inserting record is never gone";
    EXPECT_EQ(t.State(), dsInsert);
    t.Cancel();

    t.SetExtraFilter("1=2");
    EXPECT_EQ(t.RefreshRecord(true, false, true, true), 0) << "nothing to read";
}

TEST_F(XTableRows_, DeferredColumnsAreReadAgainOnlyWhenTheKeyTextChanges)
{
    TXTable t;
    TTfColumn shown;
    OpenDeferringName(t, shown);
    ASSERT_EQ(t.DeferredFields, QStringList{"NAME"});
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "в") << "read for the first record as it opened";
    EXPECT_EQ(t.KeyText, "1");
    Db.Exec("UPDATE O SET NAME = 'x' WHERE ID = 1");
    t.RefreshDeferredFields();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "в") << "the same key text: not read again";
    // KeyText now follows record 2, so coming back to record 1 counts as a change of key and the
    // new name is read.
    t.Next();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "б");
    t.Prior();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "x");

    // A failed read forgets the key text, so the next event reads again.
    Db.Exec("UPDATE O SET NAME = 'y' WHERE ID = 1");
    t.KeyText.clear();
    t.RefreshDeferredFields();
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "y");
    // Filling in deferred values must not look like an edit, or they would be sent to the server
    // as changes.
    EXPECT_FALSE(t.UpdatesPending());

    // A post that changed the key reads the record of the new key.
    t.Edit();
    t.FieldByName("ID")->SetValue(7);
    t.Post();
    EXPECT_EQ(t.KeyText, "7");
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "y");
}

TEST_F(XTableRows_, PicturesAreReadAgainAfterEveryScroll)
{
    TXTable t;
    OpenO(t);
    TXGraphicField picture(t, *t.FieldByName("PIC"));
    EXPECT_EQ(picture.Text(), "p1");
    EXPECT_EQ(picture.Text(), "p1");
    // Counted after two calls to Text and before any scroll. The two moves together cost one read,
    // because a picture is read when it is asked for and not when the record changes.
    const int reads = t.BlobReads;
    t.Next();
    t.Prior();
    EXPECT_FALSE(picture.Loaded());
    EXPECT_EQ(picture.Text(), "p1");
    EXPECT_EQ(t.BlobReads, reads + 1) << "back on the same record, the picture is read again";
}

// ---------------------------------------------------------------- saved state

TEST_F(XTableRows_, ASaveAreaGivesBackTheOrderAndTheRestriction)
{
    TXTable t;
    OpenO(t);
    t.SetOrderByName("IX_NAME");
    TRestrictInfo r;
    r.KeyFields[0] = "CODE";
    r.KeyVals[0] = "a";
    r.CheckPrefix = true;
    r.UpdateCounts();
    t.SetRestriction(&r);
    // Names в and б belong to rows 1 and 2, so in the order of names the restricted rows come as
    // 2,1.
    EXPECT_EQ(Ids(t), "2,1");
    {
        // The area remembers the state when it is built and gives it back when the block ends, so
        // the changes inside need no undoing by hand.
        TSaveArea area(&t, 0);
        area.ClearFilters();
        t.SetOrderByName("");
        EXPECT_EQ(Ids(t), "1,2,3,4");
    }
    EXPECT_EQ(t.GetOrderName(), "IX_NAME");
    EXPECT_EQ(Ids(t), "2,1");

    {
        // The restriction cleared inside this block stays cleared, while the order by name is
        // still in force: all four rows appear, sorted by name.
        TSaveArea area(&t, saKeepRestriction);
        area.ClearFilters();
    }
    EXPECT_EQ(Ids(t), "3,2,1,4") << "option 4 leaves the restriction as it is at restore";
}

}  // namespace
