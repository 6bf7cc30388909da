/*
 * Keeps a window from closing or starting other work while a business procedure runs for it. The
 * list holds one item per locked window, with a nesting count, an event filter that refuses
 * closing, and the handlers filed meanwhile. Callers offer their work through Defer; when the
 * window is locked the work waits, and the last Unlock frees the window and then runs it.
 * TLockForm ties a lock to a scope, and TControlDisabler does the like for a single control.
 */
#include "tableforms/FormLocks.h"

#include "common/MessageBox.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

#include <QEvent>
#include <QMetaMethod>
#include <QVariant>

#include <algorithm>

namespace {

QString CaptionOf(const QObject* window)
{
    return window ? window->property("windowTitle").toString() : QString();
}

// Sender is also the key by which Defer recognises work already filed.
struct TEventHolder {
    void* Sender;
    TDeferredHandler Handler;
};

// Whether anyone listens to a button's clicks.
struct TSignalProbe : QObject {
    // isSignalConnected is protected in QObject; naming it through a derived class gives a member
    // pointer that works on any object.
    static bool Connected(const QObject* object, const QMetaMethod& signal)
    {
        // The member named through this class, called on any object.
        const auto isConnected = &TSignalProbe::isSignalConnected;
        return (object->*isConnected)(signal);
    }
};

bool HasClickHandler(const QObject* button)
{
    const int index = button->metaObject()->indexOfSignal("clicked(bool)");
    return index >= 0 && TSignalProbe::Connected(button, button->metaObject()->method(index));
}

}  // namespace

void ShowFormLockedMessage(QObject* window, const QString& text)
{
    ShowMessageBox(QStringLiteral("Для этой формы выполняется бизнес-процедура.\nДо завершения процедуры ") +
                       (text.isEmpty() ? QStringLiteral("форму закрывать нельзя") : text),
                   CaptionOf(window), MB_ICONINFORMATION);
}

// One locked window. While it lives the window's close events are refused
// before the window's own handling sees them.
class TLockForms::TLockItem : public QObject {
public:
    // Form turns null when the window is destroyed, while Key keeps the bare address, used only
    // for comparison, so the lock can still be found and released.
    TLockItem(QObject* window, bool deferClose) : Form(window), Key(window), DeferClose(deferClose)
    {
        window->installEventFilter(this);
    }
    ~TLockItem() override
    {
        if (Form)
            Form->removeEventFilter(this);
    }

    // Returning true keeps the close event from the window; other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        ShowFormLockedMessage(watched, QString());
        return true;
    }

    // A new item already counts its first lock, so Lock increments only for nested ones.
    int LockCount = 1;
    QPointer<QObject> Form;
    const QObject* Key;
    std::vector<TEventHolder> Events;
    bool DeferClose;
    bool CloseRequested = false;
};

TLockForms::TLockForms() = default;

// Defined here, where TLockItem is complete, as destroying the list's unique_ptr items requires.
TLockForms::~TLockForms() = default;

TLockForms::TLockItem* TLockForms::Find(const QObject* window) const
{
    if (!window)
        return nullptr;
    for (const auto& item : m_items)
        if (item->Key == window)
            return item.get();
    return nullptr;
}

int TLockForms::LockCount(const QObject* window) const
{
    const TLockItem* item = Find(window);
    return item ? item->LockCount : 0;
}

// True means the caller may go on, also for a null window, for which nothing is recorded. A
// refused second run leaves the count alone and must not be unlocked. The first lock's deferClose
// holds for nested ones too.
bool TLockForms::Lock(QObject* window, bool refuseSecondRun, bool deferClose)
{
    if (!window)
        return true;
    TLockItem* item = Find(window);
    if (!item) {
        m_items.push_back(std::make_unique<TLockItem>(window, deferClose));
        return true;
    }
    if (refuseSecondRun) {
        ShowFormLockedMessage(window, QStringLiteral("вторую запускать нельзя"));
        return false;
    }
    ++item->LockCount;
    return true;
}

// Each successful Lock needs its Unlock: after two locks the first call only lowers the count from
// 2 to 1, and the second frees the window.
void TLockForms::Unlock(QObject* window)
{
    TLockItem* found = Find(window);
    if (!found || --found->LockCount > 0)
        return;
    // Out of the list first: the filed work sees the window free.
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [found](const std::unique_ptr<TLockItem>& i) { return i.get() == found; });
    std::unique_ptr<TLockItem> item = std::move(*it);
    m_items.erase(it);
    // The window's own close handling is back before the filed work runs:
    // that work may close it.
    if (item->Form)
        item->Form->removeEventFilter(item.get());
    std::vector<TEventHolder> events = std::move(item->Events);
    for (TEventHolder& event : events) {
        // One failing handler neither hides its error nor stops the others.
        try {
            event.Handler(event.Sender);
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        } catch (...) {
        }
    }
    // Comes after the filed handlers, and tests Form again because one of them may have destroyed
    // the window.
    if (item->CloseRequested && item->Form)
        if (auto* pending = dynamic_cast<ITfPendingClose*>(item->Form.data()))
            pending->SetPendingClose();
}

// True means the window is locked and the caller must leave its action undone; false means nothing
// was filed and it goes on itself.
bool TLockForms::Defer(QObject* window, void* sender, bool closeRequest, TDeferredHandler handler)
{
    TLockItem* item = Find(window);
    if (!item)
        return false;
    if (closeRequest) {
        if (item->DeferClose)
            item->CloseRequested = true;
        else
            ShowMessageBox(QStringLiteral("Бизнес-процедура запущена для обработки события табличной формы.\n"
                                          "Такая бизнес-процедура не должна закрывать саму табличную форму"),
                           CaptionOf(window), MB_ICONINFORMATION);
    }
    // One entry per sender: repeated clicks on one button while locked run its handler once, the
    // first one filed.
    if (handler && std::none_of(item->Events.begin(), item->Events.end(),
                                [sender](const TEventHolder& e) { return e.Sender == sender; }))
        item->Events.push_back({sender, std::move(handler)});
    return true;
}

bool TLockForms::CheckLocked(QObject* window, const QString& text)
{
    // With no handler and no close request Defer files nothing and serves as a plain test for a
    // lock.
    if (!Defer(window, nullptr, false, nullptr))
        return false;
    ShowFormLockedMessage(window, text);
    return true;
}

// Drops the locks without running the filed handlers; the items' destructors take their event
// filters off the windows.
void TLockForms::Clear()
{
    m_items.clear();
}

TLockForms& FormLocks()
{
    static TLockForms locks;
    return locks;
}

bool DeferIfFormLocked(QObject* window, void* sender, bool closeRequest, TDeferredHandler handler)
{
    return FormLocks().Defer(window, sender, closeRequest, std::move(handler));
}

bool IsOperationClosed(QObject* window, const QString& text)
{
    return FormLocks().CheckLocked(window, text);
}

// A data set that is no table or has no form gives null, which counts as not locked.
QObject* GetTableWindow(const TDataSet* dataSet)
{
    const auto* table = dynamic_cast<const TXTable*>(dataSet);
    if (!table || !table->OwnerForm)
        return nullptr;
    return table->OwnerForm->Window.data();
}

bool IsTableOperationClosed(const TDataSet* dataSet, const QString& text)
{
    return IsOperationClosed(GetTableWindow(dataSet), text);
}

TLockForm::TLockForm(QObject* window, bool refuseSecondRun, bool deferClose)
    : m_window(window), m_key(window), m_acquired(FormLocks().Lock(window, refuseSecondRun, deferClose))
{
}

// After a refused lock nothing is released, so the lock of the procedure already running stays in
// force.
TLockForm::~TLockForm()
{
    if (m_acquired && m_key)
        FormLocks().Unlock(m_key);
}

// A button with a click listener keeps its look and only has its signals blocked; other widgets
// and actions are disabled. Objects of other kinds are left alone.
TControlDisabler::TControlDisabler(QObject* control) : m_control(control)
{
    if (!control || !(control->isWidgetType() || control->inherits("QAction")))
        return;
    if ((control->inherits("QPushButton") || control->inherits("QToolButton")) && HasClickHandler(control)) {
        // The former state is kept, so that nested disablers on one button do not unblock it too
        // early.
        m_signalsWereBlocked = control->blockSignals(true);
        m_blockedSignals = true;
        return;
    }
    m_savedEnabled = control->property("enabled").toBool();
    control->setProperty("enabled", false);
    m_disabled = true;
}

// Restores what was saved rather than plainly enabling: a control disabled beforehand stays
// disabled.
TControlDisabler::~TControlDisabler()
{
    if (!m_control)
        return;
    if (m_blockedSignals)
        m_control->blockSignals(m_signalsWereBlocked);
    if (m_disabled)
        m_control->setProperty("enabled", m_savedEnabled);
}
