// DAT files of a configuration kept in the database tables (an embedded
// Firebird database), and the master file chosen inside a configuration.
#include "../database/DatPathTestUtil.h"
#include "FileHashes.h"
#include "Screenshots.h"
#include "../commonwin/WindowTestUtils.h"

#include "workbench/MasterFromCfg.h"
#include "workbench/ToolServices.h"
#include "workbench/DatPathServices.h"
#include "platform/FbTestDatabase.h"
#include "commonwin/ValListForm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

// Checks how DAT files are found through a configuration and which of them may serve as master. In
// the first test, rows of two Firebird tables become registered base paths, which are caught in
// string lists and then looked up by file name. The master tests lay out an installed
// configuration on disk, where the cfg names an ini and the ini names the DAT files, and pass
// queries to the check, listing and chooser functions. Those calls also put the queried
// configuration into use, so later expectations read state left by earlier calls.
class DatabaseDatFilesTest : public DatPathFixture {};

TEST_F(DatabaseDatFilesTest, RowsOfTheConfigurationAreRegisteredAsDatabaseBases)
{
    TFbTestDatabase fb(QStringLiteral("CFGDB"));
    fb.Exec("create table CFG_CONFIGURATION (ID integer not null primary key, NAME varchar(60))");
    fb.Exec("create table CFG_CONFIGDATA (ID integer not null, METADATA_ID integer not null, NAME varchar(60))");
    // The rows go in under one transaction, committed before registration, because Firebird hides
    // uncommitted rows from other transactions.
    fb.Db->StartTransaction();
    fb.Exec("insert into CFG_CONFIGURATION values (1, 'Основная')");
    fb.Exec("insert into CFG_CONFIGURATION values (2, 'Другая')");
    fb.Exec("insert into CFG_CONFIGDATA values (1, 10, 'TBLMAN.DAT')");
    fb.Exec("insert into CFG_CONFIGDATA values (1, 11, 'admin.dat')");
    fb.Exec("insert into CFG_CONFIGDATA values (2, 12, 'TFMAN.DAT')");
    fb.Db->Commit();

    SetDatFolder(Path("c/"));
    WriteText("c/x.cfg", "[DATPATH]\r\nDB1=p.ini\r\n");
    WriteText("c/p.ini", "[NAME]\r\n");
    DatPathLogon().CfgFile = "x.cfg";
    MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
    QStringList tbl, tf, menu;
    // The catchers must stand before RegisterDatabaseDatFiles runs, since the lists fill during
    // that call. They hold the lists declared above them, which therefore outlive them.
    TCatchFiles<TTblMan> tblCatch(tbl);
    TCatchFiles<TTfMan> tfCatch(tf);
    TCatchMenuFiles menuCatch(menu);

    RegisterDatabaseDatFiles(1, fb.Db.get());
    // A registered base reads "~", the database alias, ":", the configuration's NAME, a backslash
    // and the row's NAME. Row (1, 10, 'TBLMAN.DAT') with configuration 1 gives
    // "~CFGDB:Основная\TBLMAN.DAT"; the "=0" belongs to the caught list only and is absent from
    // the looked-up path.
    EXPECT_EQ(tbl, QStringList({"~CFGDB:Основная\\TBLMAN.DAT=0"}));
    EXPECT_TRUE(tf.isEmpty());
    EXPECT_EQ(menu, QStringList({"~CFGDB:Основная\\admin.dat=0"}));
    EXPECT_EQ(LookupDatFilePath("TBLMAN.DAT"), QStringLiteral("~CFGDB:Основная\\TBLMAN.DAT"));
    // The lookup ignores letter case but returns the name as the row spells it, here "admin.dat".
    EXPECT_EQ(LookupDatFilePath("ADMIN.DAT"), QStringLiteral("~CFGDB:Основная\\admin.dat"));
    // TFMAN.DAT belongs to configuration 2, so registering configuration 1 must leave it unknown.
    EXPECT_EQ(LookupDatFilePath("TFMAN.DAT"), QString());
}

// --- master file inside a configuration ------------------------------------

class MasterFileTest : public DatPathFixture {
protected:
    void SetUp() override
    {
        DatPathFixture::SetUp();
        RegisterDatPathServices();
        WriteText("Inst/Main.cfg", "[DATPATH]\r\nDB1=paths.ini\r\n");
        // The [PATH] values differ on purpose from the files made below: other letter case,
        // backslashes, an entry that is only a folder (ADMIN.DAT) and one whose file is never
        // created (gone.dat). [NAME] supplies the descriptions shown beside the candidates.
        WriteText("Inst/paths.ini",
                  "[NAME]\r\nTBLMAN.DAT=Таблицы\r\nTFMAN.DAT=Формы\r\nADMIN.DAT=Меню\r\nQUERIES.DAT=Запросы\r\n"
                  "[PATH]\r\nTBLMAN.DAT=dat\\Sys_Tbl.dat\r\nTFMAN.DAT=DAT\\user_tf.dat\r\nADMIN.DAT=dat\\\r\n"
                  "QUERIES.DAT=dat\\gone.dat\r\n");
        MakeDat("Inst/dat/sys_tbl.dat", "TB", 40);
        MakeDat("Inst/dat/USER_TF.DAT", "TF", 50);
        MakeDat("Inst/dat/acc.dat", "ME", 50);
        MakeDat("new/tblman.dat", "TB", 0);
        MakeDat("new/tfman.dat", "TF", 0);
        MakeDat("new/ACC.DAT", "ME", 0);
        MakeDat("new/untyped.dat", "", 0);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, while the base fixture is still up.
        ReleaseDatPathServices();
        DatPathFixture::TearDown();
    }
    // Describes a new file checked against the installed Main.cfg. FileType 1 makes the master be
    // sought in a configuration, while 0 turns the search off, as the tests below show. The
    // priority 50 comes back later from GetUserPriority.
    TMasterFileQuery Query(MasterKind kind, const QString& newFile) const
    {
        TMasterFileQuery q;
        q.FileType = 1;
        q.Kind = kind;
        q.NewPath = Path("new/" + newFile);
        q.InstalledPath = Path("Inst/Main.cfg");
        q.CurrentPriority = 50;
        return q;
    }
};

TEST_F(MasterFileTest, CheckAcceptsProposesOrRefusesNames)
{
    const TMasterFileQuery tbl = Query(Tbl, "tblman.dat");
    // An empty "want" means that no master results, which is still a quiet outcome: none of these
    // cases may raise a message, not even the strict one with an untyped new file.
    struct Case {
        TMasterFileQuery query;
        const char* name;
        bool strict;
        const char* want;
    } cases[] = {
        {tbl, "sys_tbl.dat", true, "sys_tbl.dat"},         // other letter case is taken as typed
        {tbl, "", false, "SYS_TBL.DAT"},                   // lenient: the first candidate
        {tbl, "nothing.dat", false, "SYS_TBL.DAT"},
        {Query(Tf, "tfman.dat"), "x", false, ""},          // only a "USER_" file of that type
        {Query(Tbl, "untyped.dat"), "sys_tbl.dat", true, ""},  // a new file without type code
        {Query(Tbl, "absent.dat"), "sys_tbl.dat", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckMasterFile(c.query, QString::fromUtf8(c.name), c.strict), QString::fromUtf8(c.want))
            << c.name;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // Strict with a typed new file and an unknown name is the refusal: one message, then EAbort.
    // The same name without strict gave the first candidate above.
    EXPECT_THROW(CheckMasterFile(tbl, QStringLiteral("nothing.dat"), true), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("В обновляемой версии не найден мастер \"nothing.dat\"."));

    // An installed version that is no configuration: missing is not called
    // a wrong kind of file.
    QDir().mkpath(Path("Inst/Folder.cfg"));
    const struct {
        QString installed;
        QString message;
    } notCfg[] = {
        {Path("Inst/Absent.cfg"), "Не найден файл " + Path("Inst/Absent.cfg") + " (cfg-файл обновляемой версии)."},
        {Path("Inst/Folder.cfg"), "Файл " + Path("Inst/Folder.cfg") + " не является cfg-файлом: это папка."},
        {Path("new/tblman.dat"), "Файл " + Path("new/tblman.dat") + " не является cfg-файлом: это dat-файл."},
    };
    // Hashes of the whole test folder, compared after each refusal to show that a failed search
    // neither creates nor alters files.
    const auto files = FileHashes(dir.path());
    // Both entry points meet the same bad cfg but report it differently: the check throws EAbort
    // and adds a second line saying why the cfg was needed, while the listing returns false with
    // the first line alone. The messages are cleared before each call, so equality with a one-item
    // list also proves that nothing was reported twice.
    for (const auto& c : notCfg) {
        messages.clear();
        TMasterFileQuery q = tbl;
        q.InstalledPath = c.installed;
        EXPECT_THROW(CheckMasterFile(q, QStringLiteral("sys_tbl.dat"), true), EAbort);
        EXPECT_EQ(messages, QStringList{c.message + "\nМастер ищется в cfg-файле обновляемой версии."});
        TMasterFileChoice choice;
        messages.clear();
        EXPECT_FALSE(ListMasterFileCandidates(q, QString(), choice));
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(FileHashes(dir.path()), files);
    }

    TMasterFileQuery datFile = tbl;
    datFile.FileType = 0;
    // With FileType 0 the name comes back untouched even under strict, although no such file
    // exists.
    EXPECT_EQ(CheckMasterFile(datFile, QStringLiteral("whatever"), true), QStringLiteral("whatever"));
    // The installed configuration is in use with the dialog's priority.
    EXPECT_EQ(GetDatFilePaths()->GetSystemPriority(), -1);
    EXPECT_EQ(GetDatFilePaths()->GetUserPriority(), 50);
    // Still the folder of Main.cfg: the refused paths, one of them under "new/", have not replaced
    // the configuration in use.
    EXPECT_EQ(DatFolder(), Path("Inst") + "/");
}

TEST_F(MasterFileTest, MenuFilesArePointedAtTheModulesMenuFile)
{
    const TMasterFileQuery menu = Query(Menu, "ACC.DAT");
    EXPECT_EQ(CheckMasterFile(menu, QStringLiteral("acc.dat"), true), QStringLiteral("acc.dat"));
    // The ini gives only the folder "dat\" for ADMIN.DAT, so the menu file's own name has to come
    // from the logon's DataFile, which the check has set.
    EXPECT_EQ(DatPathLogon().DataFile, QStringLiteral("ACC.DAT"));

    TMasterFileChoice choice;
    ASSERT_TRUE(ListMasterFileCandidates(menu, QStringLiteral("Acc.dat"), choice));
    // A line is the file name, a tab and the description from [NAME]. "Acc.dat" selects row 0, so
    // the match ignores letter case.
    EXPECT_EQ(choice.Lines, QStringList({"ACC.DAT\tМеню"}));
    EXPECT_EQ(choice.Selected, 0);

    // F7 shows the lines in the program's value-list window; OK takes the
    // value, Cancel keeps the name as it was.
    OnModal<TValListChooserForm>([](TValListChooserForm* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Допустимые значения"));
        EXPECT_EQ(form->ListBox->headerItem()->text(1), QStringLiteral("Описание"));
        EXPECT_EQ(form->SelectedRow(), 0);
        SaveScreenshot(form, QStringLiteral("masterfile_chooser"));
        form->OkBtn->click();
    });
    // The name passed in is lower case and the listed one upper case, so the result tells whether
    // the value was taken from the list or kept.
    EXPECT_EQ(ChooseMasterFile(nullptr, menu, QStringLiteral("acc.dat")), QStringLiteral("ACC.DAT"));
    OnModal<TValListChooserForm>([](TValListChooserForm* form) { form->CancelBtn->click(); });
    EXPECT_EQ(ChooseMasterFile(nullptr, menu, QStringLiteral("acc.dat")), QStringLiteral("acc.dat"));

    // No candidates is still a successful listing with empty lines; false is kept for a query that
    // cannot be listed, such as FileType 0 below.
    ASSERT_TRUE(ListMasterFileCandidates(Query(Tf, "tfman.dat"), QString(), choice));
    EXPECT_TRUE(choice.Lines.isEmpty());  // "USER_" files are never offered
    TMasterFileQuery datFile = menu;
    datFile.FileType = 0;
    EXPECT_FALSE(ListMasterFileCandidates(datFile, QString(), choice));
}

TEST(MasterChooserTest, ColumnsWidenForLongNames)
{
    // Growth is the current width times the excess characters over the base count, in integer
    // arithmetic. The name column gives 100 * (15 - 10) / 10 = 50 and the description column 300 *
    // (30 - 25) / 25 = 60. With TotalWidth 37 the description base falls to 22, giving 300 * 8 /
    // 22 = 109.
    TMasterFileChoice c;
    EXPECT_EQ(MasterChooserGrowth(c, 100, 300).Section1, 0);
    c.NameWidth = 15;  // names wider than 10 characters
    c.DescWidth = 30;
    TChooserGrowth g = MasterChooserGrowth(c, 100, 300);
    EXPECT_EQ(g.Section1, 50);
    EXPECT_EQ(g.Section2, 300 * (30 - 25) / 25);
    c.TotalWidth = 37;  // more than eight candidates
    g = MasterChooserGrowth(c, 100, 300);
    EXPECT_EQ(g.Section2, 300 * (30 - 22) / 22);
}
