/*
 * Answers requests from the database code with modal windows. One static object implements the
 * five request interfaces and a second one the logon splash; both are lent to TService by pointer
 * and taken back with the same pointer. A request method builds its window, runs it through
 * ExecModal and turns the outcome into an index, a flag or -1 for no choice. The splash differs:
 * its window stays up between calls until it is hidden or replaced.
 */
#include "databasewin/DatabaseWindows.h"

#include "commonwin/ModalRun.h"
#include "database/AliasEdit.h"
#include "database/ConfigDB.h"
#include "database/Logon.h"
#include "database/ReserveDatabase.h"
#include "databasewin/CfgParamChoice.h"
#include "databasewin/DBForm.h"
#include "databasewin/FrmEServ.h"
#include "databasewin/PathsWindow.h"
#include "databasewin/SelAliases.h"
#include "databasewin/TalvekImage.h"
#include "databasewin/frmSelectDB.h"

#include <QApplication>
#include <QComboBox>

#include <memory>

namespace {

// Holds the error window as a member, so the caller can run Execute several times on one window
// and frees it together with this object.
class TServerErrorWindow : public IServerErrorWindow {
public:
    int Execute(const std::exception* error, int buttonFlags, int detailsPage) override
    {
        return m_window.Execute(error, buttonFlags, detailsPage);
    }

private:
    TfrmEServ m_window;
};

class TDatabaseWindows : public IServerErrorRequest,
                         public IReserveDatabaseRequest,
                         public IConfigParamRequest,
                         public IAliasChoiceRequest,
                         public IDbSettingsRequest {
public:
    void ShowDbSettings(const QString& startName) override
    {
        TDBForm form(0, startName);
        form.FormShow();
        ExecModal(form);
    }

    std::unique_ptr<IServerErrorWindow> NewWindow() override { return std::make_unique<TServerErrorWindow>(); }

    // Returns an index into names, or -1 when the window is not accepted. Qt::MatchFixedString
    // ignores case, so typed "main" finds the item "MAIN".
    int ChooseReserveDatabase(const QStringList& names, int selected) override
    {
        TfrmSelectDB chooser(QApplication::activeWindow());
        chooser.cbDB->addItems(names);
        chooser.cbDB->setCurrentIndex(selected);
        if (ExecModal(chooser) != QDialog::Accepted)
            return -1;
        // Typed text that picks no item chooses nothing.
        return chooser.cbDB->findText(chooser.cbDB->currentText(), Qt::MatchFixedString);
    }

    int ChooseConfigParam(const QStringList& lines, int selected) override
    {
        TfrmCfgParamChoice chooser(lines, selected);
        if (ExecModal(chooser) != QDialog::Accepted)
            return -1;
        const QString designation = chooser.ChosenDesignation();
        if (designation.isEmpty())
            return -1;
        // The chooser hands back the text before the first tab, not an index. With the lines
        // "A<tab>1" and "B<tab>2", the designation "B" gives 1; among equal designations the first
        // line wins.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].section(u'\t', 0, 0) == designation)
                return i;
        return -1;
    }

    bool Ask(TAliasChoice& choice, const QString& caption, QWidget* owner) override
    {
        TSelAliases chooser(owner, choice);
        chooser.setWindowTitle(caption);
        const bool ok = ExecModal(chooser) == QDialog::Accepted;
        // An error kept by the chooser is thrown again only here, after the modal loop has ended,
        // so it reaches the caller without crossing Qt's event handling.
        if (chooser.Error())
            std::rethrow_exception(chooser.Error());
        return ok;
    }
};
TDatabaseWindows g_windows;

class TLogonSplash : public ILogonSplash {
public:
    void ShowSplash(const QString& pictureFile, QObject* over) override
    {
        if (m_window && m_picture == pictureFile) {
            m_window->show();
            m_window->raise();
            return;
        }
        m_window = std::make_unique<TTalvekImage>();
        m_picture = pictureFile;
        // A picture that fails to load leaves no window. m_picture keeps the name, but the test
        // above also needs m_window, so the next call tries to load again.
        if (!m_window->SetPicture(pictureFile)) {
            m_window.reset();
            return;
        }
        if (const auto* window = qobject_cast<const QWidget*>(over); window && window->isVisible())
            m_window->move(window->frameGeometry().center() - m_window->rect().center());
        m_window->show();
        // Paints at once, without waiting for the event loop to deliver a paint event.
        m_window->repaint();
    }
    void HideSplash() override { m_window.reset(); }

private:
    std::unique_ptr<TTalvekImage> m_window;
    QString m_picture;
};
TLogonSplash g_splash;

}  // namespace

void RegisterDatabaseWindows()
{
    TService<IServerErrorRequest>::Register(&g_windows);
    TService<IReserveDatabaseRequest>::Register(&g_windows);
    TService<IConfigParamRequest>::Register(&g_windows);
    TService<IAliasChoiceRequest>::Register(&g_windows);
    TService<IDbSettingsRequest>::Register(&g_windows);
    TService<ILogonSplash>::Register(&g_splash);
    RegisterPathsWindow();
}

void ReleaseDatabaseWindows()
{
    TService<IServerErrorRequest>::Unregister(&g_windows);
    TService<IReserveDatabaseRequest>::Unregister(&g_windows);
    TService<IConfigParamRequest>::Unregister(&g_windows);
    TService<IAliasChoiceRequest>::Unregister(&g_windows);
    TService<IDbSettingsRequest>::Unregister(&g_windows);
    TService<ILogonSplash>::Unregister(&g_splash);
    ReleasePathsWindow();
    // g_splash is static and would outlive the QApplication, while a widget must not, so its
    // window is destroyed here.
    g_splash.HideSplash();
}
