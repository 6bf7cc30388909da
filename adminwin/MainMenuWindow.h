#pragma once
// A program's main window bound to the menu administration: its menu bar
// and the buttons of its two tool panels are made from the running menu's
// model; each line and button runs its item.
#include "admin/MainMenu.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;
class QComboBox;
class QIcon;
class QMainWindow;
class QMdiArea;
class QMenu;
class TActivator;

// The buttons of one tool panel, in panel order. A button joins hidden and
// without its click handler: the menu gives it an item.
class TToolList {
public:
    // The line's index.
    int AddToolButton(QAbstractButton* control);
    int Count() const { return static_cast<int>(m_buttons.size()); }
    QAbstractButton* Button(int index) const;

private:
    std::vector<QPointer<QAbstractButton>> m_buttons;
};

class TMainMenuBinder : public QObject, public IMainMenuView {
    Q_OBJECT
public:
    // The window's MDI area holds the child windows; may be null.
    TMainMenuBinder(QMainWindow* window, QMdiArea* area);

    TToolList Upper;
    TToolList Lower;

    bool HasMainMenu() const override;
    int ToolButtonCount(int panel) const override;
    void ShowMainMenu(const TMainMenuModel& model) override;
    int ChildWindowCount() const override;
    void ArrangeChildWindows(TChildArrangement how) override;
    void CloseAllChildWindows() override;
    void CloseMainWindow() override;

private:
    void AddLines(QMenu* menu, const std::vector<TMenuLine>& lines);
    void AddWindowList(QMenu* menu);
    QPointer<QMainWindow> m_window;
    QPointer<QMdiArea> m_area;
};

// An item's picture as an icon: the first of its NumGlyphs variants, the
// colour of its top-left pixel transparent; null without a picture.
QIcon MenuItemIcon(const TCustMenuItem& item);

// The activators in a combo box: selects the line of the named one and
// answers it (null, nothing selected, when none); the selected one's name.
TActivator* SelectActivator(const QString& name, QComboBox* combo);
QString SelectedActivator(const QComboBox* combo);
// Fills the combo box with the registry's lines.
void FillActivatorCombo(QComboBox* combo);
