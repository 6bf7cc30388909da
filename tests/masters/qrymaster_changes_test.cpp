// The query master's commands on the installed version: what an
// administrator may do alone, what travels with the SQL text, and that every
// change is in the installed file at once (read back afresh) and a refused
// or failed one leaves memory, tree and file as they were.
#include "QryMasterFixture.h"

#include "masters/CfgItemsAccess.h"
#include "masters/QryMasterNodes.h"
#include "masters/QryMasterTexts.h"

#include <QFile>

using QryChangesTest = MasterTest;

namespace {

// The query most tests work on: group G, alias Q1. Node paths are built from it as kQ, a slash and
// the element's path, for example G.Q1/Параметры/P1.
const QString kQ = QStringLiteral("G.Q1");

QString Refusal(const char* head)
{
    // Only the first line depends on the command; the three lines after it are the same for add,
    // replace and delete. Tests compare the whole text, line breaks included.
    return QString::fromUtf8(head) + QStringLiteral("\nМожно заменить только текст запроса.\n"
                                                    "При этом одновременно будут заменены все поля,\n"
                                                    "параметры и макропараметры запроса.");
}

QStringList Names(const TQueryParams& params)
{
    // The names keep the order of the list, so comparing the result checks the order of the
    // parameters as well as which ones are there.
    QStringList names;
    for (const auto& p : params)
        names << p->Name;
    return names;
}

// Every property of the installed element's nodes as the panes show them.
QStringList Texts(TUpgradeNode* element)
{
    QStringList texts;
    // The loop condition tests the element too, so a null node gives an empty list and is not
    // dereferenced.
    for (int i = 0; element && i < element->Count(); ++i)
        texts << QrySecondaryValue(element->Child(i));
    return texts;
}

} // namespace

// Outside administrator mode a single parameter, macro parameter or field is
// never added, replaced or deleted; an administrator does each alone.
TEST_F(QryChangesTest, SingleBoundElementsNeedAnAdministrator)
{
    // The third argument is the number of parameters: the new version has P1 to P3, the installed
    // one P1 and P2. Each change that follows gives one of the cases below something to do.
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 3);
    n->Params.GetItem(0)->Length = 20;
    n->MacroParams.GetItem(0)->Description = QStringLiteral("Новое");
    n->Fields.GetItem(0)->Description = QStringLiteral("Новое");
    n->Fields.GetItem(1)->Precision = 2;
    auto c = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 2);
    // A third field that only the installed query has, for the delete case. The installed query
    // starts with three fields and has two after the administrator's pass.
    c->Fields.Add()->Name = QStringLiteral("OLD");
    const struct {
        const char* path;
        char command;  // a add, r replace, d delete (on the installed side)
        const char* refusal;
    } cases[] = {
        {"Параметры/P3", 'a', "Добавить параметр, макропараметр или поле нельзя."},
        {"Параметры/P1/Длина", 'r', "Замена не может быть выполнена."},
        {"Макропараметры/Параметр 1/Описание", 'r', "Замена не может быть выполнена."},
        {"Поля/NAME/Десятичная точность", 'r', "Замена не может быть выполнена."},
        {"Поля/KOD", 'r', "Замена не может быть выполнена."},
        {"Поля/OLD", 'd', "Удаление не может быть выполнено."},
    };
    for (bool admin : {false, true}) {
        // Both passes open the queries afresh, so the administrator starts from an unchanged
        // installed file. The setting is changed only after opening, so the commands have to look
        // at it when they run.
        OpenQueries({n}, {c});
        UpgradeSettings()->IsSupervisor = admin;
        // Expand comes before nodes below the query are looked up by path; the tests that handle
        // only whole queries leave it out.
        Expand(kQ);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.path) + (admin ? " admin" : ""));
            // Taken anew for each command, because in the administrator's pass every command
            // changes the file and a single snapshot would prove only the first change.
            const QByteArray before = FileBytes(curPath);
            boxes.clear();
            const QString path = kQ + QLatin1Char('/') + QString::fromUtf8(k.path);
            bool done = false;
            if (k.command == 'a')
                done = wb->AddNode(NewNode(path), true, true) != nullptr;
            else if (k.command == 'r')
                done = wb->ReplaceNode(NewNode(path), true, true);
            else
                done = wb->DeleteNode(CurNode(path));
            // AddNode returns a node and the other two commands a bool, so the result is brought
            // to one flag that must equal the administrator setting in all six cases.
            EXPECT_EQ(done, admin);
            if (admin) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_NE(FileBytes(curPath), before);
            } else {
                EXPECT_EQ(boxes, std::vector<QString>{Refusal(k.refusal)});
                EXPECT_EQ(FileBytes(curPath), before);
            }
        }
        // The six commands have all run by now, so the query read back from the file shows their
        // combined effect.
        const auto q = InstalledQuery(kQ);
        ASSERT_TRUE(q);
        if (admin) {
            EXPECT_EQ(Names(q->Params), (QStringList{"P1", "P2", "P3"}));
            EXPECT_EQ(q->Params.GetItem(0)->Length, 20);
            EXPECT_EQ(q->MacroParams.GetItem(0)->Description, QStringLiteral("Новое"));
            EXPECT_EQ(q->Fields.Count(), 2);
            EXPECT_EQ(q->Fields.GetItem(1)->Precision, 2);
            // Together the six commands remove every difference the test set up, so the query as a
            // whole is marked equal.
            EXPECT_EQ(NewNode(kQ)->State(), nsNone);
        } else {
            EXPECT_EQ(Names(q->Params), (QStringList{"P1", "P2"}));
            EXPECT_EQ(q->Fields.Count(), 3);
        }
    }
}

// Replacing the text or one of its groups asks first, the installed groups
// standing as they were meanwhile, and then replaces the text and every
// bound group marked different; nothing else.
TEST_F(QryChangesTest, TheTextTravelsWithItsGroups)
{
    const struct {
        const char* node;
        const char* question;
    } cases[] = {
        {"Текст запроса", "При замене текста запроса будут также заменены поля, параметры и макропараметры запроса."},
        {"Параметры", "При замене параметров будут также заменены текст запроса, поля и макропараметры запроса."},
        {"Макропараметры", "При замене макропараметров будут также заменены текст запроса, поля и параметры запроса."},
        {"Поля", "При замене полей будут также заменены текст запроса, параметры и макропараметры запроса."},
    };
    // The SQL text, the parameters and one field description differ and must travel together. The
    // changing query and the column width differ as well but must stay behind, which shows that
    // the replace is limited to the text and its groups.
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 3);
    n->SQL = QStringLiteral("select * from NEW where A = :P3");
    n->ModifySQL = QStringLiteral("update NEW");
    n->Fields.GetItem(0)->Description = QStringLiteral("Код нового");
    n->Columns.GetItem(0)->Width = 99;
    for (const auto& k : cases) {
        // The queries are opened anew for each answer, so the replace after IDYES never starts
        // from what an earlier round left.
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(k.node) + (answer == IDYES ? " yes" : " no"));
            OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 2)});
            Expand(kQ);
            const QByteArray before = FileBytes(curPath);
            const QStringList paramNodes = {"P1", "P2"};
            boxes.clear();
            // While the question is up the installed groups show as they were.
            QList<int> branches;
            // While this scope lives its lambda receives the message boxes. It counts the children
            // of two installed groups at the moment of the question, which a check after the
            // command could not see, and its return value is the answer.
            TMessageBoxPresenterScope asking([&](const TMessageBoxRequest& r) {
                boxes.push_back(r.text);
                for (const char* group : {"/Параметры", "/Поля"})
                    branches << CurNode(kQ + QString::fromUtf8(group))->Count();
                return answer;
            });
            const bool done = wb->ReplaceNode(NewNode(kQ + QLatin1Char('/') + QString::fromUtf8(k.node)), true, true);
            // One question must cover the text and all its groups. This is an ASSERT because
            // front() is read below.
            ASSERT_EQ(boxes.size(), 1u);
            // P1 and P2, and the fields KOD and NAME. The counts were taken before the answer, so
            // they are the same for yes and no.
            EXPECT_EQ(branches, (QList<int>{2, 2}));
            EXPECT_EQ(boxes.front(), QString::fromUtf8(k.question) + QStringLiteral("\nВыполнить операцию ?"));
            EXPECT_EQ(done, answer == IDYES);
            const auto q = InstalledQuery(kQ);
            if (answer == IDNO) {
                // Refused: the installed tree and file as they were.
                EXPECT_EQ(FileBytes(curPath), before);
                TUpgradeNode* params = CurNode(kQ + QStringLiteral("/Параметры"));
                ASSERT_EQ(params->Count(), 2);
                EXPECT_EQ(params->Child(0)->Text(), QStringLiteral("P1"));
                EXPECT_EQ(params->Child(0)->Count(), 6);
                EXPECT_EQ(CurNode(kQ + QStringLiteral("/Поля"))->Count(), 2);
                // The installed query was made with the fixture's default SQL, so a freshly made
                // one supplies the expected text.
                EXPECT_EQ(q->SQL, MakeQuery("G", "Q1")->SQL);
                continue;
            }
            EXPECT_EQ(q->SQL, n->SQL);
            EXPECT_EQ(Names(q->Params), (QStringList{"P1", "P2", "P3"}));
            EXPECT_EQ(q->Fields.GetItem(0)->Description, QStringLiteral("Код нового"));
            // Not the other queries, the columns or the buttons.
            EXPECT_EQ(q->ModifySQL, MakeQuery("G", "Q1")->ModifySQL);
            // The new version has a width of 99; the 10 that the installed column was made with
            // must remain.
            EXPECT_EQ(q->Columns.GetItem(0)->Width, 10);
            EXPECT_EQ(CurNode(kQ + QStringLiteral("/Параметры"))->Count(), 3);
            // P3 is new to the installed tree and must come with its six property nodes, like the
            // parameters that were there before.
            EXPECT_EQ(CurNode(kQ + QStringLiteral("/Параметры/P3"))->Count(), 6);
            // After the replace the marks are checked as well: the text is equal now, while the
            // changing query left behind is still different.
            EXPECT_EQ(NewNode(kQ + QStringLiteral("/Текст запроса"))->State(), nsNone);
            EXPECT_EQ(NewNode(kQ + QStringLiteral("/Запрос на изменение"))->State(), nsDiff);
        }
    }
}

// A group not marked different stays as it is when the text goes.
TEST_F(QryChangesTest, OnlyGroupsMarkedDifferentGoWithTheText)
{
    // Three parts differ in the data: the text, a macro parameter's value, and the type and value
    // of the first parameter. The parameters' mark is then cleared by hand, so only the text and
    // the macro parameters may be replaced.
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    n->SQL = QStringLiteral("select 2");
    n->MacroParams.GetItem(0)->Value = QStringLiteral("2=2");
    auto c = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    c->Params.GetItem(0)->Value = QStringLiteral("installed only");
    c->Params.GetItem(0)->Type = 1;
    OpenQueries({n}, {c});
    Expand(kQ);
    // Parameters differ only in a value: the pane shows the difference, so
    // make them equal first in the new version's eyes.
    NewNode(kQ + QStringLiteral("/Параметры"))->SetState(nsNone);
    ASSERT_TRUE(wb->ReplaceNode(NewNode(kQ + QStringLiteral("/Текст запроса")), true, true));
    const auto q = InstalledQuery(kQ);
    EXPECT_EQ(q->SQL, QStringLiteral("select 2"));
    EXPECT_EQ(q->MacroParams.GetItem(0)->Value, QStringLiteral("2=2"));
    // The parameter's data still differs between the versions, yet the installed value stays: the
    // command goes by the mark on the group's node and does not compare the data again.
    EXPECT_EQ(q->Params.GetItem(0)->Value, QStringLiteral("installed only"));
}

// Every query property and every column property, replaced one at a time,
// is in the file afterwards, and the trees agree.
TEST_F(QryChangesTest, EveryPropertyIsReplacedAlone)
{
    UpgradeSettings()->IsSupervisor = true;
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    // Every query property from position 2 up to the groups needs a value unlike the fixture's
    // default. The loop below expects each of them to be marked different, so a property added to
    // the list has to be set here too.
    n->DbAlias = "OTHER"; n->Caption = "Другой"; n->Kind = 1; n->ProcName = "SP"; n->ReturnsDataSet = false;
    n->EditForm = "TF"; n->SQL = "select 9"; n->Editable = true; n->CachedUpdates = true; n->ReferenceBook = true;
    n->ModifySQL = "u"; n->InsertSQL = "i"; n->DeleteSQL = "d"; n->FixedColumns = 2; n->DrawTree = true;
    n->KeyField = 7; n->DisplayField = 8; n->GroupField = 9; n->TopGroupCode = "T"; n->DesignationSeparator = "/";
    n->Heading1 = "H1"; n->Heading2 = "H2"; n->TreeQuery = "tree";
    TTfColumn& col = *n->Columns.GetItem(0);
    col.Caption = "Код2"; col.ReadOnly = true; col.Formula = "F"; col.ResultLength = 4; col.ResultType = 2;
    col.LookupTable = "LT"; col.KeyFields = "K"; col.LookupKeyFields = "LK"; col.LookupResultField = "LR";
    col.Width = 30; col.Alignment = 2; col.Title = "Заг"; col.TitleAlignment = 1; col.DisplayFormat = "0.00";
    col.NullFormat = "-"; col.NegativeFormat = "(0)"; col.EditFormat = "0"; col.LookupVisible = true;
    col.HiddenInEdit = true; col.UniqueCheck = 1; col.UniqueMessage = "U"; col.RangeCheck = true; col.RangeFrom = "1";
    col.RangeTo = "2"; col.RangeMessage = "R"; col.VerifyCheck = true; col.VerifyExpr = "E"; col.VerifyMessage = "V";
    col.LookupSource = 0; col.LookupLink = 3; col.LookupForm = "LF"; col.LookupField = "LFD"; col.LookupGroup = 5;
    col.LookupAutoFill = true; col.LookupRestrict = "RS"; col.LookupPrefix = 1; col.LookupFilter = "FL";
    col.LookupEvent = true; col.ChangeEvent = true; col.ValidateEvent = true; col.CalcEvent = true;
    col.CalcName = "CN";
    OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    Expand(kQ);
    // Properties 0, 1 and the groups have rules of their own.
    for (int i = 2; i < qpParams; ++i) {
        // The nodes are taken by position, so the order of the property list decides what is
        // replaced. The mark is checked before each replace, which shows that the earlier replaces
        // did not touch this property.
        TUpgradeNode* p = NewNode(kQ)->Child(i);
        EXPECT_EQ(p->State(), nsDiff) << i;
        ASSERT_TRUE(wb->ReplaceNode(p, true, true)) << i;
    }
    // The node text carries the new caption, Код2, while the column is paired with the installed
    // KOD by its field name. That is why the path uses the new caption and the properties still
    // have a counterpart.
    TUpgradeNode* column = NewNode(kQ + QStringLiteral("/Колонки/KOD:Код2"));
    ASSERT_TRUE(column);
    // The loop stops before the previous column property, which moves a column instead of changing
    // a value and has its own test. Properties that are equal on both sides are passed over.
    for (int i = 0; i < qcPrevColumn; ++i) {
        TUpgradeNode* p = column->Child(i);
        if (p->State() != nsDiff)
            continue;
        ASSERT_TRUE(wb->ReplaceNode(p, true, true)) << i;
    }
    // No property here raises a question. The column width grows from 10 to 30, and only a
    // narrower column asks.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(NewNode(kQ)->State(), nsNone);

    // Read back: the installed query now shows every text the new one does.
    TUpgradeTree a, b;
    // The query read back is kept in a local variable because the node built below gets only its
    // raw pointer.
    const auto q = InstalledQuery(kQ);
    TUpgradeNode* na = AddQueryNode(a, n.get(), false, false);
    TUpgradeNode* nb = AddQueryNode(b, q.get(), false, false);
    // Both queries are drawn into scratch trees by the master's own function, so the comparison is
    // of the texts a user would see and does not rely on the workbench trees being up to date.
    for (int i = 2; i < qpParams; ++i)
        EXPECT_EQ(QrySecondaryValue(nb->Child(i)), QrySecondaryValue(na->Child(i))) << i;
    EXPECT_EQ(Texts(nb->Child(qpColumns)->Child(0)), Texts(na->Child(qpColumns)->Child(0)));
}

// A whole query keeps its own properties 137 to 140 and takes everything
// else, the stamp included.
TEST_F(QryChangesTest, AWholeReplaceKeepsTheInstalledAccessProperties)
{
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 3);
    n->ChangedBy = QStringLiteral("petrov");
    // The new version says 1 and the installed one 5, so a replace that copied everything would be
    // noticed.
    n->ExcelAccess = 1;
    auto c = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    c->ExcelAccess = 5;
    c->DbfAccess = 6;
    c->ExcelAccessList = QStringLiteral("E");
    c->DbfAccessList = QStringLiteral("D");
    OpenQueries({n}, {c});
    ASSERT_TRUE(wb->ReplaceNode(NewNode(kQ), true, true));
    const auto q = InstalledQuery(kQ);
    EXPECT_EQ(Names(q->Params), (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(q->ChangedBy, QStringLiteral("petrov"));
    EXPECT_EQ(q->ExcelAccess, 5);
    EXPECT_EQ(q->DbfAccess, 6);
    EXPECT_EQ(q->ExcelAccessList, QStringLiteral("E"));
    EXPECT_EQ(q->DbfAccessList, QStringLiteral("D"));
    // The installed node has its full set of 30 children again after the whole query was replaced.
    EXPECT_EQ(CurNode(kQ)->Count(), 30);
    // ExcelAccess is still 5 against 1, yet the query is marked equal: the properties that are
    // kept do not count as a difference.
    EXPECT_EQ(NewNode(kQ)->State(), nsNone);
}

TEST_F(QryChangesTest, ANarrowerColumnAsksFirst)
{
    const struct {
        int width;
        int answer;
        int result;
        // The installed width is 10. A new width of 5 asks and is stored only after yes; 20 is
        // wider and is stored without a question, so its IDNO is not used.
        bool asked;
    } cases[] = {{5, IDNO, 10, true}, {5, IDYES, 5, true}, {20, IDNO, 20, false}};
    for (const auto& k : cases) {
        auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
        n->Columns.GetItem(0)->Width = k.width;
        OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
        Expand(kQ);
        boxes.clear();
        answers = {k.answer};
        const bool done = wb->ReplaceNode(NewNode(kQ + QStringLiteral("/Колонки/KOD:Код/Ширина колонки")), true, true);
        // The command succeeds exactly when the new width ends up stored: 10 against 5 is a
        // refusal, 5 against 5 and 20 against 20 are successes.
        EXPECT_EQ(done, k.result == k.width);
        if (k.asked)
            EXPECT_EQ(boxes, std::vector<QString>{"Ширина колонки \"Код\" будет уменьшена.\nВы уверены?"});
        else
            EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(InstalledQuery(kQ)->Columns.GetItem(0)->Width, k.result);
    }
}

// Columns and buttons are added, moved and deleted one by one.
TEST_F(QryChangesTest, ColumnsTakeTheirPlace)
{
    // Gives the column keys in stored order. A field column's key is its field name, a computed
    // one's holds the name and the caption, as in SUMMA:Сумма.
    auto columns = [](const TQueryInfo& q) {
        QStringList keys;
        for (const auto& c : q.Columns)
            keys << QryColumnKey(*c);
        return keys;
    };
    // New: KOD, NEW1, NEW2, SUMMA; installed: KOD, SUMMA.
    auto reordered = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    // The columns are built again from nothing because the new ones must stand between the two
    // that the installed version has.
    reordered->Columns.Clear();
    for (const char* f : {"KOD", "NEW1", "NEW2"}) {
        TTfColumn* c = reordered->Columns.Add();
        c->FieldName = QString::fromLatin1(f);
        // KOD keeps the caption that the installed column has, so it pairs as an equal column and
        // only NEW1 and NEW2 are left to add.
        c->Caption = QString::fromLatin1(f) == "KOD" ? QStringLiteral("Код") : c->FieldName;
        c->Title = c->Caption;
        c->Width = 10;
    }
    // The computed column is rebuilt by hand after the others, with the name and caption that give
    // the installed column's key, so the two correspond.
    TTfColumn* s = reordered->Columns.Add();
    s->ColumnKind = 1;
    s->CalcName = QStringLiteral("SUMMA");
    s->Caption = QStringLiteral("Сумма");
    s->Formula = QStringLiteral("A+B");
    s->Width = 12;
    auto b = reordered->ToolBar.Add();
    b->ButtonId = QStringLiteral("BTN2");
    b->Hint = QStringLiteral("Печать");
    OpenQueries({reordered}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    Expand(kQ);
    // NEW2 follows the new NEW1: it goes after KOD, the nearest column the
    // installed version has too.
    ASSERT_TRUE(wb->AddNode(NewNode(kQ + QStringLiteral("/Колонки/NEW2:NEW2")), true, true));
    EXPECT_EQ(columns(*InstalledQuery(kQ)), (QStringList{"KOD", "NEW2", "SUMMA:Сумма"}));
    // NEW1 also goes directly after KOD and pushes NEW2 one place on, which gives the new
    // version's order although the columns were added the other way round.
    ASSERT_TRUE(wb->AddNode(NewNode(kQ + QStringLiteral("/Колонки/NEW1:NEW1")), true, true));
    EXPECT_EQ(columns(*InstalledQuery(kQ)), (QStringList{"KOD", "NEW1", "NEW2", "SUMMA:Сумма"}));
    EXPECT_EQ(NewNode(kQ + QStringLiteral("/Колонки"))->State(), nsNone);
    ASSERT_TRUE(wb->AddNode(NewNode(kQ + QStringLiteral("/Кнопки/Печать")), true, true));
    EXPECT_EQ(InstalledQuery(kQ)->ToolBar.Count(), 2);
    // The added button is found by its hint, which is the text of its node. Deleting it leaves the
    // one button the query started with.
    ASSERT_TRUE(wb->DeleteNode(CurNode(kQ + QStringLiteral("/Кнопки/Печать"))));
    ASSERT_TRUE(wb->DeleteNode(CurNode(kQ + QStringLiteral("/Колонки/NEW1:NEW1"))));
    EXPECT_EQ(columns(*InstalledQuery(kQ)), (QStringList{"KOD", "NEW2", "SUMMA:Сумма"}));
    EXPECT_EQ(InstalledQuery(kQ)->ToolBar.Count(), 1);
}

// A whole query added and deleted again leaves neither the query nor its
// group part; a deleted installed query leaves the list by its object.
TEST_F(QryChangesTest, AddingAndDeletingWholeQueries)
{
    UpgradeSettings()->ViewDiff = true;
    OpenQueries({MakeQuery(QStringLiteral("Склад"), QStringLiteral("NEWQ")), MakeQuery(QStringLiteral("G"), QStringLiteral("SAME"))},
                {MakeQuery(QStringLiteral("G"), QStringLiteral("SAME")), MakeQuery(QStringLiteral("A"), QStringLiteral("OLD")),
                 MakeQuery(QStringLiteral("Z"), QStringLiteral("OLD2"))});
    // The identical pair is hidden: tree positions and list positions part.
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A.OLD", "Z.OLD2"}));
    // The group Склад does not exist in the installed file yet, so adding the query has to make
    // the group as well.
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("Склад.NEWQ")), true, true));
    EXPECT_TRUE(InstalledQuery(QStringLiteral("Склад.NEWQ")));
    EXPECT_TRUE(wb->CurObjects->Contains(QStringLiteral("Склад.NEWQ")));
    EXPECT_EQ(CurNode(QStringLiteral("Склад.NEWQ"))->Count(), 30);

    // One query is selected while another is deleted: the command must act on the node it is given
    // and not on the selection. Z.OLD2 is second of two in the tree but one of three in the list,
    // so a tree position would not do for finding its object.
    wb->CurTree().Select(CurNode(QStringLiteral("A.OLD")));
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("Z.OLD2"))));
    EXPECT_FALSE(wb->CurObjects->Contains(QStringLiteral("Z.OLD2")));
    EXPECT_TRUE(wb->CurObjects->Contains(QStringLiteral("A.OLD")));
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("Склад.NEWQ"))));
    auto man = ReadQueries(curPath);
    QStringList names;
    for (const auto& e : man->QueryList())
        names << e.Text;
    // Sorted before comparing, because the test is about which queries remain and not about their
    // order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"A.OLD", "G.SAME"}));
    // Склад and Z each held a single query, so their groups must go together with it.
    EXPECT_FALSE(man->GroupExists(QStringLiteral("Склад")));
    EXPECT_FALSE(man->GroupExists(QStringLiteral("Z")));
}

// Group AB with alias C and group A with alias BC are two queries: adding
// one leaves the other.
TEST_F(QryChangesTest, GroupAndAliasArePairedNotJoined)
{
    // Joined without a separator both names read ABC, so a lookup by the joined text would take
    // them for one query.
    OpenQueries({MakeQuery(QStringLiteral("AB"), QStringLiteral("C"))}, {MakeQuery(QStringLiteral("A"), QStringLiteral("BC"))});
    // There is no installed AB.C to replace, so the command answers false, and the add that
    // follows must make a second query.
    EXPECT_FALSE(wb->ReplaceNode(NewNode(QStringLiteral("AB.C")), true, true));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("AB.C")), true, true));
    EXPECT_TRUE(InstalledQuery(QStringLiteral("AB.C")));
    EXPECT_TRUE(InstalledQuery(QStringLiteral("A.BC")));
}

// Group and alias differing in letter case: the replaced names are stored
// anew, with nothing left under the old ones.
TEST_F(QryChangesTest, ReplacedNamesMoveTheStoredQuery)
{
    auto c = MakeQuery(QStringLiteral("СКЛАД"), QStringLiteral("qnew"));
    // The fixture builds the caption from the alias. It is set here to the text the new version
    // has, so that only the letter case of group and alias differs.
    c->Caption = QStringLiteral("Запрос QNEW");
    OpenQueries({MakeQuery(QStringLiteral("Склад"), QStringLiteral("QNEW"))}, {c});
    Expand(QStringLiteral("Склад.QNEW"));
    // The paths use the new version's spelling, since the nodes are looked up on that side.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Склад.QNEW/Группа")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("Склад.QNEW/Псевдоним запроса")), true, true));
    auto man = ReadQueries(curPath);
    // Exactly one query in the file means that the rename left no second copy under СКЛАД or qnew.
    ASSERT_EQ(man->QueryList().size(), 1u);
    EXPECT_EQ(man->QueryList().front().Info->Group, QStringLiteral("Склад"));
    EXPECT_EQ(man->QueryList().front().Info->Alias, QStringLiteral("QNEW"));
    EXPECT_EQ(RootTexts(wb->CurTree()), QStringList{"Склад.QNEW"});
    EXPECT_EQ(NewNode(QStringLiteral("Склад.QNEW"))->State(), nsNone);
}

// A save that fails leaves memory, tree and file as they were.
TEST_F(QryChangesTest, AFailedSaveChangesNothing)
{
    // An administrator is needed for the case that adds P3 alone; without the setting it would be
    // refused with a message before any save was tried.
    UpgradeSettings()->IsSupervisor = true;
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"), 3);
    n->Caption = QStringLiteral("Новое описание");
    OpenQueries({n, MakeQuery(QStringLiteral("G"), QStringLiteral("Q2"))}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    Expand(kQ);
    const QByteArray before = FileBytes(curPath);
    const QString aside = curPath + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(curPath, aside));
    // Opening the path as a file must fail while a folder of that name stands there, so every
    // command gets as far as the save and throws. The real file waits under its other name.
    ASSERT_TRUE(QDir().mkpath(curPath));  // a folder where the file was: it does not open
    const struct {
        const char* path;
        char command;
    } cases[] = {{"G.Q1/Описание", 'r'}, {"G.Q1/Параметры", 'r'}, {"G.Q1/Параметры/P3", 'a'},
                 {"G.Q1", 'r'},         {"G.Q2", 'a'},           {"G.Q1/Колонки/KOD:Код", 'd'}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        const QString path = QString::fromUtf8(k.path);
        if (k.command == 'a')
            EXPECT_ANY_THROW(wb->AddNode(NewNode(path), true, true));
        else if (k.command == 'r')
            EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(path), true, true));
        else
            EXPECT_ANY_THROW(wb->DeleteNode(CurNode(path)));
        // The query is taken from the tree again in every round, so the check is on the data the
        // tree holds now. Each failed command must leave it as it was, because the next case
        // starts from the same state.
        auto* q = CurNode(kQ)->Data().As<TQueryInfo>();
        EXPECT_EQ(q->Caption, QStringLiteral("Запрос Q1"));
        EXPECT_EQ(Names(q->Params), (QStringList{"P1", "P2"}));
        EXPECT_EQ(q->Columns.Count(), 2);
        EXPECT_EQ(CurNode(kQ + QStringLiteral("/Параметры"))->Count(), 2);
        EXPECT_EQ(CurNode(kQ + QStringLiteral("/Колонки"))->Count(), 2);
        EXPECT_EQ(RootTexts(wb->CurTree()), QStringList{"G.Q1"});
        // G.Q2 must not stay in the installed list after its add has failed.
        EXPECT_EQ(wb->CurObjects->Count(), 1);
        // The mark must not turn to equal either, since the description was never stored.
        EXPECT_EQ(NewNode(kQ + QStringLiteral("/Описание"))->State(), nsDiff);
    }
    // The folder has to go before the file can take its name back. The byte comparison then shows
    // that none of the commands reached the file by another way.
    ASSERT_TRUE(QDir(curPath).removeRecursively());
    ASSERT_TRUE(QFile::rename(aside, curPath));
    EXPECT_EQ(FileBytes(curPath), before);
}

// A position outside a property list is reported and saves nothing.
TEST_F(QryChangesTest, UnknownPositionsSaveNothing)
{
    // Set so that the position is what gets reported; parameters, macro parameters and fields
    // would otherwise be refused for want of an administrator.
    UpgradeSettings()->IsSupervisor = true;
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    Expand(kQ);
    const QByteArray before = FileBytes(curPath);
    const struct {
        const char* element;
        const char* text;
    } cases[] = {{"", "Нет свойства запроса"},
                 {"Параметры/P1", "Нет свойства параметра"},
                 {"Макропараметры/Параметр 1", "Нет свойства макропараметра"},
                 {"Поля/KOD", "Нет свойства поля"},
                 {"Колонки/KOD:Код", "Нет свойства колонки"},
                 {"Кнопки/Пересчитать", "Нет свойства кнопки"}};
    for (const auto& k : cases) {
        // An empty element stands for the query itself, so no slash is added and the path is just
        // G.Q1.
        const QString path = kQ + (*k.element ? QStringLiteral("/") + QString::fromUtf8(k.element) : QString());
        // A property node past the list, on both sides.
        TUpgradeNode* x = wb->NewTree().AddChild(NewNode(path), QStringLiteral("Лишнее"));
        // Both extra nodes come after the last property of their element, so their position is one
        // that the property list does not know.
        TUpgradeNode* y = wb->CurTree().AddChild(CurNode(path), QStringLiteral("Лишнее"));
        boxes.clear();
        // The master is called directly here. The result is compared with an optional that holds
        // false, so an empty optional would fail the test.
        EXPECT_EQ(QueryMaster().ReplaceNodeData(*wb, x, y, true, false), std::optional<bool>(false)) << k.text;
        EXPECT_EQ(boxes, std::vector<QString>{QString::fromUtf8(k.text)});
    }
    EXPECT_EQ(FileBytes(curPath), before);
}

// A column standing elsewhere in the new version moves there, by a whole
// replace or by its "Предыдущая колонка".
TEST_F(QryChangesTest, AReplacedColumnMovesToItsNewPlace)
{
    // Key and width together, as in KOD/40, show in one comparison where a column stands and
    // whether its other properties were copied.
    auto keys = [](const TQueryInfo& q) {
        QStringList list;
        for (const auto& c : q.Columns)
            list << QryColumnKey(*c) + QLatin1Char('/') + QString::number(c->Width);
        return list;
    };
    for (const char* node : {"Колонки/KOD:Код", "Колонки/KOD:Код/Предыдущая колонка"}) {
        SCOPED_TRACE(node);
        auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
        n->Columns.GetItem(0)->Width = 40;
        auto c = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
        // The items are taken out of the list, swapped and put back, so the installed order
        // becomes SUMMA, KOD while the new version keeps KOD, SUMMA.
        auto columns = TakeCfgItems(c->Columns);
        std::swap(columns[0], columns[1]);
        PutCfgItems(c->Columns, std::move(columns));
        OpenQueries({n}, {c});
        Expand(kQ);
        // In the new version KOD is first and has no column before it; in the installed one it
        // follows SUMMA. That alone marks the property as different.
        ASSERT_EQ(NewNode(kQ + QStringLiteral("/Колонки/KOD:Код/Предыдущая колонка"))->State(), nsDiff);
        ASSERT_TRUE(wb->ReplaceNode(NewNode(kQ + QLatin1Char('/') + QString::fromUtf8(node)), true, true));
        // The path of the whole column has one slash and that of its property two. The whole
        // replace must bring width 40, while the move by property leaves the installed 10.
        const bool whole = QString::fromUtf8(node).count(QLatin1Char('/')) == 1;
        EXPECT_EQ(keys(*InstalledQuery(kQ)),
                  (QStringList{whole ? "KOD/40" : "KOD/10", "SUMMA:Сумма/12"}));
        TUpgradeNode* group = CurNode(kQ + QStringLiteral("/Колонки"));
        ASSERT_EQ(group->Count(), 2);
        EXPECT_EQ(group->Child(0)->Text(), QStringLiteral("KOD:Код"));
        EXPECT_EQ(group->Child(0)->Count(), 42);
        // The moved node must point at the column object now standing first in the query held in
        // memory, or later commands on it would work on another object.
        EXPECT_EQ(group->Child(0)->Data(), CurNode(kQ)->Data().As<TQueryInfo>()->Columns.GetItem(0));
        EXPECT_EQ(NewNode(kQ + QStringLiteral("/Колонки/KOD:Код/Предыдущая колонка"))->State(), nsNone);
    }
}

// Every property of a parameter, macro parameter, field and button,
// replaced one at a time by an administrator, is in the file afterwards.
TEST_F(QryChangesTest, EveryElementPropertyIsReplacedAlone)
{
    UpgradeSettings()->IsSupervisor = true;
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    // Everything in these elements is changed except what pairs them with the installed ones. A
    // changed name would make the element a new one, with nothing to replace.
    TQueryParam& p = *n->Params.GetItem(0);
    p.Type = 2; p.Length = 99; p.Direction = 1; p.Value = "v"; p.Description = "d";
    TMacroParam& m = *n->MacroParams.GetItem(0);
    m.Value = "2=2"; m.Description = "md";
    TFieldDesc& f = *n->Fields.GetItem(0);
    f.Type = 3; f.Precision = 4; f.Description = "fd"; f.Unique = true; f.Totals = true; f.Required = true;
    f.DefaultValue = "0"; f.Place = "PL"; f.Searchable = false;
    TTfToolItem& b = *n->ToolBar.GetItem(0);
    b.Hint = "Новая подсказка"; b.Action = "A = 1\r\nB = 2"; b.Hidden = true; b.GlyphCount = 2; b.LocalMenu = true;
    b.HotKey = 0x2000 | 'P'; b.Origin = 1; b.Glyph = QByteArray(8, '\x05');
    OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    Expand(kQ);
    int replaced = 0;
    for (int group : {qpParams, qpMacroParams, qpFields, qpButtons}) {
        for (int i = 0;; ++i) {
            // The element is fetched again on every step and its child count ends the inner loop,
            // so the test need not know how many properties each kind has.
            TUpgradeNode* element = NewNode(kQ)->Child(group)->Child(0);
            if (i >= element->Count())
                break;
            // The names are equal on both sides and are passed over here, so they are not part of
            // the count below.
            if (element->Child(i)->State() != nsDiff)
                continue;
            ASSERT_TRUE(wb->ReplaceNode(element->Child(i), true, true)) << group << "/" << i;
            ++replaced;
        }
    }
    // All but the names, by which the elements correspond.
    EXPECT_EQ(replaced, 5 + 2 + 9 + 7);
    EXPECT_TRUE(boxes.empty());
    TUpgradeTree a, c;
    const auto q = InstalledQuery(kQ);
    TUpgradeNode* na = AddQueryNode(a, n.get(), false, false);
    TUpgradeNode* nc = AddQueryNode(c, q.get(), false, false);
    for (int group : {qpParams, qpMacroParams, qpFields, qpButtons})
        EXPECT_EQ(Texts(nc->Child(group)->Child(0)), Texts(na->Child(group)->Child(0))) << group;
    // The button's node is named by its hint, so replacing the hint must rename the installed node
    // as well.
    EXPECT_EQ(CurNode(kQ + QStringLiteral("/Кнопки"))->Child(0)->Text(), QStringLiteral("Новая подсказка"));
    EXPECT_EQ(NewNode(kQ)->State(), nsNone);
}
