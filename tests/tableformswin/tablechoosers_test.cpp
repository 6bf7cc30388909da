// The table chooser "Таблицы": rows keyed by alias without regard to case,
// re-sorted by a header click with the selection kept on the same
// description (the last of equal ones), and OK without a row as Cancel.
#include "../Screenshots.h"
#include "../tableforms/TTypeManFixture.h"

#include "tableforms/TTypeList.h"
#include "tableformswin/TableChoosers.h"
#include "commonwin/ValListForm.h"
#include "../commonwin/WindowTestUtils.h"
#include "../queries/CatalogueFiles.h"
#include "procedures/BPRunTestUtil.h"

#include "controls/SelFieldForm.h"
#include "queries/DataLibrary.h"

#include <QTemporaryDir>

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

// Takes the aliases from the items behind the rows, in row order, so it checks the sorting and the
// link from row to item together.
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
    // "goods" and "BANKS" share the description "Товары", which leaves their order open when
    // sorting by description.
    for (const auto& [alias, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"goods", "Товары"}, {"Acts", "Акты"}, {"BANKS", "Товары"}, {"clients", "Клиенты"}})
        form.AddRow(Entry(alias, caption));
    EXPECT_EQ(Aliases(form), (QStringList{"Acts", "BANKS", "clients", "goods"}));
    form.ShowForm();
    EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("4 шаблон(а,ов)"));
    // The alias is given in lower case and finds "BANKS" in row 1.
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
    // OK returns the row selected after the sorting, so the choice is "goods" although "BANKS" was
    // selected at first.
    EXPECT_EQ(form.Chosen->TblInfo->Alias, "goods");
}

// The procedure functions "SelectTable" and "SelectField" choose in the
// program's own choosers: the alias and the column name, empty when
// cancelled.
TEST(SelTableForm, ProcedureFunctionsChooseThroughTheProgramsChoosers)
{
    QTemporaryDir dir;
    TTblInfo goods, clients;
    goods.Alias = goods.TableName = "GOODS";
    goods.Caption = "Товары";
    clients.Alias = clients.TableName = "CLIENTS";
    clients.Caption = "Клиенты";
    for (const auto& [name, caption] : {std::pair{"ID", "Код"}, std::pair{"NAME_G", "Наименование"}}) {
        TTblField* field = goods.Fields.Add();
        field->FieldName = QString::fromLatin1(name);
        // Column NAME_G gets the different alias NAME, so the result shows which of the two
        // SelectField returns: the column name.
        field->Alias = field->FieldName == "NAME_G" ? QStringLiteral("NAME") : field->FieldName;
        field->Caption = QString::fromUtf8(caption);
    }
    LoadTableCatalogue(dir.filePath("TBLMAN.DAT"), {&goods, &clients});
    RegisterTableChoosers();
    // The function table is shared by the whole process and another test may have filled it
    // already, so both registrations are made only when missing.
    if (!BPGlobalTables().Functions.Get("SelectTable"))
        RegisterDataLibrary();
    if (!BPGlobalTables().Functions.Get("Out"))
        AddMethod(nullptr, "Out", new TOutFunction);

    QString tableTitle, preselected, fieldTitle;
    int fieldLine = -1;
    // The field chooser opens only after the table chooser has closed, so its handler is set up
    // from inside the first one, before OK is clicked there.
    OnModal<TSelTableForm>([&](TSelTableForm* form) {
        tableTitle = form->windowTitle();
        // Without a preselected row there is no item to read; the title then stays the only thing
        // noted, and the check on the alias fails.
        if (form->SelectedRow() >= 0)
            preselected = form->RowItem(form->SelectedRow())->TblInfo->Alias;
        SaveScreenshot(form, "procedure_selecttable");
        OnModal<TSelFieldForm>([&](TSelFieldForm* fields) {
            fieldTitle = fields->windowTitle();
            fieldLine = fields->CurrentLine();
            SaveScreenshot(fields, "procedure_selectfield");
            fields->OkBtn->click();
        });
        form->OkBtn->click();
    });
    QStringList boxes;
    // Collects the texts of message boxes and answers OK to each, so an error in the procedure
    // shows up in the test output instead of waiting for a click.
    TMessageBoxPresenterScope presenter{[&boxes](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    OutLines().clear();
    // Both names are passed in lower case, while the procedure gets back the spelling of the
    // catalogue, CLIENTS and NAME_G.
    EXPECT_EQ(GlobalBPMan().RunProcedureText("Out SelectTable(\"clients\"), SelectField(\"GOODS\", \"name_g\")", "T"),
              0)
        << boxes.join('\n').toStdString();
    EXPECT_EQ(OutLines(), (QStringList{"s:CLIENTS", "s:NAME_G"}));
    EXPECT_EQ(tableTitle, "Выбор таблицы");
    EXPECT_EQ(preselected, "CLIENTS");
    EXPECT_EQ(fieldTitle, "Выбор поля таблицы: GOODS");
    EXPECT_EQ(fieldLine, 1) << "the column given is preselected";

    // The second run cancels both choosers, again with the inner handler set up before the outer
    // dialog closes.
    OnModal<TSelTableForm>([&](TSelTableForm* form) {
        OnModal<TSelFieldForm>([](TSelFieldForm* fields) { fields->CancelBtn->click(); });
        form->CancelBtn->click();
    });
    OutLines().clear();
    EXPECT_EQ(GlobalBPMan().RunProcedureText("Out SelectTable(), SelectField(\"GOODS\")", "T"), 0);
    // Cancelling is not an error for the procedure: it still ends with 0, and both functions give
    // an empty string.
    EXPECT_EQ(OutLines(), (QStringList{"s:", "s:"}));

    ReleaseTableChoosers();
    // The release has to withdraw both services that the single registration call filled.
    EXPECT_FALSE(TService<ITableChooser>::Filled());
    EXPECT_FALSE(TService<ITableFieldChooser>::Filled());
    FreeGlobalTblMan();
}

TEST(SelTableForm, NoRowChosenIsCancel)
{
    TSelTableForm empty;
    empty.ShowForm();
    EXPECT_EQ(empty.StatusLabel->text(), QStringLiteral("0 шаблон(а,ов)"));
    // Sorting with no rows must neither fail nor invent a selection.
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
    // Row 0 is "<нет>", followed by the types in the order they were written: REE in row 1, DOC in
    // row 2. Spaces around the current name are ignored, so " REE " preselects row 1, but letter
    // case counts, so "doc" preselects nothing. Choosing row 0 gives an empty name.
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
        // Passed by reference: it gives the type to preselect and receives the chosen one.
        QString name = c.current;
        // Choosing "<нет>" is a choice too: the call returns true and empties the name, unlike the
        // cancelled call below, which returns false.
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
