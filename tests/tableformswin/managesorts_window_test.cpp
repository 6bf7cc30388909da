// "Управление сортировками" offscreen: a grid's temporary order kept as a
// user sort through the window's own controls, and the service the sort
// orders ask for lent by the window.
#include "../Screenshots.h"
#include "../common/RequestTestUtils.h"

#include "configbase/TblInfoBase.h"
#include "dataset/Orders.h"
#include "tableformswin/ManageSortsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Both tests start from a two-field table and an order list holding an index order on CODE and a
// user sort on NAME;CODE, then add a temporary order before building the window over that same
// list. The window changes the list in place, so results are read from its controls and from the
// TOrder objects alike. The first test turns the temporary order into a user sort and then deletes
// a sort. The second provokes a refusal, then reaches the window through orders.ManageSorts.
struct ManageSortsWindow : ::testing::Test {
    TTblInfoBase table;
    TOrders orders;
    void SetUp() override
    {
        for (auto [name, caption] : {std::pair{"CODE", "Код"}, {"NAME", "Наименование"}}) {
            TTblField* f = table.Fields.Add();
            f->FieldName = name;
            f->Caption = QString::fromUtf8(caption);
        }
        orders.TblInfo = &table;
        Add("По коду", "IX_CODE", "CODE");
        Add("Моя", OrderUserSort, "NAME;CODE");
    }
    TOrder* Add(const char* caption, const QString& name, const QString& fields)
    {
        TOrder* o = orders.Add();
        o->Caption = QString::fromUtf8(caption);
        o->Name = name;
        o->SetOrderText(fields);
        return o;
    }
};

TEST_F(ManageSortsWindow, KeepsTheTemporaryOrder)
{
    // The temporary order has to be in the list before the window is built: with it the window
    // opens for adding, with the list and the delete button off.
    TOrder* temp = Add("", OrderTempSort, "NAME DESC");
    TfrmManageSorts window(orders);
    EXPECT_EQ(window.windowTitle(), "Управление сортировками");
    EXPECT_EQ(window.size(), QSize(443, 285));
    EXPECT_FALSE(window.lstOrders->isEnabled());
    EXPECT_FALSE(window.btnDelete->isEnabled());
    EXPECT_TRUE(window.btnAdd->isDefault());
    EXPECT_EQ(window.edNewName->text(), "<Новая>");
    ASSERT_EQ(window.lstTempFields->count(), 1);
    EXPECT_EQ(window.lstTempFields->item(0)->text(), "Наименование");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    SaveScreenshot(&window, "managesorts_add");

    window.edNewName->setText("По имени назад");
    window.cbDefault->setChecked(true);
    QTest::mouseClick(window.btnAdd, Qt::LeftButton);
    // The temporary order itself becomes the user sort: the pointer taken before the click now
    // carries the new name. Nothing is added, so the three orders stay three, and the deletion
    // below leaves two.
    EXPECT_EQ(temp->Name, OrderUserSort);
    EXPECT_TRUE(temp->Default);
    EXPECT_TRUE(window.lstOrders->isEnabled());
    EXPECT_EQ(window.lstOrders->currentItem()->text(), "По имени назад");
    EXPECT_EQ(window.btnAdd->text(), "&Изменить");
    EXPECT_TRUE(window.btnClose->isDefault());
    EXPECT_EQ(window.Label1->text(), "Название сортировки");
    EXPECT_EQ(window.Label2->text(), "Список полей выделенной сортировки");
    SaveScreenshot(&window, "managesorts_edit");

    // The description's order is shown greyed for editing.
    window.lstOrders->setCurrentRow(0);
    EXPECT_FALSE(window.edNewName->isEnabled());
    EXPECT_FALSE(window.btnDelete->isEnabled());
    window.lstOrders->setCurrentRow(1);
    EXPECT_TRUE(window.btnDelete->isEnabled());
    QTest::mouseClick(window.btnDelete, Qt::LeftButton);
    EXPECT_EQ(window.lstOrders->count(), 2);
    EXPECT_EQ(orders.Count(), 2);
}

TEST_F(ManageSortsWindow, ARefusalIsShownAndTheServiceIsLent)
{
    // CODE alone repeats the field list of the index order from SetUp, which is what the refusal
    // names.
    Add("", OrderTempSort, "CODE");
    TBoxRecorder boxes;
    {
        TfrmManageSorts window(orders);
        QTest::mouseClick(window.btnAdd, Qt::LeftButton);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Сортировка с такими полями уже существует: По коду");
    }
    RegisterManageSortsWindow();
    bool shown = false;
    // ManageSorts does not return while its window is up, so the closing step is queued first and
    // runs from the window's own event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TfrmManageSorts*>(w); window && window->isVisible()) {
                shown = true;
                window->reject();
            }
    });
    orders.ManageSorts(nullptr);
    ReleaseManageSortsWindow();
    EXPECT_TRUE(shown);
}

} // namespace
