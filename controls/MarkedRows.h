#pragma once
// The marked rows on screen: the marking commands of a grid's menu and the
// marking by mouse (Ctrl toggles the clicked row, Shift the rows from the
// previous one).
#include "tableforms/InsList.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class TXCustomDBGrid;

// The menu's item with that shortcut, shown and enabled when wanted,
// hidden and disabled otherwise; a missing wanted one is appended
// (caption left to the caller). Null when none is wanted or found.
QAction* GetShortCutMenuItem(QMenu* menu, const QString& shortcut, bool wanted);

// "Отметить строку" (Ins), "Снять все отметки" (Alt+Ins) and, unless a
// handled Ctrl+F9 item is to be kept, "Настройка цветов" (Ctrl+F9).
void AddMarkCommands(TInsList& list, QMenu* menu, bool colourCommand);

// The counter button shows the list's counter: its text, in the mark colour
// while rows are marked, in black otherwise.
void ShowMarkCounterOn(TInsList& list, QAbstractButton* counter);

class TGridSel {
public:
    TGridSel() = default;
    ~TGridSel();
    TGridSel(const TGridSel&) = delete;
    TGridSel& operator=(const TGridSel&) = delete;

    void Attach(TXCustomDBGrid* grid, TInsList* list);
    // The grid's row change, with the keys held at that moment.
    void RowChanged(Qt::KeyboardModifiers modifiers);

private:
    // Guarded: the grid may go first, with its handler.
    QPointer<TXCustomDBGrid> m_grid;
    TInsList* m_list = nullptr;
    std::function<void(QObject*)> m_previous;
    bool m_busy = false;
    int m_lastRow = 0;
};
