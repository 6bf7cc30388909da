// The menu master over two "ADMIN.DAT" files and a rights file: the texts
// of the trees, and every command at every level read back from the
// installed file.
#include "DatMasterFixture.h"

#include "configbase/ConfigBaseFile.h"
#include "admin/MenuAdmin.h"
#include "masters/MenuMaster.h"
#include "masters/MenuRights.h"

namespace {

// New release.
std::vector<TMenuRow> NewMenuRows()
{
    // In a row, the text before "=" is the caption and the text after it the action. The captions
    // Отчеты occur twice under different parents, and S1 is a separator, so pairing and counting
    // have something to go wrong on. The codes differ from those in CurMenuRows, as they would
    // between separately built menus.
    return {
        MI(QStringLiteral("Документы"), QStringLiteral("D"),
           {MI(QStringLiteral("Отчеты"), QStringLiteral("R"), {MI(QStringLiteral("Баланс=BAL"), QStringLiteral("B"))}),
            MI(QStringLiteral("-"), QStringLiteral("S1")), MI(QStringLiteral("Счета=ACC"), QStringLiteral("A")),
            MI(QStringLiteral("Новый=NEWF"), QStringLiteral("N"))}),
        MI(QStringLiteral("Справочники"), QStringLiteral("SP"),
           {MI(QStringLiteral("Отчеты"), QStringLiteral("R2"), {MI(QStringLiteral("Клиенты=CLI"), QStringLiteral("C"))})}),
        MI(QStringLiteral("Сервис"), QStringLiteral("SV"),
           {MI(QStringLiteral("Новое меню"), QStringLiteral("NM"), {MI(QStringLiteral("Пункт=NP"), QStringLiteral("NP"))})}),
        MI(QStringLiteral("Выход из программы=EXIT"), QStringLiteral("X")),
    };
}

// Installed version.
std::vector<TMenuRow> CurMenuRows()
{
    // Each difference from the new release feeds a test: Счета stands before Отчеты instead of
    // after it, Старый has no counterpart, Сервис holds nothing but a separator, and Выход has the
    // same action under a shorter caption.
    return {
        MI(QStringLiteral("Документы"), QStringLiteral("d1"),
           {MI(QStringLiteral("Счета=ACC"), QStringLiteral("a1")),
            MI(QStringLiteral("Отчеты"), QStringLiteral("r1"), {MI(QStringLiteral("Баланс=BAL"), QStringLiteral("b1"))}),
            MI(QStringLiteral("Старый=OLD"), QStringLiteral("o1"))}),
        MI(QStringLiteral("Справочники"), QStringLiteral("sp1"),
           {MI(QStringLiteral("Отчеты"), QStringLiteral("r2"), {MI(QStringLiteral("Клиенты=CLI"), QStringLiteral("c1"))})}),
        MI(QStringLiteral("Сервис"), QStringLiteral("sv1"), {MI(QStringLiteral("-"), QStringLiteral("sep1"))}),
        MI(QStringLiteral("Выход=EXIT"), QStringLiteral("x1")),
    };
}

// CurMenuRows in the notation of MenuShape: siblings are split by commas, subitems stand in
// brackets and a separator is "-". Codes and actions do not show here, so tests that care about
// them check them separately.
const QString InstalledShape = QStringLiteral(
    "Документы[Счета,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход");

} // namespace

// Fixture with one new and one installed menu file, opened in a workbench. Tests run commands on
// tree nodes and compare the result in two places, the installed file (StoredShape) and the
// master's menu in memory (Installed). Members are public because the command tables reach them
// through lambdas that get the fixture as an argument.
class MenuMasterTest : public DatMasterTest {
public:
    // Writes both files anew and opens them, so calling it again inside a loop gives the next case
    // an untouched pair. Node and item pointers from before the call must not be used after it.
    void OpenMenus(bool withRights = false)
    {
        newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/admin.dat"));
        rightsPath = dir.filePath(QStringLiteral("cur/useraccs.dat"));
        WriteMenu(newPath, NewMenuRows());
        WriteMenu(curPath, CurMenuRows());
        // N and X are codes of the new menu and a1 of the installed one. The file has to exist
        // before PrepareKind opens it; without rights an empty path is passed, and the items then
        // have no rights line.
        if (withRights)
            WriteRights({QStringLiteral("N"), QStringLiteral("a1"), QStringLiteral("X")});
        PrepareKind(Menu, withRights ? rightsPath : QString());
    }

    // A rights file whose menu part holds a part per code, each with one
    // collection "USER1" of one property.
    void WriteRights(const QStringList& codes)
    {
        // Tests call this more than once, so codes from an earlier call must not survive into the
        // new file.
        QFile::remove(rightsPath);
        TConfigBase base;
        ASSERT_TRUE(base.Create(rightsPath, 256));
        base.SetVersion(10, QStringLiteral("UA"));
        // -1 puts the part at the top level of the base, and true creates it. The menu part
        // therefore exists even when the code list is empty.
        const int menu = base.OpenPart(-1, QStringLiteral("MNUUSERADMIN"), true);
        for (const QString& code : codes) {
            const int part = base.OpenPart(menu, code, true);
            const int coll = base.OpenCollection(part, QStringLiteral("USER1"), true);
            // The value names the code it was written for, so it still tells where the rights came
            // from after they move to another code.
            base.WriteString(coll, 1, QStringLiteral("права ") + code);
            base.CloseCollection(coll);
            base.ClosePart(part);
        }
        base.ClosePart(menu);
        base.Close();
    }

    // The codes with rights in the rights file, and whether the menu part is there.
    QStringList RightsCodes(bool* menuPart = nullptr)
    {
        TConfigBase base;
        EXPECT_TRUE(base.Open(rightsPath, false, QString(), 0));
        QStringList codes;
        // Opened without creating: a negative handle means the part is absent. The returned list
        // is empty both then and for an existing empty part, and menuPart tells the two apart.
        const int menu = base.OpenPart(-1, QStringLiteral("MNUUSERADMIN"), false);
        if (menuPart)
            *menuPart = menu >= 0;
        if (menu >= 0) {
            QString name;
            TCfgSearchRec rec;
            // The search position is kept in rec, so the same record has to go from FindFirst to
            // each FindNext.
            for (bool f = base.FindFirst(menu, name, rec); f; f = base.FindNext(menu, name, rec))
                codes << name;
            base.ClosePart(menu);
        }
        base.Close();
        // Makes the result independent of the order in the file. Expected lists must be sorted the
        // same way, with capitals before small letters: "X" comes before "a1".
        codes.sort();
        return codes;
    }

    // Reads the file again on every call, so it shows what was really saved and not what the
    // master holds in memory.
    QString StoredShape() { return MenuShape(*ReadMenu(curPath)->GetItems()); }
    TCustMenuItems& Installed() { return *MenuMaster().InstalledMenu()->GetItems(); }

    // Counting from 0, n picks among items with equal captions in tree order: Отчеты with n = 0 is
    // the one under Документы, with n = 1 the one under Справочники.
    TUpgradeNode* NewItem(const QString& caption, int n = 0) { return Root(wb->NewTree(), caption, n); }
    TUpgradeNode* CurItem(const QString& caption, int n = 0) { return Root(wb->CurTree(), caption, n); }

    QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString rightsPath;
};

TEST_F(MenuMasterTest, TreeLinesAndTheirTexts)
{
    OpenMenus();
    EXPECT_EQ(StoredShape(), InstalledShape);
    // Every item but separators, each once, whatever its depth.
    EXPECT_EQ(wb->NewTree().RootCount(), 12);
    TUpgradeNode* fresh = NewItem(QStringLiteral("Новый"));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->Count(), 12);
    EXPECT_EQ(fresh->Child(11)->Text(), QStringLiteral("Предыдущий пункт меню"));
    EXPECT_EQ(wb->GetPrimaryValue(fresh->Child(3)), QStringLiteral("Пункт - Новый"));
    EXPECT_EQ(wb->GetSecondaryValue(fresh), QStringLiteral("Тип объекта - табличная форма NEWF\nРодитель - Документы"));

    struct Case {
        QString item;
        int n;
        int line;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Новый"), 0, 0, QStringLiteral("Новый")},
        {QStringLiteral("Новый"), 0, 1, QStringLiteral("Документы")},
        {QStringLiteral("Баланс"), 0, 1, QStringLiteral("Документы\\Отчеты")},
        {QStringLiteral("Документы"), 0, 1, QStringLiteral("Нет")},
        {QStringLiteral("Новый"), 0, 2, QString()},
        {QStringLiteral("Новый"), 0, 3, QStringLiteral("Нет")},
        {QStringLiteral("Новый"), 0, 4, QStringLiteral("Нет")},
        {QStringLiteral("Новый"), 0, 5, QStringLiteral("Нет")},
        {QStringLiteral("Документы"), 0, 5, QStringLiteral("Да")},
        {QStringLiteral("Новый"), 0, 6, QStringLiteral("Тип объекта - табличная форма NEWF")},
        {QStringLiteral("Документы"), 0, 6, QStringLiteral("нет действий")},
        {QStringLiteral("Новый"), 0, 7, QStringLiteral("Нет кнопки")},
        {QStringLiteral("Новый"), 0, 8, QStringLiteral("0")},
        {QStringLiteral("Новый"), 0, 10, QStringLiteral("CRC = 0")},
        {QStringLiteral("Новый"), 0, 11, QStringLiteral("Счета")},
        {QStringLiteral("Счета"), 0, 11, QStringLiteral("Отчеты")},  // the separator is skipped
        {QStringLiteral("Отчеты"), 0, 11, QStringLiteral("<Нет>")},
    };
    for (const Case& c : cases) {
        TUpgradeNode* node = NewItem(c.item, c.n);
        ASSERT_TRUE(node) << c.item.toStdString();
        EXPECT_EQ(wb->GetSecondaryValue(node->Child(c.line)), c.expected) << c.item.toStdString() << " " << c.line;
    }
    // The two "Отчеты" pair each with its own counterpart by their parents.
    EXPECT_EQ(NewItem(QStringLiteral("Отчеты"), 0)->State(), nsDiff);  // its previous item differs
    // The pair under Справочники comes first among its siblings on both sides, so nothing differs.
    EXPECT_EQ(NewItem(QStringLiteral("Отчеты"), 1)->State(), nsNone);
    EXPECT_EQ(NewItem(QStringLiteral("Новый"))->State(), nsNew);
    // In the tree of the installed version the same state marks an item that the new release does
    // not have.
    EXPECT_EQ(CurItem(QStringLiteral("Старый"))->State(), nsNew);
    // Same action, other caption: paired, only "Заголовок" differs.
    TUpgradeNode* exitNode = NewItem(QStringLiteral("Выход из программы"));
    EXPECT_EQ(exitNode->State(), nsDiff);
    EXPECT_EQ(exitNode->Child(0)->State(), nsDiff);
    EXPECT_EQ(exitNode->Child(6)->State(), nsNone);
}

TEST_F(MenuMasterTest, RightsLineReadsWithoutCreating)
{
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    rightsPath = dir.filePath(QStringLiteral("cur/useraccs.dat"));
    // The part name is built from the file name alone, in capitals, without folder or extension:
    // ADMIN.DAT and C:\cfg\admin.dat lead to the same part.
    EXPECT_EQ(MenuRightsPartName(newPath), QStringLiteral("MNUUSERADMIN"));
    EXPECT_EQ(MenuRightsPartName(QStringLiteral("C:\\cfg\\admin.dat")), QStringLiteral("MNUUSERADMIN"));
    OpenMenus(true);
    // An empty rights file: nothing is created by looking.
    WriteRights({});
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(rightsPath, false, QString(), 0));
        // WriteRights creates the menu part even for an empty list, so it is deleted here to get a
        // file that has none.
        base.DeletePart(-1, QStringLiteral("MNUUSERADMIN"));
        base.Close();
    }
    PrepareKind(Menu, rightsPath);
    TUpgradeNode* fresh = NewItem(QStringLiteral("Новый"));
    ASSERT_EQ(fresh->Count(), 13);
    EXPECT_EQ(wb->GetSecondaryValue(fresh->Child(12)), QStringLiteral("<Не назначены>"));
    // Starts as true, so the check below passes only if RightsCodes really found the part missing.
    bool menuPart = true;
    RightsCodes(&menuPart);
    EXPECT_FALSE(menuPart);

    WriteRights({QStringLiteral("N"), QStringLiteral("a1")});
    PrepareKind(Menu, rightsPath);
    // Rights are looked up by the item's own code. The new Новый has N and the installed Счета has
    // a1, but the new Счета has the code A, which is not in the file, so the two rights lines of
    // Счета differ.
    EXPECT_EQ(wb->GetSecondaryValue(NewItem(QStringLiteral("Новый"))->Child(12)), QStringLiteral("N"));
    EXPECT_EQ(wb->GetSecondaryValue(CurItem(QStringLiteral("Счета"))->Child(12)), QStringLiteral("a1"));
    EXPECT_EQ(wb->GetSecondaryValue(NewItem(QStringLiteral("Счета"))->Child(12)), QStringLiteral("<Не назначены>"));
    EXPECT_EQ(NewItem(QStringLiteral("Счета"))->Child(12)->State(), nsDiff);
}

TEST_F(MenuMasterTest, RightsMoveThroughMemoryAndTheSourceGoesLast)
{
    rightsPath = dir.filePath(QStringLiteral("useraccs.dat"));
    WriteRights({QStringLiteral("OLD"), QStringLiteral("KEEP")});
    TConfigBaseFile store;
    ASSERT_TRUE(store.Open(rightsPath, false, QString(), 0));
    // Renames the rights in effect: everything under the part OLD must end up under NEW.
    MoveMenuItemRights(store, QStringLiteral("MNUUSERADMIN"), QStringLiteral("OLD"), QStringLiteral("NEW"));
    // There is no part NONE, so nothing may be moved and no empty part X may appear, as the list
    // of codes below confirms.
    MoveMenuItemRights(store, QStringLiteral("MNUUSERADMIN"), QStringLiteral("NONE"), QStringLiteral("X"));
    // Closed before the file is opened again for checking.
    store.Close();
    EXPECT_EQ(RightsCodes(), QStringList({QStringLiteral("KEEP"), QStringLiteral("NEW")}));
    TConfigBase base;
    ASSERT_TRUE(base.Open(rightsPath, false, QString(), 0));
    const int menu = base.OpenPart(-1, QStringLiteral("MNUUSERADMIN"), false);
    const int part = base.OpenPart(menu, QStringLiteral("NEW"), false);
    const int coll = base.OpenCollection(part, QStringLiteral("USER1"), false);
    QString value;
    EXPECT_TRUE(base.ReadString(coll, 1, value));
    // The text still says OLD, which shows that the contents were carried over and not made afresh
    // for NEW.
    EXPECT_EQ(value, QStringLiteral("права OLD"));
    // A relative name, so this looks in the current folder: the move must leave no such file
    // behind.
    EXPECT_FALSE(QFile::exists(QStringLiteral("uapart.tmp")));
}

// Every add, replace and delete, each on a fresh pair of files, read back.
TEST_F(MenuMasterTest, CommandsAtEveryLevel)
{
    struct Case {
        const char* what;
        std::function<void(MenuMasterTest&)> command;
        QString shape;                   // the installed file afterwards
        std::vector<QString> messages;   // message boxes shown
    };
    const QString unchanged = InstalledShape;
    const std::vector<Case> cases = {
        {"add after the common predecessor",
         [](MenuMasterTest& t) { ASSERT_TRUE(t.wb->AddNode(t.NewItem(QStringLiteral("Новый")), true, true)); },
         QStringLiteral("Документы[Счета,Новый,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход"),
         {}},
        {"add with its new parent first",
         [](MenuMasterTest& t) { ASSERT_TRUE(t.wb->AddNode(t.NewItem(QStringLiteral("Пункт")), true, true)); },
         QStringLiteral("Документы[Счета,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Сервис[Новое "
                        "меню[Пункт],-],Выход"),
         {}},
        {"replace the caption line",
         [](MenuMasterTest& t) {
             ASSERT_TRUE(t.wb->ReplaceNode(t.NewItem(QStringLiteral("Выход из программы"))->Child(0), true, true));
             // The node in the installed tree is found by its new caption, so the tree was updated
             // along with the file.
             EXPECT_TRUE(t.CurItem(QStringLiteral("Выход из программы")));
         },
         QStringLiteral("Документы[Счета,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход из "
                        "программы"),
         {}},
        {"replace a whole item",
         [](MenuMasterTest& t) {
             ASSERT_TRUE(t.wb->ReplaceNode(t.NewItem(QStringLiteral("Выход из программы")), true, true));
             // A whole replacement takes over the properties but keeps the installed code: x1
             // stays and does not become X.
             EXPECT_EQ(t.Installed().GetItem(3)->Code, QStringLiteral("x1"));
         },
         QStringLiteral("Документы[Счета,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход из "
                        "программы"),
         {}},
        {"replace the previous item",
         [](MenuMasterTest& t) { ASSERT_TRUE(t.wb->ReplaceNode(t.NewItem(QStringLiteral("Счета"))->Child(11), true, true)); },
         QStringLiteral("Документы[Отчеты[Баланс],Счета,Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход"), {}},
        {"a parent is not replaced whole",
         [](MenuMasterTest& t) {
             // The refusal is seen from the message box and the unchanged shape, so the result of
             // the call is not looked at.
             t.wb->ReplaceNode(t.NewItem(QStringLiteral("Документы")), true, true);
             EXPECT_EQ(t.CurItem(QStringLiteral("Документы"))->Count(), 12);
         },
         unchanged,
         {QStringLiteral("Родительский пункт меню не может быть заменен.\nВозможна только построчная замена свойств "
                         "родительского пункта меню.")}},
        {"the submenu line is refused",
         [](MenuMasterTest& t) {
             // Called on the data of the two lines directly. Whether an item has subitems follows
             // from the menu structure, so this line cannot be copied.
             t.wb->ReplaceNodeData(t.NewItem(QStringLiteral("Счета"))->Child(5), t.CurItem(QStringLiteral("Счета"))->Child(5),
                                   true, false);
         },
         unchanged, {QStringLiteral("Свойство не подлежит прямому изменению")}},
        {"an unknown line",
         [](MenuMasterTest& t) {
             // Past "Права доступа", the last line there may be.
             for (int k = 0; k < 2; ++k) {
                 // Without rights the lines end at index 11. The first added line takes index 12,
                 // where the rights would be, and the second takes 13, which stands for no
                 // property.
                 AddChildNode(t.NewItem(QStringLiteral("Счета")), QStringLiteral("?"));
                 AddChildNode(t.CurItem(QStringLiteral("Счета")), QStringLiteral("?"));
             }
             t.wb->ReplaceNodeData(t.NewItem(QStringLiteral("Счета"))->LastChild(),
                                   t.CurItem(QStringLiteral("Счета"))->LastChild(), true, false);
         },
         unchanged, {QStringLiteral("Нет свойства пункта меню")}},
        {"delete a leaf",
         [](MenuMasterTest& t) { ASSERT_TRUE(t.wb->DeleteNode(t.CurItem(QStringLiteral("Старый")))); },
         QStringLiteral("Документы[Счета,Отчеты[Баланс]],Справочники[Отчеты[Клиенты]],Сервис[-],Выход"), {}},
        {"delete a parent of separators only",
         [](MenuMasterTest& t) { ASSERT_TRUE(t.wb->DeleteNode(t.CurItem(QStringLiteral("Сервис")))); },
         QStringLiteral("Документы[Счета,Отчеты[Баланс],Старый],Справочники[Отчеты[Клиенты]],Выход"), {}},
        {"a parent with real subitems is refused",
         [](MenuMasterTest& t) { EXPECT_FALSE(t.wb->DeleteNode(t.CurItem(QStringLiteral("Документы")))); },
         unchanged,
         {QStringLiteral("Удаление данного пункта меню невозможно,\nт.к. данный пункт меню является родительским.\nДля "
                         "удаления выбранного пункта меню необходимо\nудалить все вызываемые из него пункты меню.")}},
    };
    for (const Case& c : cases) {
        OpenMenus();
        // Cleared after opening, so only the messages of the command itself are compared.
        boxes.clear();
        c.command(*this);
        // The file and the menu in memory are checked apart, because a command could change one
        // and miss the other.
        EXPECT_EQ(StoredShape(), c.shape) << c.what;
        EXPECT_EQ(MenuShape(Installed()), c.shape) << c.what;
        EXPECT_EQ(boxes, c.messages) << c.what;
    }
}

TEST_F(MenuMasterTest, AnAddedItemGetsANewCodeAndItsRightsFollow)
{
    OpenMenus(true);
    // Without an open rights store the checks below would fail for an unrelated reason, so the
    // test stops here and shows the last message.
    ASSERT_TRUE(MenuMaster().RightsStore()) << (boxes.empty() ? std::string() : boxes.back().toStdString());
    ASSERT_TRUE(wb->AddNode(NewItem(QStringLiteral("Новый")), true, true));
    // Документы is the first item, and the added one stands second in it, after Счета.
    const TCustMenuItem* added = Installed().GetItem(0)->SubItems->GetItem(1);
    ASSERT_EQ(added->Caption, QStringLiteral("Новый"));
    // The code of the release is not taken over; the added item gets one of its own, known only
    // after the command.
    EXPECT_NE(added->Code, QStringLiteral("N"));
    EXPECT_EQ(added->Code.size(), 36);
    // The rights of N are now found under the new code, while X and a1 are untouched. The list is
    // sorted because the place of a generated code cannot be known beforehand.
    QStringList afterAdd{QStringLiteral("X"), QStringLiteral("a1"), added->Code};
    afterAdd.sort();
    EXPECT_EQ(RightsCodes(), afterAdd);
    EXPECT_EQ(ReadMenu(curPath)->GetItems()->FindByCode(added->Code)->Caption, QStringLiteral("Новый"));
    // The rights now stand under another code than the new item's.
    TUpgradeNode* fresh = NewItem(QStringLiteral("Новый"));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fresh->Child(i)->State(), nsNone) << i;
    EXPECT_EQ(wb->GetSecondaryValue(CurItem(QStringLiteral("Новый"))->Child(12)), added->Code);
    // The item of the new release still has the code N, and nothing is left under N in the rights
    // file.
    EXPECT_EQ(wb->GetSecondaryValue(fresh->Child(12)), QStringLiteral("<Не назначены>"));

    // A whole replacement carries the new item's rights to the installed code.
    ASSERT_TRUE(wb->ReplaceNode(NewItem(QStringLiteral("Выход из программы")), true, true));
    // The rights of X have moved to x1, the code that the installed item kept.
    QStringList expected{QStringLiteral("a1"), added->Code, QStringLiteral("x1")};
    expected.sort();
    EXPECT_EQ(RightsCodes(), expected);
}

// A re-parented item keeps its subitems, and the nodes that show them stay valid.
TEST_F(MenuMasterTest, MovedItemKeepsItsSubitems)
{
    OpenMenus();
    TUpgradeNode* reports = NewItem(QStringLiteral("Отчеты"), 0);
    TUpgradeNode* curReports = wb->FindCorrespondingNode(wb->TreeOf(true), reports);
    ASSERT_TRUE(curReports);
    // Remembered to compare the address after the move: the same object has to be reused, since
    // the nodes of its subitems hold pointers into it.
    TCustMenuItem* item = curReports->Data().As<TCustMenuItem>();
    wb->ReplaceNodeData(reports->Child(1), curReports->Child(1), true, false);
    EXPECT_EQ(curReports->Data(), item);
    EXPECT_EQ(StoredShape(), QStringLiteral("Документы[Отчеты[Баланс],Счета,Старый],Справочники[Отчеты[Клиенты]],Сервис[-],Выход"));
    TUpgradeNode* balance = CurItem(QStringLiteral("Баланс"));
    auto* b = balance->Data().As<TCustMenuItem>();
    // The node of Баланс must point to the very item that now sits in the installed menu, not to a
    // copy or a deleted one.
    EXPECT_EQ(Installed().FindByCode(QStringLiteral("b1")), b);
    EXPECT_EQ(wb->GetSecondaryValue(balance->Child(1)), QStringLiteral("Документы\\Отчеты"));
}

// A save that fails leaves the installed menu in memory, the tree and the file as they were.
TEST_F(MenuMasterTest, FailedSaveChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(MenuMasterTest&)> command;
    };
    // The lambdas drop the results, because the same command is run twice: first it has to throw,
    // then it has to succeed. The cases cover adding, replacing whole, replacing one line, moving
    // and deleting.
    const std::vector<Case> cases = {
        {"add", [](MenuMasterTest& t) { t.wb->AddNode(t.NewItem(QStringLiteral("Новый")), true, true); }},
        {"whole", [](MenuMasterTest& t) { t.wb->ReplaceNode(t.NewItem(QStringLiteral("Выход из программы")), true, true); }},
        {"caption", [](MenuMasterTest& t) {
             t.wb->ReplaceNode(t.NewItem(QStringLiteral("Выход из программы"))->Child(0), true, true);
         }},
        {"previous", [](MenuMasterTest& t) { t.wb->ReplaceNode(t.NewItem(QStringLiteral("Счета"))->Child(11), true, true); }},
        {"delete", [](MenuMasterTest& t) { t.wb->DeleteNode(t.CurItem(QStringLiteral("Старый"))); }},
    };
    for (const Case& c : cases) {
        OpenMenus();
        const QByteArray before = FileBytes(curPath);
        const QString aside = curPath + QStringLiteral(".aside");
        const int roots = wb->CurTree().RootCount();
        // With the installed file out of the way the save cannot succeed, while the menu stays
        // open in memory.
        ASSERT_TRUE(QFile::rename(curPath, aside));
        EXPECT_ANY_THROW(c.command(*this)) << c.what;
        // The file returns under its own name before the checks, which read its bytes.
        ASSERT_TRUE(QFile::rename(aside, curPath));
        // The command had to change the menu before saving it, or prepare the change, so memory,
        // captions and tree nodes are each checked for leftovers.
        EXPECT_EQ(MenuShape(Installed()), InstalledShape) << c.what;
        EXPECT_EQ(Installed().GetItem(3)->Caption, QStringLiteral("Выход")) << c.what;
        EXPECT_EQ(wb->CurTree().RootCount(), roots) << c.what;
        EXPECT_TRUE(CurItem(QStringLiteral("Выход"))) << c.what;
        EXPECT_EQ(FileBytes(curPath), before) << c.what;
        // Once the file is back, the same command goes through.
        EXPECT_NO_THROW(c.command(*this)) << c.what;
        // Different bytes prove that the command does change this file, so the equality above was
        // not met by chance.
        EXPECT_NE(FileBytes(curPath), before) << c.what;
    }
}

TEST_F(MenuMasterTest, UnopenableInstalledMenuEndsTheRunAndWritesNothing)
{
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/ADMIN.DAT"));
    WriteMenu(newPath, NewMenuRows());
    WriteTypes(curPath, {});  // a DAT file of another kind
    const QByteArray before = FileBytes(curPath);
    wb = std::make_unique<TWorkbench>(Menu);
    // Set up by hand up to LoadVersions, because here the loading itself is expected to fail and
    // its result is checked.
    wb->SetVersionPaths(newPath, curPath);
    wb->SetConfigurationMasterFile(QStringLiteral("ADMIN.DAT"));
    EXPECT_FALSE(wb->LoadVersions());
    // Has to stop the test when there is no message, since back() of an empty vector is undefined.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("Не удалось обновить мастер \"ADMIN.DAT\"."));
    EXPECT_EQ(FileBytes(curPath), before);
}

TEST_F(MenuMasterTest, MenuFilesOfOtherNamesAskBeforeGoingOnWithoutRights)
{
    newPath = dir.filePath(QStringLiteral("new/ADMIN.DAT"));
    // The rights part is named after the menu file, so these two names do not lead to the same
    // part.
    curPath = dir.filePath(QStringLiteral("cur/menu2.dat"));
    rightsPath = dir.filePath(QStringLiteral("cur/useraccs.dat"));
    WriteMenu(newPath, NewMenuRows());
    WriteMenu(curPath, CurMenuRows());
    WriteRights({QStringLiteral("N")});
    // No answer is queued for the question, and the run goes on without rights.
    PrepareKind(Menu, rightsPath);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("Обновление прав доступа невозможно.\nНе совпадают имена обновляемых файлов "
                                           "меню.\nНовая версия: ADMIN.DAT\nОбновляемая версия: menu2.dat\n\n"
                                           "Продолжить обновление без учета прав доступа?"));
    EXPECT_EQ(MenuMaster().RightsStore(), nullptr);
    // The rights line is still shown, but the rights of N in the file are left out of account
    // because no store is open.
    EXPECT_EQ(wb->GetSecondaryValue(NewItem(QStringLiteral("Новый"))->Child(12)), QStringLiteral("<Не назначены>"));
    // Opening the store again asks the same question, and No ends the run with EAbort.
    answers.push_back(IDNO);
    EXPECT_THROW(MenuMaster().OpenRightsStore(*wb), EAbort);
}

// A system procedure's action is named by the menu administration's list.
TEST(MenuItemActionText, SystemProceduresAreNamed)
{
    struct Case {
        int32_t procedure;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("нет действий")},
        {1, QStringLiteral("Тип объекта - системная процедура Администратор меню")},
        {MaxSystemProcedure + 1, QStringLiteral("Тип объекта - системная процедура ")},
    };
    // Procedure 0 means that none is set, and as the item has no other action the text is "нет
    // действий". One past MaxSystemProcedure has no name in the list: the text keeps its beginning
    // and ends after the space, without an error.
    for (const Case& c : cases) {
        TCustMenuItem item;
        item.SystemProcedure = c.procedure;
        EXPECT_EQ(MenuItemActionText(item), c.expected) << c.procedure;
    }
}
