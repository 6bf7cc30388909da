// The print-form assignment window "Печатные формы", its icons, and the
// launchers of the table-form editor: the screen-form chooser and the
// assignment, each ended with OK and with cancel.
#include "../commonwin/WindowTestUtils.h"
#include "../screenforms/FormStoreTestUtil.h"
#include "Screenshots.h"

#include "configbase/TfInfoBase.h"
#include "printforms/FormChoosers.h"
#include "printforms/ListPForms.h"
#include "screenformswin/ListForms.h"
#include "screenforms/WMan.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Six templates in one store cover the cases that matter: two of table DOCS, two without a table,
// one each of SKLAD and PL_TR. INV and ODT also have a document, which decides their icons.
class ListPFormsTest : public FormStoreFixture {
protected:
    TTempUserSettings settings;
    TTfInfoBase info;

    void SetUp() override
    {
        FormStoreFixture::SetUp();
        const QString file = MakeForms("dat/TMPLS.DAT", 50,
                                       {{"INV", "Счёт", "(нет)", {}, "DOCS"},
                                        {"ACT", "Акт", "(нет)", {}, ""},
                                        {"ODT", "Бланк", "(нет)", {}, ""},
                                        {"OTHER", "Чужая", "(нет)", {}, "SKLAD"},
                                        {"PLT", "Платёжка", "(нет)", {}, "PL_TR"},
                                        {"ZAK", "Заказ", "(нет)", {}, "DOCS"}},
                                       QStringLiteral("PR"));
        // The documents are written into the file before the store takes it in.
        SetDocument(file, "INV", "C:\\T\\INV.DOC");
        SetDocument(file, "ODT", "C:\\T\\BLANK.odt");
        GlobalTemplateStore()->AddDatFile(file, 0);
        info.Alias = QStringLiteral("TF_DOCS");
        info.TblAlias = QStringLiteral("DOCS");
    }
    void TearDown() override
    {
        // The stores are freed before the base fixture takes down its own setup.
        FreeFormStores();
        FormStoreFixture::TearDown();
    }

    // Writes the document path into the "Form" collection of the template's part, then closes
    // collection, part and file in the reverse order of opening. A failed open ends this helper
    // only, not the test that called it.
    void SetDocument(const QString& file, const QString& alias, const QString& document)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        const int part = base.OpenPart(-1, alias, false);
        const int form = base.OpenCollection(part, QStringLiteral("Form"), false);
        base.WriteString(form, 1, document);
        base.CloseCollection(form);
        base.ClosePart(part);
        base.Close();
    }

    // For the assigned list the result includes the empty end row, so callers expect or strip a
    // last empty text.
    static QStringList Rows(const QTreeWidget* list, int column = 0)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(column);
        return rows;
    }
    // As a click would: through the selection model.
    static void Select(QTreeWidget* list, std::initializer_list<int> rows)
    {
        // Only the selection changes here. The current row stays where it was, so steps that
        // depend on the focused row set it separately.
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // "<sbAdd><sbDel><sbUp><sbDown>" as 1 and 0.
    static QString Buttons(const TListPForms& w)
    {
        QString s;
        for (const QToolButton* b : {w.sbAdd, w.sbDel, w.sbUp, w.sbDown})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
};

} // namespace

TEST(AssignedFormImage, KindsOfTemplates)
{
    struct Case {
        const char* document;
        qint32 needs;
        TOfficeFacts facts;
        int image;
    };
    // An empty path gives -1, no icon, whatever the facts are. Both spellings of the ODT extension
    // get the ODT icons, 2 or 3. For a DOC, needing 12 where the facts say 11 gives 1, needing 11
    // gives 0, and a fact of -1 gives 0 as well. The last row has the same 12 against 11, but its
    // last flag brings the result back to 0.
    const Case cases[] = {
        {"", 11, {11, true, true}, -1},
        {"C:\\T\\A.ODT", -1, {-1, false, true}, 2},
        {"C:\\T\\A.odt", -1, {11, true, false}, 3},
        {"C:\\T\\A.DOC", 11, {11, true, false}, 0},
        {"C:\\T\\A.DOC", 12, {11, true, false}, 1},
        {"C:\\T\\A.DOC", 12, {-1, true, false}, 0},
        {"C:\\T\\A.DOC", -1, {11, false, false}, 1},
        {"C:\\T\\A.DOC", 12, {11, false, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + std::to_string(c.needs));
        EXPECT_EQ(AssignedFormImage(QString::fromUtf8(c.document), c.needs, c.facts), c.image);
    }
}

TEST_F(ListPFormsTest, WhichTemplatesAFormMayTake)
{
    struct Case {
        const char* form;
        const char* table;
        QStringList offered;
    };
    // Templates without a table are offered everywhere. DOCS_TMP gets the same forms as DOCS, but
    // "docs" does not, so case counts here. PLT belongs to PL_TR and is offered both to that table
    // and to LOOK_BAL over BAL. OTHER, tied to SKLAD, appears in no row.
    const Case cases[] = {
        {"TF_DOCS", "DOCS", {"ACT", "INV", "ODT", "ZAK"}},
        {"TF_DOCS", "DOCS_TMP", {"ACT", "INV", "ODT", "ZAK"}},
        {"TF_DOCS", "docs", {"ACT", "ODT"}},
        {"LOOK_BAL", "BAL", {"ACT", "ODT", "PLT"}},
        {"TF_PL", "PL_TR", {"ACT", "ODT", "PLT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + "/" + c.table);
        info.Alias = QString::fromUtf8(c.form);
        info.TblAlias = QString::fromUtf8(c.table);
        // With no assigned aliases every permitted template lands in the offered list, sorted by
        // alias, and the assigned list stays empty.
        TPrintFormAssignment a(QString(), info);
        a.Fill();
        QStringList offered;
        for (const auto& r : a.Forms())
            offered << r.Alias;
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(a.Defined().empty());
    }
}

TEST_F(ListPFormsTest, OpeningShowsAssignedAndOffered)
{
    // The spaces around GONE and the unknown alias itself test how the stored text is read.
    TListPForms w(nullptr, QStringLiteral("ZAK; GONE ;INV"), info);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Печатные формы"));
    // An unknown alias is dropped; the empty last row is the end.
    EXPECT_EQ(Rows(w.lvDefined), (QStringList{"ZAK", "INV", ""}));
    EXPECT_EQ(Rows(w.lvDefined, 1), (QStringList{"Заказ", "Счёт", ""}));
    EXPECT_EQ(Rows(w.tvForms), (QStringList{"ACT", "ODT"}));
    EXPECT_TRUE(w.lvDefined->topLevelItem(0)->isSelected());
    EXPECT_EQ(w.tvForms->currentItem(), w.tvForms->topLevelItem(0));
    // Icons: none for an internal form, a document form has one.
    EXPECT_TRUE(w.tvForms->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(w.tvForms->topLevelItem(1)->icon(0).isNull());
    // Row 1 is INV, which SetUp gave a DOC path.
    EXPECT_FALSE(w.lvDefined->topLevelItem(1)->icon(0).isNull());
    EXPECT_GE(w.width(), 633);
    EXPECT_GE(w.height(), 327);
    // The lists keep the layout: assigned left, offered right, buttons between.
    EXPECT_LT(w.lvDefined->geometry().right(), w.sbAdd->x());
    EXPECT_EQ(w.sbAdd->x() + 27, w.tvForms->x());
    // QRect's right edge is the last pixel inside, hence the 1; the other 10 are the margin up to
    // the panel's edge.
    EXPECT_EQ(w.tvForms->geometry().right() + 1 + 10, w.Panel1->width());
    SaveScreenshot(&w, QStringLiteral("listpforms"));
    w.reject();
    // Cancelling still leaves the cleaned list in ListText, so a caller must look at the dialog's
    // result before using it.
    EXPECT_EQ(w.ListText, QStringLiteral("ZAK;INV"));
}

TEST_F(ListPFormsTest, MovingFormsAndTheButtons)
{
    TListPForms w(nullptr, QStringLiteral("ZAK;INV"), info);
    w.show();
    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList defined;
        QStringList offered;
        QString buttons;  // add, del, up, down
    };
    // The steps build on each other: each starts from the lists and selection the one before left,
    // so they cannot be reordered or run alone. The button text reads add, delete, up, down;
    // "1101" means that only up is disabled, as for a first row with another below it.
    const Step steps[] = {
        {"first assigned row selected", [] {}, {"ZAK", "INV"}, {"ACT", "ODT"}, "1101"},
        {"the second can go up, not down",
         [&] { Select(w.lvDefined, {1}); }, {"ZAK", "INV"}, {"ACT", "ODT"}, "1110"},
        {"up", [&] { w.sbUp->click(); }, {"INV", "ZAK"}, {"ACT", "ODT"}, "1101"},
        {"down", [&] { w.sbDown->click(); }, {"ZAK", "INV"}, {"ACT", "ODT"}, "1110"},
        {"the empty last row is no choice",
         [&] { Select(w.lvDefined, {2}); }, {"ZAK", "INV"}, {"ACT", "ODT"}, "1000"},
        {"both offered go before the focused assigned row",
         [&] {
             // Moves the focus without touching the selection. The two forms are inserted before
             // this row, INV, which gives ZAK, ACT, ODT, INV.
             w.lvDefined->setCurrentItem(w.lvDefined->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
             Select(w.tvForms, {0, 1});
             w.sbAdd->click();
         },
         {"ZAK", "ACT", "ODT", "INV"}, {}, "0100"},
        {"two removed go back sorted",
         [&] {
             // Rows 0 and 2 are ZAK and ODT at this point; they return in alias order, not in the
             // order of removal.
             Select(w.lvDefined, {0, 2});
             w.sbDel->click();
         },
         {"ACT", "INV"}, {"ODT", "ZAK"}, "0101"},
        {"added at the end through the empty row",
         [&] {
             // Row 2 is the empty end row after ACT and INV, so inserting before it appends. Row 1
             // of the offered list is ZAK.
             w.lvDefined->setCurrentItem(w.lvDefined->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
             Select(w.tvForms, {1});
             w.sbAdd->click();
         },
         {"ACT", "INV", "ZAK"}, {"ODT"}, "1110"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        QStringList defined = Rows(w.lvDefined);
        // The end row must survive each move as the last one; it is taken off before comparing.
        EXPECT_EQ(defined.takeLast(), QString());
        EXPECT_EQ(defined, s.defined);
        EXPECT_EQ(Rows(w.tvForms), s.offered);
        EXPECT_EQ(Buttons(w), s.buttons);
        // The end row is no form, so it must not stay selected, even after the step that selects
        // it.
        EXPECT_FALSE(w.lvDefined->topLevelItem(w.lvDefined->topLevelItemCount() - 1)->isSelected());
    }
    SaveScreenshot(&w, QStringLiteral("listpforms_moved"));
    w.accept();
    // The text follows the row order, since that order is what the user arranged.
    EXPECT_EQ(w.ListText, QStringLiteral("ACT;INV;ZAK"));
}

TEST_F(ListPFormsTest, SortingTheOfferedForms)
{
    TListPForms w(nullptr, QString(), info);
    w.show();
    EXPECT_EQ(Rows(w.tvForms), (QStringList{"ACT", "INV", "ODT", "ZAK"}));
    // Row 2 is ODT, named "Бланк". Sorting by name moves it to row 1, and the selection must
    // follow the form, not the row number.
    Select(w.tvForms, {2});
    // The signal is emitted directly, which spares the test from finding the header's pixels.
    emit w.tvForms->header()->sectionClicked(1);
    EXPECT_EQ(Rows(w.tvForms, 1), (QStringList{"Акт", "Бланк", "Заказ", "Счёт"}));
    ASSERT_EQ(w.tvForms->selectedItems().size(), 1);
    EXPECT_EQ(w.tvForms->selectedItems()[0]->text(0), QStringLiteral("ODT"));
    emit w.tvForms->header()->sectionClicked(0);
    EXPECT_EQ(Rows(w.tvForms), (QStringList{"ACT", "INV", "ODT", "ZAK"}));
    EXPECT_EQ(w.tvForms->selectedItems()[0]->text(0), QStringLiteral("ODT"));
}

TEST_F(ListPFormsTest, LaunchersEndedWithOkAndCancel)
{
    // The screen-form choosers read another store than the print forms, so it is made and
    // configured here.
    MakeForms("dat/FORMS.DAT", 50, {{"SF1", "Первая", "(нет)", {}, "DOCS"}, {"SF2", "Вторая", "(нет)", {}, "SKLAD"}});
    Configure({"FORMS.DAT=..\\dat\\FORMS.DAT"});
    struct Case {
        const char* name;
        std::function<bool(QString&)> launch;
        QString start;
        std::function<void(QDialog*)> act;
        bool result;
        QString end;
        QString caption;
    };
    auto pickSecond = [](QDialog* d) {
        auto* w = static_cast<TListForms*>(d);
        // The starting form may be selected already; without clearing, the choice could hold two
        // rows.
        w->FormList->clearSelection();
        w->FormList->topLevelItem(w->FormList->topLevelItemCount() - 1)->setSelected(true);
        w->bOk->click();
    };
    // Each launcher takes the name by reference: OK replaces it and gives true, cancel leaves it
    // and gives false. The group "docs" finds SF1 of DOCS, so case does not matter for screen
    // forms. In the last two cases the same row, INV, is removed; OK keeps "ZAK", while Button2
    // discards the change. An empty caption leaves the window's own title.
    const Case cases[] = {
        {"a screen form chosen", [](QString& n) { return ChooseScreenForm(n); }, "SF1", pickSecond, true, "SF2",
         "Выбор формы"},
        {"a screen form cleared", [](QString& n) { return ChooseScreenForm(n); }, "SF1",
         [](QDialog* d) { static_cast<TListForms*>(d)->bClear->click(); }, true, "", "Выбор формы"},
        {"a screen form not chosen", [](QString& n) { return ChooseScreenForm(n); }, "SF1",
         [](QDialog* d) { d->reject(); }, false, "SF1", "Выбор формы"},
        {"a group's forms under a caption",
         [](QString& n) { return ChooseScreenFormEx(n, "docs", "Экранная форма", "Без формы"); }, "SF1",
         [](QDialog* d) {
             auto* w = static_cast<TListForms*>(d);
             EXPECT_EQ(w->FormList->topLevelItemCount(), 1);
             EXPECT_EQ(w->bClear->text(), QStringLiteral("Без формы"));
             w->bOk->click();
         },
         true, "SF1", "Экранная форма"},
        {"print forms assigned",
         [this](QString& n) { return AssignPrintForms(n, info, QStringLiteral("Формы документа")); }, "INV;ZAK",
         [](QDialog* d) {
             auto* w = static_cast<TListPForms*>(d);
             Select(w->lvDefined, {0});
             w->sbDel->click();
             w->bOk->click();
         },
         true, "ZAK", "Формы документа"},
        {"print forms left as they were",
         [this](QString& n) { return AssignPrintForms(n, info, QString()); }, "INV;ZAK",
         [](QDialog* d) {
             auto* w = static_cast<TListPForms*>(d);
             Select(w->lvDefined, {0});
             w->sbDel->click();
             w->Button2->click();
         },
         false, "INV;ZAK", "Печатные формы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString caption;
        // Set up before the launch, because the launcher does not return until its dialog has been
        // closed.
        OnModal<QDialog>([&](QDialog* d) {
            caption = d->windowTitle();
            c.act(d);
        });
        QString name = c.start;
        EXPECT_EQ(c.launch(name), c.result);
        EXPECT_EQ(name, c.end);
        EXPECT_EQ(caption, c.caption);
    }
}
