// "Описание шаблона отчета" offscreen: every page drawn, the general page
// and the data source shown and typed, the header tree's keys and buttons,
// the "Сохранить" button following the model, closing and view-only mode.
#include "Screenshots.h"
#include "reports/ReportManFixture.h"

#include "commonwin/WindowTestUtils.h"
#include "reports/XREditModel.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/XRBandEditForm.h"
#include "reportswin/XREditForm.h"
#include "tables/TblMan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The text of a first-level node.
QString NodeText(QTreeWidget* tree, int child)
{
    return tree->topLevelItem(0)->child(child)->text(0);
}

class XREditFormTest : public ReportManTest {
protected:
    XREditFormTest()
    {
        // The table catalogue with the source table "GOODS".
        const QString tbl = Path("TBLMAN.DAT");
        {
            TTblInfo goods;
            goods.Alias = "GOODS";
            goods.TableName = "GOODS";
            goods.Caption = "Товары";
            for (const char* name : {"N", "NAME", "PRICE"}) {
                TTblField* f = goods.Fields.Add();
                f->Alias = f->FieldName = QString::fromUtf8(name);
                f->Caption = QStringLiteral("Поле ") + f->FieldName;
                f->FieldType = f->FieldName == "NAME" ? 1 : 0;
            }
            TConfigBase base;
            EXPECT_TRUE(base.Create(tbl, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            goods.WriteParts(base, -1, false);
            base.Close();
        }
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();

        file = MakeRepDat("r.dat", 50, {{"OTHER", "другой"}});
        {
            TXRInfo info;
            info.Alias = "GOODS_REP";
            info.Caption = "Список товаров";
            info.SourceKind = 0;
            info.TableAlias = "GOODS";
            info.SortFields = "N";
            info.RecordFilter = "PRICE > 0";
            info.ReportTitle = QStringList({"«НАЗВАНИЕ_ОТЧЕТА»"});
            for (const char* name : {"ITEM1", "ITEM2"}) {
                TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
                item->Name = QString::fromUtf8(name);
                item->Description = item->Name == "ITEM1" ? "Номер" : "Наименование";
                TXRColumn* column = item->GetColumn();
                column->Alias = column->FieldName = item->Name == "ITEM1" ? "N" : "NAME";
            }
            info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
            info.TotalLines.back()->Identifier = "TLINE1";
            TConfigBase base;
            EXPECT_TRUE(base.Open(file, false, QString(), 0));
            info.SaveToBase(base, -1);
            base.Close();
        }
        man.SetMainFile(file, 50);
        man.LoadCatalogue();
    }
    ~XREditFormTest() override { FreeGlobalTblMan(); }

    std::unique_ptr<TXREditForm> Open(TXREditModel& model, bool viewOnly = false)
    {
        model.Man = &man;
        model.ViewOnly = viewOnly;
        man.LoadReportItem(man.FindReport("GOODS_REP"), model.Info, false);
        model.Info.IsNew = false;
        model.Load();
        auto window = std::make_unique<TXREditForm>(model);
        window->show();
        return window;
    }

    QString file;
    TBoxRecorder boxes{IDYES};
};

TEST_F(XREditFormTest, PagesAndGeneralSettings)
{
    TXREditModel model;
    auto w = Open(model);
    EXPECT_EQ(w->windowTitle(), "Описание шаблона отчета:  Список товаров");
    EXPECT_EQ(w->RepAliasEdit->text(), "GOODS_REP");
    EXPECT_TRUE(w->TblRbtn->isChecked());
    EXPECT_EQ(w->TblAliasEdit->text(), "GOODS - [Товары]");
    EXPECT_EQ(w->TblSortingEdit->text(), "N");
    EXPECT_EQ(w->DSrcFilterEdit->text(), "PRICE > 0");
    EXPECT_TRUE(w->ColsByFldsBtn->isEnabled());
    EXPECT_TRUE(w->FilterCheckBtn->isEnabled());
    EXPECT_FALSE(w->SaveBtn->isEnabled());
    ASSERT_EQ(w->RepPages->count(), 6);
    const QStringList names = {"general", "bands", "header", "groups", "chart", "special"};
    for (int page = 0; page < 6; ++page) {
        w->RepPages->setCurrentIndex(page);
        SaveScreenshot(w.get(), "report-editor-" + names[page]);
    }
    EXPECT_EQ(w->GroupList->item(0)->text(), "Special Group");
    EXPECT_EQ(w->LinesList[0]->count() + w->LinesList[1]->count(), 1);
    EXPECT_TRUE(w->BandMemos[0]->toPlainText().contains("«НАЗВАНИЕ_ОТЧЕТА»"));

    // Typing marks; the caption follows the description.
    w->RepPages->setCurrentIndex(0);
    QTest::keyClicks(w->RepCaptionEdit, "!");
    EXPECT_EQ(w->windowTitle(), "Описание шаблона отчета:  Список товаров!");
    EXPECT_TRUE(w->SaveBtn->isEnabled());
    w->SaveBtn->click();
    EXPECT_FALSE(w->SaveBtn->isEnabled());
    EXPECT_EQ(man.FindReport("GOODS_REP")->Description, "Список товаров!");

    // To a program source and back: the table settings stay.
    w->ProgramRbtn->click();
    EXPECT_FALSE(w->TablePanel->isVisible());
    EXPECT_FALSE(w->ConditionPanel->isVisible());
    EXPECT_FALSE(w->TfBox->isVisible());
    EXPECT_FALSE(w->ColsByFldsBtn->isEnabled());
    SaveScreenshot(w.get(), "report-editor-general-program");
    w->TblRbtn->click();
    EXPECT_EQ(w->TblSortingEdit->text(), "N");
    EXPECT_EQ(w->DSrcFilterEdit->text(), "PRICE > 0");
    w->QueryRbtn->click();
    EXPECT_TRUE(w->QueryPanel->isVisible());
    SaveScreenshot(w.get(), "report-editor-general-query");
    EXPECT_TRUE(w->SaveBtn->isEnabled());

    // An alias of another entry in other letter case: refused on OK, window stays.
    w->TblRbtn->click();
    w->RepAliasEdit->setText("other");
    w->OkBtn->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(boxes.Boxes.back().text, "Псевдоним 'other' уже используется.\nВведите другое имя!");
    EXPECT_EQ(w->RepPages->currentIndex(), 0);
}

TEST_F(XREditFormTest, HeaderTreeKeysAndButtons)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(2);
    QTreeWidget* tree = w->HeaderTreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "[Верхний уровень]");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_FALSE(w->DelItemBtn->isEnabled()) << "the root selected";
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_TRUE(boxes.Boxes.empty());

    QTest::keyClick(tree, Qt::Key_Insert);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM3");
    EXPECT_TRUE(w->SaveBtn->isEnabled());
    // A new column of a table source needs its field before a full store.
    w->ColFieldCmb->setCurrentIndex(2);
    w->AddToSubLvlBtn->click();
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM4");
    EXPECT_EQ(tree->topLevelItem(0)->child(2)->childCount(), 1);
    SaveScreenshot(w.get(), "report-editor-header-tree");

    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удалить элемент?");
    EXPECT_EQ(tree->topLevelItem(0)->child(2)->childCount(), 0);

    // "Колонки по всем полям": the third field is new.
    w->ColsByFldsBtn->click();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->child(3)->text(0), "Поле PRICE");

    // The arrows move within a level; a drop on the element's own parent changes nothing.
    w->SelectHeaderItem(model.Info.FindItem("ITEM2"));
    w->ItemMovUpBtn->click();
    EXPECT_EQ(NodeText(tree, 0), "Наименование");
    EXPECT_TRUE(model.TreeRestructured);
    w->RepPages->setCurrentIndex(0);  // leaving the page stores the element: columns renumbered
    EXPECT_FALSE(model.TreeRestructured);
    EXPECT_EQ(model.Info.Columns.GetItem(0)->HeaderItem->Name, "ITEM2");
    EXPECT_FALSE(w->DropOn(model.Root()));
    EXPECT_TRUE(w->DropOn(model.Info.FindItem("ITEM1")));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
}

TEST_F(XREditFormTest, ClosingAndViewOnly)
{
    {
        TXREditModel model;
        auto w = Open(model);
        w->CancelBtn->click();
        EXPECT_EQ(w->result(), QDialog::Accepted) << "unchanged: OK whichever button";
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    {
        TXREditModel model;
        auto w = Open(model);
        QTest::keyClicks(w->RepAliasEdit, "X");
        boxes.SetAnswer(IDCANCEL);
        w->close();
        EXPECT_TRUE(w->isVisible()) << "Cancel keeps the window";
        EXPECT_EQ(boxes.Boxes.back().text, "Сохранить изменения?");
        boxes.SetAnswer(IDNO);
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Rejected);
    }
    {
        TXREditModel model;
        auto w = Open(model, true);
        EXPECT_EQ(w->windowTitle(), "Описание шаблона отчета:  Список товаров (просмотр)");
        EXPECT_FALSE(w->SaveBtn->isEnabled());
        EXPECT_FALSE(w->OkBtn->isEnabled());
        EXPECT_TRUE(w->CancelBtn->isEnabled());
        EXPECT_TRUE(w->HelpBtn->isEnabled());
        EXPECT_TRUE(w->RepAliasEdit->isReadOnly());
        EXPECT_FALSE(w->NewItemBtn->isEnabled());
        SaveScreenshot(w.get(), "report-editor-view-only");
        QTest::keyClick(w->HeaderTreeView, Qt::Key_Insert);
        EXPECT_EQ(w->HeaderTreeView->topLevelItem(0)->childCount(), 2);
        w->CancelBtn->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
}

TEST_F(XREditFormTest, UnknownTableIsWarned)
{
    TXREditModel model;
    model.Man = &man;
    model.Info.SourceKind = 0;
    model.Info.TableAlias = "NOSUCH";
    model.Info.IsNew = true;
    model.Load();
    TXREditForm w(model);
    EXPECT_EQ(w.TblAliasEdit->text(), "NOSUCH - [???]");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Неизвестный псевдоним таблицы 'NOSUCH'");
    EXPECT_EQ(boxes.Boxes[0].caption, "Предупреждение");
    EXPECT_TRUE(w.SaveBtn->isEnabled()) << "a new template opens changed";
    EXPECT_FALSE(w.ColsByFldsBtn->isEnabled());
}

// ---------------------------------------------------------------------------
// The element, column, group and band pages.

TEST_F(XREditFormTest, ElementPages)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(2);
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(0));
    EXPECT_EQ(w->ItemIDEdit->text(), "ITEM1");
    EXPECT_EQ(w->ItemDescEdit->text(), "Номер");
    EXPECT_TRUE(w->ColFieldRbtn->isChecked());
    EXPECT_EQ(w->ColAliasEdit->text(), "N");
    EXPECT_FALSE(w->cbCalcType->isEnabled()) << "no merge condition";
    EXPECT_FALSE(w->cbCalcType1->isEnabled()) << "a field column";
    EXPECT_TRUE(w->chbFixedCol->isEnabled()) << "first level";
    const QStringList pages = {"element", "element-special", "column", "cross"};
    for (int page = 0; page < 4; ++page) {
        w->ElementPages->setCurrentIndex(page);
        SaveScreenshot(w.get(), "report-editor-" + pages[page]);
    }
    w->ElementPages->setCurrentIndex(2);
    w->ColumnPages->setCurrentIndex(1);
    SaveScreenshot(w.get(), "report-editor-column-view");
    w->ColumnPages->setCurrentIndex(0);

    // The description renames the node; an expression column offers "По колонкам".
    w->ElementPages->setCurrentIndex(0);
    w->ItemDescEdit->setFocus();
    QTest::keyClicks(w->ItemDescEdit, "!");
    EXPECT_EQ(w->HeaderTreeView->topLevelItem(0)->child(0)->text(0), "Номер!");
    EXPECT_TRUE(w->SaveBtn->isEnabled());
    w->ElementPages->setCurrentIndex(2);
    w->ColExprRbtn->click();
    EXPECT_TRUE(w->ExprPanel->isVisibleTo(w.get()));
    EXPECT_FALSE(w->FieldPanel->isVisibleTo(w.get()));
    EXPECT_TRUE(w->cbCalcType1->isEnabled());
    w->chbIsLineNum->click();
    EXPECT_FALSE(w->cbCalcType1->isEnabled());
    EXPECT_FALSE(w->ColExprEdit->isEnabled());
    EXPECT_TRUE(w->chbGrLineNum->isEnabled());

    // Rounding with a letter: refused, the selection stays, nothing stored.
    w->ColDecLabel->click();
    w->ColDecEdit->setText("2x");
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
    EXPECT_EQ(boxes.Boxes.back().text, "Значение должно быть целым числом");
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM1");
    EXPECT_EQ(model.Info.FindItem("ITEM1")->Description, "Номер");
    EXPECT_EQ(model.Info.FindItem("ITEM1")->Column->SourceKind, 0);
    w->ColDecEdit->setText("2");
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM2");
    const TXRHeaderItem* first = model.Info.FindItem("ITEM1");
    EXPECT_EQ(first->Description, "Номер!");
    EXPECT_TRUE(first->Column->LineNumbers);
    EXPECT_EQ(first->Column->Decimals, 2);

    // An ID of another element: Yes proposes the next free one.
    boxes.SetAnswer(IDYES);
    w->ItemIDEdit->setText("ITEM1");
    w->RepPages->setCurrentIndex(0);
    EXPECT_EQ(w->RepPages->currentIndex(), 2) << "a refused store keeps the page";
    EXPECT_EQ(w->ElementPages->currentIndex(), 1);
    EXPECT_EQ(w->ItemIDEdit->text(), "ITEM3");
}

TEST_F(XREditFormTest, GroupPage)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(3);
    ASSERT_EQ(w->GroupList->count(), 1);
    EXPECT_TRUE(w->GroupIDEdit->isReadOnly()) << "Special Group";
    EXPECT_FALSE(w->DelGroupBtn->isEnabled());
    EXPECT_TRUE(w->GroupMovDownBtn->isEnabled());
    w->NewGroupBtn->click();
    ASSERT_EQ(w->GroupList->count(), 2);
    EXPECT_EQ(w->GroupNameEdit->text(), "НОВАЯ ГРУППА");
    EXPECT_EQ(w->GroupIDEdit->text(), "GROUP1");
    EXPECT_TRUE(w->DelGroupBtn->isEnabled());

    // A new footer line: the band editor cancelled takes it back.
    w->RunBandEditor = [](TXRBandEditModel&) { return false; };
    w->NewLineBtn[1]->click();
    EXPECT_EQ(w->LinesList[1]->count(), 0);
    EXPECT_FALSE(w->chbItogFor1Line->isEnabled());
    w->SpaceLineBtn[1]->click();
    EXPECT_EQ(w->LinesList[1]->item(0)->text(), "<ПРОБЕЛ>");
    EXPECT_TRUE(w->chbItogFor1Line->isEnabled());
    EXPECT_EQ(w->chbItogFor1Line->checkState(), Qt::Unchecked);
    w->chbItogFor1Line->click();
    EXPECT_EQ(w->chbItogFor1Line->checkState(), Qt::Checked);
    EXPECT_FALSE(model.Info.Groups.GetItem(1)->Lines[0]->OneLineTotals);
    w->RunBandEditor = [](TXRBandEditModel& editor) {
        editor.ShowLine();
        TXRLineInput line = editor.LineSettings();
        line.Name = "Итого";
        editor.MarkChanged();
        return editor.StoreLine(line, nullptr).Ok;
    };
    w->NewLineBtn[0]->click();
    EXPECT_EQ(w->LinesList[0]->item(0)->text(), "Итого");
    SaveScreenshot(w.get(), "report-editor-groups-lines");
    w->GroupPages->setCurrentIndex(1);
    SaveScreenshot(w.get(), "report-editor-groups-special");
    w->GroupPages->setCurrentIndex(0);

    // A text totals condition is refused on saving.
    w->GroupCondEdit->setText("NAME");
    w->SaveBtn->click();
    EXPECT_TRUE(boxes.Boxes.back().text.contains("логический")) << boxes.Boxes.back().text.toStdString();
    EXPECT_TRUE(model.Modified());
    EXPECT_TRUE(model.Info.Groups.GetItem(1)->TotalsCondition.isEmpty());
}

TEST_F(XREditFormTest, BandsPage)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(1);
    EXPECT_EQ(w->TitleBandPages->count(), 4);
    w->BandSwitches[bsHasTitle]->setChecked(true);
    w->BandSwitches[bsHasTitle]->click();
    EXPECT_FALSE(w->BandMemos[0]->isEnabled());
    EXPECT_FALSE(w->bnEval->isEnabled());
    w->BandSwitches[bsHasTitle]->click();
    EXPECT_TRUE(w->BandMemos[0]->isEnabled());
    EXPECT_TRUE(w->bnCheck->isEnabled());
    EXPECT_EQ(w->TitleBandPages->currentIndex(), 0);
    SaveScreenshot(w.get(), "report-editor-bands-title");

    w->bnCheck->click();
    EXPECT_EQ(boxes.Boxes.back().text, "Все верно");
    EXPECT_EQ(boxes.Boxes.back().caption, "Проверка текста");

    QString caption;
    w->RunTextWindow = [&caption](QStringList& lines, const QString& text) {
        caption = text;
        lines = QStringList{"первая", "вторая"};
        return true;
    };
    w->bnFullScr->click();
    EXPECT_EQ(caption, "Отчет \"Список товаров\". Заголовок отчета");
    EXPECT_EQ(w->BandMemos[0]->toPlainText(), "первая\nвторая");
    w->edTitlePath->setText("../q.dat");
    w->RepPages->setCurrentIndex(0);
    EXPECT_EQ(w->RepPages->currentIndex(), 1) << "a DAT file outside the folder is refused";
    w->edTitlePath->clear();
    w->RepPages->setCurrentIndex(0);
    EXPECT_EQ(model.Info.ReportTitle, QStringList({"первая", "вторая"}));
}

TEST_F(XREditFormTest, BandMemoDoubleClick)
{
    for (const bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly);
        TXREditModel model;
        auto w = Open(model, viewOnly);
        bool opened = false;
        w->RunTextWindow = [&opened](QStringList&, const QString&) {
            opened = true;
            return false;
        };
        w->RepPages->setCurrentIndex(1);
        if (!viewOnly && !w->BandSwitches[bsHasTitle]->isChecked())
            w->BandSwitches[bsHasTitle]->click();
        QTest::mouseDClick(w->BandMemos[0]->viewport(), Qt::LeftButton);
        EXPECT_EQ(opened, !viewOnly);
        EXPECT_EQ(w->bnFullScr->isEnabled(), !viewOnly);
    }
}

TEST_F(XREditFormTest, BandEditorWindow)
{
    TXREditModel model;
    auto w = Open(model);
    TXRGroup* special = model.Info.Groups.FindGroup(SpecialGroupID);
    ASSERT_TRUE(special);
    TXRTotalLine& line = *special->Lines[0];
    line.BandKind = 1;
    TXRBandEditModel editor(model.Info, *special, line, w->SourceDescription(), false);
    TXREditForm2 band(editor, w.get());
    band.show();
    EXPECT_EQ(band.windowTitle(), "Полоса подвала группы \"Special Group\"");
    EXPECT_TRUE(band.FooterSwitches[0]->isVisibleTo(&band));
    EXPECT_EQ(band.ColumnsList->count(), 2);
    band.AskText = [](QString& text) {
        text = "Всего:";
        return true;
    };
    band.ColumnsList->setCurrentRow(0);
    band.CreatTextByColmBtn->click();
    ASSERT_EQ(band.ItemsList->count(), 1);
    EXPECT_EQ(band.ItemsList->item(0)->text(), "Текст \"Всего:\"");
    EXPECT_EQ(band.ItemExprEdit->text(), "'Всего:'");
    EXPECT_TRUE(band.ClearColmBtn->isEnabled());
    const QStringList pages = {"band-line", "band-items", "band-special"};
    for (int page = 0; page < 3; ++page) {
        band.Pages->setCurrentIndex(page);
        SaveScreenshot(&band, "report-editor-" + pages[page]);
    }
    band.Pages->setCurrentIndex(1);
    band.OkBtn->click();
    EXPECT_EQ(line.Count(), 1);
    EXPECT_EQ(line.GetItem(0)->FirstCellName, "ITEM1");
    EXPECT_EQ(editor.PageIndex, 1);

    TGetTextForm text(w.get());
    text.Memo->setPlainText("Итого по разделу");
    text.show();
    SaveScreenshot(&text, "report-editor-text-dialog");
}

// The four column buttons work only while the column group has the focus:
// moving between its list and buttons keeps them, leaving the group turns
// them off, coming back sets them from the selected column again.
TEST_F(XREditFormTest, BandEditorColumnGroupFocus)
{
    TXREditModel model;
    auto w = Open(model);
    TXRGroup* special = model.Info.Groups.FindGroup(SpecialGroupID);
    ASSERT_TRUE(special);
    TXRBandEditModel editor(model.Info, *special, *special->Lines[0], w->SourceDescription(), false);
    TXREditForm2 band(editor, w.get());
    band.show();
    QApplication::setActiveWindow(&band);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&band));
    band.Pages->setCurrentIndex(1);
    band.NewItemBtn->click();
    band.ColumnsList->setCurrentRow(0);
    band.ColumnsList->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    EXPECT_TRUE(band.CreatTextByColmBtn->isEnabled());
    band.CheckColmBtn->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    band.ItemNameEdit->setFocus();
    QCoreApplication::processEvents();
    for (QPushButton* b : {band.CheckColmBtn, band.ClearColmBtn, band.CreatTotalByColmBtn, band.CreatTextByColmBtn})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    band.ColumnsList->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    EXPECT_FALSE(band.ClearColmBtn->isEnabled());
}

}  // namespace
