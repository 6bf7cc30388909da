// Every command of the table-form master on a pair of catalogues: what it
// does to the installed file, read back afresh.
#include "TfMasterFixture.h"

#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "masters/CfgItemsAccess.h"

#include <functional>

namespace {

// Replace and ReplaceOne lead to the same workbench call. The two names only tell a reader whether
// a case takes over a whole node with its contents or a single property; the node at Path decides
// what really happens.
enum class TTfCommand { Add, Replace, ReplaceOne, Delete };

// One row of the table. Setup alters two forms that start out equal, so the difference it makes is
// the one the command works on. The command then runs on the node at Path, and Check gets TF_A as
// read back from the installed file, plus the fixture for looking at trees, message boxes and
// change lines.
struct TTfCommandCase {
    // Goes into the failure trace, which is the only way to tell which row of the table failed.
    const char* Name;
    // Adjusts the new and the installed TF_A and adds further forms.
    std::function<void(TTfInfo& newA, TTfInfo& curA, std::vector<TFormPtr>& newForms, std::vector<TFormPtr>& curForms)>
        Setup;
    TTfCommand Command;
    QString Path;  // in the new tree; in the installed tree for Delete
    // The expected outcome of the command. True also demands that no message box appeared; false
    // is used by the refused colouring, whose Check inspects the box itself.
    bool Done;
    std::function<void(TfMasterTest&, const TTfInfo* installedA)> Check;
};

using L = QStringList;

// Calculated columns count too: SUMMA is listed after F1, F2 and F3, so a comparison covers the
// whole column order.
L ColumnKeys(const TTfInfo& f)
{
    return f.ColumnKeys();
}

// The ids come in list order, not sorted, so a comparison checks the numbering and the position of
// each condition together.
std::vector<int> CondIds(const TTfInfo& f)
{
    std::vector<int> ids;
    for (const auto& c : f.Conds)
        ids.push_back(c->Id);
    return ids;
}

// Also in list order, which matters for "add a total": the second of three totals is removed from
// the installed form and added back, and {0, 3, 2} means it returned to the middle with a number
// one past the largest remaining, 2, instead of its former one.
std::vector<int> TotalNumbers(const TTfInfo& f)
{
    std::vector<int> numbers;
    for (const auto& t : f.Totals)
        numbers.push_back(t->Number);
    return numbers;
}

// Gives the names by slot, so that a test can see gaps. An empty slot between two used ones stays
// as "-", while the empty tail is cut: slots Красные, empty, Зелёные and the rest empty give three
// entries, the middle one "-".
L ColorNames(const TTfInfo& f)
{
    L names;
    for (const auto& c : f.RowColors)
        names << (c ? c->Name : QStringLiteral("-"));
    // Without this cut every expected list would have to spell out all the unused slots up to the
    // limit.
    while (!names.isEmpty() && names.last() == QLatin1String("-"))
        names.removeLast();
    return names;
}

// Puts a copy of the last column at a position.
void MoveLastColumn(TTfInfo& f, int position)
{
    // Add() appends, so a column just added has the index Count() - 1. With X added to the four
    // columns of the form, index 4 moved to position 1 gives F1, X, F2, F3, SUMMA. Call it right
    // after Add(), or another column is moved.
    MoveCfgItem(f.Columns, f.Columns.Count() - 1, position);
}

// Each Delete row names something the new version lacks. The two group tree rows rely on
// StartGroup holding a group number and a sort type in one value: n when sorted by name, -(n + 1)
// when sorted by code. The new version has 5, the installed form group 2 by code. Taking over only
// the number keeps the sort by code and gives -6; taking over only the sort type keeps group 2,
// now by name, and gives 2.
std::vector<TTfCommandCase> TfCases()
{
    return {
        {"add a form", [](TTfInfo&, TTfInfo&, auto& n, auto&) { n.push_back(MakeForm(QStringLiteral("TF_B"))); },
         TTfCommand::Add, QStringLiteral("TF_B"), true,
         [](TfMasterTest& t, const TTfInfo*) {
             auto b = t.Installed(QStringLiteral("TF_B"));
             // Inside a lambda ASSERT leaves only the lambda, so a missing form here does not stop
             // the rows that follow.
             ASSERT_TRUE(b);
             EXPECT_EQ(ColumnKeys(*b), (L{"F1", "F2", "F3", "SUMMA"}));
             EXPECT_EQ(t.changes.Lines.last(), QStringLiteral("Созданно описание табличной формы TF_B|"));
             // The installed node needs a description of its own. If both trees shared one object,
             // a later change to the installed form would alter the new version as well and hide
             // the difference between them.
             EXPECT_NE(t.CurNode(QStringLiteral("TF_B"))->Data(), t.NewNode(QStringLiteral("TF_B"))->Data());
         }},
        {"replace a whole form, export rights stay",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // The caption and the missing first column are there to be overwritten, which proves
             // that the replacement reaches both plain properties and lists.
             c.Caption = QStringLiteral("Старая");
             c.Columns.Delete(0);
             // The new version carries other export lists and zero flags. A whole replacement must
             // leave these six values as the installation had them.
             n.ExcelAccessList = n.DbfAccessList = n.CsvAccessList = QStringLiteral("all");
             n.ExcelAccess = n.DbfAccess = n.CsvAccess = 0;
         },
         TTfCommand::Replace, QStringLiteral("TF_A"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             EXPECT_EQ(a->Caption, QStringLiteral("Форма TF_A"));
             EXPECT_EQ(ColumnKeys(*a), (L{"F1", "F2", "F3", "SUMMA"}));
             EXPECT_EQ(a->ExcelAccessList, QStringLiteral("excel_users"));
             EXPECT_EQ(a->DbfAccessList, QStringLiteral("dbf_users"));
             EXPECT_EQ(a->CsvAccessList, QStringLiteral("csv_users"));
             // Flags taken from the new form would add up to 0, so 3 shows that the installed ones
             // survived.
             EXPECT_EQ(a->ExcelAccess + a->DbfAccess + a->CsvAccess, 3);
         }},
        {"delete a form only installed", [](TTfInfo&, TTfInfo&, auto&, auto& c) { c.push_back(MakeForm(QStringLiteral("TF_Z"))); },
         TTfCommand::Delete, QStringLiteral("TF_Z"), true,
         [](TfMasterTest& t, const TTfInfo* a) {
             EXPECT_FALSE(t.Installed(QStringLiteral("TF_Z")));
             // Deleting one form must leave its neighbour in the file.
             EXPECT_TRUE(a);
             // The object list behind the installed tree has to lose the form too, not just the
             // file.
             EXPECT_EQ(t.wb->CurObjects->Texts(), (L{"TF_A"}));
         }},
        {"replace a property of the form", [](TTfInfo& n, auto&, auto&, auto&) { n.HelpId = QStringLiteral("HLP"); },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Идентификатор справки"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->HelpId, QStringLiteral("HLP")); }},
        {"add column X between A and B",
         [](TTfInfo& n, auto&, auto&, auto&) {
             // A column's node is named by field and caption joined with a colon. The caption is
             // left empty here, and the colon stays, hence the path ending in "X:".
             n.Columns.Add()->FieldName = QStringLiteral("X");
             // The place in the new version decides where the column lands in the installed form:
             // X stands after F1 there, so it is inserted after F1 and not appended behind SUMMA.
             MoveLastColumn(n, 1);
         },
         TTfCommand::Add, QStringLiteral("TF_A/Колонки/X:"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(ColumnKeys(*a), (L{"F1", "X", "F2", "F3", "SUMMA"})); }},
        {"add a new first column",
         [](TTfInfo& n, auto&, auto&, auto&) {
             n.Columns.Add()->FieldName = QStringLiteral("X");
             // The edge case of the same rule: nothing precedes X in the new version, so it must
             // go to the very front.
             MoveLastColumn(n, 0);
         },
         TTfCommand::Add, QStringLiteral("TF_A/Колонки/X:"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(ColumnKeys(*a), (L{"X", "F1", "F2", "F3", "SUMMA"})); }},
        {"replace a column property", [](TTfInfo& n, auto&, auto&, auto&) { n.Columns.GetItem(1)->Width = 77; },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Колонки/F2:Колонка 2/Ширина колонки"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Columns.GetItem(1)->Width, 77); }},
        {"replace a whole column",
         [](TTfInfo& n, auto&, auto&, auto&) {
             n.Columns.GetItem(1)->Width = 55;
             // A nested list entry beside the plain width checks that replacing a column brings
             // its additional links along.
             n.Columns.GetItem(1)->ImportedLookups.Add()->Form = QStringLiteral("EXTRA");
         },
         TTfCommand::Replace, QStringLiteral("TF_A/Колонки/F2:Колонка 2"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             EXPECT_EQ(a->Columns.GetItem(1)->Width, 55);
             EXPECT_EQ(a->Columns.GetItem(1)->ImportedLookups.Count(), 1);
         }},
        {"delete a column", [](TTfInfo&, TTfInfo& c, auto&, auto&) { c.Columns.Add()->FieldName = QStringLiteral("OLD"); },
         TTfCommand::Delete, QStringLiteral("TF_A/Колонки/OLD:"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(ColumnKeys(*a), (L{"F1", "F2", "F3", "SUMMA"})); }},
        {"add an additional link",
         [](TTfInfo& n, auto&, auto&, auto&) {
             TImportedLookup* l = n.Columns.GetItem(0)->ImportedLookups.Add();
             // Group number, form and field make up the name of the link's node, "2 EXTRA поле -
             // ID", so changing any of them means changing the path below.
             l->GroupNo = 2;
             l->Form = QStringLiteral("EXTRA");
             l->Field = QStringLiteral("ID");
         },
         TTfCommand::Add, QStringLiteral("TF_A/Колонки/F1:Колонка 1/Дополнительные связи со справочником/2 EXTRA поле - ID"),
         true, [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Columns.GetItem(0)->ImportedLookups.Count(), 1); }},
        {"condition numbered after the largest",
         [](TTfInfo& n, auto&, auto&, auto&) {
             TCondItem* c = n.Conds.Add();
             // The id from the new version is not carried over. The installed conditions have 3
             // and 7, so the added one gets 8, although 2 would be free.
             c->Id = 2;
             c->Caption = QStringLiteral("Новое");
             c->FieldNames = QStringLiteral("F3");
         },
         TTfCommand::Add, QStringLiteral("TF_A/Условия/Новое:F3"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(CondIds(*a), (std::vector<int>{3, 7, 8})); }},
        {"condition into an empty group",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // With no installed condition to count from, numbering starts at 0; the 5 set below
             // for the new version must not come through.
             c.Conds.Clear();
             c.RowColors = {};
             n.Conds.GetItem(0)->Id = 5;
         },
         TTfCommand::Add, QStringLiteral("TF_A/Условия/Условие 3:F1"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(CondIds(*a), (std::vector<int>{0})); }},
        {"replace a condition's name", [](TTfInfo& n, auto&, auto&, auto&) { n.Conds.GetItem(1)->Caption = QStringLiteral("Имя"); },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Условия/Имя:F2/Название условия"), true,
         [](TfMasterTest& t, const TTfInfo* a) {
             EXPECT_EQ(a->Conds.GetItem(1)->Caption, QStringLiteral("Имя"));
             // The caption is part of the node's name, so after the replacement the installed node
             // has to be found under its new path without reloading.
             EXPECT_TRUE(t.CurNode(QStringLiteral("TF_A/Условия/Имя:F2")));
         }},
        {"replace the whole totals",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             n.Totals.GetItem(1)->Name = QStringLiteral("Другой");
             // The installed list is made one shorter, so the replacement has to add an entry as
             // well as change one.
             c.Totals.Delete(2);
         },
         TTfCommand::Replace, QStringLiteral("TF_A/Итоги"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             // Replacing the whole group numbers the totals afresh from 1, unlike adding a single
             // one, which continues after the largest number.
             EXPECT_EQ(TotalNumbers(*a), (std::vector<int>{1, 2, 3}));
             EXPECT_EQ(a->Totals.GetItem(1)->Name, QStringLiteral("Другой"));
         }},
        {"add a total", [](TTfInfo&, TTfInfo& c, auto&, auto&) { c.Totals.Delete(1); },
         TTfCommand::Add, QStringLiteral("TF_A/Итоги/Итог 1"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(TotalNumbers(*a), (std::vector<int>{0, 3, 2})); }},
        {"group number over a sort by code", [](TTfInfo& n, auto&, auto&, auto&) { n.Trees.GetItem(0)->StartGroup = 5; },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Дерево групп/Основное/Номер группы"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Trees.GetItem(0)->StartGroup, -6); }},
        {"sort type over a group number", [](TTfInfo& n, auto&, auto&, auto&) { n.Trees.GetItem(0)->StartGroup = 5; },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Дерево групп/Основное/Тип сортировки"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Trees.GetItem(0)->StartGroup, 2); }},
        {"add a group tree", [](TTfInfo& n, auto&, auto&, auto&) { n.Trees.Add()->TreeName = QStringLiteral("Второе"); },
         TTfCommand::Add, QStringLiteral("TF_A/Дерево групп/Второе"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Trees.Count(), 2); }},
        {"replace an event", [](TTfInfo& n, auto&, auto&, auto&) { n.Events[6] = {QStringLiteral("DEL_PROC"), 1}; },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/События/перед удалением записи"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             // Text and mode of an event form one property: replacing it must bring both, or the
             // procedure would run with the old mode.
             EXPECT_EQ(a->Events[6].Text, QStringLiteral("DEL_PROC"));
             EXPECT_EQ(a->Events[6].Mode, 1);
         }},
        {"add an order", [](TTfInfo& n, auto&, auto&, auto&) { TOrder* o = n.Orders.Add(); o->Caption = QStringLiteral("По имени"); o->Name = QStringLiteral("IX_NAME"); },
         TTfCommand::Add, QStringLiteral("TF_A/Сортировки/По имени"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->Orders.Count(), 2); }},
        {"replace a button's image", [](TTfInfo& n, auto&, auto&, auto&) { n.ToolBar.GetItem(0)->Glyph = QByteArray("ABCD"); },
         TTfCommand::ReplaceOne, QStringLiteral("TF_A/Кнопки/PRINT:Печать/Изображение на кнопке"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->ToolBar.GetItem(0)->Glyph, QByteArray("ABCD")); }},
        {"delete a button", [](TTfInfo& n, auto&, auto&, auto&) { n.ToolBar.Delete(1); },
         TTfCommand::Delete, QStringLiteral("TF_A/Кнопки/TYPE_BTN"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->ToolBar.Count(), 1); }},
        {"add a print form", [](TTfInfo& n, auto&, auto&, auto&) { n.PrintForms = QStringLiteral("A;B;C;D"); },
         TTfCommand::Add, QStringLiteral("TF_A/Псевдоним печатной формы/D"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(a->PrintForms, QStringLiteral("A;B;C;D")); }},
        {"delete a print form", [](TTfInfo& n, auto&, auto&, auto&) { n.PrintForms = QStringLiteral("A;C"); },
         TTfCommand::Delete, QStringLiteral("TF_A/Псевдоним печатной формы/B"), true,
         [](TfMasterTest& t, const TTfInfo* a) {
             // The print forms are one string split by semicolons. Deleting B has to take out its
             // separator as well, leaving "A;C" without an empty entry.
             EXPECT_EQ(a->PrintForms, QStringLiteral("A;C"));
             // The child nodes are checked beside the string, because the tree must follow the
             // change and not keep a node for B.
             EXPECT_EQ(TfMasterTest::ChildTexts(t.CurNode(QStringLiteral("TF_A/Псевдоним печатной формы"))), (L{"A", "C"}));
         }},
        {"replace the print-form list", [](TTfInfo& n, auto&, auto&, auto&) { n.PrintForms = QStringLiteral("X;A"); },
         TTfCommand::Replace, QStringLiteral("TF_A/Псевдоним печатной формы"), true,
         [](TfMasterTest& t, const TTfInfo* a) {
             // The list is taken over as a whole: B and C vanish, X comes in, and the order is
             // that of the new version, so X stands before A.
             EXPECT_EQ(a->PrintForms, QStringLiteral("X;A"));
             EXPECT_EQ(TfMasterTest::ChildTexts(t.CurNode(QStringLiteral("TF_A/Псевдоним печатной формы"))), (L{"X", "A"}));
         }},
        {"replace the colourings slot by slot",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // The new version has nothing in slot 2, so the slot by slot replacement must empty
             // it in the installed form; the changed colour in slot 1 shows that used slots are
             // overwritten.
             c.RowColors[2] = MakeColor(c, QStringLiteral("Лишние"), 0x00FF00);
             n.RowColors[1]->Color = 0x123456;
         },
         TTfCommand::Replace, QStringLiteral("TF_A/Раскраски"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             EXPECT_EQ(ColorNames(*a), (L{"Красные", "Синие"}));
             EXPECT_EQ(a->RowColors[1]->Color, 0x123456u);
         }},
        {"add a colouring",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // Leaves a free slot 1 in the installed form, while the new colouring sits in slot 2
             // of its own. The addition takes the first free slot, not the matching one, so it is
             // expected in slot 1.
             c.RowColors[1].reset();
             n.RowColors[2] = MakeColor(n, QStringLiteral("Зелёные"), 0x00FF00);
         },
         TTfCommand::Add, QStringLiteral("TF_A/Раскраски/Зелёные"), true,
         [](TfMasterTest&, const TTfInfo* a) {
             EXPECT_EQ(ColorNames(*a), (L{"Красные", "Зелёные"}));
             EXPECT_EQ(a->RowColors[1]->Color, 0x00FF00u);
         }},
        {"a seventeenth colouring is refused",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // Slots 0 and 1 are already used by the two colourings of the form, so filling from 2
             // upwards leaves no free slot and the next addition has to be refused.
             for (int k = 2; k < TfColorSlots; ++k)
                 c.RowColors[std::size_t(k)] = MakeColor(c, QStringLiteral("R%1").arg(k), 0);
             n.RowColors[0] = MakeColor(n, QStringLiteral("Новая"), 0);
         },
         TTfCommand::Add, QStringLiteral("TF_A/Раскраски/Новая"), false,
         [](TfMasterTest& t, const TTfInfo* a) {
             // Compares the complete list of boxes, so a second message would fail the case as
             // much as a missing one.
             EXPECT_EQ(t.boxes, (std::vector<QString>{QStringLiteral("Превышен лимит раскрасок поля. Добавить нельзя!")}));
             EXPECT_EQ(ColorNames(*a).size(), 16);
             // A refused addition must leave no node behind in the installed tree either.
             EXPECT_FALSE(t.CurNode(QStringLiteral("TF_A/Раскраски/Новая")));
         }},
        {"delete a colouring",
         [](TTfInfo&, TTfInfo& c, auto&, auto&) { c.RowColors[2] = MakeColor(c, QStringLiteral("Лишние"), 0); },
         TTfCommand::Delete, QStringLiteral("TF_A/Раскраски/Лишние"), true,
         [](TfMasterTest&, const TTfInfo* a) { EXPECT_EQ(ColorNames(*a), (L{"Красные", "Синие"})); }},
        {"delete the first of three colourings",
         [](TTfInfo& n, TTfInfo& c, auto&, auto&) {
             // Shifts from the end: slot 1 must be moved out before slot 0 is moved into it,
             // otherwise Синие would be lost. The result is Лишние, Красные, Синие.
             c.RowColors[2] = std::move(c.RowColors[1]);
             c.RowColors[1] = std::move(c.RowColors[0]);
             c.RowColors[0] = MakeColor(c, QStringLiteral("Лишние"), 0);
             (void)n;
         },
         TTfCommand::Delete, QStringLiteral("TF_A/Раскраски/Лишние"), true,
         [](TfMasterTest& t, const TTfInfo* a) {
             // The remaining colourings move up. If the deletion only emptied slot 0, the names
             // would read "-", Красные, Синие.
             EXPECT_EQ(ColorNames(*a), (L{"Красные", "Синие"}));
             EXPECT_EQ(TfMasterTest::ChildTexts(t.CurNode(QStringLiteral("TF_A/Раскраски"))), (L{"Красные", "Синие"}));
         }},
    };
}

} // namespace

TEST_F(TfMasterTest, EveryCommandChangesTheInstalledFile)
{
    // Each row opens a fresh pair of catalogues, so no row depends on what an earlier one wrote,
    // and rows can be reordered or removed freely.
    for (const TTfCommandCase& k : TfCases()) {
        SCOPED_TRACE(k.Name);
        TFormPtr newA = MakeForm(QStringLiteral("TF_A"));
        TFormPtr curA = MakeForm(QStringLiteral("TF_A"));
        // The list shares the form with newA, so what Setup changes through its references is also
        // what Open receives. Copying the forms here would lose those changes.
        std::vector<TFormPtr> newForms{newA};
        std::vector<TFormPtr> curForms{curA};
        k.Setup(*newA, *curA, newForms, curForms);
        Open(newForms, curForms);
        // Cleared after Open, so that the checks see only what the command itself reported.
        boxes.clear();
        changes.Lines.clear();
        const bool onInstalled = k.Command == TTfCommand::Delete;
        // The first part of the path is the form's alias: "TF_A/Колонки/X:" gives "TF_A". That
        // node is expanded before the full path is looked up.
        const QString object = k.Path.section(QLatin1Char('/'), 0, 0);
        (onInstalled ? wb->CurTree() : wb->NewTree()).Expand(onInstalled ? CurNode(object) : NewNode(object));
        TUpgradeNode* node = onInstalled ? CurNode(k.Path) : NewNode(k.Path);
        // This ASSERT stands in the test body, so a wrong path ends the whole test and the later
        // rows do not run.
        ASSERT_TRUE(node) << k.Path.toStdString();
        bool done = false;
        switch (k.Command) {
        // AddNode answers with the new installed node or null, which is turned into the same yes
        // or no as the other commands give.
        case TTfCommand::Add: done = wb->AddNode(node, true, true) != nullptr; break;
        case TTfCommand::Replace:
        case TTfCommand::ReplaceOne: done = wb->ReplaceNode(node, true, true); break;
        case TTfCommand::Delete: done = wb->DeleteNode(node); break;
        }
        EXPECT_EQ(done, k.Done);
        // The message after << is evaluated only when the check fails, that is, when there is a
        // box, so front() is not called on an empty list.
        if (k.Done)
            EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        // Keeps the form alive while Check works with the bare pointer. It is always TF_A; rows
        // about other forms read them through the fixture.
        auto installed = Installed(QStringLiteral("TF_A"));
        k.Check(*this, installed.get());
    }
}

// Calls the master directly to reach positions it has no rule for. Group nodes are refused with a
// box and a false result, an unknown event with an exception; in both cases nothing may be logged
// or saved.
TEST_F(TfMasterTest, PositionsWithoutRuleAreRefusedAndNothingSaved)
{
    auto fresh = MakeForm(QStringLiteral("TF_A"));
    // Gives the two versions a real difference under the link node, so a wrongly accepted
    // replacement would show in the file, where the value must still be 0.
    fresh->Columns.GetItem(0)->LookupLink = 1;
    Open({fresh}, {MakeForm(QStringLiteral("TF_A"))});
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    changes.Lines.clear();
    TTfMaster& master = TableFormMaster();
    const QString link = QStringLiteral("TF_A/Колонки/F1:Колонка 1/Связь со справочником");
    EXPECT_FALSE(*master.ReplaceNodeData(*wb, NewNode(link), CurNode(link), true, false));
    const QString trees = QStringLiteral("TF_A/Дерево групп");
    EXPECT_FALSE(*master.ReplaceNodeData(*wb, NewNode(trees), CurNode(trees), true, false));
    // One box for each refused call, in the order of the calls: the column level first, then the
    // form level.
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("Нет свойства колонки"),
                                           QStringLiteral("Нет свойства табличной формы")}));
    EXPECT_TRUE(changes.Lines.isEmpty());
    EXPECT_EQ(Installed(QStringLiteral("TF_A"))->Columns.GetItem(0)->LookupLink, 0);

    // An event outside the fourteen.
    TUpgradeNode* newEvents = NewNode(QStringLiteral("TF_A/События"));
    TUpgradeNode* curEvents = CurNode(QStringLiteral("TF_A/События"));
    // The same extra node goes into both trees, so the master gets a proper pair and fails on the
    // event's position, not on a missing partner.
    TUpgradeNode* newExtra = wb->NewTree().AddChild(newEvents, QStringLiteral("лишнее"));
    TUpgradeNode* curExtra = wb->CurTree().AddChild(curEvents, QStringLiteral("лишнее"));
    try {
        master.ReplaceNodeData(*wb, newExtra, curExtra, true, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не удалось заменить событие табличной формы"));
    }
    // Asking for the value text of such a node must fail as well, instead of showing some other
    // event's text.
    EXPECT_THROW(wb->GetSecondaryValue(newExtra), Exception);
    EXPECT_TRUE(changes.Lines.isEmpty());
}

// A form added whole and deleted again: its installed copy no longer names
// the removed item, and a save through it is refused with the catalogue's error.
TEST_F(TfMasterTest, FormAddedAndDeletedKeepsNoLinkToTheRemovedItem)
{
    Open({MakeForm(QStringLiteral("TF_A")), MakeForm(QStringLiteral("TF_B"))}, {MakeForm(QStringLiteral("TF_A"))});
    TUpgradeNode* added = wb->AddNode(NewNode(QStringLiteral("TF_B")), true, true);
    ASSERT_TRUE(added);
    ASSERT_TRUE(Installed(QStringLiteral("TF_B")));
    // A bare pointer into the node's data. It stays usable below because the node itself is not
    // removed from the tree.
    auto* info = added->Data().As<TTfInfo>();
    TTfMaster& master = TableFormMaster();
    // Goes to the master and not through wb->DeleteNode: the stored form disappears, while the
    // node and its description remain and can be examined for a stale link.
    ASSERT_TRUE(*master.DeleteNodeData(*wb, added));
    EXPECT_FALSE(Installed(QStringLiteral("TF_B")));
    // Item does not own the catalogue entry, so it expires once the entry is gone; had something
    // kept the entry alive, this check would fail.
    EXPECT_TRUE(info->Item.expired());
    EXPECT_EQ(wb->CurObjects->Texts(), (QStringList{"TF_A"}));
    // The new version's description still has its own item.
    auto* fresh = NewNode(QStringLiteral("TF_B"))->Data().As<TTfInfo>();
    EXPECT_FALSE(fresh->Item.expired());
    // Deleting the installed copy must not touch the new version: its description can still be
    // asked for the priority it is stored with.
    EXPECT_EQ(*master.StoredPriority(*wb, fresh, potTableForm, false), 0);
    try {
        // Storing the author and time needs the catalogue entry, so this is a save through a
        // description whose form was deleted.
        master.SetLoginData(*wb, added, QStringLiteral("petrov"), QStringLiteral("02.02.2020 10:00:00"));
        ADD_FAILURE() << "saved";
    } catch (const ETfError& e) {
        EXPECT_EQ(e.Code(), TFS_NoTfInfo);
        EXPECT_EQ(e.Message(), QStringLiteral("Нет описания табличной формы\nс псевдонимом 'TF_B'"));
    }
    // The refused save must not bring the form back into the file.
    EXPECT_FALSE(Installed(QStringLiteral("TF_B")));
}

TEST_F(TfMasterTest, StampAfterChangeIsStoredWithTheForm)
{
    auto fresh = MakeForm(QStringLiteral("TF_A"));
    fresh->HelpId = QStringLiteral("H");
    fresh->ChangedBy = QStringLiteral("petrov");
    fresh->ChangedAt = QStringLiteral("05.05.2005 05:05:05");
    Open({fresh}, {MakeForm(QStringLiteral("TF_A"))});
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_A/Идентификатор справки")), true, true));
    auto a = Installed(QStringLiteral("TF_A"));
    EXPECT_EQ(a->HelpId, QStringLiteral("H"));
    QString author, changed;
    // The expected stamp is asked from the workbench for the installed node, so the test proves
    // that file and tree agree without fixing an author or a time.
    wb->GetLoginData(CurNode(QStringLiteral("TF_A")), author, changed);
    EXPECT_EQ(a->ChangedBy, author);
    EXPECT_EQ(a->ChangedAt, changed);
}

TEST_F(TfMasterTest, UnopenableCatalogueEndsTheRun)
{
    // The new version is valid, so the only thing that can stop the load is the installed
    // catalogue.
    WriteFormCatalog(newPath, {MakeForm(QStringLiteral("TF_A"))});
    // Opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(curPath).path());
    QFile bad(curPath);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a DAT file at all");
    // Closing writes out the buffered bytes; before that the workbench could find an empty file
    // instead of a damaged one.
    bad.close();
    // Set up by hand, because the fixture's Open takes proper forms for both sides and this test
    // needs a damaged file on one.
    wb = std::make_unique<TWorkbench>(Tf);
    wb->SetVersionPaths(newPath, curPath);
    try {
        wb->LoadVersions();
        ADD_FAILURE() << "loaded";
    } catch (const std::exception& e) {
        // The message has to name the file that failed, in whatever letter case the path was
        // written.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TFMAN.DAT"), Qt::CaseInsensitive)) << e.what();
    }
    // A failed load must not leave a partly filled object list.
    EXPECT_EQ(wb->CurObjects->Count(), 0);
}
