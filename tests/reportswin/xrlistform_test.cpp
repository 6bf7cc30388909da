// "Мастер отчетов" offscreen: rows drawn from the catalogue, sorting by a
// header click keeping the selection, the four new kinds through "Новый
// отчет", a system template edited as a copy, deletes the priorities
// forbid, imports refused and done, and the chooser of one or several.
#include "Screenshots.h"
#include "reports/ReportManFixture.h"
#include "reports/TemplateWindowsDouble.h"

#include "common/FileDialogs.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WindowTestUtils.h"
#include "reports/ReportWindowsService.h"
#include "reports/XREditModel.h"
#include "reportswin/XRListForm.h"
#include "tableforms/TfList.h"
#include "tableforms/TfMan.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class XRListFormTest : public ReportManTest {
protected:
    XRListFormTest()
    {
        sys = MakeRepDat("s.dat", 40, {{"S", "системный"}, {"a", "системный A"}});
        file = MakeRepDat("r.dat", 50, {{"b", "Второй"}, {"C", "а третий"}, {"D10", "четвертый"}});
        man.SetMainFile(sys, 40);
        man.SetMainFile(file, 50);
        man.LoadCatalogue();
        windows.List = ShowReportList;  // the import's chooser is the real window
    }

    std::unique_ptr<TXRListForm> Browser()
    {
        auto window = std::make_unique<TXRListForm>(man, TXRListRequest{});
        window->show();
        return window;
    }
    static QString Alias(TXRListForm& w, int row) { return w.RepList->topLevelItem(row)->text(0); }
    static QStringList Column(TXRListForm& w, int column)
    {
        QStringList texts;
        for (int i = 0; i < w.RepList->topLevelItemCount(); ++i)
            texts << w.RepList->topLevelItem(i)->text(column);
        return texts;
    }
    // Clicks the header's viewport, since that is the widget of an item view that receives the
    // mouse. The point lies 10 pixels inside the section's left edge, away from the border, where
    // a press would resize the column instead of sorting.
    static void ClickSection(TXRListForm& w, int section)
    {
        QHeaderView* header = w.RepList->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    // "Новый отчет" answered with the radio button of a kind.
    static void NewOfKind(TXRListForm& w, QRadioButton* TXRCreatForm::*button)
    {
        // Armed before the click below: the click does not return until the dialog has closed, so
        // code placed after it could no longer answer.
        OnModal<TXRCreatForm>([button](TXRCreatForm* d) {
            (d->*button)->setChecked(true);
            d->accept();
        });
        w.NewBtn->click();
    }

    QString sys;
    QString file;
    TTemplateWindowsDouble windows;
    // Declared after the double it points to: members are destroyed in reverse order, so the scope
    // ends while the double still exists.
    TServiceScope<IReportTemplateWindows> windowsScope{&windows};
    // The recorder's answer is Yes, which is why the delete question in a later test lets the
    // deletion go ahead.
    TBoxRecorder boxes{IDYES};
};

TEST_F(XRListFormTest, RowsSortingAndSelection)
{
    auto w = Browser();
    // Aliases from both files are merged into one order that ignores case: "b" from the second
    // file stands before "C", and "S" comes last although it was the first one written.
    EXPECT_EQ(Column(*w, 0), QStringList({"a", "b", "C", "D10", "S"}));
    EXPECT_EQ(Column(*w, 2), QStringList({"40", "50", "50", "50", "40"}));
    EXPECT_EQ(w->NumItemsLabel->text(), "5 шаблон(а,ов)");
    EXPECT_EQ(w->windowTitle(), "Шаблоны отчетов  (Файл: " + sys + ")");
    EXPECT_TRUE(w->PanelExit->isVisible());
    EXPECT_FALSE(w->PanelOk->isVisible());
    EXPECT_TRUE(w->ChngBtn->isDefault());
    for (QPushButton* b : {w->NewBtn, w->ImportBtn, w->DelBtn, w->ChngBtn, w->ExecBtn})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    SaveScreenshot(w.get(), "report-list");

    // The selection has to follow the template and not the row number: "C" is at row 2 here and
    // moves to row 0 once captions are sorted, because its caption is "а третий".
    w->SelectRow(2);  // "C"
    ClickSection(*w, 1);
    // Case is ignored for Cyrillic too; by bare character codes the capital of "Второй" would come
    // before the small "а".
    EXPECT_EQ(Column(*w, 1), QStringList({"а третий", "Второй", "системный", "системный A", "четвертый"}));
    EXPECT_EQ(Alias(*w, w->SelectedRow()), "C") << "sorting keeps the selection";
    ClickSection(*w, 2);
    // Only the priorities are compared, so the order among rows of equal priority is left open.
    EXPECT_EQ(Column(*w, 2), QStringList({"40", "40", "50", "50", "50"}));
    EXPECT_EQ(Alias(*w, w->SelectedRow()), "C");
    // The title names the file of the selected template: it was the priority 40 file while the
    // window opened on "a", and is the priority 50 file for "C".
    EXPECT_EQ(w->windowTitle(), "Шаблоны отчетов  (Файл: " + file + ")");
    SaveScreenshot(w.get(), "report-list-by-priority");
}

TEST_F(XRListFormTest, NewTemplatesOfFourKinds)
{
    auto w = Browser();
    w->SelectRow(1);  // "b"
    {
        SCOPED_TRACE("the dialog");
        OnModal<TXRCreatForm>([](TXRCreatForm* d) {
            EXPECT_EQ(d->windowTitle(), "Новый отчет");
            EXPECT_TRUE(d->SimpleRb->isChecked());
            EXPECT_TRUE(d->FromCurrentRb->isEnabled());
            SaveScreenshot(d, "report-new-kind");
            d->reject();
        });
        w->NewBtn->click();
        EXPECT_EQ(windows.Edited, 0);
    }
    {
        SCOPED_TRACE("simple, the editor cancelled: the entry goes again");
        // Returning false plays a cancelled editor. The new entry exists while the editor is open,
        // so the count of 5 afterwards shows that it was taken out again.
        windows.Edit = [](TXREditModel& model) {
            EXPECT_TRUE(model.Info.IsNew);
            EXPECT_EQ(model.Info.Alias, "");
            return false;
        };
        NewOfKind(*w, &TXRCreatForm::SimpleRb);
        EXPECT_EQ(windows.Edited, 1);
        EXPECT_EQ(w->RepList->topLevelItemCount(), 5);
    }
    {
        SCOPED_TRACE("from the current one, saved under a new alias");
        w->SelectRow(1);
        windows.Edit = [](TXREditModel& model) {
            EXPECT_EQ(model.Info.Caption, "Второй");
            // OkResult giving 1 means the values were accepted, and that is passed on as the
            // editor's own result. The entry then stays, sorted between "b" and "C" and selected.
            return model.OkResult({"B_COPY", "Копия"}) == 1;
        };
        NewOfKind(*w, &TXRCreatForm::FromCurrentRb);
        EXPECT_EQ(Column(*w, 0), QStringList({"a", "b", "B_COPY", "C", "D10", "S"}));
        EXPECT_EQ(Alias(*w, w->SelectedRow()), "B_COPY");
        EXPECT_EQ(w->NumItemsLabel->text(), "6 шаблон(а,ов)");
    }
    {
        SCOPED_TRACE("the external engine's: refused, no entry left");
        NewOfKind(*w, &TXRCreatForm::FreeReportRb);
        EXPECT_EQ(w->RepList->topLevelItemCount(), 6);
        ASSERT_FALSE(boxes.Boxes.empty());
        EXPECT_TRUE(boxes.Boxes.back().text.contains("FastReport") || !boxes.Boxes.back().text.isEmpty());
    }
    {
        SCOPED_TRACE("from a table form: none chosen, nothing made");
        // Replaces the window's way of asking for a table form, so no chooser opens; the empty
        // string stands for no choice.
        w->ChooseTableForm = [](QWidget*) { return QString(); };
        // The count of edits runs on through the whole test, so it is compared with its value just
        // before the click and not with zero.
        const int edited = windows.Edited;
        NewOfKind(*w, &TXRCreatForm::FromTableFormRb);
        EXPECT_EQ(windows.Edited, edited);
        EXPECT_EQ(w->RepList->topLevelItemCount(), 6);
    }
    {
        SCOPED_TRACE("Insert opens the dialog");
        bool opened = false;
        OnModal<TXRCreatForm>([&](TXRCreatForm* d) {
            opened = true;
            d->reject();
        });
        QTest::keyClick(w->RepList, Qt::Key_Insert);
        EXPECT_TRUE(opened);
    }
}

// "новый отчет на основе табл. формы" asks the table-form master as a
// chooser of one form; nothing is made when none is chosen or the chosen
// one cannot be read.
struct TFormMasterAnswer : ITableFormMasterWindow {
    QString Alias;
    std::vector<TTfMasterRun> Runs;
    bool Run(TTfMan&, QObject*, TTfMasterRun& run) override
    {
        // The request is copied before the answer is written into it, so the recorded run shows
        // what the window asked for.
        Runs.push_back(run);
        run.ChosenAlias = Alias;
        return !Alias.isEmpty();
    }
};

TEST_F(XRListFormTest, TheTableFormIsChosenInTheTableFormMaster)
{
    TFormMasterAnswer master;
    TServiceScope<ITableFormMasterWindow> masterScope{&master};
    // The table-form manager is global and outlives this test, so its current file is remembered
    // here and put back at the end.
    const QString savedFile = GlobalTfMan().CurrentFile();
    GlobalTfMan().SetCurrentFile(QStringLiteral("TFMAN.DAT"));
    auto w = Browser();
    // Two ways to end with nothing made: the empty alias makes the master return false, as if
    // cancelled, while the second one is accepted but names a form that cannot be read.
    for (const QString& chosen : {QString(), QStringLiteral("NO_SUCH_FORM")}) {
        SCOPED_TRACE(chosen.toStdString());
        master.Alias = chosen;
        master.Runs.clear();
        NewOfKind(*w, &TXRCreatForm::FromTableFormRb);
        // Stops the test unless there was exactly one run, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(master.Runs.size(), 1u);
        const TTfMasterRun& run = master.Runs.front();
        EXPECT_EQ(run.Caption, "Выбор шаблона табл. формы  (Файл: TFMAN.DAT)");
        EXPECT_TRUE(run.Chooser);
        EXPECT_FALSE(run.MultiSelect);
        EXPECT_FALSE(run.Importing);
        EXPECT_TRUE(run.ReadOnly);
        EXPECT_EQ(windows.Edited, 0);
        EXPECT_EQ(w->RepList->topLevelItemCount(), 5);
    }
    GlobalTfMan().SetCurrentFile(savedFile);
}

TEST_F(XRListFormTest, SystemTemplatesAndDeletes)
{
    auto w = Browser();
    w->SelectRow(4);  // "S", system
    // Changing a system template opens a new entry, not the stored one. The copy has priority 50,
    // so saving writes "S" to that file, and the check after the click finds the original still in
    // the priority 40 file.
    windows.Edit = [this](TXREditModel& model) {
        EXPECT_FALSE(model.ViewOnly);
        EXPECT_TRUE(model.Info.IsNew);
        EXPECT_NE(model.Info.Item, man.FindReport("S"));
        EXPECT_EQ(model.Info.Item->Priority, 50);
        return model.OkResult({"S", "своя копия"}) == 1;
    };
    w->ChngBtn->click();
    EXPECT_EQ(windows.Edited, 1);
    EXPECT_TRUE(PartsOf(file).contains("S"));
    EXPECT_TRUE(PartsOf(sys).contains("S"));

    // A double click opens a system template read-only.
    w->ShowForm();
    w->SelectRow(0);  // "a", system
    windows.Edit = [](TXREditModel& model) {
        EXPECT_TRUE(model.ViewOnly);
        return false;
    };
    emit w->RepList->itemDoubleClicked(w->RepList->topLevelItem(0), 0);
    EXPECT_EQ(windows.Edited, 2);

    // Delete on a system template: nothing, nothing said.
    boxes.Boxes.clear();
    QTest::keyClick(w->RepList, Qt::Key_Delete);
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_TRUE(PartsOf(sys).contains("a"));

    // The last row deleted with its question: the new last selected.
    const int last = w->RepList->topLevelItemCount() - 1;
    // The row is looked up through the catalogue entry and not by a fixed number, since saving the
    // copy of "S" may have changed the list.
    w->SelectRow(w->Model().IndexOf(man.FindReport("D10").get()));
    QTest::keyClick(w->RepList, Qt::Key_Delete);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удалить шаблон?");
    EXPECT_EQ(boxes.Boxes[0].caption, "Внимание");
    EXPECT_FALSE(PartsOf(file).contains("D10"));
    EXPECT_EQ(w->RepList->topLevelItemCount(), last);
    EXPECT_GE(w->SelectedRow(), 0);
}

TEST_F(XRListFormTest, ImportRefusalsAndImport)
{
    auto w = Browser();
    QString offered;
    // The callback holds "offered" by reference, so assigning a new path before each click is
    // enough to change the file chosen; an empty path would count as a cancelled dialog.
    THookScope<IFileDialogPresenter> dialogs{[&](TFileDialogRequest& r) {
        EXPECT_EQ(r.Title, "Выбор файла с шаблонами отчетов");
        r.FileName = offered;
        return !offered.isEmpty();
    }};
    offered = file;
    w->ImportBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Файл '" + file + "' уже используется");
    // This file has contents, but no report templates, so it is refused for what it holds and not
    // for being in use.
    offered = MakeDat("tables.dat", "TB");
    w->ImportBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[1].text, "Не могу открыть файл \n" + offered + "\n\nФайл не содержит описания отчетов.");

    // The import chooser: view-only, several rows, its own caption.
    offered = MakeRepDat("other.dat", 10, {{"NEW", "новый"}, {"C", "занятый"}});
    OnModal<TXRListForm>([](TXRListForm* chooser) {
        EXPECT_TRUE(chooser->PanelOk->isVisible());
        EXPECT_FALSE(chooser->PanelExit->isVisible());
        EXPECT_TRUE(chooser->RepList->isColumnHidden(2));
        EXPECT_EQ(chooser->ChngBtn->text(), "Просмотр...");
        for (QPushButton* b : {chooser->NewBtn, chooser->DelBtn, chooser->ImportBtn, chooser->ExecBtn})
            EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
        EXPECT_FALSE(chooser->OkBtn->isEnabled()) << "nothing selected in multiple choice";
        EXPECT_TRUE(chooser->windowTitle().startsWith("Импорт шаблона отчета  (Файл: "));
        chooser->RepList->selectAll();
        EXPECT_TRUE(chooser->OkBtn->isEnabled());
        EXPECT_EQ(chooser->NumItemsLabel->text(), "2 шаблон(а,ов)     Выделено: 2");
        SaveScreenshot(chooser, "report-list-import-chooser");
        chooser->OkBtn->click();
    });
    // Answers the editor that follows the clash over "C" by giving another alias. "NEW" arrives
    // under its own name, so it did not pass through this answer, which would have renamed it.
    windows.Edit = [](TXREditModel& model) { return model.OkResult({"C_IMPORTED", model.Info.Caption}) == 1; };
    w->ImportBtn->click();
    EXPECT_TRUE(PartsOf(file).contains("NEW"));
    EXPECT_TRUE(PartsOf(file).contains("C_IMPORTED"));
    EXPECT_EQ(boxes.Boxes.back().text, "Псевдоним 'C' уже используется.\nВведите другое имя!");
    EXPECT_TRUE(Column(*w, 0).contains("NEW"));
}

TEST_F(XRListFormTest, ChooserOfOneAndOfSeveral)
{
    QString alias;
    OnModal<TXRListForm>([](TXRListForm* chooser) {
        EXPECT_TRUE(chooser->OkBtn->isEnabled());
        EXPECT_TRUE(chooser->OkBtn->isDefault());
        chooser->SelectRow(2);
        SaveScreenshot(chooser, "report-list-chooser");
        chooser->OkBtn->click();
    });
    // Without a list for the aliases the chooser takes a single row. One is selected from the
    // start, so OK is enabled at once, unlike in the import chooser, which opens with nothing
    // selected.
    EXPECT_TRUE(man.ShowList(nullptr, &alias, nullptr, false));
    EXPECT_EQ(alias, "C");

    QStringList aliases;
    OnModal<TXRListForm>([](TXRListForm* chooser) {
        chooser->SelectRow(1);
        // The false argument adds row 3 to the selection instead of replacing row 1, which gives
        // "b" and "D10".
        chooser->SelectRow(3, false);
        chooser->OkBtn->click();
    });
    // Passing the list is what turns on the choice of several rows.
    EXPECT_TRUE(man.ShowList(nullptr, &alias, &aliases, false));
    EXPECT_EQ(aliases, QStringList({"b", "D10"}));

    OnModal<TXRListForm>([](TXRListForm* chooser) { chooser->CancelBtn->click(); });
    EXPECT_FALSE(man.ShowList(nullptr, &alias, nullptr, false));
}

TEST_F(XRListFormTest, EmptyCatalogue)
{
    // A manager of its own, because the fixture's catalogue already holds five templates.
    TReportMan empty;
    empty.SetMainFile(MakeRepDat("empty.dat", 50, {}), 50);
    TXRListRequest chooser;
    chooser.Chooser = true;
    TXRListForm w(empty, chooser);
    w.show();
    EXPECT_EQ(w.NumItemsLabel->text(), "0 шаблон(а,ов)");
    // Creating and importing need no selected row, so they stay enabled in an empty list; the
    // buttons checked below act on a row and are disabled.
    EXPECT_TRUE(w.NewBtn->isEnabled());
    EXPECT_TRUE(w.ImportBtn->isEnabled());
    for (QPushButton* b : {w.DelBtn, w.ChngBtn, w.ExecBtn, w.OkBtn})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}

}  // namespace
