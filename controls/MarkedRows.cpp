/*
 * Connects a list of marked rows to the grid's menu, a counter button and the mouse.
 * AddMarkCommands finds or creates the menu items by shortcut and points them at the list.
 * ShowMarkCounterOn lets the list write its counter on a button. TGridSel puts itself in front of
 * the grid's row-change handler and turns moves made with Ctrl or Shift into toggles, remembering
 * the last row as the other end of a range.
 */
#include "controls/MarkedRows.h"

#include "common/MessageBox.h"
#include "controls/DBGrid.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

namespace {

// Whether anything answers the item's click. The count of receivers is
// protected: named through a class that makes it public, it is called on the
// action as it is, never cast to a type it is not.
struct TActionReceivers : QAction {
    using QAction::receivers;
};
bool HasTriggerHandler(QAction* action)
{
    constexpr auto receivers = &TActionReceivers::receivers;
    return (action->*receivers)(SIGNAL(triggered(bool))) > 0;
}

// Gives 0 when there is no list or no key field, so callers need no test of their own.
int CurrentViewRow(TInsList* list)
{
    return list && list->KeyField() ? list->KeyField()->DataSet()->ViewCurrentRow() : 0;
}

}  // namespace

QAction* GetShortCutMenuItem(QMenu* menu, const QString& shortcut, bool wanted)
{
    if (!menu)
        return nullptr;
    const QKeySequence key(shortcut);
    // The children include actions inside submenus; actions() adds those the menu shows but does
    // not own. The first match wins.
    for (QAction* action : menu->findChildren<QAction*>() + menu->actions()) {
        if (action->shortcut() != key)
            continue;
        action->setVisible(wanted);
        // Disabled as well as hidden, so the shortcut does not fire for an unwanted item.
        action->setEnabled(wanted);
        return action;
    }
    if (!wanted)
        return nullptr;
    auto* action = new QAction(menu);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    menu->addAction(action);
    return action;
}

// The handlers keep a reference to list, so it must live as long as the menu or these connections.
void AddMarkCommands(TInsList& list, QMenu* menu, bool colourCommand)
{
    if (QAction* mark = GetShortCutMenuItem(menu, QStringLiteral("Ins"), true)) {
        mark->setText(QStringLiteral("Отметить строку"));
        // Drops all earlier receivers. Without this a second call would leave two handlers, and
        // one press of Ins would run MarkCommand twice.
        QObject::disconnect(mark, &QAction::triggered, nullptr, nullptr);
        QObject::connect(mark, &QAction::triggered, menu, [&list] { list.MarkCommand(false); });
    }
    if (QAction* clear = GetShortCutMenuItem(menu, QStringLiteral("Alt+Ins"), true)) {
        clear->setText(QStringLiteral("Снять все отметки"));
        QObject::disconnect(clear, &QAction::triggered, nullptr, nullptr);
        QObject::connect(clear, &QAction::triggered, menu, [&list] { list.MarkCommand(true); });
    }
    QAction* colours = GetShortCutMenuItem(menu, QStringLiteral("Ctrl+F9"), true);
    if (!colours)
        return;
    // A handler the host gave the item stays when no colour command is asked.
    const bool handled = HasTriggerHandler(colours);
    // Without colourCommand an item that nobody handles still gets the command below; only a
    // handled one is left alone. The test must come before the disconnect, which removes the
    // handlers it counts.
    if (!colourCommand && handled)
        return;
    colours->setText(QStringLiteral("Настройка цветов"));
    QObject::disconnect(colours, &QAction::triggered, nullptr, nullptr);
    QObject::connect(colours, &QAction::triggered, menu, [&list] {
        // An exception must not pass through Qt's signal call, so it is shown here.
        try {
            list.ChooseColor();
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    });
}

void ShowMarkCounterOn(TInsList& list, QAbstractButton* counter)
{
    // The list may outlive the button; the guarded pointer turns null and the counter call does
    // nothing.
    QPointer<QAbstractButton> button(counter);
    list.ShowCounter = [button](const QString& text, quint32 color) {
        if (!button)
            return;
        button->setText(text);
        QPalette p = button->palette();
        // Red is in the lowest byte and blue in the third: 0x0000FF becomes QColor(255, 0, 0).
        p.setColor(QPalette::ButtonText,
                   QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
        button->setPalette(p);
    };
}

// The grid's handler captures this object, so it has to be taken out. Restoring m_previous also
// drops any handler set after Attach, so several attachments to one grid must end in reverse
// order.
TGridSel::~TGridSel()
{
    if (m_grid)
        m_grid->OnRowChanged = m_previous;
}

void TGridSel::Attach(TXCustomDBGrid* grid, TInsList* list)
{
    m_grid = grid;
    m_list = list;
    m_busy = false;
    m_lastRow = 1;
    if (!grid)
        return;
    m_lastRow = CurrentViewRow(list);
    // The earlier handler is kept and called after the marking, so it sees the marks already
    // changed.
    m_previous = grid->OnRowChanged;
    grid->OnRowChanged = [this](QObject* sender) {
        RowChanged(QGuiApplication::queryKeyboardModifiers());
        if (m_previous)
            m_previous(sender);
    };
}

void TGridSel::RowChanged(Qt::KeyboardModifiers modifiers)
{
    // Row changes raised while ToggleRange works come back here and must not toggle anything.
    if (m_busy)
        return;
    if (!m_grid || !m_list || !m_list->KeyField())
        throw Exception(QStringLiteral("Не привязан грид, \nне определено поле привязки или \n"
                                       "не определен список выбранных записей"));
    const int row = CurrentViewRow(m_list);
    // Ctrl wins when both keys are held.
    if (modifiers & Qt::ControlModifier) {
        m_list->ToggleRow(row);
        m_list->ShowCount();
    } else if ((modifiers & Qt::ShiftModifier) && row != m_lastRow) {
        m_busy = true;
        try {
            // Moving from row 3 to row 7 with Shift calls ToggleRange(7, 3). Errors are caught so
            // that m_busy is cleared; left set, it would stop all later marking.
            m_list->ToggleRange(row, m_lastRow);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
        m_busy = false;
        m_list->ShowCount();
    }
    // Read again rather than taken from row, since toggling may have moved the current row. Plain
    // moves get here too, so a Shift range starts at the row last visited.
    m_lastRow = CurrentViewRow(m_list);
}
