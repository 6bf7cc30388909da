// The table-form chooser "Табличные формы": which forms the catalogue offers
// (the "TblType=" filter, lookup forms only, the excluded alias), the
// preselected row, sorting two forms of one description, and OK without a
// row as Cancel.
#include "../Screenshots.h"
#include "../tables/TblTestUtil.h"

#include "commonwin/WindowPlacement.h"
#include "tableformswin/TableChoosers.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Adds an item to the catalogue's own list first and fills it through the shared pointer
// afterwards, so the catalogue and the caller see the same form.
TTfItemPtr Form(TTfMan& man, const char* alias, const char* caption, const char* table, bool lookup)
{
    TTfItemPtr item = man.GetItems().AddItem(QString());
    item->Alias = QString::fromUtf8(alias);
    item->Caption = QString::fromUtf8(caption);
    item->TblAlias = QString::fromUtf8(table);
    item->CanLookup = lookup;
    return item;
}

QStringList Aliases(const std::vector<TTfItemPtr>& items)
{
    QStringList list;
    for (const TTfItemPtr& item : items)
        list << item->Alias;
    return list;
}

class SelTfForm_ : public TblFixture {
protected:
    SelTfForm_()
    {
        // Two tables of type "SPR", one of "DOC".
        const QString path = MakeDat(QStringLiteral("TBLMAN.DAT"), 50, {});
        {
            TConfigBase base;
            EXPECT_TRUE(base.Open(path, false, QString(), 0));
            for (const char* alias : {"T1", "T2", "T3"}) {
                TTblInfo info;
                info.Alias = QString::fromLatin1(alias);
                // The type is given as "spr" here while the cases ask for "SPR", so the filter has
                // to match whatever the letter case.
                info.TableType = alias == QLatin1String("T3") ? QStringLiteral("DOC") : QStringLiteral("spr");
                info.WriteParts(base, -1, false);
            }
            base.Close();
        }
        tables.AddDatFile(path, 50);
        tables.ShowProtocol = nullptr;
        forms.Tables = &tables;
        // No form file is attached to this catalogue. It is marked as loaded, and the forms below
        // are added by hand.
        forms.SetLoaded(true);
        Form(forms, "BANKS", "Банки", "T1", true);
        Form(forms, "BANKS_ALL", "Банки", "T2", false);
        Form(forms, "DOCS", "Документы", "T3", true);
        // Names a table the catalogue does not have. Such a form stays in the unfiltered lists but
        // cannot match a type filter, since no table gives it a type.
        Form(forms, "LOST", "Без таблицы", "NONE", true);
    }
    // Declared before the form catalogue, which keeps a pointer to it: members are destroyed in
    // reverse order, so the pointer's holder goes first.
    TTblMan tables;
    TTfMan forms;
};

TEST_F(SelTfForm_, WhichFormsAreOffered)
{
    struct TCase {
        // Either empty, the alias of a form to leave out, or "TblType=" followed by a table type.
        const char* Arg;
        bool OnlyLookup;
        const char* Caption;
        QStringList Aliases;
    };
    // The conditions add up: "TblType=SPR" keeps the forms of T1 and T2, and asking for lookup
    // forms as well drops BANKS_ALL, leaving BANKS alone. An empty type after "TblType=" is still
    // a filter and matches nothing, not even LOST, whose table is unknown.
    const std::vector<TCase> cases = {
        {"", false, "Табличные формы", {"BANKS", "BANKS_ALL", "DOCS", "LOST"}},
        {"DOCS", false, "Табличные формы", {"BANKS", "BANKS_ALL", "LOST"}},
        {"", true, "Табличные формы-справочники", {"BANKS", "DOCS", "LOST"}},
        {"TblType=SPR", false, "Табличные формы для таблиц типа SPR", {"BANKS", "BANKS_ALL"}},
        {"TblType=SPR", true, "Табличные формы-справочники для таблиц типа SPR", {"BANKS"}},
        {"TblType=", false, "Табличные формы для таблиц типа ", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arg);
        const TTfChooserRows rows = TfChooserRows(forms, QString::fromUtf8(c.Arg), c.OnlyLookup, QStringLiteral("x"));
        EXPECT_EQ(rows.Caption, QString::fromUtf8(c.Caption));
        EXPECT_EQ(Aliases(rows.Items), c.Aliases);
    }
}

TEST_F(SelTfForm_, TheChooserWindow)
{
    RegisterTableChoosers();
    // The window as the catalogue opens it: sorted, the current alias
    // preselected; OK returns it.
    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TSelTfForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Табличные формы-справочники"));
        // BANKS, DOCS and LOST can be lookups; BANKS_ALL cannot.
        EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("3 шаблон(а,ов)"));
        EXPECT_EQ(form->RowItem(form->SelectedRow())->Alias, QStringLiteral("DOCS"));
        SaveScreenshot(form, "seltfform");
        form->OkBtn->click();
    });
    // The current alias is passed in lower case and must still find the row of DOCS.
    const TTfItemPtr chosen = forms.SelectTableForm(nullptr, QString(), true, QStringLiteral("docs"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Alias, QStringLiteral("DOCS"));
    // A title that names the table type: the window widens to read it whole.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TSelTfForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Табличные формы-справочники для таблиц типа SPR"));
        EXPECT_GE(form->width(), TitleWidthOnScreen(form));
        form->OkBtn->click();
    });
    forms.SelectTableForm(nullptr, QStringLiteral("TblType=SPR"), true, QStringLiteral("banks"));
    // Shows that the queued checks ran at all; without the flag a window that never opened would
    // pass unnoticed.
    EXPECT_TRUE(seen);
    ReleaseTableChoosers();
}

TEST_F(SelTfForm_, TwoEqualDescriptionsAndNoRow)
{
    for (const char* selected : {"BANKS", "BANKS_ALL"}) {
        // A new window on each pass, so the header click always starts from the initial sorting
        // and not from the one left by the pass before.
        TSelTfForm form;
        TTfList list;
        forms.ListAliases(list);
        for (const TTfListEntry& entry : list)
            form.AddRow(entry.Item);
        form.SelectAlias(QString::fromUtf8(selected));
        form.HeaderControlSectionClick(1);
        // Whichever was selected, the lower of the two "Банки" rows is.
        EXPECT_EQ(form.SelectedRow(), 1) << selected;
        EXPECT_EQ(form.RowItem(1)->Alias, QStringLiteral("BANKS_ALL"));
    }
    TSelTfForm form;
    // The list has a row but none is selected, so it is the missing selection that turns OK into
    // Cancel, not an empty list.
    form.AddRow(forms.FindItem(QStringLiteral("DOCS")));
    form.SelectRow(-1);
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(form.Chosen, nullptr);
}

} // namespace
