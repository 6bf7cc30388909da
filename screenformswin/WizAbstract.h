#pragma once
// "Мастер шаблонов": the window base of the template wizards. A concrete
// wizard puts its work area in the middle and supplies the hooks of
// TWizardLogic; the base gives the save, close and help buttons, the menu
// "Форма" / "Свойства..." and the question on closing a modified template.
#include "screenforms/WizardInfo.h"

#include <QMainWindow>

class QAction;
class QToolBar;
class QToolButton;

class TWizAbstract : public QMainWindow, public TWizardLogic {
    Q_OBJECT
public:
    explicit TWizAbstract(QWidget* parent = nullptr);

    quint32 WizHelpContext = 0;

    QToolBar* WizTools = nullptr;
    QToolButton* sbSave = nullptr;
    QToolBar* SpeedPanel = nullptr;  // hidden
    QToolButton* sbSave1 = nullptr;
    QToolButton* btHelp = nullptr;
    QToolButton* SBexit = nullptr;
    QAction* miProperties = nullptr;

    void sbSave1Click() { Save(); }
    void btHelpClick();

protected:
    // A modified template asks whether to save it; Cancel keeps the window.
    void closeEvent(QCloseEvent* event) override;
};
