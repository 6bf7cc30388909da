// The directory chooser and its list on the test slapd: the three modes,
// preselection, account names, Cancel in the list, the chosen record, and
// the buttons of the user card, the role editor and "Импорт".
#include "../Screenshots.h"
#include "admin/TestSlapd.h"
#include "admin/UsersFixture.h"

#include "admin/RoleEdit.h"
#include "admin/RoleMan.h"
#include "adminwin/ADGroupSelect.h"
#include "adminwin/RoleWindows.h"
#include "adminwin/UserListWindow.h"
#include "common/ProtocolView.h"
#include "commonwin/ModalRun.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace testslapd;

namespace {

// Plays the directory chooser, its list and the windows that open them against a shared test
// directory server. Where a click opens a window modally, a TModalPresenterScope lambda stands in
// for the user: it receives the dialog, checks it or clicks in it, and returns the dialog's result
// to the code that opened it. The base units kept by TLDAP() are shared state: tests store one
// before a chooser is built, or read it back after a choice. Both fixtures check for the server
// before they make the TDirectoryScope from its Uri.
class ADChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SLAPD(Shared());
        Scope = std::make_unique<TDirectoryScope>(Shared().Uri);
    }
    std::unique_ptr<TDirectoryScope> Scope;
    // Collects the message boxes raised during a test, so that a test can demand none at all or
    // exactly one.
    TBoxRecorder Boxes{IDOK};
};

// Reads the data under Qt::UserRole, not the visible text: the DN, followed by a tab and the
// account name when there is one. Tree order is kept, so a caller can check the sorting.
QStringList Items(const TDirectoryListForm& list)
{
    QStringList out;
    for (int i = 0; i < list.List->topLevelItemCount(); ++i)
        out << list.List->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

TEST_F(ADChooserTest, ThreeModes)
{
    // Mode 2 asks for a unit alone: its name panel is hidden, though the label on it still holds
    // the group text.
    const struct {
        int mode;
        const char* caption;
        const char* label;
        bool namePanel;
    } cases[] = {
        {0, "Пользователь Active Directory", "Имя пользователя", true},
        {1, "Группа Active Directory", "Имя группы", true},
        {2, "Пользователи Active Directory", "Имя группы", false},
    };
    // Stored before a chooser exists, because the chooser of mode 1 is expected to offer this unit
    // as soon as it is shown.
    TLDAP().SetGroupBaseUnit(kGroups);
    for (const auto& c : cases) {
        TFADGroupSelect chooser(nullptr, c.mode);
        // A child of a window not yet shown reports isVisible() as false, so the check of
        // pnGroupName needs this call.
        chooser.show();
        EXPECT_EQ(chooser.windowTitle(), c.caption);
        EXPECT_EQ(chooser.lbNameGroup->text(), c.label);
        EXPECT_EQ(chooser.pnGroupName->isVisible(), c.namePanel);
        EXPECT_EQ(chooser.SpeedButton1->toolTip(), "Получить список");
        EXPECT_EQ(chooser.btnOk->text(), "Ok");
        EXPECT_EQ(chooser.BitBtn2->text(), "Отмена");
        // Without a stored unit the user's own container is offered.
        EXPECT_EQ(chooser.cbOU->text(), c.mode == 1 ? kGroups : kStaff) << c.mode;
        chooser.edGroupName->setText(c.mode == 1 ? "Admins" : "Ivanov");
        SaveScreenshot(&chooser, QStringLiteral("ad_chooser_mode%1").arg(c.mode));
    }
    // Leaving the mode out is not the same as passing 0: Mode() is 0 in both cases, but here the
    // caption is the group's, while the explicit 0 above gives the user's.
    TFADGroupSelect plain(nullptr);
    EXPECT_EQ(plain.windowTitle(), "Группа Active Directory");
    EXPECT_EQ(plain.Mode(), 0);
}

TEST_F(ADChooserTest, UserListPreselectsAndReturnsTheRecord)
{
    TFADGroupSelect chooser(nullptr, 0);
    chooser.edGroupName->setText("Ivanov");
    chooser.cbOU->setText(kStaff);
    chooser.show();
    int lists = 0;
    // Runs inside each SpeedButton1->click() below, so its result has taken effect when click()
    // returns. The counter makes the first list end in Cancel and the second in OK.
    TModalPresenterScope presenter([&](QDialog& d) {
        auto* list = dynamic_cast<TDirectoryListForm*>(&d);
        // An ASSERT macro returns without a value and would not compile in a lambda that returns
        // int, hence EXPECT followed by a plain return.
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        ++lists;
        EXPECT_EQ(list->windowTitle(), "Выбор пользователя");
        EXPECT_EQ(list->List->headerItem()->text(0), "Имя учётной записи");
        EXPECT_EQ(list->List->headerItem()->text(1), "Имя пользователя");
        const QStringList items = Items(*list);
        EXPECT_EQ(items.size(), StaffPeople().size());
        EXPECT_TRUE(items.contains("cn=Petrov," + kStaff + "\tpetrov")) << "sAMAccountName without a principal name";
        EXPECT_TRUE(items.contains("cn=Sidorov," + kStaff)) << "neither: the name alone";
        QStringList sorted = items;
        sorted.sort();
        EXPECT_EQ(items, sorted);
        // The chooser held just "Ivanov"; the list matched that short name to the full row.
        EXPECT_EQ(list->SelectedText(), "cn=Ivanov," + kStaff + "\tivanov@corp.example");
        list->show();
        SaveScreenshot(list, "ad_list_users");
        if (lists == 1)
            return int(QDialog::Rejected);  // Cancel: the chooser stays
        return int(QDialog::Accepted);
    });
    chooser.SpeedButton1->click();
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(chooser.edGroupName->text(), "Ivanov");
    EXPECT_EQ(chooser.Selected.DN, "");
    chooser.SpeedButton1->click();
    EXPECT_EQ(lists, 2);
    EXPECT_FALSE(chooser.isVisible());
    // 1 is QDialog::Accepted; a failed search ends with 3 instead, as GroupListAndErrors shows.
    EXPECT_EQ(chooser.result(), 1);
    EXPECT_EQ(chooser.edGroupName->text(), "cn=Ivanov," + kStaff);
    EXPECT_EQ(chooser.Selected.DN, "cn=Ivanov," + kStaff);
    EXPECT_EQ(chooser.Selected.Account, "ivanov@corp.example");
    EXPECT_EQ(chooser.Selected.Display, "Иванов Иван Иванович");
    // The unit is remembered for the user mode.
    EXPECT_EQ(TLDAP().GetUserBaseUnit(), kStaff);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(ADChooserTest, GroupListAndErrors)
{
    TFADGroupSelect chooser(nullptr, 1);
    chooser.cbOU->setText(kGroups);
    TModalPresenterScope presenter([&](QDialog& d) {
        auto* list = dynamic_cast<TDirectoryListForm*>(&d);
        if (!list)
            return int(QDialog::Rejected);
        EXPECT_EQ(list->windowTitle(), "Выбор группы");
        EXPECT_EQ(list->List->columnCount(), 1);
        EXPECT_EQ(list->List->headerItem()->text(0), "Имя группы");
        // Nothing matches: the first item.
        EXPECT_EQ(list->SelectedText(), "cn=Accountants," + kGroups);
        // Moves off the preselected first row, so the name checked later can come only from this
        // selection.
        list->Select("cn=Admins," + kGroups);
        list->show();
        SaveScreenshot(list, "ad_list_groups");
        return int(QDialog::Accepted);
    });
    chooser.SpeedButton1->click();
    EXPECT_EQ(chooser.edGroupName->text(), "cn=Admins," + kGroups);
    EXPECT_EQ(chooser.Selected.Display, "");
    EXPECT_EQ(TLDAP().GetGroupBaseUnit(), kGroups);

    // An error is shown; the chooser closes with 3 and an unchanged name.
    TFADGroupSelect failing(nullptr, 1);
    failing.edGroupName->setText("Admins");
    failing.cbOU->setText("ou=Missing," + kBase);
    failing.SpeedButton1->click();
    EXPECT_EQ(failing.result(), 3);
    EXPECT_EQ(failing.edGroupName->text(), "Admins");
    // Fatal, since the next line indexes the first box. One box in total also means that the
    // successful group choice above showed none.
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_TRUE(Boxes.Boxes[0].text.startsWith("Ошибка поиска в каталоге:\n")) << Boxes.Boxes[0].text.toStdString();
    QString name;
    EXPECT_EQ(SelectDirectoryObject(nullptr, name, doUser, nullptr, QString()), 3);
}

// The card takes the directory user's name, and login and full name when
// they are empty; the role editor takes the group.
TEST_F(ADChooserTest, CardAndRoleEditorButtons)
{
    // One presenter serves two nested dialogs: the button opens the chooser, and the click on
    // SpeedButton1 made here enters this lambda again with the list.
    TModalPresenterScope presenter([&](QDialog& d) {
        if (auto* list = dynamic_cast<TDirectoryListForm*>(&d)) {
            // Select tells whether the row was found. The user list has no "cn=Admins" row, so
            // there the second call picks Petrov; in the group list the first call succeeds and
            // the second is skipped.
            list->Select("cn=Admins," + kGroups) || list->Select("cn=Petrov," + kStaff + "\tpetrov");
            return int(QDialog::Accepted);
        }
        auto* chooser = dynamic_cast<TFADGroupSelect*>(&d);
        EXPECT_NE(chooser, nullptr);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->cbOU->setText(chooser->Mode() == 0 ? kStaff : kGroups);
        chooser->SpeedButton1->click();
        // The nested click has already closed the chooser, so its own result is passed on, as a
        // real modal run would do.
        return chooser->result();
    });
    TFDescUser card;
    // Filled beforehand to show that a full name already typed is kept, while the empty EName
    // takes "petrov".
    card.EFIO->setText("Своё имя");
    card.BitBtn3->click();
    EXPECT_EQ(card.edADIdentifier->text(), "cn=Petrov," + kStaff);
    EXPECT_EQ(card.EName->text(), "petrov");
    EXPECT_EQ(card.EFIO->text(), "Своё имя");
    EXPECT_EQ(card.BitBtn3->toolTip(), "Выбрать пользователя");

    TRoleMan roles;
    TRoleEditModel model(roles);
    TRoleEditForm editor(model);
    // Called by hand because the editor is not shown in this test.
    editor.OnShowSetup();
    editor.BitBtn3->click();
    EXPECT_EQ(editor.edADGroup->text(), "cn=Admins," + kGroups);
    EXPECT_EQ(editor.BitBtn3->toolTip(), "Выбрать группу");
    EXPECT_TRUE(editor.SaveBtn->isEnabled());
}

class ADImportWindowTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        REQUIRE_TEST_SLAPD(Shared());
        Scope = std::make_unique<TDirectoryScope>(Shared().Uri);
        MakeTables(false, false);
        DescribeUsersTable(Path("TBLMAN.DAT"), Fb->Alias, 30);
        // Comes last: the users are read again once the tables and their description exist.
        AdmUser().ReloadUsers();
    }
    void TearDown() override
    {
        // Undoes what this fixture added before the base fixture is torn down. GoogleTest calls
        // TearDown even when SetUp stopped early, and reset() on an empty pointer does nothing.
        Scope.reset();
        FreeGlobalTblMan();
        UsersFixture::TearDown();
    }
    std::unique_ptr<TDirectoryScope> Scope;
};

// "Импорт": the group question, the unit question, then the protocol; the
// new users appear in the grid.
TEST_F(ADImportWindowTest, ImportFromTheUserList)
{
    TBoxRecorder boxes{IDOK};
    TLDAP().SetUserBaseUnit(kStaff);
    QStringList modes;
    TModalPresenterScope presenter([&](QDialog& d) {
        auto* chooser = dynamic_cast<TFADGroupSelect*>(&d);
        if (!chooser)
            return int(QDialog::Rejected);
        // One entry per question, such as "2:" followed by the unit; the second entry must be mode
        // 2 with the unit stored above.
        modes << QString::number(chooser->Mode()) + ":" + chooser->cbOU->text();
        chooser->btnOk->click();
        return int(QDialog::Accepted);
    });
    QStringList protocol;
    THookScope<IProtocolPresenter> shown([&](const TProtocolView& view, quint16 options, int width) {
        // Copies the lines, because the checks run after the click has returned and the view is
        // merely lent to this call.
        protocol = *view.Lines;
        EXPECT_EQ(view.Caption, "Импорт пользователей из Active Directory");
        EXPECT_EQ(options, 0x110);
        EXPECT_EQ(width, 800);
        return true;
    });
    TFListUser window;
    window.FillGrid();
    EXPECT_EQ(window.btnImport->text(), "Импорт");
    window.btnImport->click();
    EXPECT_EQ(modes.size(), 2);
    EXPECT_TRUE(modes.value(1).startsWith("2:" + kStaff)) << modes.join(" | ").toStdString();
    // Guards the indexes 4 and 5 below. modes.value(1) above needs no such guard, as value() gives
    // an empty string past the end.
    ASSERT_GT(protocol.size(), 8) << boxes.Boxes.size();
    EXPECT_EQ(protocol[4], "Найдено пользователей: 8");
    EXPECT_EQ(protocol[5], "Добавлено пользователей: 6");
    EXPECT_EQ(window.SG->rowCount(), 6);
    EXPECT_TRUE(window.ClearOnDeactivate);
}

}  // namespace
