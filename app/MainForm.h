#pragma once
// The tool's main window: one command per registered master kind and the
// service menu.
#include <QMainWindow>

class QAction;
class QMdiArea;
class TCfgDBdef;
class TUserReg;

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
    // The menu command of that caption, for tests and the status bar.
    QAction* FindAction(const QString& caption) const;
    TUserReg* UserReg() const { return m_userReg; }
    // The declarations of the configuration parameters.
    TCfgDBdef* CfgDBdef() const { return m_cfgDef; }

public slots:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void miExitClick();
    void miConfigClick();
    void miPacketOpClick();
    void miContentsClick();
    void miAboutClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // One command per registered kind, in the kinds' menu order.
    void AddMasterItems(class QMenu* menu);
    QAction* AddItem(class QMenu* menu, const QString& caption, const char* name, void (TMainForm::*slot)(),
                     int tag = 0);

    QString m_moduleTitle;
    QString m_buildVersionText;
    int m_tag = 1;
    int m_helpContext = 0;
    QMdiArea* m_workspace = nullptr;
    TUserReg* m_userReg = nullptr;
    TCfgDBdef* m_cfgDef = nullptr;
};
