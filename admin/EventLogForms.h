#pragma once
// The table forms of the audit log: "CFG_SYSLOG" opens only for a period
// the user chooses, and in "CFG_SYSLOGSPR" the CAPTION column offers the
// enabled event names and copies a chosen one into CAPTION1. Also the
// clock of a table's database server.
#include "common/NullDate.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TField;
class TTblInfoBase;
class TTfCom;

void RegisterEventLogForms();
void ReleaseEventLogForms();

// The condition of a period on the field: the whole end day is included.
// The field's name must be a plain identifier.
QString SysLogPeriodClause(const QString& fieldName, const TNullDate& begin, const TNullDate& end);
// " за " and the date, or " за период с " begin " по " end.
QString SysLogPeriodCaption(const TNullDate& begin, const TNullDate& end);

void AskSysLogPeriod(TTfCom* component);
void InitSysLogSprForm(TTfCom* component);
void SysLogSprFieldChange(TField* field, const QVariant& value);
// The server's time for a MS SQL Server (3) or Oracle (7) description, else
// (and when the query fails, after the message) the workstation's.
QDateTime GetServerNow(const TTblInfoBase& description);
