/*
 * Makes a widget tree read-only, reads text resources and turns errno into an exception.
 * SetFormReadOnly passes the root to MakeReadOnly, which descends through ChildControls while
 * IsContainer, IsMemo and IsCancelButton decide what stays enabled. The other two functions stand
 * alone and report failure by throwing Exception.
 */
#include "commonwin/PlatformHelpers.h"
#include "platform/SystemError.h"

#include "commonwin/AppContext.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QListView>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

namespace {

bool IsCancelButton(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button)
        return false;
    if (button->property("ModalResult").toInt() == 2)
        return true;
    // The nearest button box above the button settles its role; boxes further up are not asked.
    for (const QObject* p = button->parent(); p; p = p->parent())
        if (const auto* box = qobject_cast<const QDialogButtonBox*>(p))
            return box->buttonRole(const_cast<QAbstractButton*>(button)) == QDialogButtonBox::RejectRole;
    return false;
}

bool IsMemo(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// Widgets that only hold other controls, and which the user needs to move
// between pages and scroll. Plain QWidget and QFrame are panels.
bool IsContainer(const QWidget* w)
{
    if (w->isWindow())
        return true;
    // Compared exactly, because a cast to QWidget would succeed for every control and make all of
    // them containers. A subclass without Q_OBJECT shares its base's meta-object, so it counts as
    // a panel too.
    const QMetaObject* mo = w->metaObject();
    if (mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject)
        return true;
    return qobject_cast<const QTabWidget*>(w) || qobject_cast<const QStackedWidget*>(w)
        || qobject_cast<const QTabBar*>(w) || qobject_cast<const QListView*>(w)
        || qobject_cast<const QScrollArea*>(w) || qobject_cast<const QGroupBox*>(w)
        || qobject_cast<const QSplitter*>(w) || qobject_cast<const QToolBox*>(w)
        || qobject_cast<const QDialogButtonBox*>(w) || qobject_cast<const QMainWindow*>(w)
        || qobject_cast<const QDialog*>(w);
}

// The controls a window's author placed in the widget: for a scroll area its
// content, for other containers their child widgets; the inner parts of
// other controls (viewports, scroll bars) are not controls of the window.
QList<QWidget*> ChildControls(QWidget* w)
{
    QList<QWidget*> out;
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget())
            out.append(area->widget());
        return out;
    }
    // A list view counts as a container only to stay enabled and scrollable; its inner widgets are
    // not entered.
    if (!IsContainer(w) || qobject_cast<QListView*>(w))
        return out;
    for (QObject* c : w->children())
        if (auto* cw = qobject_cast<QWidget*>(c))
            if (!cw->isWindow() && !qobject_cast<QScrollBar*>(cw))
                out.append(cw);
    return out;
}

void MakeReadOnly(QWidget* w)
{
    // Everything starts disabled and the exceptions are enabled again, so a container or Cancel
    // button that was disabled before the call ends up enabled.
    w->setEnabled(false);
    if (IsContainer(w) || IsCancelButton(w)) {
        w->setEnabled(true);
    } else if (IsMemo(w)) {
        w->setEnabled(true);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->setReadOnly(true);
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            rich->setReadOnly(true);
    }
    // Children come after their parent is settled, since Qt keeps a widget disabled while its
    // parent is, even after setEnabled(true).
    for (QWidget* child : ChildControls(w))
        MakeReadOnly(child);
}

} // namespace

void SetFormReadOnly(QWidget* control)
{
    if (control)
        MakeReadOnly(control);
}

QString ReadResourceText(const QString& library, const QString& name, int maxLength)
{
    void* handle = nullptr;
    if (!library.isEmpty()) {
        // Loading the library registers its resources.
        handle = LoadLibrarySafe(library);
        if (!handle)
            throw Exception(QStringLiteral("Не могу загрузить '%1'.\n%2").arg(library, LastLibraryError()));
    }
    QString text;
    // Held back rather than thrown at once, so that the library is released first.
    QString error;
    QFile f(QStringLiteral(":/RCDATA/") + name);
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(f.readAll());
    else
        error = QStringLiteral("Не найден ресурс '%1'").arg(name);
    // A failed release is reported only if the resource was read; otherwise the earlier error
    // stands. The text is a decoded copy and does not depend on the library staying loaded.
    if (handle && dlclose(handle) != 0 && error.isEmpty())
        error = QString::fromLocal8Bit(dlerror());
    if (!error.isEmpty())
        throw Exception(error);
    // A negative maxLength means no limit and 0 gives an empty text; with 3, "abcde" becomes
    // "abc".
    return maxLength >= 0 ? text.left(maxLength) : text;
}

bool RaiseLastSystemError()
{
    // Copied first because later calls may change errno. Successful calls need not reset it, so
    // the caller should come here straight after the call that failed.
    const int code = errno;
    if (code == 0)
        return false;
    const QString text = SystemErrorText(code);
    if (text.isEmpty())
        return true;
    throw Exception(text);
}
