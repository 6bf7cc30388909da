/*
 * Answers the program's requests for a logon, a new password, a choice among alternatives and the
 * event log settings by opening modal dialogs. RegisterAdminWindows publishes the two static
 * objects defined here as services and adds the user list, role and configuration windows and the
 * font settings. ReleaseAdminWindows withdraws all of them again.
 */
#include "adminwin/AdminWindows.h"

#include "admin/AdminRequests.h"
#include "adminwin/ConfigBaseDBForm.h"
#include "adminwin/ConfigFonts.h"
#include "adminwin/PasswUser.h"
#include "adminwin/RegUser.h"
#include "adminwin/RoleWindows.h"
#include "adminwin/SysLogConfig.h"
#include "adminwin/UserListWindow.h"
#include "admin/EventLog.h"
#include "commonwin/AskChoice.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// Holds no state of its own: each call builds its dialog on the stack, copies the entries in, runs
// it and copies the answers out. One object can therefore serve three interfaces.
class TAdminWindows : public ILogonRequest, public IPasswordRequest, public IEventLogSettingsWindow {
public:
    void ShowSettings(TEventCatalogue& logCatalogue) override
    {
        TSysLogConfig dialog(logCatalogue, QApplication::activeWindow());
        dialog.Loaded();
        dialog.FormShow();
        ExecModal(dialog);
    }

    bool AskLogon(TLogonEntries& entries) override
    {
        TRegUser dialog(QApplication::activeWindow());
        dialog.Ename->setText(entries.UserName);
        dialog.Epassw->clear();
        dialog.cmbBase->addItems(entries.Databases);
        dialog.cmbBase->setCurrentIndex(entries.Database);
        dialog.cmbBase->setEnabled(!entries.DatabaseFixed);
        // A database index outside the list leaves the box at -1, and the first entry is taken
        // instead: with three databases and index 7 the box ends at 0. An empty list stays at -1.
        if (dialog.cmbBase->currentIndex() < 0)
            dialog.cmbBase->setCurrentIndex(0);
        if (entries.NameFixed) {
            dialog.Ename->setEnabled(false);
            dialog.Epassw->setEnabled(false);
        }
        ExecModal(dialog);
        // The dialog's own flag decides, not the result of ExecModal. On cancel the entries keep
        // the values they came with.
        if (dialog.Cancelled)
            return false;
        entries.UserName = dialog.Ename->text();
        entries.Password = dialog.Epassw->text();
        entries.Database = dialog.cmbBase->currentIndex();
        return true;
    }

    bool AskPassword(TPasswordEntries& entries) override
    {
        TFPasswUser window(QApplication::activeWindow());
        window.Euser->setText(entries.Login);
        window.StoredHash = entries.StoredHash;
        window.MinLength = entries.MinLength;
        window.deExpDate->setDate(entries.ExpiryDate);
        window.deExpDate->setEnabled(entries.ExpiryEditable);
        // Both the dialog result and the window's Accepted flag must agree before the entries are
        // changed, so any other way of closing counts as a refusal.
        if (ExecModal(window) != QDialog::Accepted || !window.Accepted)
            return false;
        entries.NewPassword = window.Enewpassw->text();
        entries.ExpiryDate = window.deExpDate->date();
        return true;
    }
};
TAdminWindows g_windows;

// The radio choice of the window library: the alternatives one a line, the
// window widened where an alternative would be cut.
TFunctionHook<IChoiceRequest> g_choice([](const TChoiceQuestion& q) {
    return AskChoice(q.Caption, q.Question, q.Items.join(u'\n'), q.Selected, q.HelpContext, q.GroupCaption,
                     q.OkCaption, q.DisabledMask, true, false, true);
});

}  // namespace

void RegisterAdminWindows()
{
    // The services keep the addresses of static objects, so release must name the same ones.
    TService<ILogonRequest>::Register(&g_windows);
    TService<IPasswordRequest>::Register(&g_windows);
    TService<IChoiceRequest>::Register(&g_choice);
    RegisterUserListWindow();
    RegisterRoleWindows();
    RegisterConfigBaseWindow();
    TService<IEventLogSettingsWindow>::Register(&g_windows);
    InstallConfigFontSettings();
}

void ReleaseAdminWindows()
{
    RemoveConfigFontSettings();
    TService<IEventLogSettingsWindow>::Unregister(&g_windows);
    TService<IPasswordRequest>::Unregister(&g_windows);
    TService<IChoiceRequest>::Unregister(&g_choice);
    ReleaseUserListWindow();
    ReleaseRoleWindows();
    ReleaseConfigBaseWindow();
    TService<ILogonRequest>::Unregister(&g_windows);
}
