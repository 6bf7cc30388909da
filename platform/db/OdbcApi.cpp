// ODBC's own calls on the handles Qt SQL lends (OdbcApi.h).
#include "platform/db/OdbcApi.h"

#include <sql.h>
#include <sqlext.h>

namespace OdbcApi {

bool Cancel(void* statement)
{
    return statement && SQL_SUCCEEDED(SQLCancel(statement));
}

namespace {

QByteArray FirstState(SQLSMALLINT type, SQLHANDLE handle)
{
    if (!handle)
        return {};
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The message is not wanted: its buffer may be too short for it.
    const SQLRETURN r = SQLGetDiagRec(type, handle, 1, state, &native, nullptr, 0, &length);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO)
        return {};
    return QByteArray(reinterpret_cast<const char*>(state), 5);
}

}  // namespace

QByteArray State(void* statement, void* connection)
{
    const QByteArray state = FirstState(SQL_HANDLE_STMT, statement);
    return state.isEmpty() ? FirstState(SQL_HANDLE_DBC, connection) : state;
}

bool ConnectionDead(void* connection)
{
    if (!connection)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

}  // namespace OdbcApi
