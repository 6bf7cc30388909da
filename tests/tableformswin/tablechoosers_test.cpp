// The table chooser "Таблицы": rows keyed by alias without regard to case,
// re-sorted by a header click with the selection kept on the same
// description (the last of equal ones), and OK without a row as Cancel.
#include "../Screenshots.h"
#include "../tableforms/TTypeManFixture.h"

#include "tableforms/TTypeList.h"
#include "tableformswin/TableChoosers.h"
#include "commonwin/ValListForm.h"
#include "../commonwin/WindowTestUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

TTblItemPtr Entry(const char* alias, const char* caption)
{
    auto item = std::make_shared<TTblItem>();
    item->TblInfo->Alias = QString::fromUtf8(alias);
    item->TblInfo->Caption = QString::fromUtf8(caption);
    return item;
}

QStringList Aliases(const TSelTableForm& form)
{
    QStringList list;
    for (int i = 0; i < form.RowCount(); ++i)
        list << form.RowItem(i)->TblInfo->Alias;
    return list;
}

}  // namespace

TEST(SelTableForm, SortsByEitherColumnAndKeepsTheSelection)
{
    TSelTableForm form;
    for (const auto& [alias, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"goods", "Товары"}, {"Acts", "Акты"}, {"BANKS", "Товары"}, {"clients", "Клиенты"}})
        form.AddRow(Entry(alias, caption));
    EXPECT_EQ(Aliases(form), (QStringList{"Acts", "BANKS", "clients", "goods"}));
    form.ShowForm();
    EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("4 шаблон(а,ов)"));
    form.SelectAlias("banks");
    EXPECT_EQ(form.SelectedRow(), 1);
    form.show();
    SaveScreenshot(&form, "seltable");

    form.HeaderControlSectionClick(0);  // the current column: nothing
    EXPECT_EQ(form.SelectedRow(), 1);
    // "BANKS" was selected; "goods" shares its description and comes after it.
    form.HeaderControlSectionClick(1);
    EXPECT_EQ(Aliases(form), (QStringList{"Acts", "clients", "BANKS", "goods"}));
    EXPECT_EQ(form.RowItem(form.SelectedRow())->TblInfo->Alias, "goods");
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Chosen->TblInfo->Alias, "goods");
}

TEST(SelTableForm, NoRowChosenIsCancel)
{
    TSelTableForm empty;
    empty.ShowForm();
    EXPECT_EQ(empty.StatusLabel->text(), QStringLiteral("0 шаблон(а,ов)"));
    empty.HeaderControlSectionClick(1);
    EXPECT_EQ(empty.SelectedRow(), -1);
    empty.OkBtn->click();
    EXPECT_EQ(empty.result(), QDialog::Rejected);
    EXPECT_EQ(empty.Chosen, nullptr);

    TSelTableForm form;
    form.AddRow(Entry("A", "x"));
    form.AddRow(Entry("B", "y"));
    form.HeaderControlSectionClick(1);  // nothing selected before, nothing after
    EXPECT_EQ(form.SelectedRow(), -1);
}

namespace {

TEST_F(TTypeManTest, TableTypeChooserOffersNoneAndEveryType)
{
    RegisterValListWindow();
    TTTypeMan man;
    man.AddDatFile(MakeTypes("cfg/types.dat", 50, {{"REE", "Реестр", {}}, {"DOC", "Документ", {}}}), 50);
    const struct {
        const char* current;
        int preselected;
        int chosenRow;
        const char* chosen;
    } cases[] = {{"DOC", 2, 2, "DOC"}, {" REE ", 1, 0, ""}, {"", 0, 1, "REE"}, {"doc", -1, 1, "REE"}};
    for (const auto& c : cases) {
        OnModal<TValListChooserForm>([&c](TValListChooserForm* form) {
            EXPECT_EQ(form->windowTitle(), "Выбор типа таблицы");
            ASSERT_EQ(form->ListBox->topLevelItemCount(), 3);
            EXPECT_EQ(form->ListBox->topLevelItem(0)->text(0), "<нет>");
            EXPECT_EQ(form->ListBox->topLevelItem(0)->text(1), "Тип не задан");
            EXPECT_EQ(form->SelectedRow(), c.preselected) << c.current;
            if (c.preselected == 2)
                SaveScreenshot(form, "tabletype_chooser");
            form->SelectRow(c.chosenRow);
            form->OkBtn->click();
        });
        QString name = c.current;
        EXPECT_TRUE(SelectTableTypeFromList(man, name)) << c.current;
        EXPECT_EQ(name, c.chosen) << c.current;
    }
    // Cancelled: the name stays.
    OnModal<TValListChooserForm>([](TValListChooserForm* form) { form->CancelBtn->click(); });
    QString name = "DOC";
    EXPECT_FALSE(SelectTableTypeFromList(man, name));
    EXPECT_EQ(name, "DOC");
    ReleaseValListWindow();
}

}  // namespace
