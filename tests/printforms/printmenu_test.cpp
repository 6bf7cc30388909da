// The print menu's list without a window: settled modes, the entries and
// their order, the preselection from the last choice, the dialog asked,
// and the results of a choice.
#include "printforms/PrintMenu.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// A catalogue of templates A, B (table source), P (program source), E (the
// engine's, query source) and procedures R (REPORTFORMAT in small letters),
// X (EXCELFORMAT only), N (neither).
TPrintMenuCatalogue Catalogue()
{
    TPrintMenuCatalogue c;
    c.FindTemplate = [](const QString& alias, QString& name, int& source, int& kind) {
        static const QHash<QString, std::pair<int, int>> known = {
            {"A", {0, 1}}, {"B", {0, 1}}, {"P", {2, 1}}, {"E", {1, 3}}};
        const auto it = known.find(alias.toUpper());
        if (it == known.end())
            return false;
        name = QStringLiteral("Шаблон ") + alias.toUpper();
        source = it->first;
        kind = it->second;
        return true;
    };
    c.FindProcedure = [](const QString& alias, QString& name, QString& text) {
        static const QHash<QString, QString> known = {
            {"R", "if reportformat = 2 then"}, {"X", "x = EXCELFORMAT"}, {"N", "x = 1"}};
        if (!known.contains(alias))
            return false;
        name = QStringLiteral("Процедура ") + alias;
        text = known.value(alias);
        return true;
    };
    return c;
}

TPrintMenuFacts Form(const QString& templates = QString())
{
    TPrintMenuFacts f;
    f.HasDescription = true;
    f.Alias = QStringLiteral("GOODS");
    f.Templates = templates;
    f.Caption = QStringLiteral("Товары");
    return f;
}

QStringList Kinds(const TPrintMenu& menu)
{
    QStringList kinds;
    for (const TPrintMenuEntry& e : menu.Entries())
        kinds << QString::number(e.Kind) + (e.Text.isEmpty() ? QString() : u':' + e.Text) +
                     (e.Marker ? u'/' + QString::number(e.Marker) : QString());
    return kinds;
}

TEST(PrintMenu, ModesSettleBeforeAnythingIsListed)
{
    struct Case {
        int Mode;
        bool PrintForms;
        int Settled;
        bool Extended, Detached, ItemsKept;
    };
    const Case cases[] = {
        {9, false, 1, false, true, true},  {7, false, 3, true, false, false}, {-5, false, 1, true, false, true},
        {-5, true, 2, true, false, true},  {4, false, 0, false, false, true}, {-1, true, 2, false, false, true},
        {-1, false, 1, false, false, true}, {15, false, 3, true, true, false}, {5, false, 1, true, false, true},
    };
    for (const Case& c : cases) {
        TPrintMenuFacts f = Form();
        f.DescriptionHasPrintForms = c.PrintForms;
        const TPrintMenu menu(c.Mode, QStringLiteral("T"), f);
        EXPECT_EQ(menu.Mode(), c.Settled) << c.Mode;
        EXPECT_EQ(menu.Extended(), c.Extended) << c.Mode;
        EXPECT_EQ(menu.Detached(), c.Detached) << c.Mode;
        EXPECT_EQ(menu.Items().isEmpty(), !c.ItemsKept) << c.Mode;
    }
    // A table type's print function counts as print forms.
    TPrintMenuFacts typed = Form();
    typed.TypeHasPrintFunction = true;
    EXPECT_EQ(TPrintMenu(-1, QString(), typed).Mode(), 2);
    EXPECT_EQ(TPrintMenu::LastChoiceDesignation(QStringLiteral("ABCDEFGHIJKLMN")), "prt_ABCDEFGHIJK");
}

TEST(PrintMenu, MarkedRowsWithTwoTemplates)
{
    TPrintMenuFacts f = Form(QStringLiteral("A;B"));
    f.DescriptionHasPrintForms = true;
    f.MarkedRows = 3;
    f.UserFilter = true;
    TPrintMenu menu(-1, TPrintMenu::StandardTitle(), f);
    menu.Build(QStringLiteral("B"), Catalogue());
    EXPECT_EQ(Kinds(menu), (QStringList{"1", "2", "0", "3:A/1", "3:B/1"}));
    EXPECT_EQ(menu.Captions().mid(0, 3),
              (QStringList{"Печатную форму документа по шаблону", "То же для всех отмеченных строк",
                           "Стандартный отчет по табличной форме"}));
    EXPECT_EQ(menu.Preselected(), 1);  // whatever the last choice was
    EXPECT_TRUE(menu.UsesPrintChoice());

    // Without marks but filtered.
    f.MarkedRows = 0;
    TPrintMenu filtered(-1, TPrintMenu::StandardTitle(), f);
    filtered.Build(QString(), Catalogue());
    EXPECT_EQ(filtered.Captions().at(1), "То же для всех отфильтрованных строк");

    // Neither: no rows entry; a table type's caption names the document.
    f.UserFilter = false;
    f.TypePrintCaption = QStringLiteral("Накладная");
    TPrintMenu plain(-1, TPrintMenu::StandardTitle(), f);
    plain.Build(QStringLiteral("b"), Catalogue());
    EXPECT_EQ(Kinds(plain), (QStringList{"1", "0", "3:A/1", "3:B/1"}));
    EXPECT_EQ(plain.Captions().at(0), "Накладная");
    EXPECT_EQ(plain.Preselected(), 3);  // the last choice, case ignored
}

TEST(PrintMenu, TemplateListIsFilteredAndProceduresCarryTheirFormat)
{
    TPrintMenu menu(1, TPrintMenu::StandardTitle(), Form(QStringLiteral("A;a;;B;P;E;Z;@R;@X;@N;@Q;@r")));
    menu.Build(QString(), Catalogue());
    EXPECT_EQ(Kinds(menu), (QStringList{"0", "3:A/1", "3:B/1", "3:E", "5:R/4", "5:X/-5", "5:N"}));
    const auto& e = menu.Entries();
    EXPECT_TRUE(e[0].AllowsExcel());
    EXPECT_FALSE(e[3].AllowsExcel());  // the engine's template
    EXPECT_TRUE(e[4].AllowsExcel() && e[4].AllowsPrinter());
    EXPECT_TRUE(e[5].AllowsExcel() && !e[5].AllowsPrinter());
    EXPECT_FALSE(e[6].AllowsExcel());
    EXPECT_EQ(menu.Preselected(), 0);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(menu.Result(i, TPrintOutput::Printer), 2) << i;
    EXPECT_EQ(menu.LastChoiceValue(4), "R");
    EXPECT_EQ(menu.LastChoiceValue(0), "");
    EXPECT_EQ(TPrintMenu::ReportFormat(TPrintOutput::Excel), 2);
    EXPECT_EQ(TPrintMenu::ReportFormat(TPrintOutput::Printer), 1);
    EXPECT_EQ(TPrintMenu::ReportFormat(TPrintOutput::Undecided), 0);
}

TEST(PrintMenu, CallersEntriesAndTheirResults)
{
    TPrintMenuFacts f = Form();
    f.DescriptionHasPrintForms = true;
    f.MarkedRows = 1;
    const QString items = QStringLiteral("Мой отчет;Первый=S1*;Второй=L!;Третий");
    TPrintMenu menu(-1, items, f);
    menu.Build(QStringLiteral("L!"), Catalogue());
    EXPECT_EQ(Kinds(menu), (QStringList{"1", "2", "0", "4:S1*/1", "4:L!", "4:3"}));
    EXPECT_EQ(menu.Captions().at(2), "Мой отчет");
    EXPECT_EQ(menu.Preselected(), 4);  // "!" wins over the rows entry
    EXPECT_EQ(menu.Result(3, TPrintOutput::Excel), 103);
    EXPECT_EQ(menu.Result(3, TPrintOutput::Printer), 3);
    EXPECT_EQ(menu.Result(4, TPrintOutput::Excel), 4);
    EXPECT_EQ(menu.Result(5, TPrintOutput::Undecided), 5);
    EXPECT_EQ(menu.Result(0, TPrintOutput::Printer), 1);
    EXPECT_EQ(menu.Result(1, TPrintOutput::Printer), 1);
    EXPECT_EQ(menu.LastChoiceValue(3), "S1*");

    // A code without "!" is not preselected beside a rows entry.
    menu.Build(QStringLiteral("S1*"), Catalogue());
    EXPECT_EQ(menu.Preselected(), 1);

    // Extended: the standard entry is a caller's entry at position 0,
    // preselected without a rows entry; choosing it returns 0.
    f.MarkedRows = 0;
    TPrintMenu extended(-5, items, f);
    extended.Build(QString(), Catalogue());
    EXPECT_EQ(Kinds(extended).mid(0, 2), (QStringList{"1", "4"}));
    EXPECT_EQ(extended.Preselected(), 1);
    EXPECT_EQ(extended.Result(1, TPrintOutput::Excel), 0);
    EXPECT_FALSE(extended.Entries()[1].AllowsExcel());

    // Mode 7: nothing of the items text.
    TPrintMenu seven(7, items, f);
    seven.Build(QString(), Catalogue());
    EXPECT_EQ(Kinds(seven), QStringList{"1"});
    // Mode 4: no print forms and no standard entry.
    TPrintMenu four(4, items, Form(QStringLiteral("A")));
    four.Build(QString(), Catalogue());
    EXPECT_EQ(Kinds(four), (QStringList{"4:S1*/1", "4:L!", "4:3", "3:A/1"}));
}

TEST(PrintMenu, TheDialogAndItsCaption)
{
    struct Case {
        int Mode;
        QString Templates;
        QString Items;
        bool PrintChoice;
    };
    const Case cases[] = {
        {1, "", "T", true},          // below 2: printer or MS Excel
        {2, "", "T", true},          // the standard entry may go to MS Excel
        {6, "", "T;A=1", false},     // extended, only caller's entries without "*"
        {6, "", "T;A=1*", true},     // one of them may go to MS Excel
        {6, "P;@N", "T;A=1", true},  // a procedure remains
    };
    for (const Case& c : cases) {
        TPrintMenuFacts f = Form(c.Templates);
        f.DescriptionHasPrintForms = true;
        TPrintMenu menu(c.Mode, c.Items, f);
        menu.Build(QString(), Catalogue());
        EXPECT_EQ(menu.UsesPrintChoice(), c.PrintChoice) << c.Mode << " " << c.Items.toStdString();
    }
    TPrintMenuFacts f = Form();
    f.Caption = QString(39, u'ж');
    EXPECT_EQ(TPrintMenu(1, QString(), f).DialogCaption(), f.Caption);
    EXPECT_EQ(TPrintMenu(1, QString(), f).DialogQuestion(), "");
    f.Caption = QString(40, u'ж');
    EXPECT_EQ(TPrintMenu(1, QString(), f).DialogCaption(), "Печать");
    EXPECT_EQ(TPrintMenu(1, QString(), f).DialogQuestion(), f.Caption);
}

TEST(PrintMenu, OneOrNoEntries)
{
    // A description without print forms or templates: the standard entry alone.
    TPrintMenu one(-1, TPrintMenu::StandardTitle(), Form());
    one.Build(QString(), Catalogue());
    EXPECT_EQ(Kinds(one), QStringList{"0"});
    // A query window without templates and an empty items text: nothing.
    TPrintMenuFacts query;
    query.QueryData = true;
    TPrintMenu none(1, QString(), query);
    none.Build(QString(), Catalogue());
    EXPECT_TRUE(none.Entries().empty());
}

}  // namespace
