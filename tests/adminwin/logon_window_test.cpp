// The logon dialog as the logon shows it: the remembered user and database,
// cancelling, and its picture.
#include "Screenshots.h"
#include "../database/AliasTestUtil.h"

#include "admin/AdmUser.h"
#include "adminwin/RegUser.h"
#include "commonwin/ModalRun.h"
#include "platform/IniFile.h"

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

}  // namespace
