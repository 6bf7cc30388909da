/*
 * Limits a table form to the records whose author fields hold the current login, both as an SQL
 * condition and as a check of each record in Accept. SetAuthorizationFilter gets the fields from
 * AuthorFields, puts one filter under a fixed name and refreshes the client filter. Bind resolves
 * the field names against a data set, which Accept needs and the SQL condition does not.
 */
#include "tableforms/Authorization.h"

#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "database/RecordSql.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <algorithm>

TAutorizationFilter::TAutorizationFilter()
    : TCodeFilter(QStringLiteral("Фильтр авторизации"), false, true, 0, false, 1)
{
}

TAutorizationFilter::TAutorizationFilter(const QString& value, const QStringList& fields)
    : TCodeFilter(QStringLiteral("Отчет по данному шаблону не может быть посторен\n"
                                 "при работе с табличной формой в режиме авторизации"),
                  false, true, 0, false, 1),
      Value(value), FieldNames(fields)
{
}

void TAutorizationFilter::Bind(TDataSet* dataSet)
{
    std::vector<TField*> fields;
    if (dataSet)
        for (const QString& name : FieldNames)
            fields.push_back(dataSet->FindField(name));
    Fields = std::move(fields);
    DataSet = dataSet;
}

std::unique_ptr<TCodeFilter> TAutorizationFilter::Clone()
{
    auto copy = std::make_unique<TAutorizationFilter>(Value, FieldNames);
    // The constructor used above sets the caption of the report refusal, so a copy of a filter
    // made without a value needs its own caption put back.
    copy->Caption = Caption;
    copy->CopyFrom(*this);
    return copy;
}

QString TAutorizationFilter::GetSqlCondition(const QString& alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList parts;
    for (const QString& name : FieldNames) {
        const QString column = prefix + name;
        // The login goes in as a literal: a quote in it stays text.
        if (Value.isEmpty())
            parts << u'(' + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" = ' ')");
        else
            parts << column + QStringLiteral(" = ") + FmtSQL(TMValue(Value));
    }
    return parts.join(QStringLiteral(" AND "));
}

void TAutorizationFilter::Accept(bool& accepted)
{
    // Bound before the data set had its fields: bind again.
    if (DataSet && std::count(Fields.begin(), Fields.end(), nullptr) > 0)
        Bind(DataSet);
    accepted = true;
    // Every author field must equal the login exactly, case included; one mismatch or one field
    // still unbound rejects the record.
    for (int i = 0; i < FieldNames.size(); ++i) {
        const TField* field = size_t(i) < Fields.size() ? Fields[size_t(i)] : nullptr;
        if (!field || field->AsString() != Value) {
            accepted = false;
            return;
        }
    }
}

QStringList AuthorFields(const TTblInfoBase& info)
{
    QStringList names;
    bool creationSeen = false;
    for (const auto& field : info.Fields) {
        if (!field->HasDefault || field->DefaultValue != AuditAuthorMarker)
            continue;
        // The first creation field drops the on-change fields gathered so far, and later on-change
        // fields are skipped. With A on change, B at creation, C on change and D at creation the
        // result is B, D; without B and D it is A, C.
        if (!field->DefaultOnChange) {
            if (!creationSeen)
                names.clear();
            creationSeen = true;
        } else if (creationSeen) {
            continue;
        }
        names << field->FieldName;
    }
    return names;
}

void TTfMan::SetAuthorizationFilter(TXTable& dataSet)
{
    const TTblInfoBase* info = dataSet.GetTblInfo();
    if (!info)
        return;
    const QStringList fields = AuthorFields(*info);
    if (fields.size() > 1)
        ShowMessageBox(QStringLiteral("В описании таблицы ") + info->Alias +
                           QStringLiteral(" имеется несколько\nравнозначных полей, содержащих имя пользователя"),
                       info->Caption, MB_ICONEXCLAMATION);
    if (fields.isEmpty())
        return;
    const QString name = QLatin1String(kAuthorizationFilterName);
    for (const auto& [existing, filter] : dataSet.CodeFilters)
        if (existing == name) {
            dataSet.CodeFilters.Remove(filter);
            delete filter;
            // The loop must end here, as Remove has changed the list being walked.
            break;
        }
    auto filter = std::make_unique<TAutorizationFilter>(CurrentLogin(), fields);
    dataSet.CodeFilters.Add(name, filter.get());
    // Released only after Add has returned, so a filter is not leaked if Add throws.
    filter.release();
    dataSet.RefreshClientFilter();
}
