// Every command of the table master on a pair of catalogues: what it does to
// the installed file (read back afresh), and the change-list line it leaves.
#include "TblMasterFixture.h"

#include "masters/TblMasterNodes.h"

namespace {

// Add, Replace and Delete call the workbench's node methods and take their result. Merge and Move
// select the node in the new tree and run the command behind it, which hands nothing back to the
// test.
enum class TTblCommand { Add, Replace, Delete, Merge, Move };

// One row of the case table. Setup edits the two tables in memory before they are written and
// opened, then the command runs on the node at Path, then Check looks at the outcome. Rows are
// filled by position, so a new member in the middle shifts the values of each row after it.
struct TTblCommandCase {
    const char* Name;
    // Adjusts the new and the installed T1 and adds further tables.
    std::function<void(TTblInfo& newT1, TTblInfo& curT1, std::vector<TTablePtr>& newTables,
                       std::vector<TTablePtr>& curTables)>
        Setup;
    // Picks the branch of the switch in the runner, and also the tree in which Path is looked up.
    TTblCommand Command;
    QString Path;  // in the new tree; in the installed tree for Delete
    // False means that the command is expected to be declined: the runner then queues a "no" for
    // the question the command asks, and expects a false result from it.
    bool Done;
    // With a text here just the last record is compared, so a command that leaves several is
    // pinned by its final one. Empty demands that the list has no record at all.
    QString ChangeLine;  // the last change record, empty for none
    // Gets the running fixture, so it can reach the files, both trees and the message boxes as the
    // command left them.
    std::function<void(TblMasterTest&)> Check;
};

// The result points into the table, so changing it changes the table. Callers use it unchecked,
// which means the alias must exist.
TTblField* Field(TTblInfo& t, const QString& alias)
{
    return t.FindField(alias);
}

// Puts a new field at a zero-based place: it is appended first, then the whole collection is
// rebuilt in the wanted order. With F1 to F4 and position 2, FX gives F1, F2, FX, F3, F4. The
// position may run from 0 to the number of fields already there. The alias must be new, because
// the rebuild finds each field by its alias.
TTblField* InsertField(TTblInfo& t, int position, const QString& alias)
{
    // Just the alias, name and length are set; the other properties keep what a newly added field
    // has.
    TTblField* f = t.Fields.Add();
    f->Alias = alias;
    f->FieldName = alias;
    f->Length = 8;
    // Moved to its place through the collection's own order.
    std::vector<QString> order;
    // Taken after the append, so the list ends with the new alias. It is dropped from the end and
    // put back at its place, leaving the other fields in their old order.
    for (const auto& x : t.Fields)
        order.push_back(x->Alias);
    order.pop_back();
    order.insert(order.begin() + position, alias);
    // The copy is filled completely while the table still holds its fields, and goes back in one
    // step. Reordering in place would disturb the fields that are still to be read.
    TTblFields copy;
    for (const QString& a : order)
        copy.Add()->Assign(*t.FindField(a));
    t.Fields.Assign(copy);
    // Looked up afresh: the collection has been assigned anew, so the pointer obtained from the
    // append is no longer relied on.
    return t.FindField(alias);
}

// With its code and tab it makes a line of 152 characters. The case below builds both the input
// and the expected text from it, so a shortened line shows as a difference.
const QString LongCaption = QString(150, QLatin1Char('z'));

// Both sides start as the same T1, so a Setup states just the difference its case is about;
// whatever it leaves alone is equal in the two versions. The base T1 that the checks lean on has
// fields F1 to F4, F1 of length 10, a three-line value list on F2, one additional link on F3,
// index IX1 and trigger TR1. Changing that base in MakeTable means going through these
// expectations too.
std::vector<TTblCommandCase> TblCases()
{
    using L = QStringList;
    return {
        {"add a table", [](TTblInfo&, TTblInfo&, auto& n, auto&) { n.push_back(MakeTable(QStringLiteral("T2"))); },
         TTblCommand::Add, QStringLiteral("T2"), true, QStringLiteral("T2: добавлен."),
         [](TblMasterTest& t) {
             auto t2 = t.Installed(QStringLiteral("T2"));
             ASSERT_TRUE(t2);
             EXPECT_EQ(TblMasterTest::FieldAliases(*t2), (L{"F1", "F2", "F3", "F4"}));
             EXPECT_EQ(t2->Caption, QStringLiteral("Таблица T2"));
             // The new node of the installed tree carries a description of its own.
             TUpgradeNode* c = t.CurNode(QStringLiteral("T2"));
             ASSERT_TRUE(c);
             EXPECT_NE(c->Data(), t.NewNode(QStringLiteral("T2"))->Data());
             EXPECT_EQ(c->Count(), 18);
         }},
        {"replace a whole table",
         [](TTblInfo&, TTblInfo& c, auto&, auto&) {
             // The installed table is made to differ in three places: F1 is shortened from 10 to
             // 5, F4 (index 3) is removed and the caption is changed. Replacing the table's root
             // node has to undo all three at once, after which no difference is marked.
             Field(c, QStringLiteral("F1"))->Length = 5;
             c.Fields.Delete(3);
             c.Caption = QStringLiteral("Старое");
         },
         TTblCommand::Replace, QStringLiteral("T1"), true, QStringLiteral("T1: заменен объект."),
         [](TblMasterTest& t) {
             auto t1 = t.Installed(QStringLiteral("T1"));
             EXPECT_EQ(TblMasterTest::FieldAliases(*t1), (L{"F1", "F2", "F3", "F4"}));
             EXPECT_EQ(t1->FindField(QStringLiteral("F1"))->Length, 10);
             EXPECT_EQ(t1->Caption, QStringLiteral("Таблица T1"));
             EXPECT_EQ(t.CurNode(QStringLiteral("T1"))->State(), nsNone);
         }},
        {"delete a table only installed",
         [](TTblInfo&, TTblInfo&, auto&, auto& c) { c.push_back(MakeTable(QStringLiteral("T9"))); },
         TTblCommand::Delete, QStringLiteral("T9"), true, QStringLiteral("T9: удален."),
         [](TblMasterTest& t) {
             EXPECT_FALSE(t.Installed(QStringLiteral("T9")));
             EXPECT_TRUE(t.Installed(QStringLiteral("T1")));
             EXPECT_FALSE(t.CurNode(QStringLiteral("T9")));
             // The name has to leave the list of installed objects as well as the tree, since the
             // two are kept side by side; -1 means it was not found.
             EXPECT_EQ(t.wb->CurObjects->IndexOf(QStringLiteral("T9")), -1);
         }},
        {"add a field whose predecessors are all new",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { InsertField(n, 0, QStringLiteral("F0")); }, TTblCommand::Add,
         QStringLiteral("T1/Поля/F0"), true, QStringLiteral("T1/Поля/F0: добавлен."),
         [](TblMasterTest& t) {
             // F0 has no field before it in the new version, so it goes to the front and not to
             // the end.
             EXPECT_EQ(TblMasterTest::FieldAliases(*t.Installed(QStringLiteral("T1"))),
                       (L{"F0", "F1", "F2", "F3", "F4"}));
             EXPECT_EQ(t.CurNode(QStringLiteral("T1/Поля/F0"))->Count(), 25);
         }},
        {"add a field behind an existing one",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { InsertField(n, 2, QStringLiteral("FX")); }, TTblCommand::Add,
         QStringLiteral("T1/Поля/FX"), true, QStringLiteral("T1/Поля/FX: добавлен."),
         [](TblMasterTest& t) {
             // FX follows F2 in the new version, so it is put directly behind the installed F2,
             // ahead of F3.
             EXPECT_EQ(TblMasterTest::FieldAliases(*t.Installed(QStringLiteral("T1"))),
                       (L{"F1", "F2", "FX", "F3", "F4"}));
         }},
        {"longer field asks nothing",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { Field(n, QStringLiteral("F1"))->Length = 20; },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F1/Длина"), true,
         QStringLiteral("T1/Поля/F1/Длина: заменено свойство."),
         [](TblMasterTest& t) {
             // Going from 10 to 20 cannot cut stored values short, so no box may appear. The next
             // case goes from 10 to 5 and has to ask.
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F1"))->Length, 20);
             EXPECT_TRUE(t.boxes.empty());
         }},
        {"shorter field declined",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { Field(n, QStringLiteral("F1"))->Length = 5; },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F1/Длина"), false, QString(),
         [](TblMasterTest& t) {
             // The question was answered with "no", so the length in the file stays 10 and no
             // change record is left. Exactly one box also shows that the user is not asked twice.
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F1"))->Length, 10);
             ASSERT_EQ(t.boxes.size(), 1u);
             EXPECT_EQ(t.boxes[0], QStringLiteral("Длина поля F1 будет уменьшена.\nВы уверены?"));
         }},
        {"default removed clears fill on change",
         [](TTblInfo&, TTblInfo& c, auto&, auto&) {
             // The default exists on the installed side alone, so replacing the property removes
             // it. The fill on change depends on a default and has to be switched off with it,
             // although the path does not name it.
             TTblField* f = Field(c, QStringLiteral("F1"));
             f->HasDefault = true;
             f->DefaultValue = QStringLiteral("X");
             f->DefaultOnChange = true;
         },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F1/Значение по умолчанию"), true,
         QStringLiteral("T1/Поля/F1/Значение по умолчанию: заменено свойство."),
         [](TblMasterTest& t) {
             const auto t1 = t.Installed(QStringLiteral("T1"));
             TTblField* f = t1->FindField(QStringLiteral("F1"));
             EXPECT_FALSE(f->HasDefault);
             EXPECT_FALSE(f->DefaultOnChange);
         }},
        {"multi-line text keeps the value list",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // Two properties of F2 differ, but the command names just the multi-line one. The
             // installed value list must keep its three lines and not take the new version's text.
             TTblField* f = Field(n, QStringLiteral("F2"));
             f->SetMemo(true);
             f->ValueList = QStringLiteral("другой");
         },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F2/Многострочный текст"), true,
         QStringLiteral("T1/Поля/F2/Многострочный текст: заменено свойство."),
         [](TblMasterTest& t) {
             const auto t1 = t.Installed(QStringLiteral("T1"));
             TTblField* f = t1->FindField(QStringLiteral("F2"));
             EXPECT_TRUE(f->IsMemo());
             EXPECT_EQ(f->ValueList, QStringLiteral("1\tОдин\r\n2\tДва\r\n3\tТри"));
         }},
        {"whole lookup takes the server filter check",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // The command is given the link's group node, so the changed form and the filter
             // check have to arrive together. Replacing a group is recorded as an object replaced,
             // replacing a single value as a property.
             TTblField* f = Field(n, QStringLiteral("F3"));
             f->LookupServerFilterCheck = true;
             f->LookupForm = QStringLiteral("NEW_FORM");
         },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F3/Связь со справочником"), true,
         QStringLiteral("T1/Поля/F3/Связь со справочником: заменен объект."),
         [](TblMasterTest& t) {
             const auto t1 = t.Installed(QStringLiteral("T1"));
             TTblField* f = t1->FindField(QStringLiteral("F3"));
             EXPECT_TRUE(f->LookupServerFilterCheck);
             EXPECT_EQ(f->LookupForm, QStringLiteral("NEW_FORM"));
             EXPECT_EQ(t.CurNode(QStringLiteral("T1/Поля/F3/Связь со справочником"))->Count(), 19);
         }},
        {"refresh before editing brings the refresh mode",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // Two properties differ and the path names the first. The second is expected to
             // follow, because the check wants the mode 2 in the installed table too.
             n.RefreshBeforeEdit = true;
             n.RefreshAfterSave = 2;
         },
         TTblCommand::Replace, QStringLiteral("T1/Обновлять запись перед редактированием"), true,
         QStringLiteral("T1/Обновлять запись перед редактированием: заменено свойство."),
         [](TblMasterTest& t) {
             auto t1 = t.Installed(QStringLiteral("T1"));
             EXPECT_TRUE(t1->RefreshBeforeEdit);
             EXPECT_EQ(t1->RefreshAfterSave, 2);
         }},
        {"index creation switch flips to the new one",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { n.IndexCreation = 3; }, TTblCommand::Replace,
         QStringLiteral("T1/Создавать индексы при создании таблицы"), true,
         QStringLiteral("T1/Создавать индексы при создании таблицы: заменено свойство."),
         [](TblMasterTest& t) { EXPECT_EQ(t.Installed(QStringLiteral("T1"))->IndexCreation, 3); }},
        {"add a value-list line",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // Lines are parted by a carriage return and line feed, code and caption by a tab.
             // Node texts show that tab as "<Tab>", which is why the path is spelled differently
             // from the stored value.
             Field(n, QStringLiteral("F2"))->ValueList += QStringLiteral("\r\n4\tЧетыре");
         },
         TTblCommand::Add, QStringLiteral("T1/Поля/F2/Список допустимых значений/4 <Tab> Четыре"), true,
         QStringLiteral("T1/Поля/F2/Список допустимых значений/4 <Tab> Четыре: добавлен."),
         [](TblMasterTest& t) {
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F2"))->ValueList,
                       QStringLiteral("1\tОдин\r\n2\tДва\r\n3\tТри\r\n4\tЧетыре"));
         }},
        {"delete the last value-list line",
         [](TTblInfo& n, TTblInfo& c, auto&, auto&) {
             // The new version has no list, so the single installed line exists on one side and
             // can be deleted. With the last line gone the list must also be switched off, not
             // left on and empty.
             Field(n, QStringLiteral("F2"))->HasValueList = false;
             Field(n, QStringLiteral("F2"))->ValueList.clear();
             Field(c, QStringLiteral("F2"))->ValueList = QStringLiteral("9\tДевять");
         },
         TTblCommand::Delete, QStringLiteral("T1/Поля/F2/Список допустимых значений/9 <Tab> Девять"), true,
         QStringLiteral("T1/Поля/F2/Список допустимых значений/9 <Tab> Девять: удален."),
         [](TblMasterTest& t) {
             const auto t1 = t.Installed(QStringLiteral("T1"));
             TTblField* f = t1->FindField(QStringLiteral("F2"));
             EXPECT_FALSE(f->HasValueList);
             EXPECT_TRUE(f->ValueList.isEmpty());
         }},
        {"long and empty lines survive deleting another",
         [](TTblInfo& n, TTblInfo& c, auto&, auto&) {
             // The installed text has three lines: the long one, an empty one and "7". Removing
             // the last leaves the long and the empty line, and joining those two gives the long
             // line followed by one line break. That trailing break is therefore the empty line
             // and must not be trimmed.
             Field(n, QStringLiteral("F2"))->ValueList = QStringLiteral("1\t") + LongCaption + QStringLiteral("\r\n");
             Field(c, QStringLiteral("F2"))->ValueList =
                 QStringLiteral("1\t") + LongCaption + QStringLiteral("\r\n\r\n7\tСемь");
         },
         TTblCommand::Delete, QStringLiteral("T1/Поля/F2/Список допустимых значений/7 <Tab> Семь"), true,
         QStringLiteral("T1/Поля/F2/Список допустимых значений/7 <Tab> Семь: удален."),
         [](TblMasterTest& t) {
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F2"))->ValueList,
                       QStringLiteral("1\t") + LongCaption + QStringLiteral("\r\n"));
         }},
        {"replace a value-list line",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // The path uses the new text of the line, which the installed tree does not have yet:
             // there the line still reads "2 <Tab> Два". The master has to pair the two lines
             // although their captions differ.
             Field(n, QStringLiteral("F2"))->ValueList = QStringLiteral("1\tОдин\r\n2\tДВА\r\n3\tТри");
         },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F2/Список допустимых значений/2 <Tab> ДВА"), true,
         QStringLiteral("T1/Поля/F2/Список допустимых значений/2 <Tab> ДВА: заменено свойство."),
         [](TblMasterTest& t) {
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F2"))->ValueList,
                       QStringLiteral("1\tОдин\r\n2\tДВА\r\n3\tТри"));
             // The installed node must be renamed along with the file, otherwise a later lookup by
             // the new text would miss it.
             EXPECT_TRUE(t.CurNode(QStringLiteral("T1/Поля/F2/Список допустимых значений/2 <Tab> ДВА")));
         }},
        {"add an additional link",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // The node's text is put together from these three values, giving "2 MORE поле - K"
             // as in the path below. The link joins the existing one as the second, at index 1.
             TImportedLookup* l = Field(n, QStringLiteral("F3"))->ImportedLookups.Add();
             l->GroupNo = 2;
             l->Form = QStringLiteral("MORE");
             l->Field = QStringLiteral("K");
         },
         TTblCommand::Add, QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/2 MORE поле - K"), true,
         QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/2 MORE поле - K: добавлен."),
         [](TblMasterTest& t) {
             const auto t1 = t.Installed(QStringLiteral("T1"));
             TTblField* f = t1->FindField(QStringLiteral("F3"));
             ASSERT_EQ(f->ImportedLookups.Count(), 2);
             EXPECT_EQ(f->ImportedLookups.GetItem(1)->Form, QStringLiteral("MORE"));
         }},
        {"delete an additional link",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { Field(n, QStringLiteral("F3"))->ImportedLookups.Clear(); },
         TTblCommand::Delete, QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/1 EXTRA поле - ID"),
         true, QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/1 EXTRA поле - ID: удален."),
         [](TblMasterTest& t) {
             // F3 had a single additional link, and the new version was cleared of it, so deleting
             // it leaves none.
             EXPECT_EQ(t.Installed(QStringLiteral("T1"))->FindField(QStringLiteral("F3"))->ImportedLookups.Count(), 0);
         }},
        {"delete an index only installed",
         [](TTblInfo&, TTblInfo& c, auto&, auto&) { c.Indexes.Add()->IndexName = QStringLiteral("IX2"); },
         TTblCommand::Delete, QStringLiteral("T1/Индексы/IX2"), true, QStringLiteral("T1/Индексы/IX2: удален."),
         [](TblMasterTest& t) {
             // IX2 was added to the installed side alone. IX1 exists in both versions and must
             // survive the deletion.
             auto t1 = t.Installed(QStringLiteral("T1"));
             ASSERT_EQ(t1->Indexes.Count(), 1);
             EXPECT_EQ(t1->Indexes.GetItem(0)->IndexName, QStringLiteral("IX1"));
         }},
        {"replace an index property",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { n.Indexes.GetItem(0)->Unique = true; }, TTblCommand::Replace,
         QStringLiteral("T1/Индексы/IX1/Уникальный"), true,
         QStringLiteral("T1/Индексы/IX1/Уникальный: заменено свойство."),
         [](TblMasterTest& t) { EXPECT_TRUE(t.Installed(QStringLiteral("T1"))->Indexes.GetItem(0)->Unique); }},
        {"add a trigger",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { n.Triggers.Add()->TriggerName = QStringLiteral("TR2"); },
         TTblCommand::Add, QStringLiteral("T1/Триггеры/TR2"), true, QStringLiteral("T1/Триггеры/TR2: добавлен."),
         [](TblMasterTest& t) {
             auto t1 = t.Installed(QStringLiteral("T1"));
             ASSERT_EQ(t1->Triggers.Count(), 2);
             EXPECT_EQ(t1->Triggers.GetItem(1)->TriggerName, QStringLiteral("TR2"));
         }},
        {"replace a trigger property",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) { n.Triggers.GetItem(0)->Flag3 = true; }, TTblCommand::Replace,
         QStringLiteral("T1/Триггеры/TR1/Создавать триггер при создании таблицы"), true,
         QStringLiteral("T1/Триггеры/TR1/Создавать триггер при создании таблицы: заменено свойство."),
         [](TblMasterTest& t) { EXPECT_TRUE(t.Installed(QStringLiteral("T1"))->Triggers.GetItem(0)->Flag3); }},
        {"previous field moves the field",
         [](TTblInfo&, TTblInfo& c, auto&, auto&) {
             // The installed order becomes F2, F1, F3, F4, so F1 stands behind F2 where the new
             // version has nothing before it. Replacing that one property must move the field
             // itself, not just store a value.
             TTblFields copy;
             for (const char* a : {"F2", "F1", "F3", "F4"})
                 copy.Add()->Assign(*c.FindField(QString::fromLatin1(a)));
             c.Fields.Assign(copy);
         },
         TTblCommand::Replace, QStringLiteral("T1/Поля/F1/Предыдущее поле"), true,
         QStringLiteral("T1/Поля/F1/Предыдущее поле: заменено свойство."),
         [](TblMasterTest& t) {
             EXPECT_EQ(TblMasterTest::FieldAliases(*t.Installed(QStringLiteral("T1"))),
                       (L{"F1", "F2", "F3", "F4"}));
             // The tree has to be reordered together with the file. The table ending without a
             // difference shows that F2 and F3, whose predecessors were wrong as well, were put
             // right by the same move.
             TUpgradeNode* group = t.CurNode(QStringLiteral("T1/Поля"));
             EXPECT_EQ(group->Child(0)->Text(), QStringLiteral("F1"));
             EXPECT_EQ(group->Child(1)->Text(), QStringLiteral("F2"));
             EXPECT_EQ(t.CurNode(QStringLiteral("T1"))->State(), nsNone);
         }},
        {"merge adds new elements and grows lengths",
         [](TTblInfo& n, TTblInfo&, auto&, auto&) {
             // F5 goes in first: position 5 for F6 is valid only once there are five fields. The
             // merge must bring both over and raise F1 from 10 to 30, yet leave F4's differing
             // caption as installed. F6's addition has to be the last record.
             InsertField(n, 4, QStringLiteral("F5"));
             InsertField(n, 5, QStringLiteral("F6"));
             Field(n, QStringLiteral("F1"))->Length = 30;
             Field(n, QStringLiteral("F4"))->Caption = QStringLiteral("не переносится");
         },
         TTblCommand::Merge, QStringLiteral("T1"), true, QStringLiteral("T1/Поля/F6: добавлен."),
         [](TblMasterTest& t) {
             auto t1 = t.Installed(QStringLiteral("T1"));
             EXPECT_EQ(TblMasterTest::FieldAliases(*t1), (L{"F1", "F2", "F3", "F4", "F5", "F6"}));
             EXPECT_EQ(t1->FindField(QStringLiteral("F1"))->Length, 30);
             EXPECT_EQ(t1->FindField(QStringLiteral("F4"))->Caption, QStringLiteral("Поле 4"));
         }},
        {"transfer a table",
         [](TTblInfo&, TTblInfo&, auto& n, auto&) { n.push_back(MakeTable(QStringLiteral("T2"))); },
         TTblCommand::Move, QStringLiteral("T2"), true, QStringLiteral("T2: добавлен."),
         [](TblMasterTest& t) {
             // A transfer changes two files: the table must appear in the installed one and be
             // gone from the new version's file, which is read again from disk here, as well as
             // from its tree.
             EXPECT_TRUE(t.Installed(QStringLiteral("T2")));
             EXPECT_FALSE(ReadCatalog(t.newPath)->FindItem(QStringLiteral("T2")));
             EXPECT_FALSE(t.NewNode(QStringLiteral("T2")));
             // The installed node keeps working after its source has gone.
             TUpgradeNode* c = t.CurNode(QStringLiteral("T2"));
             ASSERT_TRUE(c);
             EXPECT_TRUE(t.wb->GetSecondaryValue(c).startsWith(QStringLiteral("Описание - Таблица T2")));
         }},
    };
}

} // namespace

TEST_F(TblMasterTest, EveryCommandChangesTheInstalledFile)
{
    // Each case writes and opens its own pair of catalogues, so nothing an earlier case changed
    // reaches a later one and the order of the cases does not matter.
    for (const TTblCommandCase& k : TblCases()) {
        SCOPED_TRACE(k.Name);
        TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
        TTablePtr curT1 = MakeTable(QStringLiteral("T1"));
        std::vector<TTablePtr> newTables{newT1};
        std::vector<TTablePtr> curTables{curT1};
        k.Setup(*newT1, *curT1, newTables, curTables);
        Open(newTables, curTables);
        // Cleared after opening, so that the boxes a Check counts come from the command alone.
        boxes.clear();
        answers.clear();
        if (!k.Done)
            answers.push_back(IDNO);
        // A node to delete exists on the installed side, while the other commands start from the
        // node in the new tree.
        TUpgradeNode* node = k.Command == TTblCommand::Delete ? CurNode(k.Path) : NewNode(k.Path);
        ASSERT_TRUE(node) << k.Path.toStdString();
        bool done = false;
        switch (k.Command) {
        // Adding returns the new installed node, or null when nothing was added; the comparison
        // turns that into the same yes or no that the other two give.
        case TTblCommand::Add: done = wb->AddNode(node, true, true) != nullptr; break;
        case TTblCommand::Replace: done = wb->ReplaceNode(node, true, true); break;
        case TTblCommand::Delete: done = wb->DeleteNode(node); break;
        case TTblCommand::Merge:
            // The command takes its node from the tree's selection, so selecting must come first.
            // As it gives no result, done is set by hand, and the case is decided by its change
            // line and Check. The boxes it showed are dropped.
            wb->NewTree().Select(node);
            wb->RaiseCommand();
            done = true;
            boxes.clear();
            break;
        case TTblCommand::Move:
            wb->NewTree().Select(node);
            wb->MoveCommand();
            done = true;
            boxes.clear();
            break;
        }
        EXPECT_EQ(done, k.Done);
        // An empty list is turned into an empty text before Last is asked for, so a missing record
        // fails as a comparison instead of reading from an empty list.
        if (k.ChangeLine.isEmpty())
            EXPECT_TRUE(wb->ChangeList().IsEmpty()) << wb->ChangeList().Describe().join('|').toStdString();
        else
            EXPECT_EQ(wb->ChangeList().IsEmpty() ? QString() : wb->ChangeList().Last().Describe(), k.ChangeLine);
        k.Check(*this);
    }
}

TEST_F(TblMasterTest, FieldAddedAndDeletedInOneRunLeavesTheNewVersionAlone)
{
    // The field goes into the installed table and out again, and both files are checked at the
    // end: the installed one is back to four fields, the new version still has FN as its second.
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    InsertField(*newT1, 1, QStringLiteral("FN"));
    Open({newT1}, {MakeTable(QStringLiteral("T1"))});
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("T1/Поля/FN")), true, true));
    EXPECT_EQ(FieldAliases(*Installed(QStringLiteral("T1"))), (QStringList{"F1", "FN", "F2", "F3", "F4"}));

    // Deleting it again needs the node marked as only installed.
    TUpgradeNode* added = CurNode(QStringLiteral("T1/Поля/FN"));
    ASSERT_TRUE(added);
    ASSERT_TRUE(wb->DeleteNode(added));
    EXPECT_EQ(FieldAliases(*Installed(QStringLiteral("T1"))), (QStringList{"F1", "F2", "F3", "F4"}));
    // Read from disk into a separate description, so a change made merely in the open master's
    // memory could not be mistaken for the file's content.
    auto fresh = ReadCatalog(newPath);
    TTblInfo newInfo;
    fresh->LoadTblInfo(QStringLiteral("T1"), newInfo, TBL_READ_NO_TRANSLATE);
    EXPECT_EQ(FieldAliases(newInfo), (QStringList{"F1", "FN", "F2", "F3", "F4"}));
}

TEST_F(TblMasterTest, BatchOfNewFieldsKeepsTheirOrderAndSavesOnce)
{
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    // Each position counts the fields inserted before it, giving F1, A, B, C, F2, F3, F4. B and C
    // follow fields that are new themselves, so the merge can place them correctly only if their
    // predecessors are already there.
    InsertField(*newT1, 1, QStringLiteral("A"));
    InsertField(*newT1, 2, QStringLiteral("B"));
    InsertField(*newT1, 3, QStringLiteral("C"));
    Open({newT1}, {MakeTable(QStringLiteral("T1"))});
    ASSERT_TRUE(wb->MergeNode(NewNode(QStringLiteral("T1"))));
    EXPECT_EQ(FieldAliases(*Installed(QStringLiteral("T1"))), (QStringList{"F1", "A", "B", "C", "F2", "F3", "F4"}));
    EXPECT_EQ(NewNode(QStringLiteral("T1"))->State(), nsNone);
}

TEST_F(TblMasterTest, PropertyWithoutRuleIsRefusedAndNothingSaved)
{
    Open({MakeTable(QStringLiteral("T1"))}, {MakeTable(QStringLiteral("T1"))});
    // The whole file as bytes, taken before the attempt. The file object lives inside the lambda
    // and is closed on leaving it, so it is not held open while the master works.
    const QByteArray before = [&] {
        QFile f(curPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // These two serve to find the link group in each tree; the foreign property is then hung under
    // both groups, because the replacement is given a pair of nodes.
    TUpgradeNode* n = NewNode(QStringLiteral("T1/Поля/F1/Связь со справочником/Тип связи со справочником"));
    TUpgradeNode* c = CurNode(QStringLiteral("T1/Поля/F1/Связь со справочником/Тип связи со справочником"));
    ASSERT_TRUE(n && c);
    // A property that has no node of its own in the rule tables.
    TUpgradeNode* extra = wb->NewTree().AddChild(n->Parent(), QStringLiteral("Чужое"));
    TUpgradeNode* extraCur = wb->CurTree().AddChild(c->Parent(), QStringLiteral("Чужое"));
    // The refusal has three signs that belong together: a false result, a single box naming the
    // reason, and a file that is the same byte for byte.
    EXPECT_EQ(wb->ReplaceNodeData(extra, extraCur, true, false), false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Нет свойства поля"));
    QFile f(curPath);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TblMasterTest, StampAfterChangeIsStoredWithTheTable)
{
    // F1's length, 12 against 10, is the one property made to differ, so replacing it leaves the
    // tables equal. That equality is what lets the new version's author and time replace the
    // installed ones.
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    newT1->FindField(QStringLiteral("F1"))->Length = 12;
    newT1->ChangedBy = QStringLiteral("petrov");
    newT1->ChangedAt = QStringLiteral("05.06.2021 11:12:13");
    Open({newT1}, {MakeTable(QStringLiteral("T1"))});
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("T1/Поля/F1/Длина")), true, true));
    // Identical now: the new version's stamp goes over.
    auto t1 = Installed(QStringLiteral("T1"));
    EXPECT_EQ(t1->ChangedBy, QStringLiteral("petrov"));
    EXPECT_EQ(t1->ChangedAt, QStringLiteral("05.06.2021 11:12:13"));
}

namespace {

// What a comparison shows of a table: enough to tell the before- from the
// after-state of every command below.
QString Describe(const TTblInfo* t)
{
    // A table not there yet, such as T2 before it is added, gets a text of its own, so "absent"
    // can be compared like any other state.
    if (!t)
        return QStringLiteral("(нет)");
    // The stamp has to stay the first part: the test below cuts it off at the first bar to compare
    // it alone. After it come the caption, each field with its length, as in "F1:30", and the
    // index names.
    QStringList parts{t->ChangedBy + QLatin1Char(' ') + t->ChangedAt, t->Caption};
    for (const auto& f : t->Fields)
        parts << f->Alias + QLatin1Char(':') + QString::number(f->Length);
    for (const auto& x : t->Indexes)
        parts << x->IndexName;
    return parts.join(QLatin1Char('|'));
}

} // namespace

// A save that fails at any of its writes leaves the installed file as it was
// and the description in memory as the file holds it, so that the same
// command succeeds once the disk works again. A command saves twice (the
// change, then the stamp of who made it): a failed stamp keeps the change.
TEST_F(TblMasterTest, FailedSaveLeavesMemoryAndFileInStep)
{
    // Table names the table whose state is compared, since Path may lead to a field or a property
    // inside it.
    struct TStep {
        const char* Name;
        TTblCommand Command;
        QString Path;
        QString Table;
    };
    const std::vector<TStep> steps{
        {"add a table", TTblCommand::Add, QStringLiteral("T2"), QStringLiteral("T2")},
        {"replace a whole table", TTblCommand::Replace, QStringLiteral("T1"), QStringLiteral("T1")},
        {"add a field", TTblCommand::Add, QStringLiteral("T1/Поля/FN"), QStringLiteral("T1")},
        {"replace a length", TTblCommand::Replace, QStringLiteral("T1/Поля/F1/Длина"), QStringLiteral("T1")},
    };
    for (const TStep& k : steps) {
        SCOPED_TRACE(k.Name);
        int failures = 0;
        // Each round makes the next write fail: the first, then the second, and so on. The loop
        // has no upper bound of its own; it ends with the first round in which the command
        // finishes before reaching write number failAt.
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
            InsertField(*newT1, 1, QStringLiteral("FN"));
            newT1->FindField(QStringLiteral("F1"))->Length = 30;
            newT1->Caption = QStringLiteral("Новая");
            // Opened anew in each round, because the round before may have saved its change.
            Open({newT1, MakeTable(QStringLiteral("T2"))}, {MakeTable(QStringLiteral("T1"))});
            // Finds the node at each call instead of keeping it: T2 has no installed node at
            // first, and the command may change the tree in between.
            const auto inMemory = [&] { return Describe(TblOfNode(CurNode(k.Table))); };
            const QString fileBefore = Describe(Installed(k.Table).get());
            const QString memoryBefore = inMemory();
            ASSERT_EQ(fileBefore, memoryBefore);
            // Looks its node up again too, so the second attempt does not use a pointer from
            // before the failure.
            auto run = [&] {
                TUpgradeNode* node = NewNode(k.Path);
                return k.Command == TTblCommand::Add ? wb->AddNode(node, true, true) != nullptr
                                                  : wb->ReplaceNode(node, true, true);
            };

            int writes = 0;
            bool failed = false;
            bool threw = false;
            try {
                // Returning 0 lets the operation through, an error code makes it fail. Operations
                // other than writes leave the test before the counter is raised, so failAt counts
                // writes alone. Exactly one write fails and later ones pass. The object ends with
                // the try block, so the reads and the second attempt below run without it.
                TDatDiskFaults faults([&](TDatDiskOp op, const QString&) {
                    if (op != TDatDiskOp::Write || ++writes != failAt)
                        return 0;
                    failed = true;
                    return EIO;
                });
                run();
            } catch (const std::exception&) {
                threw = true;
            }
            // Tells a round without a fault from one whose fault was swallowed: the first ends the
            // loop, the second goes on and fails at the expected exception.
            if (!failed)
                break; // past the save's last write
            ++failures;
            EXPECT_TRUE(threw);
            // The stamp is the last save: a failure anywhere leaves the old
            // one, with the change either not made or made in full.
            const QString fileAfterFailure = Describe(Installed(k.Table).get());
            // Whichever write failed, the description in memory must equal the file read afresh. A
            // change kept in memory but not in the file would show here.
            EXPECT_EQ(inMemory().toStdString(), fileAfterFailure.toStdString());
            EXPECT_EQ(fileAfterFailure.section(QLatin1Char('|'), 0, 0), fileBefore.section(QLatin1Char('|'), 0, 0));

            // The failure hit the stamp, after the change had reached the file. Running the
            // command again would then meet a table already changed, so the second attempt is left
            // to the rounds in which nothing was saved.
            if (fileAfterFailure != fileBefore)
                continue; // the change itself was saved
            // Nothing was saved, so the same command must now go through, alter the table and
            // leave memory and file equal again.
            ASSERT_TRUE(run());
            EXPECT_NE(inMemory(), memoryBefore);
            EXPECT_EQ(Describe(Installed(k.Table).get()).toStdString(), inMemory().toStdString());
        }
        // Requires at least two failing rounds for each step, so the test cannot pass because the
        // fault was never reached.
        EXPECT_GT(failures, 1);
    }
}
