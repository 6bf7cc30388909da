// The change events of the description catalogues reach the program's log.
#include "admin/AdminServices.h"
#include "admin/EventLog.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

namespace {

class EventRecordingLog : public TEventLog {
public:
    explicit EventRecordingLog(QStringList& lines) : m_lines(lines) {}
    void WriteEvent(const TEvent* event) override
    {
        m_lines << event->Caption + '|' + event->Message + '|' + event->Message1;
    }

private:
    QStringList& m_lines;
};

TEST(EventLog, CatalogueChangesReachTheLog)
{
    RegisterAdminServices();
    // The program's log is inactive until its table is reachable: nothing happens.
    EXPECT_NO_THROW(WriteMetaDataChange("Создано описание таблицы T", ""));
    EXPECT_FALSE(static_cast<TDBEventLog&>(GlobalEventLog()).Active());

    QStringList lines;
    SetGlobalEventLog(std::make_unique<EventRecordingLog>(lines));
    WriteMetaDataChange("Изменено описание таблицы T", "");
    EXPECT_EQ(lines, QStringList{"Изменение метаданных|Изменено описание таблицы T|"});

    SetGlobalEventLog(nullptr);
    ReleaseEventLogServices();
}

TEST(EventLog, EventCaptions)
{
    const TChangeMetaDataEvent metaData("m", "m1");
    const TChangeUserEvent rights("Изменен доступ роли R к объекту X. Добавлен в список: Полный доступ", "второй");
    EXPECT_EQ(metaData.Caption, "Изменение метаданных");
    EXPECT_EQ(rights.Caption, "Изменение прав пользователя");
    EXPECT_EQ(rights.Message, "Изменен доступ роли R к объекту X. Добавлен в список: Полный доступ");
    EXPECT_EQ(rights.Message1, "второй");
}

TEST(EventLog, MissingEventIsRefused)
{
    TDBEventLog log;
    try {
        log.WriteEvent(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Инициализируйте источник сообщений");
    }
}

} // namespace
