// Sort orders and totals of a table form: their texts, their stored forms in
// a description and in CONFIG.DAT, and the choice of the current order.
#include "configbase/ConfigBase.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfLayout.h"
#include "dataset/Orders.h"
#include "dataset/XTotals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SetOrderText cuts the text at semicolons, trims each part and splits it at its first space into
// a "field=direction" line; GetOrderText joins the lines again.
TEST(Orders, OrderTexts)
{
    struct Case {
        const char* text;
        QStringList lines;
        const char* back;
    };
    // A trailing semicolon leaves an empty part, stored as "=", and comes back as a semicolon. In
    // "NAME  DESC" only the first space separates, so the second stays in the direction and the
    // text returns unchanged.
    const Case cases[] = {
        {"CODE; NAME DESC ;", {"CODE=", "NAME=DESC", "="}, "CODE;NAME DESC;"},
        {"NAME  DESC", {"NAME= DESC"}, "NAME  DESC"},
        {"", {"="}, ""},
        {"A ASC;B", {"A=ASC", "B="}, "A ASC;B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TOrder o;
        o.SetOrderText(c.text);
        EXPECT_EQ(o.FieldList(), c.lines);
        EXPECT_EQ(o.GetOrderText(), c.back);
    }
    TOrder o;
    o.SetOrderText("CODE;NAME DESC");
    EXPECT_EQ(o.GetFieldName(1), "NAME");
    EXPECT_EQ(o.GetDirection(1), "DESC");
    EXPECT_EQ(o.GetDirection(0), "");
    // An index past the last field answers an empty string. HasField below ignores case and looks
    // at field names only, so a direction is not found.
    EXPECT_EQ(o.GetFieldName(2), "");
    EXPECT_TRUE(o.HasField("name"));
    EXPECT_FALSE(o.HasField("DESC"));
}

// Follows one list through its life: counting and choosing the current order, searching, making an
// order from a table index, deleting, and rebuilding from the table. Each step relies on the state
// left by the one before.
TEST(Orders, FindRecountAndIndexes)
{
    TTblInfoBase table;
    TTblIndex* pk = table.Indexes.Add();
    pk->IndexName = "PK_T";
    pk->Caption = "По коду";
    pk->KeyFields = "CODE";
    pk->Primary = true;
    TTblIndex* byName = table.Indexes.Add();
    byName->IndexName = "IX_NAME";
    byName->Caption = "По имени";
    byName->KeyFields = "NAME;CODE";

    TOrders orders;
    orders.TblInfo = &table;
    TOrder* a = orders.Add();
    a->Name = "A";
    a->SetOrderText("CODE ASC");
    TOrder* b = orders.Add();
    b->Name = "B";
    b->SetOrderText("NAME");
    b->Default = true;
    TOrder* hidden = orders.Add();
    hidden->Name = "H";
    hidden->Visible = false;
    hidden->SetOrderText("X");
    TOrder* user = orders.Add();
    user->Name = OrderUserSort;
    user->SetOrderText("CODE");

    // All four orders are counted, but only three are usable, as the hidden one is left out.
    // Without the request for the default, a stays current although b carries the mark.
    EXPECT_EQ(orders.Recount(false), 4);
    EXPECT_EQ(orders.Current, a);
    EXPECT_EQ(orders.UsableCount, 3);
    EXPECT_EQ(orders.UserSortCount, 1);
    orders.Recount(true);
    EXPECT_EQ(orders.Current, b); // the last usable default wins

    // The order text is compared exactly, letter case included, so a with its explicit ASC does
    // not match.
    EXPECT_EQ(orders.FindByFields("CODE"), user);  // "CODE ASC" is another text
    EXPECT_EQ(orders.FindByFields("code"), nullptr);
    EXPECT_EQ(orders.FindByName("IX_NAME", false), nullptr);
    // With true, a name that no order has is looked up among the table's indexes and a hidden
    // order is made from the one found. A name that is no index either still gives null.
    TOrder* made = orders.FindByName("IX_NAME", true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Caption, "По имени");
    EXPECT_EQ(made->GetOrderText(), "NAME;CODE");
    EXPECT_FALSE(made->Visible);
    EXPECT_EQ(made->Index, byName);
    EXPECT_EQ(orders.FindByName("IX_NAME", true), made); // made once
    EXPECT_EQ(orders.FindByName("NONE", true), nullptr);

    // Deleting the current order leaves none current.
    orders.Delete(orders.IndexOf(b));
    EXPECT_EQ(orders.Current, nullptr);

    // The list is rebuilt with one order for each of the two indexes, so A, B and the user sort
    // are no longer in it. The order of the primary index becomes the default.
    orders.SetTblInfo(&table);
    ASSERT_EQ(orders.Count(), 2);
    EXPECT_TRUE(orders.GetItem(0)->Default);
    EXPECT_FALSE(orders.GetItem(1)->Default);
    EXPECT_EQ(orders.GetItem(0)->Name, "PK_T");

    // A form's settings laid over an order keep its name and fields.
    TOrder settings;
    settings.Caption = "Свой";
    settings.IncSearch = true;
    settings.SearchMode = 1;
    settings.Name = "OTHER";
    // Caption and search settings are taken over, but "OTHER" is not: the name ties the order to
    // its index.
    orders.GetItem(0)->AssignSettings(settings);
    EXPECT_EQ(orders.GetItem(0)->Caption, "Свой");
    EXPECT_EQ(orders.GetItem(0)->Name, "PK_T");
    EXPECT_EQ(orders.GetItem(0)->SearchMode, 1);
}

class StoredOrders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(base.Create(dir.filePath("TFMAN.DAT"), 256)); }
    // Lists the names stored under a path, read from the root (-1) and not through the orders' own
    // reader, so a test sees what was really written.
    QStringList Names(const QString& path)
    {
        QStringList out;
        const int part = base.OpenPath(-1, path, false, false);
        for (const QString& n : ListChildren(base, part, true))
            out << n;
        base.ClosePart(part);
        return out;
    }
    // Declared before base, so the directory is removed only after base has been destroyed.
    QTemporaryDir dir;
    TConfigBase base;
};

TEST_F(StoredOrders, OrdersWithAndWithoutOwner)
{
    TOrders orders;
    TOrder* a = orders.Add();
    a->Name = "DBO.IX_CODE";
    a->Caption = "По коду";
    a->SetOrderText("CODE DESC;NAME");
    a->Default = true;
    a->IncSearch = true;
    a->SearchMode = 1;
    TOrder* b = orders.Add();
    b->Name = "IX_NAME";
    b->Caption = "По имени";
    b->SetOrderText("NAME");
    // Temporary and user sorts do not belong in the description: WriteTo skips both, and only the
    // two index orders are found afterwards.
    orders.Add()->Name = OrderTempSort;
    orders.Add()->Name = OrderUserSort;

    const int part = base.OpenPart(-1, "F", true);
    // The owner is cut from the stored name, so DBO.IX_CODE is written as IX_CODE; reading with
    // the same owner puts it back. Reading without an owner gives the bare name.
    orders.WriteTo(base, part, "DBO", "ORDERS");
    EXPECT_EQ(Names("F\\ORDERS"), QStringList({"IX_CODE", "IX_NAME"}));
    EXPECT_EQ(a->Name, "DBO.IX_CODE"); // the order in hand keeps its name

    TOrders back;
    // The true asks for the stored bytes to be kept in RawData; the later read with false leaves
    // it empty.
    back.ReadFrom(base, part, true, "DBO", "ORDERS");
    ASSERT_EQ(back.Count(), 2);
    const TOrder* r = back.GetItem(0);
    EXPECT_EQ(r->Name, "DBO.IX_CODE");
    EXPECT_EQ(r->Caption, "По коду");
    EXPECT_EQ(r->GetOrderText(), "CODE DESC;NAME");
    EXPECT_TRUE(r->Default);
    EXPECT_TRUE(r->IncSearch);
    EXPECT_EQ(r->SearchMode, 1);
    EXPECT_FALSE(r->RawData.isEmpty());
    EXPECT_FALSE(back.GetItem(1)->Default);

    TOrders plain;
    plain.ReadFrom(base, part, false, QString(), "ORDERS");
    EXPECT_EQ(plain.GetItem(0)->Name, "IX_CODE");
    EXPECT_TRUE(plain.GetItem(0)->RawData.isEmpty());
    // Reading a part that does not exist still clears the list, so the two orders read before do
    // not remain.
    plain.ReadFrom(base, part, false, QString(), "NONE");
    EXPECT_EQ(plain.Count(), 0);
    base.ClosePart(part);
}

TEST_F(StoredOrders, UserSortsInConfigDat)
{
    // The registered path outlives this test unless it is cleared. That is done before the first
    // ASSERT, which would leave the function on failure.
    RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
    TOrders orders;
    for (const char* caption : {"Первая", "Вторая"}) {
        TOrder* o = orders.Add();
        o->Name = OrderUserSort;
        o->Caption = QString::fromUtf8(caption);
        o->SetOrderText("A;B DESC");
    }
    orders.GetItem(1)->Default = true;
    orders.Add()->Name = "IX"; // not a user sort
    orders.SaveUserSorts("ZAKAZ");
    orders.SaveUserSorts("ZAKAZ"); // written anew, not added to

    TOrders back;
    back.LoadUserSorts("ZAKAZ");
    ClearDatFilePaths();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0)->Caption, "Первая");
    EXPECT_EQ(back.GetItem(0)->Name, OrderUserSort);
    EXPECT_EQ(back.GetItem(1)->GetOrderText(), "A;B DESC");
    // Loading also chooses the current order: the second one, which was stored as the default.
    EXPECT_EQ(back.Current, back.GetItem(1));
}

TEST_F(StoredOrders, TotalsRoundTripAndNumbering)
{
    TXTotals totals;
    TXTotal* sum = totals.Add();
    sum->Number = 7;
    sum->Name = "Сумма";
    sum->Expression = "SUMMA";
    sum->MainFormat = "0.00";
    sum->ZeroFormat = "-";
    sum->NegativeFormat = "(0.00)";
    TXTotal* line = totals.Add();
    line->Number = 12;
    line->Name = "-";
    const int part = base.OpenPart(-1, "F", true);
    totals.WriteTo(base, part, "TOTALS");
    // Each total is stored under its Number, not its position.
    EXPECT_EQ(Names("F\\TOTALS"), QStringList({"7", "12"}));

    TXTotals back;
    back.ReadFrom(base, part, true, "TOTALS");
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0)->Number, 7);
    EXPECT_EQ(back.GetItem(0)->Expression, "SUMMA");
    // The parts are joined in the order positive, negative, zero, whatever the order they were set
    // in. A total without formats falls back to a general one.
    EXPECT_EQ(back.GetItem(0)->NumberFormat(), "0.00;(0.00);-");
    EXPECT_EQ(back.GetItem(1)->NumberFormat(), "#.####");
    EXPECT_FALSE(back.GetItem(1)->RawData.isEmpty());
    base.ClosePart(part);

    // A copy is renumbered by position and takes no results.
    back.GetItem(0)->SetValue(TotalsOwnFilter, 5.5);
    TXTotals copy;
    copy.Assign(back);
    // Number 12 stands at position 1, counted from 0, and so becomes 1.
    EXPECT_EQ(copy.GetItem(1)->Number, 1);
    EXPECT_EQ(copy.GetItem(0)->GetValue(TotalsOwnFilter), 0.0);
    EXPECT_TRUE(copy.GetNoData(TotalsCurrentFilter));

    struct Case {
        const char* name;
        int32_t number;
    };
    // Leading spaces are skipped, a sign is accepted and reading stops at the first other
    // character, so "  -3x" gives -3. Without digits the answer is 0.
    for (const Case& c : {Case{"12", 12}, Case{"  -3x", -3}, Case{"+4", 4}, Case{"abc", 0}, Case{"", 0}})
        EXPECT_EQ(LeadingNumber(c.name), c.number) << c.name;
}

} // namespace
