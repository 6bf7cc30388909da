// "Связь со справочником" of the table-form editor over a TBLMAN.DAT, a
// TFMAN.DAT and a "queries.dat" made here: the link per source and back,
// the query's parameter values through "Параметры запроса" (only OK gives
// them back), value-import variants with the group chooser, linked fields,
// the lookup-table column's box; each page pictured.
#include "../Screenshots.h"
#include "../commonwin/WindowTestUtils.h"
#include "../tableforms/TfManFixture.h"

#include "commonwin/ValListForm.h"
#include "evaluator/DataSetFormulas.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "queries/TfQueryUtils.h"
#include "querieswin/AskQueryParams.h"
#include "tableformswin/TableChoosers.h"
#include "tableformswin/TfEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

class TfEditLinkTest : public TfManTest {
protected:
    void SetUp() override
    {
        const QString tables = MakeDat("TBLMAN.DAT", "TB", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(tables, false, QString(), 0));
            WriteTable(base, "GOODS", "Товары", {"KOD", "NAME", "PRICE", "UNIT"});
            WriteTable(base, "UNITS", "Единицы", {"KOD", "NAME"});
            base.Close();
        }
        tblMan.SetDatFiles({{tables, 50}});
        man.Tables = &tblMan;
        dat = MakeDat("TFMAN.DAT", "TF", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(dat, false, QString(), 0));
            TTfInfo info;
            info.Alias = "GOODS_TF";
            info.Caption = "Товары";
            info.TblAlias = "GOODS";
            TTfColumn* unit = info.Columns.Add();
            unit->FieldName = "UNIT";
            unit->Caption = "Единица";
            unit->LookupLink = 3;
            unit->LookupGroup = 2;
            unit->LookupForm = "UNITS_TF";
            unit->LookupField = "KOD";
            unit->LookupRestrict = "1";
            TTfColumn* name = info.Columns.Add();
            name->FieldName = "NAME";
            name->Caption = "Название";
            name->LookupLink = 1;
            name->LookupGroup = 2;
            name->LookupForm = "UNITS_TF";
            name->LookupField = "NAME";
            TTfColumn* price = info.Columns.Add();
            price->FieldName = "PRICE";
            price->Caption = "Цена";
            TImportedLookup* imp = price->ImportedLookups.Add();
            imp->GroupNo = 2;
            imp->Form = "UNITS_TF";
            imp->Field = "KOD";
            TTfColumn* lookup = info.Columns.Add();
            lookup->ColumnKind = 2;
            lookup->Caption = "Ед. по таблице";
            lookup->CalcName = "X_UNIT";
            lookup->LookupTable = "UNITS";
            lookup->KeyFields = "UNIT";
            lookup->LookupKeyFields = "KOD";
            lookup->LookupResultField = "NAME";
            lookup->ReadOnly = true;
            info.WriteParts(base, -1, false);
            for (auto [alias, caption, table] : {std::tuple{"UNITS_TF", "Единицы", "UNITS"},
                                                 std::tuple{"UNITS_ALL", "Все единицы", "UNITS"},
                                                 std::tuple{"OTHER_TF", "Другая", "GOODS"}}) {
                TTfInfo f;
                f.Alias = alias;
                f.Caption = caption;
                f.TblAlias = table;
                f.CanLookup = 1;
                f.WriteParts(base, -1, false);
            }
            base.Close();
        }
        man.AddDatFile(dat, 50);
        man.LoadCatalog();

        queryFolder.QueryDatFolder = dir.path() + u'/';
        TConfigBase base;
        ASSERT_TRUE(base.Create(Path("queries.dat"), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        TQueryInfo q;
        q.Group = "Склад";
        q.Alias = "Q1";
        q.Caption = "Остатки";
        q.ReferenceBook = true;
        q.SQL = "SELECT ID FROM T WHERE ID > :KOD AND N = :NAME %M1";
        for (auto [pname, type] : {std::pair{"KOD", 0}, {"NAME", 1}}) {
            TQueryParam* p = q.Params.Add();
            p->Name = pname;
            p->Type = int8_t(type);
        }
        q.MacroParams.Add()->Description = "M1";
        TFieldDesc* f = q.Fields.Add();
        f->Name = "ID";
        f->Description = "Код";
        q.SaveToBase(base);
        base.Close();
        GlobalQueryMan().Reload();
        RegisterTfQueryUtils();
        RegisterValListWindow();
        RegisterDataSetFormulas();
    }
    void TearDown() override
    {
        ReleaseDataSetFormulas();
        ReleaseValListWindow();
        ReleaseTfQueryUtils();
        DoneQueryMan();
    }
    static void WriteTable(TConfigBase& base, const QString& alias, const QString& caption, const QStringList& fields)
    {
        TTblInfo t;
        t.Alias = t.TableName = alias;
        t.Caption = caption;
        for (const QString& name : fields) {
            TTblField* f = t.Fields.Add();
            f->FieldName = f->Alias = name;
            f->Caption = "Поле " + name;
            f->FieldType = 1;
            f->Length = 10;
        }
        t.WriteParts(base, -1, false);
    }

    std::unique_ptr<TTfEditForm> Open()
    {
        info.Item = man.FindItem("GOODS_TF");
        man.LoadTfInfoFromItem(man.FindItem("GOODS_TF"), info, false, true, false);
        info.SetNew(false);
        auto form = std::make_unique<TTfEditForm>(man, info, false);
        form->resize(1000, 640);
        form->show();
        QApplication::processEvents();
        form->TfPage->setCurrentWidget(form->ColumnSheet);
        return form;
    }
    void ShowLink(TTfEditForm& form, int row, int subPage = 0)
    {
        form.ColumnList->setCurrentRow(row);
        form.ColumnPage->setCurrentIndex(3);
        form.LinkPages->setCurrentIndex(subPage);
        QApplication::processEvents();
    }
    std::unique_ptr<TTfInfo> Stored()
    {
        TTfMan fresh;
        fresh.Tables = &tblMan;
        fresh.AddDatFile(dat, 50);
        fresh.LoadCatalog();
        auto out = std::make_unique<TTfInfo>();
        fresh.LoadTfInfo("GOODS_TF", *out, false, false, false);
        return out;
    }

    QString dat;
    TTfInfo info;
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryScope{&queryFolder};
};

TEST_F(TfEditLinkTest, EachSourceShownSwitchedBackAndStored)
{
    TBoxRecorder boxes;
    auto form = Open();
    ShowLink(*form, 0);
    EXPECT_TRUE(form->TFormRBtn->isChecked());
    EXPECT_EQ(form->LinkTfEdit->text(), "UNITS_TF - [Единицы]");
    EXPECT_EQ(form->LinkFieldEdit->text(), "KOD - [Поле KOD]");
    EXPECT_EQ(form->LookupGroupNoEdit->text(), "2");
    EXPECT_EQ(form->LinkTypeCmb->currentText(), "строгий контроль");
    EXPECT_TRUE(form->LookupRestrictValidateChkBx->isVisible());
    SaveScreenshot(form.get(), "tfedit_link_tableform");

    form->ReeRBtn->click();
    EXPECT_TRUE(form->LinkFieldReeEdit->isVisible());
    EXPECT_FALSE(form->LinkTfEdit->isVisible());
    EXPECT_EQ(form->FldLookupOptPage->tabText(0), "Выражение для типа документа");
    form->LinkFieldReeEdit->setText("DOC@PARTNER");
    emit form->LinkFieldReeEdit->textEdited("DOC@PARTNER");
    EXPECT_EQ(form->LinkTypeCmb->count(), 3);
    EXPECT_EQ(form->LinkTypeCmb->currentText(), "допустим подбор по справочнику");
    SaveScreenshot(form.get(), "tfedit_link_register");

    form->ChooseQueryName = [](QWidget*) { return QStringLiteral("Склад.Q1"); };
    form->QFormRBtn->click();
    EXPECT_FALSE(form->FldLookupOptPage->isVisible());
    EXPECT_TRUE(form->QueryParamsBox->isVisible());
    form->LinkTfBtn->click();
    EXPECT_EQ(form->LinkTfEdit->text(), "Склад.Q1 - [Остатки]");
    EXPECT_EQ(form->QFormParamsCountLabel->text(), "Кол-во параметров в запросе            -  2");
    EXPECT_EQ(form->QFormMParamsCountLabel->text(), "Кол-во макропараметров в запросе -  1");
    EXPECT_TRUE(form->QParamsEditBitBtn->isEnabled());
    EXPECT_TRUE(form->MacroParamsBitBtn->isEnabled());
    SaveScreenshot(form.get(), "tfedit_link_query");

    // "Параметры запроса": OK takes the values.
    OnModal<TfmAskQueryParams>([](TfmAskQueryParams* d) {
        SaveScreenshot(d, "tfedit_query_params");
        d->sgParams->item(0, 1)->setText("15");
        d->sgParams->item(1, 1)->setText("0");
        d->bnOk->click();
    });
    form->QParamsEditBitBtn->click();

    // Back to the table form: its texts come back.
    form->TFormRBtn->click();
    EXPECT_EQ(form->LinkTfEdit->text(), "UNITS_TF - [Единицы]");
    EXPECT_EQ(form->LookupRestrictExprEdit->text(), "1");
    form->QFormRBtn->click();
    EXPECT_EQ(form->LinkTfEdit->text(), "Склад.Q1 - [Остатки]");
    form->SaveBtn->click();
    ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].text.toStdString();
    const auto stored = Stored();
    const TTfColumn* unit = stored->Columns.GetItem(0);
    EXPECT_EQ(unit->LookupSource, 2);
    EXPECT_EQ(unit->LookupForm, "Склад.Q1");
    EXPECT_EQ(unit->LookupRestrict, "KOD\n15\nNAME\n \n");
    EXPECT_EQ(unit->LookupFilter, "M1\n \n");
}

TEST_F(TfEditLinkTest, ParameterDialogCancelAnswersAndHandsBackTheCopy)
{
    TBoxRecorder boxes;
    TQueryInfo q;
    GlobalQueryMan().LoadQuery("Склад.Q1", q);
    q.Params.GetItem(0)->Value = "5";
    TTblInfo table;
    tblMan.LoadTblInfo("GOODS", table, 0);
    // Cancel right away answers too and leaves the values as they were.
    OnModal<TfmAskQueryParams>([](TfmAskQueryParams* d) {
        d->sgParams->item(0, 1)->setText("7");
        d->bnCancel->click();
    });
    EXPECT_TRUE(AskQueryParams(q, table, true, true));
    EXPECT_EQ(q.Params.GetItem(0)->Value, "5");
    EXPECT_TRUE(boxes.Boxes.empty());

    // A refused OK keeps the dialog; Cancel then hands back what it had taken.
    OnModal<TfmAskQueryParams>([&boxes](TfmAskQueryParams* d) {
        EXPECT_EQ(d->lbType->text(), "числовой");
        EXPECT_EQ(d->lbName->text(), "KOD");
        EXPECT_EQ(d->sgParams->item(1, 1)->text(), "\"0\"");
        d->sgParams->item(0, 1)->setText("abc");
        d->bnOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(boxes.Boxes.empty());
        d->bnCancel->click();
    });
    EXPECT_TRUE(AskQueryParams(q, table, true, true));
    EXPECT_EQ(q.Params.GetItem(0)->Value, "abc");
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_EQ(boxes.Boxes.back().text, "Значение параметра KOD не соответствует его типу.");

    // Macro rows.
    OnModal<TfmAskQueryParams>([](TfmAskQueryParams* d) {
        EXPECT_EQ(d->lbType->text(), "макропараметр");
        EXPECT_EQ(d->sgParams->item(0, 0)->text(), "M1");
        d->sgParams->item(0, 1)->setText("ORDER BY 1");
        d->bnOk->click();
    });
    EXPECT_TRUE(AskQueryParams(q, table, false, true));
    EXPECT_EQ(q.MacroParams.GetItem(0)->Value, "ORDER BY 1");
}

// The column's query values may name the fields of the form's table; the
// conditions' additional lookup has no record of the table, so there the
// same formula is refused by the check.
TEST_F(TfEditLinkTest, OnlyTheColumnsQueryValuesNameTheTablesFields)
{
    TBoxRecorder boxes;
    auto form = Open();
    form->ChooseQueryName = [](QWidget*) { return QStringLiteral("Склад.Q1"); };
    QStringList checks;
    const auto checkField = [&](TfmAskQueryParams* d) {
        d->sgParams->setCurrentCell(1, 1);
        d->sgParams->item(1, 1)->setText("NAME");
        boxes.Boxes.clear();
        d->CheckBtn->click();
        checks << (boxes.Boxes.empty() ? QString() : boxes.Boxes.back().text.section(u'\n', 0, 0).left(11));
        d->bnCancel->click();
    };

    ShowLink(*form, 0);
    form->QFormRBtn->click();
    form->LinkTfBtn->click();
    OnModal<TfmAskQueryParams>(checkField);
    form->QParamsEditBitBtn->click();

    form->TfPage->setCurrentIndex(form->TfPage->indexOf(form->CondPage->parentWidget()));
    form->NewCondBtn->click();
    form->IsDopCallLookup->click();
    form->DopQFormRBtn->click();
    form->DopLinkTfBtn->click();
    ASSERT_TRUE(form->DopParamsBtn->isEnabled());
    OnModal<TfmAskQueryParams>(checkField);
    form->DopParamsBtn->click();

    EXPECT_EQ(checks, (QStringList{"Ошибок нет", "Сообщение: "}));
}

TEST_F(TfEditLinkTest, VariantsGroupChooserAndLinkedFields)
{
    TBoxRecorder boxes;
    auto form = Open();
    ShowLink(*form, 2, 1);
    ASSERT_EQ(form->ListImport->count(), 1);
    EXPECT_EQ(form->ListImport->item(0)->text(), "2 UNITS_TF.KOD");
    EXPECT_EQ(form->ImportTfEdit->text(), "UNITS_TF - [Единицы]");
    EXPECT_EQ(form->LabLookupSource->text(), "Табличная форма");
    form->btnAddImported->click();
    EXPECT_EQ(form->ListImport->count(), 2);
    EXPECT_EQ(form->ListImport->currentItem()->text(), "<новый>");
    EXPECT_EQ(form->ComboAbsent->currentText(), "Не изменять поле, зависимые без изменений");

    // The group chooser: one line per group; its picture; the line taken.
    OnModal<TValListChooserForm>([](TValListChooserForm* w) {
        SaveScreenshot(w, "tfedit_import_group_chooser");
        EXPECT_EQ(w->ListBox->topLevelItemCount(), 1);
        w->SelectRow(0);
        w->OkBtnClick();
    });
    form->btnImportGroup->click();
    EXPECT_EQ(form->ImportGroupNoEdit->text(), "2");
    EXPECT_EQ(form->ImportTfEdit->text(), "UNITS_TF - [Единицы]");
    form->ImportFieldEdit->setText("NAME - [Поле NAME]");
    SaveScreenshot(form.get(), "tfedit_link_import");

    ShowLink(*form, 0, 2);
    EXPECT_EQ(form->LabelMainField->text(), "Единица [UNIT], строгий контроль, группа 2, поле UNITS_TF.KOD");
    QStringList children;
    for (int i = 0; i < form->ListChildren->count(); ++i)
        children << form->ListChildren->item(i)->text();
    EXPECT_EQ(children, (QStringList{"Название [NAME] - UNITS_TF.NAME", "Цена [PRICE] - UNITS_TF.KOD"}));
    SaveScreenshot(form.get(), "tfedit_link_children");

    // The column group chooser: its picture; "[новая группа]" gives 3.
    ShowLink(*form, 1, 0);
    OnModal<TValListChooserForm>([](TValListChooserForm* w) {
        SaveScreenshot(w, "tfedit_column_group_chooser");
        EXPECT_EQ(w->ListBox->topLevelItemCount(), 3);
        w->SelectRow(2);
        w->OkBtnClick();
    });
    form->btnGroup->click();
    EXPECT_EQ(form->LookupGroupNoEdit->text(), "3");

    form->SaveBtn->click();
    ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].text.toStdString();
    const auto stored = Stored();
    const TTfColumn* price = stored->Columns.GetItem(2);
    ASSERT_EQ(price->ImportedLookups.Count(), 2);
    EXPECT_EQ(price->ImportedLookups.GetItem(1)->Form, "UNITS_TF");
    EXPECT_EQ(price->ImportedLookups.GetItem(1)->Field, "NAME");
    EXPECT_EQ(stored->Columns.GetItem(1)->LookupGroup, 3);
}

TEST_F(TfEditLinkTest, LookupTableColumnBox)
{
    TBoxRecorder boxes;
    auto form = Open();
    form->ColumnList->setCurrentRow(3);
    form->ColumnPage->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(form->LookupTblGroup->isVisible());
    EXPECT_EQ(form->LookupFieldTblEdit->text(), "UNITS - [Единицы]");
    EXPECT_EQ(AliasOfDisplayText(form->LookupResultFieldCmb->currentText()), "NAME");
    EXPECT_TRUE(form->cbLookupReadOnly->isChecked());
    SaveScreenshot(form.get(), "tfedit_lookup_column");

    // The card picker lists the lookup table's forms only.
    OnModal<TSelTfForm>([](TSelTfForm* picker) {
        EXPECT_EQ(picker->RowCount(), 2);
        EXPECT_TRUE(picker->windowTitle().endsWith(" для таблицы UNITS"));
        SaveScreenshot(picker, "tfedit_card_picker");
        picker->SelectRow(1);
        picker->OkBtnClick();
    });
    form->btnHyperLinkToCard->click();
    EXPECT_TRUE(form->edHyperLinkToCard->text().contains(" - ["));
    form->btnHyperLinkTFClear->click();
    EXPECT_TRUE(form->edHyperLinkToCard->text().isEmpty());

    // Editing allowed with the compatibility mode on and no link: both sentences.
    form->cbLookupCompatibility->setChecked(true);
    form->cbLookupReadOnly->click();
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_TRUE(boxes.Boxes.back().text.contains(".\n\nРедактирование этой колонки"));
    EXPECT_FALSE(form->cbLookupCompatibility->isChecked());
    EXPECT_FALSE(form->ReadOnlyChkBx->isChecked());

    // Its link page offers two types and no source buttons.
    ShowLink(*form, 3, 0);
    EXPECT_EQ(form->LinkTypeCmb->count(), 2);
    EXPECT_FALSE(form->ReeRBtn->isEnabled());
    SaveScreenshot(form.get(), "tfedit_lookup_column_link");
    form->SaveBtn->click();
    const auto stored = Stored();
    const TTfColumn* col = stored->Columns.GetItem(3);
    EXPECT_FALSE(col->ReadOnly);
    EXPECT_TRUE(col->HyperlinkForm.isEmpty());
    EXPECT_EQ(col->LookupTable, "UNITS");
    EXPECT_EQ(col->LookupResultField, "NAME");
}

TEST_F(TfEditLinkTest, QueryValueTextsOnlyALoadedDescriptionRewrites)
{
    struct Case {
        const char* name;
        QString form, params, macros;
        QString storedParams, storedMacros;
    } const cases[] = {
        {"loaded", "Склад.Q1", "KOD\n7\n", "M1\nX\n", "KOD\n7\nNAME\n \n", "M1\nX\n"},
        {"missing query keeps its texts", "Склад.NONE", "KOD\n7\n", "M1\nX\n", "KOD\n7\n", "M1\nX\n"},
        {"not pairs: nothing loads, the text stays", "Склад.Q1", "KOD\n7\nNAME\n", "M1\nX\n", "KOD\n7\nNAME\n",
         "M1\nX\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfLinkEditor ed(man, tblMan);
        TTfColumn col;
        col.FieldName = "UNIT";
        col.LookupLink = 1;
        col.LookupSource = 2;
        col.LookupForm = c.form;
        col.LookupRestrict = c.params;
        col.LookupFilter = c.macros;
        ed.ColumnSelected(&col);
        ed.StoreColumnLink(col, true, true);
        EXPECT_EQ(col.LookupForm, c.form);
        EXPECT_EQ(col.LookupRestrict, c.storedParams);
        EXPECT_EQ(col.LookupFilter, c.storedMacros);
    }
}

TEST_F(TfEditLinkTest, RightPressOpensTheCardPicker)
{
    TBoxRecorder boxes;
    auto form = Open();
    form->ColumnList->setCurrentRow(3);
    QApplication::processEvents();
    bool opened = false;
    OnModal<TSelTfForm>([&opened](TSelTfForm* picker) {
        opened = true;
        picker->reject();
    });
    emit form->edHyperLinkToCard->customContextMenuRequested(QPoint());
    EXPECT_TRUE(opened);
}

TEST_F(TfEditLinkTest, EachExpressionCheck)
{
    struct Case {
        const char* name;
        int source; // 0 table form, 2 query form
        QString form;
        int which; // 0 restriction, 1 filter, 2 server filter, 3 caption
        QString text;
        QString caption, message;
    } const cases[] = {
        {"restriction of a form: text", 0, "", 0, "'A'", "Проверка формулы", "Ошибок нет"},
        {"restriction of a form: a number", 0, "", 0, "1", "Ошибка", "Формула должна возвращать символьный тип."},
        {"restriction of a query: a number", 2, "", 0, "1", "Проверка формулы", "Ошибок нет"},
        {"filter without a form", 0, "", 1, "1=1", "Проверка формулы", "Сначала укажите табличную форму справочника"},
        {"filter of a missing form", 0, "NOFORM - [???]", 1, "1=1", "Проверка формулы",
         "Табличная форма справочника не найдена"},
        {"filter of a form: logical", 0, "UNITS_TF - [Единицы]", 1, "1=1", "Проверка формулы", "Ошибок нет"},
        {"filter of a form: a number", 0, "UNITS_TF - [Единицы]", 1, "1", "Ошибка",
         "Формула должна возвращать логический тип."},
        {"filter of a query: a text", 2, "", 1, "'A'", "Ошибка", "Формула должна возвращать числовой тип."},
        {"server filter: a number", 0, "", 2, "1", "Ошибка", "Формула должна возвращать текстовый тип."},
        {"caption: a number", 0, "", 3, "1", "Ошибка", "Формула должна возвращать строковый тип."},
        {"caption: text", 0, "", 3, "'Выбор'", "Проверка формулы", "Ошибок нет"},
    };
    auto form = Open();
    ShowLink(*form, 0);
    QLineEdit* edits[] = {form->LookupRestrictExprEdit, form->LookupFilterExprEdit, form->LookupSFilterExprEdit,
                          form->FormCaptionEdit};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.source == 2 ? form->QFormRBtn : form->TFormRBtn)->click();
        TBoxRecorder boxes;
        form->LinkTfEdit->setText(c.form);
        edits[c.which]->setText(c.text);
        form->LinkFormula(c.which, false);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.Boxes[0].text, c.message);
    }
}
