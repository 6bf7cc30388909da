// "Описание шаблона отчета" offscreen: every page drawn, the general page
// and the data source shown and typed, the header tree's keys and buttons,
// the "Сохранить" button following the model, closing and view-only mode.
#include "Screenshots.h"
#include "reports/ReportManFixture.h"

#include "commonwin/WindowTestUtils.h"
#include "reports/XREditModel.h"
#include "reportswin/ChartWindows.h"
#include "reportswin/XREditForm.h"
#include "tables/TblMan.h"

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
    EXPECT_EQ(w->GroupList->item(0)->text(), "Special Group  (строк: 1)");
    EXPECT_TRUE(w->BandTexts->toPlainText().contains("«НАЗВАНИЕ_ОТЧЕТА»"));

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

}  // namespace
