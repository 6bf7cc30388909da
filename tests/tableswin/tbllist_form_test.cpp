// The window "Мастер таблиц баз данных" over real table DAT files, opened
// through TTblMan::ExecuteMaster as the master and as choosers: what it
// draws, and that header clicks, the menu of the third column, the search,
// the keys and the buttons reach the list.
#include "../Screenshots.h"
#include "../commonwin/WindowTestUtils.h"
#include "../tables/TblTestUtil.h"

#include "common/FileDialogs.h"
#include "tableforms/TblCompare.h"
#include "tableswin/TblListForm.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Edit reports false and touches neither the table description nor the list, just as if the user
// had left the editor without saving. Calls lets a test tell that a button or key really reached
// the editor.
struct TNoSaveEditor : ITableEditorWindow {
    int Calls = 0;
    bool Edit(TTblMan&, QObject*, TTblInfo&, const QStringList&, bool) override
    {
        ++Calls;
        return false;
    }
};

// The windows and the editor are registered as services for the life of one test. The destructor
// body runs before the members are destroyed, so the service pointer is cleared while editor still
// exists.
class TblListForm_ : public TblFixture {
protected:
    TblListForm_()
    {
        RegisterTableMasterWindow();
        TService<ITableEditorWindow>::Register(&editor);
    }
    ~TblListForm_() override
    {
        ReleaseTableMasterWindow();
        TService<ITableEditorWindow>::Register(nullptr);
    }
    // Must run before ExecuteMaster, since the list is drawn from the catalogue loaded here. The
    // file is added with priority 50, which a table keeps unless the test changes it, as BANKS
    // does below.
    void Open(std::initializer_list<TTestTable> tables)
    {
        mine = MakeDat(QStringLiteral("TBLMAN.DAT"), 50, tables);
        man.AddDatFile(mine, 50);
        man.ShowProtocol = nullptr;
        man.LoadCatalog();
    }
    // Reads the rows in the order shown, so comparing the result checks the sorting as well as the
    // contents.
    static QStringList Column(TTblListForm* w, int column)
    {
        QStringList texts;
        for (int i = 0; i < w->TblList->topLevelItemCount(); ++i)
            texts << w->TblList->topLevelItem(i)->text(column);
        return texts;
    }
    // sendEvent delivers the press at once, so whatever the key starts, message boxes included, is
    // finished when this returns.
    static void Key(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    TTblMan man;
    QString mine;
    TNoSaveEditor editor;
    std::vector<TMessageBoxRequest> shown;
    // Answers every message box, so by default deletions and imports are confirmed.
    int boxAnswer = IDYES;
    // Takes the place of real message boxes, which would block the test, and keeps each request in
    // order for later checks. It uses shown and boxAnswer, so it is declared after them and
    // destroyed before them.
    TMessageBoxPresenterScope boxes{[this](const TMessageBoxRequest& r) {
        shown.push_back(r);
        return boxAnswer;
    }};
    QString picked;
    // An empty picked acts as a cancelled file dialog; any other value is returned as the chosen
    // file.
    THookScope<IFileDialogPresenter> dialogs{[this](TFileDialogRequest& r) {
        r.FileName = picked;
        return !picked.isEmpty();
    }};
};

TEST_F(TblListForm_, AnEmptyCatalogueAsAChooserAndCancel)
{
    Open({});
    // The handler is set up before ExecuteMaster, which does not return until the window closes.
    // It therefore has to end by closing the window itself.
    OnModal<TTblListForm>([](TTblListForm* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Таблицы баз данных []"));
        EXPECT_EQ(w->NumItemsLabel->text(), QStringLiteral("0 шаблон(а,ов)"));
        EXPECT_FALSE(w->OkBtn->isEnabled());
        EXPECT_FALSE(w->DelBtn->isEnabled() || w->ChngBtn->isEnabled() || w->NewFromBtn->isEnabled());
        // Passing an alias pointer makes the window a chooser, with the OK and Cancel panel in
        // place of the Exit panel.
        EXPECT_TRUE(w->PanelOk->isVisible());
        EXPECT_FALSE(w->PanelExit->isVisible());
        SaveScreenshot(w, "tbllist_empty_chooser");
        w->CancelBtn->click();
    });
    // Cancel must return false and leave the caller's alias as it was.
    QString alias = QStringLiteral("KEEP");
    EXPECT_FALSE(man.ExecuteMaster(nullptr, &alias, false, nullptr));
    EXPECT_EQ(alias, QStringLiteral("KEEP"));
}

TEST_F(TblListForm_, TheMasterDrawsAndTakesGestures)
{
    Open({{"GOODS", "Товары", {}}, {"BANKS", "банки", {}}, {"TAXES", "Налоги Банков", {}}});
    // With BANKS left at 50, the values 50, 60 and 100 order differently as numbers and as text,
    // which the sort on the third column relies on.
    man.GetItems().Find(QStringLiteral("GOODS"))->Priority = 100;
    man.GetItems().Find(QStringLiteral("TAXES"))->Priority = 60;
    OnModal<TTblListForm>([&](TTblListForm* w) {
        // The window opens sorted by alias, not in the order the tables were given.
        EXPECT_EQ(Column(w, 0), QStringList({"BANKS", "GOODS", "TAXES"}));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Таблицы баз данных [") + mine + QLatin1Char(']'));
        EXPECT_EQ(w->NumItemsLabel->text(), QStringLiteral("3 шаблон(а,ов)"));
        EXPECT_TRUE(w->ChngBtn->isEnabled() && w->DelBtn->isEnabled());
        SaveScreenshot(w, "tbllist_master");

        // The third column's choices size the last two sections; the
        // header is as wide as the three.
        const struct {
            QAction* Item;
            const char* Title;
            int Caption;
            int Third;
        } columns[] = {
            {w->mnBDEAlias, "База данных", 220, 90},
            {w->mnDriver, "СУБД", 230, 80},
            {w->mnPriority, "Приоритет", 240, 70},
            {w->mnTblType, "Тип", 240, 70},
        };
        for (const auto& c : columns) {
            c.Item->trigger();
            // Lets pending layout events run before the sizes are read.
            QApplication::processEvents();
            QHeaderView* header = w->TblList->header();
            EXPECT_EQ(w->TblList->headerItem()->text(2), QString::fromUtf8(c.Title));
            EXPECT_EQ(header->sectionSize(0), 100) << c.Title;
            EXPECT_EQ(header->sectionSize(1), c.Caption) << c.Title;
            EXPECT_EQ(header->sectionSize(2), c.Third) << c.Title;
            // The first section stays at 100 and the other two always share 310: 220 + 90, 230 +
            // 80 or 240 + 70, hence 410.
            EXPECT_EQ(header->width(), 410) << c.Title;
            if (c.Third == 90)
                SaveScreenshot(w, "tbllist_database_column");
        }

        // Emits the header's signal directly instead of faking a mouse click. The captions sort
        // ignoring case: "банки", "Налоги Банков", "Товары". By character code the lower-case
        // "банки" would come last.
        w->TblList->header()->sectionClicked(1);
        EXPECT_EQ(Column(w, 0), QStringList({"BANKS", "TAXES", "GOODS"}));

        // Priorities sort as text: 100 before 50 before 60.
        w->mnPriority->trigger();
        EXPECT_EQ(w->TblList->headerItem()->text(2), QStringLiteral("Приоритет"));
        w->TblList->header()->sectionClicked(2);
        EXPECT_EQ(Column(w, 2), QStringList({"100", "50", "60"}));
        SaveScreenshot(w, "tbllist_priorities");
        w->mnDriver->trigger();
        EXPECT_EQ(w->TblList->headerItem()->text(2), QStringLiteral("СУБД"));
        EXPECT_EQ(Column(w, 2), QStringList(3, GetServerTypeName(0)));

        // Cyrillic search ignoring case; Next and Previous follow the text.
        w->eFind->setText(QStringLiteral("БАНК"));
        EXPECT_TRUE(w->bbFindNext->isEnabled() && w->bbFindPrev->isEnabled());
        const QString first = w->TblList->currentItem()->text(0);
        w->bbFindNext->click();
        EXPECT_NE(w->TblList->currentItem()->text(0), first);
        SaveScreenshot(w, "tbllist_search");
        w->eFind->clear();
        EXPECT_FALSE(w->bbFindNext->isEnabled());

        // Delete on the last entry, confirmed.
        w->TblList->setFocus();
        w->TblList->setCurrentItem(w->TblList->topLevelItem(2));
        // The alias is read before the deletion, while the item is sure to exist.
        const QString last = w->TblList->currentItem()->text(0);
        Key(w->TblList, Qt::Key_Delete);
        EXPECT_EQ(w->TblList->topLevelItemCount(), 2);
        EXPECT_FALSE(Column(w, 0).contains(last));
        // After the bottom row goes, the new bottom row becomes current, so repeated deletions
        // have a row to work on.
        EXPECT_EQ(w->TblList->currentItem(), w->TblList->topLevelItem(1));

        // Insert: New, left without saving: nothing stays.
        Key(w->TblList, Qt::Key_Insert);
        EXPECT_EQ(editor.Calls, 1);
        EXPECT_EQ(w->TblList->topLevelItemCount(), 2);

        // "&Псевдонимы БД" opens the alias list.
        QString aliasesTitle;
        // Queued before the click because the alias list is modal and the click returns only after
        // it closes; the timer fires inside its event loop. A failed ASSERT leaves just this
        // lambda, not the test.
        QTimer::singleShot(0, [&] {
            QWidget* aliases = QApplication::activeModalWidget();
            ASSERT_NE(aliases, nullptr);
            aliasesTitle = aliases->windowTitle();
            aliases->close();
        });
        w->AlBtn->click();
        EXPECT_EQ(aliasesTitle, QStringLiteral("Псевдонимы баз данных"));
        w->ExitBtn->click();
    });
    EXPECT_TRUE(man.ExecuteMaster(nullptr, nullptr, false, nullptr));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, QStringLiteral("Удалить описание?"));
    // The deletion must reach the DAT file too, not just the list: three tables less one.
    EXPECT_EQ(PartsOf(mine).size(), 2);
}

TEST_F(TblListForm_, AChooserReturnsTwoAliasesInListOrder)
{
    // Given out of order so that the result can be told apart from file order.
    Open({{"C", "Гамма", {}}, {"A", "Альфа", {}}, {"B", "Бета", {}}});
    OnModal<TTblListForm>([](TTblListForm* w) {
        EXPECT_FALSE(w->OkBtn->isEnabled());
        // The selected count appears when the caller passes a list for several aliases; the first
        // test passes null and sees the total alone.
        EXPECT_EQ(w->NumItemsLabel->text(), QStringLiteral("3 шаблон(а,ов)     Выделено: 0"));
        // Row 2 (C) is selected before row 0 (A), yet the result must be A, C: list order, not the
        // order of selection.
        w->TblList->topLevelItem(2)->setSelected(true);
        w->TblList->topLevelItem(0)->setSelected(true);
        EXPECT_TRUE(w->OkBtn->isEnabled());
        EXPECT_EQ(w->NumItemsLabel->text(), QStringLiteral("3 шаблон(а,ов)     Выделено: 2"));
        SaveScreenshot(w, "tbllist_multi_chooser");
        w->OkBtn->click();
    });
    QString alias;
    // The chosen aliases are appended, so what the caller already had in the list stays in front.
    QStringList chosen = {QStringLiteral("BEFORE")};
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &alias, false, &chosen));
    EXPECT_EQ(chosen, QStringList({"BEFORE", "A", "C"}));
}

TEST_F(TblListForm_, ImportOfAnExistingAliasAndCompareLists)
{
    Open({{"A", "Альфа", {}}});
    // "A" exists in both files with different descriptions, while "N" is only in the other one.
    // This file is not added to man, so its tables stay out of the main list until imported.
    const QString theirs = MakeDat(QStringLiteral("OTHER.DAT"), -1, {{"A", "Чужая альфа", {"F"}}, {"N", "Новая", {}}});
    picked = theirs;
    OnModal<TTblListForm>([&](TTblListForm* w) {
        // The import chooser, view-only, over the other file.
        OnModal<TTblListForm>([](TTblListForm* chooser) {
            EXPECT_EQ(chooser->ChngBtn->text(), QStringLiteral("Просмотр..."));
            EXPECT_FALSE(chooser->NewBtn->isEnabled() || chooser->ImportBtn->isEnabled());
            EXPECT_FALSE(chooser->Panel2->isVisible());
            SaveScreenshot(chooser, "tbllist_import_chooser");
            chooser->TblList->topLevelItem(0)->setSelected(true);
            chooser->OkBtn->click();
        });
        w->ImportBtn->click();
        // The clashing alias leads to the editor, whose false abandons the import, so the list
        // keeps its single "A".
        EXPECT_EQ(editor.Calls, 1);
        EXPECT_EQ(Column(w, 0), QStringList({"A"}));

        // "Сравнить списки" asks about "N" and imports it.
        w->CompLBtn->click();
        EXPECT_EQ(Column(w, 0), QStringList({"A", "N"}));
        SaveScreenshot(w, "tbllist_after_compare_lists");
        w->ExitBtn->click();
    });
    // Answers the comparison window with IDOK. Both objects must be in place before ExecuteMaster,
    // since the handler above runs inside it, and must outlive that call.
    TFunctionHook<IComparisonProtocolWindow> window([](const TComparisonProtocol&) { return IDOK; });
    TServiceScope<IComparisonProtocolWindow> scope(&window);
    EXPECT_TRUE(man.ExecuteMaster(nullptr, nullptr, false, nullptr));
    QStringList texts;
    for (const TMessageBoxRequest& r : shown)
        texts << r.text;
    // The first message comes from the import and the other two from the list comparison. "A",
    // present in both files, raises no import question; only "N" does.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Псевдоним 'A' уже используется.\nВведите другое имя!"),
                                  QStringLiteral("Новое описание: N\n\"Новая\"\nБудем импортировать?"),
                                  QStringLiteral("Просмотр закончен...")}));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "N"}));
}

} // namespace
