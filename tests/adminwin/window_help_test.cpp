// The help of the administration windows: each help button and F1 open the
// help file at the window's own context; the role list answers Insert and
// Delete as its buttons do.
#include "admin/RoleManFixture.h"
#include "common/RequestTestUtils.h"

#include "admin/AdmUser.h"
#include "admin/RoleEdit.h"
#include "adminwin/AccessWindows.h"
#include "adminwin/RoleWindows.h"
#include "adminwin/SelDescUsers.h"
#include "adminwin/UserListWindow.h"
#include "commonwin/Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Gives the windows two distinct help files and replaces the help viewer with one that notes each
// call, so a test can tell which file and context a key or button asked for. One role, BUH, is
// loaded for the role windows.
class WindowHelpTest : public RoleManTest {
protected:
    void SetUp() override
    {
        RoleManTest::SetUp();
        // The help files in a folder of their own, named relative to the
        // program's folder as the system names them.
        QDir().mkpath(m_dir.filePath("help"));
        // The files stay empty: the viewer below is replaced, so just their names and presence
        // count.
        for (const char* name : {"help/Talvek2.chm", "help/module.chm"}) {
            QFile f(m_dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Yields a path from the program's folder with backslashes, such as
        // "..\x\help\module.chm", where x stands for the temporary folder.
        QString rel = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path());
        rel.replace('/', '\\');
        m_files.FrameworkHelpFileName = rel + "\\help\\Talvek2.chm";
        m_files.HelpFileName = rel + "\\help\\module.chm";
        // Entered only after both names are set. The scope takes a pointer to m_files, so that
        // member has to outlive it.
        m_filesScope.emplace(&m_files);
        m_viewer.emplace([this](const THelpCall& call) {
            // An entry is the file name and the context number, for example "Talvek2.chm:5"; the
            // folder is cut off because it differs on each run.
            Contexts << QFileInfo(call.Path).fileName() + ":" + QString::number(call.Data);
            return true;
        });
        Man.FileName = MakeRoles("r/ROLES.DAT", {{"BUH", "Бухгалтер"}});
        Man.Load();
        FreeAdmUser();
    }
    void TearDown() override
    {
        // The hook and the scope go in the reverse order of SetUp, before the base fixture is
        // taken down.
        m_viewer.reset();
        m_filesScope.reset();
        FreeAdmUser();
        RoleManTest::TearDown();
    }
    // The key goes straight to the window and is handled before this returns, so neither focus nor
    // a shown window is needed.
    static void Press(QWidget* window, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
    }

    TRoleMan Man;
    QStringList Contexts;
    TBoxRecorder Boxes{IDNO};

private:
    QTemporaryDir m_dir;
    THelpFiles m_files;
    std::optional<TServiceScope<THelpFiles>> m_filesScope;
    std::optional<THookScope<IHelpViewer>> m_viewer;
};

} // namespace

// Every window is tried with F1 and, where the table names one, with its help button. A new window
// needs one row; Make and Button must name the same class, because Button uses an unchecked cast.
TEST_F(WindowHelpTest, ButtonsAndF1OpenTheWindowsContext)
{
    TRoleListModel list(Man);
    TRoleListModel chooser(Man);
    chooser.ViewOnly = true;
    TRoleEditModel editor(Man);
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<QWidget>()> Make;
        std::function<QPushButton*(QWidget*)> Button;  // null: F1 only
        const char* Context;                          // null: no help
    };
    // Gives the Make functions one return type, and the window is later destroyed through QWidget.
    auto as = [](auto* window) { return std::unique_ptr<QWidget>(window); };
    const Case cases[] = {
        {"menu-item access", [&] { return as(new TFAccess); },
         [](QWidget* w) { return static_cast<TFAccess*>(w)->SpeedButton1; }, "Talvek2.chm:5"},
        {"menu-item access with roles", [&] { return as(new TFAccessNew); },
         [](QWidget* w) { return static_cast<TFAccessNew*>(w)->SpeedButton1; }, "Talvek2.chm:120"},
        {"role list", [&] {
             auto* form = new TRoleListForm(list);
             form->ShowForm();
             return as(form);
         },
         [](QWidget* w) { return static_cast<TRoleListForm*>(w)->HelpBtn; }, "Talvek2.chm:10001"},
        {"role list as a chooser", [&] {
             auto* form = new TRoleListForm(chooser);
             form->ShowForm();
             return as(form);
         },
         [](QWidget* w) { return static_cast<TRoleListForm*>(w)->HelpBtn2; }, "Talvek2.chm:10001"},
        {"role editor", [&] { return as(new TRoleEditForm(editor)); },
         [](QWidget* w) { return static_cast<TRoleEditForm*>(w)->HelpBtn; }, nullptr},
        {"user list", [&] { return as(new TFListUser); }, nullptr, "Talvek2.chm:3"},
        {"spreading choice", [&] { return as(new TSelDescUsers({})); },
         [](QWidget* w) { return static_cast<TSelDescUsers*>(w)->buHelp; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> window = c.Make();
        // A null context turns into an empty list, so the checks below then demand that no help
        // was opened.
        const QStringList expected = c.Context ? QStringList{QString::fromUtf8(c.Context)} : QStringList();
        Contexts.clear();
        Press(window.get(), Qt::Key_F1);
        EXPECT_EQ(Contexts, expected);
        if (!c.Button)
            continue;
        // Cleared again so that the F1 entry is not taken for the button's.
        Contexts.clear();
        c.Button(window.get())->click();
        // This window is the exception: F1 opens nothing, but its button opens the other help
        // file, module.chm.
        if (QLatin1String(c.Name) != QLatin1String("spreading choice"))
            EXPECT_EQ(Contexts, expected);
        else
            EXPECT_EQ(Contexts, QStringList{"module.chm:101"});  // the program's help
    }
}

// Delete is tried on an ordinary list and then both keys on a view-only one, with the message
// boxes as the sign that a key did something.
TEST_F(WindowHelpTest, RoleListKeysAreItsButtons)
{
    TRoleListModel list(Man);
    TRoleListForm form(list);
    form.ShowForm();
    // Delete asks, as the button does; No keeps the role.
    Press(&form, Qt::Key_Delete);
    // The recorder answers No, so the question is asked once and the role stays.
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Man.FindRole("BUH"), nullptr);
    // In a view-only list the buttons are off and so are the keys.
    TRoleListModel chooser(Man);
    chooser.ViewOnly = true;
    TRoleListForm view(chooser);
    view.ShowForm();
    Press(&view, Qt::Key_Delete);
    Press(&view, Qt::Key_Insert);
    // Still the one box from the first list: neither key asked anything in the view-only list.
    EXPECT_EQ(Boxes.Boxes.size(), 1u);
}
