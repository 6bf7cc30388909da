// Every command of the report master on a pair of catalogues: what it does
// to the installed file (read back afresh), the messages it shows, and the
// audit lines its saves write.
#include "RepMasterFixture.h"

#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBaseFile.h"

#include <cerrno>

namespace {

// The command also decides the tree the path is looked up in: Add and Replace start from a node of
// the new version, Delete from a node of the installed one.
enum class TRepCommand { Add, Replace, Delete };

// One row of the table. Setup alters two freshly made R1 reports before they are written, the
// command runs on Path, and then Done and Boxes are compared with the outcome. Check runs last, on
// the R1 read back from the installed file, and reaches other reports and the tree nodes through
// the fixture.
struct TRepCommandCase {
    const char* Name;
    // Adjusts the new and the installed R1 and adds further reports.
    std::function<void(TXRInfo& newR1, TXRInfo& curR1, std::vector<TReportPtr>& newReports,
                       std::vector<TReportPtr>& curReports)>
        Setup;
    TRepCommand Command;
    const char* Path;  // below "R1:Отчет R1" unless it names a report; installed tree for Delete
    // What the command must return. True does not prove a change: the case of the report type
    // returns true while the installed value stays.
    bool Done;
    std::vector<int> Answers;
    // The messages in the order shown. The whole list is compared, so an unexpected box fails the
    // case just as a missing one does.
    QStringList Boxes;
    std::function<void(RepMasterTest&, TXRInfo& installed)> Check;
};

// Header H2 ("Шапка 2") under the root with columns C4 and C5.
void AddSecondHeader(TXRInfo& r)
{
    // Descriptions matter as much as names here: the tree paths in the cases are built from them
    // ("Шапка 2", "Колонка C4"), while the checks on the stored report go by the names H2, C4 and
    // C5.
    TXRHeaderItem* h2 = r.HeaderRoot()->AddSubItem();
    h2->Name = QStringLiteral("H2");
    h2->Description = QStringLiteral("Шапка 2");
    for (const char* name : {"C4", "C5"}) {
        TXRHeaderItem* c = h2->AddSubItem();
        c->Name = QString::fromLatin1(name);
        c->Description = QStringLiteral("Колонка ") + c->Name;
        c->GetColumn()->Alias = c->Name;
    }
}

QString ParentName(TXRInfo& r, const QString& name)
{
    // An empty string stands both for an item that is not found and for one without a parent, so a
    // column that is missing fails the comparison instead of being read through a null pointer.
    TXRHeaderItem* item = r.FindItem(name);
    TXRHeaderItem* parent = item ? item->GetParent() : nullptr;
    return parent ? parent->Name : QString();
}

const QString HeaderAddRefused = QStringLiteral(
    "Корректировка не может быть выполнена.\nДля добавления заголовка необходимо добавить\nколонку, относящуюся к "
    "данному заголовку.");

std::vector<TRepCommandCase> RepCases()
{
    using L = QStringList;
    using V = std::vector<TReportPtr>;
    // The list is built anew for each pass of the test, and its lambdas capture nothing, so a case
    // carries no state from the pass with identical reports kept into the one with them hidden.
    return {
        {"add a whole report", [](TXRInfo&, TXRInfo&, V& n, V&) { n.push_back(MakeReport(QStringLiteral("R2"))); },
         TRepCommand::Add, "R2:Отчет R2", true, {}, {},
         [](RepMasterTest& t, TXRInfo&) {
             TReportPtr r2 = t.Installed(QStringLiteral("R2"));
             ASSERT_TRUE(r2);
             EXPECT_EQ(RepMasterTest::HeaderNames(*r2, true), (L{"C1", "C2", "C3"}));
             EXPECT_TRUE(t.changes.Lines.contains(QStringLiteral("Создан шаблон отчета R2")));
             TUpgradeNode* c = t.CurNode(QStringLiteral("R2:Отчет R2"));
             ASSERT_TRUE(c);
             // The two nodes must hold different objects. If the installed tree shared the new
             // version's report, a later change to one would show in the other.
             EXPECT_NE(c->Data(), t.NewNode(QStringLiteral("R2:Отчет R2"))->Data());
             EXPECT_EQ(c->Count(), 49);
             EXPECT_GE(t.wb->CurObjects->IndexOf(QStringLiteral("R2")), 0);
         }},
        {"delete a report only installed", [](TXRInfo&, TXRInfo&, V&, V& c) { c.push_back(MakeReport(QStringLiteral("R9"))); },
         TRepCommand::Delete, "R9:Отчет R9", true, {}, {},
         [](RepMasterTest& t, TXRInfo&) {
             EXPECT_FALSE(t.Installed(QStringLiteral("R9")));
             EXPECT_TRUE(t.changes.Lines.contains(QStringLiteral("Удален шаблон отчет R9")));
             EXPECT_EQ(t.wb->CurObjects->IndexOf(QStringLiteral("R9")), -1);
             // R1 alike in both versions leaves the list where identical reports are hidden.
             EXPECT_EQ(t.wb->CurObjects->IndexOf(QStringLiteral("R1")) >= 0, !UpgradeSettings()->ViewDiff);
         }},
        {"a column under a missing header adds the header first",
         [](TXRInfo& n, TXRInfo&, V&, V&) { AddSecondHeader(n); }, TRepCommand::Add, "Колонки/Колонка C4", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             // Only C4 was asked for. Its header H2 comes with it because the column needs a
             // parent, while C5, the other column of H2, must stay out.
             EXPECT_EQ(RepMasterTest::HeaderNames(r, false), (L{"REP_HEADER", "H1", "H2"}));
             EXPECT_EQ(RepMasterTest::HeaderNames(r, true), (L{"C1", "C2", "C3", "C4"}));
             EXPECT_EQ(ParentName(r, QStringLiteral("C4")), QStringLiteral("H2"));
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Заголовки/Шапка 2")));
             EXPECT_EQ(t.CurNode(QStringLiteral("R1:Отчет R1/Колонки/Колонка C4"))->Count(), 42);
             // The audit lines are emptied just before the command, so all three come from this
             // single add.
             EXPECT_EQ(t.changes.Lines.count(QStringLiteral("Изменен шаблон отчета R1")), 3);
         }},
        {"a column under the root header needs none",
         [](TXRInfo& n, TXRInfo&, V&, V&) {
             // C0 hangs directly under the root, which the installed report already has, so no
             // header has to be added first. It ends up behind C3, the last installed column.
             TXRHeaderItem* c = n.HeaderRoot()->AddSubItem();
             c->Name = QStringLiteral("C0");
             c->Description = QStringLiteral("Колонка C0");
             c->GetColumn()->Alias = QStringLiteral("C0");
         },
         TRepCommand::Add, "Колонки/Колонка C0", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) {
             EXPECT_EQ(RepMasterTest::HeaderNames(r, false), (L{"REP_HEADER", "H1"}));
             EXPECT_EQ(RepMasterTest::HeaderNames(r, true), (L{"C1", "C2", "C3", "C0"}));
         }},
        {"a header alone is refused", [](TXRInfo& n, TXRInfo&, V&, V&) { AddSecondHeader(n); }, TRepCommand::Add,
         "Заголовки/Шапка 2", false, {}, {HeaderAddRefused},
         [](RepMasterTest& t, TXRInfo& r) {
             EXPECT_EQ(RepMasterTest::HeaderNames(r, false), (L{"REP_HEADER", "H1"}));
             EXPECT_FALSE(t.CurNode(QStringLiteral("R1:Отчет R1/Заголовки/Шапка 2")));
         }},
        {"a header is never deleted", [](TXRInfo&, TXRInfo&, V&, V&) {}, TRepCommand::Delete, "Заголовки/Шапка", false, {},
         {QStringLiteral("Удаление не может быть выполнено.\nДля удаления заголовка необходимо удалить\nвсе колонки, "
                         "относящиеся к данному заголовку.")},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(RepMasterTest::HeaderNames(r, false), (L{"REP_HEADER", "H1"})); }},
        {"a free band is never deleted", [](TXRInfo&, TXRInfo&, V&, V&) {}, TRepCommand::Delete, "Свободные полосы/Итого",
         false, {}, {QStringLiteral("В данной версии программы удаление свободной полосы\nне может быть выполнено.\n")},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(r.TotalLines.size(), 1u); }},
        {"replacing the columns rebuilds the headers", [](TXRInfo& n, TXRInfo&, V&, V&) { AddSecondHeader(n); },
         TRepCommand::Replace, "Колонки", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             EXPECT_EQ(RepMasterTest::HeaderNames(r, true), (L{"C1", "C2", "C3", "C4", "C5"}));
             // The command was given the columns, yet the header they hang under must appear among
             // the header nodes too: both groups show the same tree of items. The next case checks
             // the opposite direction.
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Заголовки/Шапка 2")));
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Колонки/Колонка C5")));
         }},
        {"replacing the headers rebuilds the columns", [](TXRInfo& n, TXRInfo&, V&, V&) { AddSecondHeader(n); },
         TRepCommand::Replace, "Заголовки", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             EXPECT_EQ(RepMasterTest::HeaderNames(r, false), (L{"REP_HEADER", "H1", "H2"}));
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Колонки/Колонка C4")));
         }},
        {"narrowing a column answered no keeps it",
         [](TXRInfo& n, TXRInfo&, V&, V&) { n.FindColumn(QStringLiteral("C1"))->Width = 5; }, TRepCommand::Replace,
         "Колонки/Колонка C1/Ширина колонки", false, {IDNO},
         {QStringLiteral("Ширина колонки \"Колонка C1\" будет уменьшена.\nВы уверены?")},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(r.FindColumn(QStringLiteral("C1"))->Width, 10); }},
        {"narrowing a column answered yes",
         [](TXRInfo& n, TXRInfo&, V&, V&) { n.FindColumn(QStringLiteral("C1"))->Width = 5; }, TRepCommand::Replace,
         "Колонки/Колонка C1/Ширина колонки", true, {IDYES},
         {QStringLiteral("Ширина колонки \"Колонка C1\" будет уменьшена.\nВы уверены?")},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(r.FindColumn(QStringLiteral("C1"))->Width, 5); }},
        {"a wider column asks nothing",
         [](TXRInfo& n, TXRInfo&, V&, V&) { n.FindColumn(QStringLiteral("C1"))->Width = 30; }, TRepCommand::Replace,
         "Колонки/Колонка C1/Ширина колонки", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(r.FindColumn(QStringLiteral("C1"))->Width, 30); }},
        {"the report type never changes", [](TXRInfo&, TXRInfo& c, V&, V&) { c.TemplateKind = 2; }, TRepCommand::Replace,
         "Тип отчета", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             // The installed report was set to kind 2 while the new one keeps what MakeReport
             // gives. The command reports success and writes its audit line, but the kind in the
             // file is still 2.
             EXPECT_EQ(r.TemplateKind, 2);
             EXPECT_TRUE(t.changes.Lines.contains(QStringLiteral("Изменен шаблон отчета R1")));
         }},
        {"the parent element moves the column",
         [](TXRInfo& n, TXRInfo&, V&, V&) { n.FindItem(QStringLiteral("C3"))->MoveInto(n.FindItem(QStringLiteral("H1"))); },
         TRepCommand::Replace, "Колонки/Колонка C3/Родительский элемент", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             EXPECT_EQ(ParentName(r, QStringLiteral("C3")), QStringLiteral("H1"));
             // The node's value is the description of the parent, "Шапка", whereas the check above
             // goes by its name, H1.
             EXPECT_EQ(t.wb->GetSecondaryValue(t.CurNode(QStringLiteral("R1:Отчет R1/Колонки/Колонка C3/Родительский элемент"))),
                       QStringLiteral("Шапка"));
         }},
        {"a previous column moves the column to the front",
         [](TXRInfo& n, TXRInfo&, V&, V&) { n.FindItem(QStringLiteral("C2"))->SetIndex(0); }, TRepCommand::Replace,
         "Колонки/Колонка C2/Предыдущая колонка/заголовок", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(RepMasterTest::HeaderNames(r, true), (L{"C2", "C1", "C3"})); }},
        {"a parameter's value", [](TXRInfo& n, TXRInfo&, V&, V&) { n.Params.GetItem(0)->Value = QStringLiteral("5"); },
         TRepCommand::Replace, "Параметры/P1/Значение", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(r.Params.GetItem(0)->Value, QStringLiteral("5")); }},
        {"a parameter added after its predecessor",
         [](TXRInfo& n, TXRInfo&, V&, V&) {
             // PX is placed between P1 and P2 in the new version. The installed list P1, P2 must
             // become P1, PX, P2, so the add has to go by the predecessor P1 and not simply
             // append.
             TXRParam* p = n.Params.AddParam();
             p->Name = QStringLiteral("PX");
             p->SetIndex(1);
         },
         TRepCommand::Add, "Параметры/PX", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(RepMasterTest::ParamNames(r), (L{"P1", "PX", "P2"})); }},
        {"a whole parameter moved after its new predecessor",
         [](TXRInfo& n, TXRInfo&, V&, V&) {
             // The order of these two lines matters. Moving item 1 to the front turns P1, P2 into
             // P2, P1, so item 1 in the next line is P1, and it is P1 that gets the value 7.
             n.Params.GetItem(1)->SetIndex(0);
             n.Params.GetItem(1)->Value = QStringLiteral("7");
         },
         TRepCommand::Replace, "Параметры/P1", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             // Replacing P1 as a whole carries its place as well as its contents: its predecessor
             // is now P2, so it moves behind it, and index 1 below is P1 again.
             EXPECT_EQ(RepMasterTest::ParamNames(r), (L{"P2", "P1"}));
             EXPECT_EQ(r.Params.GetItem(1)->Value, QStringLiteral("7"));
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Параметры/P1/Значение")));
         }},
        {"a column deleted", [](TXRInfo&, TXRInfo&, V&, V&) {}, TRepCommand::Delete, "Колонки/Колонка C3", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) { EXPECT_EQ(RepMasterTest::HeaderNames(r, true), (L{"C1", "C2"})); }},
        {"a group band item's expression",
         [](TXRInfo& n, TXRInfo&, V&, V&) {
             n.Groups.GetItem(0)->Lines[0]->GetItem(0)->Expression = QStringLiteral("SUM(X)");
         },
         TRepCommand::Replace, "Группы/Группа 1/Полосы/Полоса 1/Элементы полосы/Элемент 1/Выражение", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) {
             EXPECT_EQ(r.Groups.GetItem(0)->Lines[0]->GetItem(0)->Expression, QStringLiteral("SUM(X)"));
         }},
        {"a group band added",
         [](TXRInfo& n, TXRInfo&, V&, V&) {
             TXRGroup* g = n.Groups.GetItem(0);
             // The band is inserted at position 1, between the two existing ones, and gets the
             // group as its constructor argument. Lines[1] below is therefore the new band, and
             // the installed group must end up with it at the same position.
             g->Lines.insert(g->Lines.begin() + 1, std::make_unique<TXRTotalLine>(g));
             g->Lines[1]->Identifier = QStringLiteral("B3");
             g->Lines[1]->Name = QStringLiteral("Полоса 3");
         },
         TRepCommand::Add, "Группы/Группа 1/Полосы/Полоса 3", true, {}, {},
         [](RepMasterTest&, TXRInfo& r) {
             const TXRTotalLines& lines = r.Groups.GetItem(0)->Lines;
             // Fatal, because the next line reads by index. A band appended at the end would also
             // give three, so the identifier at position 1 is what proves the order.
             ASSERT_EQ(lines.size(), 3u);
             EXPECT_EQ(lines[1]->Identifier, QStringLiteral("B3"));
         }},
        {"the free bands replaced", [](TXRInfo& n, TXRInfo&, V&, V&) { n.TotalLines[0]->Name = QStringLiteral("Всего"); },
         TRepCommand::Replace, "Свободные полосы", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             EXPECT_EQ(r.TotalLines[0]->Name, QStringLiteral("Всего"));
             EXPECT_EQ(r.TotalLines[0]->Count(), 1);
             // The path goes by the new title "Всего": the installed nodes must have been built
             // again under the replaced name, with the band's item still below it.
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Свободные полосы/Всего/Элементы полосы/Сумма")));
         }},
        {"a band title renames its node", [](TXRInfo& n, TXRInfo&, V&, V&) { n.TotalLines[0]->Name = QStringLiteral("Всего"); },
         TRepCommand::Replace, "Свободные полосы/Всего/Название", true, {}, {},
         [](RepMasterTest& t, TXRInfo& r) {
             // The path of this case exists under "Всего" only in the new tree, as the installed
             // band is still called "Итого". The two are matched in spite of their titles, and
             // afterwards the installed node must be found under the new one.
             EXPECT_EQ(r.TotalLines[0]->Name, QStringLiteral("Всего"));
             EXPECT_TRUE(t.CurNode(QStringLiteral("R1:Отчет R1/Свободные полосы/Всего")));
         }},
    };
}

} // namespace

// Each command runs with identical reports kept and with them hidden: hidden
// ones are read for the identity pass alone, the shown ones in full.
TEST_F(RepMasterTest, EveryCommandOnTheInstalledFile)
{
    for (const bool hideIdentical : {false, true})
        for (const TRepCommandCase& k : RepCases()) {
            SCOPED_TRACE(k.Name);
            SCOPED_TRACE(hideIdentical ? "identical reports hidden" : "identical reports kept");
            // Set before Open, so that the files are already loaded under this setting.
            UpgradeSettings()->ViewDiff = hideIdentical;
            TReportPtr newR1 = MakeReport(QStringLiteral("R1"));
            TReportPtr curR1 = MakeReport(QStringLiteral("R1"));
            std::vector<TReportPtr> newReports, curReports;
            // Setup changes the two R1 objects in place and may push further reports. R1 is put in
            // front of these afterwards, so a case need not add it itself.
            k.Setup(*newR1, *curR1, newReports, curReports);
            newReports.insert(newReports.begin(), newR1);
            curReports.insert(curReports.begin(), curR1);
            Open(newReports, curReports);
            QString path = QString::fromUtf8(k.Path);
            // A colon marks a path that names its report. "R2:Отчет R2" is left as it is, while
            // "Параметры/P1" becomes "R1:Отчет R1/Параметры/P1".
            if (!path.contains(QLatin1Char(':')))
                path = QStringLiteral("R1:Отчет R1/") + path;
            const QString report = path.section(QLatin1Char('/'), 0, 0);
            // Cases whose Setup changes nothing, such as deleting column C3, have no R1 node in
            // either tree when identical reports are hidden. Without this exit the assertion on
            // the node would fail. The report deleted as R9 is only installed, so it still goes
            // through.
            if (hideIdentical && !NewNode(report) && !CurNode(report)) {
                // Alike in both versions: hidden, nothing to command.
                Close();
                continue;
            }
            for (int i = 0; i < wb->NewTree().RootCount(); ++i)
                wb->NewTree().Expand(wb->NewTree().Root(i));
            // Boxes and audit lines left by opening the pair must not count towards the command,
            // and the answers have to be ready before it asks.
            boxes.clear();
            changes.Lines.clear();
            answers.assign(k.Answers.begin(), k.Answers.end());
            bool done = false;
            if (k.Command == TRepCommand::Delete) {
                TUpgradeNode* node = CurNode(path);
                ASSERT_TRUE(node) << path.toStdString();
                done = wb->DeleteNode(node);
            } else {
                TUpgradeNode* node = NewNode(path);
                ASSERT_TRUE(node) << path.toStdString();
                done = k.Command == TRepCommand::Add ? wb->AddNode(node, true, true) != nullptr
                                                  : wb->ReplaceNode(node, true, true);
            }
            EXPECT_EQ(done, k.Done);
            QStringList shown(boxes.begin(), boxes.end());
            EXPECT_EQ(shown, k.Boxes);
            // R1 is still there after each case, since the deletions take either R9 or a part of
            // R1. The check can therefore always be given the report as read from the file.
            TReportPtr installed = Installed(QStringLiteral("R1"));
            ASSERT_TRUE(installed);
            k.Check(*this, *installed);
            Close();
        }
    // The settings object outlives this test, so the default is put back for the tests that
    // follow.
    UpgradeSettings()->ViewDiff = false;
}

// The installed copy of a report added whole is its own: deleting its column
// leaves the new version's description alone.
TEST_F(RepMasterTest, AddedReportTakesItsOwnCopy)
{
    Open({MakeReport(QStringLiteral("R1")), MakeReport(QStringLiteral("R2"))}, {MakeReport(QStringLiteral("R1"))});
    // This node belongs to the new tree, which neither command below takes anything from, so it
    // can still be used after the deletion to look at the new version's report in memory.
    TUpgradeNode* n = NewNode(QStringLiteral("R2:Отчет R2"));
    ASSERT_TRUE(wb->AddNode(n, true, true));
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("R2:Отчет R2/Колонки/Колонка C1"))));
    EXPECT_EQ(HeaderNames(*Installed(QStringLiteral("R2")), true), (QStringList{"C2", "C3"}));
    EXPECT_EQ(HeaderNames(*n->Data().As<TXRInfo>(), true), (QStringList{"C1", "C2", "C3"}));
    EXPECT_TRUE(NewNode(QStringLiteral("R2:Отчет R2/Колонки/Колонка C1")));
}

// The list entry of a deleted report goes by the report, wherever the
// installed tree's selection stands.
TEST_F(RepMasterTest, DeletedReportLeavesTheListByItsObject)
{
    Open({MakeReport(QStringLiteral("R1"))},
         {MakeReport(QStringLiteral("R0")), MakeReport(QStringLiteral("R1")), MakeReport(QStringLiteral("R9"))});
    // The selection is put on R0 on purpose while R9 is deleted. A list that went by the selection
    // would drop R0 and be left with R1 and R9.
    wb->CurTree().Select(CurNode(QStringLiteral("R0:Отчет R0")));
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("R9:Отчет R9"))));
    EXPECT_EQ(wb->CurObjects->Texts(), (QStringList{"R0", "R1"}));
}

// A template of the external engine keeps its property 115 byte for byte
// through every command.
TEST_F(RepMasterTest, EngineTemplateSurvivesEveryCommand)
{
    // The length is passed because the data begins with a zero byte: the constructor that takes
    // only a pointer would stop there and give an empty array. It also has to cover the zero at
    // the end.
    const QByteArray oldBytes("\x00\x01FR3\xff\xfe<report old/>\x00", 20);
    // A hex escape takes every hex digit that follows it, so the F after \x02 belongs to the same
    // byte. The length of 21 is counted that way; it has to be counted again if the bytes change.
    const QByteArray newBytes("\x00\x02FR3\xfe\xff<report new/>\x01\x02", 21);
    auto engine = [](const QString& alias, const QString& caption, const QByteArray& bytes) {
        auto r = std::make_shared<TXRInfo>();
        r->EditorMode = 1;
        r->Alias = alias;
        r->Caption = caption;
        r->TemplateKind = 3;
        r->GetTemplateStream() = bytes;
        return r;
    };
    // Reads the property straight from the configuration base, past the master and the report
    // reader, so the bytes compared are those in the file and not a copy that went through the
    // code under test.
    auto stored = [this](const QString& alias) {
        TConfigBase base;
        EXPECT_TRUE(base.OpenReadOnly(true, curPath, false, QStringLiteral("RE"), 0));
        const int part = base.OpenPart(-1, alias, false);
        const int coll = base.OpenCollection(part, QStringLiteral("PROPERTIES"), false);
        const int size = base.GetBinarySize(coll, 115);
        // A size below zero is taken as zero and nothing is read, so a property that cannot be
        // found gives an empty array and fails the comparison.
        QByteArray bytes(std::max(size, 0), '\0');
        if (size > 0)
            base.ReadBinary(coll, 115, bytes.data(), size);
        base.CloseCollection(coll);
        base.ClosePart(part);
        base.Close();
        return bytes;
    };
    Open({engine(QStringLiteral("E1"), QStringLiteral("Новый"), newBytes),
          engine(QStringLiteral("E2"), QStringLiteral("Добавляемый"), newBytes)},
         {engine(QStringLiteral("E1"), QStringLiteral("Старый"), oldBytes)});
    wb->NewTree().Expand(NewNode(QStringLiteral("E1:Новый")));
    // The tree shows a checksum in place of the binary contents, so two templates can be told
    // apart by this value.
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(QStringLiteral("E1:Новый/Файл FastReport"))),
              QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(newBytes)));

    // Replacing the caption saves the report while its template must stay the old one; only the
    // next command, on the file node, brings the new bytes. Checking after each command shows
    // which of them touched the property.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("E1:Новый/Краткое описание")), true, true));
    EXPECT_EQ(stored(QStringLiteral("E1")), oldBytes);
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("E1:Новый/Файл FastReport")), true, true));
    EXPECT_EQ(stored(QStringLiteral("E1")), newBytes);
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("E1:Новый")), true, true));
    EXPECT_EQ(stored(QStringLiteral("E1")), newBytes);
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("E2:Добавляемый")), true, true));
    EXPECT_EQ(stored(QStringLiteral("E2")), newBytes);
    EXPECT_EQ(Installed(QStringLiteral("E1"))->TemplateKind, 3);
}

// A save that fails leaves the installed file as it was and the report in
// memory as the file holds it; the same command then succeeds.
TEST_F(RepMasterTest, FailedSaveLeavesMemoryTreeAndFileAsTheyWere)
{
    struct TStep {
        const char* Name;
        TRepCommand Command;
        QString Path;
    };
    // The new R1 has another caption, so paths into the new tree begin with "R1:Новое описание",
    // while the deletion looks in the installed tree, where the report is still "R1:Отчет R1".
    const std::vector<TStep> steps{
        {"replace a caption", TRepCommand::Replace, QStringLiteral("R1:Новое описание/Краткое описание")},
        {"add a column", TRepCommand::Add, QStringLiteral("R1:Новое описание/Колонки/Колонка C4")},
        {"replace a parameter", TRepCommand::Replace, QStringLiteral("R1:Новое описание/Параметры/P1")},
        {"delete a column", TRepCommand::Delete, QStringLiteral("R1:Отчет R1/Колонки/Колонка C3")},
    };
    for (const TStep& k : steps) {
        SCOPED_TRACE(k.Name);
        TReportPtr newR1 = MakeReport(QStringLiteral("R1"));
        newR1->Caption = QStringLiteral("Новое описание");
        newR1->Params.GetItem(0)->Value = QStringLiteral("9");
        AddSecondHeader(*newR1);
        Open({newR1}, {MakeReport(QStringLiteral("R1"))});
        const QByteArray before = FileBytes(curPath);
        // Caption, column names and the first parameter's value in one string, for example "Новое
        // описание|C1,C2,C3|9". Each of the four steps changes one of these parts, so the string
        // tells whether the step took effect.
        const auto describe = [](const TXRInfo& r) {
            return r.Caption + QLatin1Char('|') + RepMasterTest::HeaderNames(r, true).join(QLatin1Char(',')) +
                   QLatin1Char('|') + r.Params.GetItem(0)->Value;
        };
        TUpgradeNode* curObject = CurNode(QStringLiteral("R1:Отчет R1"));
        const QString memoryBefore = describe(*curObject->Data().As<TXRInfo>());
        const int nodesBefore = wb->CurTree().Count();
        // The nodes are looked up on each call and not kept, because the lambda runs twice and the
        // failed first run may have rebuilt the tree in between.
        auto run = [&] {
            if (k.Command == TRepCommand::Delete)
                return wb->DeleteNode(CurNode(k.Path));
            TUpgradeNode* node = NewNode(k.Path);
            return k.Command == TRepCommand::Add ? wb->AddNode(node, true, true) != nullptr
                                              : wb->ReplaceNode(node, true, true);
        };
        {
            // The handler returns an error number for the disk operation it is asked about, or 0
            // to let it pass, so only writes fail. The inner block ends the object's life before
            // the second run, which has to be able to write.
            TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
            EXPECT_ANY_THROW(run());
        }
        EXPECT_EQ(FileBytes(curPath), before);
        // Looked up again, since undoing the command may have put a different node in place of the
        // one held before.
        curObject = CurNode(QStringLiteral("R1:Отчет R1"));
        ASSERT_TRUE(curObject);
        EXPECT_EQ(describe(*curObject->Data().As<TXRInfo>()), memoryBefore);
        EXPECT_EQ(wb->CurTree().Count(), nodesBefore);
        // The same command must now go through. This also shows that the failed run left nothing
        // behind that blocks it, and the file must then differ from the state remembered at the
        // start.
        ASSERT_TRUE(run());
        EXPECT_NE(describe(*Installed(QStringLiteral("R1"))), memoryBefore);
        Close();
    }
}

TEST_F(RepMasterTest, PropertyWithoutRuleIsRefusedAndNothingSaved)
{
    TReportPtr n = MakeReport(QStringLiteral("R1"));
    // The parameters are cleared in both versions, so the group nodes exist with nothing below
    // them and there is no single property the replacement could fall back on.
    n->Params.Clear();
    TReportPtr c = MakeReport(QStringLiteral("R1"));
    c->Params.Clear();
    c->Caption = QStringLiteral("Отчет R1");
    Open({n}, {c});
    // Taken after Open, so the comparison at the end covers the refused command alone and not the
    // writing of the two files.
    const QByteArray before = FileBytes(curPath);
    // Both "Параметры" are empty: the group is no property of its own.
    EXPECT_FALSE(wb->ReplaceNodeData(NewNode(QStringLiteral("R1:Отчет R1/Параметры")),
                                     CurNode(QStringLiteral("R1:Отчет R1/Параметры")), true, false));
    // The refusal shows exactly one message, besides the false result, and the file must stay the
    // same to the byte: the command stops before any save.
    EXPECT_EQ(QStringList(boxes.begin(), boxes.end()), QStringList{QStringLiteral("Нет свойства отчета")});
    EXPECT_EQ(FileBytes(curPath), before);
}
