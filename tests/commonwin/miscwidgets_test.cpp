/*
 * Runs the widget helpers on real widgets: a code table fills a combo box, list rows move together
 * with the data behind them, and a check box changes without its signal. The list steps build on
 * each other, the second move starting from the order the first one left.
 */
#include "commonwin/MiscWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

TEST(MiscWidgets, CodedChoicesListMovesAndSilentChecks)
{
    // The entry with the null text ends the table, so three items replace "old".
    static const TCodeText table[] = {{10, "Десять"}, {20, "Двадцать"}, {30, "Тридцать"}, {0, nullptr}};
    TCodeTextList codes(table);
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    codes.FillComboBox(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Двадцать"));
    codes.SelectCode(&combo, 30);
    EXPECT_EQ(codes.GetSelectedCode(&combo), 30);
    // An unknown code clears the selection, which then reads as -1, instead of keeping 30.
    codes.SelectCode(&combo, 99);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(codes.GetSelectedCode(&combo), -1);

    int a = 1, b = 2, c = 3;
    QList<void*> objects = {&a, &b, &c};
    QListWidget list;
    for (int* p : {&a, &b, &c}) {
        auto* item = new QListWidgetItem(QString::number(*p), &list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(p)));
    }
    // The rows trade places: 1, 2, 3 becomes 3, 2, 1, where a shift would give 2, 3, 1.
    MoveListItem(&objects, &list, 0, 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("3"));
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("1"));
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(objects, (QList<void*>{&c, &b, &a}));
    QStringList collection = {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    MoveCollectionItem([&](int f, int t) { collection.swapItemsAt(f, t); }, &list, 1, 0);
    EXPECT_EQ(collection, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(list.currentRow(), 0);

    QCheckBox box;
    int clicks = 0;
    QObject::connect(&box, &QCheckBox::toggled, [&] { ++clicks; });
    SetCheckedSilently(&box, true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(clicks, 0);
}
