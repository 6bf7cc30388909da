// "Управление сортировками" without its window: keeping the grid's
// temporary order as a user sort, renaming, one default among user sorts,
// deleting, and the refusals.
#include "configbase/TblInfoBase.h"
#include "configbase/ConfigBase.h"
#include "dataset/ManageSorts.h"
#include "dataset/Orders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TSortsFixture : ::testing::Test {
    TTblInfoBase table;
    TOrders orders;
    TOrder* ByCode = nullptr;
    TOrder* Mine = nullptr;
    TOrder* Temp = nullptr;

    void SetUp() override
    {
        for (auto [name, caption] : {std::pair{"CODE", "Код"}, {"NAME", "Наименование"}, {"NOTE", ""}}) {
            TTblField* f = table.Fields.Add();
            f->FieldName = name;
            f->Caption = QString::fromUtf8(caption);
        }
        orders.TblInfo = &table;
        ByCode = Order("По коду", "IX_CODE", "CODE");
        Mine = Order("Моя", OrderUserSort, "NAME;CODE");
        Mine->Default = true;
        Order("Скрытая", "IX_HIDDEN", "NOTE")->Visible = false;
    }
    TOrder* Order(const char* caption, const QString& name, const QString& fields)
    {
        TOrder* o = orders.Add();
        o->Caption = QString::fromUtf8(caption);
        o->Name = name;
        o->SetOrderText(fields);
        return o;
    }
};

TEST_F(TSortsFixture, ATemporaryOrderIsKeptAsTheSelectedUserSort)
{
    Temp = Order("", OrderTempSort, "NAME DESC;NOTE;MISSING");
    TManageSorts m(orders);
    EXPECT_FALSE(m.EditMode());
    EXPECT_FALSE(m.OrdersEnabled());
    // Fields the table lacks or leaves without a caption are not shown.
    EXPECT_EQ(m.FieldCaptions(), QStringList({"Наименование"}));
    EXPECT_EQ(m.Lines(), QStringList({"По коду", "Моя"}));

    struct Refusal {
        const char* name;
        const char* message;
    };
    for (const Refusal& r : {Refusal{"  ", "Укажите название сортировки"},
                             Refusal{"моя", "Сортировка с таким именем уже существует"}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(m.Apply(QString::fromUtf8(r.name), false), QString::fromUtf8(r.message));
        EXPECT_FALSE(m.EditMode());
    }
    EXPECT_EQ(m.Apply("Обратная", true), "");
    EXPECT_TRUE(m.EditMode());
    EXPECT_EQ(Temp->Name, OrderUserSort);
    EXPECT_EQ(Temp->Caption, "Обратная");
    EXPECT_EQ(m.Lines(), QStringList({"По коду", "Моя", "Обратная"}));
    EXPECT_EQ(m.Selected(), 2);
    EXPECT_TRUE(m.EditingEnabled());
    // One default among the user sorts.
    EXPECT_TRUE(Temp->Default);
    EXPECT_FALSE(Mine->Default);
}

TEST_F(TSortsFixture, ATemporaryOrderWithTheFieldsOfAnotherIsRefused)
{
    // Wherever the temporary order stands, the other one is named.
    for (bool first : {false, true}) {
        SCOPED_TRACE(first);
        Temp = Order("", OrderTempSort, "NAME;CODE");
        if (first)
            orders.Move(orders.IndexOf(Temp), 0);
        TManageSorts m(orders);
        EXPECT_EQ(m.Apply("Ещё одна", false), "Сортировка с такими полями уже существует: Моя");
        EXPECT_EQ(Temp->Name, OrderTempSort);
        orders.Delete(orders.IndexOf(Temp));
    }
}

TEST_F(TSortsFixture, EditModeRenamesDefaultsAndDeletesUserSortsOnly)
{
    Order("Вторая", OrderUserSort, "NOTE");
    ByCode->Default = true;
    TManageSorts m(orders);
    ASSERT_TRUE(m.EditMode());
    EXPECT_EQ(m.Selected(), 0);
    // The description's order is shown but not editable.
    EXPECT_EQ(m.Name(), "По коду");
    EXPECT_FALSE(m.EditingEnabled());

    m.Select(2);
    EXPECT_TRUE(m.EditingEnabled());
    EXPECT_EQ(m.Apply("моя", false), "Сортировка с таким именем уже существует");
    EXPECT_EQ(m.Apply("ВТОРАЯ", true), "");  // its own name in other letters
    EXPECT_EQ(m.Lines(), QStringList({"По коду", "Моя", "ВТОРАЯ"}));
    EXPECT_FALSE(Mine->Default);
    EXPECT_TRUE(ByCode->Default);  // not a user sort: its mark stays

    m.Select(1);
    EXPECT_TRUE(m.Default() == false);
    m.DeleteSelected();
    EXPECT_EQ(m.Lines(), QStringList({"По коду", "ВТОРАЯ"}));
    EXPECT_EQ(orders.IndexOf(Mine), -1);
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_EQ(m.Name(), "");
    EXPECT_FALSE(m.EditingEnabled());
}

// What the window leaves is stored under the form's alias and read back.
TEST_F(TSortsFixture, KeptSortsAreStoredUnderTheFormAlias)
{
    QTemporaryDir dir;
    RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
    Temp = Order("", OrderTempSort, "CODE DESC");
    TManageSorts m(orders);
    ASSERT_EQ(m.Apply("Новая", true), "");
    orders.SaveUserSorts("ZAKAZ");
    TOrders back;
    back.LoadUserSorts("ZAKAZ");
    ClearDatFilePaths();
    QStringList names;
    for (const auto& o : back)
        names << o->Caption + "=" + o->GetOrderText() + (o->Default ? "*" : "");
    EXPECT_EQ(names, QStringList({"Моя=NAME;CODE", "Новая=CODE DESC*"}));
}

} // namespace
