/*
 * Prepares the table forms that show the audit log and its event names, and reads the time of a
 * database server. Each form is a component whose OnInit hook runs a function from here. For the
 * log, the hook asks for a period and turns it into a filter and a caption, or stops the opening.
 * For the names, it offers the enabled events of the program's log as a value list and installs a
 * handler that copies the chosen caption into a second field.
 */
#include "admin/EventLogForms.h"

#include "admin/EventLog.h"
#include "admin/TblInfoSqlDescription.h"
#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/PeriodRequest.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <memory>

namespace {

std::unique_ptr<TTfCom> g_logForm;
std::unique_ptr<TTfCom> g_eventNamesForm;

// Loaded is called last, once the alias and the hook are in place. The caller owns the component.
std::unique_ptr<TTfCom> MakeForm(const QString& alias, std::function<void(TTfCom*)> onInit)
{
    auto component = std::make_unique<TTfCom>();
    component->TfAlias = alias;
    component->MultiForm = true;
    component->OnInit = std::move(onInit);
    component->Loaded();
    return component;
}

// The component's own caption wins; the form description is asked only when that is empty, and the
// result can still be empty.
QString FormCaption(const TTfCom& component)
{
    const QString own = component.Caption();
    if (!own.isEmpty() || !component.TfInfo)
        return own;
    return component.TfInfo->Caption;
}

}  // namespace

void RegisterEventLogForms()
{
    g_logForm = MakeForm(QStringLiteral("CFG_SYSLOG"), AskSysLogPeriod);
    g_eventNamesForm = MakeForm(QStringLiteral("CFG_SYSLOGSPR"), InitSysLogSprForm);
}

// Both forms go here, not at static destruction; RegisterEventLogForms can create them again.
void ReleaseEventLogForms()
{
    g_logForm.reset();
    g_eventNamesForm.reset();
}

QString SysLogPeriodClause(const QString& fieldName, const TNullDate& begin, const TNullDate& end)
{
    // The name is pasted into the condition as plain text, so anything but an identifier is
    // refused.
    if (!IsAsciiIdentifier(fieldName))
        throw Exception(QStringLiteral("Имя поля \"%1\" не может быть использовано в условии отбора").arg(fieldName));
    // The upper bound is exclusive and one day later, so the whole last day counts: 1 to 3 March
    // becomes >= 1 March AND < 4 March, which keeps a row of 3 March 23:59.
    return fieldName + QStringLiteral(" >= ") + FmtSQL(TMValue(begin)) + QStringLiteral(" AND ") + fieldName +
           QStringLiteral(" < ") + FmtSQL(TMValue(end + 1));
}

QString SysLogPeriodCaption(const TNullDate& begin, const TNullDate& end)
{
    // A single day is named once instead of as a period from and to the same date.
    if (begin == end)
        return QStringLiteral(" за ") + NullDateToDisplayText(begin);
    return QStringLiteral(" за период с ") + NullDateToDisplayText(begin) + QStringLiteral(" по ") +
           NullDateToDisplayText(end);
}

// Runs as the log form opens. It either leaves a period filter on the table or sets AbortOpen, so
// the log is not opened unfiltered.
void AskSysLogPeriod(TTfCom* component)
{
    if (!component)
        return;
    TPeriodQuestion question;
    question.Caption = FormCaption(*component);
    question.Description = QStringLiteral("Работа с этой табличной формой допускается только за ограниченный период "
                                          "времени");
    question.GroupCaption = QStringLiteral(" Период времени ");
    // The dialogue starts with today alone.
    question.Begin = question.End = TodayDate();
    if (!RequestPeriod(question)) {
        component->AbortOpen = true;
        return;
    }
    try {
        TXTable* table = component->Table;
        if (!table)
            throw Exception(QStringLiteral("Табличная форма не связана с таблицей"));
        // The log is read over the session's connection: one of its own
        // costs more to attach and detach than a day's rows take to read.
        table->SetUseSharedDatabase(true);
        // The filter needs the column's name in the table, which may differ from the alias
        // TIME_EVENT.
        const QString field =
            FieldNameByAlias(TTblInfoSqlDescription(table->WorkingTblInfo()), QStringLiteral("TIME_EVENT"));
        table->ServFilters.Add(SysLogPeriodClause(field, question.Begin, question.End));
        // The form's own description of this opening carries the caption
        // into the window made after it.
        const QString caption = question.Caption + SysLogPeriodCaption(question.Begin, question.End);
        component->SetCaption(caption);
        if (component->TfInfo)
            component->TfInfo->Caption = caption;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        // The exception ends here, so the flag is what tells the form to stay closed.
        component->AbortOpen = true;
    }
}

void InitSysLogSprForm(TTfCom* component)
{
    if (!component)
        return;
    if (TDBEventLog* log = GlobalDBEventLog()) {
        if (!log->CatalogueLoaded())
            log->EnsureCatalogue();
        const QStringList names = log->Catalogue.Names();
        TTblField* caption =
            component->Table ? component->Table->WorkingTblInfo().FindField(QStringLiteral("CAPTION")) : nullptr;
        // Without a loaded catalogue, an enabled event or a CAPTION field, the field's value list
        // stays as it was.
        if (log->CatalogueLoaded() && !names.isEmpty() && caption) {
            // The first line as value and tab makes the list one of value,
            // tab and caption lines; the others stay names alone.
            const QString text = names.join(u'\n');
            const qsizetype first = names.first().size();
            // With the names A and B the text is "A\nB" and first is 1, which gives "A\t\nB".
            caption->ValueList = text.left(first) + u'\t' + text.mid(first);
            caption->HasValueList = true;
        }
    }
    // Set even when the program's log is not a database one, since copying the caption does not
    // need the catalogue.
    component->OnFieldChange = SysLogSprFieldChange;
}

void SysLogSprFieldChange(TField* field, const QVariant&)
{
    auto* table = field ? dynamic_cast<TXTable*>(field->DataSet()) : nullptr;
    if (!table)
        return;
    const TTblField* described = table->GetTblField(field);
    // Writing CAPTION1 may raise a change of its own, but its alias fails this test, so the
    // handler does not call itself endlessly.
    if (described && described->Alias == QLatin1String("CAPTION"))
        SetAliasFieldValue(table, QStringLiteral("CAPTION1"), TMValue(field->AsString()));
}

// Asks server types 3 and 7 for their clock; for other types, or when the query fails, the local
// time is returned.
QDateTime GetServerNow(const TTblInfoBase& description)
{
    // Read before the query, so after a failure the result is the moment of the call, not the
    // moment the error box was closed.
    const QDateTime now = QDateTime::currentDateTime();
    QString select;
    if (description.ServerType == 3)
        select = QStringLiteral("GETDATE() as NEW_TIME");
    else if (description.ServerType == 7)
        select = QStringLiteral("SYSDATE as NEW_TIME from DUAL");
    else
        return now;
    try {
        TQuery query;
        query.DatabaseName = description.DbAlias;
        query.SetSQL(QStringLiteral("SELECT ") + select);
        query.Open();
        return query.FieldByName(QStringLiteral("NEW_TIME"))->AsDateTime();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return now;
    }
}
