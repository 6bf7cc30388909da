#pragma once
// The few calls of the ODBC driver manager that Qt SQL does not make: on the
// handles its ODBC driver lends (QSqlResult::handle, QSqlDriver::handle),
// the cancel of a running statement, the state of a failed call and whether
// the driver knows its connection dead. Kept apart from Qt SQL's headers:
// the driver manager's declare Windows' names.
#include <QByteArray>

namespace OdbcApi {

// Asks the driver to cancel what the statement runs; may be called from
// another thread than the one waiting in it. False when the driver refused.
bool Cancel(void* statement);
// The SQLSTATE of the first diagnostic record of the statement's last call,
// else of the connection's; empty when there is none.
QByteArray State(void* statement, void* connection);
// Whether the driver found the connection broken at its last call.
bool ConnectionDead(void* connection);

}  // namespace OdbcApi
