// A server operation of a table's description (a check of the system
// tables among the steps of opening a form) that fails because of the
// server itself: the user reads the operation and, after it, the server's
// trouble naming the database, never the operation alone.
#include "ServerTestInfo.h"
#include "TestXTable.h"

#include "database/InterbaseStoredObject.h"
#include "database/ServerError.h"
#include "platform/FbTestDatabase.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerRunTrouble, TheServersTroubleFollowsTheOperationsWords)
{
    TTestRecordServices services;
    TFbTestDatabase db;
    db.Exec("CREATE TABLE ORDERS (ID INTEGER)");
    auto victim = db.OpenSecond(QStringLiteral("VICTIM"));
    const std::unique_ptr<TTblInfoBase> info = MakeOrdersInfo(QStringLiteral("VICTIM"));
    TInterbaseStoredObject ib(info.get(), false);
    const QString check = ib.BuildTableExistsSql("");
    const QString operation = ib.CurrentEM.ErrorText;
    ASSERT_EQ(operation, "Ошибка при чтении системной таблицы. Проверка наличия таблицы ORDERS");

    // The user's transaction on the database goes with its connection,
    // which the server ends.
    victim->StartTransaction();
    db.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    ib.SetErrorMode(2);
    try {
        ib.OpenSql(check, nullptr);
        ADD_FAILURE() << "read on a connection the server ended";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Details, operation + "\nСоединение с сервером было потеряно: транзакция не завершена, её изменения "
                                         "не записаны. База данных: VICTIM.");
    }
    // Its next use attaches again and tells nothing more.
    EXPECT_NO_THROW(ib.OpenSql(check, nullptr));
}

}  // namespace
