// The users part on screen: the password window and its checks, a password
// change typed into it, the logon dialog of a directory logon, window fonts
// kept per user, and the session start on the main window's activation.
#include "admin/UsersFixture.h"
#include "Screenshots.h"
#include "commonwin/WindowTestUtils.h"

#include "admin/DirectoryClient.h"
#include "adminwin/ConfigFonts.h"
#include "adminwin/PasswUser.h"
#include "adminwin/RegUser.h"
#include "commonwin/FontRecord.h"
#include "commonwin/ModalRun.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace {

// Each row expects the first failing check, or an empty text when the entries pass. The third row
// fixes an order: "пароль" has 6 characters against a minimum of 10, yet the answer is that the
// new password equals the old one, so that check precedes the length.
TEST(PasswordWindow, EntriesAreCheckedInOrder)
{
    const struct {
        const char* current;
        const char* fresh;
        const char* confirmation;
        int minimum;
        QString stored;
        const char* error;
    } cases[] = {
        {"пароль", "новый1", "новый1", 3, kHashOfPassword, ""},
        {"неверно", "новый1", "новый1", 3, kHashOfPassword, "Неверный текущий пароль"},
        {"пароль", "пароль", "пароль", 10, kHashOfPassword, "Новый пароль идентичен старому"},
        {"пароль", "ab", "ab", 3, kHashOfPassword, "Пароль должен быть не менее 3 символов"},
        {"пароль", "abcd", "abce", 3, kHashOfPassword, "Новый пароль и его подтверждение не совпадают"},
        {"x", "", "", 0, QString(), ""},  // no stored hash: nothing to compare
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordEntryError(c.current, c.fresh, c.confirmation, c.minimum, c.stored), c.error) << c.fresh;
}

// Puts ivan into the database and makes him the session's user, then drives EditPassword through
// the real window. Current is a record apart from the one in the user list, so the tests look at
// the database, the edited record and Current separately.
class PasswordEditTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        MakeTables(false, false);
        Fb->Exec("insert into CFG_USERACCS values ('ivan', '" + kHashOfPassword + "', null, 'Иванов', '', '', 1)");
        // The row was inserted with plain SQL, so the list has to be read again before UserByLogin
        // can find it.
        AdmUser().ReloadUsers();
        AdmUser().Current = *AdmUser().UserByLogin("ivan");
        AdmUser().Current.UserType = utSimple;
        // The table holds the hash, so the session's plain password is set by hand. It also gives
        // the window something it must not show.
        AdmUser().Current.Password = "пароль";
    }
    // Types into the window, presses "Применить", and then "Отмена" when the
    // window stayed open.
    bool Edit(TDescUser& user, const QString& current, const QString& fresh, const QString& confirmation)
    {
        // While this scope lives, the dialog is handed to the lambda, and the value returned there
        // stands for the result of the modal run.
        TModalPresenterScope scope([&](QDialog& d) {
            // A cast to a reference throws when another dialog comes up, so a wrong window fails
            // the test instead of being misread.
            auto& w = dynamic_cast<TFPasswUser&>(d);
            // What the window shows is copied before anything is typed, since setText below
            // overwrites it.
            Seen.current = w.Epassw->text();
            Seen.user = w.Euser->text();
            Seen.expiry = w.deExpDate->date();
            Seen.dateEnabled = w.deExpDate->isEnabled();
            SaveScreenshot(&w, "passwuser");
            w.Epassw->setText(current);
            w.Enewpassw->setText(fresh);
            w.Eoknewpassw->setText(confirmation);
            w.BitBtn1->click();
            // A refused entry leaves the window open without an accepted result; pressing cancel
            // then gives a definite answer to return.
            if (w.result() != QDialog::Accepted)
                w.BitBtn2->click();
            return w.result();
        });
        return AdmUser().EditPassword(user);
    }
    // Holds what the window showed in the latest Edit. dateEnabled starts as true, so a false
    // found by a test was read from the window.
    struct {
        QString current, user;
        QDate expiry;
        bool dateEnabled = true;
    } Seen;
    TBoxRecorder Boxes;
    TLogScope Log;
};

// The same user is edited twice: a wrong current password must leave the hash and the log as they
// were, and the right one must then change the hash, the expiry date, the session's record and the
// log together.
TEST_F(PasswordEditTest, TheCurrentPasswordIsTypedAndChecked)
{
    TDescUser& user = *AdmUser().UserByLogin("ivan");
    EXPECT_FALSE(Edit(user, "неверно", "новый", "новый"));
    EXPECT_TRUE(Seen.current.isEmpty()) << "the window does not show the session's password";
    EXPECT_EQ(Seen.user, "ivan");
    EXPECT_EQ(Seen.expiry, QDate::currentDate().addDays(30)) << "cfg_PassValPer's default";
    EXPECT_FALSE(Seen.dateEnabled) << "only an administrator sets the date";
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Неверный текущий пароль");
    EXPECT_EQ(Boxes.Boxes[0].caption, "Ошибка ввода");
    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS").toString(), kHashOfPassword);
    EXPECT_TRUE(Log.Log->Lines.isEmpty());

    // The recorder keeps adding to its list, so the first refusal's box would otherwise be counted
    // against the second edit.
    Boxes.Boxes.clear();
    EXPECT_TRUE(Edit(user, "пароль", "password", "password"));
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS").toString(), "5F4DCC3B5AA765D61D8327DEB882CF99");
    EXPECT_EQ(Scalar("select D_EXPIRE from CFG_USERACCS").toDateTime().date(), QDate::currentDate().addDays(30));
    EXPECT_EQ(AdmUser().Current.Password, "password") << "the session's user takes the new password";
    EXPECT_EQ(Log.Log->Lines, QStringList{"Смена пароля пользователя|ivan"});
}

// The entries themselves are accepted here and the save fails on the empty login. The new password
// may therefore reach the record only after the save has succeeded, or "old" would be lost.
TEST_F(PasswordEditTest, AFailedSaveAnswersFalse)
{
    TDescUser nameless;
    nameless.Login = "";
    nameless.Password = "old";
    EXPECT_FALSE(Edit(nameless, "", "new", "new"));
    // Must stop the test when it fails, because back() on an empty container is undefined.
    ASSERT_FALSE(Boxes.Boxes.empty());
    EXPECT_EQ(Boxes.Boxes.back().text, "Имя пользователя не может быть пустым.");
    EXPECT_EQ(nameless.Password, "old") << "the record keeps what it had";
    EXPECT_TRUE(Log.Log->Lines.isEmpty());
}

// The session's user ivan is turned into an administrator and edits petr. The empty current
// password is accepted although petr has a stored hash, so the check made for a user's own change
// does not apply here.
TEST_F(PasswordEditTest, AnAdministratorSetsAnotherUsersPassword)
{
    // petr has a stored date, unlike ivan with his null, so the window shows 2030-01-01 and not
    // today plus 30 days.
    Fb->Exec("insert into CFG_USERACCS values ('petr', '" + kHashOfPassword + "', '2030-01-01', '', '', '', 2)");
    AdmUser().ReloadUsers();
    AdmUser().Current.UserType = utAdministrator;
    TDescUser& petr = *AdmUser().UserByLogin("petr");
    EXPECT_TRUE(Edit(petr, "", "abc", "abc"));
    EXPECT_TRUE(Seen.dateEnabled);
    EXPECT_EQ(Seen.expiry, QDate(2030, 1, 1)) << "the record's date";
    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS where LOGIN = 'petr'").toString(),
              TPasswordHash().HashText("abc"));
    EXPECT_TRUE(petr.Password.isEmpty()) << "another user's password is not kept";
    EXPECT_EQ(AdmUser().Current.Login, "ivan");
}

// A directory that knows the system user under one name.
class TFakeDirectory : public IDirectoryClient {
public:
    // Changed by the test between logons while the same object stays in service.
    QString Name;
    QStringList Groups;
    QString GetCurrentUserDN() override { return Name; }
    // Ignores the name asked for, so the roles granted depend on Groups alone.
    QStringList GetUserGroups(const QString&) override { return Groups; }
    // Compares whole strings: "CN=Ivan" against "CN=Ivan,OU=Staff" is no match, while
    // "cn=ivan,ou=staff" is.
    bool CompareNames(const QString& a, const QString& b) override { return a.compare(b, Qt::CaseInsensitive) == 0; }
};

// Compares the directory's name with the name in the user's record. A match sets AutoLogon and
// skips the dialog; otherwise the logon dialog is shown once.
TEST_F(CheckUserTest, DirectoryLogonTakesOnlyTheWholeName)
{
    WriteFileUsers({{G1, "Ivan", "", "", "CN=Ivan,OU=Staff", 1}});
    TFakeDirectory directory;
    // Differs in letter case from the role's ADGroup "CN=Buh" below, so the role is found only if
    // the case is ignored.
    directory.Groups = QStringList{"cn=buh"};
    TServiceScope<IDirectoryClient> scope(&directory);
    TRoleInfo role;
    role.RoleName = "BUH";
    role.ADGroup = "CN=Buh";
    role.Item = GlobalRoleMan().GetItems().Add();
    GlobalRoleMan().SaveRole(role);

    int shown = 0;
    // Counts the dialogs and presses Ok with nothing typed, so a dialog that does appear cannot
    // block the test.
    TModalPresenterScope dialogs([&](QDialog& d) {
        ++shown;
        auto& dialog = dynamic_cast<TRegUser&>(d);
        dialog.Ok->click();
        return dialog.result();
    });
    const struct {
        const char* name;
        bool recognised;
    } cases[] = {
        {"CN=Ivan", false},                   // only the beginning of the user's name
        {"CN=Ivan,OU=Staff,DC=x", false},     // longer than it
        {"cn=ivan,ou=staff", true},           // the whole name, letter case aside
    };
    for (const auto& c : cases) {
        // Drops the outcome of the previous case, so that AutoLogon and the count below belong to
        // this name alone.
        AdmUser().ClearDirectoryLogon();
        shown = 0;
        directory.Name = c.name;
        TLogonInfo info;
        AdmUser().LogonDialog(info);
        EXPECT_EQ(AdmUser().AutoLogon, c.recognised) << c.name;
        EXPECT_EQ(shown, c.recognised ? 0 : 1) << "one database: no dialog for a recognised user";
        if (c.recognised)
            EXPECT_EQ(info.UserName, "Ivan");
    }
    // The recognised user needs no password and gets the roles of his groups.
    ASSERT_TRUE(AdmUser().CheckUser({"Ivan", "", "TALVEK"}));
    EXPECT_TRUE(AdmUser().Current.HasRole("BUH"));
}

TEST(PasswordWindow, Screenshot)
{
    // The picture is the whole purpose of this test, so without a folder to save it there is
    // nothing to run.
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TFPasswUser window;
    window.Euser->setText("ivan");
    window.Epassw->setText("secret");
    window.deExpDate->setDate(QDate(2027, 1, 13));
    window.show();
    SaveScreenshot(&window, "passwuser_window");
}

// The last argument of SyncFontRecordSetting gives the direction: true stores the font under the
// key, false reads it back into the record.
TEST_F(UserParamsTest, FontsAreKeptPerKey)
{
    TFontRecord font;
    font.Name = "Arial";
    font.Size = 10;
    // Not open: nothing is written or read.
    SyncFontRecordSetting(font, "PROT_FONT", "Шрифт протокола", true);
    // The parameters are opened only now, after the first store, so the absence of rows shows that
    // the earlier call was dropped and not kept for later.
    OpenOrFail();
    EXPECT_TRUE(Rows("PROT_FONT").isEmpty());

    TFontRecord missing;
    missing.Name = "Courier";
    SyncFontRecordSetting(missing, "NO_FONT", "", false);
    EXPECT_EQ(missing.Name, "Courier") << "no stored value: unchanged";

    font.Style = TFontRecord::Bold;
    SyncFontRecordSetting(font, "PROT_FONT", "Шрифт протокола", true);
    TFontRecord other;
    other.Name = "Times";
    other.Size = 12;
    SyncFontRecordSetting(other, "COURIER_FONT", "Шрифт", true);

    // Both start as default records, so the names and sizes below must come from the store.
    TFontRecord a, b;
    SyncFontRecordSetting(a, "PROT_FONT", "", false);
    SyncFontRecordSetting(b, "COURIER_FONT", "", false);
    // The text is the style digit, the name, a semicolon and the size: bold Arial of 10 gives
    // "1Arial;10", and Times of 12 without a style gives "0Times;12".
    EXPECT_EQ(FontRecordToText(a), "1Arial;10");
    EXPECT_EQ(FontRecordToText(b), "0Times;12");
    SyncFontRecordSetting(a, "PROT_FONT", "", false);
    EXPECT_EQ(FontRecordToText(a), "1Arial;10") << "switching keys retargets the one declaration";
}

// Stands in for the real session start and notes the state of the window at that moment. Owner
// must be set before StartSession runs, since it is dereferenced there.
class TRecordingStart : public ISessionStart {
public:
    int Runs = 0;
    bool OwnerEnabled = true;
    QWidget* Owner = nullptr;
    QString Error;
    void StartSession(TUserReg&) override
    {
        ++Runs;
        OwnerEnabled = Owner->isEnabled();
        // Thrown after the run has been recorded, so a failing start still counts in Runs.
        if (!Error.isEmpty())
            throw Exception(Error);
    }
};

// Follows the start step by step: Loaded creates no timer, the first activation creates a running
// one of 250 ms, and its tick starts the session with the window disabled.
TEST(UserRegStart, TheSessionStartsAfterTheFirstActivation)
{
    TBoxRecorder boxes;
    TRecordingStart start;
    TServiceScope<ISessionStart> scope(&start);
    QWidget form;
    start.Owner = &form;
    auto* reg = new TUserReg(&form);
    reg->SetCfgFile("main.cfg");
    reg->Loaded();
    EXPECT_EQ(reg->StartTimer(), nullptr) << "armed for the window's activation";
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers at once, so the timer can be checked on the next line without an event
    // loop or a window on screen.
    QCoreApplication::sendEvent(&form, &activate);
    QTimer* timer = reg->StartTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 250);
    EXPECT_TRUE(timer->isActive());
    QCoreApplication::sendEvent(&form, &activate);
    EXPECT_EQ(reg->StartTimer(), timer) << "only the first activation arms";

    // The tick is called directly instead of waiting 250 ms. Afterwards the window is enabled
    // again and the timer stopped, so the start does not repeat.
    reg->StartTimerTick();
    EXPECT_EQ(start.Runs, 1);
    EXPECT_FALSE(start.OwnerEnabled) << "the window waits while the session starts";
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(timer->isActive());

    // A start that throws must not leave the window disabled. The exception ends inside the tick
    // and becomes a box whose text gains a full stop: "сбой" is shown as "сбой.".
    start.Error = "сбой";
    reg->StartTimerTick();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "сбой.");
    EXPECT_TRUE(form.isEnabled());
}

TEST(UserRegStart, SuppressedOrWithoutConfigurationFile)
{
    TBoxRecorder boxes;
    TRecordingStart start;
    TServiceScope<ISessionStart> scope(&start);
    int terminated = 0;
    // Optional, so that the replaced terminate action can be withdrawn between the two parts of
    // the test.
    std::optional<TTerminateActionScope> terminate;
    // Counts the request to end the program instead of carrying it out, which lets the test go on.
    terminate.emplace([&] { ++terminated; });
    {
        QWidget form;
        start.Owner = &form;
        auto* reg = new TUserReg(&form);
        // SetCfgFile was not called, so the activation below leads to one message and one request
        // to terminate, and no timer is made.
        reg->Loaded();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&form, &activate);
        EXPECT_EQ(terminated, 1);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Не задано имя конфигурационного файла");
        EXPECT_EQ(reg->StartTimer(), nullptr);
    }
    terminate.reset();
    {
        // With no window there is no activation to wait for, so Loaded makes the timer itself.
        // Suppression takes effect later, in the tick, which is why a timer exists here as well.
        TUserReg reg(nullptr);
        reg.SetSuppressStart(true);
        reg.Loaded();
        ASSERT_NE(reg.StartTimer(), nullptr) << "without a window the timer is made at once";
        reg.StartTimerTick();
        EXPECT_EQ(start.Runs, 0) << "a suppressed start does nothing";
    }
}

}  // namespace
