#include "commonwin/MessageBoxWindow.h"

#include "commonwin/TaskWindows.h"
#include "commonwin/WaitBox.h"
#include "commonwin/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

int ButtonId(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

QString ButtonCaption(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return QStringLiteral("Отмена");
    case QMessageBox::Yes: return QStringLiteral("Да");
    case QMessageBox::No: return QStringLiteral("Нет");
    default: return QStringLiteral("OK");
    }
}

QList<QMessageBox::StandardButton> ButtonsOf(quint16 flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_YESNOCANCEL: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO: return {QMessageBox::Yes, QMessageBox::No};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(quint16 flags)
{
    switch (flags & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box sizes itself to its text when shown and whenever it lays itself out
// again, and leaves a long title ("Таблица GOODS. Обновление" over a
// one-line message) to be cut by the window system: it widens to the whole
// title each time, within the screen, first about its middle.
class TTitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override
    {
        const bool done = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest)
            Widen();
        return done;
    }
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        const int grown = Widen();
        if (grown <= 0)
            return;
        int left = x() - grown / 2;
        if (const QScreen* shown = screen()) {
            const QRect area = shown->availableGeometry();
            left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - width()));
        }
        move(left, y());
    }

private:
    // How much wider the label must be for the text's longest line: the
    // message breaks its lines itself, and a line wrapped once more leaves a
    // word alone on a line of its own. A line too long for a box the width of
    // a page of text still wraps.
    int TextShortfall() const
    {
        const auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || label->text().isEmpty())
            return 0;
        const QFontMetrics metrics(label->font());
        int longest = 0;
        for (const QString& line : label->text().split(u'\n'))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        const QMargins margins = label->contentsMargins();
        const int needed = longest + margins.left() + margins.right() + 2 * label->margin() + 2;
        constexpr int pageOfText = 800;
        return needed <= pageOfText ? needed - label->width() : 0;
    }
    // How much wider the box became.
    int Widen()
    {
        int wanted = std::max(TitleWidthOnScreen(this), width() + TextShortfall());
        if (const QScreen* shown = screen())
            wanted = std::min(wanted, shown->availableGeometry().width());
        const int grown = wanted - width();
        if (grown <= 0)
            return 0;
        setFixedWidth(width() + grown);
        // As high as the text now needs at that width: no empty line is left
        // where a word went down before.
        if (QLayout* box = layout(); box && box->hasHeightForWidth())
            setFixedHeight(std::max(box->totalHeightForWidth(width()), box->totalMinimumSize().height()));
        // The new width asks for no second sizing to the text.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        return grown;
    }
};

int PresentWithQMessageBox(const TMessageBoxRequest& request)
{
    TTitledMessageBox box(IconOf(request.flags), request.caption, request.text, QMessageBox::NoButton,
                          request.owner);
    // Messages carry file names and user data: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const auto buttons = ButtonsOf(request.flags);
    // The captions a Russian desktop gives these buttons, whatever Qt
    // translations are installed.
    for (auto b : buttons)
        box.addButton(b)->setText(ButtonCaption(b));
    const int defIndex = (request.flags >> 8) & 0x03;
    if (defIndex < buttons.size())
        box.setDefaultButton(buttons[defIndex]);
    else
        box.setDefaultButton(buttons.first());
    if (buttons.contains(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    const int result = box.exec();
    return ButtonId(static_cast<QMessageBox::StandardButton>(result));
}

int PresentBox(const TMessageBoxRequest& request)
{
    IMessageBoxWindow* box = TService<IMessageBoxWindow>::Find();
    return box ? box->Call(request) : PresentWithQMessageBox(request);
}

QWidget* MainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QWidget* FindOwner()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return MainForm();
}

// Disables every top-level window but the owner for the life of the box and
// gives each its own state back afterwards, also when the box raised. The
// owner is left as it is (a disabled one enabled meanwhile): disabling it
// would take the focus from its control, which the box must find again.
class TBoxWindowsScope {
public:
    explicit TBoxWindowsScope(QWidget* owner) : m_owner(owner)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (m_owner)
            m_ownerWasDisabled = m_owner->testAttribute(Qt::WA_ForceDisabled);
        m_disabled = DisableTaskWindows({m_owner.data()});
        if (m_owner)
            m_owner->setEnabled(true);
    }
    ~TBoxWindowsScope()
    {
        EnableTaskWindows(m_disabled);
        if (m_owner) {
            m_owner->setEnabled(!m_ownerWasDisabled);
            m_owner->activateWindow();
        }
    }
    TBoxWindowsScope(const TBoxWindowsScope&) = delete;
    TBoxWindowsScope& operator=(const TBoxWindowsScope&) = delete;

private:
    QPointer<QWidget> m_owner;
    bool m_ownerWasDisabled = false;
    TTaskWindowList m_disabled;
};


// The controls that last had the keyboard, newest first. A box often comes
// just after a dialog closed, before the window manager has given the
// keyboard back to the window under it: the place the user was in is the
// newest of them still on screen.
class TKeyboardHistory : public QObject {
public:
    void Watch(bool on)
    {
        m_seen.clear();
        if (on)
            connect(qApp, &QApplication::focusChanged, this, &TKeyboardHistory::Changed, Qt::UniqueConnection);
        else if (qApp)
            disconnect(qApp, &QApplication::focusChanged, this, &TKeyboardHistory::Changed);
    }
    QWidget* Place() const
    {
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        for (const QPointer<QWidget>& w : m_seen)
            if (w && w->isVisible() && w->window()->isVisible())
                return w;
        return nullptr;
    }

private:
    void Changed(QWidget*, QWidget* now)
    {
        if (!now)
            return;
        m_seen.removeIf([now](const QPointer<QWidget>& w) { return !w || w == now; });
        try {
            m_seen.prepend(now);
        } catch (...) {
            // Out of memory: the place is only what has the keyboard then.
            m_seen.clear();
        }
        constexpr qsizetype kept = 8;
        if (m_seen.size() > kept)
            m_seen.resize(kept);
    }
    QList<QPointer<QWidget>> m_seen;
};

TKeyboardHistory& KeyboardHistory()
{
    static TKeyboardHistory history;
    return history;
}

// Once more when the window manager activates the window a moment later:
// the activation hands the keyboard to the window's first control when the
// manager moved it meanwhile. What the window holds as it comes in front
// (the place given back, or one the caller chose after the box) is kept.
class TActivationKeeper : public QObject {
public:
    TActivationKeeper(QWidget* window, QWidget* place) : QObject(window), m_window(window), m_place(place)
    {
        window->installEventFilter(this);
        // Not a later activation of the user's own.
        QTimer::singleShot(2000, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            m_window->removeEventFilter(this);
            try {
                QPointer<QWidget> held = m_window->focusWidget() ? m_window->focusWidget() : m_place.data();
                QTimer::singleShot(0, m_window, [window = m_window, held] {
                    if (held && window && held->window() == window && held->isVisible() && held->isEnabled() &&
                        window->isActiveWindow() && QApplication::focusWidget() != held)
                        held->setFocus(Qt::ActiveWindowFocusReason);
                });
            } catch (...) {
                // Out of memory: the activation's own focus stays.
            }
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_place;
};

// The keyboard back where the user left it when the box is gone: the
// window in front again and its control focused, also when the window
// manager moves the focus as it activates the window.
class TKeyboardPlaceScope {
public:
    TKeyboardPlaceScope()
    {
        try {
            m_place = KeyboardHistory().Place();
        } catch (...) {
            // Out of memory: the box comes all the same.
        }
    }
    ~TKeyboardPlaceScope()
    {
        QWidget* place = m_place;
        if (!place || !place->isVisible() || !place->isEnabled())
            return;
        QWidget* window = place->window();
        // A modal window still open over the place keeps the keyboard.
        const QWidget* modal = QApplication::activeModalWidget();
        if (!window->isVisible() || !window->isEnabled() || (modal && modal != window))
            return;
        window->activateWindow();
        // The window coming back, not the user entering the control anew
        // (a date filter would ask its calendar again).
        place->setFocus(Qt::ActiveWindowFocusReason);
        if (!window->isActiveWindow()) {
            try {
                new TActivationKeeper(window, place);
            } catch (...) {
                // Without it the keyboard is only given back once.
            }
        }
    }
    TKeyboardPlaceScope(const TKeyboardPlaceScope&) = delete;
    TKeyboardPlaceScope& operator=(const TKeyboardPlaceScope&) = delete;

private:
    QPointer<QWidget> m_place;
};

}  // namespace

void WatchKeyboardPlace(bool on)
{
    KeyboardHistory().Watch(on);
}

int ShowWindowMessageBox(const TMessageBoxRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ShowMessageOnErrorStream(request);
    if (request.arrowCursor)
        SetArrowCursor();
    if (request.beep)
        QApplication::beep();
    const TKeyboardPlaceScope place;
    if (request.owned)
        return PresentBox(request);
    TMessageBoxRequest owned = request;
    owned.owner = FindOwner();
    TBoxWindowsScope scope(owned.owner);
    return PresentBox(owned);
}

IMessageBoxWindow& QMessageBoxWindow()
{
    static TFunctionHook<IMessageBoxWindow> box(PresentWithQMessageBox);
    return box;
}
