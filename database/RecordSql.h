#pragma once
// Writes the current record of a table data set with one generated UPDATE or
// INSERT instead of the data set's own posting.
#include "common/Service.h"
#include <QString>

#include <functional>
#include <memory>

class IXTableRecord;
class TKQuery;
class TQuery;
class TTblField;
class TTblInfoBase;

// Audit marker texts: the default value of a column filled on every change.
extern const QString AuditAuthorMarker;  // "\t<пользователь>\t"
extern const QString AuditDateMarker;    // "\t<дата>\t"

// The login of the current user, lent by the users folder with the logon.
class ICurrentLogin {
public:
    static QString ServiceName() { return QStringLiteral("Пользователь текущего сеанса"); }
    virtual ~ICurrentLogin() = default;
    virtual QString Login() = 0;
};
QString CurrentLogin();

bool PostRecordBySql(IXTableRecord* table, bool useSavedDescription, bool serverOnly, const QString& keyAlias);
std::unique_ptr<TKQuery> BuildRecordSql(IXTableRecord* table, bool serverOnly, const QString& keyAlias);
int GetAuditFieldKind(const TTblField& field);
QString BuildAuditAssignments(const TTblInfoBase& info);
void FillAuditParams(TQuery& query);
bool IsSqlServerDatabase(const QString& databaseName);
