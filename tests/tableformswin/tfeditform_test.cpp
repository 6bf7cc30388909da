// "Табличная форма" over a TFMAN.DAT and a TBLMAN.DAT made here: OK on an
// unchanged description saves nothing, a new one is checked and saved, a
// refused save keeps the file and "Сохранить", Cancel asks, the close box
// does not, Test stores nothing, later pages come back byte for byte, and
// every page is pictured (also read-only and the report list).
#include "../Screenshots.h"
#include "../commonwin/WindowTestUtils.h"
#include "../configbase/FacadeTestUtil.h"
#include "../tableforms/TfFormFill.h"
#include "../common/RequestTestUtils.h"
#include "../tableforms/TfManFixture.h"

#include "tableforms/TfWindowServices.h"
#include "tableformswin/TfEditForm.h"
#include "tableformswin/TfReportList.h"
#include "commonwin/FrameworkHelpFile.h"
#include "evaluator/DataSetFormulas.h"
#include "reports/ReportMan.h"
#include "commonwin/ModalRun.h"
#include "configbase/ConfigBase.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "procedureswin/SelBPForm.h"

#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Drives the table form editor through its own widgets and compares what reaches the description
// and the data file. Most tests open the window on GOODS_TF with the fixture's Open, click or
// type, and read the message boxes that TBoxRecorder answered; others build a description and a
// window of their own. Values are checked in the edited description, in a copy loaded again
// through the manager, or in the file itself. Choosers, presenters and the formula compiler are
// registered by the test that needs them and withdrawn at its end.
void SetCombo(QComboBox* combo, int code)
{
    combo->setCurrentIndex(combo->findData(code));
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

#include "TfEditFormFixture.h"

TEST_F(TfEditFormTest, OkUnchangedSavesNothingAndFailedSaveKeepsTheFile)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    EXPECT_EQ(form->windowTitle(), "Табличная форма:  Товары");
    EXPECT_EQ(form->ColumnList->count(), 2);
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    // Read with the window already open, so the comparison covers what OK does and not what
    // opening does.
    const QByteArray before = Bytes(dat);
    form->OkBtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Bytes(dat), before);
    EXPECT_TRUE(boxes.Boxes.empty());

    // An alias with a backslash is refused like an empty one; the file stays.
    form = Open(info);
    form->TfAliasEdit->setText("BAD\\ALIAS");
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    form->SaveBtn->click();
    // An assertion and not an expectation, because the next line indexes the first box.
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Не задан псевдоним табличной формы.");
    // The refused save leaves the change pending, so the button must stay enabled for another try.
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    EXPECT_EQ(Bytes(dat), before);
    EXPECT_TRUE(form->isVisible());
    SaveScreenshot(form.get(), "tfedit_general");
}

TEST_F(TfEditFormTest, SaveKeepsLaterPagesAndTestStoresNothing)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    form->TfTitleEdit->setText("Товары склада");
    // Test runs on a title that is typed but not saved. The fixture's list receives the alias, and
    // Save stays enabled because the change is still not stored.
    form->TestBtn->click();
    EXPECT_EQ(tested, QStringList{"GOODS_TF"});
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    form->SaveBtn->click();
    // When this fails, the text of the first box tells which check refused the save.
    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text.toStdString());
    EXPECT_FALSE(form->SaveBtn->isEnabled());

    // Loaded through the manager into a second object, so the values checked are not simply those
    // the window edited in info.
    TTfInfo saved;
    man.LoadTfInfo("GOODS_TF", saved, false, true, false);
    EXPECT_EQ(saved.Caption, "Товары склада");
    // Only the title was typed. The templates, the tool button and the columns belong to pages the
    // test never turns to, and a save must carry them through.
    EXPECT_EQ(saved.ReportTemplates, "R1;@P");
    ASSERT_EQ(saved.ToolBar.Count(), 1);
    EXPECT_EQ(saved.ToolBar.GetItem(0)->Hint, "Кнопка");
    ASSERT_EQ(saved.Columns.Count(), 2);
    EXPECT_EQ(saved.Columns.GetItem(0)->Title, "Код;товара");
    EXPECT_EQ(saved.Columns.GetItem(0)->UniqueMessage, "повтор");
}

TEST_F(TfEditFormTest, CancelAsksAndTheCloseBoxDoesNot)
{
    // The recorder answers Cancel first, which must return to the window with the change kept. The
    // answer No, set later, must close it without saving.
    TBoxRecorder boxes(IDCANCEL);
    TTfInfo info;
    auto form = Open(info);
    form->TfTitleEdit->setText("другое");
    form->CancelBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Сохранить изменения формы?");
    EXPECT_TRUE(form->isVisible());
    boxes.SetAnswer(IDNO);
    const QByteArray before = Bytes(dat);
    form->CancelBtn->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Bytes(dat), before);

    form = Open(info);
    form->TfTitleEdit->setText("ещё");
    // The recorder still holds the two questions from the Cancel button; without this the check
    // after close() would see them.
    boxes.Boxes.clear();
    form->close();
    EXPECT_TRUE(boxes.Boxes.empty());
    // The title was changed, yet closing asks nothing and counts as a rejection.
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(TfEditFormTest, ColumnsPageShowsKindsAndChecks)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    // Turning to this page shows the first column, so the edits below hold its values.
    form->TfPage->setCurrentIndex(1);
    EXPECT_EQ(form->ColNameEdit->text(), "Код");
    EXPECT_EQ(form->ColFieldNameCmb->currentData().toString(), "KOD");
    EXPECT_EQ(form->UniqErrorMsgEdit->text(), "повтор");
    SaveScreenshot(form.get(), "tfedit_columns");
    form->ColumnPage->setCurrentIndex(1);
    SaveScreenshot(form.get(), "tfedit_columns_look");
    form->ColumnPage->setCurrentIndex(2);
    SaveScreenshot(form.get(), "tfedit_columns_validity");
    // Sub-page 3 is passed over here; the read-only test pictures it.
    form->ColumnPage->setCurrentIndex(4);
    SaveScreenshot(form.get(), "tfedit_columns_special");

    // A calculated column without a formula cannot be left.
    form->KindBtn[1]->click();
    // A calculated column has no uniqueness choice, so that button goes off with the kind.
    EXPECT_FALSE(form->UniqBtn[0]->isEnabled());
    EXPECT_FALSE(form->CheckColumn());
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_EQ(boxes.Boxes.back().text, "Не задана формула");
    // Back to a field column: KOD must still be the chosen field after the detour, otherwise the
    // check that follows would have no field to accept.
    form->KindBtn[0]->click();
    EXPECT_EQ(form->ColFieldNameCmb->currentData().toString(), "KOD");
    EXPECT_TRUE(form->CheckColumn());

    // Add all adds the fields without columns; a second run adds nothing.
    boxes.SetAnswer(IDYES);
    // The two columns at the start become four here. On the second run each field has its column,
    // so the count stays at four.
    form->AddAllColBtn->click();
    EXPECT_EQ(form->ColumnList->count(), 4);
    form->AddAllColBtn->click();
    EXPECT_EQ(form->ColumnList->count(), 4);
    form->DelAllColBtn->click();
    EXPECT_EQ(form->ColumnList->count(), 0);
    // With no columns left there is nothing to fix in place and nothing more to delete, so both
    // controls go off.
    EXPECT_FALSE(form->FixedColEdit->isEnabled());
    EXPECT_FALSE(form->DelAllColBtn->isEnabled());
}

TEST_F(TfEditFormTest, ReadOnlyModeAndReportList)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info, true);
    EXPECT_FALSE(form->OkBtn->isEnabled());
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    EXPECT_FALSE(form->TestBtn->isEnabled());
    EXPECT_TRUE(form->CancelBtn->isEnabled());
    EXPECT_TRUE(form->HelpBtn->isEnabled());
    // Read-only stops changes, not browsing: the page must turn, and the help context must follow
    // it to 19.
    form->TfPage->setCurrentIndex(1);
    EXPECT_EQ(form->TfPage->currentIndex(), 1);
    EXPECT_EQ(form->HelpContext(), 19);
    SaveScreenshot(form.get(), "tfedit_readonly_columns");
    form->CancelBtn->click();
    // Nothing could be changed, so Cancel leaves without its question.
    EXPECT_TRUE(boxes.Boxes.empty());

    TRepCollect reports;
    // Only the first pair spells out its type; the braces after it take theirs from it, so the
    // first has to stay explicit.
    for (auto [alias, name] : {std::pair{"R1", "Прайс"}, {"R2", "Остатки"}}) {
        TXRItemPtr item = reports.AddNew(1, QString());
        item->Alias = alias;
        item->Description = name;
        item->SourceKind = 0;
        item->SourceTable = "GOODS";
    }
    TListReports dialog("R1", "GOODS", "GOODS_TF", reports, {});
    dialog.show();
    // One assigned report gives two lines: R1 itself and the placeholder that ends the list.
    EXPECT_EQ(dialog.lvDefined->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.tvForms->topLevelItemCount(), 1);
    SaveScreenshot(&dialog, "tfedit_report_list");
}

namespace {
// Always chooses the named table.
struct TChooseTable : ITableChoosers {
    // Set by the test before the chooser is used. SelectTable looks it up in the manager the
    // caller passes, so the answer comes from the window's own catalogue.
    QString alias;
    bool SelectTableType(QObject*, QString&) override { return false; }
    TTblItemPtr SelectTable(TTblMan& man, QObject*, const QString&, const QString&) override
    {
        return man.FindItem(alias);
    }
    QString TableTypeCaption(const QString&, bool& known) override
    {
        // Tells the caller that the type has no known caption; the empty string returned is not
        // meant for display.
        known = false;
        return QString();
    }
};
} // namespace

TEST_F(TfEditFormTest, ChoosingATableKeepsAnExistingAliasAndNamesANewForm)
{
    TBoxRecorder boxes;
    TChooseTable chooser;
    chooser.alias = "GOODS";
    TService<ITableChoosers>::Register(&chooser);

    TTfInfo info;
    auto form = Open(info);
    form->TblAliasBtn->click();
    // The chosen table is called GOODS, but the form already has an alias and must not be renamed
    // after the table.
    EXPECT_EQ(form->TfAliasEdit->text(), "GOODS_TF");
    EXPECT_TRUE(form->SaveBtn->isEnabled());

    // A new description: OK checks and saves it under the table's alias.
    TTfItemPtr item = man.GetItems().AddItem(QString());
    TTfInfo fresh;
    fresh.Clear();
    fresh.SetNew(true);
    // Ties the description to the entry just added to the catalogue. Saving has to clear that
    // entry's New mark and give it the alias, which the end of the test checks.
    fresh.Item = item;
    TTfEditForm newForm(man, fresh, false);
    newForm.show();
    QApplication::processEvents();
    // A new description can be saved before anything is typed, unlike an existing one.
    EXPECT_TRUE(newForm.SaveBtn->isEnabled());
    // The alias is still empty, so OK is refused and the window stays open for the table to be
    // chosen.
    newForm.OkBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Не задан псевдоним табличной формы.");
    newForm.TblAliasBtn->click();
    // Both edits were empty, so the alias is taken from the table's alias and the title from its
    // caption.
    EXPECT_EQ(newForm.TfAliasEdit->text(), "GOODS");
    EXPECT_EQ(newForm.TfTitleEdit->text(), "Товары");
    newForm.OkBtn->click();
    EXPECT_EQ(newForm.result(), QDialog::Accepted);
    EXPECT_FALSE(item->New);
    EXPECT_EQ(item->Alias, "GOODS");
    // The chooser is a local object registered by its address, so the registration has to go
    // before the object does.
    TService<ITableChoosers>::Register(nullptr);
}

namespace {
// The description of a base with the stored caption and the last change
// (who and when) of every form's PROPERTY collection left out.
QStringList DescribeWithoutChangeMarks(const QString& path)
{
    TConfigBase base;
    // A base that does not open gives one marker line, which cannot be mistaken for the
    // description of a filled base.
    if (!base.OpenReadOnly(true, path, false, QString(), 0))
        return {"<not opened>"};
    QStringList lines = DescribeBase(base);
    base.Close();
    QStringList kept;
    // Holds the latest COLL or PART heading, so that each line below it can be judged by the
    // collection it stands in.
    QString collection;
    for (const QString& line : lines) {
        // Headings and numbers are read from the trimmed text, while the indentation is tested on
        // the untouched line.
        const QString text = line.trimmed();
        if (text.startsWith("COLL ") || text.startsWith("PART "))
            collection = text;
        // Takes what stands before the first colon: "103: x" gives 103. A line that does not begin
        // with a number gives 0, which matches none of the numbers left out.
        const int number = text.section(':', 0, 0).toInt();
        // Exactly four leading spaces select the entries of the collection itself. A line numbered
        // 1 that is indented by five or more belongs to something nested and is kept, as is a 1
        // under any other heading.
        if (collection == "COLL PROPERTY" && line.startsWith("    ") && !line.startsWith("     ") &&
            (number == 1 || number == 103 || number == 104))
            continue;
        kept << line;
    }
    return kept;
}
} // namespace

TEST_F(TfEditFormTest, ASaveKeepsEveryOtherPartByteForByte)
{
    {
        // One base object writes both files in turn, first the table to the table file and then
        // the form to the form file, and is closed between them.
        TConfigBase base;
        ASSERT_TRUE(base.Open(tblDat, false, QString(), 0));
        TTblInfo zakaz;
        zakaz.Alias = zakaz.TableName = "ZAKAZ";
        zakaz.Caption = "Заказы";
        for (auto [name, type] : {std::pair{"ID", 1}, {"NAME", 1}, {"NOTE", 1}, {"DATE_D", 2}, {"ORG", 1},
                                  {"YEAR", 1}, {"SUMMA", 0}, {"KOD", 1}}) {
            TTblField* f = zakaz.Fields.Add();
            f->FieldName = f->Alias = name;
            f->FieldType = static_cast<uint8_t>(type);
            f->Length = 10;
        }
        // The form filled in below is bound to this table, so the table has to be stored with the
        // fields that the form names.
        zakaz.WriteParts(base, -1, false);
        TTfInfo full;
        FillForm(full);
        // Settings of this editor's own pages as it stores them: a prefix
        // check keeps one key field; a field column keeps no formula.
        full.Restrict.CheckPrefix = false;
        full.Columns.GetItem(0)->Formula.clear();
        // The shown tree passes the tree check that a save runs.
        TTreeInfoItem* tree = full.Trees.GetItem(0);
        tree->CodeField = "ID";
        tree->GroupRefField = "ORG";
        tree->NameField = "NAME";
        base.Close();
        ASSERT_TRUE(base.Open(dat, false, QString(), 0));
        full.WriteParts(base, -1, false);
        // Closed before the managers and the description read the same file.
        base.Close();
    }
    // Both managers read their files again after the writing above; ZAKAZ and ZAKAZ_TF were not
    // there before it.
    tblMan.SetDatFiles({{tblDat, 50}});
    man.LoadCatalog();
    const QStringList before = DescribeWithoutChangeMarks(dat);

    TBoxRecorder boxes;
    TTfInfo info;
    info.Item = man.FindItem("ZAKAZ_TF");
    // The description holds its catalogue item weakly, so it has to be locked for each use, and an
    // empty lock here means the form was not found.
    ASSERT_TRUE(info.Item.lock());
    man.LoadTfInfoFromItem(info.Item.lock(), info, false, true, false);
    // Marks the description as an existing one, so Save depends on a change.
    info.SetNew(false);
    TTfEditForm form(man, info, false);
    form.show();
    QApplication::processEvents();
    // Every page is shown once before saving, so a page that altered its values merely by being
    // visited would show up in the comparison.
    for (int page = 0; page < form.TfPage->count(); ++page)
        form.TfPage->setCurrentIndex(page);
    form.TfPage->setCurrentIndex(0);
    form.TfTitleEdit->setText("Заказы покупателей");
    form.SaveBtn->click();
    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text.toStdString());
    // A disabled Save shows that the save went through. Without that, the file would match simply
    // because it was never written.
    ASSERT_FALSE(form.SaveBtn->isEnabled());
    const QStringList after = DescribeWithoutChangeMarks(dat);
    // Joined into one text, so that a failure shows the differing lines in their context.
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    TTfInfo saved;
    man.LoadTfInfo("ZAKAZ_TF", saved, false, true, false);
    // The caption is left out of the comparison, so the one intended change is checked here.
    EXPECT_EQ(saved.Caption, "Заказы покупателей");
}

TEST_F(TfEditFormTest, ScreenAndPrintFormsThroughTheirChoosers)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    // A cancelled chooser changes nothing and marks nothing.
    QString screenAsked;
    // The hook captures this by reference, so one hook plays the cancelled chooser first and the
    // accepting one later.
    bool screenAnswer = false;
    TFunctionHook<ITfScreenFormChooser> screen([&](QString& name) {
        screenAsked = name;
        // The name is changed even when the answer is false. The window must therefore go by the
        // result and drop the changed name after a cancel.
        name = "SF_NEW";
        return screenAnswer;
    });
    TFunctionHook<ITfPrintFormsChooser> print([&](QString& list, const TTfInfoBase& of, const QString& caption) {
        // The hook also checks what the window hands over: the description being edited and no
        // caption of its own.
        EXPECT_EQ(of.Alias, "GOODS_TF");
        EXPECT_TRUE(caption.isEmpty());
        list = "PF1;PF2";
        return true;
    });
    // The scopes are declared after the hooks, so they are destroyed first and no registration
    // outlives the object it points to.
    TServiceScope<ITfScreenFormChooser> screenScope(&screen);
    TServiceScope<ITfPrintFormsChooser> printScope(&print);
    form->ScrFormBtn->click();
    EXPECT_EQ(screenAsked, "");
    EXPECT_EQ(info.ScreenForms, "");
    EXPECT_FALSE(form->SaveBtn->isEnabled());
    screenAnswer = true;
    form->ScrFormBtn->click();
    // The answer goes into the description at once, without waiting for Save.
    EXPECT_EQ(info.ScreenForms, "SF_NEW");
    form->PrtFormBtn->click();
    EXPECT_EQ(info.PrintForms, "PF1;PF2");
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(TfEditFormTest, TheFormWindowHearsOfAChangeOnlyWhenOneWasStored)
{
    TBoxRecorder boxes;
    // Drops whatever an earlier test left in the global manager, which is used here in place of
    // the fixture's own because the editor is reached as a service.
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(dat, 50);
    // The manager only borrows the fixture's tables, which is why it is freed again at the end of
    // the test.
    GlobalTfMan().Tables = &tblMan;
    GlobalTfMan().LoadCatalog();
    RegisterTfEditWindow();
    const TTfItemPtr item = GlobalTfMan().FindItem("GOODS_TF");
    ASSERT_TRUE(item);

    // The handler has to be set before the call, because Call returns only after the modal window
    // has ended.
    OnModal<TTfEditForm>([](TTfEditForm* f) { f->OkBtn->click(); });
    EXPECT_FALSE(TService<ITfFormEditor>::Get().Call(nullptr, item)) << "OK on an unchanged description";

    OnModal<TTfEditForm>([](TTfEditForm* f) {
        f->TfTitleEdit->setText("Товары склада");
        f->OkBtn->click();
    });
    EXPECT_TRUE(TService<ITfFormEditor>::Get().Call(nullptr, item)) << "OK after a change saves it";

    // Stored with "Сохранить", then left with "Отменить": still a change.
    OnModal<TTfEditForm>([](TTfEditForm* f) {
        // Save stores the title, so Cancel finds nothing pending and asks nothing. The result must
        // still be true, because it reports a store and not the button that closed the window.
        f->TfTitleEdit->setText("Товары");
        f->SaveBtn->click();
        f->CancelBtn->click();
    });
    EXPECT_TRUE(TService<ITfFormEditor>::Get().Call(nullptr, item));
    EXPECT_TRUE(boxes.Boxes.empty());
    // The window service is released before the global manager that it was used with.
    ReleaseTfEditWindow();
    FreeGlobalTfMan();
}

// "Проверить" of a calculated column knows the form's computed columns
// unless the form is in the compatibility mode; the verify expression knows
// only the table's fields.
TEST_F(TfEditFormTest, FormulasKnowTheFormsColumnsOutsideTheCompatibilityMode)
{
    // The check buttons need the compiler that this registers; the release at the end is its
    // counterpart.
    RegisterDataSetFormulas();
    TBoxRecorder boxes;
    TTfInfo info;
    info.Item = man.FindItem("GOODS_TF");
    man.LoadTfInfoFromItem(info.Item.lock(), info, false, true, false);
    info.SetNew(false);
    TTfColumn* margin = info.Columns.Add();
    margin->ColumnKind = 1;
    margin->CalcName = "MARGIN";
    // A computed column named MARGIN. The cases use that name in another column's formula, which
    // can only compile if the form's columns are known.
    margin->Formula = "PRICE/10";
    margin->Caption = "Наценка";
    TTfColumn* supplier = info.Columns.Add();
    supplier->ColumnKind = 2;
    supplier->CalcName = "SUPPLIER";
    supplier->LookupTable = "GOODS";
    supplier->LookupResultField = "NAME";
    // The lookup goes by KOD on both sides, from GOODS back into GOODS, and its result is NAME.
    supplier->KeyFields = supplier->LookupKeyFields = "KOD";
    supplier->Caption = "Поставщик";
    TTfColumn* calc = info.Columns.Add();
    calc->ColumnKind = 1;
    calc->Caption = "Расчёт";
    // A placeholder formula that compiles; each case types its own formula over it.
    calc->Formula = "1";

    struct Case {
        bool compat;
        const char* formula;
        const char* box; // the first words of the box shown
        int type;        // the result type then selected, -1 unchanged
    } cases[] = {
        {false, "PRICE + MARGIN", "Ошибок нет", 0},
        {false, "SUPPLIER", "Ошибок нет", 1},
        {true, "PRICE + MARGIN", "Сообщение:", -1},
        {true, "PRICE*2", "Ошибок нет", 0},
    };
    for (const Case& c : cases) {
        // The cases share one description, so the mode is set before each window is built from it.
        info.LookupCompat = c.compat;
        TTfEditForm form(man, info, false);
        form.show();
        QApplication::processEvents();
        form.TfPage->setCurrentIndex(1);
        // Row 4 is the column added last: two come from the file, then MARGIN, SUPPLIER and this
        // one.
        form.ColumnList->setCurrentRow(4);
        ASSERT_EQ(form.ColNameEdit->text(), "Расчёт");
        // The type is preset to 2, which no case yields, so a change is visible. "PRICE + MARGIN"
        // must turn it to 0 outside the compatibility mode, while in that mode the failed check
        // must leave it at 2.
        SetCombo(form.FldCalcTypeCmb, 2);
        form.FldCalcExprEdit->setText(c.formula);
        boxes.Boxes.clear();
        form.FldCalcExprCheckBtn->click();
        ASSERT_EQ(boxes.Boxes.size(), 1u) << c.formula;
        EXPECT_TRUE(boxes.Boxes[0].text.startsWith(c.box)) << c.formula << ": " << boxes.Boxes[0].text.toStdString();
        // A case type of -1 stands for the preset 2.
        EXPECT_EQ(form.FldCalcTypeCmb->currentData().toInt(), c.type < 0 ? 2 : c.type) << c.formula;

        // The verify expression of a column: the table's fields only.
        if (c.compat)
            continue;
        // Leaves the calculated column for a field column; the name is asserted so that the
        // expression is not typed into the wrong one.
        form.ColumnList->setCurrentRow(0);
        ASSERT_EQ(form.ColNameEdit->text(), "Код");
        // Ticking the box is what enables the check button for the expression.
        form.ColVerifyExprChkBx->click();
        ASSERT_TRUE(form.ColVerifyExprCheckBtn->isEnabled());
        // The same MARGIN that compiled in a column formula a moment ago must fail here.
        form.ColVerifyExprEdit->setText("MARGIN > 0");
        boxes.Boxes.clear();
        form.ColVerifyExprCheckBtn->click();
        ASSERT_FALSE(boxes.Boxes.empty());
        EXPECT_TRUE(boxes.Boxes[0].text.startsWith("Сообщение:")) << boxes.Boxes[0].text.toStdString();
        form.CancelBtn->click();
    }
    ReleaseDataSetFormulas();
}

// Read-only: every page and column sub-page pictured and browsed without
// checks; F1 opens the help at the page's context.
TEST_F(TfEditFormTest, ReadOnlyPagesAndTheirHelp)
{
    TBoxRecorder boxes;
    TFrameworkHelpFile help;
    // The contexts opened since the last look.
    const auto contexts = [&help] {
        // Collects the context numbers in the order of the calls and checks on the way that each
        // is a context call to the expected help file.
        QList<qint64> opened;
        for (const THelpCall& call : help.Calls) {
            EXPECT_EQ(call.Command, HH_HELP_CONTEXT);
            EXPECT_EQ(QFileInfo(call.Path).fileName(), "Talvek2.chm");
            opened << call.Data;
        }
        help.Calls.clear();
        return opened;
    };

    TTfInfo info;
    auto form = Open(info, true);
    // A subPage of -1 marks a page without column sub-pages. Sub-pages 0 and 4 share context 19,
    // while 1, 2 and 3 have their own.
    const struct {
        int page, subPage;
        const char* shot;
        qint64 context;
    } cases[] = {
        {0, -1, "tfedit_ro_general", 18},     {1, 0, "tfedit_ro_columns", 19},
        {1, 1, "tfedit_ro_columns_look", 20}, {1, 2, "tfedit_ro_columns_validity", 21},
        {1, 3, "tfedit_ro_columns_link", 22}, {1, 4, "tfedit_ro_columns_special", 19},
        {2, -1, "tfedit_ro_conditions", 23},  {3, -1, "tfedit_ro_orders", 24},
        {4, -1, "tfedit_ro_totals", 25},      {5, -1, "tfedit_ro_tools", 44},
        {6, -1, "tfedit_ro_trees", 46},
    };
    for (const auto& c : cases) {
        form->TfPage->setCurrentIndex(c.page);
        if (c.subPage >= 0)
            form->ColumnPage->setCurrentIndex(c.subPage);
        EXPECT_EQ(form->TfPage->currentIndex(), c.page);
        // Forgets calls made before the key press, so exactly one context is expected from F1.
        help.Calls.clear();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the call is already recorded on the
        // next line.
        QCoreApplication::sendEvent(form.get(), &f1);
        EXPECT_EQ(contexts(), QList<qint64>{c.context}) << c.shot;
        SaveScreenshot(form.get(), c.shot);
    }
    help.Calls.clear();
    form->HelpBtn->click();
    // The loop ended on page 6, so the button opens that page's context.
    EXPECT_EQ(contexts(), QList<qint64>{46});
    // Read-only: the right button opens no chooser.
    emit form->TblAliasEdit->customContextMenuRequested({});
    EXPECT_TRUE(boxes.Boxes.empty());
}

// The right button on the table edit opens the table chooser as its button does.
TEST_F(TfEditFormTest, TheRightButtonOpensTheTableChooser)
{
    TBoxRecorder boxes;
    struct TCountingChooser : ITableChoosers {
        // Counts the runs, so the test can tell a chooser that was opened and cancelled from one
        // that never opened.
        int runs = 0;
        bool SelectTableType(QObject*, QString&) override { return false; }
        TTblItemPtr SelectTable(TTblMan&, QObject*, const QString& excluded, const QString& current) override
        {
            ++runs;
            EXPECT_TRUE(excluded.isEmpty());
            // The window passes the bare alias, although its edit shows the alias together with
            // the caption.
            EXPECT_EQ(current, "GOODS");
            // No item means nothing was chosen; the edit and the Save button must then stay as
            // they were.
            return nullptr;
        }
        QString TableTypeCaption(const QString&, bool& known) override
        {
            known = false;
            return QString();
        }
    } chooser;
    TServiceScope<ITableChoosers> scope(&chooser);
    TTfInfo info;
    auto form = Open(info);
    // The signal is emitted directly, in place of a real right click; the position does not matter
    // to the test.
    emit form->TblAliasEdit->customContextMenuRequested({});
    EXPECT_EQ(chooser.runs, 1);
    EXPECT_EQ(form->TblAliasEdit->text(), "GOODS - [Товары]");
    EXPECT_FALSE(form->SaveBtn->isEnabled()) << "nothing chosen: nothing changed";
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Property 105 is "load all fields": its check box shows the inverse, and a
// click writes the inverse back at once.
TEST_F(TfEditFormTest, TheLoadAllFieldsBoxShowsTheInverse)
{
    for (bool loadAll : {true, false}) {
        TTfInfo info;
        auto form = Open(info);
        // Set after the window was opened, so the pages have to be loaded again for the box to
        // follow.
        info.LoadAllFields = loadAll;
        form->LoadPages();
        // With true the box starts unticked, and the click ticks it and writes false. With false
        // it is the other way round.
        EXPECT_EQ(form->cbNoLoadAllFields->isChecked(), !loadAll);
        form->cbNoLoadAllFields->click();
        EXPECT_EQ(info.LoadAllFields, loadAll ? false : true);
        EXPECT_TRUE(form->SaveBtn->isEnabled());
        // Storing the pages reads the box again and must arrive at the same value, not invert it a
        // second time.
        form->StorePages();
        EXPECT_EQ(info.LoadAllFields, !loadAll);
    }
    TTfInfo fresh;
    fresh.Clear();
    TTfEditForm form(man, fresh, false);
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.cbNoLoadAllFields->isChecked()) << "a new description loads every field";
    EXPECT_TRUE(form.cbLookupCompatibility->isChecked());
}

// "Шаблоны отчетов" keeps its place, size and column widths between runs.
TEST_F(TfEditFormTest, TheReportListKeepsItsPlacement)
{
    // Settings go to a temporary folder before the first dialog is made, so it finds no stored
    // widths and starts from its defaults.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TRepCollect reports;
    {
        TListReports dialog("", "GOODS", "GOODS_TF", reports, {});
        EXPECT_EQ(dialog.tvForms->columnWidth(0), 95);
        dialog.show();
        dialog.setGeometry(40, 50, 700, 400);
        dialog.tvForms->setColumnWidth(0, 120);
        dialog.lvDefined->setColumnWidth(0, 80);
        // Leaving without accepting must keep the placement too. The block then ends, so the first
        // dialog is gone before the second is built.
        dialog.reject();
    }
    TListReports again("", "GOODS", "GOODS_TF", reports, {});
    EXPECT_EQ(again.size(), QSize(700, 400));
    EXPECT_EQ(again.tvForms->columnWidth(0), 120);
    EXPECT_EQ(again.lvDefined->columnWidth(0), 80);
}

// "Бизнес-процедура" opens the program's procedure chooser: the chosen
// procedure goes before the focused assigned line with its description; the
// same procedure again, in any letter case, is refused with a message.
TEST_F(TfEditFormTest, TheReportListAddsTheChosenProcedureOnce)
{
    TBoxRecorder boxes;
    const QString bpDat = MakeDat("BP.DAT", "BP", 50);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(bpDat, false, QString(), 0));
        for (auto [group, alias, caption] : {std::tuple{"Склад", "Приход", "Поступление на склад"},
                                             std::tuple{"Основная", "Печать", "Печать документов"}}) {
            TBPInfo info;
            info.Group = group;
            info.Alias = alias;
            info.Caption = caption;
            info.SaveToBase(base);
        }
        // The base is closed before the procedure manager reads the file.
        base.Close();
    }
    GlobalBPMan().AddDatFile(bpDat, 50);
    GlobalBPMan().Refresh();
    RegisterProcedureWindows();
    // A guard, so that the windows and the manager are released even when an assertion leaves the
    // test early.
    const auto release = qScopeGuard([] {
        ReleaseProcedureWindows();
        DoneBPMan();
    });
    QStringList chooserRows;
    QString choose = "Склад.Приход";
    // Stands in for running modal dialogs: the procedure chooser is answered by this code, any
    // other dialog runs as usual.
    TModalPresenterScope presenter([&](QDialog& d) {
        auto* chooser = dynamic_cast<TSelBPForm*>(&d);
        if (!chooser)
            return d.exec();
        chooser->show();
        QApplication::processEvents();
        chooserRows.clear();
        for (int i = 0; i < chooser->ListBox->count(); ++i) {
            chooserRows << chooser->ListBox->item(i)->text();
            // Row i of the list box is taken to be row i of the chooser's model, so the alias is
            // sought in the model and the row selected in the list.
            if (chooser->Chooser.Rows()[size_t(i)].Info->GetFullAlias() == choose)
                chooser->ListBox->setCurrentRow(i);
        }
        // The handler is called directly, and its outcome is read from result() because no modal
        // loop ran.
        chooser->OkBtnClick();
        return chooser->result();
    });

    TRepCollect reports;
    TXRItemPtr item = reports.AddNew(1, QString());
    item->Alias = "R1";
    item->Description = "Прайс";
    item->SourceKind = 0;
    item->SourceTable = "GOODS";
    // The lookup the dialog uses to turn an alias into its stored spelling and description. For an
    // unknown procedure it returns false and leaves both outputs untouched.
    const auto procedures = [](const QString& fullAlias, QString* canonical, QString* description) {
        std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(fullAlias);
        if (!info)
            return false;
        *canonical = info->GetFullAlias();
        *description = info->Caption;
        return true;
    };
    {
        TListReports dialog("R1", "GOODS", "GOODS_TF", reports, procedures);
        dialog.show();
        // The placeholder has the focus: the procedure goes to the end.
        dialog.lvDefined->setCurrentItem(dialog.lvDefined->topLevelItem(1));
        dialog.BPButton->click();
        EXPECT_EQ(chooserRows.size(), 2);
        // Two lines become three: R1, the procedure, and the placeholder still at the end.
        ASSERT_EQ(dialog.lvDefined->topLevelItemCount(), 3);
        EXPECT_EQ(dialog.lvDefined->topLevelItem(1)->text(0), "Склад.Приход");
        EXPECT_EQ(dialog.lvDefined->topLevelItem(1)->text(1), "Поступление на склад");
        // A procedure of the default group, before the focused first line.
        choose = "Печать";
        dialog.lvDefined->setCurrentItem(dialog.lvDefined->topLevelItem(0));
        dialog.BPButton->click();
        ASSERT_EQ(dialog.lvDefined->topLevelItemCount(), 4);
        // The alias has no group before it, since this procedure is in the default group; the
        // other one is listed as group, point and alias.
        EXPECT_EQ(dialog.lvDefined->topLevelItem(0)->text(0), "Печать");
        EXPECT_TRUE(boxes.Boxes.empty());
        SaveScreenshot(&dialog, "tfedit_report_list_procedures");

        choose = "Склад.Приход";
        dialog.BPButton->click();
        // The second request adds no line and raises one message instead.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Процедура с псевдонимом Склад.Приход уже есть в списке");
        EXPECT_EQ(boxes.Boxes[0].caption, "Шаблоны отчетов");
        EXPECT_EQ(dialog.lvDefined->topLevelItemCount(), 4);
        // In the stored text the lines are joined by semicolons, a procedure carries a leading @,
        // and the placeholder is left out. It grew from R1 to R1;@Склад.Приход, and then @Печать
        // went in front.
        EXPECT_EQ(dialog.Model.ListText(), "@Печать;R1;@Склад.Приход");
    }
}

// Deleting columns: the last of several leaves the new last one selected;
// the only one switches the sub-page back and every column control off.
TEST_F(TfEditFormTest, DeletingColumnsDownToNone)
{
    TBoxRecorder boxes(IDYES);
    TTfInfo info;
    auto form = Open(info);
    form->TfPage->setCurrentIndex(1);
    form->ColumnList->setCurrentRow(1);
    // A sub-page other than the first is opened here, so that its return to 0 can be seen once no
    // column is left.
    form->ColumnPage->setCurrentIndex(2);
    form->DelColBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // The box carries the question in its caption and the name of the column in its text.
    EXPECT_EQ(boxes.Boxes[0].caption, "Удалить колонку?");
    EXPECT_EQ(boxes.Boxes[0].text, "Название");
    EXPECT_EQ(form->ColumnList->count(), 1);
    // Row 1 was deleted, so the selection falls back to row 0 and the edits must show that column.
    EXPECT_EQ(form->ColumnList->currentRow(), 0);
    EXPECT_EQ(form->ColNameEdit->text(), "Код");

    form->DelColBtn->click();
    EXPECT_EQ(form->ColumnList->count(), 0);
    EXPECT_EQ(form->ColumnPage->currentIndex(), 0);
    // The controls share only the QWidget base, so the list names that type; the class name in the
    // message tells which kind of control stayed on.
    for (QWidget* w : std::initializer_list<QWidget*>{form->ColNameEdit, form->KindBtn[0], form->ColFieldNameCmb,
                                                      form->DelColBtn, form->DelAllColBtn, form->ColMovUpBtn,
                                                      form->ColMovDownBtn, form->FixedColEdit})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_EQ(form->FixedColEdit->value(), 0);
    // Adding must stay possible, as it is the way out of an empty list.
    EXPECT_TRUE(form->NewColBtn->isEnabled());
    EXPECT_TRUE(form->AddAllColBtn->isEnabled());
    // Storing with no current column must work and leave an empty list with no fixed columns.
    form->StorePages();
    EXPECT_EQ(info.Columns.Count(), 0);
    EXPECT_EQ(info.FixedColumns, 0);
}
