// What the logon needs of the users part: the password check on a real
// "CFG_USERACCS" of an embedded Firebird, the logon dialog with its
// remembered user and database, and the logon component's file names.
#include "Screenshots.h"
#include "../database/AliasTestUtil.h"
#include "../platform/FbTestDatabase.h"

#include "admin/AdmUser.h"
#include "admin/RegUser.h"
#include "admin/UserReg.h"
#include "platform/IniFile.h"
#include "workbench/ModalRun.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

class AdmUserTest : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        m_saved = AdmUser();
        AdmUser() = TAdmUser();
    }
    void TearDown() override
    {
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        AdmUser() = m_saved;
        AliasFixture::TearDown();
    }

    // "TALVEK" on a fresh Firebird file holding the users table.
    void ConnectMain()
    {
        Fb = std::make_unique<TFbTestDatabase>("FBUSERS");
        Fb->Db->DatabaseName = "FBUSERS_FIXTURE";
        Fb->Exec("create table CFG_USERACCS (LOGIN varchar(30), HASHP varchar(32), D_EXPIRE timestamp)");
        // "пароль" for all three; ivan's password never expires.
        Fb->Exec("insert into CFG_USERACCS values ('Ivan', '749789E4982B0C563F6729AAC100A614', null)");
        Fb->Exec("insert into CFG_USERACCS values ('PETR', '749789E4982B0C563F6729AAC100A614', '2000-01-01')");
        Fb->Exec("insert into CFG_USERACCS values ('OLGA', '749789E4982B0C563F6729AAC100A614', '2999-01-01')");
        WriteIni("[TALVEK]\nBdeAlias=FBUSERS\nLP=0\nLogin=SYSDBA\n[TalvekTMP]\nBdeAlias=FBUSERS\nLP=0\n"
                 "[RES1]\nBdeAlias=FBUSERS\nType=3\n[RES2]\nBdeAlias=FBUSERS\nType=3\n");
        AliasMan().LoadFromIni(IniPath());
        ASSERT_TRUE(ConnectAlias("TALVEK", true, true));
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    TBoxRecorder Boxes;

private:
    TAdmUser m_saved;
};

TEST_F(AdmUserTest, PasswordCheckOnFirebird)
{
    ConnectMain();
    const struct {
        const char* login;
        QString password;
        const char* error;  // empty: passes
        bool expired;
    } cases[] = {
        {"Ivan", QStringLiteral("пароль"), "", false},
        {"IVAN", QStringLiteral("пароль"), "", false},  // the login without regard to case
        {"ivan", QStringLiteral("Пароль"), "Неверный логин или пароль", false},  // the password with it
        {"ivan", QString(), "Неверный логин или пароль", false},
        {"nobody", QStringLiteral("секрет42"), "Неверный логин или пароль", false},
        {"OLGA", QStringLiteral("пароль"), "", false},
        {"petr", QStringLiteral("пароль"), "", true},
        {"' or 1=1 --", QStringLiteral("секрет42"), "Неверный логин или пароль", false},
    };
    for (const auto& c : cases) {
        AdmUser().MustChangePassword = false;
        Boxes.Boxes.clear();
        bool result = false;
        const QString error = ErrorOf([&] { result = AdmUser().CheckPassword("TALVEK", c.login, c.password); });
        if (*c.error) {
            EXPECT_EQ(error, c.error) << c.login;
            if (!c.password.isEmpty())
                EXPECT_FALSE(error.contains(c.password)) << "no password in an error text";
            continue;
        }
        EXPECT_EQ(error, "no error") << c.login;
        EXPECT_TRUE(result) << c.login;
        EXPECT_EQ(AdmUser().MustChangePassword, c.expired) << c.login;
        if (c.expired) {
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_EQ(Boxes.Boxes[0].text, "Срок действия пароля истек.");
            EXPECT_EQ(Boxes.Boxes[0].caption, "Отказано в доступе");
        } else {
            EXPECT_TRUE(Boxes.Boxes.empty()) << c.login;
        }
    }
}

TEST_F(AdmUserTest, PasswordCheckIsSkippedWhereThePartSaysSo)
{
    ConnectMain();
    // A reserve database counts as the configuration database; another
    // database object is not checked.
    EXPECT_EQ(ErrorOf([] { AdmUser().CheckPassword("RES1", "ivan", "x"); }), "Неверный логин или пароль");
    AddEngineAlias("OTHERALIAS", "INTRBASE");
    TDatabase other;
    other.DatabaseName = "OTHER";
    other.AliasName = "OTHERALIAS";
    EXPECT_TRUE(AdmUser().CheckPassword("OTHER", "ivan", "x"));
    EXPECT_EQ(ErrorOf([] { AdmUser().CheckPassword("NO_DB", "ivan", "x"); }), "БД с именем 'NO_DB' не найдена");
    AdmUser().AutoLogon = true;
    EXPECT_TRUE(AdmUser().CheckPassword("TALVEK", "ivan", "x")) << "a directory logon is not checked";
    AdmUser().AutoLogon = false;
    // Without a connected main database the logon cannot go on.
    Info("TALVEK").Connected = false;
    EXPECT_FALSE(AdmUser().CheckPassword("TALVEK", "ivan", "пароль"));
}

TEST_F(AdmUserTest, CheckUserRemembersTheLogon)
{
    ConnectMain();
    TLogonInfo info{"ivan", QStringLiteral("пароль"), "TALVEK"};
    ASSERT_TRUE(AdmUser().CheckUser(info));
    EXPECT_EQ(AdmUser().CurrentLogin, "ivan");
    const TIniFile ini(UserSettingsPath());
    EXPECT_EQ(ini.ReadString("User", "LastName", ""), "ivan");
    EXPECT_EQ(ini.ReadString("User", "LastBase", ""), "TALVEK");
    EXPECT_FALSE(ini.ReadString("User", "LastName", "").isEmpty());

    info.Password = "wrong";
    info.UserName = "olga";
    EXPECT_EQ(ErrorOf([&] { AdmUser().CheckUser(info); }), "Неверный логин или пароль");
    EXPECT_EQ(AdmUser().CurrentLogin, "ivan") << "a refused logon changes nothing";
}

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

TEST(UserReg, FileNamesArePublished)
{
    TBoxRecorder boxes;
    {
        TUserReg reg(nullptr);
        EXPECT_EQ(reg.DataFile(), "ADMIN");
        reg.SetDataFile("Upgrade");
        reg.SetDataFile("  ");
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Имя .DAT файла не может быть пустым");
        EXPECT_EQ(boxes.Boxes[0].caption, "Предупреждение");
        EXPECT_EQ(reg.DataFile(), "Upgrade") << "the old name stays";
        reg.SetPathFile("UPGRADE.DB");
        reg.SetSuppressStart(true);
        reg.Loaded();
        EXPECT_EQ(CurrentUserReg(), &reg);
        EXPECT_EQ(DatPathLogon().DataFile, "Upgrade.dat");
        EXPECT_EQ(DatPathLogon().PathFile, "UPGRADE.DB");
        EXPECT_TRUE(DatPathLogon().NoCfgFileRequired);

        TUserReg library(nullptr);
        EXPECT_THROW(library.PublishSettings(), EAbort);
        EXPECT_EQ(boxes.Boxes.back().text, "Не задано имя конфигурационного файла");
        EXPECT_EQ(CurrentUserReg(), &reg);
    }
    EXPECT_EQ(CurrentUserReg(), nullptr);
    EXPECT_EQ(DatPathLogon().PathFile, TDatPathLogon().PathFile) << "the defaults come back";
}

} // namespace
