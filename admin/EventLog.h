#pragma once
// Audit events of changes to metadata and rights, and the program's event
// log that writes them. The log writes into "CFG_SYSLOG" once the database
// side of the log exists; until then it is inactive and writes nothing.
#include <QString>

#include <memory>

class TEvent {
public:
    TEvent(const QString& caption, const QString& message, const QString& message1);
    virtual ~TEvent() = default;

    QString Caption;
    QString Message;
    QString Message1;
};

// "Изменение метаданных": the change text and a second text.
class TChangeMetaDataEvent : public TEvent {
public:
    TChangeMetaDataEvent(const QString& message, const QString& message1);
};

// "Изменение прав пользователя": the change text and a second text.
class TChangeUserEvent : public TEvent {
public:
    TChangeUserEvent(const QString& message, const QString& message1);
};

// Catalogue event 58 "Неудачная регистрация в системе" written for a user
// (empty: the logged-on user).
class TFailedLogonEvent : public TEvent {
public:
    static constexpr int Number = 58;
    TFailedLogonEvent(const QString& message, const QString& userName);
    QString UserName;
};

class TEventLog {
public:
    virtual ~TEventLog() = default;
    virtual void WriteEvent(const TEvent* event) = 0;
};

class TDBEventLog : public TEventLog {
public:
    // Raises "Инициализируйте источник сообщений" for no event; writes
    // nothing while the log is inactive.
    void WriteEvent(const TEvent* event) override;
    bool Active() const { return m_active; }

private:
    bool m_active = false;  // no event table is reachable yet
};

// The program's one log; another one may take its place (tests, a cache).
TEventLog& GlobalEventLog();
// Puts a log in place of the program's one; null puts the program's back.
void SetGlobalEventLog(std::unique_ptr<TEventLog> log);

// The logon gave up after its third failed attempt.
void WriteAttemptLimitEvent(const QString& userName);

// Lets the description catalogues write their change events through the log.
void RegisterEventLogServices();
void ReleaseEventLogServices();
