// A configuration hands its query and procedure files to the program's two
// catalogues at registration, and a description read from a system file is
// saved as an override into the working file of its kind.
#include "database/DatPathTestUtil.h"

#include "procedures/BPMan.h"
#include "procedures/BPServices.h"
#include "queries/QueryMan.h"
#include "queries/QueryServices.h"

namespace {

// Sets up an installation with a system and a working copy of both the query and the procedure
// file, then checks that the configuration leads the two global catalogues to them. SetUp writes
// the ini files and DAT files first and registers the services last. A test then lets the
// catalogues load, changes a system description and reads the raw files with Caption to see which
// one was written. The catalogues are global, so SetUp must discard the query catalogue left by an
// earlier test.
class QueryServicesTest : public DatPathFixture {
protected:
    void SetUp() override
    {
        DatPathFixture::SetUp();
        // A fresh catalogue: a test before may have loaded files of its own.
        DoneQueryMan();
        WriteText("Inst/cfg/Main.cfg", "[DATPATH]\r\nDB1=Sys.ini\r\nDB2=User.ini\r\n");
        // The system path of QUERIES.DAT is a folder, to which the file name must be added, while
        // that of BP.dat names the file. Letter case differs from the folders and files made
        // below, so resolving the paths has to ignore it.
        WriteText("Inst/cfg/sys.ini",
                  "[NAME]\r\nQUERIES.DAT=Мастер запросов\r\nBP.dat=Мастер процедур\r\n"
                  "[PATH]\r\nQUERIES.DAT=..\\SYS\\\r\nBP.dat=..\\SYS\\Bp.dat\r\n");
        WriteText("Inst/cfg/user.ini",
                  "[NAME]\r\nQUERIES.DAT=Мастер запросов\r\nBP.dat=Мастер процедур\r\n"
                  "[PATH]\r\nQUERIES.DAT=..\\USER\\QUERIES.DAT\r\nBP.dat=..\\USER\\BP.DAT\r\n");
        MakeDat("Inst/sys/queries.dat", "QR", 40);
        MakeDat("Inst/sys/bp.dat", "BP", 40);
        MakeDat("Inst/user/queries.dat", "QR", 50);
        MakeDat("Inst/user/bp.dat", "BP", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(Path("Inst/sys/queries.dat"), false, QString(), 0));
            TQueryInfo q;
            q.Group = "Склад";
            q.Alias = "Остатки";
            q.Caption = "системный";
            q.SaveToBase(base);
            base.Close();
            // The same object is opened on the procedure file once the query file is closed; the
            // end of the block ends its use before the services are registered.
            ASSERT_TRUE(base.Open(Path("Inst/sys/bp.dat"), false, QString(), 0));
            TBPInfo p;
            p.Alias = "Расчет";
            p.Caption = "системная";
            p.SaveToBase(base);
        }
        MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
        SetDatFolder(Path("Inst/cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("MAIN.CFG");
        RegisterBPServices();
        RegisterQueryServices();
    }
    // Undoes SetUp in reverse: the services go before the base fixture they were registered on top
    // of.
    void TearDown() override
    {
        ReleaseQueryServices();
        ReleaseBPServices();
        DatPathFixture::TearDown();
    }

    static QString Caption(TCustomConfigBase& base, const QString& part, const QString& prop, int number)
    {
        const int coll = base.OpenPath(-1, part + "\\" + prop, true, false);
        QString value = "<none>";
        if (coll >= 0) {
            base.ReadString(coll, number, value);
            base.CloseCollection(coll);
        }
        return value;
    }
};

} // namespace

TEST_F(QueryServicesTest, RegistrationHandsBothCatalogueTheirFiles)
{
    // Files are listed in the order of DB1 and DB2, which puts the working file last, where it is
    // read first.
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles());
    EXPECT_EQ(GlobalQueryMan().DatFiles,
              QStringList({Path("Inst/sys/queries.dat") + "=40", Path("Inst/user/queries.dat") + "=50"}));
    EXPECT_EQ(QueryDatFolder(), Path("Inst/user") + "/");
    EXPECT_EQ(GlobalBPMan().DatFiles, QStringList({Path("Inst/sys/bp.dat") + "=40", Path("Inst/user/bp.dat") + "=50"}));
    EXPECT_EQ(GlobalBPMan().MainFile, Path("Inst/user/bp.dat"));

    // Changed system descriptions become overrides in the working files.
    TQueryInfo query;
    // Found in the system file at priority 40; on saving, that priority sends the change to the
    // working file of priority 50.
    GlobalQueryMan().LoadQuery("склад.остатки", query);
    EXPECT_EQ(query.Caption, "системный");
    query.Caption = "изменен";
    GlobalQueryMan().SaveQuery(query);

    TBPInfo proc;
    GlobalBPMan().LoadInfo("расчет", proc);
    proc.Caption = "изменена";
    GlobalBPMan().SaveInfo(proc);

    TConfigBase base;
    ASSERT_TRUE(base.Open(Path("Inst/user/queries.dat"), false, QString(), 0));
    // The override's part takes the alias as read back, in capitals.
    EXPECT_EQ(Caption(base, "Склад\\ОСТАТКИ", "PROP", 3), "изменен");
    // The system copy must keep its caption; the change lives in the override alone.
    ASSERT_TRUE(base.Open(Path("Inst/sys/queries.dat"), false, QString(), 0));
    EXPECT_EQ(Caption(base, "Склад\\Остатки", "PROP", 3), "системный");
    ASSERT_TRUE(base.Open(Path("Inst/user/bp.dat"), false, QString(), 0));
    EXPECT_EQ(Caption(base, "Расчет", "PROP", 1), "изменена");
    ASSERT_TRUE(base.Open(Path("Inst/sys/bp.dat"), false, QString(), 0));
    EXPECT_EQ(Caption(base, "Расчет", "PROP", 1), "системная");
    base.Close();

    // Read again (the working file first), the override wins.
    GlobalQueryMan().Reload();
    EXPECT_EQ(GlobalQueryMan().FindQueryInfo("Склад.Остатки", 0)->Caption, "изменен");
    // The system and working copies of one query must not raise a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// RegisterDatFiles is not called here. The first find has to fetch the files from the
// configuration itself, and the list must equal the one registration gives, with the same order
// and priorities.
TEST_F(QueryServicesTest, WithoutRegistrationTheConfigurationListsTheQueryFiles)
{
    GetDatFilePaths();
    TQueryMan& man = GlobalQueryMan();
    EXPECT_NE(man.FindItem("Склад.Остатки"), nullptr);
    EXPECT_EQ(man.DatFiles,
              QStringList({Path("Inst/sys/queries.dat") + "=40", Path("Inst/user/queries.dat") + "=50"}));
}
