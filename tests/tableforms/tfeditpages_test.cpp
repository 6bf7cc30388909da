// The table-form editor's list pages without their window: conditions with
// their lookups and the all-columns mode, sort orders and their stored keys,
// totals, tool buttons with their states and checks, and the events.
#include "TfManFixture.h"

#include "platform/ShortCut.h"
#include "tableforms/TfEditPages.h"

namespace {

// A key is one 16-bit value, with modifier bits such as scCtrl or-ed onto the key code. That lets
// the tests assign such a value straight to HotKey without parsing key names.
constexpr uint16_t kF9 = 0x78;
constexpr uint16_t kCtrlS = scCtrl | 'S';
constexpr uint16_t kCtrlQ = scCtrl | 'Q';

// One key name per line. F9 is here and in kPurposes, so a button may take it after a question.
// Ctrl+S is only here, so it is refused outright, and Ctrl+Q is in neither list and is free. The
// hot key test relies on this split, so keep these three keys as they are.
const QString kReserved = QStringLiteral(
    "F9\nCtrl+X\nCtrl+B\nCtrl+S\nEsc\nCtrl+N\nF4\nF2\nF6\nF5\nAlt+F6\nAlt+F5\nF7\nF8\nIns\nCtrl+W\n"
    "Alt+Ins\nF1\nCtrl+F4\nAlt+Tab\nCtrl+Tab\nAlt+F4\nCtrl+F4\nCtrl+F6\nCtrl+I");
// Lines of key=purpose. The purpose stands in the genitive because it is put straight after
// "используется для" in the question to the user.
const QString kPurposes =
    QStringLiteral("F9=вызова экранной формы\nCtrl+N=добавления записи\nCtrl+I=вставки новой записи");

} // namespace

// Fixture shared by all the pages. It writes a catalogue with one table, T_GOODS, and one form
// over it, GOODS, so lookups have something to resolve against. The form being edited is info,
// which lives only in memory, and the editors under test work on it directly.
class TfEditPagesTest : public TfManTest {
protected:
    void SetUp() override
    {
        const QString tables = MakeDat("TBLMAN.DAT", "TB", 50);
        {
            // The base is filled and closed inside its own block, so no writer is still open on
            // the file when tblMan is given its path.
            TConfigBase base;
            ASSERT_TRUE(base.Open(tables, false, QString(), 0));
            TTblInfo goods;
            goods.Alias = goods.TableName = "T_GOODS";
            goods.Caption = "Товары";
            AddField(goods, "KOD", "Код товара");
            AddField(goods, "NAME", "Наименование");
            goods.WriteParts(base, -1, false);
            base.Close();
        }
        tblMan.SetDatFiles({{tables, 50}});
        // A field caption in a lookup is found by way of the form: GOODS names T_GOODS, whose
        // field KOD has the caption "Код товара". The form manager therefore needs the table
        // manager.
        man.Tables = &tblMan;
        const QString forms = MakeDat("TFMAN.DAT", "TF", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(forms, false, QString(), 0));
            TTfInfo f;
            f.Alias = "GOODS";
            f.Caption = "Товары";
            f.TblAlias = "T_GOODS";
            f.CanLookup = 1;
            f.WriteParts(base, -1, false);
            base.Close();
        }
        man.AddDatFile(forms, 50);
        // The catalogue is loaded after the file has been written and added, so that GOODS is
        // known before an editor looks it up.
        man.LoadCatalog();
        info.Alias = "ORDERS_TF";
    }

    // The field name and its alias are made equal, so a test finds the field whichever of the two
    // the code under test searches by.
    static void AddField(TTblInfoBase& t, const QString& name, const QString& caption)
    {
        TTblField* f = t.Fields.Add();
        f->FieldName = f->Alias = name;
        f->Caption = caption;
        f->FieldType = 1;
        f->Length = 10;
    }
    // Adds a condition to the edited form. The automatic flag marks one made from a column by the
    // all-columns mode, as against one the user added. The pointer refers to an item held by
    // info.Conds, so drop it once that item is deleted or the list is cleared.
    TCondItem* Cond(int id, const QString& caption, const QString& fields, bool automatic = false)
    {
        TCondItem* c = info.Conds.Add();
        c->Id = id;
        c->Caption = caption;
        c->FieldNames = fields;
        c->Flag12 = automatic;
        return c;
    }
    // Without a field the column becomes kind 1, a calculated one. If calc is empty as well, the
    // column has nothing to filter by, which the all-columns test uses to get a column without a
    // condition.
    TTfColumn* Column(const QString& caption, const QString& field, const QString& calc = {})
    {
        TTfColumn* c = info.Columns.Add();
        c->Caption = caption;
        c->FieldName = field;
        c->CalcName = calc;
        c->ColumnKind = field.isEmpty() ? 1 : 0;
        return c;
    }
    // One string per condition, as caption:id:fields with a star for an automatic one, such as
    // "A:0:F1*", so order, numbering and marks are compared at once. Each arg() call scans the
    // text already filled in, so captions used here must not contain markers like %2.
    QStringList CondSummary() const
    {
        QStringList out;
        for (const auto& c : info.Conds)
            out << QStringLiteral("%1:%2:%3%4").arg(c->Caption).arg(c->Id).arg(c->FieldNames).arg(c->Flag12 ? "*" : "");
        return out;
    }

    TTfInfo info;
};

// ---- conditions

TEST_F(TfEditPagesTest, ConditionsAreNumberedPastTheLargestAndDeletingMovesTheSelection)
{
    // After ids 0 and 1 the first condition is deleted, leaving only id 1. The next Add must give
    // 2, the largest plus one. Numbering by the count would give 1 again and leave two conditions
    // with the same id.
    TTfCondEditor ed(info, man, tblMan);
    EXPECT_EQ(ed.Add(), 0);
    EXPECT_EQ(ed.Add(), 1);
    EXPECT_EQ(info.Conds.GetItem(0)->Id, 0);
    EXPECT_EQ(info.Conds.GetItem(1)->Id, 1);
    ed.Show(0);
    EXPECT_EQ(ed.Delete(), 0); // the line at the same place
    EXPECT_EQ(ed.Add(), 1);
    EXPECT_EQ(info.Conds.GetItem(1)->Id, 2);
    // The last deleted: the new last is shown; the only one: the page is off.
    EXPECT_EQ(ed.Delete(), 0);
    EXPECT_TRUE(ed.V.On);
    EXPECT_EQ(ed.Delete(), -1);
    EXPECT_FALSE(ed.V.On);
    EXPECT_FALSE(ed.V.DeleteEnabled);
    EXPECT_FALSE(ed.V.FieldsEnabled);
}

// Follows one condition through showing, switching its source and turning the lookup off. The
// controls show "alias - [caption]", while the condition keeps the bare alias, so the two forms
// must not be mixed up on Store.
TEST_F(TfEditPagesTest, ConditionLookupShownAndStoredBySource)
{
    TCondItem* c = Cond(0, "Товар", "GOOD");
    c->LookupLink = true;
    c->LookupForm = "GOODS";
    c->LookupField = "KOD";
    c->LookupRestriction = "R";
    c->RestrictByPrefix = true;
    c->LookupFilter = "F";
    c->LookupCaption = "'C'";
    TTfCondEditor ed(info, man, tblMan);
    ed.Show(0);
    EXPECT_EQ(ed.V.AliasText, "GOODS - [Товары]");
    EXPECT_EQ(ed.V.FieldText, "KOD - [Код товара]");
    EXPECT_EQ(ed.V.FormLabel, "Табличная форма справочника:");
    // Nothing was edited since Show, so storing has to leave the alias, the field and the rest of
    // the lookup exactly as they were.
    ed.Store();
    EXPECT_EQ(c->LookupForm, "GOODS");
    EXPECT_EQ(c->LookupField, "KOD");
    EXPECT_TRUE(c->RestrictByPrefix);
    EXPECT_EQ(c->LookupCaption, "'C'");

    // The source switched: alias and field emptied at once; a query lookup
    // stores no prefix check and no caption whatever the controls held.
    ed.SwitchSource(2);
    EXPECT_EQ(ed.V.AliasText, "");
    EXPECT_EQ(ed.V.FieldText, "");
    EXPECT_EQ(ed.V.FormLabel, "Псевдоним запросной формы:");
    EXPECT_EQ(ed.V.FieldLabel, "Поле связи в запросе:");
    EXPECT_EQ(ed.V.ParamsCount, "Параметров           -");
    ed.Store();
    EXPECT_EQ(c->LookupSource, 2);
    EXPECT_FALSE(c->RestrictByPrefix);
    EXPECT_EQ(c->LookupCaption, "");

    // The lookup switched off resets every lookup setting.
    ed.Show(0);
    ed.V.Lookup = false;
    ed.Store();
    EXPECT_EQ(c->LookupSource, 0);
    EXPECT_EQ(c->LookupForm, "");
    EXPECT_EQ(c->LookupRestriction, "");
}

TEST_F(TfEditPagesTest, ViewingAConditionKeepsItsLinkWhenTheLookupIsMissing)
{
    struct Case {
        const char* name;
        int source;
        QString form, field, restriction, filter;
        QString aliasText, fieldText;
    } const cases[] = {
        {"missing query", 2, "Q_GONE", "KOD", "P1\n5\n", "M\n1\n", "Q_GONE - [???]", "KOD - [???]"},
        {"missing table form", 0, "NOFORM", "KOD", "R", "F", "NOFORM - [???]", "KOD - [???]"},
        {"query without field", 2, "Q_GONE", "", "", "", "Q_GONE - [???]", ""},
    };
    // Each row gets a cleared list and a new editor, because the editor of the previous row was
    // showing an item that Clear has removed.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        info.Conds.Clear();
        TCondItem* c = Cond(0, "Условие", "GOOD");
        c->LookupLink = true;
        c->LookupSource = uint8_t(k.source);
        c->LookupForm = k.form;
        c->LookupField = k.field;
        c->LookupRestriction = k.restriction;
        c->LookupFilter = k.filter;
        TTfCondEditor ed(info, man, tblMan);
        ed.Show(0);
        EXPECT_EQ(ed.V.AliasText, k.aliasText);
        EXPECT_EQ(ed.V.FieldText, k.fieldText);
        ed.Store();
        EXPECT_EQ(c->LookupForm, k.form);
        EXPECT_EQ(c->LookupField, k.field);
        EXPECT_EQ(c->LookupRestriction, k.restriction);
        EXPECT_EQ(c->LookupFilter, k.filter);
    }
}

// FieldChosen returns true when it also filled in the name. The first field does so, giving "Код
// товара". The second is only appended, making "KOD;NAME", and leaves the name alone. An empty
// field name changes nothing, so no stray separator appears.
TEST_F(TfEditPagesTest, ChosenFieldsAreAppendedAndNameAnEmptyCondition)
{
    Cond(0, "", "");
    TTfCondEditor ed(info, man, tblMan);
    ed.Show(0);
    EXPECT_TRUE(ed.FieldChosen("KOD", "Код товара"));
    EXPECT_EQ(ed.V.Name, "Код товара");
    EXPECT_FALSE(ed.FieldChosen("NAME", "Наименование"));
    EXPECT_EQ(ed.V.Fields, "KOD;NAME");
    EXPECT_EQ(ed.V.Name, "Код товара");
    EXPECT_FALSE(ed.FieldChosen("", "x"));
    EXPECT_EQ(ed.V.Fields, "KOD;NAME");
}

TEST_F(TfEditPagesTest, AllColumnsModeRebuildsAndKeepsTheUsersOrder)
{
    // Three kinds of column: A has a field, B has a calculation and C has neither. The old
    // conditions mix two of the user's with one stale automatic one, whose caption "old A" shows
    // whether it was rebuilt or merely kept.
    Column("A", "F1");
    Column("B", "", "X");
    Column("C", "");
    Cond(5, "U1", "Q1");
    Cond(7, "old A", "F1", true);
    Cond(9, "U2", "Q2");
    TTfCondEditor ed(info, man, tblMan);
    ed.Show(0);
    // The stale automatic condition is dropped, and new ones come first in column order: A by F1
    // and B by X, with C skipped. The user's U1 and U2 follow in their old order, and the whole
    // list is renumbered from 0, so ids 5 and 9 become 2 and 3.
    EXPECT_EQ(ed.SetAllColumns(true, true), 0);
    EXPECT_TRUE(info.FilterAllColumns);
    EXPECT_EQ(CondSummary(), QStringList({"A:0:F1*", "B:1:X*", "U1:2:Q1", "U2:3:Q2"}));
    // The automatic ones are neither deleted nor moved nor re-listed.
    EXPECT_FALSE(ed.V.DeleteEnabled);
    EXPECT_FALSE(ed.V.MoveEnabled);
    EXPECT_FALSE(ed.V.FieldsEnabled);
    ed.Show(2);
    EXPECT_TRUE(ed.V.DeleteEnabled);
    EXPECT_FALSE(ed.V.MoveEnabled);
    EXPECT_TRUE(ed.V.FieldsEnabled);

    // The column page's upkeep: renamed, added, deleted.
    ed.ColumnsChanged(0, "F1", "F2");
    EXPECT_EQ(info.Conds.GetItem(0)->FieldNames, "F2");
    info.Columns.GetItem(0)->FieldName = "F2";
    Column("D", "F4");
    // For an addition the column must already be in info.Columns. Its condition goes to the end of
    // the list, after the user's own, with the next free number, 4.
    ed.ColumnsChanged(1, {}, {});
    EXPECT_EQ(CondSummary().last(), "D:4:F4*");
    info.Columns.Delete(1);
    // The deleted column is recognised by its absence from info.Columns, so it is removed before
    // the call. Only the condition of B goes. The others keep their ids, which leaves a gap at 1.
    EXPECT_EQ(ed.ColumnsChanged(2, {}, {}), 0);
    EXPECT_EQ(CondSummary(), QStringList({"A:0:F2*", "U1:2:Q1", "U2:3:Q2", "D:4:F4*"}));
    // A column added after a delete takes a number of its own, not the count.
    Column("E", "F5");
    ed.ColumnsChanged(1, {}, {});
    EXPECT_EQ(CondSummary().last(), "E:5:F5*");

    // Off: nothing changes, the marks stay; the upkeep stops.
    ed.SetAllColumns(false, true);
    // With the mode off the call returns -2 and does nothing, so the condition keeps F2 although a
    // rename to F9 was reported.
    EXPECT_EQ(ed.ColumnsChanged(0, "F2", "F9"), -2);
    EXPECT_EQ(info.Conds.GetItem(0)->FieldNames, "F2");
    EXPECT_TRUE(info.Conds.GetItem(0)->Flag12);
    // The condition still carries its automatic mark, yet it can now be moved and deleted. The
    // limits depend on the mode together with the mark, not on the mark alone.
    ed.Show(0);
    EXPECT_TRUE(ed.V.MoveEnabled);
    EXPECT_TRUE(ed.V.DeleteEnabled);
}

TEST_F(TfEditPagesTest, ReadOnlyConditionsOffersNoEditing)
{
    Cond(0, "U", "Q");
    TTfCondEditor ed(info, man, tblMan);
    // Set before Show, whose flags are examined below. V.On stays true because it tells that a
    // condition is shown, not that it may be edited.
    ed.ReadOnlyMode = true;
    ed.Show(0);
    EXPECT_TRUE(ed.V.On);
    EXPECT_FALSE(ed.V.DeleteEnabled);
    EXPECT_FALSE(ed.V.MoveEnabled);
    EXPECT_FALSE(ed.V.FieldsEnabled);
}

// ---- sort orders

class TfOrderPagesTest : public TfEditPagesTest {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to call it, or the managers and the
        // catalogue would not be prepared.
        TfEditPagesTest::SetUp();
        // Added out of alphabetical order on purpose, so that the test of the list can tell
        // sorting from plain insertion order.
        AddIndex("IX_NAME", "По наименованию", "NAME");
        AddIndex("IX_KOD", "По коду", "KOD");
        AddIndex("IX_BOTH", "Код и имя", "KOD;NAME DESC");
    }
    void AddIndex(const QString& name, const QString& caption, const QString& keys)
    {
        TTblIndex* x = table.Indexes.Add();
        x->IndexName = name;
        x->Caption = caption;
        x->KeyFields = keys;
    }
    // An order's Name is its key: the name of an index, or a name of its own. The sort fields are
    // parsed from text such as "KOD;NAME DESC" and can be read back with GetOrderText.
    TOrder* Order(const QString& name, const QString& caption, const QString& keys)
    {
        TOrder* o = info.Orders.Add();
        o->Name = name;
        o->Caption = caption;
        o->SetOrderText(keys);
        return o;
    }
    // Passed to the editors by address, so it is a fixture member and outlives the editors local
    // to each test.
    TTblInfo table;
};

TEST_F(TfOrderPagesTest, IndexesListedSortedAndChosen)
{
    TTfOrderEditor ed(info);
    ed.SetTable(&table);
    ASSERT_EQ(ed.Indexes.size(), 3u);
    EXPECT_EQ(ed.Indexes[0].Text, "IX_BOTH (Код и имя)");
    EXPECT_EQ(ed.Indexes[1].Text, "IX_KOD (По коду)");
    EXPECT_EQ(ed.Indexes[2].Text, "IX_NAME (По наименованию)");
    Order("IX_KOD", "Код", "KOD");
    ed.Show(0);
    // Entry is a place in the sorted list of the editor, not in table.Indexes. IX_KOD is at 1 in
    // both, but IX_BOTH is at 0 here and at 2 in the table.
    EXPECT_EQ(ed.V.Entry, 1);
    // Choosing an index fills the page with its caption and keys. The order itself takes them on
    // Store, without a warning, since the keys still match those of the index.
    ed.IndexChosen(0);
    EXPECT_EQ(ed.V.Name, "Код и имя");
    EXPECT_EQ(ed.V.Keys, "KOD;NAME DESC");
    QString warning;
    EXPECT_TRUE(ed.Store(&warning));
    EXPECT_EQ(warning, "");
    EXPECT_EQ(info.Orders.GetItem(0)->Name, "IX_BOTH");
    EXPECT_EQ(info.Orders.GetItem(0)->GetOrderText(), "KOD;NAME DESC");
}

TEST_F(TfOrderPagesTest, KeysEditedAwayFromTheIndexWarnOnceAndKeepAKeyOfTheirOwn)
{
    Order("IX_KOD", "Код", "KOD");
    Order("IX_NAME", "Имя", "NAME");
    TTfOrderEditor ed(info);
    ed.SetTable(&table);
    ed.Show(0);
    // The order is stored under the name IX_KOD, but its keys no longer match that index. Store
    // accepts them with a warning, drops the link to the index (Entry -1) and renames the order
    // after its caption, "Код".
    ed.V.Keys = "KOD DESC";
    QString warning;
    ASSERT_TRUE(ed.Store(&warning));
    EXPECT_TRUE(warning.startsWith("Внимание! Список полей сортировки отличается"));
    EXPECT_EQ(ed.V.Entry, -1);
    const TOrder* o = info.Orders.GetItem(0);
    EXPECT_EQ(o->Name, "Код");
    EXPECT_EQ(o->GetOrderText(), "KOD DESC");
    // Left again unchanged: no second warning.
    ed.Show(0);
    warning.clear();
    ASSERT_TRUE(ed.Store(&warning));
    EXPECT_EQ(warning, "");
    EXPECT_EQ(TfOrderKeyFault(info.Orders), "");
}

TEST_F(TfOrderPagesTest, OrderCheckSearchModeAndDefault)
{
    // OWN is not an index of the table and has no keys, so nothing tells how to sort. The two
    // orders after it are both default, which gives the later click something to clear.
    Order("OWN", "Своя", "");
    Order("IX_KOD", "Код", "KOD")->Default = true;
    TOrder* third = Order("IX_NAME", "Имя", "NAME");
    third->Default = true;
    third->IncSearch = false;
    third->SearchMode = 1;
    TTfOrderEditor ed(info);
    ed.SetTable(&table);
    ed.Show(0);
    // No index and no keys where the table has indexes: refused.
    const TTfEditFault fault = ed.Check();
    EXPECT_TRUE(fault);
    EXPECT_EQ(fault.Text, "Не задан индекс!");
    EXPECT_EQ(fault.Caption, "Ошибка!");
    // Store makes the same check and reports a refusal by returning false. The warning pointer may
    // be null when the caller does not want the text.
    EXPECT_FALSE(ed.Store(nullptr));
    // Without indexes it passes.
    TTfOrderEditor bare(info);
    bare.Show(0);
    EXPECT_FALSE(bare.Check());

    // One default only.
    ed.DefaultClicked(true);
    EXPECT_FALSE(info.Orders.GetItem(1)->Default);
    EXPECT_FALSE(info.Orders.GetItem(2)->Default);
    // Search mode 0 whenever substring search is off.
    ed.Show(2);
    EXPECT_FALSE(ed.V.SearchEnabled);
    ed.V.SearchMode = 1;
    ASSERT_TRUE(ed.Store(nullptr));
    EXPECT_EQ(third->SearchMode, 0);
    ed.V.PrefSearch = true;
    ed.V.SearchMode = 1;
    ASSERT_TRUE(ed.Store(nullptr));
    EXPECT_EQ(third->SearchMode, 1);
}

// Order keys must stay distinct when Latin case and an owner prefix are ignored: "SHOP.IX_KOD" and
// "IX_KOD" collide, as do "IX_KOD" and "ix_kod". Cyrillic letters are compared with their case, so
// "Своя" and "СВОЯ" are two keys.
TEST_F(TfOrderPagesTest, OrdersWhoseKeysTheStoreWouldConfuseAreRefused)
{
    struct Case {
        const char* name;
        QStringList keys;
        // Places of the orders at fault. The second is -1 when one order alone is wrong, as with
        // an empty key.
        int first, second; // -2: no fault
    } const cases[] = {
        {"distinct", {"IX_KOD", "IX_NAME", "Своя"}, -2, -2},
        {"Latin case only", {"IX_KOD", "ix_kod"}, 0, 1},
        {"owner prefix", {"SHOP.IX_KOD", "IX_KOD"}, 0, 1},
        {"Cyrillic case differs", {"Своя", "СВОЯ"}, -2, -2},
        {"no key", {"IX_KOD", ""}, 1, -1},
        {"run-time orders skipped", {"_TEMPSORT", "_USERSORT", "IX_KOD"}, -2, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TOrders orders;
        for (const QString& key : k.keys) {
            TOrder* o = orders.Add();
            o->Name = key;
            // The caption differs from the key, so finding "C_IX_KOD" in the message proves that
            // orders are named to the user by caption.
            o->Caption = "C_" + key;
        }
        int first = -2, second = -2;
        const QString fault = TfOrderKeyFault(orders, &first, &second);
        EXPECT_EQ(fault.isEmpty(), k.first == -2) << fault.toStdString();
        if (k.first != -2) {
            EXPECT_EQ(first, k.first);
            EXPECT_EQ(second, k.second);
            EXPECT_TRUE(fault.contains("C_" + k.keys[k.first]));
            if (k.second >= 0)
                EXPECT_TRUE(fault.contains("C_" + k.keys[k.second]));
        }
    }
}

// The keys are checked before anything is written. A check made halfway would leave a partly
// written form in the base, which the empty list of children rules out.
TEST_F(TfOrderPagesTest, ASaveWithConfusedOrderKeysWritesNothing)
{
    const QString path = MakeDat("ORD.DAT", "TF", 50);
    Order("IX_KOD", "Код", "KOD");
    Order("ix_kod", "Код 2", "KOD");
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    EXPECT_THROW(info.WriteParts(base, -1, false), EConfigBase);
    EXPECT_TRUE(ListChildren(base, -1, false).empty());
    // Only the key changes, and the same object is then written to the same base, so the refused
    // attempt left neither of them unusable.
    info.Orders.GetItem(1)->Name = "IX_OWN";
    EXPECT_NO_THROW(info.WriteParts(base, -1, false));
    base.Close();
    TTfInfo back;
    TConfigBase again;
    ASSERT_TRUE(again.Open(path, false, QString(), 0));
    ASSERT_TRUE(back.ReadParts(again, -1, false, false, false, "ORDERS_TF"));
    again.Close();
    // Both orders come back and the second still has its own caption, so neither overwrote the
    // other in storage.
    ASSERT_EQ(back.Orders.Count(), 2);
    EXPECT_EQ(back.Orders.GetItem(1)->Caption, "Код 2");
}

// ---- totals

TEST_F(TfEditPagesTest, TotalsNumberingAndTheCheckButton)
{
    TTfTotalEditor ed(info);
    EXPECT_EQ(ed.Add(), 0);
    EXPECT_EQ(ed.Add(), 1);
    ed.Show(0);
    // Removes number 0 and leaves number 1. The next total gets 2, one past the largest, while the
    // count would have repeated 1.
    ed.Delete();
    ed.Add();
    EXPECT_EQ(info.Totals.GetItem(1)->Number, 2);
    // An expression of spaces alone counts as empty for the button, but the text itself is not
    // trimmed. The last row matters beyond the loop: " A+B " stays on the page, is stored below
    // and is expected back with its spaces.
    struct Case {
        QString text;
        bool enabled;
    } const cases[] = {{"", false}, {"   ", false}, {"SUMMA", true}, {" A+B ", true}};
    for (const Case& k : cases) {
        ed.ExpressionTyped(k.text);
        EXPECT_EQ(ed.V.CheckEnabled, k.enabled) << k.text.toStdString();
    }
    ed.V.Name = "Сумма";
    ed.V.Main = "0.00";
    ed.V.Negative = "-0.00";
    ed.Store();
    ed.Show(1);
    EXPECT_EQ(ed.V.Name, "Сумма");
    EXPECT_EQ(ed.V.Expression, " A+B ");
    EXPECT_EQ(ed.V.Negative, "-0.00");
    EXPECT_TRUE(ed.V.CheckEnabled);
    ed.ReadOnlyMode = true;
    ed.Show(1);
    EXPECT_FALSE(ed.V.CheckEnabled);
}

// ---- tool buttons

class TfToolPagesTest : public TfEditPagesTest {
protected:
    // Origin 0 is a button inherited unchanged, 1 an inherited one changed here, and 2 the form's
    // own.
    TTfToolItem* Button(const QString& id, int origin, const QString& hint = "Подсказка")
    {
        TTfToolItem* b = info.ToolBar.Add();
        b->ButtonId = id;
        b->Origin = origin;
        b->Hint = hint;
        return b;
    }
    TTfToolEditor Editor()
    {
        TTfToolEditor ed(info, man);
        ed.ReservedKeys = kReserved;
        ed.KeyPurposes = kPurposes;
        ed.ProcCaption = [](const QString& alias, QString& caption) {
            caption = "Процедура " + alias;
            return alias == "GR.PROC";
        };
        return ed;
    }
    bool asked = false;
    // Stands in for the confirmation dialog. It records that a question came and its text, then
    // gives the fixed answer. It does not reset asked, so a test that runs several cases clears
    // the flag before each Commit.
    std::function<bool(const QString&)> Answer(bool yes)
    {
        return [this, yes](const QString& text) {
            asked = true;
            question = text;
            return yes;
        };
    }
    QString question;
};

TEST_F(TfToolPagesTest, NewButtonsIdentifiersAndDeletion)
{
    TTfToolEditor ed = Editor();
    EXPECT_EQ(ed.Add(), 0);
    TTfToolItem* b = info.ToolBar.GetItem(0);
    EXPECT_EQ(b->Origin, 2);
    EXPECT_EQ(b->GlyphCount, 1);
    EXPECT_TRUE(ed.V.IdEnabled);
    // Makes the new button pending, so that Commit has something to check. True means the edit
    // concerns the button's own settings, while false is used for a hot key, which leaves an
    // inherited button unchanged.
    ed.Changed(true);
    TTfToolFault f = ed.Commit(Answer(true));
    EXPECT_TRUE(f);
    EXPECT_EQ(f.Text, "Не задан идентификатор кнопки");
    EXPECT_EQ(f.Focus, TTfToolFocus::Id);
    // The identifier is trimmed and put in upper case before it is stored, so " print " becomes
    // PRINT. This is also why "Print" collides with it below.
    ed.V.Id = " print ";
    EXPECT_FALSE(ed.Commit(Answer(true)));
    EXPECT_EQ(b->ButtonId, "PRINT");
    EXPECT_EQ(ed.Pending, nullptr);

    ed.Add();
    ed.V.Id = "Print";
    ed.Changed(true);
    f = ed.Commit(Answer(true));
    EXPECT_EQ(f.Text, "Идентификатор кнопки уже используется.");
    EXPECT_NE(ed.Pending, nullptr); // stays pending
    ed.V.Id = "ПЕЧАТЬ2";
    // Changed is not called again. The refused Commit left the button pending, so correcting the
    // identifier is enough.
    EXPECT_FALSE(ed.Commit(Answer(true)));

    // Inherited buttons keep their identifier and cannot be deleted.
    Button("TYPE_BTN", 0);
    ed.Show(2);
    EXPECT_FALSE(ed.V.IdEnabled);
    EXPECT_FALSE(ed.V.DeleteEnabled);
    // A refused deletion returns the same line, 2, and the count stays 3. For the form's own
    // button below, the result 1 is the line that the following button moves into.
    EXPECT_EQ(ed.Delete(), 2);
    EXPECT_EQ(info.ToolBar.Count(), 3);
    ed.Show(1);
    EXPECT_EQ(ed.Delete(), 1);
    EXPECT_EQ(info.ToolBar.Count(), 2);
    EXPECT_EQ(info.ToolBar.GetItem(1)->ButtonId, "TYPE_BTN");
}

TEST_F(TfToolPagesTest, EveryEditOfAnInheritedButtonsOwnSettingsMakesItChanged)
{
    // Edits that would otherwise be lost: an unchanged inherited button
    // stores no procedure, action or detail settings.
    struct Case {
        const char* name;
        std::function<void(TTfToolEditor&)> edit;
        // The Origin expected after Commit. Every button starts as 0, so 1 means the edit was
        // taken as a change of the inherited button.
        int state;
    } const cases[] = {
        {"hint", [](TTfToolEditor& e) { e.V.Hint = "Новая"; e.Changed(true); }, 1},
        {"program text", [](TTfToolEditor& e) { e.V.ProcText = "x := 1;"; e.Changed(true); }, 1},
        {"kind of action", [](TTfToolEditor& e) { e.ActionChosen(TTfToolAction::Program); }, 1},
        {"always read-only detail", [](TTfToolEditor& e) { e.DetailReadOnlyClicked(true); }, 1},
        {"local menu", [](TTfToolEditor& e) { e.LocalMenuClicked(true); }, 1},
        {"hot key only", [](TTfToolEditor& e) { e.V.HotKey = kCtrlQ; e.Changed(false); }, 0},
        {"shown, nothing edited", [](TTfToolEditor&) {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        info.ToolBar.Clear();
        Button("TYPE_BTN", 0);
        TTfToolEditor ed = Editor();
        ed.Show(0);
        k.edit(ed);
        EXPECT_FALSE(ed.Commit(Answer(true)));
        EXPECT_EQ(info.ToolBar.GetItem(0)->Origin, k.state);
    }
    // The program text reaches the button.
    info.ToolBar.Clear();
    Button("TYPE_BTN", 0);
    TTfToolEditor ed = Editor();
    ed.Show(0);
    ed.ActionChosen(TTfToolAction::Program);
    ed.V.ProcText = "x := 1;";
    ASSERT_FALSE(ed.Commit(Answer(true)));
    // The line end added to the text marks it as a program. The action field also holds procedure
    // aliases, and these have no line end.
    EXPECT_EQ(info.ToolBar.GetItem(0)->Action, "x := 1;\n");
    EXPECT_EQ(info.ToolBar.GetItem(0)->Origin, 1);
}

TEST_F(TfToolPagesTest, HotKeysStandardReservedAndNone)
{
    // A row gives the key already stored, the key chosen, whether the menu item is on and the
    // user's answer, then what is expected. The question is skipped when the key is the one
    // already stored, and no key is checked at all while the menu item is off.
    struct Case {
        const char* name;
        uint16_t stored, chosen;
        bool menu, answer;
        bool asked, failed, information;
        QString text;
    } const cases[] = {
        {"standard key, confirmed", 0, kF9, true, true, true, false, false, ""},
        {"standard key, cancelled", 0, kF9, true, false, true, true, false, ""},
        {"standard key already stored", kF9, kF9, true, false, false, false, false, ""},
        {"reserved key", 0, kCtrlS, true, true, false, true, true, "Комбинация клавиш Ctrl+S уже используется в системе Талвек"},
        {"free key", 0, kCtrlQ, true, true, false, false, false, ""},
        {"no key", 0, 0, true, true, false, false, false, ""},
        {"menu off", 0, kCtrlS, false, true, false, false, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        info.ToolBar.Clear();
        Button("OWN", 2)->HotKey = k.stored;
        info.ToolBar.GetItem(0)->LocalMenu = true;
        TTfToolEditor ed = Editor();
        ed.Show(0);
        // Must come before the key is set, because switching the menu item off also empties the
        // hot key on the page.
        if (!k.menu)
            ed.LocalMenuClicked(false);
        ed.V.HotKey = k.chosen;
        ed.Changed(false);
        asked = false;
        const TTfToolFault f = ed.Commit(Answer(k.answer));
        EXPECT_EQ(asked, k.asked);
        // The fault is tested by itself and not through its text: a cancelled question fails with
        // an empty text, since the user has already seen the message.
        EXPECT_EQ(bool(f), k.failed);
        EXPECT_EQ(f.Information, k.information);
        EXPECT_EQ(f.Text, k.text);
        if (f) {
            EXPECT_EQ(f.Tab, TTfToolTab::MenuItem);
            EXPECT_EQ(f.Focus, TTfToolFocus::HotKey);
        }
    }
    // This is the question of the second row. No later row asks anything, so the recorded text
    // survives to the end of the loop.
    EXPECT_EQ(question, "Клавиша F9 используется для вызова экранной формы.\nЕсли ее назначить для пользовательского "
                        "пункта локального меню,\nон будет использоваться вместо стандартного алгоритма операции");
}

// Switching the menu item off blanks the key on the page only. The button keeps Ctrl+Q through
// Commit, so switching the item on again brings the key back.
TEST_F(TfToolPagesTest, LocalMenuOffKeepsTheHotKey)
{
    TTfToolItem* b = Button("OWN", 2);
    b->LocalMenu = true;
    b->HotKey = kCtrlQ;
    TTfToolEditor ed = Editor();
    ed.Show(0);
    EXPECT_TRUE(ed.V.HotKeyEnabled);
    ed.LocalMenuClicked(false);
    EXPECT_FALSE(ed.V.HotKeyEnabled);
    EXPECT_EQ(ed.V.HotKey, 0);
    ASSERT_FALSE(ed.Commit(Answer(true)));
    EXPECT_FALSE(b->LocalMenu);
    EXPECT_EQ(b->HotKey, kCtrlQ);
    ed.Show(0);
    ed.LocalMenuClicked(true);
    EXPECT_EQ(ed.V.HotKey, kCtrlQ);
}

TEST_F(TfToolPagesTest, DetailFormKeysMustPair)
{
    // The order of the checks shows in the rows. A missing detail form is reported first. An empty
    // key list is reported as not set, with the focus on the empty side, although its count
    // differs too. "A;B" against "C" is a true mismatch, two fields against one.
    struct Case {
        QString form, master, detail;
        QString text;
        TTfToolFocus focus;
    } const cases[] = {
        {"", "A", "B", "Не указана подчиненная табличная форма", TTfToolFocus::DetailForm},
        {"GOODS - [Товары]", "A;B", "C", "Количество ключевых полей основной и подчиненной таблиц должно совпадать",
         TTfToolFocus::DetailKeys},
        {"GOODS - [Товары]", "", "C", "Не заданы ключевые поля для кнопки ", TTfToolFocus::MasterKeys},
        {"GOODS - [Товары]", "A", "", "Не заданы ключевые поля для кнопки ", TTfToolFocus::DetailKeys},
        {"GOODS - [Товары]", "A;B", "C;D", "", TTfToolFocus::None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        info.ToolBar.Clear();
        Button("DET", 2);
        TTfToolEditor ed = Editor();
        ed.Show(0);
        ed.ActionChosen(TTfToolAction::Detail);
        ed.V.DetailText = k.form;
        ed.V.MasterKeys = k.master;
        ed.V.DetailKeys = k.detail;
        // A detail that is read-only regardless leaves nothing to inherit, so the inherit choice
        // is disabled and is stored as false.
        ed.DetailReadOnlyClicked(true);
        EXPECT_FALSE(ed.V.InheritEnabled);
        const TTfToolFault f = ed.Commit(Answer(true));
        EXPECT_EQ(f.Text, k.text);
        EXPECT_EQ(f.Focus, k.focus);
        if (!f) {
            const TTfToolItem* b = info.ToolBar.GetItem(0);
            EXPECT_EQ(b->DetailForm, "GOODS");
            EXPECT_EQ(b->DetailKey, "C;D");
            EXPECT_TRUE(b->DetailReadOnly);
            EXPECT_FALSE(b->InheritReadOnly);
            ed.Show(0);
            EXPECT_EQ(ed.V.Action, TTfToolAction::Detail);
            EXPECT_EQ(ed.V.DetailText, "GOODS - [Товары]");
        }
    }
}

TEST_F(TfToolPagesTest, ActionsStoredAndShownAgain)
{
    TTfToolItem* b = Button("ACT", 2);
    TTfToolEditor ed = Editor();
    ed.Show(0);
    ed.ActionChosen(TTfToolAction::Program);
    // An empty program is stored as a lone line end. An empty string would read back as no action,
    // and the choice of Program would be lost when the button is shown again.
    ed.V.ProcText = "";
    ASSERT_FALSE(ed.Commit(Answer(true)));
    EXPECT_EQ(b->Action, "\n");
    ed.Show(0);
    EXPECT_EQ(ed.V.Action, TTfToolAction::Program);

    // Text without a line end is read as a procedure alias, and its caption is asked from
    // ProcCaption.
    b->Action = "GR.PROC";
    ed.Show(0);
    EXPECT_EQ(ed.V.AliasText, "GR.PROC - [Процедура GR.PROC]");
    b->Action = "GONE";
    ed.Show(0);
    EXPECT_EQ(ed.V.AliasText, "GONE - [???]");
    ed.Changed(true);
    ASSERT_FALSE(ed.Commit(Answer(true)));
    EXPECT_EQ(b->Action, "GONE");
    ed.ActionChosen(TTfToolAction::None);
    ASSERT_FALSE(ed.Commit(Answer(true)));
    EXPECT_EQ(b->Action, "");
}

// The number of glyphs is the picture's width divided by its height, 64 by 16 giving 4. It is at
// least 1, even for a picture narrower than it is high or of height 0. Typed counts follow the
// same lower limit, so "abc", "0" and "-3" all give 1.
TEST_F(TfToolPagesTest, GlyphCounts)
{
    EXPECT_EQ(TfGlyphCountOf(64, 16), 4);
    EXPECT_EQ(TfGlyphCountOf(16, 16), 1);
    EXPECT_EQ(TfGlyphCountOf(8, 16), 1);
    EXPECT_EQ(TfGlyphCountOf(16, 0), 1);
    for (const auto& [text, n] : std::vector<std::pair<QString, int>>{{"abc", 1}, {"0", 1}, {"-3", 1}, {" 3 ", 3}, {"", 1}})
        EXPECT_EQ(TfGlyphCountOfText(text), n) << text.toStdString();
    TTfToolItem* b = Button("PIC", 0);
    b->Glyph = "OLD";
    TTfToolEditor ed = Editor();
    ed.Show(0);
    // 48 by 16 gives three glyphs. A new picture is a change of the button's own settings, so the
    // inherited button goes from Origin 0 to 1 on Commit.
    ed.PictureTaken("BMNEW", 48, 16);
    EXPECT_EQ(ed.V.GlyphCount, 3);
    ASSERT_FALSE(ed.Commit(Answer(true)));
    EXPECT_EQ(b->Glyph, "BMNEW");
    EXPECT_EQ(b->GlyphCount, 3);
    EXPECT_EQ(b->Origin, 1);
}

// ---- events

TEST_F(TfEditPagesTest, EventsShownAndStored)
{
    TTfEventEditor ed(info);
    ed.ProcCaption = [](const QString& alias, QString& caption) {
        caption = "Проц";
        return alias == "P1";
    };
    // The on-error choice: offered for the "before" events only, set to
    // "блокировать" by a click.
    for (int e = 0; e < TfEventCount; ++e) {
        ed.Show(e);
        EXPECT_FALSE(ed.V.ErrorVisible);
        ed.KindChosen(2, true);
        EXPECT_EQ(ed.V.ErrorVisible, TfEventHasErrorChoice(e)) << e;
        EXPECT_EQ(ed.V.ErrorChoice, 1);
    }
    EXPECT_TRUE(TfEventHasErrorChoice(6));
    EXPECT_FALSE(TfEventHasErrorChoice(7));

    // The three kinds of stored text: a known procedure, an unknown one, and a program, which is
    // told apart by its line end. They are shown as kinds 1, 1 and 2.
    info.Events[6].Text = "P1";
    info.Events[7].Text = "GONE";
    info.Events[8].Text = "a := 1;\n";
    ed.Show(6);
    EXPECT_EQ(ed.V.AliasText, "P1 - [Проц]");
    EXPECT_EQ(ed.V.Kind, 1);
    EXPECT_EQ(ed.V.ErrorChoice, 0); // shown as stored
    ed.Show(7);
    EXPECT_EQ(ed.V.AliasText, "GONE - [???]");
    ed.Store();
    EXPECT_EQ(info.Events[7].Text, "GONE");
    ed.Show(8);
    EXPECT_EQ(ed.V.Kind, 2);
    ed.Store();
    EXPECT_EQ(info.Events[8].Text, "a := 1;\n");
    ed.V.ProcText = "b := 2;";
    ed.Store();
    EXPECT_EQ(info.Events[8].Text, "b := 2;\n");
    // Kind 0 empties the text, but the error choice set by the click is still stored, so Mode
    // becomes 1 for an event that has no handler.
    ed.KindChosen(0, true);
    ed.Store();
    EXPECT_EQ(info.Events[8].Text, "");
    EXPECT_EQ(info.Events[8].Mode, 1);
    EXPECT_EQ(TfEventNames().size(), TfEventCount);
    EXPECT_EQ(TfEventNames()[12], "внешнее событие (сканер шк и т.п.)");
}

// A colouring holds one item for each condition of the form, in the same order. Realigning matches
// old items by field names: SUMMA keeps its operator, negation and value, OLD_FIELD is dropped as
// no condition has it, and KOD gets a new item with no operator.
TEST_F(TfEditPagesTest, RowColouringsRealignedWithTheConditions)
{
    Cond(0, "Сумма", "SUMMA");
    Cond(1, "Код", "KOD");
    info.RowColors[2] = std::make_unique<TCondGroup>("Красные", 0x0000FF, false, 3, false);
    TCondItem* old = info.RowColors[2]->Add();
    old->FieldNames = "SUMMA";
    old->Operator = coGreater;
    old->Negated = true;
    TValueItem::SetText(old->Values.Add()->Value, "100");
    TCondItem* gone = info.RowColors[2]->Add();
    gone->FieldNames = "OLD_FIELD";
    gone->Operator = coGreater;
    TfRealignRowColors(info);
    // The group is fetched again from its slot. The pointers old and gone belong to the state
    // before realigning and are not used after it.
    const TCondGroup& g = *info.RowColors[2];
    EXPECT_EQ(g.Name, "Красные");
    EXPECT_EQ(g.Color, 0x0000FFu);
    EXPECT_FALSE(g.TextColor);
    EXPECT_EQ(g.Number, 3);
    EXPECT_FALSE(g.Active);
    ASSERT_EQ(g.Count(), 2);
    EXPECT_EQ(g.GetItem(0)->Operator, coGreater);
    EXPECT_TRUE(g.GetItem(0)->Negated);
    EXPECT_EQ(g.GetItem(0)->Values.ValuesText(), "100");
    EXPECT_EQ(g.GetItem(1)->FieldNames, "KOD");
    EXPECT_EQ(g.GetItem(1)->Operator, coNone);
    // A slot without a colouring stays null and does not get an empty group.
    EXPECT_FALSE(info.RowColors[0]);
}

TEST_F(TfEditPagesTest, ItemsLeftAsShownKeepWhatWasStored)
{
    // A switched-off lookup's settings stay while nothing is edited.
    TCondItem* c = Cond(0, "U", "Q");
    c->LookupForm = "KEPT";
    TTfCondEditor conds(info, man, tblMan);
    // The lookup is off while LookupForm still holds a name. Storing the page in full would reset
    // it, so the name survives only because an untouched page is not written back.
    conds.Show(0);
    conds.Store();
    EXPECT_EQ(c->LookupForm, "KEPT");
    // An edit stored, then undone: the undoing is stored too.
    conds.V.Name = "B";
    conds.Store();
    EXPECT_EQ(c->Caption, "B");
    EXPECT_EQ(c->LookupForm, "");
    // The page is compared with what was last stored, not with what was first shown. Otherwise
    // returning to "U" would look like no edit and "B" would remain in the condition.
    conds.V.Name = "U";
    conds.Store();
    EXPECT_EQ(c->Caption, "U");

    // An event whose stored mode is neither choice keeps it.
    info.Events[3] = {"P", 7};
    TTfEventEditor events(info);
    events.Show(3);
    events.Store();
    EXPECT_EQ(info.Events[3].Mode, 7);
    events.KindChosen(0, true);
    events.Store();
    EXPECT_EQ(info.Events[3].Text, "");
}
