// The form chooser "Выбор формы" over a configured form store: what it
// lists and preselects, choosing, clearing, cancelling, the table filter,
// the multiple selection and sorting by either column.
#include "../screenforms/FormStoreTestUtil.h"
#include "Screenshots.h"

#include "screenformswin/ListForms.h"
#include "screenforms/WMan.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Gives each test a form store configured with one file of four forms, and static helpers that
// read or drive the chooser's list directly. Column 0 of that list holds the alias and column 1
// the caption.
class ListFormsTest : public FormStoreFixture {
protected:
    QString file;

    void SetUp() override
    {
        FormStoreFixture::SetUp();
        // The forms are made in the order B, A, C, d, so a window showing A, B, C, d proves
        // sorting and not file order. B has no table, and the tables of A and d differ only in
        // case, which the filter cases rely on.
        file = MakeForms("dat/FORMS.DAT", 50,
                         {{"B", "Бланк", "(нет)", {}, ""},
                          {"A", "Счёт", "(нет)", {}, "DOCS"},
                          {"C", "Акт", "(нет)", {}, "OTHER"},
                          {"d", "Договор", "(нет)", {}, "docs"}});
        Configure({"FORMS.DAT=..\\dat\\FORMS.DAT"});
    }
    void TearDown() override
    {
        // The reverse of SetUp: the form stores go before the base fixture tears down.
        FreeFormStores();
        FormStoreFixture::TearDown();
    }

    static QStringList Shown(const TListForms& w, int column = 0)
    {
        QStringList rows;
        for (int i = 0; i < w.FormList->topLevelItemCount(); ++i)
            rows << w.FormList->topLevelItem(i)->text(column);
        return rows;
    }
    // Qt promises no order for selectedItems, so callers compare whole lists only where at most
    // one row is selected, and otherwise sizes and membership.
    static QStringList Selected(const TListForms& w)
    {
        QStringList rows;
        for (const QTreeWidgetItem* item : w.FormList->selectedItems())
            rows << item->text(0);
        return rows;
    }
    // Sets the state of every row, so in a multiple selection it also drops what was preselected.
    // The match is case-sensitive, and an unknown alias leaves nothing selected.
    static void Pick(TListForms& w, const QString& alias)
    {
        for (int i = 0; i < w.FormList->topLevelItemCount(); ++i)
            w.FormList->topLevelItem(i)->setSelected(w.FormList->topLevelItem(i)->text(0) == alias);
    }
};

} // namespace

TEST_F(ListFormsTest, OpeningListsAndPreselects)
{
    // The first three strings after the name go into the window; the rest is expected. clearText
    // is compared only when clear is true.
    struct Case {
        const char* name;
        QString alias;
        QString filter;
        QString clearCaption;
        QStringList listed;
        QStringList selected;
        bool clear;
        QString clearText;
    };
    // With the filter DOCS, A and d match whatever the case, B stays because it has no table, and
    // C with OTHER drops out, leaving three rows.
    const Case cases[] = {
        {"no current form: no clear button, nothing chosen", "", "", "", {"A", "B", "C", "d"}, {}, false, "Очистить"},
        {"the current form chosen, clear offered", "C", "", "", {"A", "B", "C", "d"}, {"C"}, true, "Очистить"},
        {"an unknown alias chooses nothing", "X", "", "Без формы", {"A", "B", "C", "d"}, {}, true, "Без формы"},
        {"the table filter ignores case and keeps forms without a table", "d", "DOCS", "", {"A", "B", "d"}, {"d"},
         true, "Очистить"},
        {"a form of another table is not offered", "C", "DOCS", "", {"A", "B", "d"}, {}, true, "Очистить"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListForms w(nullptr, false, c.clearCaption, c.filter, nullptr, false, c.alias);
        // A child of a window that is not shown reports itself invisible, so the clear button can
        // only be checked after this.
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Выбор формы"));
        EXPECT_EQ(Shown(w), c.listed);
        EXPECT_EQ(Selected(w), c.selected);
        // The button depends on an alias being passed, not on its being found: X, and C under the
        // DOCS filter, select nothing and still offer clearing.
        EXPECT_EQ(w.bClear->isVisible(), c.clear);
        if (c.clear)
            EXPECT_EQ(w.bClear->text(), c.clearText);
        EXPECT_EQ(w.bOk->isEnabled(), !c.selected.isEmpty());
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Всего форм: %1").arg(c.listed.size()));
        // Only the first case gets here; choosing a row by hand must enable OK.
        if (c.selected.isEmpty() && c.alias.isEmpty()) {
            Pick(w, QStringLiteral("B"));
            EXPECT_TRUE(w.bOk->isEnabled());
        }
        // The store lists by priority again afterwards.
        EXPECT_TRUE(GlobalFormStore()->UsePriorities);
        // The priority flag was checked with the window still open, so closing is not what
        // restores it.
        w.reject();
    }
}

TEST_F(ListFormsTest, ChooseClearAndCancel)
{
    struct Case {
        const char* name;
        std::function<void(TListForms&)> act;
        int result;
        QString alias;
        bool cleared;
    };
    // Each case starts with C as the current form. Picking A before clearing or cancelling shows
    // that neither takes the selected row. Row 3 in the double click is d.
    const Case cases[] = {
        {"OK takes the chosen form", [](TListForms& w) { Pick(w, "A"); w.bOk->click(); }, QDialog::Accepted, "A",
         false},
        {"a double click takes it too",
         [](TListForms& w) { Pick(w, "d"); emit w.FormList->itemDoubleClicked(w.FormList->topLevelItem(3), 0); },
         QDialog::Accepted, "d", false},
        {"clearing ends with OK and no form", [](TListForms& w) { Pick(w, "A"); w.bClear->click(); },
         QDialog::Accepted, "", true},
        {"cancel keeps the current form", [](TListForms& w) { Pick(w, "A"); w.bCancel->click(); },
         QDialog::Rejected, "C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListForms w(nullptr, false, QString(), QString(), nullptr, false, QStringLiteral("C"));
        w.show();
        c.act(w);
        // The dialog is shown without exec, so its outcome is read from result() once the click
        // has returned.
        EXPECT_EQ(w.result(), c.result);
        EXPECT_EQ(w.Choice.Alias, c.alias);
        EXPECT_EQ(w.Choice.Cleared, c.cleared);
    }
}

TEST_F(ListFormsTest, MultipleSelection)
{
    // The entry already in the list shows that OK appends and does not replace.
    QStringList chosen{QStringLiteral("before")};
    TListForms w(nullptr, false, QString(), QString(), &chosen, false, QStringLiteral("B"));
    w.show();
    EXPECT_EQ(w.FormList->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Всего форм: 4, из них выделено: 0"));
    EXPECT_FALSE(w.bOk->isEnabled());
    // Selecting C and then A brings the count from 0 to 3, because B is counted from the first
    // change on.
    w.FormList->topLevelItem(2)->setSelected(true);
    w.FormList->topLevelItem(0)->setSelected(true);
    // The current form was chosen at opening.
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Всего форм: 4, из них выделено: 3"));
    EXPECT_TRUE(w.bOk->isEnabled());
    SaveScreenshot(&w, QStringLiteral("listforms_multi"));
    w.bOk->click();
    // The aliases follow the order of the list, not the order of selection, in which C came before
    // A.
    EXPECT_EQ(chosen, (QStringList{"before", "A", "B", "C"}));
    EXPECT_EQ(w.Choice.Alias, QStringLiteral("B"));

    // Cancel adds nothing; an empty store gives no multiple selection.
    QStringList none;
    Configure({});
    GlobalFormStore()->CurrentFile = MakeForms("empty/FORMS.DAT", 50, {});
    TListForms empty(nullptr, false, QString(), QString(), &none, false, QString());
    empty.show();
    EXPECT_EQ(empty.Label1->text(), QStringLiteral("Всего форм: 0"));
    EXPECT_FALSE(empty.bOk->isEnabled());
    // Passing a list is not enough: without rows the window stays in single selection and its
    // label has no selected count.
    EXPECT_EQ(empty.FormList->selectionMode(), QAbstractItemView::SingleSelection);
    empty.bCancel->click();
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ListFormsTest, SortingByEitherColumnKeepsTheChoice)
{
    QStringList chosen;
    // The cast gives both entries one type; a bare nullptr beside &chosen would not compile here.
    for (QStringList* selection : {static_cast<QStringList*>(nullptr), &chosen}) {
        SCOPED_TRACE(selection ? "multiple" : "single");
        TListForms w(nullptr, false, QString(), QString(), selection, false, QStringLiteral("d"));
        w.show();
        if (selection) {
            // Pick drops the preselected d, and the next line adds it back, so A and d are
            // selected.
            Pick(w, QStringLiteral("A"));
            w.FormList->topLevelItem(3)->setSelected(true);
        }
        const QStringList before = Selected(w);
        // Sorting by caption moves A from row 0 to 3 and d from row 3 to 2, so a selection kept by
        // row number would end up on other forms.
        emit w.Header->sectionClicked(1);
        EXPECT_EQ(Shown(w, 1), (QStringList{"Акт", "Бланк", "Договор", "Счёт"}));
        EXPECT_EQ(Shown(w), (QStringList{"C", "B", "d", "A"}));
        EXPECT_EQ(Selected(w).size(), before.size());
        for (const QString& s : before)
            EXPECT_TRUE(Selected(w).contains(s)) << s.toStdString();
        if (!selection)
            SaveScreenshot(&w, QStringLiteral("listforms_by_caption"));
        emit w.Header->sectionClicked(0);
        EXPECT_EQ(Shown(w), (QStringList{"A", "B", "C", "d"}));
        EXPECT_EQ(Selected(w).size(), before.size());
        w.bOk->click();
        // A single choice is returned in Choice.Alias, a multiple one in the list passed in.
        const QStringList expected = selection ? QStringList{"A", "d"} : QStringList{"d"};
        EXPECT_EQ(selection ? chosen : QStringList{w.Choice.Alias}, expected);
    }
}

TEST_F(ListFormsTest, ADatFileListedOnItsOwn)
{
    const QString other = MakeForms("other/FORMS.DAT", 45, {{"ZZ", "Своя"}});
    // With the sixth argument true the last one is a file path and not an alias, and the four
    // configured forms are not listed.
    TListForms w(nullptr, false, QString(), QString(), nullptr, true, other);
    w.show();
    EXPECT_EQ(Shown(w), QStringList{"ZZ"});
    // Here a non-empty last argument does not bring up the clear button, unlike an alias.
    EXPECT_FALSE(w.bClear->isVisible());
    EXPECT_TRUE(Selected(w).isEmpty());
    EXPECT_TRUE(GlobalFormStore()->UsePriorities);
    SaveScreenshot(&w, QStringLiteral("listforms_datfile"));
    Pick(w, QStringLiteral("ZZ"));
    w.bOk->click();
    EXPECT_EQ(w.Choice.Alias, QStringLiteral("ZZ"));
}
