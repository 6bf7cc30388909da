#pragma once
// The tool's main window: one command per registered master kind and the
// service menu.
#include "common/Commands.h"

#include <QMainWindow>

class QAction;
class QMdiArea;
class TCfgDBdef;
class TUserReg;

// The window's own commands, registered at start-up; the window runs them.
namespace MainCmd {
inline const QString Exit = QStringLiteral("main.exit");
inline const QString Config = QStringLiteral("main.config");
inline const QString PacketOp = QStringLiteral("main.packetOp");
inline const QString DbAdmin = QStringLiteral("main.dbAdmin");
inline const QString Contents = QStringLiteral("main.contents");
inline const QString About = QStringLiteral("main.about");
} // namespace MainCmd

[[nodiscard]] TRegistrations MainFormCommands();
void RegisterMainFormCommands();
void ReleaseMainFormCommands();

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    // For the About window.
    const QString& ModuleTitle() const { return m_moduleTitle; }
    const QString& BuildVersionText() const { return m_buildVersionText; }
    // 1 at start; a service command sets it to the command's tag.
    int Tag() const { return m_tag; }
    int HelpContext() const { return m_helpContext; }
    // The menu command of that id (MainCmd, KindCommandId), null when the
    // menus do not show it.
    QAction* FindAction(const QString& id) const;
    TUserReg* UserReg() const { return m_userReg; }
    // The declarations of the configuration parameters.
    TCfgDBdef* CfgDBdef() const { return m_cfgDef; }

public slots:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void miExitClick();
    void miConfigClick();
    // 1 "Массовые операции", 2 "Администратор БД".
    void miPacketOpClick(int tag);
    void miContentsClick();
    void miAboutClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One command per registered kind, in the kinds' menu order.
    void AddMasterItems(class QMenu* menu);

    QString m_moduleTitle;
    QString m_buildVersionText;
    int m_tag = 1;
    int m_helpContext = 0;
    QMdiArea* m_workspace = nullptr;
    TUserReg* m_userReg = nullptr;
    TCfgDBdef* m_cfgDef = nullptr;
    TCommandContext m_commands;
    TRegistration m_commandsBound;
};
