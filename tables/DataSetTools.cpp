/*
 * Supplies scope guards for data sets, and helpers that choose sort orders, run SQL and read the
 * workstation number. The guards record state in the constructor and give it back in the
 * destructor; those that do riskier work there catch Exception and show it. TSaveArea is the
 * largest of them, covering order, filters, restriction and position. Orders resolve in steps:
 * aliases become field names, field names find an index, and the index gives the order name. The
 * SQL helpers each use a query of their own and let errors reach the caller.
 */
#include "tables/DataSetTools.h"

#include "common/MessageBox.h"
#include "common/TableFormsRefresh.h"
#include "common/WaitBox.h"
#include "database/DatFilePath.h"
#include "database/KQuery.h"
#include "filters/CondText.h"
#include "dataset/XTableError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "tables/SavePos.h"
#include "tables/XTable.h"

// ---------------------------------------------------------------- transaction

TTransaction::TTransaction(TDatabase* database, TDataSet* table) : m_table(table)
{
    m_database = database;
    Start(false);
}

TTransaction::~TTransaction()
{
    // After a Commit this does nothing, since Finish has already cleared m_database. An exception
    // is shown here because one leaving a destructor would end the program.
    try {
        Rollback();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TTransaction::Start(bool)
{
    TDatabase* database = m_database;
    // Without a given database only a TQuery can supply one; for another kind of data set no
    // transaction begins.
    if (!database)
        if (auto* query = dynamic_cast<TQuery*>(m_table))
            database = query->Database();
    // From here on a non-null m_database means "we began this transaction", which is what Active
    // and Finish rely on.
    m_database = nullptr;
    // A transaction already running is its owner's to end: ours ends only
    // what it began, so one made without a database ends its own as well.
    if (!database || !database->Connected() || database->InTransaction())
        return;
    // A database that is not SQL-based gets tiDirtyRead whatever its TransIsolation says.
    database->StartTransaction(database->IsSQLBased() ? database->TransIsolation : tiDirtyRead);
    // Recorded only after the start succeeded, so a failed start leaves nothing to end.
    m_database = database;
}

void TTransaction::Finish(bool commit)
{
    TDatabase* database = m_database;
    if (!database)
        return;
    // Cleared before the call, so a transaction is ended at most once.
    m_database = nullptr;
    if (commit)
        database->Commit();
    else
        database->Rollback();
    // Refreshes asked for meanwhile are carried out or dropped now.
    if (IRefreshTableForms* refresh = TService<IRefreshTableForms>::Find())
        refresh->Call(commit ? QStringLiteral("commit tran") : QStringLiteral("rollback tran"), nullptr);
}

void TTransaction::Commit() { Finish(true); }

void TTransaction::Rollback() { Finish(false); }

// ---------------------------------------------------------------- scopes

TLocal_DisableControls::TLocal_DisableControls(TDataSet* dataSet) : m_dataSet(dataSet)
{
    if (m_dataSet)
        m_dataSet->DisableControls();
}

TLocal_DisableControls::~TLocal_DisableControls()
{
    if (m_dataSet)
        m_dataSet->EnableControls();
}

TLocal_DisableControls2::~TLocal_DisableControls2()
{
    if (!m_dataSet)
        return;
    m_dataSet->EnableControls();
    // Controls that the nesting held back redraw all the same.
    if (auto* table = dynamic_cast<TXTable*>(m_dataSet); table && table->SelfSource.OnDataChange)
        table->SelfSource.OnDataChange(&table->SelfSource, nullptr);
    // The base destructor runs next and would call EnableControls a second time; a null pointer
    // makes it skip that and keeps the calls balanced.
    m_dataSet = nullptr;
}

TLocal_Change_Bool::TLocal_Change_Bool(bool* flag, bool value) : m_flag(flag), m_saved(*flag) { *flag = value; }

// Only remembers the value; the code in the scope may change the flag as it likes. The flag must
// outlive this object.
TLocal_Change_Bool::TLocal_Change_Bool(bool* flag) : m_flag(flag), m_saved(*flag) {}

TLocal_Change_Bool::~TLocal_Change_Bool() { *m_flag = m_saved; }

// The earlier state is read before the fields are switched off. With two nested guards the outer
// one holds m_wasOn = true and the inner one false, so only the outer one switches them on again.
TLocal_DisableCalcFields::TLocal_DisableCalcFields(TXTable* table) : m_table(table), m_wasOn(!table->NoCalcFields)
{
    m_table->DisableCalcFields();
}

TLocal_DisableCalcFields::~TLocal_DisableCalcFields()
{
    if (!m_wasOn)
        return;
    m_table->EnableCalcFields();
    const TDataSetState state = m_table->State();
    // Only a record being edited or inserted is recalculated. The field count is tested because
    // Fields(0) needs at least one field.
    if (m_table->FieldCount() > 0 && (state == dsEdit || state == dsInsert)) {
        try {
            m_table->DoFieldChanged(m_table->Fields(0));
            m_table->DoOnCalcFields();
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    }
}

// ---------------------------------------------------------------- saved areas

TSaveArea::TSaveArea(TXTable* table, unsigned options) : m_table(table), m_options(options)
{
    // Both the name and the field text are kept, as an order may have no name; Restore prefers the
    // name.
    if (m_table->Orders.Current) {
        m_orderName = m_table->Orders.Current->Name;
        m_orderFields = m_table->Orders.Current->GetOrderText();
    }
    m_atEnd = m_table->Active() && m_table->Eof();
    m_noFieldChange = m_table->NoFieldChange;
    m_filterActive = m_table->FilterActive;
    m_filterRecord = m_table->OnFilterRecord;
    m_filtered = m_table->Filtered();
    m_filterText = m_table->FilterText();
    m_filterTest = m_table->FilterTest();
    m_restriction = std::make_unique<TRestrictInfo>();
    // A copy, so that ClearFilters can empty the table's own restriction without losing the saved
    // one.
    m_restriction->Assign(m_table->Restriction);
    m_position = std::make_unique<TLocal_SavePos>(m_table);
    // Set only after the old value was saved above; Restore puts that value back.
    m_table->NoFieldChange = true;
    m_table->DisableControls();
}

TSaveArea::~TSaveArea()
{
    if (m_table) {
        try {
            Restore();
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    // Separate from the block above, so the position guard is released even when Restore failed.
    try {
        m_position.reset();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TSaveArea::Restore()
{
    if (!m_table)
        return;
    TXTable* table = m_table;
    // Cleared first: a failure below must not bring a second restore.
    m_table = nullptr;
    // Replaces the saved position with the current record. This comes before the order and filters
    // change, as those can move the cursor.
    if (m_options & saKeepCurrent)
        m_position->Save();
    if (!m_orderName.isEmpty())
        table->SetOrderByName(m_orderName);
    else if (!m_orderFields.isEmpty())
        table->SetOrderByFields(m_orderFields);
    table->NoFieldChange = m_noFieldChange;
    // Filtering stays off while text, test and handler are exchanged, so a mix of old and new is
    // not applied. The saved on/off state follows last.
    table->SetFiltered(false);
    table->SetFilterText(m_filterText, m_filterTest);
    table->OnFilterRecord = m_filterRecord;
    table->FilterActive = m_filterActive;
    table->RefreshClientFilter();
    try {
        table->SetFiltered(m_filtered);
    } catch (const Exception& e) {
        // An error whose message contains "of table" is dropped silently and others are shown;
        // either way the restore goes on.
        if (!e.Message().contains(QStringLiteral("of table")))
            ShowExceptionMessage(&e);
    }
    if (!(m_options & saKeepRestriction)) {
        table->Restriction.Assign(*m_restriction);
        table->SetRestriction(nullptr);
    }
    // saKeepCurrent (1) or saGoBack (2) asks for a record: options 5 give 5 & 3 = 1, true, while
    // saKeepRestriction alone gives 4 & 3 = 0, false. Only in the false case does having been at
    // the end matter.
    const bool goBack = m_options & (saKeepCurrent | saGoBack);
    if (!goBack && m_atEnd && table->Active() && !table->Eof()) {
        // Read again; the guard puts the saved record back when it goes.
        table->Close();
        table->Open();
    } else if (m_position->Pending()) {
        m_position->Restore();
    }
    // Pairs with the DisableControls call in the constructor.
    table->EnableControls();
}

void TSaveArea::ClearFilters()
{
    // After Restore there is no table any more, and the call does nothing.
    if (!m_table)
        return;
    m_table->ClearRestriction();
    m_table->SetFiltered(false);
    m_table->SetFilterText(QString(), nullptr);
    m_table->FilterActive = false;
    m_table->OnFilterRecord = nullptr;
    m_table->RefreshClientFilter();
}

TSaveAreas::TSaveAreas(TXTable* table, unsigned options) { Add(table, options); }

TSaveAreas::~TSaveAreas() { Clear(); }

TSaveArea* TSaveAreas::Add(TXTable* table, unsigned options)
{
    // The area records the table as it is now. For a table added twice, the second area holds the
    // state left by the work since the first, which is why restoring runs backwards.
    m_areas.push_back(std::make_unique<TSaveArea>(table, options));
    return m_areas.back().get();
}

void TSaveAreas::Clear()
{
    // Popped one by one because the vector's own clear() promises no order of destruction.
    while (!m_areas.empty())
        m_areas.pop_back();
}

TSaveArea* TSaveAreas::Find(const TXTable* table) const
{
    // An area already restored has a null Table() and is no longer found for its table. Of several
    // areas for one table the first added is returned.
    for (const auto& area : m_areas)
        if (area->Table() == table)
            return area.get();
    throw Exception(QStringLiteral("List index out of bounds"));
}

// ---------------------------------------------------------------- table check

TCheckTable::TCheckTable(const QString& tableAlias, bool copy) : m_alias(tableAlias), m_copy(copy) {}

TCheckTable::~TCheckTable() = default;

void TCheckTable::Check()
{
    TXTable table;
    table.SetTableAlias(m_alias);
    // Lets a table without a primary key pass the check too.
    table.SetPrimaryKeyRequired(false);
    // A condition no row meets, so opening tests the table and its fields without fetching data.
    table.ServFilters.Add(QStringLiteral("1=2"));
    table.Open();
    // Copied because the table object ends with this method. Without the copy option Info() stays
    // empty.
    if (m_copy)
        m_info.Assign(*static_cast<const TTblInfo*>(table.GetTblInfo()));
}

// ---------------------------------------------------------------- indexes

const TTblIndex* FindIndexByFields(const TTblInfo& info, const QString& names)
{
    QStringList wanted;
    for (const QString& name : names.split(u';'))
        if (wanted.size() < 16)
            wanted << name.trimmed();
    // A closing separator leaves an empty last name: "A;B;" splits into A, B and "", and becomes
    // A, B.
    while (!wanted.isEmpty() && wanted.last().isEmpty())
        wanted.removeLast();
    // If no name is left, the loop is skipped and the exception below is raised.
    for (int i = 0; !wanted.isEmpty() && i < info.Indexes.Count(); ++i) {
        const TTblIndex* index = info.Indexes.GetItem(i);
        QStringList keys;
        for (const QString& key : index->KeyFields.split(u';'))
            keys << key.trimmed();
        // The names must match the leading keys in the same order: A;B fits an index over A;B;C,
        // but not one over B;A or over A alone. The comparison is case-sensitive.
        if (keys.size() >= wanted.size() && keys.mid(0, wanted.size()) == wanted)
            return index;
    }
    throw Exception(QStringLiteral("Не найден индекс для ") +
                    (names.count(u';') == 0 ? QStringLiteral("поля ") : QStringLiteral("полей ")) + names);
}

void SetOrderByIndexFields(TXTable& table, const QString& names)
{
    // The table's description, kept or working, is always a full one.
    const auto* info = static_cast<const TTblInfo*>(table.GetTblInfo());
    const TTblIndex* index = nullptr;
    // The general "index not found" error is swallowed so that the message below can name the
    // table's alias.
    try {
        index = FindIndexByFields(*info, names);
    } catch (const Exception&) {
        // answered below with the table's own message
    }
    if (!index)
        throw Exception(QStringLiteral("Таблица с псевдонимом ") + info->Alias +
                        QStringLiteral("\nне имеет индекса по полям ") + names);
    // Oracle keeps its primary key as a named order unless a work table stands in.
    if (index->Primary && !(info->ServerType == stOracle && !table.KeepsOriginalTblInfo()))
        table.SetOrderByName(QString());
    else
        table.SetOrderByName(index->IndexName);
}

void SetOrderByFieldAliases(TXTable& table, const QString& aliases)
{
    const auto* info = static_cast<const TTblInfo*>(table.GetTblInfo());
    QStringList names;
    // Aliases past the sixteenth are ignored, the same limit as in FindIndexByFields.
    for (const QString& alias : aliases.split(u';').mid(0, 16)) {
        const TTblField* field = info->FindField(alias);
        if (!field)
            throw Exception(QStringLiteral("Таблица '") + table.GetPhysicalName() +
                            QStringLiteral("' не содержит поля с псевдонимом '") + alias + u'\'');
        names << field->FieldName;
    }
    SetOrderByIndexFields(table, names.join(u';'));
}

// ---------------------------------------------------------------- statements

QList<int> ExecuteStatements(const QStringList& statements, const QString& databaseName, const TParams* params)
{
    TWaitCursor wait;
    QList<int> counts;
    TKQuery query;
    query.DatabaseName = databaseName;
    for (const QString& statement : statements) {
        query.SetSQL(statement);
        // With null params the loop does not run. A parameter without a namesake among the given
        // ones is left as it is.
        for (int i = 0; params && i < query.Params().Count(); ++i) {
            TParam* param = query.Params().Items(i);
            if (const TParam* given = params->FindParam(param->Name()))
                param->SetTyped(given->DataType, given->Value());
        }
        // No transaction is begun here; a caller that needs all statements or none must hold one
        // around the call.
        query.ExecSQL();
        // Read before the query is closed and cleared for the next statement, so counts[i] belongs
        // to statements[i].
        counts << query.RowsAffected();
        query.Close();
        query.ClearSQL();
    }
    return counts;
}

int CountRowsWhere(const TTblInfoBase& info, const QString& condition)
{
    TWaitCursor wait;
    TKQuery query;
    query.DatabaseName = info.DbAlias;
    // No condition is no restriction: "WHERE " alone is no statement.
    QString sql = QStringLiteral("Select Count(*) From ") + info.TableName;
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" Where ") + condition;
    query.SetSQL(sql);
    query.Open();
    return query.IsEmpty() ? 0 : query.Fields(0)->AsInteger();
}

// ---------------------------------------------------------------- workstation

int GetComputerNumber(bool reread)
{
    // A separate flag is needed because 0 is also the answer for a missing file or entry; testing
    // the number alone would read the file again on every call.
    static bool read = false;
    static int number = 0;
    if (!read || reread) {
        const QString ini = FindExistingPath(QStringLiteral("TALVEK.INI"), DatFolder());
        number = ini.isEmpty() ? 0 : TIniFile(ini).ReadInteger(QStringLiteral("Computer"), QStringLiteral("Number"), 0);
        // Set after reading, so an exception on the first read leaves the next call to try again.
        read = true;
    }
    return number;
}
