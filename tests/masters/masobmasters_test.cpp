// The masters of the common places over two "MASOB.DAT" files: places
// GROUP@NAME (kind 4) and their bases (kind 5), every command read back
// from the installed file.
#include "MasObFixture.h"

#include "masters/MasObMasters.h"
#include "workbench/NodeFlags.h"
#include "configbase/ConfigBaseFile.h"

#include <cerrno>

// Drives the masters for places and for their bases through a workbench whose two trees are filled
// from a new and an installed file. Each test writes both files, lets Prepare build the trees,
// runs commands on nodes found by path and then reads the installed file again, so that what is
// checked is the stored state and not just the tree. Files have to be written before Prepare.
// Places and bases share the fixture; the tests of bases use a class derived from it.
TEST_F(MasObMasterTest, PlacesTreesTextsAndIdenticalPlaces)
{
    // The id is written in lower case here and comes out as DOC@SUM in the tree. DOC@SAME is
    // identical on both sides and so tests the filter.
    const std::vector<TPlaceRow> common{{"doc@sum", "NUM", "Сумма", 2}, {"DOC@SAME", "NUM", "Одинаковое"}};
    std::vector<TPlaceRow> fresh = common;
    fresh.push_back({"ORD@NUM", "NUM", "Номер"});
    std::vector<TPlaceRow> installed{{"doc@sum", "NUM", "Сумма старая", 2}, {"DOC@SAME", "NUM", "Одинаковое"}};
    Write(newPath, {{"DOC", "Документ"}, {"ORD", "Заказ"}}, fresh, {});
    Write(curPath, {{"DOC", "Документ"}}, installed, {});

    // The setting is changed before Prepare, and the trees are built anew for each value. With it
    // on, DOC@SAME disappears as identical, while DOC@SUM stays because its captions differ.
    for (const bool onlyDifferent : {false, true}) {
        UpgradeSettings()->ViewDiff = onlyDifferent;
        Prepare(EMOM);
        const QStringList expected = onlyDifferent ? QStringList{"DOC@SUM", "ORD@NUM"}
                                                   : QStringList{"DOC@SAME", "DOC@SUM", "ORD@NUM"};
        EXPECT_EQ(RootTexts(wb->NewTree()), expected) << onlyDifferent;
    }
    // These checks use the trees of the second pass, which hold just the differing places.
    TUpgradeNode* sum = CurNode(QStringLiteral("DOC@SUM"));
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->Count(), 8);
    EXPECT_EQ(wb->GetSecondaryValue(sum),
              QStringLiteral("Сумма старая\nгруппа - DOC\nбазовый элемент - NUM\nимя в формуле - "));
    EXPECT_EQ(wb->GetPrimaryValue(sum->Child(1)), QStringLiteral("Элемент - DOC@SUM"));
    EXPECT_TRUE(wb->GetSecondaryValue(sum->Child(7)).contains(QStringLiteral("состояние в режиме просмотра - активное")));
    // The captions are the one thing in which the two DOC@SUM differ.
    EXPECT_EQ(sum->Child(5)->State(), nsDiff);
}

TEST_F(MasObMasterTest, PlaceCommandsWriteTheInstalledFile)
{
    // Group ORD and its place are missing from the installed file, DOC@SUM differs in its caption,
    // and DOC@OLD is on the installed side alone.
    Write(newPath, {{"DOC", "Документ"}, {"ORD", "Заказ"}},
          {{"DOC@SUM", "NUM", "Сумма новая"}, {"ORD@NUM", "NUM", "Номер"}, {"DOC@EXTRA", "NUM", "Ещё"}}, {});
    Write(curPath, {{"DOC", "Документ"}}, {{"DOC@SUM", "NUM", "Сумма"}, {"DOC@OLD", "NUM", "Старое"}}, {});
    Prepare(EMOM);
    // Whatever the name points at before a command, it points there after it.
    RegisterDatFilePath(MasOb, dir.filePath(QStringLiteral("elsewhere.dat")));

    // A place of a group the installed file lacks brings its group along.
    EXPECT_FALSE(Holds(QStringLiteral("Groups"), QStringLiteral("ORD")));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("ORD@NUM")), true, true));
    EXPECT_TRUE(Holds(QStringLiteral("Mesta"), QStringLiteral("ORD@NUM")));
    EXPECT_TRUE(Holds(QStringLiteral("Groups"), QStringLiteral("ORD")));
    // The installed node has an object of its own, so a later change to one side does not show up
    // on the other.
    EXPECT_NE(CurNode(QStringLiteral("ORD@NUM"))->Data(), NewNode(QStringLiteral("ORD@NUM"))->Data());
    // The redirection is put back after every command.
    EXPECT_EQ(LookupDatFilePath(MasOb), dir.filePath(QStringLiteral("elsewhere.dat")));

    // One line, then a line the place does not have.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("DOC@SUM/Описание")), true, true));
    {
        // Loading goes through the registered path, so the name is pointed at the installed file
        // for this one read. It is set back before the assertion, which could otherwise leave the
        // test with the path still changed.
        RegisterDatFilePath(MasOb, curPath);
        TRef<TMesto> stored = LoadMestoDef(QStringLiteral("DOC@SUM"), false);
        RegisterDatFilePath(MasOb, dir.filePath(QStringLiteral("elsewhere.dat")));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Name.Caption, QStringLiteral("Сумма новая"));
    }
    TUpgradeNode* n = NewNode(QStringLiteral("DOC@SUM"));
    TUpgradeNode* c = CurNode(QStringLiteral("DOC@SUM"));
    // A line unknown to the master is hung under the same place in both trees and then passed to
    // the master directly. The result is a box and not an exception.
    TUpgradeNode* extraNew = wb->NewTree().AddChild(n, QStringLiteral("Лишняя"));
    TUpgradeNode* extraCur = wb->CurTree().AddChild(c, QStringLiteral("Лишняя"));
    PlaceArrayMaster().ReplaceNodeData(*wb, extraNew, extraCur, true, false);
    EXPECT_EQ(boxes.back(), QStringLiteral("Нет свойства элемента МОМ"));

    // Deleting leaves the group.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("DOC@OLD"))));
    EXPECT_FALSE(Holds(QStringLiteral("Mesta"), QStringLiteral("DOC@OLD")));
    EXPECT_TRUE(Holds(QStringLiteral("Groups"), QStringLiteral("DOC")));
    // A negative index means not found: the deleted place must leave the workbench's list as well
    // as the file.
    EXPECT_LT(wb->CurObjects->IndexOf(QStringLiteral("DOC@OLD")), 0);
    // The path set for this test must not stay registered for tests that run later in the same
    // process.
    RegisterDatFilePath(MasOb, QString());
}

// Runs the inherited fixture with the master of bases and adds a common starting state.
class BaseMasterTest : public MasObMasterTest {
public:
    BaseMasterTest() : MasObMasterTest(BMOM) {}

    // NUM and TXT are on both sides with different captions, NEWB is new and OLDB is installed
    // alone. The third value makes TXT a text base, shown as "Символьный", without the check that
    // NUM has.
    void OpenBases()
    {
        Write(newPath, {}, {}, {{"NUM", "Число новое"}, {"NEWB", "Новая"}, {"TXT", "Текст", false}});
        Write(curPath, {}, {}, {{"NUM", "Число"}, {"OLDB", "Старая"}, {"TXT", "Текст старый", false}});
        Prepare(BMOM);
    }
};

TEST_F(BaseMasterTest, EighteenLinesAndTheirTexts)
{
    OpenBases();
    TUpgradeNode* txt = CurNode(QStringLiteral("TXT"));
    ASSERT_TRUE(txt);
    ASSERT_EQ(txt->Count(), 18);
    // Lines are addressed by their position below the base, so the order of the eighteen lines is
    // part of what is tested. Lines for things TXT does not have read as empty.
    const struct {
        int Line;
        const char* Text;
    } cases[] = {{0, "TXT"}, {2, "Символьный"}, {8, ""}, {10, "не проводить"}, {16, ""}, {17, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(wb->GetSecondaryValue(txt->Child(c.Line)), QString::fromUtf8(c.Text)) << c.Line;
    EXPECT_EQ(wb->GetSecondaryValue(CurNode(QStringLiteral("NUM"))->Child(10)),
              QStringLiteral("проводить перед выполнением процедуры"));
    EXPECT_EQ(wb->GetSecondaryValue(txt),
              QStringLiteral("заголовок - Текст старый\nописание - Описание TXT\nтип - Символьный\nтип таблицы - "));
}

TEST_F(BaseMasterTest, CommandsWriteTheInstalledFile)
{
    OpenBases();
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("NEWB")), true, true));
    ASSERT_TRUE(StoredBase(QStringLiteral("NEWB")));
    // Actions supplied empty are written with empty texts (and read back as
    // absent actions).
    for (const int number : {6, 7, 8, 10, 11, 12, 13, 14})
        EXPECT_EQ(StoredBaseText(QStringLiteral("NEWB"), number), QString()) << number;
    EXPECT_FALSE(StoredBase(QStringLiteral("NEWB"))->Spr);

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("NUM/Заголовок")), true, true));
    auto num = StoredBase(QStringLiteral("NUM"));
    EXPECT_EQ(num->Caption, QStringLiteral("Число новое"));
    // Replacing the caption line rewrites the base in the file; its standard check has to survive
    // that.
    EXPECT_TRUE(num->Valid && num->Valid->StdCheck);

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TXT")), true, true));
    EXPECT_EQ(StoredBase(QStringLiteral("TXT"))->Caption, QStringLiteral("Текст"));
    // The node must point at the very object the registry now holds. Comparing addresses would
    // reveal a node still tied to the replaced base.
    EXPECT_EQ(CurNode(QStringLiteral("TXT"))->Data().As<TMBase>(),
              BaseArrayMaster().Registry(*wb, true)->FindBase(QStringLiteral("TXT")));

    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("OLDB"))));
    EXPECT_FALSE(StoredBase(QStringLiteral("OLDB")));

    // A node without a base.
    TUpgradeNode* empty = wb->CurTree().AddChild(nullptr, QStringLiteral("NONE"));
    try {
        // The node was made by hand and has no base attached, so the master has nothing to copy
        // and must throw. The line after this is reached only if it does not.
        BaseArrayMaster().AddNodeData(*wb, empty, true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден копируемый базовый элемент МОМ"));
    }
}

// Replacing a base writes the new one in the same save that drops the old
// one: a write that fails leaves the installed base in file and registry.
TEST_F(BaseMasterTest, AFailedReplacementLeavesTheInstalledBase)
{
    OpenBases();
    // The whole file is kept as bytes, so even a partial write would show.
    const QByteArray before = TCfgInstallation::FileBytes(curPath);
    {
        // Every write fails with an I/O error while other operations pass. The faults end with
        // this block, so the reads below and the final command meet a working disk.
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("NUM")), true, true));
        // The replace of a single line has to fail in the same way as that of the whole base.
        EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("NUM/Заголовок")), true, true));
    }
    EXPECT_EQ(TCfgInstallation::FileBytes(curPath), before);
    auto num = StoredBase(QStringLiteral("NUM"));
    ASSERT_TRUE(num);
    EXPECT_EQ(num->Caption, QStringLiteral("Число"));
    // The registry must still hold the old base. A replacement that dropped it before the save
    // succeeded would find nothing here.
    TMBase* held = BaseArrayMaster().Registry(*wb, true)->FindBase(QStringLiteral("NUM"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Caption, QStringLiteral("Число"));
    // Node and registry share one object, as they do after a successful replace.
    EXPECT_EQ(CurNode(QStringLiteral("NUM"))->Data().As<TMBase>(), held);
    EXPECT_EQ(CurNode(QStringLiteral("NUM"))->Count(), 18);

    // With the disk back the same command goes through.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("NUM/Заголовок")), true, true));
    EXPECT_EQ(StoredBase(QStringLiteral("NUM"))->Caption, QStringLiteral("Число новое"));
}

// The workbench windows of both masters before and after an add; with
// TALVEK_SCREENSHOTS set the pictures are saved there.
TEST_F(MasObMasterTest, WorkbenchWindowAroundAnAdd)
{
    Write(newPath, {{"DOC", "Документ"}, {"ORD", "Заказ"}},
          {{"DOC@SUM", "NUM", "Сумма новая"}, {"ORD@NUM", "NUM", "Номер"}, {"DOC@SAME", "NUM", "Одинаковое"}}, {});
    Write(curPath, {{"DOC", "Документ"}}, {{"DOC@SUM", "NUM", "Сумма"}, {"DOC@SAME", "NUM", "Одинаковое"}}, {});
    // The first function prepares the view before the picture, the second carries out the add and
    // selects the result.
    ShowAround(
        EMOM, QStringLiteral("masobmaster"),
        [](TWorkbench& b) {
            TUpgradeNode* place = FindNodeByPath(b.NewTree(), QStringLiteral("ORD@NUM"));
            // A failed assertion leaves just this function, not the whole test; that form of
            // assertion also requires a function returning void.
            ASSERT_TRUE(place);
            EXPECT_EQ(place->State(), nsNew);
            b.NewTree().Expand(place);
            b.NewTree().Select(place);
        },
        [this](TWorkbench& b) {
            ASSERT_TRUE(b.AddNode(FindNodeByPath(b.NewTree(), QStringLiteral("ORD@NUM")), true, true));
            EXPECT_TRUE(Holds(QStringLiteral("Mesta"), QStringLiteral("ORD@NUM")));
            // The place is looked up anew in the installed tree, where it did not exist before the
            // add.
            TUpgradeNode* installed = FindNodeByPath(b.CurTree(), QStringLiteral("ORD@NUM"));
            ASSERT_TRUE(installed);
            b.CurTree().Select(installed);
        });
}

TEST_F(BaseMasterTest, WorkbenchWindowAroundAnAdd)
{
    // NEWB is missing from the installed file, which makes it the node to add. TXT is the same on
    // both sides.
    Write(newPath, {}, {}, {{"NUM", "Число новое"}, {"NEWB", "Новая"}, {"TXT", "Текст", false}});
    Write(curPath, {}, {}, {{"NUM", "Число"}, {"TXT", "Текст", false}});
    ShowAround(
        BMOM, QStringLiteral("basemaster"),
        [](TWorkbench& b) {
            TUpgradeNode* fresh = FindNodeByPath(b.NewTree(), QStringLiteral("NEWB"));
            ASSERT_TRUE(fresh);
            EXPECT_EQ(fresh->State(), nsNew);
            b.NewTree().Expand(fresh);
            b.NewTree().Select(fresh);
        },
        [this](TWorkbench& b) {
            ASSERT_TRUE(b.AddNode(FindNodeByPath(b.NewTree(), QStringLiteral("NEWB")), true, true));
            // The file is checked before the tree, so a node shown without a stored base would be
            // noticed.
            EXPECT_TRUE(StoredBase(QStringLiteral("NEWB")));
            TUpgradeNode* installed = FindNodeByPath(b.CurTree(), QStringLiteral("NEWB"));
            ASSERT_TRUE(installed);
            b.CurTree().Select(installed);
        });
}
