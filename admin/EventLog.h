#pragma once
// Audit events of what users do to the system, and the logs that take them:
// the program's one log writes an event as a row of "CFG_SYSLOG" while it is
// active and the event is enabled in its catalogue; a cache keeps copies for
// a dialog that decides at its end whether they are written.
#include "admin/EventCatalogue.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TEvent {
public:
    // An empty user name stands for the logged-on user.
    TEvent(const QString& caption, const QString& message, const QString& message1,
           const QString& userName = QString(), const QString& message2 = QString());
    TEvent(const TEvent& other) = default;
    virtual ~TEvent() = default;

    QString Caption;
    QString UserName;
    QDateTime EventTime;
    QString Module;
    QString UserRole;
    QString Workstation;
    QString ExeFile;
    QString Message;
    QString Message1;
    QString Message2;
};

// The catalogue's standard events with a fixed caption.
class TEnterEvent : public TEvent {
public:
    TEnterEvent();
};
class TExitEvent : public TEvent {
public:
    TExitEvent();
};
class TChangePassEvent : public TEvent {
public:
    explicit TChangePassEvent(const QString& message);
};
class TNewUserEvent : public TEvent {
public:
    explicit TNewUserEvent(const QString& message);
};
class TDelUserEvent : public TEvent {
public:
    explicit TDelUserEvent(const QString& message);
};
class TMenuClickEvent : public TEvent {
public:
    explicit TMenuClickEvent(const QString& message);
};
class TChangeUserEvent : public TEvent {
public:
    TChangeUserEvent(const QString& message, const QString& message1);
};
class TChangeMetaDataEvent : public TEvent {
public:
    TChangeMetaDataEvent(const QString& message, const QString& message1);
};

// A standard event by its number, as a log other than the database one
// receives it (a cache, a test): the caption is the catalogue's name.
class TNumberedEvent : public TEvent {
public:
    TNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                   const QString& message2);
    int Number;
};
// The catalogue's name of a standard event number; empty for an unknown one.
QString NumberedEventCaption(int number);

class TEventLog {
public:
    virtual ~TEventLog() = default;
    virtual void WriteEvent(const TEvent* event) = 0;
};

class TKQuery;
class TTblInfo;

class TDBEventLog : public TEventLog {
public:
    TDBEventLog();
    ~TDBEventLog() override;

    // Raises "Инициализируйте источник сообщений" for no event; nothing
    // at all happens while the log is inactive.
    void WriteEvent(const TEvent* event) override;
    void WriteMessage(const QString& caption, const QString& message, const QString& message1,
                      const QString& userName, const QString& message2);
    // The standard event of the number (0 to 58), when it is enabled.
    void WriteNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                            const QString& message2);
    // The window "Настройка протоколирования" over this log's catalogue.
    void ShowSettings();

    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Whether the catalogue holds a load that is still good: a load stays
    // until the configuration database opens again.
    bool CatalogueLoaded() const;
    // Loads the catalogue unless it holds a good load.
    void EnsureCatalogue();
    // The enabled events.
    TEventCatalogue Catalogue;
    // The prepared INSERT; null until an enabled event is written.
    TKQuery* InsertQuery() const { return m_insert.get(); }

private:
    void PrepareInsert();
    void Insert(const TEvent& event, const TEventInfo* info);
    void Recover(const TEvent& event, const TEventInfo* info);

    bool m_active = true;
    bool m_serverTime = false;  // the server stamps the row itself
    int m_loadedStamp = -1;
    std::unique_ptr<TKQuery> m_insert;
    // Column widths of the ten texts in statement order (0: not cut).
    std::vector<int> m_widths;
};

// Whether the physical table of the description exists: false when the
// engine reports it missing; any other error passes on.
bool ProbeTable(const TTblInfo& info);

// Keeps copies of events until its owner flushes them into the database or
// drops them.
class TDBCacheEventLog : public TEventLog {
public:
    TDBCacheEventLog() = default;
    ~TDBCacheEventLog() override;
    void WriteEvent(const TEvent* event) override;
    void Clear();
    // Writes the kept events in order through a database log switched as the
    // program's one; emptied afterwards. A failed write keeps them all.
    void Flush();
    TDBCacheEventLog& Append(const TDBCacheEventLog& other);
    TDBCacheEventLog& Assign(const TDBCacheEventLog& other);
    const std::vector<std::unique_ptr<TEvent>>& Events() const { return m_events; }

private:
    std::vector<std::unique_ptr<TEvent>> m_events;
};

// The program's one log; another one may take its place (tests, a cache).
TEventLog& GlobalEventLog();
// Puts a log in place of the program's one; null puts a new program log back.
void SetGlobalEventLog(std::unique_ptr<TEventLog> log);
// The finaliser's: the program's log goes; a new one, active, takes its place.
void FreeGlobalEventLog();
// The program's log when it is the database one; else null.
TDBEventLog* GlobalDBEventLog();
// Whether the program's log writes: the switch the caches take over.
bool EventLogWriteSwitch();
// The last start-up step: the update tool writes no audit rows of its own.
void SwitchOffEventLog();
// The configuration database opens again: every catalogue is read anew.
void MarkEventCatalogueForReload();

// The standard event of the number through the program's log.
void WriteNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                        const QString& message2);

// The logon gave up after its third failed attempt (event 58).
void WriteAttemptLimitEvent(const QString& userName);
// The change of user gave up after its third failed attempt (event 58).
void WriteChangeAttemptLimitEvent(const QString& userName);

// Role events (event 7): added (followed by the switch event), changed
// (followed by the switch event when the switch changed), switched on or
// off, deleted.
void WriteRoleAdded(const QString& roleName, bool enabled);
void WriteRoleChanged(const QString& roleName, const QString& adGroup, const QString& description,
                      bool enabledChanged, bool enabled);
void WriteRoleEnabled(const QString& roleName, bool enabled);
void WriteRoleDeleted(const QString& roleName);

class TXTable;
// The structure check and repair of a described table, for the repair of
// "CFG_SYSLOG" after a failed insert. Without a lender the repair is refused.
class ITableStructureRepair {
public:
    static QString ServiceName() { return QStringLiteral("Проверка и восстановление структуры таблицы"); }
    virtual ~ITableStructureRepair() = default;
    // False when the structure was not put right.
    virtual bool CheckAndRepair(TXTable& table) = 0;
    virtual void EndStructureOperation(TXTable& table) = 0;
};

// The window library's settings window over a log's catalogue.
class IEventLogSettingsWindow {
public:
    static QString ServiceName() { return QStringLiteral("Настройка протоколирования"); }
    virtual ~IEventLogSettingsWindow() = default;
    virtual void ShowSettings(TEventCatalogue& logCatalogue) = 0;
};

// Lets the description catalogues, the parameter store and the opening of
// the configuration database reach the log.
void RegisterEventLogServices();
void ReleaseEventLogServices();
