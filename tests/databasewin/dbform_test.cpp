// The logical-database list and editor and the database settings window,
// offscreen on a real embedded Firebird.
#include "Screenshots.h"
#include "../database/AliasTestUtil.h"

#include "../platform/FbTestDatabase.h"

#include "commonwin/ModalRun.h"
#include "database/AliasEdit.h"
#include "database/Logon.h"
#include "databasewin/AliasList.h"
#include "databasewin/DBForm.h"
#include "databasewin/TalvekImage.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Gives each test two engine aliases: FBDOCS leads to a live embedded database and BADDB to a file
// that does not exist. DOCS starts on the bad one and the other logical databases on the good one,
// so a failed connection can be provoked and then mended.
class DbWindows : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        Fb = std::make_unique<TFbTestDatabase>("FBDB");
        Fb->Db->DatabaseName = "FBDB_FIXTURE";
        AddEngineAlias("FBDOCS", "INTRBASE", {"SERVER NAME=" + Fb->Path, "USER NAME=SYSDBA"});
        AddEngineAlias("BADDB", "INTRBASE", {"SERVER NAME=" + Dir.path() + "/missing.fdb", "USER NAME=SYSDBA"});
        WriteIni("[TALVEK]\nBdeAlias=FBDOCS\nLP=0\nLogin=SYSDBA\n[TalvekTMP]\nBdeAlias=FBDOCS\nLP=0\n"
                 "[DOCS]\nBdeAlias=BADDB\nLP=0\nLogin=SYSDBA\nType=2\n"
                 "[ARCH]\nBdeAlias=FBDOCS\nLP=0\nLogin=SYSDBA\nType=2\n");
        // Loading needs the engine aliases and the INI file in place, and the password below can
        // be set only once DOCS has been loaded.
        AliasMan().LoadFromIni(IniPath());
        // Stored password of DOCS: never to be shown.
        Info("DOCS").Credentials.SetPassword("topsecret");
    }
    // The aliases and the main connection are released before the embedded database they may still
    // use, and the base fixture goes last.
    void TearDown() override
    {
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        AliasFixture::TearDown();
    }
    std::unique_ptr<TFbTestDatabase> Fb;
};

TEST_F(DbWindows, SettingsOpenedOnADatabaseThatCannotConnect)
{
    // Records each message box and answers Yes, so questions asked by the windows do not stop the
    // test.
    TBoxRecorder boxes(IDYES);
    // The name is given in lower case and must still select DOCS.
    TDBForm form(0, "docs");
    form.show();
    SaveScreenshot(&form, "dbform_start_docs");
    EXPECT_EQ(form.cbLogAliases->currentText(), "DOCS");
    EXPECT_EQ(form.CancelBtn->text(), "Закончить");
    EXPECT_TRUE(form.mePassword->text().isEmpty()) << "the stored password is never shown";
    EXPECT_EQ(form.mePassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.cbTerminalMode->isEnabled());
    EXPECT_FALSE(form.ParamsPage->isEnabled());

    // Still on the bad engine alias: the reconnection fails, nothing written.
    const QString before = ReadIni();
    // A false result means that the window may not close: the selection stays on DOCS and the INI
    // file is compared as a whole to show that nothing was stored.
    EXPECT_FALSE(form.FormClose());
    EXPECT_EQ(form.cbLogAliases->currentText(), "DOCS");
    EXPECT_EQ(ReadIni(), before);
    for (const TMessageBoxRequest& b : boxes.Boxes)
        EXPECT_FALSE(b.text.contains("topsecret")) << b.text.toStdString();

    // Mended: the engine alias is chosen, the window closes and stores.
    form.cbAliases->setCurrentIndex(form.cbAliases->findText("FBDOCS"));
    form.cbPrompt->setChecked(false);
    // Closing now reconnects through the working alias, and it is this success that lets the new
    // BdeAlias be written.
    EXPECT_TRUE(form.FormClose());
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("DOCS", "BdeAlias", ""), "FBDOCS");
    EXPECT_TRUE(Info("DOCS").Connected);
}

TEST_F(DbWindows, TypedPasswordReplacesAndPromptErases)
{
    TBoxRecorder boxes(IDYES);
    TDBForm form(0, "ARCH");
    form.show();
    form.mePassword->setFocus();
    // insert() emits textEdited as a keystroke does, whereas setText() would emit textChanged
    // alone.
    form.mePassword->insert("new");  // as typed
    // The typed password is in the settings at once, before the window is closed.
    EXPECT_EQ(form.Settings.Selected()->Prm.Credentials.GetPassword(), "new");
    // When the user is to be asked at logon, a stored name and password have no use, so both
    // fields are locked.
    form.cbPrompt->setChecked(true);
    EXPECT_FALSE(form.edUserName->isEnabled());
    EXPECT_FALSE(form.mePassword->isEnabled());
    SaveScreenshot(&form, "dbform_prompt");
    form.Tabs->setCurrentIndex(1);
    SaveScreenshot(&form, "dbform_user_tab");
}

TEST_F(DbWindows, OpenDbSettingsFromConnectAliasThroughTheWindows)
{
    // The windows are lent for the whole run (windows_environment.cpp).
    TBoxRecorder boxes(IDYES);
    QStringList shown;
    // Runs in place of the modal loop and cancels the window. The cast to a reference throws if
    // some other dialog comes up.
    TModalPresenterScope modal([&shown](QDialog& d) {
        auto& form = dynamic_cast<TDBForm&>(d);
        shown << form.cbLogAliases->currentText() + " " + form.CancelBtn->text();
        return int(QDialog::Rejected);
    });
    // DOCS cannot connect, so ConnectAlias offers its settings; cancelling them makes the call
    // fail. The list below has one entry, so the window came up once.
    EXPECT_FALSE(ConnectAlias("DOCS", false, true));
    EXPECT_EQ(shown, QStringList{"DOCS Закончить"});
    EXPECT_EQ(Terminated, 1) << "cancelled: the program ends";
}

TEST_F(DbWindows, AliasListAndEditor)
{
    TBoxRecorder boxes(IDYES);
    ASSERT_TRUE(AddAlias(AliasMan(), "Zeta", "последний", AliasForAll));
    TAliasListForm list;
    list.show();
    SaveScreenshot(&list, "aliaslist");
    // Four databases come from the INI file (TALVEK, TalvekTMP, DOCS, ARCH) and Zeta is the fifth.
    ASSERT_EQ(list.lbAliases->count(), 5);
    struct Case {
        QString name;
        bool deletable;
    };
    for (const Case& c : {Case{"TALVEK", false}, Case{"TalvekTMP", false}, Case{"DOCS", true}}) {
        list.lbAliases->setCurrentItem(list.lbAliases->findItems(c.name, Qt::MatchExactly).first());
        EXPECT_EQ(list.DelBtn->isEnabled(), c.deletable) << c.name.toStdString();
    }

    // The editor of a built-in database locks name and type.
    list.lbAliases->setCurrentItem(list.lbAliases->findItems("TALVEK", Qt::MatchExactly).first());
    bool locked = false;
    // The hook drives the editor in place of a user. "locked" starts as false, so the test also
    // fails if the hook is not called.
    list.OnEditor = [&locked](TAlEditForm& e) {
        locked = !e.edAlias->isEnabled() && !e.cbTypeAlias->isEnabled();
        SaveScreenshot(&e, "aliasedit_builtin");
        e.setResult(QDialog::Rejected);
    };
    list.EditBtnClick();
    EXPECT_TRUE(locked);

    // A taken name is refused in the editor.
    list.lbAliases->setCurrentItem(list.lbAliases->findItems("DOCS", Qt::MatchExactly).first());
    list.OnEditor = [](TAlEditForm& e) {
        // Differs from the existing ARCH in case only, which is enough for the name to count as
        // taken.
        e.edAlias->setText("arch");
        e.OkBtnClick();
    };
    // Earlier messages are dropped so that the count below covers this one attempt.
    boxes.Boxes.clear();
    list.EditBtnClick();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Псевдоним arch уже используется");
    EXPECT_NE(AliasMan().FindAlias("DOCS"), nullptr);

    // Deleting the last item selects the new last one.
    const int last = list.lbAliases->count() - 1;
    list.lbAliases->setCurrentRow(last);
    // The name is read now because the item is gone from the list after the deletion.
    const QString lastName = list.lbAliases->currentItem()->text();
    ASSERT_TRUE(list.DelBtn->isEnabled()) << lastName.toStdString();
    list.DelBtnClick();
    EXPECT_EQ(list.lbAliases->count(), last);
    // With five items, row 4 is deleted and row 3 becomes current, so the list is not left without
    // a selection.
    EXPECT_EQ(list.lbAliases->currentRow(), last - 1);
    EXPECT_EQ(AliasMan().FindAlias(lastName), nullptr);
    // The deletion must reach the INI file too, or the database would return at the next load.
    EXPECT_FALSE(TIniFile(IniPath()).ReadSections().contains(lastName));
}

TEST_F(DbWindows, TheSplashFitsItsPicture)
{
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (int x = 0; x < 200; ++x)
        picture.setPixel(x, 60, qRgb(255, 255, 255));
    const QString file = Dir.filePath("talvek.png");
    ASSERT_TRUE(picture.save(file));
    TTalvekImage splash;
    EXPECT_EQ(splash.windowTitle(), "ТАЛВЕК");
    // A missing file is reported by the result, and the same splash can still take a good picture
    // afterwards.
    EXPECT_FALSE(splash.SetPicture(Dir.filePath("none.png")));
    ASSERT_TRUE(splash.SetPicture(file));
    const int border = splash.Panel1->frameWidth() + 1;
    // The window is the picture plus a border on both sides and one more pixel: with a frame width
    // of 1 the border is 2, which gives 205 by 125.
    EXPECT_EQ(splash.size(), QSize(200 + 2 * border + 1, 120 + 2 * border + 1));
    splash.show();
    SaveScreenshot(&splash, "talvek_splash");
}

// The lent splash: centred over the main window when that is shown, kept
// where it stands when the logon shows it again, gone when hidden.
TEST_F(DbWindows, TheSplashStandsOverTheMainWindow)
{
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = Dir.filePath("talvek.png");
    ASSERT_TRUE(picture.save(file));
    QWidget mainWindow;
    mainWindow.setGeometry(400, 300, 600, 400);
    mainWindow.show();
    // Lent by the test environment, as start-up lends it.
    ILogonSplash& service = TService<ILogonSplash>::Get();
    // The service does not hand out its window, so visible splashes are looked up among the
    // application's top-level widgets.
    auto splashes = [] {
        QList<TTalvekImage*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* image = dynamic_cast<TTalvekImage*>(w); image && image->isVisible())
                found << image;
        return found;
    };
    service.ShowSplash(file, &mainWindow);
    ASSERT_EQ(splashes().size(), 1);
    TTalvekImage* shown = splashes().first();
    // The sum of the horizontal and vertical offsets may reach 2 pixels, which leaves room for
    // rounding when sizes are halved.
    EXPECT_LE((shown->geometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
    // A second call without a main window must reuse the visible splash, not open another beside
    // it.
    service.ShowSplash(file, nullptr);
    ASSERT_EQ(splashes().size(), 1);
    EXPECT_EQ(splashes().first(), shown);
    service.HideSplash();
    EXPECT_TRUE(splashes().isEmpty());
}

}  // namespace
