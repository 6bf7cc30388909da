/*
 * Fills a destination table with rows from a source table, pairing the columns by name and letting
 * single pairs be changed. The destination is set first, then the source alias, then the source
 * table, since each step resets what depends on it; RunLoad comes last and hands the pairs to the
 * destination's CopyDataFrom. The pairing is shared state: FieldMap gives for each entry of
 * DestFields an index into SourceFields or -1, SourceUseCount tells how often a source column is
 * used, and MappedCount is the number of pairs. These three must change together.
 */
#include "tables/TblLoad.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "database/CallRestrCond.h"
#include "database/DbfField.h"
#include "database/DbfTable.h"
#include "database/FieldNames.h"
#include "database/FileStoredObject.h"
#include "database/ParadoxTable.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QFileInfo>

#include <algorithm>

#include <memory>

// Outlives the single load: RunLoad stores the alias of a finished load here and SetDestTable
// offers it as the source for the next one.
QString LastLoadSourceAlias;

namespace {

const QString kStatusText = QStringLiteral("Полей: %1   Отмечено: %2");

// The part of a table name that is compared: after the owner for servers,
// before the extension for a folder of files.
QString ComparableTableName(const QString& name, bool beforeDot)
{
    // Cuts at the first dot: "dbo.Orders" gives "ORDERS" for a server and "orders.dbf" gives
    // "ORDERS" for files. A name without a dot is compared whole.
    const qsizetype dot = name.indexOf(u'.');
    QString part = dot < 0 ? name : (beforeDot ? name.left(dot) : name.mid(dot + 1));
    return part.trimmed().toUpper();
}

bool IsLobField(const TTblField* field)
{
    return field && field->FieldType == 4 && (field->SubType == 133 || field->SubType == 134);
}

}  // namespace

// ---------------------------------------------------------------- source table

TLoadSourceTable::TLoadSourceTable(const QString& alias, const QString& table) : m_table(table)
{
    DatabaseName = alias;
}

void TLoadSourceTable::InternalOpen()
{
    if (!IsLocalAlias(DatabaseName)) {
        // The name becomes part of the statement text, so it is checked before the statement is
        // built.
        CheckSqlTableName(m_table);
        SetSQL(QStringLiteral("SELECT * FROM ") + m_table);
        TKQuery::InternalOpen();
        return;
    }
    const QString path = FindLocalTableFile(DatabaseName, m_table);
    std::vector<TFieldDef> defs;
    if (QFileInfo(path).suffix().compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0) {
        // Read as it lies: no record appended, nothing written.
        TDBFFile file;
        file.Open(path);
        TDBFFieldMap fieldMap;
        file.CreateFields(fieldMap);
        std::vector<const TDBFField*> columns;
        for (const auto& [name, field] : fieldMap)
            columns.push_back(field.get());
        // The map iterates in the order of its keys, so the columns are put back in file order.
        // The definitions and the values of each row both follow this vector and so stay aligned.
        std::sort(columns.begin(), columns.end(),
                  [](const TDBFField* a, const TDBFField* b) { return a->FieldNumber < b->FieldNumber; });
        // Each column is declared as text, because the rows below are filled with the text of the
        // fields, not with typed values.
        for (const TDBFField* column : columns)
            defs.push_back({column->Name, ftString, 255, 0});
        DefineFields(defs);
        // The loop ends at the first record that cannot be sought. The index counts deleted
        // records too; they are skipped without ending the loop.
        for (quint32 i = 0; file.SeekRecord(int(i)); ++i) {
            if (file.IsDeleted())
                continue;
            file.ReadRecord(fieldMap);
            QVector<QVariant> values;
            for (const TDBFField* column : columns) {
                // A field of blanks only becomes a null value, not an empty string.
                const QString text = column->GetText().trimmed();
                values << (text.isEmpty() ? QVariant() : QVariant(text));
            }
            AppendRow(std::move(values));
        }
        file.Close();
        return;
    }
    // A local file with any extension other than DBF is read as Paradox.
    TParadoxTable table(path);
    for (const QString& name : table.FieldNames)
        defs.push_back({name, ftString, 255, 0});
    DefineFields(defs);
    for (QStringList& row : table.Rows) {
        QVector<QVariant> values;
        // Only a truly empty string turns into null here; unlike the DBF branch, the text is not
        // trimmed, so blanks are passed on.
        for (const QString& value : row)
            values << (value.isEmpty() ? QVariant() : QVariant(value));
        AppendRow(std::move(values));
    }
}

// ---------------------------------------------------------------- the load

TTblLoad::TTblLoad() = default;
TTblLoad::~TTblLoad() = default;

QString TTblLoad::Caption() const
{
    return QStringLiteral("Заполнение таблицы данными: ") + (m_destInfo ? m_destInfo->Alias : QString());
}

// Returns false only when a source alias was remembered but no table there matches the
// destination; with no remembered alias the result is true although nothing is selected.
// SourceAliases must be filled before the call, or the remembered alias is not recognised.
bool TTblLoad::SetDestTable(TXTable* table)
{
    m_dest = table;
    m_destInfo = table->GetTblInfo();
    DestFields.clear();
    // Only shown fields can be filled. Positions in FieldMap therefore refer to DestFields, not to
    // the description's Fields.
    for (int i = 0; i < m_destInfo->Fields.Count(); ++i)
        if (const TTblField* field = m_destInfo->Fields.GetItem(i); field->Show)
            DestFields << field->FieldName;
    CurrentDest = -1;
    ClearMapping();
    SetSourceAlias(LastLoadSourceAlias);
    const bool found = SelectMatchingSourceTable();
    return found || LastLoadSourceAlias.isEmpty();
}

void TTblLoad::SetSourceAlias(const QString& alias)
{
    // Choosing the listed alias again keeps the table list and the selected table and does not
    // open the database anew.
    if (alias == ListedAlias)
        return;
    SourceTables.clear();
    SelectedTable.clear();
    SelectedAlias.clear();
    // An alias that is not among SourceAliases leaves SelectedAlias empty, and with it the table
    // list; RunLoad then refuses to start.
    for (const QString& name : SourceAliases)
        if (name == alias)
            SelectedAlias = name;
    if (!SelectedAlias.isEmpty()) {
        TWaitCursor cursor;
        try {
            SourceDbms = GetAliasDbmsName(alias);
            QStringList names;
            TTblMan::GetTableNames(alias, names);
            SourceTables = names;
        } catch (const std::exception&) {
            ShowErrorBox(alias, QStringLiteral("Невозможно открыть базу данных."), true);
        }
    }
    // Recorded after a failed listing too, so the same alias is not tried again until another one
    // has been chosen.
    ListedAlias = alias;
}

void TTblLoad::SourceAliasChosen(const QString& alias)
{
    SetSourceAlias(alias);
    SelectMatchingSourceTable();
}

// Selects the first source table, in order without regard to case, whose bare name equals the
// destination's. For a Microsoft SQL destination "dbo.Orders", both "sales.orders" on a server and
// "ORDERS.DB" in a folder match. Without a match the pairing stays cleared.
bool TTblLoad::SelectMatchingSourceTable()
{
    if (SelectedAlias.isEmpty() || !m_destInfo)
        return false;
    ClearMapping();
    SourceTables.sort(Qt::CaseInsensitive);
    const int serverType = m_destInfo->ServerType;
    // Only for these server types is the part before the dot taken off the destination name as an
    // owner; for others the whole name is sought.
    const bool ownerPrefix = serverType == skMssql || serverType == skInterbase || serverType == skOracle;
    const QString sought = ownerPrefix ? ComparableTableName(m_destInfo->TableName, false)
                                       : m_destInfo->TableName.trimmed().toUpper();
    const bool files = SourceDbms == u"STANDARD";
    for (const QString& name : SourceTables)
        if (ComparableTableName(name, files) == sought) {
            SelectSrcTable(name);
            return true;
        }
    return false;
}

void TTblLoad::SelectSrcTable(const QString& table)
{
    // Columns that could not be read pair nothing: a load would take the
    // names of the table chosen before.
    SelectedTable.clear();
    ClearMapping();
    {
        TWaitCursor cursor;
        QStringList names;
        GetTableColumnNames(SelectedAlias, table, names, false);
        SourceFields = names;
    }
    // Set only once the columns are known: if reading them raises, the name stays empty and
    // RunLoad raises instead of copying.
    SelectedTable = table;
    RebuildMapping();
    CurrentDest = DestFields.isEmpty() ? -1 : 0;
    CurrentSource = CurrentDest < 0 ? -1 : FieldMap[size_t(CurrentDest)];
    if (!OneServerEnabled())
        SetOneServer(false);
}

void TTblLoad::RebuildMapping()
{
    MappedCount = MatchFieldNames(DestFields, SourceFields, FieldMap, SourceUseCount);
}

// The source columns are emptied before the rebuild, so the matching runs against nothing and
// leaves no pairs while FieldMap still follows DestFields.
void TTblLoad::ClearMapping()
{
    SourceFields.clear();
    CurrentSource = -1;
    RebuildMapping();
    CurrentDest = DestFields.isEmpty() ? -1 : 0;
}

void TTblLoad::SelectDstField(int d)
{
    if (d < 0 || d >= DestFields.size())
        return;
    CurrentDest = d;
    if (!SourceFields.isEmpty())
        CurrentSource = FieldMap[size_t(d)];
}

// Works as a toggle on the current destination field. If it is paired with column 5, choosing 5
// again removes the pair, while choosing 7 lowers the count of 5, raises that of 7 and leaves
// MappedCount as it was. The old pair is always taken off first, so the counters stay in step with
// FieldMap.
void TTblLoad::SelectSrcField(int s)
{
    if (CurrentDest < 0 || s < 0 || s >= SourceFields.size())
        return;
    const int d = CurrentDest;
    const int old = FieldMap[size_t(d)];
    if (old >= 0) {
        --SourceUseCount[size_t(old)];
        --MappedCount;
        FieldMap[size_t(d)] = -1;
        if (old == s)
            s = -1;
    }
    if (s >= 0) {
        ++SourceUseCount[size_t(s)];
        ++MappedCount;
        FieldMap[size_t(d)] = s;
    }
    CurrentSource = s;
}

void TTblLoad::RemoveCurrentPair()
{
    if (CurrentDest < 0 || FieldMap[size_t(CurrentDest)] < 0)
        return;
    // Choosing the column already paired removes the pair, so the counters are kept in one place.
    SelectSrcField(FieldMap[size_t(CurrentDest)]);
}

bool TTblLoad::OneServerEnabled() const
{
    return UseQuery && m_destInfo && m_destInfo->ServerType == skMssql;
}

void TTblLoad::SetUseQuery(bool on) { UseQuery = on; }

void TTblLoad::SetOneServer(bool on)
{
    // The tick is remembered for any destination, but OneServer, which the copy uses, follows it
    // only for Microsoft SQL.
    OneServerChecked = on;
    if (m_destInfo && m_destInfo->ServerType == skMssql)
        OneServer = on;
}

QString TTblLoad::DestStatus() const
{
    return kStatusText.arg(DestFields.size()).arg(MappedCount);
}

QString TTblLoad::SourceStatus() const
{
    if (SourceFields.isEmpty())
        return QString();
    // Counts columns, not pairs: one source column feeding two destination fields counts once here
    // but twice in MappedCount.
    qsizetype used = 0;
    for (int count : SourceUseCount)
        if (count > 0)
            ++used;
    return kStatusText.arg(SourceFields.size()).arg(used);
}

// Lists the paired source columns in destination order, each with a comma before it, such as
// ",A,B"; a column used by two fields appears twice. The flag goes to false when the pairs rule
// out a query.
QString TTblLoad::QueryColumns(bool& allowed) const
{
    allowed = true;
    QString columns;
    const int serverType = m_destInfo ? m_destInfo->ServerType : -1;
    const auto* described = dynamic_cast<const TTblInfo*>(m_destInfo);
    for (qsizetype d = 0; d < DestFields.size(); ++d) {
        const int s = FieldMap[size_t(d)];
        if (s < 0)
            continue;
        columns += u',' + SourceFields[s];
        if ((serverType == skOracle || serverType == skMssql) && described &&
            IsLobField(described->FindField(DestFields[d])))
            allowed = false;
    }
    return columns;
}

// An empty result means that no query can be used, and RunLoad then reads the source table as a
// whole. Otherwise mid(1) drops the leading comma of the column list.
QStringList TTblLoad::QuerySql() const
{
    bool allowed = false;
    const QString columns = QueryColumns(allowed);
    if (!allowed || columns.isEmpty())
        return {};
    QStringList lines{QStringLiteral("SELECT ") + columns.mid(1), QStringLiteral("FROM ") + SelectedTable};
    if (!Where.trimmed().isEmpty())
        lines << QStringLiteral("WHERE ") + Where;
    return lines;
}

bool TTblLoad::RunLoad(bool ask, bool clear, bool report)
{
    if (!m_dest)
        throw Exception(QStringLiteral("Не задана заполняемая таблица"));
    const QString condition = UseQuery ? Where : QString();
    const QString destName = m_destInfo->TableName;
    // With ask set, this first value is replaced by the user's answer; without it, clear alone
    // decides.
    bool deleteOld = ask || clear;
    if (ask) {
        QString question = QStringLiteral("Удалить из таблицы старые данные?");
        if (SelectedAlias.compare(m_destInfo->DbAlias.trimmed(), Qt::CaseInsensitive) == 0)
            question += QStringLiteral(
                "\n\nВнимание. При переносе данных могут\nвозникнуть ошибки при заполнении ключевых полей.\n"
                "Возможно, Вам понадобится использовать разные \nпсевдонимы BDE у источника и приёмника.");
        const int answer = ShowMessageBox(question, destName, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancelling or closing the question ends the load before either table has been touched.
        if (answer != IDYES && answer != IDNO)
            return false;
        deleteOld = answer == IDYES;
    }

    TWaitCursor cursor;
    if (!m_dest->ServerObjectExists(0))
        throw Exception(QStringLiteral("Таблица-приемник не существует: ") + m_dest->TableName);
    if (SelectedAlias.isEmpty() || SelectedTable.isEmpty())
        throw Exception(QStringLiteral("Таблица-источник не найдена"));

    const QList<int> map(FieldMap.begin(), FieldMap.end());
    qint64 generator = 0;
    QString summary;
    // Exactly one of the branches below calls this, so the three kinds of source share the same
    // copy settings. The source must live until the call returns.
    auto copyFrom = [&](TDataSet* source) {
        summary = m_dest->CopyDataFrom(source, DestFields, SourceFields, map, generator, deleteOld, true, !report,
                                       false, condition, true, OneServer);
    };
    const QStringList querySql = UseQuery ? QuerySql() : QStringList();
    // A Microsoft SQL source takes this way even when a query could be built; the condition still
    // reaches CopyDataFrom as an argument.
    if (GetAliasDbmsName(SelectedAlias) == u"MSSQL") {
        std::unique_ptr<TServerStoredObject> object = CreateStoredObjectForAlias(SelectedAlias, false, true);
        if (!object)
            throw Exception(QStringLiteral("Для базы данных '%1' нет серверного объекта").arg(SelectedAlias));
        object->WorkTableName = SelectedTable;
        // Declared before the source that points to it, so it is destroyed after it.
        TTblInfo info;
        info.Alias = SelectedTable;
        info.DbAlias = SelectedAlias;
        info.ServerType = skMssql;
        object->ReadTableInfo(info, SelectedTable, true);
        TXTable source;
        source.SetUseSharedDatabase(true);
        source.SetTblInfo(&info);
        copyFrom(&source);
    } else if (!querySql.isEmpty()) {
        CheckSqlTableName(SelectedTable);
        TKQuery query;
        query.DatabaseName = SelectedAlias;
        query.SetSQL(querySql);
        query.Open();
        copyFrom(&query);
    } else {
        TLoadSourceTable table(SelectedAlias, SelectedTable);
        copyFrom(&table);
    }

    if (TServerStoredObject* server = m_dest->Server())
        server->FlushSchemaCache();
    // Reached only when the copy did not raise, so a load broken off by an error does not replace
    // the remembered alias.
    LastLoadSourceAlias = SelectedAlias;
    if (report)
        ShowMessageBox(summary, destName, MB_ICONINFORMATION);
    else if (!summary.isEmpty())
        throw Exception(summary);
    return true;
}

// ---------------------------------------------------------------- callers

bool LoadTableFromSource(TXTable* table, bool automatic, const QString& sourceAlias,
                         const TCallRestrCond* options)
{
    TTblLoad load;
    load.SourceAliases = TSession::Default().GetAliasNames();
    // SetDestTable takes its source from this variable, so the caller's alias has to be stored
    // before that call.
    if (!sourceAlias.isEmpty())
        LastLoadSourceAlias = sourceAlias;
    const bool found = load.SetDestTable(table);
    // In the window a missing match is no error, as the user can still pick a source; only the
    // automatic load raises for it.
    if (!automatic)
        return TService<ITblLoadWindow>::Get().Execute(load);
    if (!found)
        throw Exception(QStringLiteral("Таблица-источник не найдена"));
    const TCallRestrCond defaults;
    const TCallRestrCond& settings = options ? *options : defaults;
    // The automatic load never asks: whether old rows are deleted and whether the summary is shown
    // come from the options, or from a default TCallRestrCond when none are given.
    load.RunLoad(false, settings.DeleteData, settings.Result);
    return true;
}
