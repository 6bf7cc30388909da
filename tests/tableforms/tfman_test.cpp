// The table-form catalogue over several TFMAN.DAT files: merging by
// priority, what a ".cfg" hands it, lookups, the file a save goes to,
// renames, deletions, the audit texts, a file that does not open, and the
// components registered for table forms.
#include "SessionFolders.h"
#include "common/ProtocolView.h"
#include "TfManFixture.h"

#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "tableforms/TableFormServices.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Runs four pairs of files that both hold "A" through a fresh catalogue each. The description that
// wins and the file that becomes current are checked apart, because they can differ: with
// priorities 40 and 50 the text stays "из первого" while the second file is the current one.
TEST_F(TfManTest, MergeByPriority)
{
    struct Case {
        const char* name;
        int first;
        int second;
        const char* kept;
        bool protocol;
    };
    // The system priority is 40.
    const Case cases[] = {
        {"equal priorities keep the first and report both", 50, 50, "из первого", true},
        {"a system file keeps its description against a user file", 40, 50, "из первого", false},
        {"a user file above the system replaces a lower one", 45, 50, "из второго", false},
        {"a lower file after a higher one loses", 50, 45, "из первого", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse both file names, so the files of the previous case are removed before
        // new ones are made.
        QFile::remove(Path("first.dat"));
        QFile::remove(Path("second.dat"));
        const QString first = MakeTfDat("first.dat", c.first, {{"A", "из первого"}, {"ONLY1", ""}});
        const QString second = MakeTfDat("second.dat", c.second, {{"A", "из второго"}});
        TTfMan m;
        Watch(m);
        // The list belongs to the fixture and outlives the local catalogue, so a report from the
        // first case would otherwise show up in the later ones.
        shownProtocol.clear();
        m.AddDatFile(first, c.first);
        m.AddDatFile(second, c.second);
        // No load is asked for explicitly; reading the catalogue after AddDatFile is enough to
        // fill it.
        EXPECT_EQ(Aliases(m), QStringList({"A", "ONLY1"}));
        // With the flag the losing "A" is listed as well, giving three entries. The order is the
        // same in all four cases, even where the second file wins.
        EXPECT_EQ(Aliases(m, true), QStringList({"A", "ONLY1", "A"}));
        const TTfItemPtr a = m.FindItem("a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Caption, QString::fromUtf8(c.kept));
        EXPECT_EQ(a->TblAlias, "T_A");
        EXPECT_EQ(a->ScreenForm, "SF_A");
        EXPECT_TRUE(a->CanLookup);
        EXPECT_FALSE(a->New);
        if (c.protocol) {
            // The message names the later file first, then the one whose description was kept.
            EXPECT_EQ(shownProtocol,
                      QStringList{"Описание 'A' содержится одновременно в дат-файлах " + second + " и " + first});
            EXPECT_EQ(protocolCaption, "Протокол загрузки мастера табличных форм");
        } else {
            EXPECT_TRUE(shownProtocol.isEmpty());
        }
        // The comparison is strict, so on a tie such as 50 and 50 the file added first is
        // expected.
        const QString best = c.second > c.first ? second : first;
        EXPECT_EQ(m.CurrentFile(), best);
        EXPECT_EQ(m.GetItems().DefaultFile(), best);
    }
}

TEST_F(TfManTest, LookupIgnoresCaseAndAnswersTheFirst)
{
    const QString a = MakeTfDat("a.dat", 50, {{"Abc", "первый"}});
    const QString b = MakeTfDat("b.dat", 50, {{"ABC", "второй"}, {"Счета", ""}});
    man.AddDatFile(a, 50);
    man.AddDatFile(b, 50);
    // "Abc" and "ABC" stay two separate entries although both files have priority 50. Merging
    // compares aliases with their case, so no duplicate is reported, while FindItem ignores case
    // and answers the earlier one.
    EXPECT_EQ(Aliases(man), QStringList({"Abc", "ABC", "Счета"}));
    EXPECT_EQ(man.FindItem("abc")->Caption, "первый");
    // Case is ignored for Cyrillic letters too, not just for Latin ones.
    EXPECT_EQ(man.FindItem("СЧЕТА")->Alias, "Счета");
    EXPECT_EQ(man.FindItem("nothing"), nullptr);
    EXPECT_TRUE(shownProtocol.isEmpty());

    TTfInfo info;
    // A plain EXPECT_THROW would not let the code and the message be checked, hence the try block;
    // ADD_FAILURE catches the case where nothing is thrown.
    try {
        man.LoadTfInfo("nothing", info, false, false, false);
        ADD_FAILURE();
    } catch (const ETfError& e) {
        EXPECT_EQ(e.Code(), TFS_NoTfInfo);
        EXPECT_EQ(e.Message(), "Нет описания табличной формы\nс псевдонимом 'nothing'");
    }
    EXPECT_THROW(man.LoadTfInfo("", info, false, false, false), ETfError);
    man.LoadTfInfo("abc", info, false, false, false);
    // The record carries the alias as stored, not as it was asked for.
    EXPECT_EQ(info.Alias, "Abc");
    EXPECT_EQ(info.Caption, "первый");
    EXPECT_EQ(info.Item.lock(), man.FindItem("Abc"));
    EXPECT_FALSE(info.IsNew());
}

// Large catalogues are read in parts side by side: every description still
// lands in its own record, whichever file and part it came from.
TEST_F(TfManTest, ManyFormsOfSeveralFilesEachLandInTheirOwnDescription)
{
    // Builds one file whose values all derive from the alias or the index, so a mixed-up record
    // shows at once. For prefix "A" and i = 17 that is alias "A17", caption "Форма A17", field
    // "F17" and width 17.
    auto write = [&](const QString& name, const QString& prefix, int count) {
        const QString path = MakeDat(name, "TF", 50);
        TConfigBase base;
        // EXPECT is needed here because the lambda returns a value, and the ASSERT macros compile
        // just in functions returning void.
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        for (int i = 0; i < count; ++i) {
            TTfInfo info;
            info.Alias = prefix + QString::number(i);
            info.Caption = "Форма " + info.Alias;
            TTfColumn* column = info.Columns.Add();
            column->FieldName = "F" + QString::number(i);
            column->Caption = "Колонка " + info.Alias;
            column->Width = i;
            info.WriteParts(base, -1, false);
        }
        base.Close();
        return path;
    };
    man.AddDatFile(write("a.dat", "A", 700), 50);
    man.AddDatFile(write("b.dat", "B", 300), 50);

    TTfCollect& items = man.GetItems();
    ASSERT_EQ(items.Count(), 1000);
    std::vector<TTfItemPtr> loaded;
    // LoadTfInfos takes raw pointers, so this vector owns the records. Each sits behind its own
    // unique_ptr, which keeps its address valid while the vector grows.
    std::vector<std::unique_ptr<TTfInfo>> owned;
    std::vector<TTfInfo*> infos;
    for (int i = 0; i < items.Count(); ++i) {
        loaded.push_back(items.GetItem(i));
        owned.push_back(std::make_unique<TTfInfo>());
        infos.push_back(owned.back().get());
    }
    // Both lists run in parallel: infos[i] receives the description of loaded[i], and the loop
    // below relies on that pairing.
    man.LoadTfInfos(loaded, infos, true);
    for (size_t i = 0; i < loaded.size(); ++i) {
        const TTfInfo& info = *infos[i];
        const QString alias = loaded[i]->Alias;
        ASSERT_EQ(info.Alias, alias);
        EXPECT_EQ(info.Caption, "Форма " + alias);
        EXPECT_EQ(info.Item.lock(), loaded[i]);
        EXPECT_FALSE(info.RawPart.isEmpty());
        ASSERT_EQ(info.Columns.Count(), 1) << alias.toStdString();
        EXPECT_EQ(info.Columns.GetItem(0)->Caption, "Колонка " + alias);
        // Width and field name were both written from the same i, so a column put together from
        // two descriptions would fail here.
        EXPECT_EQ("F" + QString::number(info.Columns.GetItem(0)->Width), info.Columns.GetItem(0)->FieldName);
    }
}

TEST_F(TfManTest, FileThatDoesNotOpenIsReportedAndNothingIsShownAsComplete)
{
    const QString good = MakeTfDat("good.dat", 50, {{"A", ""}});
    const QString missing = Path("missing.dat");
    const QString tables = MakeDat("tables.dat", "TB", 50); // another kind of file
    for (const QString& bad : {missing, tables}) {
        SCOPED_TRACE(bad.toStdString());
        TTfMan m;
        // The readable file goes first, so its description could already have been read when the
        // second one fails.
        m.AddDatFile(good, 50);
        m.AddDatFile(bad, 50);
        try {
            m.LoadCatalog();
            ADD_FAILURE();
        } catch (const EConfigBase& e) {
            EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями табличных форм:\n" + bad);
        }
        EXPECT_FALSE(m.IsLoaded());
        // FindItem tries the load again and throws as well, instead of answering nullptr as if "A"
        // did not exist.
        EXPECT_THROW(m.FindItem("A"), EConfigBase) << "a partly read catalogue is never shown";
        // A failed load does not drop the unreadable file from the list.
        EXPECT_EQ(m.DatFiles().size(), 2u);
    }

    // A loaded catalogue stays as it was when a later load fails.
    man.AddDatFile(good, 50);
    // This lookup makes the catalogue load while the good file is still the sole one, which gives
    // the later failure something to preserve.
    ASSERT_NE(man.FindItem("A"), nullptr);
    man.AddDatFile(missing, 50);
    EXPECT_THROW(man.LoadCatalog(), EConfigBase);
    EXPECT_NE(man.FindItem("A"), nullptr);
}

TEST_F(TfManTest, SavesGoIntoTheRightFileWithTheirAuditTexts)
{
    const QString sys = MakeTfDat("sys.dat", 40, {{"SYS", "системный"}});
    const QString user = MakeTfDat("user.dat", 50, {{"B", "пользовательский"}});
    man.AddDatFile(sys, 40);
    man.AddDatFile(user, 50);

    // A description of the system file goes into the current (user) file.
    TTfInfo info;
    man.LoadTfInfo("SYS", info, false, false, false);
    info.Caption = "изменён";
    man.SaveTfInfo(info, false);
    const TTfItemPtr moved = man.FindItem("SYS");
    EXPECT_EQ(moved->DatFile, user);
    EXPECT_EQ(moved->Priority, 50);
    EXPECT_EQ(moved->Caption, "изменён");
    // The system file keeps its own part: saving wrote a second "SYS" into the user file and
    // pointed the catalogue item there.
    EXPECT_EQ(PartsOf(sys), QStringList{"SYS"});
    EXPECT_EQ(PartsOf(user), QStringList({"B", "SYS"}));

    // A rename removes the old part.
    TTfInfo b;
    man.LoadTfInfo("B", b, false, false, false);
    b.Alias = "B2";
    man.SaveTfInfo(b, false);
    // "B" is gone and "B2" stands at the end, after the "SYS" saved earlier.
    EXPECT_EQ(PartsOf(user), QStringList({"SYS", "B2"}));
    EXPECT_EQ(man.FindItem("B2"), b.Item.lock());

    // A new description.
    int saves = 0;
    // Set after the first two saves, so the counter sees just the one for "NEWF".
    man.OnSaved = [&] { ++saves; };
    // The new item has no alias yet but already carries the current file as its target; the alias
    // comes from the record on saving.
    TTfItemPtr item = man.GetItems().AddItem(QString());
    EXPECT_EQ(item->DatFile, user);
    TTfInfo fresh;
    fresh.Clear();
    fresh.Alias = "NEWF";
    fresh.Caption = "Новая";
    fresh.Item = item;
    man.SaveTfInfo(fresh, false);
    EXPECT_FALSE(item->New);
    EXPECT_EQ(item->Alias, "NEWF");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(PartsOf(user), QStringList({"SYS", "B2", "NEWF"}));

    man.DeleteTfInfo(man.FindItem("NEWF"), false);
    EXPECT_EQ(PartsOf(user), QStringList({"SYS", "B2"}));
    EXPECT_EQ(man.FindItem("NEWF"), nullptr);
    // A description never stored leaves no trace in the files or the log.
    man.DeleteTfInfo(man.GetItems().AddItem(QString()), false);

    // The rename is logged once, as a change under the new alias, with no deletion entry for "B".
    EXPECT_EQ(audit, QStringList({"Изменено описание табличной формы SYS|", "Изменено описание табличной формы B2|",
                                  "Созданно описание табличной формы NEWF|",
                                  "Удалено описание табличной формы NEWF|"}));

    // This record was neither loaded nor given an Item, so the catalogue has no entry to save it
    // under and throws.
    TTfInfo orphan;
    orphan.Alias = "ORPHAN";
    EXPECT_THROW(man.SaveTfInfo(orphan, false), ETfError);
}

// Here the test adds no files itself. They travel from main.cfg through the two ini files and
// RegisterDatFiles into the global catalogue, in the order DB1, DB2.
TEST_F(TfManTest, ConfigurationHandsItsFiles)
{
    TTestFolders folders;
    DatPathLogon() = TDatPathLogon();
    THookScope<IProtocolPresenter> silentProtocols([](const TProtocolView&, quint16, int) { return false; });
    QDir().mkpath(Path("tmp"));
    folders.Private.Root = Path("tmp");
    QDir().mkpath(Path("prog"));
    {
        TConfigBase base;
        EXPECT_TRUE(base.Create(Path("prog/PRIORITY.DAT"), 512));
        base.CloseCollection(base.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        base.Close();
    }
    SetPriorityFileFolder(Path("prog"));
    // The text is stored in code page 1251. The lambda returns nothing, which ASSERT_TRUE
    // requires; a failure leaves the lambda, not the test.
    const auto write = [&](const QString& rel, const QString& text) {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    };
    write("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\nDB2=user.ini\r\n");
    // The path is relative to the cfg folder and uses backslashes and upper case, yet the
    // catalogue is expected to list the path that MakeTfDat returned for the lower-case folder.
    write("cfg/sys.ini", "[NAME]\r\nTFMAN.DAT=Табличные формы\r\n[PATH]\r\nTFMAN.DAT=..\\SYS\\TFMAN.DAT\r\n");
    write("cfg/user.ini", "[NAME]\r\nTFMAN.DAT=Табличные формы\r\n[PATH]\r\nTFMAN.DAT=..\\USER\\TFMAN.DAT\r\n");
    QDir().mkpath(Path("sys"));
    QDir().mkpath(Path("user"));
    const QString sys = MakeTfDat("sys/TFMAN.DAT", 40, {{"A", "системная"}, {"B", "только системная"}});
    const QString user = MakeTfDat("user/TFMAN.DAT", 45, {{"A", "своя"}, {"C", "только своя"}});
    SetDatFolder(Path("cfg/"));
    DatPathLogon().CfgFile = QStringLiteral("main.cfg");

    RegisterTableFormServices();
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles());
    TTfMan& global = GlobalTfMan();
    Watch(global);
    ASSERT_EQ(global.DatFiles().size(), 2u);
    EXPECT_EQ(global.DatFiles()[0].Path, sys);
    EXPECT_EQ(global.DatFiles()[0].Priority, 40);
    EXPECT_EQ(global.DatFiles()[1].Path, user);
    EXPECT_EQ(global.DatFiles()[1].Priority, 45);
    EXPECT_EQ(global.FindItem("a")->Caption, "системная"); // at the system priority it stays
    EXPECT_EQ(global.FindItem("c")->DatFile, user);
    // Four descriptions were written, but the losing "A" is not counted, leaving A, B and C.
    EXPECT_EQ(global.GetItems().Count(), 3);
    EXPECT_TRUE(shownProtocol.isEmpty());
    ReleaseTableFormServices();
    EXPECT_EQ(TService<IDatCatalogue<TTfMan>>::Find(), nullptr);

    // The settings changed above are global to the process, so they are put back for the tests
    // that follow.
    FreeDatFilePaths();
    ReleasePrivateDir();
    SetPriorityFileFolder(QString());
    DatPathLogon() = TDatPathLogon();
}

TEST_F(TfManTest, DatFileListAndSmallHelpers)
{
    man.AddDatFile(Path("a.dat"), 50);
    man.AddDatFile(Path("A.DAT"), 40); // the same file: the higher priority stays
    man.AddDatFile(Path("b.dat"), 30);
    man.AddDatFile(Path("b.dat"), 45);
    ASSERT_EQ(man.DatFiles().size(), 2u);
    EXPECT_EQ(man.DatFiles()[0].Priority, 50);
    EXPECT_EQ(man.DatFiles()[1].Priority, 45);
    // The answer is b.dat at 45 although a.dat stands at 50, so the current file does not simply
    // follow the highest number in this list.
    EXPECT_EQ(man.CurrentFile(), Path("b.dat"));

    EXPECT_EQ(TTfMan::SubstituteKeyValue("Документ @ от @", "15"), "Документ 15 от 15");
    ShowTfManagerMessage("ZAKAZ", "Нет колонок");
    EXPECT_EQ(boxes, QStringList{"Менеджер табличных форм|Табл. форма:  ZAKAZ\nНет колонок"});

    TTfItem item;
    const QString reason = "Закрыт период";
    item.SetReadOnlyRequest(true, &reason);
    EXPECT_EQ(item.ReadOnlyReason, reason);
    // Withdrawing the request also clears the reason left by the previous call.
    item.SetReadOnlyRequest(false);
    EXPECT_EQ(item.ReadOnlyReason, "");
    item.Alias = "X";
    item.AuthorizationRequest = true;
    TTfItem copy;
    copy.Assign(item);
    EXPECT_EQ(copy.Alias, "X");
    // Assign copies the description but leaves a pending authorization request behind.
    EXPECT_FALSE(copy.AuthorizationRequest);
}

TEST(TfManComponents, FindTfCom)
{
    QObject window;
    TTfCom exact, pattern, type, noLookup, bound, boundMulti;
    exact.TfAlias = "DOC_IN";
    pattern.TfAlias = "DOC*";
    type.TblType = "SPR";
    noLookup.TfAlias = "ZZ";
    noLookup.NoLookupMode = true;
    bound.TfAlias = "BB";
    bound.Window = &window;
    boundMulti.TfAlias = "BM";
    boundMulti.Window = &window;
    boundMulti.MultiForm = true;

    // Held by pointer so that the catalogue can be destroyed while the components still live,
    // which the last check needs.
    auto man = std::make_unique<TTfMan>();
    // The order matters: "DOC*" is registered after "DOC_IN" and therefore wins for that alias.
    for (TTfCom* c : {&exact, &pattern, &type, &noLookup, &bound, &boundMulti})
        man->RegisterTfCom(c);
    EXPECT_TRUE(exact.IsRegistered());

    struct Case {
        const char* alias;
        const char* tableType;
        bool lookup;
        TTfCom* found;
    };
    // An empty table type plays no part in the match, and types compare with their case, so "spr"
    // misses "SPR". "DO" is shorter than the fixed part of "DOC*" and finds nothing.
    const Case cases[] = {
        {"DOC_IN", "", false, &pattern}, // the last registered wins, by pattern too
        {"DOCX", "", false, &pattern},
        {"DO", "", false, nullptr},
        {"X", "SPR", false, &type},
        {"", "SPR", false, &type},
        {"X", "spr", false, nullptr},
        {"ZZ", "", false, &noLookup},
        {"ZZ", "", true, nullptr},
        {"BB", "", false, nullptr}, // bound to a window and not for several
        {"BM", "", false, &boundMulti},
    };
    for (const Case& c : cases)
        EXPECT_EQ(man->FindTfCom(c.alias, c.tableType, c.lookup), c.found) << c.alias << " " << c.tableType;

    man->UnregisterTfCom(&pattern);
    EXPECT_FALSE(pattern.IsRegistered());
    // With the pattern gone the earlier exact component answers again, while "DOCX" has no match
    // left.
    EXPECT_EQ(man->FindTfCom("DOC_IN", "", false), &exact);
    EXPECT_EQ(man->FindTfCom("DOCX", "", false), nullptr);
    man->UnregisterTfCom(&pattern); // not in the list: nothing happens
    // Destroying the catalogue must release its components, so that none still counts itself as
    // registered.
    man.reset();
    EXPECT_FALSE(exact.IsRegistered());
}

} // namespace
