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

// An event of the log's catalogue, by its number (0 "Регистрация в
// системе", 7 "Изменение метаданных", 58 "Неудачная регистрация в
// системе"), written for a user (empty: the logged-on user).
class TNumberedEvent : public TEvent {
public:
    TNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                   const QString& message2);
    int Number;
    QString UserName;
    QString Message2;
};
// The catalogue's caption of the number; empty for an unknown one.
QString NumberedEventCaption(int number);
void WriteNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                        const QString& message2);

// "Смена пароля пользователя", "Удаление пользователя", "Создание нового
// пользователя": the login as the message.
class TChangePassEvent : public TEvent {
public:
    explicit TChangePassEvent(const QString& login);
};
class TDelUserEvent : public TEvent {
public:
    explicit TDelUserEvent(const QString& login);
};
class TNewUserEvent : public TEvent {
public:
    explicit TNewUserEvent(const QString& login);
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

// Lets the description catalogues write their change events through the log.
void RegisterEventLogServices();
void ReleaseEventLogServices();
