// "Описание шаблона отчета" offscreen: every page drawn, the general page
// and the data source shown and typed, the header tree's keys and buttons,
// the "Сохранить" button following the model, closing and view-only mode.
#include "Screenshots.h"
#include "UserKeys.h"
#include "../platform/FbTestDatabase.h"
#include "reports/ReportManFixture.h"

#include "commonwin/FrameworkHelpFile.h"
#include "commonwin/WindowTestUtils.h"
#include "common/DatabaseConnectSave.h"
#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"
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
    // The tree has one top-level node, the root "[Верхний уровень]", so the first level of the
    // heading is its children. The child must exist: Qt returns null for an index out of range and
    // this line would dereference it.
    return tree->topLevelItem(0)->child(child)->text(0);
}

// The formula builder lent by a test: it records the formula it was opened
// on and which names its evaluator knows, then answers with Result.
struct TTestBuilder : IFormulaBuilder {
    // Stands in for the interactive window. The text the evaluator arrives with is the formula
    // being edited, and the text left in it is the answer, so the caller's whole exchange with a
    // builder can be checked without a dialog.
    bool EditFormula(TEvaluate& evaluator, QObject*, const QString&) override
    {
        ++Calls;
        Seen = evaluator.GetText();
        // Known describes the latest call only, while Calls keeps counting, so a test that reuses
        // the builder compares Calls with an earlier value.
        Known.clear();
        for (const QString& name : Probe) {
            TEvId* id = evaluator.FindId(name);
            if (id)
                Known << name;
            // The identifier obtained from FindId is released on every pass, whether or not the
            // name was found.
            TEvId::Release(id);
        }
        // A cancelled edit leaves the evaluator's text as it came, so a caller that took the text
        // in spite of the false answer would not see Result.
        if (Answer)
            evaluator.SetText(Result);
        return Answer;
    }
    bool Answer = true;
    QString Result;
    QStringList Probe;
    int Calls = 0;
    QString Seen;
    QStringList Known;
};

// Gives each test a table catalogue with GOODS and a report file with the templates OTHER and
// GOODS_REP, both written to disk and read back through the managers. Open then loads GOODS_REP
// into the test's model and shows the editor on it. Message boxes are recorded and answered Yes
// unless a test sets another answer.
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
            // GOODS has three fields, but the template below has columns for N and NAME only.
            // PRICE stays free for the tests that add columns by fields, and NAME is the one text
            // field.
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
        // The table manager is global to the process, so what an earlier test left in it is
        // dropped before it is pointed at this test's file. The file has to be complete and closed
        // before LoadCatalog reads it.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();

        // The second template, OTHER, is there to collide with when the alias test types a name
        // already in use.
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
            // This line is given no group of its own. In the loaded template the tests find it as
            // the first line of "Special Group".
            info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
            info.TotalLines.back()->Identifier = "TLINE1";
            TConfigBase base;
            EXPECT_TRUE(base.Open(file, false, QString(), 0));
            info.SaveToBase(base, -1);
            base.Close();
        }
        // The catalogue is loaded only after GOODS_REP has been saved and the file closed, so both
        // templates are in it.
        man.SetMainFile(file, 50);
        man.LoadCatalogue();
    }
    // The global manager must not carry this test's table file over into the next test.
    ~XREditFormTest() override { FreeGlobalTblMan(); }

    // Returns a shown window that works on the caller's model, so the model must outlive it: the
    // tests declare the model first and the window after it. The function adjust changes the
    // template after it is read and before the model and the form are built from it, so the editor
    // opens on the adjusted settings.
    std::unique_ptr<TXREditForm> Open(TXREditModel& model, bool viewOnly = false,
                                      const std::function<void(TXRInfo&)>& adjust = {})
    {
        model.Man = &man;
        model.ViewOnly = viewOnly;
        man.LoadReportItem(man.FindReport("GOODS_REP"), model.Info, false);
        // A new template opens as already changed; clearing the flag lets the window start with
        // "Сохранить" disabled, which the tests rely on to see the first edit.
        model.Info.IsNew = false;
        if (adjust)
            adjust(model.Info);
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
    // The template's single total line appears in one of the two lists, header or footer; the sum
    // does not depend on which.
    EXPECT_EQ(w->LinesList[0]->count() + w->LinesList[1]->count(), 1);
    EXPECT_TRUE(w->BandMemos[0]->toPlainText().contains("«НАЗВАНИЕ_ОТЧЕТА»"));

    // Typing marks; the caption follows the description.
    w->RepPages->setCurrentIndex(0);
    // Key events go through the widget's normal input path, so this checks the reaction to typing
    // and not just to a changed text.
    QTest::keyClicks(w->RepCaptionEdit, "!");
    EXPECT_EQ(w->windowTitle(), "Описание шаблона отчета:  Список товаров!");
    EXPECT_TRUE(w->SaveBtn->isEnabled());
    w->SaveBtn->click();
    EXPECT_FALSE(w->SaveBtn->isEnabled());
    // Saving also refreshes the catalogue entry, not just the file, so a list of reports shows the
    // new description.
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
    // The catalogue holds "OTHER", so a comparison that respected letter case would let this alias
    // through.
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
    // The key has to be refused separately from the button: with the root selected there is
    // neither a deletion nor a question.
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_TRUE(boxes.Boxes.empty());

    // With the root selected, Insert adds a first-level element. ITEM1 and ITEM2 are taken, so the
    // new one is ITEM3, and it becomes the selected element that the next button adds a child to.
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

    // The selected element is ITEM4, the child just added. The recorder answers Yes, so the
    // deletion goes through and ITEM3 stays without children.
    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удалить элемент?");
    EXPECT_EQ(tree->topLevelItem(0)->child(2)->childCount(), 0);

    // "Колонки по всем полям": the third field is new.
    w->ColsByFldsBtn->click();
    // N and NAME already have columns and are not added twice: ITEM1, ITEM2 and ITEM3 plus the one
    // for PRICE make four. The new node takes its text from the field's caption.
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
    // ITEM2, still selected, moves from the first level into ITEM1. ITEM1 thereby becomes the
    // first child of the root, which is why index 0 is checked below.
    EXPECT_TRUE(w->DropOn(model.Info.FindItem("ITEM1")));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 1);
}

TEST_F(XREditFormTest, ClosingAndViewOnly)
{
    {
        TXREditModel model;
        auto w = Open(model);
        // Without changes there is nothing to discard, so even Cancel closes the window with the
        // accepted result and asks nothing.
        w->CancelBtn->click();
        EXPECT_EQ(w->result(), QDialog::Accepted) << "unchanged: OK whichever button";
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    {
        TXREditModel model;
        auto w = Open(model);
        QTest::keyClicks(w->RepAliasEdit, "X");
        // The question has three outcomes: Cancel keeps the window with its edits, No closes it as
        // rejected, and Yes, which is not taken here, would be the default answer of the recorder.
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
        // The key reaches the tree whatever the state of the button, so the view-only mode must
        // stop it by itself; the count stays 2.
        QTest::keyClick(w->HeaderTreeView, Qt::Key_Insert);
        EXPECT_EQ(w->HeaderTreeView->topLevelItem(0)->childCount(), 2);
        w->CancelBtn->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
}

TEST_F(XREditFormTest, UnknownTableIsWarned)
{
    // The model is filled by hand because Open would load an existing template and mark it as not
    // new.
    TXREditModel model;
    model.Man = &man;
    model.Info.SourceKind = 0;
    model.Info.TableAlias = "NOSUCH";
    model.Info.IsNew = true;
    model.Load();
    // The warning comes while the form is being constructed; the window is not shown in this test,
    // and the box is already recorded.
    TXREditForm w(model);
    EXPECT_EQ(w.TblAliasEdit->text(), "NOSUCH - [???]");
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Неизвестный псевдоним таблицы 'NOSUCH'");
    EXPECT_EQ(boxes.Boxes[0].caption, "Предупреждение");
    EXPECT_TRUE(w.SaveBtn->isEnabled()) << "a new template opens changed";
    // An unknown table gives no field list to make columns from.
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
    // Help: "Шахматка" has its own topic, every other element page 53.
    TFrameworkHelpFile help;
    const QStringList pages = {"element", "element-special", "column", "cross"};
    for (int page = 0; page < 4; ++page) {
        w->ElementPages->setCurrentIndex(page);
        SaveScreenshot(w.get(), "report-editor-" + pages[page]);
        w->HelpBtn->click();
    }
    QList<qint64> topics;
    for (const THelpCall& call : help.Calls) {
        EXPECT_EQ(call.Command, HH_HELP_CONTEXT);
        EXPECT_EQ(call.Path, help.Path());
        topics << call.Data;
    }
    EXPECT_EQ(topics, (QList<qint64>{53, 53, 53, 54}));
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
    // A line-number column has no expression of its own, so its expression and calculation
    // controls go off, and the choice of numbering within a group comes on.
    w->chbIsLineNum->click();
    EXPECT_FALSE(w->cbCalcType1->isEnabled());
    EXPECT_FALSE(w->ColExprEdit->isEnabled());
    EXPECT_TRUE(w->chbGrLineNum->isEnabled());

    // Rounding with a letter: refused, the selection stays, nothing stored.
    w->ColDecLabel->click();
    w->ColDecEdit->setText("2x");
    // Moving the selection first stores the element being left. When its input is refused, the
    // selection goes back to that element, so the user stays at the value to correct.
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
    EXPECT_EQ(boxes.Boxes.back().text, "Значение должно быть целым числом");
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM1");
    // The new description and the switch to an expression were valid, yet they are held back with
    // the wrong number: the element is stored as a whole or not at all. Once the rounding is
    // corrected, the same move writes all these edits together.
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
    // ITEM2 is selected now, so "ITEM1" belongs to its neighbour. Leaving the page attempts the
    // store, which is refused; the editor turns to the tab with the ID and puts ITEM3 there, the
    // first number not in use.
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
    // The built-in group can be neither renamed by ID nor deleted. A group added by the user gets
    // the next free ID and can be deleted.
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
    // A blank line is added without the band editor: the cancelling replacement is still in place,
    // and the line stays. It is also the first footer line, which brings the one-line totals box
    // to life.
    w->SpaceLineBtn[1]->click();
    EXPECT_EQ(w->LinesList[1]->item(0)->text(), "<ПРОБЕЛ>");
    EXPECT_TRUE(w->chbItogFor1Line->isEnabled());
    EXPECT_EQ(w->chbItogFor1Line->checkState(), Qt::Unchecked);
    w->chbItogFor1Line->click();
    EXPECT_EQ(w->chbItogFor1Line->checkState(), Qt::Checked);
    // The click changes only the page; the group keeps its old setting until the page is stored.
    EXPECT_FALSE(model.Info.Groups.GetItem(1)->Lines[0]->OneLineTotals);
    w->RunBandEditor = [](TXRBandEditModel& editor) {
        // Performs the steps the real editor window would: show the line, take its settings,
        // change the name, mark the model and store. The stored result decides whether the caller
        // keeps the new line.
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
    // Setting the switch on first gives the click a known start, so it always turns the title off.
    // It is the click, and not the setting from code, that stands for the user's action.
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
    // The window's text comes back through lines, and true means it was accepted. The replacement
    // keeps the caption too, which names the report and the band being edited.
    w->RunTextWindow = [&caption](QStringList& lines, const QString& text) {
        caption = text;
        lines = QStringList{"первая", "вторая"};
        return true;
    };
    w->bnFullScr->click();
    EXPECT_EQ(caption, "Отчет \"Список товаров\". Заголовок отчета");
    EXPECT_EQ(w->BandMemos[0]->toPlainText(), "первая\nвторая");
    w->edTitlePath->setText("../q.dat");
    // Changing the page stores the one being left, so a refused path keeps the bands page open.
    // With the path cleared, the same step succeeds and the memo's lines reach the template.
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
            // False leaves the memo alone; the test asks only whether the window was opened.
            opened = true;
            return false;
        };
        w->RepPages->setCurrentIndex(1);
        // The memo must belong to a band that is switched on to be editable. In view-only mode the
        // switch is left as it was opened.
        if (!viewOnly && !w->BandSwitches[bsHasTitle]->isChecked())
            w->BandSwitches[bsHasTitle]->click();
        // A text edit gets its mouse events through the viewport, so a double click sent to the
        // memo widget itself would not be the user's one.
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
    // Makes the line a footer one, which decides both the window title and whether the footer
    // switches are shown. It is set before the editor model is made from the line.
    line.BandKind = 1;
    TXRBandEditModel editor(model.Info, *special, line, w->SourceDescription(), false);
    TXREditForm2 band(editor, w.get());
    band.show();
    EXPECT_EQ(band.windowTitle(), "Полоса подвала группы \"Special Group\"");
    EXPECT_TRUE(band.FooterSwitches[0]->isVisibleTo(&band));
    EXPECT_EQ(band.ColumnsList->count(), 2);
    // Replaces the text prompt; the answer becomes a constant expression in quotes, so "Всего:" is
    // stored as 'Всего:' and listed as a text item.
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
    // OK writes the items into the total line. The item was made from column 0, so its first cell
    // is ITEM1, and the editor model remembers the open tab, index 1, after the window closes.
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
    // Focus moves only within an active window, so the test goes no further until the window has
    // settled.
    ASSERT_TRUE(WaitUntilSettled(&band));
    band.Pages->setCurrentIndex(1);
    band.NewItemBtn->click();
    band.ColumnsList->setCurrentRow(0);
    // Under a window manager a focus change arrives when the window really
    // has the keyboard: each step waits until the focus is where it was set.
    const auto focusOn = [&band](QWidget* control) {
        control->setFocus();
        // Turns the event loop until the focus has really arrived. The extra round of events after
        // it lets anything the change has queued take effect before the buttons are checked.
        EXPECT_TRUE(TurnUntil([&] { return QApplication::focusWidget() == control; }))
            << "the focus never reached " << control->objectName().toStdString();
        QCoreApplication::processEvents();
    };
    focusOn(band.ColumnsList);
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    EXPECT_TRUE(band.CreatTextByColmBtn->isEnabled());
    // A disabled button cannot take the focus in Qt, so this step works only because the list has
    // already enabled it. Moving from the list to it must not count as leaving the group.
    focusOn(band.CheckColmBtn);
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    focusOn(band.ItemNameEdit);
    for (QPushButton* b : {band.CheckColmBtn, band.ClearColmBtn, band.CreatTotalByColmBtn, band.CreatTextByColmBtn})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    focusOn(band.ColumnsList);
    EXPECT_TRUE(band.CheckColmBtn->isEnabled());
    EXPECT_FALSE(band.ClearColmBtn->isEnabled());
}

// "Вставить формулу...": the formula around the caret, or the selection, is
// handed to the builder without its markers and replaced with the built one
// in markers; at the caret outside any marker the formula is inserted.
TEST_F(XREditFormTest, InsertFormulaIntoBand)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(1);
    if (!w->BandSwitches[bsHasTitle]->isChecked())
        w->BandSwitches[bsHasTitle]->click();
    QPlainTextEdit* memo = w->BandMemos[0];
    // Positions in this text: the opening marker is at 5, the name takes 6 to 14 and the closing
    // marker is at 15. A caret at 8 is inside the name, 6 is just after the opening marker, and
    // the selection from 5 to 16 covers both markers.
    const QString text = "Стр. «НОМЕР_СТР» из";
    struct TCase {
        const char* Name;
        int Start, End;  // selection, caret at End
        bool Answer;
        const char* Result;
        const char* Seen;
        const char* After;
    };
    const TCase cases[] = {
        {"caret inside the marker", 8, 8, true, "НОМЕР_СТР + 1", "НОМЕР_СТР", "Стр. «НОМЕР_СТР + 1» из"},
        {"caret after the opening marker", 6, 6, true, "НОМЕР_ФРАГМ", "НОМЕР_СТР", "Стр. «НОМЕР_ФРАГМ» из"},
        // Before the closing marker the caret meets it first: no formula.
        {"caret before the closing marker", 15, 15, true, "1", "", "Стр. «НОМЕР_СТР«1»» из"},
        {"caret outside any marker", 2, 2, true, "ФИЛЬТР", "", "Ст«ФИЛЬТР»р. «НОМЕР_СТР» из"},
        {"selection with markers", 5, 16, true, "1", "НОМЕР_СТР", "Стр. «1» из"},
        {"selection of plain text", 0, 3, true, "2", "Стр", "«2». «НОМЕР_СТР» из"},
        {"builder cancelled", 8, 8, false, "X", "НОМЕР_СТР", "Стр. «НОМЕР_СТР» из"},
        {"empty result", 8, 8, true, "", "НОМЕР_СТР", "Стр. «НОМЕР_СТР» из"},
    };
    TTestBuilder builder;
    // The first two names are report constants expected in a title. СТРОК and the source field N
    // are probed to show that they are not offered there.
    builder.Probe = {"НОМЕР_СТР", "ПУНКТ_ДЕРЕВА", "СТРОК", "N"};
    TServiceScope<IFormulaBuilder> scope(&builder);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        memo->setPlainText(text);
        // Saving after the text is reset clears the modified mark, so the last check of the case
        // sees only what the button did.
        w->SaveBtn->click();
        ASSERT_FALSE(model.Modified());
        QTextCursor cursor = memo->textCursor();
        // The first call drops the old selection and sets the anchor, the second stretches from it
        // to End. With equal positions there is no selection, only a caret.
        cursor.setPosition(c.Start);
        cursor.setPosition(c.End, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        builder.Answer = c.Answer;
        builder.Result = QString::fromUtf8(c.Result);
        w->bnEval->click();
        EXPECT_EQ(builder.Seen, QString::fromUtf8(c.Seen));
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(c.After));
        // A cancelled builder and an empty result leave the text as it was and must not mark the
        // template as changed.
        EXPECT_EQ(model.Modified(), QString::fromUtf8(c.After) != text);
    }
    // The report constants without the line count, no source fields.
    EXPECT_EQ(builder.Known, QStringList({"НОМЕР_СТР", "ПУНКТ_ДЕРЕВА"}));
    EXPECT_TRUE(boxes.Boxes.empty());

    // The line count is offered in the report footer only.
    w->BandSwitches[bsHasFooter]->setChecked(false);
    w->BandSwitches[bsHasFooter]->click();
    ASSERT_EQ(w->TitleBandPages->currentIndex(), 3);
    builder.Result = "СТРОК";
    w->bnEval->click();
    EXPECT_EQ(builder.Known, QStringList({"НОМЕР_СТР", "ПУНКТ_ДЕРЕВА", "СТРОК"}));
    EXPECT_EQ(w->BandMemos[3]->toPlainText(), "«СТРОК»");

    // Older templates mark formulas with "<" and ">".
    model.Info.MarkerOpen = u'<';
    model.Info.MarkerClose = u'>';
    w->TitleBandPages->setCurrentIndex(0);
    memo->setPlainText("Итого <СТРОК> шт.");
    QTextCursor cursor = memo->textCursor();
    // The opening marker is at 6, so position 8 is inside СТРОК. The builder receives that name
    // although the title does not offer it, since the old formula is passed on as plain text.
    cursor.setPosition(8);
    memo->setTextCursor(cursor);
    builder.Result = "НОМЕР_СТР";
    w->bnEval->click();
    EXPECT_EQ(builder.Seen, "СТРОК");
    EXPECT_EQ(memo->toPlainText(), "Итого <НОМЕР_СТР> шт.");
}

TEST_F(XREditFormTest, InsertFormulaWithoutBuilder)
{
    TXREditModel model;
    auto w = Open(model);
    w->RepPages->setCurrentIndex(1);
    if (!w->BandSwitches[bsHasTitle]->isChecked())
        w->BandSwitches[bsHasTitle]->click();
    const QString before = w->BandMemos[0]->toPlainText();
    // No builder is registered in this test, so the button can only tell the user and must leave
    // the memo alone.
    w->bnEval->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Конструктор формул в этой программе недоступен");
    EXPECT_EQ(w->BandMemos[0]->toPlainText(), before);
}

// Every "Конструктор" button opens the builder on its edit's text, with the
// source's fields; OK puts the built text into the edit, Cancel keeps it.
TEST_F(XREditFormTest, BuilderButtonsFillTheirEdits)
{
    TXREditModel model;
    auto w = Open(model);
    TTestBuilder builder;
    builder.Probe = {"PRICE", "NAME"};
    TServiceScope<IFormulaBuilder> scope(&builder);
    struct TButton {
        const char* Name;
        int Page;
        std::function<QAbstractButton*()> Button;
        std::function<QLineEdit*()> Edit;
        QStringList Known;
        // Most rows use these two texts; the caption formula gives its own because without a cross
        // query it has no fields to refer to. Its list of known names is empty for the same
        // reason.
        QString Before = "PRICE > 1";
        QString After = "PRICE > 2";
    };
    const std::vector<TButton> buttons = {
        {"record filter", 0, [&] { return w->FilterWizardBtn; }, [&] { return w->DSrcFilterEdit; }, {"PRICE", "NAME"}},
        {"merge condition", 0, [&] { return w->GroupWizardBtn; }, [&] { return w->DSrcGroupEdit; }, {"PRICE", "NAME"}},
        {"column expression", 2, [&] { return w->ColExprWizardBtn; }, [&] { return w->ColExprEdit; },
         {"PRICE", "NAME"}},
        {"caption formula", 2, [&] { return w->CapExprWizardBtn; }, [&] { return w->edCaptionFormula; }, {},
         "\"Итого\"", "\"Итого\" + \"!\""},
        {"group expression", 3, [&] { return w->GroupFormulaBtns[0]; }, [&] { return w->GroupExprEdit; },
         {"PRICE", "NAME"}},
    };
    for (const TButton& b : buttons) {
        SCOPED_TRACE(b.Name);
        w->RepPages->setCurrentIndex(b.Page);
        if (b.Page == 2) {
            w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
            // The expression edit and its button belong to columns computed by an expression, so
            // the field column ITEM2 is switched over first.
            w->ColExprRbtn->click();
        }
        if (b.Page == 3)
            w->NewGroupBtn->click();
        QLineEdit* edit = b.Edit();
        edit->setText(b.Before);
        // The cancelled round offers "X", which must not appear in the edit. The accepted round
        // after it then starts from the same text.
        builder.Answer = false;
        builder.Result = "X";
        b.Button()->click();
        EXPECT_EQ(builder.Seen, b.Before);
        EXPECT_EQ(builder.Known, b.Known);
        EXPECT_EQ(edit->text(), b.Before);
        builder.Answer = true;
        builder.Result = b.After;
        const int calls = builder.Calls;
        b.Button()->click();
        EXPECT_EQ(builder.Calls, calls + 1);
        EXPECT_EQ(edit->text(), b.After);
        EXPECT_TRUE(w->SaveBtn->isEnabled());
    }
    // The message is evaluated only when the check fails, that is when at least one box exists, so
    // the first element is not read from an empty list.
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].text.toStdString();
}

// ---------------------------------------------------------------------------
// Cross and title queries over a Firebird database: the template's source is
// the query "Q_SRC" of "src.dat" in the DAT folder.

// The query chooser of the wizard library: answers Alias and, meanwhile,
// gives the source query a third field, as a user editing queries there would.
class TChoosingWizard : public IQueryWizard {
public:
    void ShowQueryWizard(TQueryMan&) override {}
    // Plays the user's choice: it notes which DAT file the catalogue was opened on, lets the test
    // change that file meanwhile, and returns the alias. An empty alias counts as a cancelled
    // choice.
    bool ChooseQuery(TQueryMan& catalogue, QString& alias) override
    {
        Files << QFileInfo(catalogue.MainFile).fileName();
        // Runs before the choice is returned, so by the time the editor takes the alias the file
        // already differs from what it read when it opened.
        if (OnChoose)
            OnChoose();
        alias = Alias;
        return !Alias.isEmpty();
    }
    bool EditQuery(TQueryMan&, TQueryInfo&, QStringList*, int) override { return false; }
    QString Alias;
    QStringList Files;
    std::function<void()> OnChoose;
};

// Extends the editor fixture with a Firebird database and query files in the folder "cfg". Only
// MONTHS exists in the database, so the title query can really be opened, while the fields of
// Q_SRC are taken from the list stored with the query.
class XREditQueriesTest : public XREditFormTest {
protected:
    XREditQueriesTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE MONTHS (K INTEGER, MNAME VARCHAR(20))");
        Db.Exec("INSERT INTO MONTHS VALUES (1, 'январь')");
        WriteQueries("src.dat", {{"Q_SRC", "SELECT N, NAME FROM GOODS", {"N", "NAME"}},
                                 {"Q_MONTHS", "SELECT K, MNAME FROM MONTHS", {"K", "MNAME"}},
                                 {"Q_TITLE", "SELECT FIRST 1 MNAME AS TNAME FROM MONTHS", {"TNAME"}}});
        WriteQueries("other.dat", {{"Q_MONTHS", "SELECT K, MNAME FROM MONTHS", {"K", "MNAME"}}});
    }
    ~XREditQueriesTest() override { DATABASE_CONNECT_SAVE::FreeLogonMap(); }

    struct TQueryRow {
        const char* Alias;
        const char* Sql;
        QStringList Fields;
    };
    // Writes a query file from scratch, replacing one of the same name, so a test may call it
    // again to change a query under an open editor. A failed assertion here ends this helper only,
    // not the test that called it.
    void WriteQueries(const QString& name, const std::vector<TQueryRow>& rows)
    {
        const QString file = Path("cfg/" + name);
        QFile::remove(file);
        TConfigBase base;
        ASSERT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        base.SetPriority(50);
        for (const TQueryRow& row : rows) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(row.Alias);
            info.DbAlias = Db.Alias;
            info.ReturnsDataSet = true;
            info.SQL = QString::fromUtf8(row.Sql);
            for (const QString& field : row.Fields) {
                TFieldDesc* f = info.Fields.Add();
                f->Name = field;
                f->Description = field;
                // The types decide the formula checks: K and N are numbers and the other fields
                // are text, so a caption formula may be MNAME but not K.
                f->Type = int8_t(field == "K" || field == "N" ? 4 : 1);  // number or text
            }
            info.SaveToBase(base);
        }
        base.Close();
    }
    // The adjustment turns the table template into one over Q_SRC. The columns keep their fields N
    // and NAME, which the query has too.
    std::unique_ptr<TXREditForm> OpenOverQuery(TXREditModel& model, const QString& path = "src.dat")
    {
        return Open(model, false, [path](TXRInfo& info) {
            info.SourceKind = 1;
            info.QueryAlias = "Q_SRC";
            info.QueryPath = path;
        });
    }
    // The element page of the first column, "N".
    void SelectFirstColumn(TXREditForm& w)
    {
        w.RepPages->setCurrentIndex(2);
        w.HeaderTreeView->setCurrentItem(w.HeaderTreeView->topLevelItem(0)->child(0));
    }
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Declared before its scope, which registers it for as long as the test lives and is destroyed
    // first. Both are ready before the constructor's body writes the query files.
    TQueryDatFolder queryFolder{Path("cfg")};
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TFbTestDatabase Db{QStringLiteral("XRQDB")};
};

TEST_F(XREditQueriesTest, CaptionFormulaOverCrossFields)
{
    TXREditModel model;
    auto w = OpenOverQuery(model);
    SelectFirstColumn(*w);
    EXPECT_EQ(Items(w->ColFieldCmb), QStringList({"N", "NAME"}));
    w->edCrossPath->setText("src.dat");
    w->edCrossQuery->setText("Q_MONTHS");
    struct TCase {
        const char* Formula;
        const char* Box;
        const char* Caption;
    };
    // The formula is checked against the cross query, so the source's NAME is undefined there, and
    // the reported position 4 is the end of that name. K is known but numeric, and a caption must
    // be text.
    const TCase cases[] = {
        {"MNAME", "Ошибок нет", "Проверка формулы"},
        {"MNAME + \" г.\"", "Ошибок нет", "Проверка формулы"},
        {"NAME", "Сообщение:  Неопределенное имя 'NAME'\nПозиция ошибки:  4", "Ошибка в формуле"},
        {"K", "Значение выражение должно быть символьным", "Ошибка в формуле"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        boxes.Boxes.clear();
        w->edCaptionFormula->setText(QString::fromUtf8(c.Formula));
        w->CapExprCheckBtn->click();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, QString::fromUtf8(c.Box));
        EXPECT_EQ(boxes.Boxes[0].caption, QString::fromUtf8(c.Caption));
    }

    // The builder sees the cross query's fields, not the source's.
    TTestBuilder builder;
    builder.Probe = {"MNAME", "K", "NAME"};
    builder.Result = "MNAME + \"!\"";
    TServiceScope<IFormulaBuilder> scope(&builder);
    boxes.Boxes.clear();
    w->CapExprWizardBtn->click();
    // The edit still holds the last case's formula. The builder opens on it although the check
    // refused it, so a wrong formula can be mended there.
    EXPECT_EQ(builder.Seen, "K");
    EXPECT_EQ(builder.Known, QStringList({"MNAME", "K"}));
    EXPECT_EQ(w->edCaptionFormula->text(), "MNAME + \"!\"");
    EXPECT_TRUE(boxes.Boxes.empty());

    // A cross query that is not there: told by the lookup, no builder.
    w->edCrossQuery->setText("Q_NONE");
    w->CapExprWizardBtn->click();
    EXPECT_EQ(builder.Calls, 1);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(w->edCaptionFormula->text(), "MNAME + \"!\"");
    boxes.Boxes.clear();
    w->CapExprCheckBtn->click();
    EXPECT_EQ(boxes.Boxes.size(), 1u) << "the lookup's box only";
}

// "Выбрать..." of a cross column and of the title query: the chosen alias
// is taken; a source query of the same DAT file is read again with the
// selected key and column fields kept.
TEST_F(XREditQueriesTest, ChoosingAQueryReloadsTheSourceQueryOfItsFile)
{
    // Path is the file typed for the cross or title query, SourcePath that of the report's own
    // source. Reloaded tells whether the source's fields are expected to be read again after the
    // choice.
    struct TCase {
        const char* Name;
        bool Title;
        const char* Path;
        bool Reloaded;
        const char* SourcePath = "src.dat";
        const char* ChooserFile = nullptr;  // when not Path
    };
    const TCase cases[] = {
        {"cross, other file", false, "other.dat", false},
        {"cross, same file in other case", false, "SRC.DAT", true},
        {"title, other file", true, "other.dat", false},
        {"title, same file", true, "src.dat", true},
        // A source in "queries.dat" (named or not) counts as in every file.
        {"cross, source in the default file", false, "other.dat", true, ""},
        {"title, source in the named default file", true, "other.dat", true, "QUERIES.DAT"},
        {"title, no file: the default one", true, "", true, "", "queries.dat"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty path means the default file, and lower case gives the one name under which the
        // file is written.
        const QString sourceFile = QString::fromUtf8(*c.SourcePath ? c.SourcePath : "queries.dat").toLower();
        // The file is rewritten for each case because the previous one left Q_SRC with three
        // fields, and the reload shows only by the third field appearing.
        WriteQueries(sourceFile, {{"Q_SRC", "SELECT N, NAME FROM GOODS", {"N", "NAME"}},
                                  {"Q_MONTHS", "SELECT K, MNAME FROM MONTHS", {"K", "MNAME"}}});
        TXREditModel model;
        auto w = OpenOverQuery(model, QString::fromUtf8(c.SourcePath));
        SelectFirstColumn(*w);
        // The key field is NAME while the column's field is N. With different selections the
        // checks can tell that both lists kept their own choice after being refilled.
        w->cbCrossKeyField->setCurrentIndex(1);
        ASSERT_EQ(w->ColFieldCmb->currentText(), "N");
        TChoosingWizard wizard;
        wizard.Alias = "Q_MONTHS";
        wizard.OnChoose = [&] {
            WriteQueries(sourceFile, {{"Q_SRC", "SELECT N, NAME, PRICE FROM GOODS", {"N", "NAME", "PRICE"}},
                                     {"Q_MONTHS", "SELECT K, MNAME FROM MONTHS", {"K", "MNAME"}}});
            // A query saved by the wizard reaches the program's catalogue too.
            if (sourceFile == "queries.dat")
                GlobalQueryMan().Reload();
        };
        TServiceScope<IQueryWizard> scope(&wizard);
        if (c.Title) {
            w->edTitlePath->setText(QString::fromUtf8(c.Path));
            w->bnChoosTitleQ->click();
            EXPECT_EQ(w->edTitleQuery->text(), "Q_MONTHS");
            // The title query's alias goes to the model as soon as it is chosen; for the cross
            // column only the edit is checked.
            EXPECT_EQ(model.Info.TitleQueryAlias, "Q_MONTHS");
        } else {
            w->edCrossPath->setText(QString::fromUtf8(c.Path));
            w->bnChooseCrossQ->click();
            EXPECT_EQ(w->edCrossQuery->text(), "Q_MONTHS");
        }
        EXPECT_EQ(wizard.Files, QStringList({QString::fromUtf8(c.ChooserFile ? c.ChooserFile : c.Path)}));
        EXPECT_TRUE(w->SaveBtn->isEnabled());
        const QStringList fields = c.Reloaded ? QStringList({"N", "NAME", "PRICE"}) : QStringList({"N", "NAME"});
        // PRICE is in the lists only if the source query was read again. When the files differ,
        // the old two fields stay although the file on disk has changed.
        EXPECT_EQ(Items(w->ColFieldCmb), fields);
        EXPECT_EQ(Items(w->cbCrossKeyField), fields);
        EXPECT_EQ(w->ColFieldCmb->currentText(), "N");
        EXPECT_EQ(w->cbCrossKeyField->currentText(), "NAME");
        EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].text.toStdString();
    }
}

// "Вставить формулу..." with a title query: its fields are offered; a
// title query that does not open inserts nothing.
TEST_F(XREditQueriesTest, InsertFormulaOverTheTitleQuery)
{
    TXREditModel model;
    auto w = Open(model, false, [](TXRInfo& info) {
        info.TitleQueryAlias = "Q_TITLE";
        info.TitleQueryPath = "src.dat";
    });
    w->RepPages->setCurrentIndex(1);
    if (!w->BandSwitches[bsHasTitle]->isChecked())
        w->BandSwitches[bsHasTitle]->click();
    QPlainTextEdit* memo = w->BandMemos[0];
    memo->setPlainText("Месяц: ");
    // Puts the caret after the typed text; the formula is inserted there with its markers.
    memo->moveCursor(QTextCursor::End);
    TTestBuilder builder;
    builder.Probe = {"TNAME", "N", "НОМЕР_СТР"};
    builder.Result = "TNAME";
    TServiceScope<IFormulaBuilder> scope(&builder);
    w->bnEval->click();
    // The title query supplies TNAME beside the report constant, while the source's field N stays
    // unknown.
    EXPECT_EQ(builder.Known, QStringList({"TNAME", "НОМЕР_СТР"}));
    EXPECT_EQ(memo->toPlainText(), "Месяц: «TNAME»");
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].text.toStdString();

    // The alias is changed in the model behind the form, and the next click looks it up again. The
    // query fails to open, so there is one box and no second call of the builder.
    model.Info.TitleQueryAlias = "Q_NONE";
    w->bnEval->click();
    EXPECT_EQ(builder.Calls, 1);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(memo->toPlainText(), "Месяц: «TNAME»");
}

// Leaving a cross column checks its typed caption formula over the cross
// query's fields: a number is refused and nothing is written; a text is
// stored with the query and its key field.
TEST_F(XREditQueriesTest, CrossColumnStore)
{
    TXREditModel model;
    auto w = OpenOverQuery(model);
    SelectFirstColumn(*w);
    w->ElementPages->setCurrentIndex(3);
    w->edCrossPath->setText("src.dat");
    w->edCrossQuery->setText("Q_MONTHS");
    w->cbCrossKeyField->setCurrentIndex(0);
    w->edCaptionFormula->clear();
    // Typed with keys and not set from code, so that it counts as the user's edit, which is what
    // the check on leaving is made for.
    QTest::keyClicks(w->edCaptionFormula, "K");
    // Selecting another element stores ITEM1 first. The same refusal as from the check button
    // comes under another caption, "Ошибка в выражении", and the selection returns to ITEM1.
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Значение выражение должно быть символьным");
    EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка в выражении");
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM1");
    const TXRHeaderItem* item = model.Info.FindItem("ITEM1");
    EXPECT_TRUE(item->CrossQueryAlias.isEmpty()) << "a refused store writes nothing";
    EXPECT_TRUE(item->CaptionFormula.isEmpty());

    w->edCaptionFormula->clear();
    QTest::keyClicks(w->edCaptionFormula, "MNAME");
    w->HeaderTreeView->setCurrentItem(w->HeaderTreeView->topLevelItem(0)->child(1));
    // The count is still 1, so the second attempt raised no box. The query, its file, the key
    // field N and the formula are now written together into the same element that was left empty
    // before.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(w->SelectedHeaderItem()->Name, "ITEM2");
    EXPECT_EQ(item->CrossQueryAlias, "Q_MONTHS");
    EXPECT_EQ(item->CrossQueryPath, "src.dat");
    EXPECT_EQ(item->CrossKeyField, "N");
    EXPECT_EQ(item->CaptionFormula, "MNAME");
}

}  // namespace
