#include "admin/EventLog.h"

#include "platform/Exception.h"
#include "tables/TblMan.h"

namespace {

std::unique_ptr<TEventLog>& EventLogSlot()
{
    static std::unique_ptr<TEventLog> slot = std::make_unique<TDBEventLog>();
    return slot;
}

} // namespace

TEvent::TEvent(const QString& caption, const QString& message, const QString& message1)
    : Caption(caption), Message(message), Message1(message1)
{
}

TChangeMetaDataEvent::TChangeMetaDataEvent(const QString& message, const QString& message1)
    : TEvent(QStringLiteral("Изменение метаданных"), message, message1)
{
}

TChangeUserEvent::TChangeUserEvent(const QString& message, const QString& message1)
    : TEvent(QStringLiteral("Изменение прав пользователя"), message, message1)
{
}

QString NumberedEventCaption(int number)
{
    switch (number) {
    case 0: return QStringLiteral("Регистрация в системе");
    case 7: return QStringLiteral("Изменение метаданных");
    case 58: return QStringLiteral("Неудачная регистрация в системе");
    default: return QString();
    }
}

TNumberedEvent::TNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                               const QString& message2)
    : TEvent(NumberedEventCaption(number), message, message1), Number(number), UserName(userName),
      Message2(message2)
{
}

void WriteNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                        const QString& message2)
{
    const TNumberedEvent event(number, message, message1, userName, message2);
    GlobalEventLog().WriteEvent(&event);
}

TChangePassEvent::TChangePassEvent(const QString& login)
    : TEvent(QStringLiteral("Смена пароля пользователя"), login, QString())
{
}

TDelUserEvent::TDelUserEvent(const QString& login) : TEvent(QStringLiteral("Удаление пользователя"), login, QString())
{
}

TNewUserEvent::TNewUserEvent(const QString& login)
    : TEvent(QStringLiteral("Создание нового пользователя"), login, QString())
{
}

void WriteAttemptLimitEvent(const QString& userName)
{
    WriteNumberedEvent(58, QStringLiteral("Превышено максимальное количество попыток входа"), QString(), userName,
                       QString());
}

void WriteChangeAttemptLimitEvent(const QString& userName)
{
    WriteNumberedEvent(58, QStringLiteral("Превышено максимальное количество попыток входа при смене пользователя"),
                       QStringLiteral("Попытка войти как \"") + userName + QLatin1Char('"'), QString(), QString());
}

namespace {
const int kMetaDataEvent = 7;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}  // namespace

void WriteRoleEnabled(const QString& roleName, bool enabled)
{
    const QString what = enabled ? QStringLiteral("Включена роль ") : QStringLiteral("Отключена роль ");
    WriteNumberedEvent(kMetaDataEvent, what + Quoted(roleName), QString(), QString(), QString());
}

void WriteRoleAdded(const QString& roleName, bool enabled)
{
    WriteNumberedEvent(kMetaDataEvent, QStringLiteral("Добавлена роль ") + Quoted(roleName), QString(), QString(),
                       QString());
    WriteRoleEnabled(roleName, enabled);
}

void WriteRoleChanged(const QString& roleName, const QString& adGroup, const QString& description,
                      bool enabledChanged, bool enabled)
{
    WriteNumberedEvent(kMetaDataEvent, QStringLiteral("Изменена роль ") + Quoted(roleName),
                       QStringLiteral("Группа AD=") + Quoted(adGroup) + QStringLiteral("\nОписание=") +
                           Quoted(description),
                       QString(), QString());
    if (enabledChanged)
        WriteRoleEnabled(roleName, enabled);
}

void WriteRoleDeleted(const QString& roleName)
{
    WriteNumberedEvent(kMetaDataEvent, QStringLiteral("Удалена роль ") + Quoted(roleName), QString(), QString(),
                       QString());
}

void TDBEventLog::WriteEvent(const TEvent* event)
{
    if (!event)
        throw Exception(QStringLiteral("Инициализируйте источник сообщений"));
    // Inactive, the log writes nothing: no event table is reachable yet.
}

TEventLog& GlobalEventLog()
{
    return *EventLogSlot();
}

void SetGlobalEventLog(std::unique_ptr<TEventLog> log)
{
    EventLogSlot() = log ? std::move(log) : std::make_unique<TDBEventLog>();
}

namespace {
class TMetaDataChanges : public IMetaDataChanges {
public:
    void Write(const QString& message, const QString& message1) override
    {
        const TChangeMetaDataEvent event(message, message1);
        GlobalEventLog().WriteEvent(&event);
    }
};
TMetaDataChanges g_metaDataChanges;
} // namespace

void RegisterEventLogServices()
{
    TService<IMetaDataChanges>::Register(&g_metaDataChanges);
}

void ReleaseEventLogServices()
{
    TService<IMetaDataChanges>::Unregister(&g_metaDataChanges);
}
