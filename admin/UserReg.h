#pragma once
// The logon component a program puts on its main window: the menu DAT
// file, the module code and version, and the files that locate the DAT
// files, which it publishes to the DAT-path code.
#include "common/Service.h"
#include "database/DatFilePath.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TUserReg;

// The user session a program starts once its main window is first
// activated: lent by the part that builds it.
class ISessionStart {
public:
    static QString ServiceName() { return QStringLiteral("Начало сеанса пользователя"); }
    virtual ~ISessionStart() = default;
    virtual void StartSession(TUserReg& reg) = 0;
};

class TUserReg : public QObject {
    Q_OBJECT
public:
    explicit TUserReg(QObject* owner);
    ~TUserReg() override;

    const QString& DataFile() const { return m_logon.DataFile; }
    // An empty name is refused with "Имя .DAT файла не может быть пустым".
    void SetDataFile(const QString& name);
    const QString& PathFile() const { return m_logon.PathFile; }
    void SetPathFile(const QString& name) { m_logon.PathFile = name; }
    const QString& CfgFile() const { return m_logon.CfgFile; }
    void SetCfgFile(const QString& name) { m_logon.CfgFile = name; }

    bool NewDatFile = false;
    QString SCodReg;  // module code
    QString VerReg;   // program version, "10.86"
    // A picture file the session start shows in its splash window.
    QString SplashPicture;
    std::function<void(QObject*)> OnAfterReg;
    std::function<void(QObject*)> OnAfterChange;
    std::function<void(QObject*)> OnAfterConnect;
    std::function<void(QObject*)> OnBranchChange;
    // No session start (and so no logon) when the program starts, and no
    // configuration file required.
    bool SuppressStart() const { return m_logon.NoCfgFileRequired; }
    void SetSuppressStart(bool on) { m_logon.NoCfgFileRequired = on; }

    // After the owner is built: ".dat" is added to a data file without an
    // extension and the component is published. The session start is armed:
    // on the owner window's first activation, or at once without a window.
    void Loaded();
    // For a component made in code: refuses an empty configuration file
    // name with "Не задано имя конфигурационного файла", else publishes.
    void PublishSettings();

    // The start timer (250 ms), made when the start is armed.
    QTimer* StartTimer() const { return m_timer; }
    // The timer's tick: the session starts with the owner window disabled;
    // an error is shown. Nothing happens when the start is suppressed.
    void StartTimerTick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Publish();
    void MakeTimer();
    void FirstActivation();

    TDatPathLogon m_logon;
    QTimer* m_timer = nullptr;
    bool m_activated = false;
};

// The published component, or null.
TUserReg* CurrentUserReg();

// The logon flag: whether the main window's logon component has been applied
// for the session (its configuration file and new-DAT-file flag taken over).
bool UserRegApplied();
void SetUserRegApplied(bool applied);
