/*
 * Reads table fields by alias and prepares, searches and narrows table data sets. TQTable takes
 * its fields from a TXTable directly, or from any other data set through a list that Bind makes
 * from the table description. ClearWorkTable empties or recreates a work table and opens it.
 * TSLocateTable searches by rewriting the condition of one server filter and querying again, and
 * TDeleteServFilter holds an extra filter on a table for its own lifetime.
 */
#include "tables/QTable.h"

#include "common/ConfigAccess.h"
#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "filters/ServFilters.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

// A TXTable brings its own description. For another data set, TblInfo must be set and the data set
// open before this call, otherwise no field is bound and FieldByAlias raises.
void TQTable::Bind(TDataSet* dataSet)
{
    DataSet = dataSet;
    Table = dynamic_cast<TXTable*>(dataSet);
    m_bound.clear();
    if (Table) {
        TblInfo = Table->GetTblInfo();
        return;
    }
    if (TblInfo && dataSet && dataSet->Active())
        for (int i = 0; i < TblInfo->Fields.Count(); ++i) {
            const TTblField* field = TblInfo->Fields.GetItem(i);
            // A column absent from the result is stored as null; FieldByAlias skips it and raises
            // the same error as for an unknown alias.
            m_bound.emplace_back(field->Alias, dataSet->FindField(field->FieldName));
        }
}

TField* TQTable::FieldByAlias(const QString& alias) const
{
    if (Table)
        return Table->FieldByAlias(alias);
    if (!TblInfo)
        throw Exception(QStringLiteral("Неверное использование класса TQTable"));
    for (const auto& [name, field] : m_bound)
        if (field && name.compare(alias, Qt::CaseInsensitive) == 0)
            return field;
    throw Exception(XTableStringFmt(XTS_TableHeading, TblInfo->TableName) +
                    XTableStringFmt(XTS_NoFieldAlias, alias));
}

QString TQTable::FieldText(const QString& alias, bool pad) const
{
    const TField* field = FieldByAlias(alias);
    if (field->IsNull())
        return QString();
    QString text = field->AsString();
    // Pads to one less than the field's size: size 11 gives 10 characters. Longer text is not cut,
    // and a null field has already returned empty and unpadded.
    if (pad && field->Size() > 1)
        text = text.leftJustified(field->Size() - 1, u' ');
    return text;
}

// True tells the caller that the wait box's states were all popped here, so it must not pop its
// own again. The data set is opened on both paths.
bool ClearWorkTable(TXTable& dataSet, TWaitBox* waitBox)
{
    bool popped = false;
    int clear = 0;
    TDatabase* database = dataSet.GetDatabase();
    const bool exists = dataSet.ServerObjectExists(0);
    // The setting is read only for an existing table of a database that is not SQL based; in other
    // cases clear stays 0 and the table is created anew.
    if (exists && database && !database->IsSQLBased())
        ReadConfigInteger(QStringLiteral("kfg_OpenClear"), clear);
    if (exists && database && !database->IsSQLBased() && clear != 0) {
        TQuery query;
        query.DatabaseName = dataSet.GetDatabaseName();
        query.SetSQL(QStringLiteral("DELETE FROM ") +
                     dataSet.Server()->GetTableReference(dataSet.WorkingTblInfo().TableName, QString()));
        if (waitBox)
            waitBox->SetStatus(QStringLiteral("Очистка рабочей таблицы..."));
        query.ExecSQL();
        if (waitBox)
            waitBox->SetStatus(QString());
    } else {
        if (waitBox) {
            waitBox->PopAll();
            popped = true;
        }
        dataSet.CreateServerTable(true, true, false);
    }
    dataSet.Open();
    return popped;
}

namespace {

// Firebird has no LTRIM and RTRIM of its own: TRIM does both.
QString TrimmedColumn(int serverType, const QString& column)
{
    if (serverType == skInterbase)
        return QStringLiteral("TRIM(") + column + u')';
    return QStringLiteral("LTRIM(RTRIM(") + column + QStringLiteral("))");
}

}  // namespace

bool TSLocateTable::Locate(const QString& fieldAlias, const QVariant& value, bool trimmed, bool force)
{
    // An alias missing from the description is used as the column name itself.
    QString name = fieldAlias;
    for (int i = 0; i < GetTblInfo()->Fields.Count(); ++i)
        if (const TTblField* field = GetTblInfo()->Fields.GetItem(i);
            field->Alias.compare(fieldAlias, Qt::CaseInsensitive) == 0) {
            name = field->FieldName;
            break;
        }
    const QString column = QStringLiteral("MAIN.") + name;
    // Trimming is applied to both sides, the column on the server and the value here, so a search
    // for " A1 " also finds a stored "A1  ".
    const QString condition =
        trimmed ? TrimmedColumn(GetTblInfo()->ServerType, column) + u'=' + FmtSQL(TMValue(value.toString().trimmed()))
                : column + u'=' + FmtSQL(TMValue(value));
    if (LocateFilter && Active()) {
        // When the current record already matches, the query is saved; force asks the server again
        // even then, for instance to see changed data.
        if (!force && !IsEmpty()) {
            const QVariant current = FieldByAlias(fieldAlias)->Value();
            if (trimmed ? current.toString().trimmed() == value.toString().trimmed()
                        : TMValue(current) == TMValue(value))
                return true;
        }
        LocateFilter->Condition = condition;
        LocateFilter->Active = true;
        Requery();
    } else {
        // The filter is added once and reused by later calls, so each search replaces the previous
        // condition instead of adding to it.
        if (!LocateFilter)
            LocateFilter = ServFilters.Add(condition);
        LocateFilter->Condition = condition;
        LocateFilter->Active = true;
        Open();
    }
    return !IsEmpty();
}

// The data set is returned closed, and the first Locate opens it. A refused alias is shown to the
// user and answered with null.
std::unique_ptr<TSLocateTable> CreateLocateTable(const QString& tableAlias)
{
    auto table = std::make_unique<TSLocateTable>();
    try {
        table->SetTableAlias(tableAlias);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return nullptr;
    }
    return table;
}

TDeleteServFilter::TDeleteServFilter(TXTable& table, const QString& condition) : Table(table)
{
    Filter = Table.ServFilters.Add(condition);
    Filter->Condition = condition;
    // An empty condition leaves the filter off, and the destructor then has no reason to query
    // again.
    Filter->Active = !condition.isEmpty();
}

TDeleteServFilter::~TDeleteServFilter()
{
    // Read before the deletion below, after which Filter must not be used.
    const bool wasActive = Filter->Active;
    const int at = Table.ServFilters.IndexOf(Filter);
    if (at >= 0)
        Table.ServFilters.Delete(at);
    // Querying again brings back the records the filter hid, but only in browse state, so a record
    // being edited is left alone. Errors are shown here because an exception leaving a destructor
    // would end the program.
    if (wasActive && Table.State() == dsBrowse)
        try {
            Table.Requery();
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
}
