// Editing logical databases: the name rules of the list and editor, renames,
// and the settings model storing and reconnecting on a real embedded Firebird.
#include "AliasTestUtil.h"

#include "../platform/FbTestDatabase.h"
#include "FileHashes.h"

#include "database/AliasEdit.h"
#include "database/ConfigDB.h"
#include "database/DatabaseServices.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

namespace {

// Both entries use the engine alias FBMAIN. TalvekTMP is left out of the file on purpose of the
// count below: loading adds it to the list as a built-in.
class AliasEdit : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        WriteIni("[TALVEK]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\n"
                 "[DOCS]\nBdeAlias=FBMAIN\nLP=0\nLogin=SYSDBA\nDescription=Документы\nType=2\n");
        AliasMan().LoadFromIni(IniPath());
    }
};

TEST_F(AliasEdit, NameCheck)
{
    // The name is what the user typed, and edited is the present name of the entry being changed,
    // empty for a new one. So "docs" clashes with DOCS when adding, while " Docs " passes when
    // DOCS itself is edited, because spaces and case are ignored in the comparison.
    struct Case {
        QString name, edited;
        bool accepted;
        QString message;
    };
    const Case cases[] = {
        {"", "", false, "Не задано наименование псевдонима"},
        {"   ", "DOCS", false, "Не задано наименование псевдонима"},
        {"docs", "", false, "Псевдоним docs уже используется"},
        {" Docs ", "DOCS", true, ""},  // same name in another case
        {"TALVEK", "DOCS", false, "Псевдоним TALVEK уже используется"},
        {"NEW", "DOCS", true, ""},
        {"A]B", "", false, ""},
        {"A=B", "", false, ""},
        {"A\nB", "", false, ""},
        {"[A", "", false, ""},
    };
    for (const Case& c : cases) {
        const QString message = CheckAliasName(AliasMan(), c.name, c.edited);
        EXPECT_EQ(message.isEmpty(), c.accepted) << c.name.toStdString();
        // Rows refused without a message text check only that some refusal comes back. Their names
        // hold characters that have a meaning in an ini file: brackets, the equals sign and a line
        // break.
        if (!c.message.isEmpty())
            EXPECT_EQ(message, c.message) << c.name.toStdString();
    }
}

TEST_F(AliasEdit, BuiltInDatabasesAreNeitherDeletedNorRenamed)
{
    EXPECT_FALSE(AliasDeletable("TALVEK"));
    EXPECT_FALSE(AliasDeletable("TalvekTMP"));
    EXPECT_TRUE(AliasDeletable("DOCS"));
    EXPECT_FALSE(AliasDeletable(""));
    // Only the description of a built-in database changes.
    ASSERT_EQ(EditAlias(AliasMan(), "TALVEK", "OTHER", "основная", AliasReserve), TAliasEditResult::Stored);
    // The edit above asked for the name OTHER and the reserve type and still returned Stored,
    // although both were dropped. Stored therefore does not prove that a rename took place.
    ASSERT_NE(AliasMan().FindAlias("TALVEK"), nullptr);
    EXPECT_EQ(AliasMan().FindAlias("OTHER"), nullptr);
    EXPECT_EQ(Info("TALVEK").Description, "основная");
    EXPECT_NE(Info("TALVEK").Type, AliasReserve);
    EXPECT_EQ(Info("TALVEK").BdeAlias, "FBMAIN");
}

TEST_F(AliasEdit, Edits)
{
    struct Case {
        const char* what;
        QString name, description;
        std::uint8_t type;
        TAliasEditResult result;
        QString storedName;
        QString bdeAlias;  // kept settings, or defaults after a rename
    };
    // A change of case counts as a rename: DOCS to Docs loses FBMAIN just as DOCS to ARCHIVE does.
    // Surrounding spaces do not count, so " DOCS " with the same description and type is
    // Unchanged.
    const Case cases[] = {
        {"nothing changed", " DOCS ", "Документы", 2, TAliasEditResult::Unchanged, "DOCS", "FBMAIN"},
        {"description", "DOCS", "Другое", 2, TAliasEditResult::Stored, "DOCS", "FBMAIN"},
        {"type", "DOCS", "Документы", 3, TAliasEditResult::Stored, "DOCS", "FBMAIN"},
        {"case only", "Docs", "Документы", 2, TAliasEditResult::Stored, "Docs", ""},
        {"new name", "ARCHIVE", "Документы", 2, TAliasEditResult::Stored, "ARCHIVE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round writes the file anew because EditAlias saves its result there. Otherwise the
        // description row would leave its new text behind, and the type row would no longer differ
        // in the type alone.
        WriteIni("[TALVEK]\nBdeAlias=FBMAIN\nLP=0\n[DOCS]\nBdeAlias=FBMAIN\nDescription=Документы\nType=2\n");
        AliasMan().LoadFromIni(IniPath());
        EXPECT_EQ(EditAlias(AliasMan(), "DOCS", c.name, c.description, c.type), c.result);
        const QStringList names = ListNames();
        EXPECT_TRUE(names.contains(c.storedName)) << names.join(',').toStdString();
        // The three are TALVEK, the edited entry and TalvekTMP. A rename that left the old entry
        // behind would give four.
        EXPECT_EQ(names.size(), 3) << "with the built-in TalvekTMP";
        EXPECT_EQ(Info(c.storedName).BdeAlias, c.bdeAlias);
        // What the file holds after reading it again.
        AliasMan().LoadFromIni(IniPath());
        ASSERT_NE(AliasMan().FindAlias(c.storedName), nullptr);
        EXPECT_EQ(Info(c.storedName).Description, c.description);
        EXPECT_EQ(Info(c.storedName).Type, c.type);
    }
}

TEST_F(AliasEdit, NewAliasIsStoredTrimmed)
{
    ASSERT_TRUE(AddAlias(AliasMan(), "  SKLAD ", "склад", AliasForAll));
    // Loading again replaces the list in memory, so the checks below see what AddAlias put into
    // the file.
    AliasMan().LoadFromIni(IniPath());
    EXPECT_TRUE(ListNames().contains("SKLAD"));
    EXPECT_EQ(Info("SKLAD").Description, "склад");
}

TEST(AliasListSelection, AfterRemove)
{
    // The columns are the removed index, the number of entries left and the index to select next.
    // Removing the last of three gives index 2 with 2 left, so the selection falls back to 1; with
    // nothing left it is -1.
    const int cases[][3] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 1}, {0, 0, -1}, {3, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectionAfterRemove(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
}

// FBDOCS leads to a real database file and BADDB to one that does not exist. Only RES, the
// reserve, stands on BADDB, so an attempt to reconnect it would fail. It is also the only entry
// with TerminalMode set.
class DbSettings : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        Fb = std::make_unique<TFbTestDatabase>("FBMAIN");
        Fb->Db->DatabaseName = "FBMAIN_FIXTURE";
        AddEngineAlias("FBDOCS", "INTRBASE", {"SERVER NAME=" + Fb->Path, "USER NAME=SYSDBA"});
        AddEngineAlias("BADDB", "INTRBASE", {"SERVER NAME=" + Dir.path() + "/missing.fdb", "USER NAME=SYSDBA"});
        WriteIni("[TALVEK]\nBdeAlias=FBDOCS\nLP=0\nLogin=SYSDBA\nPassword=\n[TalvekTMP]\nBdeAlias=FBDOCS\n"
                 "[DOCS]\nBdeAlias=FBDOCS\nLP=0\nLogin=SYSDBA\nType=2\n"
                 "[RES]\nBdeAlias=BADDB\nLP=0\nLogin=SYSDBA\nType=3\nTerminalMode=1\n");
        AliasMan().LoadFromIni(IniPath());
    }
    void TearDown() override
    {
        // The order matters: clearing the list frees the descriptions' database objects, then the
        // main connection goes, and only then the Firebird database they were using. The base
        // fixture is taken down last.
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        AliasFixture::TearDown();
    }
    // Reconnects DOCS for real; the built-in ones would open the
    // configuration database and the temporary-table folder.
    TDbSettings::TStoreResult Store(TDbSettings& s)
    {
        return s.Store(
            AliasMan(),
            [this](const QString& name) {
                // The name is noted before the attempt, so Connected lists what Store tried,
                // including connections that failed.
                Connected << name;
                return IsStandardAlias(name) || ConnectAlias(name, true, true);
            },
            [] { SaveAliasIni(); });
    }
    static void SelectName(TDbSettings& s, const QString& name)
    {
        // Select takes an index, so the name is looked up first, in exact case. An unknown name
        // leaves the selection as it was, and the check below reports it.
        for (size_t i = 0; i < s.Items.size(); ++i)
            if (s.Items[i].Name == name)
                s.Select(int(i));
        // A failed ASSERT leaves only this helper; the calling test goes on with the wrong entry
        // selected.
        ASSERT_EQ(s.Selected()->Name, name);
    }
    std::unique_ptr<TFbTestDatabase> Fb;
    QStringList Connected;
};

// Counts what the users part is asked to read again.
struct TRightsCounter : IUserRightsReload {
    void DropBranchCache() override { ++Drops; }
    void CheckBranchAccess() override {}
    void ReloadMenuRights() override {}
    int Drops = 0;
};

TEST_F(DbSettings, LoadListsUsableAndReserveAndStartsOnTheGivenOne)
{
    TDbSettings s;
    // The second argument names the entry to start on, in any case, and wins over the third. When
    // it is empty, as in the second half of the test, the third decides and the cancel button gets
    // its other caption.
    s.Load(AliasMan(), "res", "TALVEK");
    ASSERT_EQ(s.Items.size(), 4u) << "TalvekTMP is built in";
    EXPECT_EQ(s.Selected()->Name, "RES");
    EXPECT_EQ(s.CancelCaption, "Закончить");
    EXPECT_TRUE(s.TerminalMode) << "the last entry decides";
    EXPECT_FALSE(s.Changed);

    TDbSettings plain;
    plain.Load(AliasMan(), "", "DOCS");
    EXPECT_EQ(plain.Selected()->Name, "DOCS");
    EXPECT_EQ(plain.CancelCaption, "Отменить");
}

TEST_F(DbSettings, StoreReconnectsAllButTheReserveAndWritesTheFile)
{
    TBoxRecorder boxes(IDYES);
    TRightsCounter rights;
    TServiceScope<IUserRightsReload> rightsScope(&rights);
    TDbSettings s;
    s.Load(AliasMan(), "", "TALVEK");
    SelectName(s, "DOCS");
    // DOCS is the only entry that really connects, since the callback in Store answers for the
    // built-in ones and the reserve is left out. That is why the login dialog is expected exactly
    // once.
    s.SetPrompt(true);  // asks at start: no password stored
    s.SetTransIsolation(2);
    s.ComputerNumber = 7;
    QStringList asked;
    auto saved = TSession::Default().SetLoginDialog([&asked](const QString& db, QString& user, QString& password) {
        asked << db;
        user = "SYSDBA";
        password.clear();
        return true;
    });
    const auto result = Store(s);
    // The former dialog goes back before the first ASSERT, which could end the test early. The
    // lambda refers to the local list asked and must not stay in the shared session after the
    // test.
    TSession::Default().SetLoginDialog(saved);
    ASSERT_EQ(result, TDbSettings::TStoreResult::Stored);
    EXPECT_EQ(asked.size(), 1) << "credentials asked at connection";
    EXPECT_EQ(Connected, (QStringList{"TALVEK", "TalvekTMP", "DOCS"})) << "reserve stored, not reconnected";
    EXPECT_TRUE(Info("DOCS").Connected);
    const TIniFile ini(IniPath());
    // The default "x" would come back if the key were missing, so this expects the key to be there
    // with an empty value.
    EXPECT_EQ(ini.ReadString("DOCS", "Password", "x"), "");
    EXPECT_EQ(ini.ReadInteger("DOCS", "TI", 0), 2);
    // TALVEK had no TerminalMode key in the file. Load took the mode from RES, the last entry, and
    // Store wrote it to the others.
    EXPECT_EQ(ini.ReadBool("TALVEK", "TerminalMode", false), true) << "one terminal mode for all";
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Изменить параметры базы данных?");
    EXPECT_EQ(rights.Drops, 1) << "the branch data are read again";
    EXPECT_EQ(ReadComputerNumber(), 7) << "written once confirmed";
}

TEST_F(DbSettings, FailedReconnectionKeepsTheWindowOnItAndWritesNoFile)
{
    TBoxRecorder boxes(IDYES);
    TRightsCounter rights;
    TServiceScope<IUserRightsReload> rightsScope(&rights);
    const QString before = ReadIni();
    TDbSettings s;
    s.Load(AliasMan(), "", "TALVEK");
    SelectName(s, "DOCS");
    s.SetBdeAlias("BADDB");
    s.ComputerNumber = 5;
    // The hashes are taken after the edits and just before Store, so any file in the folder that
    // the failed attempt touches shows up, not the ini file alone.
    const auto files = FileHashes(Dir.path());
    ASSERT_EQ(Store(s), TDbSettings::TStoreResult::KeepOpen);
    EXPECT_EQ(FileHashes(Dir.path()), files);
    EXPECT_EQ(s.Selected()->Name, "DOCS");
    // Load with an empty second argument had set "Отменить"; the caption changes even though the
    // store did not succeed.
    EXPECT_EQ(s.CancelCaption, "Закончить");
    EXPECT_EQ(ReadIni(), before);
    EXPECT_EQ(rights.Drops, 0);
}

TEST_F(DbSettings, RefusalsKeepEverything)
{
    const QString before = ReadIni();
    const auto files = FileHashes(Dir.path());
    {
        // Each part has its own recorder in its own block, so the first one is gone before the
        // second, with the other answer, takes over.
        TBoxRecorder boxes(IDNO);
        TDbSettings s;
        s.Load(AliasMan(), "", "TALVEK");
        s.ComputerNumber = 5;
        s.SetUserName("other");
        EXPECT_EQ(Store(s), TDbSettings::TStoreResult::KeepOpen) << "question answered No";
    }
    {
        TBoxRecorder boxes(IDYES);
        TDbSettings s;
        s.Load(AliasMan(), "", "TALVEK");
        SelectName(s, "DOCS");
        s.SetBdeAlias("");
        s.ComputerNumber = 5;
        EXPECT_EQ(Store(s), TDbSettings::TStoreResult::KeepOpen);
        EXPECT_EQ(s.Selected()->Name, "DOCS");
        // The first box is the question, answered Yes, and the second the complaint. The missing
        // engine alias is thus reported only after the user has confirmed.
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[1].text, "Для алиаса DOCS не указан псевдоним BDE.");
    }
    // Connected belongs to the fixture and gathers names from both parts, so this covers the two
    // refusals together.
    EXPECT_FALSE(Connected.contains("DOCS"));
    EXPECT_EQ(ReadIni(), before);
    // The workstation number waits for the confirmation too (TALVEK.INI).
    EXPECT_EQ(FileHashes(Dir.path()), files);
    EXPECT_EQ(ReadComputerNumber(), 0);
    // SetUserName changed only the copy held by the settings object; the list keeps the old user.
    EXPECT_EQ(Info("TALVEK").Credentials.UserName, "SYSDBA");
}

TEST_F(DbSettings, WorkstationNumberRoundTrips)
{
    EXPECT_EQ(ReadComputerNumber(), 0);
    TDbSettings s;
    s.Load(AliasMan(), "", "TALVEK");
    s.ComputerNumber = 42;
    // No box recorder is set up here, because a changed workstation number alone brings no
    // question.
    ASSERT_EQ(Store(s), TDbSettings::TStoreResult::Stored) << "nothing else changed: no question";
    EXPECT_EQ(ReadComputerNumber(), 42);
    TDbSettings again;
    again.Load(AliasMan(), "", "TALVEK");
    EXPECT_EQ(again.ComputerNumber, 42);
    for (const int n : {-1, 100})
        EXPECT_EQ(CheckComputerNumber(n), "Номер рабочей станции должен быть не меньше 0 и не больше 99");
    for (const int n : {0, 99})
        EXPECT_TRUE(CheckComputerNumber(n).isEmpty());
}

class TOperator : public IConfigOperator {
public:
    bool Admin = false;
    QString OperatorCode() override { return "1"; }
    QString OperatorName() override { return "ivan"; }
    bool IsAdministrator() override { return Admin; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};

TEST_F(DbSettings, OnlyAnAdministratorIsLetIn)
{
    // This has to come before the operator is put in scope below, as it checks the refusal when
    // there is none.
    EXPECT_FALSE(AdministratorRefusal().isEmpty()) << "no operator known";
    RegisterDatabaseServices();
    TOperator op;
    TServiceScope<IConfigOperator> scope(&op);
    struct Case {
        bool admin;
        bool refused;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        // The services ask the same operator object in both rounds, so changing its flag is enough
        // to switch the rights.
        op.Admin = c.admin;
        QString error;
        try {
            TService<IDatabaseServices>::Get().OpenDbSettings();
        } catch (const Exception& e) {
            error = e.Message();
        }
        // Only the exact refusal text is compared. For an administrator the call may still end
        // with some other Exception, and the check accepts that.
        EXPECT_EQ(error == "Эта процедура доступна только администратору системы.", c.refused) << error.toStdString();
        // Without clearing, a refusal from the first call would pass for one from the second if
        // that call raised nothing.
        error.clear();
        try {
            TService<IDatabaseServices>::Get().ShowBatchOperations();
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error == "Эта процедура доступна только администратору системы.", c.refused) << error.toStdString();
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed one still gets
    // here and the services registered above are released.
    ReleaseDatabaseServices();
}

}  // namespace
