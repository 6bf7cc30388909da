#include "admin/EventLog.h"

#include "platform/Exception.h"
#include "tables/TblMan.h"

namespace {

std::unique_ptr<TEventLog>& GlobalSlot()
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

TFailedLogonEvent::TFailedLogonEvent(const QString& message, const QString& userName)
    : TEvent(QStringLiteral("Неудачная регистрация в системе"), message, QString()), UserName(userName)
{
}

void WriteAttemptLimitEvent(const QString& userName)
{
    const TFailedLogonEvent event(QStringLiteral("Превышено максимальное количество попыток входа"), userName);
    GlobalEventLog().WriteEvent(&event);
}

void TDBEventLog::WriteEvent(const TEvent* event)
{
    if (!event)
        throw Exception(QStringLiteral("Инициализируйте источник сообщений"));
    // Inactive, the log writes nothing: no event table is reachable yet.
}

TEventLog& GlobalEventLog()
{
    return *GlobalSlot();
}

void SetGlobalEventLog(std::unique_ptr<TEventLog> log)
{
    GlobalSlot() = log ? std::move(log) : std::make_unique<TDBEventLog>();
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
