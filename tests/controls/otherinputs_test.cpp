/*
 * Drives the validating input controls with keys, clicks and setter calls and reads their state
 * back. A change in the combo, check box or radio group passes through OnValid, whose TValidInfo
 * carries the old and the proposed value; what the handler leaves in Value and Apply, or an
 * exception it throws, decides where the control ends up. The tests that send keys show their
 * dialog first. The column layout test calls ComboColumns directly, with no control at all.
 */
#include "ControlsTestUtils.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "controls/GetListView.h"
#include "controls/GetRadioGroup.h"

#include <gtest/gtest.h>

#include <QLabel>

TEST(GetComboBox, RefusedSelectionReturnsToTheSavedItem)
{
    TTestDialog d;
    auto* box = new TGetComboBox(d.Form);
    box->addItems({"один", "два", "три"});
    QString old, now;
    box->OnValid = [&](QObject*, TValidInfo& info) {
        old = info.OldValue.AsString();
        now = info.Value.AsString();
        info.Apply = now != QStringLiteral("три");
    };
    d.Show();
    box->setFocus();
    // The first item counts as saved before any key is pressed, so it is the index a refusal would
    // fall back to at this point.
    EXPECT_EQ(box->SavedIndex(), 0);
    SendKey(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(old, QStringLiteral("один"));
    EXPECT_TRUE(box->Validated);
    // This proposes index 2, which the handler refuses. The box returns to index 1, the last
    // accepted pick, and not to index 0 where it started.
    SendKey(box, Qt::Key_Down);
    EXPECT_EQ(now, QStringLiteral("три"));
    EXPECT_EQ(box->currentIndex(), 1) << "the refused pick goes back";
    // In the dropped list the check waits for the list to close.
    box->showPopup();
    // While the list is open the forbidden index 2 stays current; only hidePopup brings the
    // refusal and the return to 1.
    box->setCurrentIndex(2);
    EXPECT_EQ(box->currentIndex(), 2);
    box->hidePopup();
    EXPECT_EQ(box->currentIndex(), 1);
}

TEST(GetComboBox, EscInTheDroppedListRestores)
{
    TTestDialog d;
    auto* box = new TGetComboBox(d.Form);
    box->addItems({"один", "два"});
    int checks = 0;
    box->OnValid = [&](QObject*, TValidInfo&) { ++checks; };
    d.Show();
    box->setFocus();
    box->showPopup();
    box->setCurrentIndex(1);
    // The box has to use up this key itself: the list closes and index 0 comes back, while the
    // form stays visible.
    SendKey(box, Qt::Key_Escape);
    EXPECT_FALSE(box->Dropped());
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(checks, 0) << "restoring is not validated";
    EXPECT_TRUE(d.Form->isVisible());
}

TEST(GetComboBox, StatusControlAndColumns)
{
    TTestDialog d;
    auto* box = new TGetComboBox(d.Form);
    auto* label = new QLabel(d.Form);
    box->MultiColumn = true;
    // An empty separator falls back to "=", and the items added below are split on it.
    box->SetColumnSep(QString());
    EXPECT_EQ(box->ColumnSep(), QStringLiteral("="));
    box->addItems({"01=Январь=зима", "06=Июнь=лето"});
    box->SetStatusControl(d.B);
    // Columns count from zero, so column 1 of "01=Январь=зима" is "Январь". The text reaches the
    // status control at once, without a new selection.
    box->SetStatusColumn(1);
    EXPECT_EQ(d.B->Value().AsString(), QStringLiteral("Январь"));
    box->setCurrentIndex(1);
    EXPECT_EQ(d.B->text(), QStringLiteral("Июнь"));
    box->SetStatusControl(label);
    box->SetStatusColumn(2);
    EXPECT_EQ(label->text(), QStringLiteral("лето"));
    box->SetStatusColumn(5);
    EXPECT_EQ(label->text(), QString()) << "a column the item lacks";
    try {
        box->SetStatusColumn(-1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Номер колонки должен быть больше нуля"));
    }
    box->MultiColumn = false;
    box->SetStatusColumn(1);
    EXPECT_EQ(label->text(), QString()) << "only multi-column items have columns";
}

TEST(GetComboBox, ColumnLayout)
{
    using Cols = std::vector<TComboColumn>;
    const auto cols = ComboColumns("a=bb=ccc", "=", "", "30;40");
    ASSERT_TRUE(cols);
    // Each column starts 2 pixels after the end of the one before: 2, then 2 + 30 + 2 = 34, then
    // 34 + 40 + 2 = 76. The last column needs no width, so two widths serve three columns.
    EXPECT_EQ(*cols, (Cols{{"a", 2, false}, {"bb", 34, true}, {"ccc", 76, true}}));
    const auto picked = ComboColumns("a=bb=ccc", "=", "2;0", "30;40");
    ASSERT_TRUE(picked);
    // The flag follows the source column, not the place: column 0 keeps false even when drawn
    // second. Column 2 has no width of its own and counts as 0, so "a" starts at 2 + 0 + 2 = 4.
    EXPECT_EQ(*picked, (Cols{{"ccc", 2, true}, {"a", 4, false}}));
    EXPECT_EQ(*ComboColumns("a=b", "=", "9", "10"), (Cols{{"b", 2, true}})) << "the number is clamped";
    EXPECT_FALSE(ComboColumns("plain", "=", "", ""));
    EXPECT_FALSE(ComboColumns("a=b", "=", "0;1;0", "10")) << "more entries than columns";
    EXPECT_FALSE(ComboColumns("a=b=c", "=", "", "10")) << "too few widths";
}

TEST(GetCheckBox, ValidationDecidesTheState)
{
    TBoxRecorder boxes;
    TGetCheckBox box(QStringLiteral("Флаг"));
    box.OnValid = [](QObject*, TValidInfo& info) { info.Value = info.OldValue; };
    box.click();
    EXPECT_FALSE(box.Checked()) << "the event gave the old state back";
    EXPECT_TRUE(box.Validated);
    // Cleared by hand because the accepted check above set it; only then can the next step show
    // that a refusal leaves it false.
    box.Validated = false;
    box.OnValid = [](QObject*, TValidInfo& info) { info.Apply = false; };
    box.SetChecked(true);
    EXPECT_FALSE(box.Checked());
    EXPECT_FALSE(box.Validated);
    // The exception does not leave click(): the control shows it in a message box, which the
    // recorder collects, and the old state stays.
    box.OnValid = [](QObject*, TValidInfo&) { throw Exception(QStringLiteral("нельзя")); };
    box.click();
    EXPECT_FALSE(box.Checked());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].text.contains(QStringLiteral("нельзя")));
    box.SetState(true);
    EXPECT_TRUE(box.Checked()) << "the raw state takes no validation";
    box.OnValid = nullptr;
    box.SetChecked(false);
    EXPECT_FALSE(box.Checked());
    EXPECT_TRUE(box.Validated);
}

TEST(GetRadioGroup, RefusedClickKeepsTheSavedIndex)
{
    TBoxRecorder boxes;
    TGetRadioGroup group(QStringLiteral("Вид"));
    group.SetItems({"а", "б", "в"});
    group.SetItemIndex(0);
    group.OnValid = [](QObject*, TValidInfo& info) {
        if (info.Value.AsInteger() == 2)
            info.Apply = false;
        if (info.Value.AsInteger() == 1)
            throw Exception(QStringLiteral("сбой"));
    };
    // Refusing index 2 through Apply is silent, while the exception for index 1 shows a box. That
    // is why one box is expected after two failed clicks.
    group.ClickItem(2);
    EXPECT_EQ(group.ItemIndex(), 0);
    group.ClickItem(1);
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    group.OnValid = [](QObject*, TValidInfo& info) { info.Value = TMValue(2); };
    group.ClickItem(1);
    EXPECT_EQ(group.ItemIndex(), 2) << "the event may change the index";
    EXPECT_TRUE(group.Validated);
}

TEST(GetListView, CancelledLabelEditTellsTheItem)
{
    TTestDialog d;
    auto* list = new TGetListView(d.Form);
    list->addItem(QStringLiteral("элемент"));
    // Qt makes list items without the editable flag, and editItem would open no editor for such an
    // item.
    list->item(0)->setFlags(list->item(0)->flags() | Qt::ItemIsEditable);
    QListWidgetItem* seen = nullptr;
    // Starts non-empty so that the empty string at the end proves the handler ran and received no
    // label text.
    QString text = QStringLiteral("x");
    list->OnEditCancel = [&](QObject*, QListWidgetItem* item, QString& s) {
        seen = item;
        text = s;
    };
    d.Show();
    list->show();
    list->setCurrentRow(0);
    list->editItem(list->item(0));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    SendKey(editor, Qt::Key_Escape);
    EXPECT_EQ(seen, list->item(0));
    EXPECT_EQ(text, QString());
}
