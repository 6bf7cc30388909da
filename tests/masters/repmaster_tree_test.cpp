// The report master's trees: their shape, the texts the workbench compares
// and shows, which nodes correspond, and which reports count as identical.
#include "RepMasterFixture.h"

#include "workbench/WorkbenchUtils.h"
#include "configbase/CfgRecordIO.h"
#include "reports/FRWrapper.h"
#include "tableforms/FieldTypeNames.h"

namespace {

// Path text of the report's root node: the alias, a colon, then the caption. The tests append "/"
// and child texts to it to reach deeper nodes.
QString R1()
{
    return QStringLiteral("R1:Отчет R1");
}

} // namespace

TEST_F(RepMasterTest, ReportNodesStandInTheirOrderWithTheirGroups)
{
    // The same report stands on both sides, so the checks concern shape alone and no difference
    // plays a part.
    Open({MakeReport(QStringLiteral("R1"))}, {MakeReport(QStringLiteral("R1"))});
    TUpgradeNode* r = NewNode(R1());
    ASSERT_TRUE(r);
    // Children are addressed by position below, so a property added or dropped in the middle
    // shifts the indexes after it. With 49 children the last one is index 48.
    ASSERT_EQ(r->Count(), 49);
    EXPECT_EQ(r->Child(0)->Text(), QStringLiteral("Псевдоним отчета"));
    EXPECT_EQ(r->Child(26)->Text(), QStringLiteral("Не печатать подвал страницы на последней странице отчета"));
    EXPECT_EQ(r->Child(41)->Text(), QStringLiteral("Файл FastReport"));
    EXPECT_EQ(r->Child(48)->Text(), QStringLiteral("БП по окончании формирования отчета"));
    // The five group nodes sit together at indexes 43 to 47, between the report's own properties
    // and the closing procedure node at 48.
    const QStringList groups{"Заголовки", "Колонки", "Параметры", "Свободные полосы", "Группы"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r->Child(43 + i)->Text(), groups[i]);
    // Headers and columns in the pre-order of the header tree, the root first.
    QStringList headers, columns;
    // The header tree is split over two flat lists: items with columns go under node 44, the rest
    // under node 43. The root has no caption here and is listed by its name, as "Элемент
    // REP_HEADER".
    for (int i = 0; i < r->Child(43)->Count(); ++i)
        headers << r->Child(43)->Child(i)->Text();
    for (int i = 0; i < r->Child(44)->Count(); ++i)
        columns << r->Child(44)->Child(i)->Text();
    EXPECT_EQ(headers, (QStringList{"Элемент REP_HEADER", "Шапка"}));
    EXPECT_EQ(columns, (QStringList{"Колонка C1", "Колонка C2", "Колонка C3"}));
    // Element property counts, and the eight levels down to a group band's item.
    EXPECT_EQ(r->Child(43)->Child(1)->Count(), 17);
    EXPECT_EQ(r->Child(44)->Child(0)->Count(), 42);
    EXPECT_EQ(r->Child(45)->Child(0)->Count(), 6);
    EXPECT_EQ(r->Child(46)->Child(0)->Count(), 13);
    EXPECT_EQ(r->Child(47)->Child(0)->Count(), 10);
    // Counting the report as level 0, the path runs group list 1, group 2, band list 3, band 4,
    // item list 5, item 6. The item's own properties are therefore at level 7, which is checked
    // below.
    TUpgradeNode* item = NewNode(R1() + QStringLiteral("/Группы/Группа 1/Полосы/Полоса 1/Элементы полосы/Элемент 1"));
    ASSERT_TRUE(item);
    // Two parents up from the item is the band: the first step reaches the "Элементы полосы" node,
    // the second "Полоса 1".
    EXPECT_EQ(item->Parent()->Parent()->Count(), 14);
    EXPECT_EQ(item->Count(), 16);
    EXPECT_EQ(item->Child(15)->Level(), 7);
    // Flags: the four text nodes with all bits, the printer fonts without the external comparer.
    EXPECT_EQ(r->Child(13)->DataWord(), 15u);
    EXPECT_EQ(r->Child(16)->DataWord(), 15u);
    EXPECT_EQ(r->Child(28)->DataWord(), 7u);
    EXPECT_EQ(r->Child(12)->DataWord(), 0u);
}

TEST_F(RepMasterTest, NodeTextsAsTheWorkbenchShowsThem)
{
    TReportPtr r = MakeReport(QStringLiteral("R1"));
    // A header captioned with three spaces, holding one column captioned the same way. They raise
    // the totals expected below: headers become root, H1 and H2, which is 3, and columns C1, C2,
    // C3 and C9, which is 4.
    TXRHeaderItem* blank = r->HeaderRoot()->AddSubItem();
    blank->Name = QStringLiteral("H2");
    blank->Description = QStringLiteral("   ");
    TXRHeaderItem* blankColumn = blank->AddSubItem();
    blankColumn->Name = QStringLiteral("C9");
    blankColumn->Description = QStringLiteral("   ");
    blankColumn->GetColumn()->Alias = QStringLiteral("C9");
    // The column gets a summing kind of 1, and its row in the table still expects an empty text,
    // the same as the row of C1.
    blankColumn->GetColumn()->SumKind = 1;
    // Switched off explicitly so that the matching row has a "Нет" to show.
    r->BandSwitches[bsNoPageFooterOnLast] = false;
    // A second report without parameters covers the count text of an empty list, "Параметров - 0".
    TReportPtr empty = MakeReport(QStringLiteral("R2"));
    empty->Params.Clear();
    // Nothing is installed: the texts are read from the new tree and need no counterpart.
    Open({r, empty}, {});

    struct TCase {
        const char* Path;
        const char* Value;
    };
    // The expected checksum text is built with the same function the program has for streams, so
    // no number is fixed here. It stands for a report whose FastReport file is empty.
    const QString crcOfEmpty = QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(QByteArray()));
    // Each row pairs a node path with the full text expected for it. Composite nodes give several
    // lines joined by \n, while the report title keeps its own \r\n line ends, the last one
    // included.
    const TCase cases[] = {
        {"R1:Отчет R1", "Описание - Отчет R1\nИсточник - Таблица ORDERS\nКолонок - 4"},
        {"R1:Отчет R1/Заголовки/Элемент REP_HEADER/Родительский элемент", "<Нет>"},
        {"R1:Отчет R1/Заголовки/Элемент H2", "Описание -    "},
        {"R1:Отчет R1/Заголовки/Шапка/Предыдущий заголовок/колонка", "<Нет>"},
        {"R1:Отчет R1/Заголовки", "Заголовков - 3"},
        {"R1:Отчет R1/Параметры/P1/Скрытый параметр", "Нет"},
        {"R1:Отчет R1/Параметры/P2/Предыдущий параметр", "P1"},
        {"R1:Отчет R1/Колонки/Колонка C3/Поле", "<не определено>"},
        {"R1:Отчет R1/Колонки/Колонка C3/Справочная таблица", "<не определено>"},
        {"R1:Отчет R1/Колонки/Колонка C3/Десятичная точность", "<не определено>"},
        {"R1:Отчет R1/Колонки/Колонка C1/Поле", "F_C1"},
        {"R1:Отчет R1/Колонки/Колонка C1/Родительский элемент", "Шапка"},
        {"R1:Отчет R1/Колонки/Колонка C2/Предыдущая колонка/заголовок", "Колонка C1"},
        {"R1:Отчет R1/Колонки/Колонка C1", "Описание - Колонка C1\nИмя колонки - C1\nПоле - F_C1"},
        {"R1:Отчет R1/Колонки/   /Способ подсчета", ""},
        {"R1:Отчет R1/Колонки/Колонка C1/Способ подсчета", ""},
        {"R1:Отчет R1/Не печатать подвал страницы на последней странице отчета", "Нет"},
        {"R1:Отчет R1/Заголовок отчета", "Заголовок\r\nвторой строкой\r\n"},
        {"R1:Отчет R1/Символы, ограничивающие формулы", "<>"},
        {"R1:Отчет R1/Отступ для печати слева", "5 мм"},
        {"R1:Отчет R1/Высота строки отчета (в интервалах)", "1"},
        {"R1:Отчет R1/Тип отчета", "Простой"},
        {"R1:Отчет R1/Группы/Группа 1/Полосы/Полоса 2/Предыдущая полоса", "<Нет>"},
        {"R1:Отчет R1/Группы/Группа 1/Полосы", "Полос - 2"},
        {"R1:Отчет R1/Свободные полосы/Итого", "Описание - Итого\nТип - Заголовок"},
        {"R1:Отчет R1/Свободные полосы/Итого/Печатать линию сверху", "Да"},
        {"R1:Отчет R1/Свободные полосы/Итого/Не подводить итоги в конце отчета", "Нет"},
        {"R1:Отчет R1/Свободные полосы/Итого/Элементы полосы/Сумма",
         "Название - Сумма\nИсточник данных - Колонка отчета"},
        {"R2:Отчет R2/Параметры", "Параметров - 0"},
    };
    for (const TCase& c : cases) {
        // Adds the path to any failure message in this pass; without it a failing row could not be
        // told from the others.
        SCOPED_TRACE(c.Path);
        TUpgradeNode* node = NewNode(QString::fromUtf8(c.Path));
        // Leaves the test when the path finds no node, so the line below does not ask for the text
        // of a null node.
        ASSERT_TRUE(node);
        // Both sides are compared as UTF-8 bytes, the encoding the paths are also read with, so
        // spaces and line ends count.
        EXPECT_EQ(wb->GetSecondaryValue(node).toStdString(), std::string(c.Value));
    }
    // This row and the next stay out of the table because their expected texts are computed at run
    // time and are not literals.
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(R1() + QStringLiteral("/Файл FastReport"))), crcOfEmpty);
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(R1() + QStringLiteral("/Колонки/Колонка C3/Тип данных"))),
              GetFieldTypeName(xvtText));
    // A blank column caption stays blank, a blank header caption shows the name.
    EXPECT_TRUE(NewNode(R1() + QStringLiteral("/Колонки/   ")));
}

TEST_F(RepMasterTest, PathTextsNameEveryPartDownToABandItem)
{
    // The primary text depends on the node and its parents, so one side is enough and the
    // installed list is empty.
    Open({MakeReport(QStringLiteral("R1"))}, {});
    struct TCase {
        const char* Path;
        const char* Primary;
    };
    // Paths are made of captions, but the expected texts are made of names: "Группа 1" becomes G1,
    // "Полоса 1" becomes B1, "Элемент 1" becomes C2. A property node gives the text of the element
    // that owns it, and the time of change appears for the report node alone.
    const TCase cases[] = {
        {"R1:Отчет R1", "Отчет - R1 (01.02.2020 10:00:00)"},
        {"R1:Отчет R1/Колонки/Колонка C2/Поле", "Отчет - R1 Колонка - C2."},
        {"R1:Отчет R1/Параметры/P1/Имя", "Отчет - R1 Условие - P1."},
        {"R1:Отчет R1/Группы/Группа 1/Полосы/Полоса 1/Элементы полосы/Элемент 1/Название",
         "Отчет - R1 Группа - G1. Полоса - B1. Элемент - C2."},
        {"R1:Отчет R1/Свободные полосы/Итого/Элементы полосы/Сумма", "Отчет - R1 Полоса - TOTAL. Элемент - C1."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TUpgradeNode* node = NewNode(QString::fromUtf8(c.Path));
        ASSERT_TRUE(node);
        EXPECT_EQ(wb->GetPrimaryValue(node).toStdString(), std::string(c.Primary));
    }
}

TEST_F(RepMasterTest, AliasesMatchWithoutCaseParameterNamesWithIt)
{
    // The caption is built from the alias, so the new root reads "r1:Отчет r1" and differs from
    // the installed one in text as well. Pairing must therefore go by the alias and not by the
    // node text.
    TReportPtr n = MakeReport(QStringLiteral("r1"));
    // The parameter gets the same kind of change as the alias, P1 to p1, so the two comparison
    // rules are tried on one report.
    n->Params.GetItem(0)->Name = QStringLiteral("p1");
    Open({n}, {MakeReport(QStringLiteral("R1"))});
    TUpgradeNode* newReport = NewNode(QStringLiteral("r1:Отчет r1"));
    TUpgradeNode* curReport = CurNode(R1());
    ASSERT_TRUE(newReport && curReport);
    // The report's children are expanded before the sync, and the parameter nodes checked further
    // down lie among them.
    wb->NewTree().Expand(newReport);
    EXPECT_TRUE(wb->SyncNode(newReport, curReport));
    EXPECT_EQ(wb->FindCorrespondingNode(&wb->CurTree(), newReport), curReport);
    TUpgradeNode* p1 = NewNode(QStringLiteral("r1:Отчет r1/Параметры/p1"));
    ASSERT_TRUE(p1);
    // The reports are paired although their aliases differ in case, yet p1 finds no partner
    // because P1 is another name to the parameter comparison.
    EXPECT_EQ(wb->FindCorrespondingNode(&wb->CurTree(), p1), nullptr);
    EXPECT_EQ(p1->State(), nsNew);
    // The unmatched parameter counts as new on its own side too: in the installed tree nsNew means
    // that the new version has no such element.
    EXPECT_EQ(CurNode(R1() + QStringLiteral("/Параметры/P1"))->State(), nsNew);
}

TEST_F(RepMasterTest, InstalledTreeMarksReportsAndElementsOnly)
{
    Open({}, {MakeReport(QStringLiteral("R1"))});
    TUpgradeTree tree;
    // The tree is loaded directly through the master into a local tree, apart from the workbench's
    // own. The result is optional, and value_or(false) makes an empty one fail the test like a
    // false one.
    ASSERT_TRUE(ReportMaster().LoadTree(*wb, tree, *wb->CurObjects, true).value_or(false));
    TUpgradeNode* r = Find(tree, R1());
    ASSERT_TRUE(r);
    // With no new reports everything installed lacks a counterpart, yet the mark goes to the
    // report and to real elements: a header, a band item. List nodes such as "Элементы полосы" and
    // "Заголовки", and plain properties, stay at nsNone.
    EXPECT_EQ(r->State(), nsNew);
    EXPECT_EQ(Find(tree, R1() + QStringLiteral("/Заголовки/Шапка"))->State(), nsNew);
    EXPECT_EQ(Find(tree, R1() + QStringLiteral("/Свободные полосы/Итого/Элементы полосы/Сумма"))->State(), nsNew);
    EXPECT_EQ(Find(tree, R1() + QStringLiteral("/Свободные полосы/Итого/Элементы полосы"))->State(), nsNone);
    EXPECT_EQ(Find(tree, R1() + QStringLiteral("/Заголовки"))->State(), nsNone);
    EXPECT_EQ(Find(tree, R1() + QStringLiteral("/Краткое описание"))->State(), nsNone);
}

TEST_F(RepMasterTest, SortKeyIsAliasAndTimeOfChange)
{
    TReportPtr r = MakeReport(QStringLiteral("ALIAS"));
    // An empty time of change leaves the separator in place, so the key ends in a semicolon:
    // "ALIAS;".
    r->ChangedAt.clear();
    Open({r, MakeReport(QStringLiteral("B"))}, {});
    // The index is looked up by alias, so the check does not depend on the order in which the list
    // holds the reports.
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, wb->NewObjects->IndexOf(QStringLiteral("ALIAS")), true),
              QStringLiteral("ALIAS;"));
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, wb->NewObjects->IndexOf(QStringLiteral("B")), true),
              QStringLiteral("B;01.02.2020 10:00:00"));
}

// Identical means every stored record alike and one heading tree: a one-byte
// change in a group's band, in an item of it, or in the printer settings, or
// a column moved under another header makes the reports differ.
TEST_F(RepMasterTest, IdenticalReportsAreHiddenAndOneByteShowsADifference)
{
    // Change edits the new report before it is written; Identical is what all three comparisons
    // below must then answer.
    struct TCase {
        const char* Name;
        std::function<void(TXRInfo&)> Change;
        bool Identical;
    };
    // The first row changes nothing and is the control: without it, a comparison that always said
    // "different" would pass. The move of C3 under H1 leaves the set of columns as it was and
    // alters just the heading tree.
    const std::vector<TCase> cases{
        {"nothing", [](TXRInfo&) {}, true},
        {"group band", [](TXRInfo& r) { r.Groups.GetItem(0)->Lines[0]->Name = QStringLiteral("Полоса 3"); }, false},
        {"group band item",
         [](TXRInfo& r) { r.Groups.GetItem(0)->Lines[1]->GetItem(0)->Name = QStringLiteral("Элемент 3"); }, false},
        {"printer settings", [](TXRInfo& r) { r.PrtInfo.LeftMargin = 6; }, false},
        {"column", [](TXRInfo& r) { r.FindColumn(QStringLiteral("C2"))->Width = 11; }, false},
        {"free band item", [](TXRInfo& r) { r.TotalLines[0]->GetItem(0)->Name = QStringLiteral("Сумми"); }, false},
        {"free band", [](TXRInfo& r) { r.TotalLines[0]->Name = QStringLiteral("Итог"); }, false},
        {"parameter", [](TXRInfo& r) { r.Params.GetItem(1)->Value = QStringLiteral("1"); }, false},
        {"one parameter more", [](TXRInfo& r) { r.Params.AddParam()->Name = QStringLiteral("P3"); }, false},
        {"group", [](TXRInfo& r) { r.Groups.GetItem(0)->Expression = QStringLiteral("DU"); }, false},
        {"header", [](TXRInfo& r) { r.FindItem(QStringLiteral("H1"))->Description = QStringLiteral("Шапка 2"); }, false},
        {"report property", [](TXRInfo& r) { r.SortFields = QStringLiteral("DT"); }, false},
        {"a column moved under the header",
         [](TXRInfo& r) { r.FindItem(QStringLiteral("C3"))->MoveInto(r.FindItem(QStringLiteral("H1"))); }, false},
        {"one column more", [](TXRInfo& r) { r.FindItem(QStringLiteral("H1"))->AddSubItem()->Name = QStringLiteral("C4"); },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh report for each row keeps one row's change from leaking into the next.
        TReportPtr n = MakeReport(QStringLiteral("R1"));
        c.Change(*n);
        Open({n}, {MakeReport(QStringLiteral("R1"))});
        TXRInfo a, b;
        // Both reports are loaded with the same settings, so a difference can come from the files
        // alone. KeepBandRecords is set before loading, as the records are gathered while the
        // report is read.
        a.EditorMode = b.EditorMode = 1;
        a.KeepBandRecords = b.KeepBandRecords = true;
        ReportMaster().NewMan()->LoadReport(QStringLiteral("R1"), a, true);
        ReportMaster().CurMan()->LoadReport(QStringLiteral("R1"), b, true);
        EXPECT_EQ(TRepMaster::StoredRecordsEqual(a, b), c.Identical);
        // The records read without the descriptions agree.
        {
            // Second way to the same answer, reading the records straight from the two files. The
            // inner block destroys both bases before Close() and before the second Open() below.
            TConfigBase na, cu;
            ASSERT_TRUE(na.OpenReadOnly(true, newPath, false, QStringLiteral("RE"), 0));
            ASSERT_TRUE(cu.OpenReadOnly(true, curPath, false, QStringLiteral("RE"), 0));
            const TXRStoredRecords x = ReadStoredRecords(na, -1, QStringLiteral("R1"));
            const TXRStoredRecords y = ReadStoredRecords(cu, -1, QStringLiteral("R1"));
            EXPECT_TRUE(x.Found && y.Found);
            EXPECT_EQ(x.Records == y.Records, c.Identical);
            // The caption and time read this way must agree with the fully loaded new report,
            // since callers may use either source.
            EXPECT_EQ(x.Caption, a.Caption);
            EXPECT_EQ(x.ChangedAt, a.ChangedAt);
            // An alias that is not in the file is reported through Found, without an exception.
            EXPECT_FALSE(ReadStoredRecords(na, -1, QStringLiteral("NONE")).Found);
        }
        Close();
        // Set before the second Open(), as the root count checked next is that of the freshly
        // loaded tree.
        UpgradeSettings()->ViewDiff = true;
        Open({n}, {MakeReport(QStringLiteral("R1"))});
        // An identical pair is left out, giving 0 roots; a changed one keeps its single root.
        EXPECT_EQ(wb->NewTree().RootCount(), c.Identical ? 0 : 1);
        // The settings object outlives the run, so the filter is switched off again for the next
        // row and for later tests.
        UpgradeSettings()->ViewDiff = false;
        Close();
    }
}

// A catalogue file that cannot be read ends the run: its reports would look
// new and the commands would write over them.
TEST_F(RepMasterTest, UnreadableInstalledFileEndsTheRunAndWritesNothing)
{
    newPath = dir.filePath(QStringLiteral("new/REPMAN.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/REPMAN.DAT"));
    QDir(dir.path()).mkpath(QStringLiteral("new"));
    QDir(dir.path()).mkpath(QStringLiteral("cur"));
    // The new file is a proper one, so the failure expected below can come from the installed file
    // alone.
    WriteReports(newPath, {MakeReport(QStringLiteral("R1"))});
    {
        // The inner block closes the file, which flushes its 700 bytes before they are read back
        // and before the workbench opens it.
        QFile f(curPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(700, '\x5a'));
    }
    const QByteArray before = FileBytes(curPath);
    wb = std::make_unique<TWorkbench>(Rep);
    wb->SetVersionPaths(newPath, curPath);
    // The load must end with an exception. Going on with an empty installed list would make R1
    // look like a report to add.
    EXPECT_THROW(wb->LoadVersions(), EAbort);
    EXPECT_EQ(FileBytes(curPath), before);
    EXPECT_EQ(wb->CurObjects->Count(), 0);
}

// The run starts with a fresh report-engine bridge, and its end leaves a
// fresh one without an engine in place, never none.
TEST_F(RepMasterTest, RunRecreatesTheEngineBridge)
{
    // A derived type with nothing in it serves as a marker: the cast below succeeds as long as the
    // marked object is still installed.
    struct TMarked : TFRWrapper {};
    InstallFRWrapper(std::make_unique<TMarked>());
    Open({MakeReport(QStringLiteral("R1"))}, {});
    EXPECT_EQ(dynamic_cast<TMarked*>(&FRWrapper()), nullptr);
    // The marker is installed a second time, now during the run, to see that the end of the run
    // replaces the bridge as well.
    InstallFRWrapper(std::make_unique<TMarked>());
    Close();
    EXPECT_EQ(dynamic_cast<TMarked*>(&FRWrapper()), nullptr);
    const QByteArray stream("\x01\x02", 2);
    // The call shows that a bridge object is in place after the run, and that it answers with its
    // own exception when there is no engine.
    EXPECT_THROW(FRWrapper().CreateReport(stream, *MakeReport(QStringLiteral("X"))), EFastReportIsOutOfService);
}
