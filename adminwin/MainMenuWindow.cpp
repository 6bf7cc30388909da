/*
 * Turns the model of the running menu into the menu bar and tool buttons of a main window,
 * arranges and closes its MDI child windows, and handles combo boxes of activators. ShowMainMenu
 * is the centre: it discards the old bar, lets AddLines build the new one recursively, then gives
 * the items of each panel to the buttons collected in Upper and Lower. Lines and buttons run their
 * items through RunMenuItem, where errors end as a message. The handlers hold bare item pointers,
 * so the items must outlive the lines and buttons bound to them.
 */
#include "adminwin/MainMenuWindow.h"

#include "admin/Activator.h"
#include "admin/MenuAdmin.h"
#include "adminwin/MenuItemWidgets.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// A line or a button: the errors of the run are shown where they end it.
template <class F>
void RunShowingErrors(F run)
{
    // EAbort ends the run silently, other standard exceptions end it with a message. Letting them
    // out would send them through Qt's signal delivery, which does not support exceptions.
    try {
        run();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void RunMenuItem(TCustMenuItem* item)
{
    RunShowingErrors([item] { GlobalMenuAdmin().RunItem(*item); });
}

// A tool panel shows its widgets by their actions: hiding the widget alone
// lasts only until the panel lays itself out again.
void ShowButton(QAbstractButton* button, bool shown)
{
    if (auto* bar = qobject_cast<QToolBar*>(button->parentWidget())) {
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == button) {
                a->setVisible(shown);
                return;
            }
    }
    button->setVisible(shown);
}

}  // namespace

int TToolList::AddToolButton(QAbstractButton* control)
{
    // Together with the disconnect below this leaves the button inert until ShowMainMenu binds it.
    // Its index is also its place in the model's button list.
    ShowButton(control, false);
    QObject::disconnect(control, &QAbstractButton::clicked, nullptr, nullptr);
    m_buttons.emplace_back(control);
    return Count() - 1;
}

QAbstractButton* TToolList::Button(int index) const
{
    // Null for an index out of range and for a button destroyed since, whose QPointer has cleared
    // itself. The places of the other buttons do not shift.
    return index >= 0 && index < Count() ? m_buttons[size_t(index)].data() : nullptr;
}

QIcon MenuItemIcon(const TCustMenuItem& item)
{
    const QImage picture = MenuItemGlyph(item);
    if (picture.isNull())
        return QIcon();
    // The variants lie side by side at equal width: a picture 64 pixels wide with NumGlyphs 4
    // gives 64 / 4 = 16, so the left 16 pixels are taken. The max calls prevent a division by zero
    // and keep at least one column, which pixel(0, 0) below needs.
    const int variants = std::max(1, int(item.NumGlyphs));
    const QImage first = picture.copy(0, 0, std::max(1, picture.width() / variants), picture.height());
    QPixmap pixmap = QPixmap::fromImage(first);
    pixmap.setMask(QBitmap::fromImage(first.createMaskFromColor(first.pixel(0, 0), Qt::MaskInColor)));
    return QIcon(pixmap);
}

TMainMenuBinder::TMainMenuBinder(QMainWindow* window, QMdiArea* area)
    : QObject(window), m_window(window), m_area(area)
{
}

bool TMainMenuBinder::HasMainMenu() const
{
    // QMainWindow creates its menu bar on demand, so this fails only when the window is null or
    // already destroyed.
    return m_window && m_window->menuBar();
}

int TMainMenuBinder::ToolButtonCount(int panel) const
{
    return panel == 0 ? Upper.Count() : panel == 1 ? Lower.Count() : 0;
}

void TMainMenuBinder::AddWindowList(QMenu* menu)
{
    // The list is rebuilt at each opening, so it needs no notice of windows opened, closed or
    // renamed. The property marks its entries, so the next opening removes them and leaves the
    // fixed lines alone.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        for (QAction* old : menu->actions())
            if (old->property("talvekWindowList").toBool())
                menu->removeAction(old), old->deleteLater();
        if (!m_area)
            return;
        const QList<QMdiSubWindow*> windows = m_area->subWindowList();
        if (windows.isEmpty())
            return;
        QAction* separator = menu->addSeparator();
        separator->setProperty("talvekWindowList", true);
        int number = 1;
        for (QMdiSubWindow* w : windows) {
            QAction* a = menu->addAction(QString::number(number++) + u" "_s + w->windowTitle());
            a->setProperty("talvekWindowList", true);
            a->setCheckable(true);
            a->setChecked(w == m_area->activeSubWindow());
            QObject::connect(a, &QAction::triggered, m_area, [area = m_area, w] { area->setActiveSubWindow(w); });
        }
    });
}

void TMainMenuBinder::AddLines(QMenu* menu, const std::vector<TMenuLine>& lines)
{
    // A null menu means the top level, whose entries go to the bar itself. Whatever kind of action
    // a line becomes, the end of the loop gives it the common settings.
    QMenuBar* bar = m_window->menuBar();
    for (const TMenuLine& line : lines) {
        QAction* action = nullptr;
        if (line.Separator) {
            action = menu ? menu->addSeparator() : bar->addSeparator();
        } else if (!line.Lines.empty() || (line.Item && line.Item->SubItems) || line.WindowList) {
            // An item that owns a SubItems list comes here even with no lines to show, so it opens
            // an empty menu and does not act as a command.
            QMenu* sub = menu ? menu->addMenu(line.Caption) : bar->addMenu(line.Caption);
            AddLines(sub, line.Lines);
            if (line.WindowList)
                AddWindowList(sub);
            // A line without items of its own that lists the windows still
            // runs its item: when its list opens, as a click on it.
            if (line.Lines.empty() && line.Item && !line.Item->SubItems && !line.RunsEditor)
                QObject::connect(sub, &QMenu::aboutToShow, this, [item = line.Item] { RunMenuItem(item); });
            action = sub->menuAction();
        } else {
            action = menu ? menu->addAction(line.Caption) : bar->addAction(line.Caption);
            if (line.RunsEditor) {
                QObject::connect(action, &QAction::triggered, this,
                                 [] { RunShowingErrors([] { GlobalMenuAdmin().RunEditor(); }); });
            } else if (TCustMenuItem* item = line.Item) {
                QObject::connect(action, &QAction::triggered, this, [item] { RunMenuItem(item); });
            }
        }
        if (line.Item) {
            action->setData(QVariant::fromValue(line.Item));
            if (!line.Separator)
                action->setIcon(MenuItemIcon(*line.Item));
        }
        if (!line.ShortCut.isEmpty())
            action->setShortcut(QKeySequence(line.ShortCut));
        action->setEnabled(line.Enabled);
        action->setVisible(line.Visible);
    }
}

void TMainMenuBinder::ShowMainMenu(const TMainMenuModel& model)
{
    if (!HasMainMenu())
        return;
    // The bar's clear leaves the menus it made to the bar: they go here,
    // their lines with them, so that rebuilds do not pile them up.
    QMenuBar* bar = m_window->menuBar();
    // Guarded pointers, since an entry may already be gone when the loop below reaches it.
    QList<QPointer<QObject>> made;
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu(); m && m->parent() == bar)
            made << m;
        else if (a->parent() == bar)
            made << a;
    }
    bar->clear();
    // A rebuild may start from a click on one of these menus (a change of
    // user, a save in the menu editor): let them go once it has returned.
    for (const QPointer<QObject>& o : made)
        if (o)
            o->deleteLater();
    AddLines(nullptr, model.Lines);

    TToolList* lists[2] = {&Upper, &Lower};
    for (int p = 0; p < 2; ++p) {
        TToolList& list = *lists[p];
        // Each button is reset first, so one whose place has no item in the new model keeps
        // nothing of the old menu.
        for (int i = 0; i < list.Count(); ++i) {
            if (QAbstractButton* b = list.Button(i)) {
                b->setEnabled(false);
                ShowButton(b, false);
                QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            }
        }
        int index = 0;
        for (TCustMenuItem* item : model.Buttons[p]) {
            // Items and buttons are paired by position. With two buttons and three items the third
            // asks for index 2, gets null and is skipped.
            QAbstractButton* b = list.Button(index++);
            if (!b)
                continue;
            b->setToolTip(item->Caption);
            QObject::connect(b, &QAbstractButton::clicked, this, [item] { RunMenuItem(item); });
            b->setProperty("talvekMenuItem", QVariant::fromValue(item));
            const QIcon icon = MenuItemIcon(*item);
            // Without a picture the button keeps the one it has.
            if (!icon.isNull())
                b->setIcon(icon);
            b->setEnabled(true);
            ShowButton(b, true);
        }
    }
}

int TMainMenuBinder::ChildWindowCount() const
{
    return m_area ? int(m_area->subWindowList().size()) : 0;
}

void TMainMenuBinder::ArrangeChildWindows(TChildArrangement how)
{
    if (!m_area)
        return;
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    switch (how) {
    case TChildArrangement::Cascade:
        m_area->cascadeSubWindows();
        break;
    case TChildArrangement::TileVertical:
    case TChildArrangement::TileHorizontal: {
        // Side by side (vertical tiling) or one above another.
        const QRect area = m_area->viewport()->rect();
        const int n = int(windows.size());
        if (n == 0)
            break;
        for (int i = 0; i < n; ++i) {
            QRect r;
            // Multiplying before dividing keeps rounding errors from adding up: for a width of
            // 1000 and three windows the strips start at 0, 333 and 666, each 333 wide.
            if (how == TChildArrangement::TileVertical)
                r = QRect(area.width() * i / n, 0, area.width() / n, area.height());
            else
                r = QRect(0, area.height() * i / n, area.width(), area.height() / n);
            // A minimized or maximized window has to return to its normal state before it can take
            // its strip.
            windows[i]->showNormal();
            windows[i]->setGeometry(r);
        }
        break;
    }
    }
}

void TMainMenuBinder::CloseAllChildWindows()
{
    if (!m_area)
        return;
    QApplication::processEvents();
    // Counting down moves past a window that refuses to close, where a loop waiting for an empty
    // list would never end.
    for (int i = int(m_area->subWindowList().size()) - 1; i >= 0; --i) {
        // A window may have closed others meanwhile.
        const QList<QMdiSubWindow*> now = m_area->subWindowList();
        if (i >= now.size())
            continue;
        now[i]->close();
        QApplication::processEvents();
    }
}

void TMainMenuBinder::CloseMainWindow()
{
    if (m_window)
        m_window->close();
}

TActivator* SelectActivator(const QString& name, QComboBox* combo)
{
    for (int i = 0; i < combo->count(); ++i) {
        auto* a = qobject_cast<TActivator*>(combo->itemData(i).value<QObject*>());
        if (a && a->objectName() == name) {
            combo->setCurrentIndex(i);
            return a;
        }
    }
    combo->setCurrentIndex(-1);
    return nullptr;
}

QString SelectedActivator(const QComboBox* combo)
{
    // With nothing selected the data is an invalid variant, which gives a null pointer and so an
    // empty name.
    auto* a = qobject_cast<TActivator*>(combo->currentData().value<QObject*>());
    return a ? a->objectName() : QString();
}

void FillActivatorCombo(QComboBox* combo)
{
    QStringList lines;
    std::vector<TActivator*> objects;
    GlobalMenuAdmin().FillActivatorList(lines, &objects);
    combo->clear();
    // FillActivatorList has to supply one object for each line, as both lists are read with the
    // same index. The pointer is stored as the QObject* that SelectActivator and SelectedActivator
    // read back.
    for (int i = 0; i < lines.size(); ++i)
        combo->addItem(lines[i], QVariant::fromValue(static_cast<QObject*>(objects[size_t(i)])));
}
