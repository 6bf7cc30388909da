/*
 * Publishes one logon component for the whole module and starts the user session once. Loaded
 * publishes the component, then either watches the owner window through an event filter or,
 * without a window, makes the timer directly. The first activation checks the configuration file
 * name, publishes again and makes the same timer, whose tick hands the component to the
 * ISessionStart service.
 */
#include "admin/UserReg.h"

#include "admin/AdmUser.h"
#include "common/MessageBox.h"
#include "database/Logon.h"
#include "platform/Exception.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>

namespace {
TUserReg* g_current = nullptr;
bool g_applied = false;
}  // namespace

TUserReg* CurrentUserReg()
{
    return g_current;
}

bool UserRegApplied()
{
    return g_applied;
}

void SetUserRegApplied(bool applied)
{
    g_applied = applied;
}

TUserReg::TUserReg(QObject* owner) : QObject(owner)
{
    m_logon.DataFile = QStringLiteral("ADMIN");
}

TUserReg::~TUserReg()
{
    // Only the component that is published now withdraws itself; destroying an older one leaves
    // the pointers of its successor in place.
    if (g_current == this) {
        g_current = nullptr;
        PublishDatPathLogon(nullptr);
    }
}

void TUserReg::SetDataFile(const QString& name)
{
    SetLogonDataFile(m_logon, name);
}

void TUserReg::Publish()
{
    g_current = this;
    PublishDatPathLogon(&m_logon);
}

void TUserReg::Loaded()
{
    if (QFileInfo(m_logon.DataFile).suffix().isEmpty())
        m_logon.DataFile += QStringLiteral(".dat");
    Publish();
    // The owner window is known by its kind only: this library has no windows.
    if (QObject* form = parent(); form && form->isWidgetType()) {
        form->installEventFilter(this);
        form->setProperty("enabled", true);
    } else {
        MakeTimer();
    }
}

void TUserReg::MakeTimer()
{
    // The timer is made once and is single-shot, so a second call cannot start a second session.
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TUserReg::StartTimerTick);
    m_timer->start();
}

bool TUserReg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        watched->removeEventFilter(this);
        FirstActivation();
    }
    return QObject::eventFilter(watched, event);
}

void TUserReg::FirstActivation()
{
    if (!SuppressStart() && m_logon.CfgFile.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не задано имя конфигурационного файла"), QString(), MB_OK);
        TerminateApplication();
        return;
    }
    // SetDataFile may have run since Loaded, so the extension is checked again: "ADMIN" becomes
    // "ADMIN.dat", while a name that has a suffix stays as it is.
    if (QFileInfo(m_logon.DataFile).suffix().isEmpty())
        m_logon.DataFile += QStringLiteral(".dat");
    Publish();
    if (!ApplicationTerminating())
        MakeTimer();
}

void TUserReg::StartTimerTick()
{
    if (m_timer)
        m_timer->stop();
    if (SuppressStart())
        return;
    QObject* form = parent() && parent()->isWidgetType() ? parent() : nullptr;
    if (form)
        form->setProperty("enabled", false);
    AdmUser().NewDatFile = NewDatFile;
    // Set before the session starts, so code called from StartSession already sees it, and it
    // stays true when StartSession throws.
    g_applied = true;
    try {
        TService<ISessionStart>::Get().StartSession(*this);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    if (form)
        form->setProperty("enabled", true);
}

void TUserReg::PublishSettings()
{
    if (m_logon.CfgFile.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не задано имя конфигурационного файла"), QString(), MB_OK);
        // The caller must not go on without the name, so the call ends by exception, whereas
        // FirstActivation ends the application.
        throw EAbort();
    }
    Publish();
}
