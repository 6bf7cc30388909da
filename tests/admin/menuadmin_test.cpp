// The menu administration over several menu files: which item of several
// files shows, submenus of two files, the order of a level, saving each
// item into its own file, the stored properties, and files that do not open
// or may not be written.
#include "admin/MenuAdminFixture.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "common/MessageBox.h"

#include <QBuffer>
#include <QFile>
#include <QDir>

namespace {

// Writes small menu files, lists them with SetMainFile() under a priority, merges them with Load()
// and compares the visible tree with the one expected, each line given as caption and priority.
// The merge keeps hidden items in the list, so that Save() can put them back into the file they
// came from. What was written is checked from outside: by the names under a branch of the file, by
// its raw bytes, or by loading it with a second TMenuAdmin that shares nothing with the first.
// Save() relies on a complete Load() before it and refuses after a failed one, which the tests
// with damaged and missing files check.
TEST_F(MenuAdminTest, OneItemShowsForItemsThatStandForOneAnother)
{
    struct Case {
        const char* Name;
        std::vector<std::pair<int, std::vector<TMenuRow>>> Files;
        QStringList Shown;
        std::vector<int> States;  // MergeState of each item in load order
    };
    // State 2 marks each item that met a counterpart, the one shown as well as the hidden one; 1
    // marks an item that met none. With separators, both "S1" get 2 and one of them hides, while
    // "S2" and "S3" keep 1 and stay, which leaves three lines. Matching them by the caption "-"
    // would have folded them all into one.
    const Case cases[] = {
        {"the higher priority wins",
         {{40, {Leaf("A40", "Заказы 40", "ORDERS")}}, {50, {Leaf("A50", "Заказы 50", "ORDERS")}}},
         {"Заказы 50(50)"},
         {2, 2}},
        {"equal priorities both stay",
         {{50, {Leaf("A1", "Заказы 1", "ORDERS")}}, {50, {Leaf("A2", "Заказы 2", "ORDERS")}}},
         {"Заказы 1(50)", "Заказы 2(50)"},
         {2, 2}},
        {"separators match by code only",
         {{45, {Leaf("S1", "-", ""), Leaf("S2", "-", "")}}, {50, {Leaf("S1", "-", ""), Leaf("S3", "-", "")}}},
         {"-(45)", "-(50)", "-(50)"},
         {2, 1, 2, 1}},
        {"items without action match by caption",
         {{45, {NoAction("N1", "Сервис"), NoAction("N2", "Справка")}}, {50, {NoAction("N3", "Сервис")}}},
         {"Справка(45)", "Сервис(50)"},
         {2, 1, 2}},
        {"another action is another item",
         {{45, {Leaf("A", "Заказы", "ORDERS")}}, {50, {Leaf("B", "Заказы", "ORDERS2")}}},
         {"Заказы(45)", "Заказы(50)"},
         {1, 1}},
        {"of three files listed from the highest only the highest shows",
         {{50, {Leaf("A50", "50", "T")}}, {45, {Leaf("A45", "45", "T")}}, {40, {Leaf("A40", "40", "T")}}},
         {"50(50)"},
         {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMenuAdmin m;
        int n = 0;
        // The files are listed in the order of the case, which need not be the order of priority:
        // the last case begins with the highest.
        for (const auto& [priority, items] : c.Files)
            m.SetMainFile(MakeMenu(QString("c/%1.dat").arg(++n), priority, items), priority);
        m.Load(false);
        QStringList shown = Dump(*m.GetItems());
        // Items of equal position keep no defined order beyond priority and caption.
        EXPECT_EQ(shown, c.Shown);
        // A copy (the menu editor's working copy, the level handed back to
        // the menu) shows the same items.
        TCustMenuItems copy;
        // Assign() has to carry the merge state along; a copy without it would show the hidden
        // items again.
        copy.Assign(*m.GetItems());
        EXPECT_EQ(Dump(copy), c.Shown) << "copied";
        std::vector<int> states;
        // ListCount() and GetListItem() also reach the items that the merge hid, in load order. In
        // the first case they give two items where the visible tree has one.
        for (int i = 0; i < m.GetItems()->ListCount(); ++i)
            states.push_back(m.GetItems()->GetListItem(i)->MergeState);
        EXPECT_EQ(states, c.States);
    }
}

TEST_F(MenuAdminTest, SubmenuOfTwoFilesShowsOnceWithTheUnionOfItsItems)
{
    const QString mid = MakeMenu("m/mid.dat", 45,
                                 {Submenu("SUB", "Документы 45", {Leaf("X", "Приход", "IN", "0"), Leaf("C", "Общий", "COMMON")})});
    const QString user = MakeMenu("m/user.dat", 50,
                                  {Submenu("SUB", "Документы 50", {Leaf("Y", "Расход", "OUT", "1"), Leaf("C2", "Общий свой", "COMMON")})});
    menu.SetMainFile(mid, 45);
    menu.SetMainFile(user, 50);
    menu.Load(false);
    // Positions 0 and 1 put "Приход" of one file before "Расход" of the other. "C" and "C2" run
    // the same action, so the one of priority 50 stands for both. The submenu takes its caption
    // from the higher file too.
    EXPECT_EQ(Dump(*menu.GetItems()), (QStringList{"Документы 50(50)", "  Приход(45)", "  Расход(50)", "  Общий свой(50)"}));
    EXPECT_EQ(menu.MainFile, user);
    const TCustMenuItem* sub = menu.GetItems()->GetItem(0);
    // A path is made of codes, not captions, each after a backslash, so it stays the same
    // whichever file gives the caption.
    EXPECT_EQ(sub->Path, "\\SUB");
    EXPECT_EQ(sub->FileName, user);
    EXPECT_EQ(sub->SubItems->GetItem(0)->Path, "\\SUB\\X");
    EXPECT_EQ(menu.GetItems()->FindByPath("\\SUB\\Y")->Caption, "Расход");
    // A path counts from the root even when the search starts at a nested level: the submenu's own
    // list finds the submenu that holds it.
    EXPECT_EQ(sub->SubItems->FindByPath("\\SUB"), sub);
    EXPECT_EQ(menu.GetItems()->FindByCode("C2")->Caption, "Общий свой");

    // Saving keeps each file's items in it, also those of a submenu that
    // shows from the other file.
    menu.Save();
    // The marker "__SUBMNU__" stands first and makes the part a submenu. "C" is hidden behind "C2"
    // and must still be written here, or saving would delete it from its file.
    EXPECT_EQ(Children(mid, "MNUADM\\SUB"), (QStringList{"__SUBMNU__", "X", "C"}));
    EXPECT_EQ(Children(user, "MNUADM\\SUB"), (QStringList{"__SUBMNU__", "Y", "C2"}));
    // A second object reads the files from disk, so the comparison cannot pass on what the first
    // one still holds in memory.
    TMenuAdmin again;
    again.SetMainFile(mid, 45);
    again.SetMainFile(user, 50);
    again.Load(false);
    EXPECT_EQ(Dump(*again.GetItems()), Dump(*menu.GetItems()));

    // Of equal priorities the earlier line gives the caption.
    const QString other = MakeMenu("m/other.dat", 50, {Submenu("SUB", "Документы другие", {})});
    TMenuAdmin equal;
    equal.SetMainFile(user, 50);
    equal.SetMainFile(other, 50);
    equal.Load(false);
    EXPECT_EQ(equal.GetItems()->GetItem(0)->Caption, "Документы 50");
    // With two files of priority 50 the one listed first stays the main file; with different
    // priorities, as above, it is the highest one.
    EXPECT_EQ(equal.MainFile, user);
}

TEST_F(MenuAdminTest, PositionsPrioritiesAndCaptionsGiveTheOrder)
{
    const QString mid = MakeMenu("o/mid.dat", 45, {Leaf("B", "бета", "TB", "1"), Leaf("Z", "зет", "TZ", "5")});
    const QString user = MakeMenu("o/user.dat", 50,
                                  {Leaf("A", "Альфа", "TA", "1"), Leaf("G", "гамма", "TG", "0"), Leaf("N", "без места", "TN")});
    menu.SetMainFile(user, 50);
    menu.SetMainFile(mid, 45);
    menu.Load(false);
    // 0, then 1 of priority 45 before 1 of 50, the item without a position
    // at the index the merge gave it, and 5 stays 5, beyond the level, last.
    EXPECT_EQ(Dump(*menu.GetItems()), (QStringList{"гамма(50)", "бета(45)", "Альфа(50)", "без места(50)", "зет(45)"}));
    // The item stands fifth, at index 4, but its stored position is not adjusted to that. The item
    // that had no position does get one from the merge.
    EXPECT_EQ(menu.GetItems()->FindByCode("Z")->Position, "5");
    EXPECT_FALSE(menu.GetItems()->FindByCode("N")->Position.isEmpty());

    // Positions are compared as numbers, so "10" comes after "9". If they are equal, the lower
    // priority goes first, then the captions decide without regard to case: "а" and "А" give 0. An
    // item without a position also gives 0, whatever the rest says, so 0 means no order between
    // the two and not that they are the same.
    const struct {
        const char* PositionA;
        int PriorityA;
        const char* CaptionA;
        const char* PositionB;
        int PriorityB;
        const char* CaptionB;
        int Expected;
    } cases[] = {
        {"1", 50, "a", "2", 40, "a", -1}, {"10", 40, "a", "9", 50, "a", 1}, {"3", 40, "b", "3", 50, "a", -1},
        {"3", 50, "Б", "3", 50, "а", 1},  {"3", 50, "а", "3", 50, "А", 0},  {"", 50, "a", "1", 40, "b", 0},
    };
    for (const auto& c : cases) {
        TCustMenuItem a;
        TCustMenuItem b;
        a.Position = c.PositionA;
        a.Priority = c.PriorityA;
        a.Caption = c.CaptionA;
        b.Position = c.PositionB;
        b.Priority = c.PriorityB;
        b.Caption = c.CaptionB;
        EXPECT_EQ(TCustMenuItems::CompareItems(a, b), c.Expected) << c.PositionA << " " << c.PositionB;
    }
}

TEST_F(MenuAdminTest, SavingWritesEachItemIntoItsOwnFileAndOnlyWritableFiles)
{
    const QString sys = MakeMenu("s/sys.dat", 40, {Leaf("A40", "Заказы", "ORDERS"), Leaf("S", "Системный", "SYS")});
    const QString mid = MakeMenu("s/mid.dat", 45, {Leaf("A45", "Заказы 45", "ORDERS")});
    const QString user = MakeMenu("s/user.dat", 50, {Leaf("A50", "Заказы 50", "ORDERS")});
    const QString high = MakeMenu("s/high.dat", 60, {Leaf("H", "Выше рабочего", "HIGH")});
    // The last file is made with priority 60 but listed with 50, and its item shows as "(50)": an
    // item takes the priority its file is listed with.
    for (const auto& [file, priority] : {std::pair{sys, 40}, {mid, 45}, {user, 50}, {high, 50}})
        menu.SetMainFile(file, priority);
    menu.Load(false);
    const QByteArray sysBefore = Bytes(sys);
    const QByteArray highBefore = Bytes(high);

    // A new item of the working file, one moved into the middle file.
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\s\\user.dat\r\n");
    // The paths read so far are dropped so that the sys.ini just written counts. It makes user.dat
    // the working file, which is where the new item gets its file name and its priority 50.
    FreeDatFilePaths();
    TCustMenuItem* added = menu.GetItems()->AddItem(QString(), true);
    added->Code = TMenuAdmin::NewItemCode();
    added->Caption = "Новый";
    added->ActionKind = makReport;
    added->ReportAlias = "REP";
    EXPECT_EQ(added->FileName, user);
    EXPECT_EQ(added->Priority, 50);
    EXPECT_EQ(added->Code.size(), 36);
    // Moving an item to another file changes its priority along with the name, here from 40 to 45.
    // Setting the name alone would leave the item at the priority of the file it came from.
    TCustMenuItem::SetFileAndPriority(menu.GetItems()->FindByCode("S"), mid);
    EXPECT_EQ(menu.GetItems()->FindByCode("S")->Priority, 45);
    menu.Save();

    // The hidden copy of the middle file stays in it; the system file and
    // the file above the working priority are not written.
    // Saving walks the level's item list, which keeps the load order: S came
    // from the system file, read before the middle one.
    EXPECT_EQ(Children(mid, "MNUADM"), (QStringList{"S", "A45"}));
    EXPECT_EQ(Children(user, "MNUADM"), (QStringList{"A50", added->Code}));
    EXPECT_EQ(Bytes(sys), sysBefore);
    EXPECT_EQ(Bytes(high), highBefore);

    // The system file was not written, so it still holds "S" beside the new copy in the middle
    // file. On loading, both run "SYS" and the copy of priority 45 wins, so the tree comes out as
    // before. The highest file is not listed this time, hence its line is taken out of the
    // expected text.
    TMenuAdmin again;
    for (const auto& [file, priority] : {std::pair{sys, 40}, {mid, 45}, {user, 50}})
        again.SetMainFile(file, priority);
    again.Load(false);
    QStringList expected = Dump(*menu.GetItems());
    expected.removeAll("Выше рабочего(50)");
    EXPECT_EQ(Dump(*again.GetItems()), expected);
    EXPECT_EQ(again.GetItems()->FindByCode(added->Code)->ReportAlias, "REP");

    // Without priorities every listed file is written.
    TMenuAdmin plain;
    plain.NoRightsSave = true;
    // With priorities off the system file loses its protection: the same file that the save above
    // left alone must now change.
    plain.UsePriorities = false;
    plain.SetMainFile(sys);
    plain.Load(false);
    plain.GetItems()->FindByCode("S")->Caption = "изменен";
    plain.Save();
    EXPECT_NE(Bytes(sys), sysBefore);
}

TEST_F(MenuAdminTest, ReadOnlyFilesAreNotWritten)
{
    const QString mid = MakeMenu("r/mid.dat", 45, {Leaf("A", "A", "TA")});
    const QString user = MakeMenu("r/user.dat", 50, {Leaf("B", "B", "TB")});
    menu.SetMainFile(mid, 45);
    menu.SetMainFile(user, 50);
    menu.Load(false);
    const QByteArray before = Bytes(mid);
    TReadOnlyFile readOnly(mid);
    // Where the file stays writable the comparison below would prove nothing, so the test is
    // skipped rather than failed.
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file cannot be made read-only here";
    // Both items are changed, so the test sees two things at once: the protected file keeps its
    // bytes and the other one still gets its new caption. No exception is expected, as a read-only
    // file is passed over.
    menu.GetItems()->FindByCode("A")->Caption = "изменен";
    menu.GetItems()->FindByCode("B")->Caption = "изменен";
    menu.Save();
    EXPECT_EQ(Bytes(mid), before);
    TMenuAdmin again;
    again.SetMainFile(user, 50);
    again.Load(false);
    EXPECT_EQ(Dump(*again.GetItems()), QStringList{"изменен(50)"});
}

// With priorities on, a working menu file that does not open (a folder in
// its place) fails the save; the other files are not written.
TEST_F(MenuAdminTest, AWorkingFileThatDoesNotOpenFailsTheSave)
{
    const QString mid = MakeMenu("f/mid.dat", 45, {Leaf("A", "Первый", "TA")});
    const QString user = MakeMenu("f/user.dat", 50, {Leaf("B", "Второй", "TB")});
    menu.SetMainFile(mid, 45);
    menu.SetMainFile(user, 50);
    menu.Load(false);
    // The failure tested here belongs to saving with priorities, so the test stops if the fixture
    // should ever turn them off.
    ASSERT_TRUE(menu.UsePriorities);
    menu.GetItems()->FindByCode("A")->Caption = "изменен";
    menu.GetItems()->FindByCode("B")->Caption = "изменен";
    const QByteArray midBefore = Bytes(mid);
    // The name still exists but now belongs to a folder, so the file is not simply missing:
    // opening it has to fail.
    ASSERT_TRUE(QFile::rename(user, user + ".aside"));
    ASSERT_TRUE(QDir().mkdir(user));
    std::vector<QString> shown;
    // Takes the place of the message box, so the save does not wait for a click, and keeps the
    // texts for the check below.
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    }};
    QString failure;
    // The save may fail in two ways: with EAbort, after the text was already shown in a box, or
    // with an exception that carries the text itself. Both end up in one string, which stays empty
    // if the save returns normally.
    try {
        menu.Save();
    } catch (const EAbort&) {
        failure = shown.empty() ? QString() : shown.back();
    } catch (const Exception& e) {
        failure = e.Message();
    }
    // The real file is put back before the checks, so a failed check does not leave the folder in
    // its place.
    QDir().rmdir(user);
    ASSERT_TRUE(QFile::rename(user + ".aside", user));
    EXPECT_TRUE(failure.contains("user.dat")) << "the save reported success: " << failure.toStdString();
    // The middle file is listed first and its item was changed, so equal bytes show that the save
    // gave up before it wrote anything.
    EXPECT_EQ(Bytes(mid), midBefore);
}

TEST_F(MenuAdminTest, BadInputChangesNoFile)
{
    const QString mid = MakeMenu("b/mid.dat", 45, {Leaf("A", "Первый", "TA")});
    const QString user = MakeMenu("b/user.dat", 50, {Leaf("B", "Второй", "TB")});
    menu.SetMainFile(mid, 45);
    menu.SetMainFile(user, 50);
    menu.Load(false);
    const QByteArray midBefore = Bytes(mid);
    const QByteArray userBefore = Bytes(user);

    // A position that is not a number.
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(user, false, QString(), 0));
        const int coll = base.OpenPath(-1, "MNUADM\\B", true, false);
        base.WriteString(coll, 301, "x");
        base.CloseCollection(coll);
        base.Close();
    }
    // Taken after the damage, because the later check asks whether the refused save left the file
    // exactly as it was then.
    const QByteArray userDamaged = Bytes(user);
    try {
        menu.Load(false);
        // FAIL() is reached just when no exception came; it leaves the test at once, so the code
        // below never runs on a load that wrongly succeeded.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid integer value");
    }
    // A failed load leaves the items of the one before in place. They look whole, yet they no
    // longer match the files, which is why LoadedCompletely() turns false and saving is refused.
    EXPECT_EQ(Dump(*menu.GetItems()), (QStringList{"Первый(45)", "Второй(50)"}));
    EXPECT_FALSE(menu.LoadedCompletely());
    try {
        menu.Save();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Меню загружено не полностью. Сохранение меню невозможно.");
    }
    EXPECT_EQ(Bytes(mid), midBefore);
    EXPECT_EQ(Bytes(user), userDamaged);

    // A file that does not exist: named; the others keep their items.
    TMenuAdmin m;
    m.NoRightsSave = true;
    m.SetMainFile(mid, 45);
    m.SetMainFile(Path("b/missing.dat"), 40);
    try {
        m.Load(false);
        FAIL();
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями пунктов меню:\n" + Path("b/missing.dat"));
    }
    // The missing file stays in the list, so the menu still counts as incomplete and the save on
    // the next line has to throw.
    EXPECT_EQ(m.Files.size(), 2);
    EXPECT_THROW(m.Save(), Exception);
    EXPECT_EQ(Bytes(mid), midBefore);

    // A menu file of another kind: the store names it.
    MakeDat("b/types.dat", "TT", 50);
    TMenuAdmin t;
    t.SetMainFile(Path("b/types.dat"), 50);
    // The text goes to the user through the message box and the exception is an EAbort without one
    // of its own, so the test looks at the recorded messages.
    EXPECT_THROW(t.Load(false), EAbort);
    EXPECT_FALSE(messages.isEmpty());

    // A part that does not start with "__SUBMNU__" is no submenu.
    const QString odd = MakeMenu("b/odd.dat", 50, {Leaf("L", "Лист", "TL")});
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(odd, false, QString(), 0));
        // The path is created down to "FIRST", so the part "ODD" begins with another name than the
        // submenu marker.
        const int coll = base.OpenPath(-1, "MNUADM\\ODD\\FIRST", true, true);
        base.CloseCollection(coll);
        base.Close();
    }
    TMenuAdmin o;
    o.SetMainFile(odd, 50);
    // Such a part is passed over without an error, and the rest of the file loads as usual.
    o.Load(false);
    EXPECT_EQ(Dump(*o.GetItems()), QStringList{"Лист(50)"});
}

TEST_F(MenuAdminTest, ActionTextsAndIdentity)
{
    const struct {
        int Kind;
        int Procedure;
        const char* Expected;
    } texts[] = {
        {makSystemProcedure, 0, "нет действий"},
        {makSystemProcedure, 16, "Тип объекта - системная процедура Менеджер типов таблиц"},
        {makTableForm, 0, "Тип объекта - табличная форма TF"},
        {makActivator, 0, "Тип объекта - активатор ACT\nпараметр - PAR"},
        {makReport, 0, "Тип объекта - отчет REP"},
        {makQuery, 0, "Тип объекта - запрос Q1"},
        {makProcedure, 0, "Тип объекта - процедура BP1"},
        {makAddIn, 0, "Тип объекта - надстройка mod.so\nфункция - Run"},
        {9, 0, "Неизвестный тип действия"},
    };
    // All fields are filled for each kind, so the text shows that the kind alone chooses which of
    // them is read.
    for (const auto& t : texts) {
        TCustMenuItem item;
        item.ActionKind = t.Kind;
        item.SystemProcedure = t.Procedure;
        item.TableFormAlias = "TF";
        item.ActivatorName = "ACT";
        item.ActivatorParam = "PAR";
        item.ReportAlias = "REP";
        item.QueryText = "Q1 [Запрос первый]";
        // A list text holds the alias before the bracketed caption. The alias is cut there and
        // trimmed, so " BP1  [Процедура]" gives "BP1"; with nothing before the bracket, as in
        // "[только]", the text inside it is taken.
        item.ProcedureText = " BP1  [Процедура]";
        item.AddInModule = "mod.so";
        item.AddInFunction = "Run";
        EXPECT_EQ(item.GetActionText(), t.Expected) << t.Kind;
    }
    EXPECT_EQ(SystemProcedureCaption(0), "<нет>");
    // A number without a caption gives an empty text, unlike 0, which has a caption of its own for
    // no procedure.
    EXPECT_EQ(SystemProcedureCaption(31), "");
    EXPECT_EQ(SystemProcedureCaption(38), "");
    EXPECT_EQ(AliasFromListText("[только]"), "только");
    EXPECT_EQ(AliasFromListText("  ALIAS  "), "ALIAS");

    TCustMenuItem a;
    a.Path = "\\M\\A";
    // The parent path is what stands before the last backslash. For an item of the top level
    // nothing is left, and the word "Нет" is returned instead of an empty text.
    EXPECT_EQ(a.GetParentPath(), "\\M");
    a.Path = "\\A";
    EXPECT_EQ(a.GetParentPath(), "Нет");
    TCustMenuItem b;
    b.Path = "\\B";
    a.Caption = "Одно";
    b.Caption = "Другое";
    // Both items stand at the top level and have no action, so the caption is all that separates
    // them. The parent is compared too: an equal caption under "\M" is still another item.
    EXPECT_FALSE(a.SameAction(b));  // no action: captions decide
    b.Caption = "Одно";
    EXPECT_TRUE(a.SameAction(b));
    b.Path = "\\M\\B";
    EXPECT_FALSE(a.SameAction(b));  // another parent
}

TEST_F(MenuAdminTest, RightsGoWithTheMenuUnlessToldOtherwise)
{
    MakeDat("u/USERACCS.DAT", "", -1);
    WriteText("cfg/sys.ini", "[NAME]\r\nUSERACCS.DAT=Пользователи\r\n[PATH]\r\nUSERACCS.DAT=..\\u\\USERACCS.DAT\r\n");
    // The rights are kept apart for each data file: with ADMIN.DAT set here they land in the
    // branch "MNUUSERadmin", which the check after the save reads.
    DatPathLogon().DataFile = "ADMIN.DAT";
    const QString user = MakeMenu("u/user.dat", 50, {Leaf("A", "A", "TA")});
    menu.SetMainFile(user, 50);
    // Turns on the saving of rights for this test, so that one Save() writes both the menu file
    // and the users file.
    menu.NoRightsSave = false;
    menu.Load(false);
    AdmUser().AddMenuAccessItem("A")->ListKind = alkWhite;
    menu.Save();
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "MNUUSERadmin"), QStringList{"A"});
    // The records in memory are dropped first, so the one counted after Load(true) must have come
    // from the users file.
    AdmUser().ClearMenuRights();
    menu.Load(true);
    EXPECT_EQ(AdmUser().MenuAccessCount(), 1);
    FreeAdmUser();
}

} // namespace
