// Switching the main logical database to a reserve one chosen in "Выбор БД",
// on a real embedded Firebird.
#include "Screenshots.h"
#include "../database/AliasTestUtil.h"

#include "../platform/FbTestDatabase.h"

#include "database/ReserveDatabase.h"
#include "databasewin/frmSelectDB.h"
#include "commonwin/DbLoginDialog.h"
#include "platform/IniFile.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QComboBox>

namespace {

// Runs SwitchToReserveDatabase and the chooser behind it over alias files that each test writes.
// FBRES leads to a real Firebird database, while BADDB names a file that SetUp never creates, so
// connecting to it fails. Presenters answer the modal chooser from a script and note its items and
// selection in Offered. The tests then compare that record with the message boxes, the aliases in
// memory and the INI file.
class ReserveSwitch : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        Fb = std::make_unique<TFbTestDatabase>("FBRES");
        Fb->Db->DatabaseName = "FBRES_FIXTURE";
        AddEngineAlias("BADDB", "INTRBASE", {"SERVER NAME=" + Dir.path() + "/missing.fdb", "USER NAME=SYSDBA"});
    }
    void TearDown() override
    {
        // After a successful switch the main alias and the main connection still refer to the
        // database in Fb. Both are let go before Fb is destroyed, and the base fixture is taken
        // down last, in the reverse order of SetUp.
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        AliasFixture::TearDown();
    }

    // Each entry answers one showing of the chooser: the item to take, or
    // empty for a cancel. What the chooser offered and selected is kept.
    TModalPresenterScope Answer(QStringList answers)
    {
        // The lambda owns its copy of the answers and uses one per showing, hence mutable. Once
        // they run out it cancels, so a chooser that is offered again after a failure cannot loop
        // forever. The scope must be kept in a variable for the whole switch.
        return TModalPresenterScope([this, answers](QDialog& d) mutable {
            // Casting to a reference throws std::bad_cast for any other dialog, so a login window,
            // say, is never answered as if it were the chooser.
            auto& chooser = dynamic_cast<TfrmSelectDB&>(d);
            QStringList items;
            for (int i = 0; i < chooser.cbDB->count(); ++i)
                items << chooser.cbDB->itemText(i);
            Offered << items.join(',') + " [" + chooser.cbDB->currentText() + "]";
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty())
                return int(QDialog::Rejected);
            chooser.cbDB->setCurrentIndex(chooser.cbDB->findText(answer));
            return int(QDialog::Accepted);
        });
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    TBoxRecorder Boxes;
    QStringList Offered;
};

TEST_F(ReserveSwitch, NoReserveDatabaseShowsNothing)
{
    WriteIni("[TALVEK]\nBdeAlias=FBRES\nLP=0\n[ARCH]\nBdeAlias=FBRES\n[TalvekTMP]\nType=3\n");
    AliasMan().LoadFromIni(IniPath());
    // An answer is ready although no chooser is expected: one that did appear would be noted in
    // Offered and fail the check below.
    auto scope = Answer({"ARCH"});
    EXPECT_FALSE(SwitchToReserveDatabase());
    EXPECT_TRUE(Offered.isEmpty()) << "built-in names are never offered";
}

TEST_F(ReserveSwitch, CancelLeavesTheAliasFileUntouched)
{
    WriteIni("[TALVEK]\nBdeAlias=FBRES\nLP=0\n[RES1]\nBdeAlias=FBRES\nType=3\nLP=0\n");
    AliasMan().LoadFromIni(IniPath());
    const QString before = ReadIni();
    auto scope = Answer({""});
    EXPECT_FALSE(SwitchToReserveDatabase());
    EXPECT_EQ(Offered, QStringList{"RES1 [RES1]"});
    EXPECT_EQ(ReadIni(), before);
    EXPECT_EQ(Info("TALVEK").BdeAlias, "FBRES");
}

TEST_F(ReserveSwitch, FailedChoiceIsOfferedAgainThenTheGoodOneIsStored)
{
    // RES1 leads to BADDB and fails with one message box; the second showing takes RES2. From RES2
    // the main section receives BdeAlias FBRES and OwnerBase OWN, but its Type stays 2 and does
    // not become the 3 of the reserve.
    WriteIni("[TALVEK]\nBdeAlias=OLD\nLP=0\nType=2\n[RES1]\nBdeAlias=BADDB\nType=3\nLP=0\nLogin=SYSDBA\n"
             "[RES2]\nBdeAlias=FBRES\nType=3\nLP=0\nLogin=SYSDBA\nOwnerBase=OWN\n");
    AliasMan().LoadFromIni(IniPath());
    auto scope = Answer({"RES1", "RES2"});
    ASSERT_TRUE(SwitchToReserveDatabase());
    EXPECT_EQ(Offered, (QStringList{"RES1,RES2 [RES1]", "RES1,RES2 [RES1]"}))
        << "the failed name is selected again";
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_TRUE(Boxes.Boxes[0].text.startsWith("Не установить связь с 'BADDB'\n"));
    TAliasInfo& main = Info("TALVEK");
    EXPECT_TRUE(main.Connected);
    EXPECT_EQ(main.Type, AliasForAll) << "keeps its own usage type";
    EXPECT_EQ(MainConnection()->MainDatabase, main.Database.get());
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("TALVEK", "BdeAlias", ""), "FBRES");
    EXPECT_EQ(ini.ReadString("TALVEK", "OwnerBase", ""), "OWN");
    EXPECT_EQ(ini.ReadInteger("TALVEK", "Type", -1), 2);
    EXPECT_EQ(Terminated, 0);
}

TEST_F(ReserveSwitch, CancelAfterAFailureRestoresTheMainDescription)
{
    WriteIni("[TALVEK]\nBdeAlias=OLD\nLP=0\n[RES1]\nBdeAlias=BADDB\nType=3\nLP=0\n");
    AliasMan().LoadFromIni(IniPath());
    const QString before = ReadIni();
    auto scope = Answer({"RES1", ""});
    EXPECT_FALSE(SwitchToReserveDatabase());
    // BADDB was tried for the main database in between, so both the alias in memory and the file
    // must read as they did before the attempt.
    EXPECT_EQ(Info("TALVEK").BdeAlias, "OLD");
    EXPECT_EQ(ReadIni(), before);
}

// The given name is preselected without regard to case; a name not listed
// preselects nothing, and confirming without a selection chooses nothing.
TEST_F(ReserveSwitch, ChooserPreselectsTheGivenName)
{
    WriteIni("[TALVEK]\nBdeAlias=FBRES\nLP=0\n[RES1]\nBdeAlias=FBRES\nType=3\n[RES2]\nBdeAlias=FBRES\nType=3\n");
    AliasMan().LoadFromIni(IniPath());
    struct Case {
        QString given;
        QString offered;
        bool chosen;
        QString name;
    };
    // An empty name preselects the first item. "res2" comes back as "RES2", in the spelling of the
    // list, while "OTHER" is returned unchanged although the dialog was accepted.
    const Case cases[] = {{"", "RES1,RES2 [RES1]", true, "RES1"},
                          {"res2", "RES1,RES2 [RES2]", true, "RES2"},
                          {"OTHER", "RES1,RES2 []", false, "OTHER"}};
    for (const Case& c : cases) {
        Offered.clear();
        // Unlike Answer, this presenter picks nothing itself, so the result depends on the
        // preselection alone.
        TModalPresenterScope scope([this](QDialog& d) {
            auto& chooser = dynamic_cast<TfrmSelectDB&>(d);
            QStringList items;
            for (int i = 0; i < chooser.cbDB->count(); ++i)
                items << chooser.cbDB->itemText(i);
            Offered << items.join(',') + " [" + chooser.cbDB->currentText() + "]";
            return int(QDialog::Accepted);
        });
        QString name = c.given;
        EXPECT_EQ(SelectDatabaseAlias(name), c.chosen) << c.given.toStdString();
        EXPECT_EQ(Offered, QStringList{c.offered});
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(ReserveSwitch, Screenshot)
{
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TfrmSelectDB chooser;
    chooser.cbDB->addItems({"RESERVE1", "RESERVE2"});
    chooser.show();
    SaveScreenshot(&chooser, "selectdb");
    TDbLoginDialog login("TALVEK", "SYSDBA");
    login.show();
    SaveScreenshot(&login, "dblogin");
}

} // namespace
