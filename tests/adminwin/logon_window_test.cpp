// The logon dialog as the logon shows it: the remembered user and database,
// cancelling, its picture, and the logons of the service commands one after
// another in one run.
#include "Screenshots.h"
#include "../admin/UsersFixture.h"
#include "../database/AliasTestUtil.h"
#include "../database/ConfigDBFixture.h"

#include "admin/AdmUser.h"
#include "adminwin/RegUser.h"
#include "commonwin/ModalRun.h"
#include "database/ConfigVersion.h"
#include "database/DatabaseServices.h"
#include "platform/IniFile.h"
#include "queries/QueryMan.h"
#include "querieswin/BatchWindows.h"
#include "tables/TableServices.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog as the logon shows it, played by the presenter.
class LogonDialogTest : public AliasFixture {
protected:
    struct TSeen {
        QString user;
        QStringList bases;
        QString selected;
        bool baseEnabled = true;
        bool passwordEmpty = true;
    };
    // Shows the dialog; the presenter records it, types the given values
    // and presses the button.
    bool Run(TLogonInfo& info, const QString& user, const QString& password, bool ok)
    {
        TModalPresenterScope scope([&](QDialog& d) {
            auto& dialog = dynamic_cast<TRegUser&>(d);
            Seen.user = dialog.Ename->text();
            Seen.bases.clear();
            for (int i = 0; i < dialog.cmbBase->count(); ++i)
                Seen.bases << dialog.cmbBase->itemText(i);
            Seen.selected = dialog.cmbBase->currentText();
            Seen.baseEnabled = dialog.cmbBase->isEnabled();
            Seen.passwordEmpty = dialog.Epassw->text().isEmpty();
            dialog.Ename->setText(user);
            dialog.Epassw->setText(password);
            if (ok)
                dialog.Ok->click();
            else
                dialog.Cancel->click();
            return dialog.result();
        });
        return AdmUser().LogonDialog(info);
    }
    TSeen Seen;
};

TEST_F(LogonDialogTest, RemembersAndOffersTheDatabases)
{
    TIniFile ini(UserSettingsPath());
    ini.WriteString("User", "LastName", "Константин-Константинович");
    ini.WriteString("User", "LastBase", "RES2");

    // No reserve database: "TALVEK" alone, and not to be changed.
    WriteIni("[TALVEK]\nBdeAlias=X\n");
    AliasMan().LoadFromIni(IniPath());
    TLogonInfo info;
    ASSERT_TRUE(Run(info, "ivan", "secret", true));
    EXPECT_EQ(Seen.user, QString("Константин-Константинович").left(19));
    EXPECT_EQ(Seen.bases, QStringList{"TALVEK"});
    EXPECT_FALSE(Seen.baseEnabled);
    EXPECT_TRUE(Seen.passwordEmpty);
    EXPECT_EQ(info.UserName, "ivan");
    EXPECT_EQ(info.Password, "secret");
    EXPECT_EQ(info.Database, "TALVEK");

    // Reserve databases but the built-in ones, the last one selected.
    WriteIni("[TALVEK]\nBdeAlias=X\nType=3\n[RES1]\nType=3\n[ARCH]\nType=2\n[RES2]\nType=3\n");
    AliasMan().LoadFromIni(IniPath());
    ASSERT_TRUE(Run(info, "ivan", "", true));
    EXPECT_EQ(Seen.bases, (QStringList{"RES1", "RES2"}));
    EXPECT_EQ(Seen.selected, "RES2");
    EXPECT_TRUE(Seen.baseEnabled);
    EXPECT_EQ(info.Database, "RES2");

    // A database no longer there: the first is selected.
    ini.WriteString("User", "LastBase", "GONE");
    ASSERT_TRUE(Run(info, "ivan", "", true));
    EXPECT_EQ(Seen.selected, "RES1");
}

TEST_F(LogonDialogTest, CancelAndEmptyNameEndTheLogon)
{
    WriteIni("[TALVEK]\nBdeAlias=X\n");
    AliasMan().LoadFromIni(IniPath());
    TLogonInfo info;
    EXPECT_FALSE(Run(info, "ivan", "secret", false));
    EXPECT_TRUE(info.UserName.isEmpty()) << "a cancelled dialog hands nothing over";
    EXPECT_FALSE(Run(info, "", "secret", true));
}

TEST_F(LogonDialogTest, Screenshot)
{
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TRegUser dialog;
    dialog.Ename->setText("ivan");
    dialog.Epassw->setText("secret");
    dialog.cmbBase->addItem("TALVEK");
    dialog.show();
    SaveScreenshot(&dialog, "reguser");
}

// The service commands' road on a real Firebird: each logs on through the
// dialog, opens the configuration database, shows its window and lets the
// logical databases go when the window is closed.
class ServiceLogonTest : public CheckUserTest {
protected:
    void SetUp() override
    {
        CheckUserTest::SetUp();
        CreateConfigTables(*Fb);
        // The configuration tables on the main database.
        Config.Tables["CFGDB_VAL"] = [] {
            return DescribeTable("CFGDB_VAL", "X_VALUE", "TALVEK",
                                 {{"XAR_OBOZ", 1, 15}, {"COD_OPER", 1, 20}, {"DAT_BEG", 2, 0}, {"DAT_END", 2, 0},
                                  {"XVALUE", 1, 250}, {"FIO_OPER", 1, 25}});
        };
        Config.Tables["CFGDB_DSC"] = [] {
            return DescribeTable("CFGDB_DSC", "X_DESCR", "TALVEK",
                                 {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                                 "XAR_OBOZ");
        };
        Config.Tables["CFG_BRANCH"] = [] {
            return DescribeTable("CFG_BRANCH", "CFG_BRANCH", "TALVEK",
                                 {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
        };
        // The batch window lists the procedures of a catalogue with none.
        MakeDat("cfg/proc.dat", "QR", -1);
        ProcQueryMan().UseDatabasePaths = false;
        ProcQueryMan().DatFiles = QStringList{Path("cfg/proc.dat") + "=0"};
        // As the program starts: nothing connected before the first command.
        AliasMan().Clear();
        FreeMainConnection();
        CreateMainConnection();
        RegisterTableServices();
        RegisterDatabaseServices();
        RegisterLogonUsers();
        RegisterBatchWindows();
    }
    void TearDown() override
    {
        ReleaseBatchWindows();
        ReleaseLogonUsers();
        ReleaseDatabaseServices();
        ReleaseTableServices();
        ProcQueryMan().DatFiles.clear();
        ProcQueryMan().UseDatabasePaths = true;
        ConfigDB().Clear();
        ConfigCheckText().clear();
        CheckUserTest::TearDown();
    }
    TTestConfigServices Config;
    // The logon dialog typed into and confirmed, the batch window closed
    // with "Выход".
    int Dialogs = 0;
    int Windows = 0;
    QString Password = QStringLiteral("пароль");
    std::function<void()> OnDialog;
    TModalPresenterScope Modal{[this](QDialog& d) {
        if (auto* logon = dynamic_cast<TRegUser*>(&d)) {
            ++Dialogs;
            if (OnDialog)
                OnDialog();
            logon->Ename->setText("ivan");
            logon->Epassw->setText(Password);
            logon->Ok->click();
        } else if (auto* pack = dynamic_cast<TfmPack*>(&d)) {
            ++Windows;
            pack->buCancel->click();
        } else {
            ADD_FAILURE() << "window " << d.windowTitle().toStdString();
            d.reject();
        }
        return d.result();
    }};
    TProgramVersion Version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> VersionScope{&Version};
};

TEST_F(ServiceLogonTest, TheNextCommandsLogonTakesTheRightPasswordAtOnce)
{
    IDatabaseServices& services = TService<IDatabaseServices>::Get();
    for (int command = 1; command <= 3; ++command) {
        SCOPED_TRACE(command);
        Dialogs = 0;
        Boxes.Boxes.clear();
        ASSERT_TRUE(services.LogonToDatabases(QString()));
        EXPECT_EQ(Dialogs, 1) << "the right password is taken at once";
        EXPECT_EQ(AdmUser().Current.Login, "Ivan");
        ASSERT_TRUE(services.OpenConfigDB()) << ConfigCheckText().toStdString();
        services.ShowBatchOperations();
        EXPECT_EQ(Windows, command);
        services.ClearAliases();
        // The configuration database went with the command's databases:
        // its parameters answer their defaults again.
        int year = 0;
        EXPECT_NO_THROW(ConfigDB().GetInteger("cfg_inp_year", year));
        EXPECT_EQ(year, 50);
        for (const TMessageBoxRequest& box : Boxes.Boxes)
            EXPECT_TRUE(box.text.contains(QStringLiteral("реструктуризац"))) << box.text.toStdString();
    }
}

// The database settings window of a command connects the main database
// again: the logged-on user is checked on it without a question, and when
// he is refused there the logon dialog comes back after the reason.
TEST_F(ServiceLogonTest, AReconnectWithinTheCommandChecksTheLoggedOnUser)
{
    IDatabaseServices& services = TService<IDatabaseServices>::Get();
    ASSERT_TRUE(services.LogonToDatabases(QString()));
    ASSERT_TRUE(services.OpenConfigDB()) << ConfigCheckText().toStdString();
    // The database is of the program's version: no question of restructuring.
    EncodeVer(ParseVersion(ProgramVersionText()), 2);
    Dialogs = 0;
    Boxes.Boxes.clear();
    EXPECT_TRUE(ConnectAlias("TALVEK", true, true));
    EXPECT_EQ(Dialogs, 0);
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].text.toStdString();

    // The administrator gave him a new password meanwhile.
    Fb->Exec("update CFG_USERACCS set HASHP = '" + TPasswordHash().HashText(QStringLiteral("новый")) +
             "' where LOGIN = 'Ivan'");
    Password = QStringLiteral("новый");
    QStringList seen;
    Boxes.OnBox = [&](const TMessageBoxRequest& box) { seen << box.text; };
    OnDialog = [&] { seen << "dialog"; };
    EXPECT_TRUE(ConnectAlias("TALVEK", true, true));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Неверный логин или пароль."), "dialog"}));
    services.ClearAliases();
}

}  // namespace
