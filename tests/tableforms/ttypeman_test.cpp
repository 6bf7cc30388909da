// The table-type catalogue over several "TBLTYPES.DAT" files: which type of
// several files is listed, reading a whole type with its buttons, saving
// into the type's own file, renames and deletions, files that may not be
// written, and files that do not open.
#include "TTypeManFixture.h"

#include "configbase/CfgRecordIO.h"
#include "tableforms/TableTypeButtons.h"
#include "tableforms/TableTypeServices.h"


namespace {

TEST_F(TTypeManTest, HigherPriorityWinsAndLettersCount)
{
    TTTypeMan man;
    ThreeFiles(man);
    EXPECT_EQ(man.DatFiles, (QStringList{sys + "=40", mid + "=45", user + "=50"}));
    EXPECT_EQ(man.DatFileName, user);
    // Reading order, a replacement moving to the end; "c" and "C" are two types.
    EXPECT_EQ(Listed(man), (QStringList{"C - [" + sys + "]", "B - [" + mid + "]", "A - [" + user + "]",
                                        "c - [" + user + "]", "D - [" + user + "]"}));
    EXPECT_EQ(man.GetItems().AllCount(), 8);
    EXPECT_EQ(Listed(man, true).size(), 8);

    struct Case {
        const char* Asked;
        const char* Description;  // null: none
        int Priority;
    };
    const Case cases[] = {
        {"a", "A свой", 50}, {"B", "B средний", 45}, {"c", "C", 40},  // the first of "C" and "c" in order
        {"d", "D", 50},      {"", nullptr, 0},       {"E", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked);
        const TTTypeItemPtr item = man.FindItem(c.Asked);
        if (!c.Description) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Info.Description, c.Description);
        EXPECT_EQ(item->Priority, c.Priority);
        EXPECT_FALSE(item->Info.IsNew);
        EXPECT_TRUE(item->Info.ToolBar.Count() == 0);  // the catalogue keeps texts only
    }
    // A file of priority 40 opens writable here: only saving knows priorities.
    EXPECT_FALSE(man.FindItem("C")->ReadOnly);
}

TEST_F(TTypeManTest, RegisteringAKnownFileKeepsTheHigherPriorityWithoutReloading)
{
    TTTypeMan man;
    ThreeFiles(man);
    man.AddDatFile(Path("d/SYS.DAT"), 60);
    EXPECT_EQ(man.DatFiles.first(), sys + "=60");
    EXPECT_EQ(man.FindItem("A")->DatFile, user);
    man.LoadCatalog();
    EXPECT_EQ(man.FindItem("A")->DatFile, sys);
}

TEST_F(TTypeManTest, WithoutFilesTheMainFileIsRead)
{
    TTTypeMan man;
    EXPECT_TRUE(man.DatFileName.endsWith("/TBLTYPES.DAT"));
    man.DatFileName = MakeTypes("d/one.dat", -1, {{"T", "один", {}}});
    EXPECT_EQ(man.FindItem("t")->Info.Description, "один");
    EXPECT_EQ(man.DatFiles, QStringList{Path("d/one.dat") + "=0"});
}

TEST_F(TTypeManTest, WholeTypeRoundTripsAndAnInheritedButtonIsStoredEmpty)
{
    const QString file = MakeTypes("d/user.dat", 50, {{"T", "тип", {}}});
    TTTypeMan man;
    man.AddDatFile(file, 50);

    TTTypeInfo info;
    man.LoadTTypeInfo("t", info);
    EXPECT_EQ(info.Item, man.FindItem("T"));
    info.Description = "новое наименование";
    info.TmplModule = "docs.so";
    info.TmplFunc = "MakeDoc";
    info.ChangedBy = "ivanov";
    info.ChangedAt = "01.02.2024 10:11:12";
    info.Texts[4] = "не хранится";
    TTfToolItem* own = info.ToolBar.Add();
    own->ButtonId = "OWN";
    own->Hint = "свой";
    own->Action = "PROC1";
    own->Glyph = QByteArray("BM-picture", 10);
    own->GlyphCount = 2;
    own->LocalMenu = true;
    own->HotKey = 116;
    TTfToolItem* inherited = info.ToolBar.Add();
    inherited->ButtonId = "INH";
    inherited->Origin = 0;
    inherited->Hint = "от типа";
    inherited->Action = "PROC2";
    inherited->DetailForm = "TF";
    inherited->Glyph = QByteArray("BM", 2);
    man.SaveTTypeInfo(info);
    EXPECT_FALSE(info.IsNew);
    EXPECT_EQ(man.FindItem("T")->Info.Description, "новое наименование");

    TTTypeMan again;
    again.AddDatFile(file, 50);
    TTTypeInfo back;
    again.LoadTTypeInfo("T", back);
    EXPECT_EQ(back.Description, "новое наименование");
    EXPECT_EQ(back.TmplModule, "docs.so");
    EXPECT_EQ(back.TmplFunc, "MakeDoc");
    EXPECT_EQ(back.ChangedBy, "ivanov");
    EXPECT_EQ(back.ChangedAt, "01.02.2024 10:11:12");
    EXPECT_TRUE(back.Texts[4].isEmpty());
    ASSERT_EQ(back.ToolBar.Count(), 2);
    const TTfToolItem* b0 = back.ToolBar.GetItem(0);
    EXPECT_EQ(b0->ButtonId, "OWN");
    EXPECT_EQ(b0->Origin, 2);
    EXPECT_EQ(b0->Hint, "свой");
    EXPECT_EQ(b0->Action, "PROC1");
    EXPECT_EQ(b0->Glyph, QByteArray("BM-picture", 10));
    EXPECT_EQ(b0->GlyphCount, 2);
    EXPECT_TRUE(b0->LocalMenu);
    EXPECT_EQ(b0->HotKey, 116);
    const TTfToolItem* b1 = back.ToolBar.GetItem(1);
    EXPECT_EQ(b1->ButtonId, "INH");
    EXPECT_EQ(b1->Origin, 0);
    EXPECT_TRUE(b1->Hint.isEmpty());
    EXPECT_TRUE(b1->Action.isEmpty());
    EXPECT_TRUE(b1->DetailForm.isEmpty());
    EXPECT_TRUE(b1->Glyph.isEmpty());
}

TEST_F(TTypeManTest, ReadingReportsWhatIsMissing)
{
    const QString file = MakeTypes("d/user.dat", 50, {{"T", "тип", {"B1"}}});
    TConfigBase base;
    ASSERT_TRUE(base.Open(file, false, QString(), 0));
    const int part = base.OpenPart(-1, "TblTypes", false);
    base.DeletePart(part, "T");  // the texts without the buttons' part
    TTTypeInfo info;
    TTfToolItem* kept = info.ToolBar.Add();
    kept->ButtonId = "KEPT";
    EXPECT_FALSE(info.Read(base, part, false, "T"));
    EXPECT_EQ(info.Description, "тип");
    EXPECT_FALSE(info.IsNew);
    EXPECT_EQ(info.ToolBar.Count(), 1);  // left as it was

    TTTypeInfo none;
    EXPECT_FALSE(none.Read(base, part, true, "NONE"));
    EXPECT_EQ(none.Name, "NONE");
    EXPECT_TRUE(none.IsNew);
    base.ClosePart(part);
    base.Close();
}

TEST_F(TTypeManTest, SaveGoesIntoTheItemsFileAndRenamesLeaveNoOldEntry)
{
    TTTypeMan man;
    ThreeFiles(man);
    const QByteArray userBefore = Bytes(user);

    TTTypeInfo info;
    man.LoadTTypeInfo("B", info);
    ASSERT_EQ(info.ToolBar.Count(), 1);
    info.Name = "B2";
    man.SaveTTypeInfo(info);
    EXPECT_EQ(Stored(mid), (QStringList{"A", "B2"}));
    EXPECT_EQ(Bytes(user), userBefore);
    EXPECT_EQ(man.FindItem("B2"), info.Item);
    EXPECT_EQ(man.FindItem("B"), nullptr);

    // Only the letter case changes: one entry stays.
    info.Name = "b2";
    man.SaveTTypeInfo(info);
    EXPECT_EQ(Stored(mid), (QStringList{"A", "b2"}));

    // A new type goes into the main file.
    const TTTypeItemPtr added = man.GetItems().AddItem(QString());
    TTTypeInfo fresh;
    man.LoadTTypeInfoFromItem(added, fresh);
    EXPECT_TRUE(fresh.IsNew);
    EXPECT_TRUE(fresh.Name.isEmpty());
    fresh.Name = "NEW";
    man.SaveTTypeInfo(fresh);
    EXPECT_EQ(added->DatFile, user);
    EXPECT_EQ(Stored(user), (QStringList{"A", "c", "D", "NEW"}));

    // A copied description marked new removes nothing.
    TTTypeInfo copy;
    man.LoadTTypeInfo("D", copy);
    copy.Name = "D_COPY";
    copy.IsNew = true;
    copy.Item = man.GetItems().AddItem(user);
    man.SaveTTypeInfo(copy);
    EXPECT_EQ(Stored(user), (QStringList{"A", "c", "D", "NEW", "D_COPY"}));

    TTTypeMan reopened;
    reopened.AddDatFile(sys, 40);
    reopened.AddDatFile(mid, 45);
    reopened.AddDatFile(user, 50);
    // The rename took B out of the middle file, so reading again shows the
    // system file's B it had shadowed; apart from that, what the catalogue shows.
    EXPECT_EQ(Listed(reopened), QStringList{"B - [" + sys + "]"} + Listed(man));
    EXPECT_EQ(reopened.FindItem("B")->Info.Description, "B системный");
    EXPECT_EQ(reopened.FindItem("d_copy")->Info.Description, "D");
}

TEST_F(TTypeManTest, DeleteShowsTheShadowedTypeAgain)
{
    TTTypeMan man;
    ThreeFiles(man);
    const QByteArray midBefore = Bytes(mid);
    man.DeleteItem(man.FindItem("A"));
    EXPECT_EQ(Stored(user), (QStringList{"c", "D"}));
    EXPECT_EQ(Bytes(mid), midBefore);
    ASSERT_NE(man.FindItem("A"), nullptr);
    EXPECT_EQ(man.FindItem("A")->Info.Description, "A средний");
    man.DeleteItem(man.FindItem("A"));
    EXPECT_EQ(man.FindItem("A")->Info.Description, "A системный");

    // A type never stored leaves the file alone.
    const QByteArray userBefore = Bytes(user);
    man.DeleteItem(man.GetItems().AddItem(QString()));
    EXPECT_EQ(Bytes(user), userBefore);
}

TEST_F(TTypeManTest, FilesThatMayNotBeWrittenAreNeverWritten)
{
    TTTypeMan man;
    ThreeFiles(man);
    const QByteArray sysBefore = Bytes(sys);
    TTTypeInfo info;
    man.LoadTTypeInfo("C", info);  // of the file of priority 40, below the writable 45
    info.Description = "изменено";
    try {
        man.SaveTTypeInfo(info);
        FAIL() << "saved";
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Невозможно записать изменения в файл " + sys + "\n Файл доступен только для чтения");
    }
    EXPECT_THROW(man.DeleteItem(man.FindItem("C")), EConfigBase);
    EXPECT_EQ(Bytes(sys), sysBefore);
    EXPECT_EQ(man.FindItem("C")->Info.Description, "C");

    // A file read-only on disk.
    const QByteArray midBefore = Bytes(mid);
    TReadOnlyFile readOnly(mid);
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file cannot be made read-only here";
    TTTypeInfo b;
    man.LoadTTypeInfo("B", b);
    b.Description = "изменено";
    EXPECT_THROW(man.SaveTTypeInfo(b), EConfigBase);
    EXPECT_EQ(Bytes(mid), midBefore);
}

TEST_F(TTypeManTest, BadInputChangesNothing)
{
    TTTypeMan man;
    ThreeFiles(man);
    try {
        TTTypeInfo info;
        man.LoadTTypeInfo("НЕТ", info);
        FAIL();
    } catch (const EXTTypeError& e) {
        EXPECT_EQ(e.Message(), "Нет описания типа таблицы с именем 'НЕТ'");
    }

    // A file that does not exist: named, and the catalogue keeps its types.
    const QString missing = Path("d/missing.dat");
    try {
        man.AddDatFile(missing, 50);
        FAIL();
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями типов таблиц:\n" + missing);
    }
    EXPECT_EQ(man.GetItems().Count(), 5);
    EXPECT_TRUE(man.DatFiles.contains(missing + "=50"));

    // A damaged file: the store names it, the load ends, nothing is written.
    TTTypeMan other;
    const QString good = MakeTypes("d/good.dat", 50, {{"G", "", {}}});
    WriteText("d/bad.dat", "not a DAT file");
    const QByteArray goodBefore = Bytes(good);
    other.AddDatFile(good, 50);
    EXPECT_THROW(other.AddDatFile(Path("d/bad.dat"), 45), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(Path("d/bad.dat")));
    EXPECT_NE(other.FindItem("G"), nullptr);
    EXPECT_EQ(Bytes(good), goodBefore);

    // A file of another kind.
    MakeDat("d/menu.dat", "ME", 50);
    TTTypeMan third;
    EXPECT_THROW(third.AddDatFile(Path("d/menu.dat"), 50), EAbort);
    EXPECT_FALSE(third.IsLoaded());
}

TEST_F(TTypeManTest, EntriesInUseOutliveReloads)
{
    TTTypeMan man;
    ThreeFiles(man);
    TTTypeInfo info;
    man.LoadTTypeInfo("D", info);
    man.LoadCatalog();
    EXPECT_EQ(man.GetItems().IndexOf(info.Item.get()), -1);
    info.Description = "после перезагрузки";
    man.SaveTTypeInfo(info);
    EXPECT_EQ(man.FindItem("D")->Info.Description, "после перезагрузки");
    EXPECT_EQ(info.Item, man.FindItem("D"));
}

TEST_F(TTypeManTest, BuiltInButtons)
{
    TTTypeMan man;
    ASSERT_EQ(man.StdButtons.Count(), 4);
    EXPECT_EQ(man.StdButtons.Key(2), "MOVE_TO");
    EXPECT_EQ(man.StdButtons.Item(2)->Hint, "В другую группу");
    EXPECT_EQ(man.StdButtons.Item(3)->BitmapName, "BM_COND_DRAW");
    EXPECT_EQ(man.StdButtons.IndexOf("memo"), 0);

}

// Table forms inherit the buttons of the program's catalogue: the buttons of
// the type that wins, nothing left of what the list held, the catalogue's
// error for an unknown type.
TEST_F(TTypeManTest, TypeButtonsComeFromTheProgramsCatalogue)
{
    RegisterTableTypeServices();
    ThreeFiles(GlobalTTypeMan());
    TTfToolBar buttons;
    buttons.Add()->ButtonId = "OLD";
    TService<ITableTypeButtons>::Get().ReadTypeButtons("b", buttons);
    ASSERT_EQ(buttons.Count(), 1);
    EXPECT_EQ(buttons.GetItem(0)->ButtonId, "X");
    EXPECT_EQ(buttons.GetItem(0)->Hint, "X hint");
    TService<ITableTypeButtons>::Get().ReadTypeButtons("A", buttons);
    EXPECT_EQ(buttons.Count(), 0);
    EXPECT_THROW(TService<ITableTypeButtons>::Get().ReadTypeButtons("NONE", buttons), EXTTypeError);
    ReleaseTableTypeServices();
    EXPECT_FALSE(TService<ITableTypeButtons>::Filled());
}

} // namespace
