// The version dialog on the input controls the program lends it: typing,
// F7 and the radio groups reach the dialog as they do a user's.
#include "workbench/WorkbenchTestSupport.h"
#include "Screenshots.h"
#include "UserKeys.h"
#include "workbench/HelpTopicsSeen.h"

#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetDialogInputs.h"
#include "commonwin/FileDialogWindow.h"
#include "commonwin/WindowTestUtils.h"
#include "workbench/VersionDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QKeyEvent>
#include <QPushButton>

namespace {

void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

class VersionDialogInputs : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->IsSupervisor = true;
    }
    TGetDialogInputs inputs;
    TServiceScope<IDialogInputs> scope{&inputs};
};

TEST_F(VersionDialogInputs, TheDialogIsBuiltOfTheInputControls)
{
    TKGDialogSrt d;
    d.Setup("tblman.dat", Tbl);
    EXPECT_NE(dynamic_cast<TGetInputEdit*>(d.geNewPath), nullptr);
    EXPECT_NE(dynamic_cast<TGetInputChoice*>(d.grgSort), nullptr);
    EXPECT_NE(qobject_cast<TGetCheckBox*>(d.gcbSelList), nullptr);
    EXPECT_NE(qobject_cast<TGetButton*>(d.gbOK), nullptr);
    EXPECT_EQ(static_cast<TGetEdit*>(static_cast<TGetInputEdit*>(d.geNewPath))->Strip()->Count(), 1)
        << "the reference-book button of F7";
    d.show();
    SaveScreenshot(&d, "versiondialog_controls");
}

TEST_F(VersionDialogInputs, TypedPathIsValidatedOnLeavingAndF7Chooses)
{
    const QString n = Touch("n/tblman.dat");
    const QString i = Touch("i/tblman.dat");
    TKGDialog d;
    d.Setup("tblman.dat", Tbl);
    d.SetFileType(0);
    d.show();
    QApplication::setActiveWindow(&d);
    auto* edit = static_cast<TGetInputEdit*>(d.geNewPath);
    edit->setFocus();
    EXPECT_TRUE(d.Choice.NewEditActive) << "entering the field";
    Key(edit, Qt::Key_F9);
    ASSERT_TRUE(edit->InEditMode());
    edit->selectAll();
    edit->insert(n);
    Key(edit, Qt::Key_F9);
    EXPECT_FALSE(edit->InEditMode());
    EXPECT_EQ(d.geNewPath->Value(), n);
    EXPECT_EQ(d.Choice.NewPathText, n) << "the dialog saw the validated value";

    int f7 = 0;
    d.geCurPath->OnF7 = [&] { ++f7; };
    Key(static_cast<TGetInputEdit*>(d.geCurPath), Qt::Key_F7);
    EXPECT_EQ(f7, 1);

    d.geCurPath->SetValue(i);
    d.grgSelObj->SetItemIndex(1);
    int clicked = -1;
    d.grgSelObj->OnClick = [&](int index) { clicked = index; };
    static_cast<TGetInputChoice*>(d.grgSelObj)->ClickItem(0);
    EXPECT_EQ(clicked, 0);
    d.gbOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << Texts().join("|").toStdString();
}

// F7 in a path field being typed into, over the real file dialog (also run
// under a window manager, which gives the dialog back the keyboard): once the
// dialog is closed the keyboard is on OK, as the version dialog puts it, and
// the field is left as a field is left: what was typed is validated (not
// lost with the edit hanging open), or the chosen file taken, and the field
// no longer looks as if it had the keyboard.
TEST_F(VersionDialogInputs, UnderAWindowManagerF7LeavesThePathFieldForOk)
{
    // The real file dialog; the test's boxes stay the test's.
    THookScope<IFileDialogPresenter> files([](TFileDialogRequest& r) { return PresentFileDialog(r); });
    const QString typed = Touch("typed/tblman.dat");
    const QString chosen = Touch("chosen/tblman.dat");
    const QString installed = Touch("i/tblman.dat");
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "a file chosen" : "the dialog cancelled");
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(0);
        d.geCurPath->SetValue(installed);
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 30000));
        auto* edit = static_cast<TGetInputEdit*>(d.geNewPath);
        edit->setFocus();
        const QColor unfocused = d.geCurPath->Widget()->palette().color(QPalette::Base);
        Key(edit, Qt::Key_F9);
        ASSERT_TRUE(edit->InEditMode());
        edit->selectAll();
        for (const QChar c : typed)
            Key(edit, 0, QString(c));
        ASSERT_EQ(edit->Text(), typed);
        bool shown = false;
        OnModal<QFileDialog>([&](QFileDialog* f) {
            shown = true;
            if (!choose) {
                f->reject();
                return;
            }
            auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            f->setDirectory(QFileInfo(chosen).path());
            name->setText(QFileInfo(chosen).fileName());
            QMetaObject::invokeMethod(f, "accept");
            if (f->isVisible())
                f->reject();
        });
        QTest::keyClick(edit, Qt::Key_F7);
        ASSERT_TRUE(shown);
        // The window manager gives the dialog back the keyboard; offscreen
        // there is none to do it.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 30000));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), d.gbOK);
        EXPECT_FALSE(edit->InEditMode()) << "the field was left";
        EXPECT_EQ(d.geNewPath->Value(), choose ? chosen : typed);
        EXPECT_EQ(edit->palette().color(QPalette::Base), unfocused) << "it looks left, too";
        SaveScreenshot(&d, choose ? "versiondialog_after_f7_chosen" : "versiondialog_after_f7_cancelled");
        QTest::keyClick(d.gbOK, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted) << Texts().join("|").toStdString();
    }
}

// Enter in a path field, typing or not, presses OK: the typed path is
// validated and the dialog closes on it.
TEST_F(VersionDialogInputs, EnterInAPathFieldPressesOk)
{
    const QString n = Touch("n/tblman.dat");
    const QString i = Touch("i/tblman.dat");
    for (const bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "typing" : "after typing");
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(0);
        d.geNewPath->SetValue(n);
        d.show();
        QApplication::setActiveWindow(&d);
        auto* edit = static_cast<TGetInputEdit*>(d.geCurPath);
        edit->setFocus();
        Key(edit, Qt::Key_F9);
        edit->selectAll();
        edit->insert(i);
        if (!typing)
            Key(edit, Qt::Key_F9);
        Key(edit, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted) << Texts().join("|").toStdString();
        EXPECT_EQ(d.GetInstalledPath(), i);
    }
}

// Return where the keyboard is on a button presses that button: on
// "Отмена" it cancels, and OK's checks of the typed paths do not run.
TEST_F(VersionDialogInputs, UnderAWindowManagerReturnOnCancelCancels)
{
    TKGDialog d;
    d.Setup("tblman.dat", Tbl);
    d.SetFileType(0);
    d.geNewPath->SetValue(Touch("n/Main.cfg"));
    d.show();
    d.activateWindow();
    ASSERT_TRUE(WaitUntilSettled(&d));
    boxes.clear();
    d.gbCancel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d.gbCancel);
    PressUserKey(Qt::Key_Return);
    EXPECT_TRUE(TurnUntil([&] { return !d.isVisible(); })) << Texts().join("|").toStdString();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("|").toStdString();
}

// F1 anywhere in the dialog opens the topic "Справка" opens.
TEST_F(VersionDialogInputs, UnderAWindowManagerF1OpensTheTopicOfTheHelpButton)
{
    THelpTopicsSeen help;
    TKGDialog d;
    d.Setup("tblman.dat", Tbl);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(WaitUntilSettled(&d));
    d.gcbViewDiff->setFocus();
    PressUserKey(Qt::Key_F1);
    ASSERT_TRUE(TurnUntil([&] { return !help.Topics.isEmpty(); })) << "F1 opens the help";
    d.gbHelp->click();
    ASSERT_EQ(help.Topics.size(), 2);
    EXPECT_EQ(help.Topics[0], help.Topics[1]);
    EXPECT_EQ(help.Topics[0], QStringLiteral("module.chm:4"));
    EXPECT_TRUE(d.isVisible());
}

// Choosing the file type keeps an installed path the user typed (validated
// or not); a path the dialog proposed, or a chosen file's folder, follows the type.
TEST_F(VersionDialogInputs, ChoosingTheFileTypeKeepsTheTypedPath)
{
    const QString typed = Path("typed/inst.dat");
    const struct {
        const char* how;  // "typed", "validated" or "proposed"
        int type;
    } cases[] = {{"typed", 1}, {"validated", 1}, {"typed", 0}, {"proposed", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(1 - c.type);
        d.show();
        QApplication::setActiveWindow(&d);
        const QString proposed = d.geCurPath->Text();
        auto* edit = static_cast<TGetInputEdit*>(d.geCurPath);
        if (QByteArray(c.how) != "proposed") {
            edit->setFocus();
            Key(edit, Qt::Key_F9);
            edit->selectAll();
            edit->insert(typed);
            if (QByteArray(c.how) == "validated")
                Key(edit, Qt::Key_F9);
        }
        static_cast<TGetInputChoice*>(d.grgFileType)->ClickItem(c.type);
        EXPECT_EQ(d.GetFileType(), c.type);
        if (QByteArray(c.how) == "proposed")
            EXPECT_NE(d.geCurPath->Text(), typed) << proposed.toStdString();
        else
            EXPECT_EQ(d.geCurPath->Text(), typed);
    }
}

}  // namespace
