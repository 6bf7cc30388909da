// Operations of the server object on its table as a whole: existence, lists
// and counts, creating, copying and dropping the table, indexes, generators
// and auto-increment, loading rows by query.
#include "common/MessageBox.h"
#include "common/SqlMacro.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"

#include <QScopeGuard>

namespace {

// The argument is the table name, filled in by CreateTable and CreateTableCopy.
const QString TableExistsText = QStringLiteral("Таблица '%1' уже есть в базе");

}  // namespace

// ---------------------------------------------------------------- reading results

bool TServerStoredObject::FindsRow(const QString& text)
{
    // A query left open by an earlier operation must not answer for this one.
    m_openQuery->Close();
    if (!OpenSql(text))
        return false;
    // OpenSql can succeed without leaving a result set open; that counts as found.
    if (!m_openQuery->Active())
        return true;
    const bool found = !m_openQuery->IsEmpty();
    m_openQuery->Close();
    return found;
}

bool TServerStoredObject::ReadFirstValue(QVariant& value)
{
    // Needs the query already opened by the caller. The value is written only when there is a row,
    // and an active query is closed on either way out.
    if (!m_openQuery->Active())
        return false;
    const bool found = !m_openQuery->IsEmpty();
    if (found) {
        m_openQuery->First();
        value = m_openQuery->Fields(0)->Value();
    }
    m_openQuery->Close();
    return found;
}

void TServerStoredObject::ReadList(QStringList& list)
{
    // Appends to the list without clearing it, so a caller's earlier entries stay in front. An
    // inactive query adds nothing.
    if (!m_openQuery->Active())
        return;
    for (m_openQuery->First(); !m_openQuery->Eof(); m_openQuery->Next())
        list << m_openQuery->Fields(0)->AsString();
    m_openQuery->Close();
}

bool TServerStoredObject::ReadAutoIncValue(const QString& text, qint64& value)
{
    // The value stays as the caller set it when the statement fails or returns no row;
    // CreateTableCopy relies on this for its starting 0. A result that does not convert to a
    // number gives 0 and still answers true.
    m_openQuery->Close();
    QVariant first;
    if (!OpenSql(text) || !ReadFirstValue(first))
        return false;
    value = first.toLongLong();
    return true;
}

// ---------------------------------------------------------------- existence and names

bool TServerStoredObject::TableExists(const QString& name) { return FindsRow(BuildTableExistsSql(name)); }

bool TServerStoredObject::ObjectExists(const QString& name, int kind)
{
    if (name.trimmed().isEmpty())
        return false;
    const QString text = BuildObjectExistsSql(name, kind);
    // Without a look-up for the kind nothing can be said to exist.
    if (text.isEmpty())
        return false;
    return FindsRow(text);
}

QString TServerStoredObject::GetTempObjectName(int prefix) const
{
    // An unknown or unset prefix gives an empty name, which callers have to check for before using
    // it in a statement.
    if (prefix < 0 || prefix >= int(TempNamePrefixes.size()) || TempNamePrefixes[size_t(prefix)].isEmpty())
        return QString();
    return TempNamePrefixes[size_t(prefix)] + MakeTickCountId();
}

void TServerStoredObject::FlushSchemaCache()
{
    // The data-access layer reads a table's columns afresh at every opening:
    // it keeps no schema to flush.
}

// ---------------------------------------------------------------- lists and counts

bool TServerStoredObject::GetTableList(QStringList* list)
{
    if (!list)
        return false;
    m_openQuery->Close();
    const bool ok = OpenSql(BuildTableListSql());
    if (ok)
        ReadList(*list);
    // The answer tells whether the statement succeeded, not whether it listed anything.
    return ok;
}

bool TServerStoredObject::GetColumnList(QStringList& list)
{
    m_openQuery->Close();
    const bool ok = OpenSql(BuildColumnListSql());
    if (ok)
        ReadList(list);
    return ok;
}

QString TServerStoredObject::GetColumnListText()
{
    QStringList columns;
    if (!GetColumnList(columns))
        return QString();
    // An empty text therefore means either a failed query or a table without columns.
    return columns.join(u',');
}

QString TServerStoredObject::GetAutoIncColumnName()
{
    m_openQuery->Close();
    QVariant first;
    if (!OpenSql(BuildAutoIncFieldSql()) || !ReadFirstValue(first))
        return QString();
    // Trimmed because Convert compares it exactly with the trimmed catalogue name; padding would
    // keep the column from being recognised as auto-increment.
    return first.toString().trimmed();
}

int TServerStoredObject::GetRecordCount(const QString& table, const QString& condition)
{
    // Every failure ends as -1, including an exception from the name check, so that 0 is left to
    // mean an empty result.
    try {
        QString name = table.isEmpty() ? GetTableName() : table;
        CheckSqlTableName(name);
        // The quotes are added after the check, which thus sees the bare name. For example, __A is
        // sent as "__A".
        if (name.startsWith(QLatin1String("__")))
            name = u'"' + name + u'"';
        m_openQuery->Close();
        QVariant first;
        if (!OpenSql(BuildCountSql(name, condition)) || !ReadFirstValue(first))
            return -1;
        return first.toInt();
    } catch (...) {
        return -1;
    }
}

// ---------------------------------------------------------------- table life cycle

bool TServerStoredObject::ReportFailure(const QString& message, const QString& caption)
{
    // Error mode 4 is the quiet one: the failure becomes a return value instead of an exception.
    // Callers hand that value on as their own result.
    if (CurrentErrorMode() != 4)
        throw EServerError(message, caption, -1, static_cast<const std::exception*>(nullptr));
    // With answer mode 0x10 even a failure answers true, which lets a series of steps continue.
    return CurrentAnswerMode() == 0x10;
}

// Works in the order generator, table, auto-increment trigger, update and delete triggers,
// indexes, remaining triggers. Each step runs only if the one before succeeded, and a failure,
// returned or thrown, undoes the generator and the table.
bool TServerStoredObject::CreateTable(bool withIndexes, bool withAutoInc, bool withTriggers, qint64 startValue)
{
    TLocal_RestoreFromInit scope(this);
    // Indexes need the caller's wish, a bound description and an IndexCreation of 1 or 2.
    const bool indexes = withIndexes && m_tblInfo && (m_tblInfo->IndexCreation == 1 || m_tblInfo->IndexCreation == 2);
    const QString name = m_tblInfo ? m_tblInfo->TableName.trimmed() : GetTableName();
    // Also asked without an auto-increment field: a skipped statement
    // answers true, and a table that was there before must never be taken
    // for one this call made.
    const bool tableWasThere = TableExists(name);
    QString triggerText;
    QString generatorText;
    if (withAutoInc) {
        // A generator is prepared only when there is a trigger to use it. Its text serves here
        // just as a sign that one is needed, since RecreateGenerator builds the statement again.
        triggerText = BuildAutoIncTriggerSql(QString());
        if (!triggerText.isEmpty())
            generatorText = BuildCreateGenerator(startValue, QString());
        // Has to come before RecreateGenerator, which drops the existing generator first and would
        // take it away from the table already in use.
        if (!generatorText.isEmpty() && tableWasThere)
            return ReportFailure(TableExistsText.arg(name), QString());
    }

    // What this call made goes again when a later step fails.
    bool generatorMade = false;
    // Each flag is set only after its step has answered true, so the guard does not drop what was
    // never made.
    bool tableMade = false;
    // Runs on an early return as well as on an exception. Error mode 4 keeps a failed drop of the
    // table from stopping the drop of the generator.
    auto undo = qScopeGuard([&] {
        try {
            WithErrorMode(4, [&] {
                if (tableMade && !tableWasThere)
                    ExecSql(BuildDropTableSql(QString()));
                if (generatorMade)
                    DropGenerator();
                return true;
            });
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
    });
    bool ok = true;
    if (!generatorText.isEmpty())
        generatorMade = ok = RecreateGenerator(startValue, QString());
    if (ok) {
        // The description is exposed through m_newTable only while the creating statement is built
        // and run; the guard clears the pointer even if that throws.
        m_newTable = m_tblInfo;
        const auto created = qScopeGuard([this] { m_newTable = nullptr; });
        tableMade = ok = ExecSql(BuildCreateTableSql());
    }
    // The trigger is attached to the table, so the table has to exist by now.
    if (ok && !triggerText.isEmpty())
        ok = CreateAutoIncTrigger(QString());
    if (withTriggers && ok)
        ok = CreateUpdateTrigger();
    if (withTriggers && ok)
        ok = CreateDeleteTrigger();
    // The false for withPrimary leaves the primary key out; all other indexes are created, unique
    // or not.
    if (indexes && ok)
        ok = CreateIndexes(false, false, false);
    if (withTriggers && ok)
        ok = CreateTriggers(false);
    if (ok) {
        // From here on the table and generator are kept, so this must stay behind the last step
        // that can fail.
        undo.dismiss();
        FlushSchemaCache();
    }
    return ok;
}

// Finds the column that the server objects to by preparing a one-column table for each stored
// field in turn. Returns the first refused name, or an empty string when each column passes alone
// or the probing itself fails.
QString TServerStoredObject::RefusedColumn(const TTblInfoBase& info)
{
    try {
        for (int i = 0; i < info.Fields.Count(); ++i) {
            const TTblField* field = info.Fields.GetItem(i);
            if (TblFieldKind(*field) != 0)
                continue;
            // The definition may come with the comma that separates it in a full column list;
            // alone in the brackets it would be a syntax error.
            QString column = BuildFieldDefinition(*field, &info).trimmed();
            if (column.endsWith(u','))
                column.chop(1);
            // A query of its own on the same database leaves the shared one undisturbed.
            TQuery probe;
            probe.DatabaseName = m_openQuery->DatabaseName;
            probe.SetSQL(QStringLiteral("CREATE TABLE TALVEK_COLUMN_PROBE (") + column + u')');
            try {
                // The statement is prepared but not executed here, and a database error at this
                // point is taken as the refusal of this column.
                probe.Prepare();
            } catch (const EDatabaseError&) {
                return field->FieldName;
            }
        }
    } catch (const std::exception&) {
        // The creation's own error is told as it stands.
    }
    return QString();
}

bool TServerStoredObject::CreateTableCopy(const QString& copyName, bool withGenerator)
{
    TLocal_RestoreFromInit scope(this);
    const QString ownName = WorkTableName;
    // WorkTableName is switched to the copy several times below; the guard puts the own name back
    // even when a step throws in between.
    const auto restoreName = qScopeGuard([this, ownName] { WorkTableName = ownName; });

    TTblInfoBase copy;
    // The copy's name goes into the description as its table name. Detection is on, so that the
    // auto-increment column gets subtype 15.
    ReadTableInfo(copy, copyName, true);
    bool generatorExists = false;
    bool triggerExists = false;
    if (withGenerator && !GetSqlTemplate(7).isEmpty()) {
        if (ObjectExists(copyName, okTable))
            return ReportFailure(TableExistsText.arg(copyName), QString());
        // WorkTableName is still the source's here, so these two ask whether the source has a
        // generator and a trigger worth repeating.
        generatorExists = ObjectExists(GetObjectCatalogName(QString(), okTableGenerator), okSequence);
        triggerExists = ObjectExists(GetObjectCatalogName(QString(), okAutoIncTrigger), okTrigger);
    }
    const QString field = FindAutoIncField(copy);

    bool ok = true;
    if (generatorExists) {
        // A generator that cannot be read starts the copy's above its rows.
        qint64 value = 0;
        // A source generator at 57 starts the copy's at 58. If neither the generator nor the
        // highest row value can be read, the value stays 0 and the copy starts at 1.
        if (!GetCurrentAutoInc(value, false) && !field.isEmpty())
            GetMaxAutoInc(value, field);
        // RecreateGenerator takes no table name and begins with a drop, so the name must be
        // switched first or the source's own generator would be hit.
        WorkTableName = copyName;
        ok = RecreateGenerator(value + 1, field);
        WorkTableName = ownName;
    }
    if (ok)
        ok = ExecSql(BuildCreateTableSql(&copy));
    if (ok) {
        // The columns are named one by one from the description, so one that ReadFields could not
        // convert is missing from the copied rows as well.
        QStringList columns;
        for (int i = 0; i < copy.Fields.Count(); ++i)
            columns << GetColumnReference(copy.Fields.GetItem(i)->FieldName, QString(), false, QString());
        ok = ExecSql(BuildCopyTableSql(copyName, columns.join(u',')));
    }
    // The trigger comes after the rows, so it cannot fire for them and they keep the numbers they
    // had in the source.
    if (triggerExists && ok) {
        WorkTableName = copyName;
        ok = CreateAutoIncTrigger(field);
        WorkTableName = ownName;
    }
    return ok;
}

bool TServerStoredObject::DropTable(bool cautious)
{
    TLocal_RestoreFromInit scope(this);
    bool ok = false;
    if (cautious) {
        // The cautious way looks first and asks the user when only the generator is left;
        // declining answers false.
        const bool tableExists = TableExists(QString());
        bool generatorExists = false;
        // A blank statement means there is no generator to drop, so the look-up is spared.
        if (!BuildDropGeneratorSql().trimmed().isEmpty())
            generatorExists = ObjectExists(GetObjectCatalogName(QString(), okTableGenerator), okSequence);
        // When neither table nor generator exists the drop is still tried, and the server's own
        // error tells the caller.
        if (tableExists || !generatorExists) {
            ok = ExecSql(BuildDropTableSql(QString()));
            if (ok)
                ok = DropGenerator();
        } else if (ShowMessageBox(QStringLiteral("Таблицы не существует. Удалить генератор?"), QString(),
                                  MB_YESNO | MB_ICONQUESTION) == IDYES) {
            ok = DropGenerator();
        }
    } else {
        ok = ExecSql(BuildDropTableSql(QString()));
        // Without caution a generator that fails to go, perhaps because there never was one, does
        // not spoil the result: the table is gone.
        if (ok)
            WithErrorMode(4, [this] { return DropGenerator(); });
    }
    if (ok)
        FlushSchemaCache();
    return ok;
}

bool TServerStoredObject::RenameTable(const QString& newName)
{
    const bool ok = ExecSql(BuildRenameTableSql(newName));
    if (ok)
        FlushSchemaCache();
    return ok;
}

bool TServerStoredObject::ClearTable() { return ExecSql(BuildClearTableSql()); }

// ---------------------------------------------------------------- indexes

bool TServerStoredObject::CreateIndex(const TTblIndex* index, bool dropFirst)
{
    TLocal_RestoreFromInit scope(this);
    // The index may not exist yet, so a failed drop is ignored and the creation decides the
    // result.
    if (dropFirst)
        WithErrorMode(4, [this, index] { return DropIndex(index); });
    // A null index is handed to the ordinary index builder, not the primary key one.
    return ExecSql(index && index->Primary ? BuildCreatePrimaryKeySql(index) : BuildCreateIndexSql(index));
}

bool TServerStoredObject::CreateIndexes(bool dropAllFirst, bool withPrimary, bool uniqueOnly)
{
    TLocal_RestoreFromInit scope(this);
    if (dropAllFirst)
        WithErrorMode(4, [this, withPrimary] { return DropAllIndexes(withPrimary); });
    // Set after the drop. It is the mode in which ReportFailure answers true.
    AnswerMode = 0x10;
    // Without a bound description the loop does not run and the method answers true.
    for (int i = 0; m_tblInfo && i < m_tblInfo->Indexes.Count(); ++i) {
        const TTblIndex* index = m_tblInfo->Indexes.GetItem(i);
        // uniqueOnly filters only ordinary indexes; the primary key depends on withPrimary alone.
        const bool wanted = index->Primary ? withPrimary : (index->Unique || !uniqueOnly);
        if (wanted && !CreateIndex(index, false))
            return false;
    }
    return true;
}

bool TServerStoredObject::DropIndex(const TTblIndex* index)
{
    if (!index || !index->Primary)
        return ExecSql(BuildDropIndexSql(index));
    // For a primary key both statements are sent. The second one's answer replaces the first
    // unless it throws, in which case the answer for the key stands.
    bool ok = ExecSql(BuildDropPrimaryKeySql(index));
    try {
        // EAbort is caught ahead of Exception, so that a cancelled operation still stops the
        // caller.
        ok = ExecSql(BuildDropIndexSql(index));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        // The key's own index usually went with the key.
    }
    return ok;
}

// Drops nothing and answers false; CreateIndexes ignores that answer and goes on to create.
bool TServerStoredObject::DropAllIndexes(bool) { return false; }

bool TServerStoredObject::DropListedIndexes(const QString& listText, const QStringList& columns,
                                            const std::function<std::optional<bool>(const QVariantList&)>& dropRow)
{
    TLocal_RestoreFromInit scope(this);
    // All rows are read and the shared query is closed before the first drop, so the callback can
    // run statements without disturbing the reading.
    std::vector<QVariantList> rows;
    if (!ReadCatalogRows(listText, columns, rows))
        return false;
    AnswerMode = 0x10;
    bool result = true;
    for (const QVariantList& row : rows) {
        // An empty optional means the callback passed over the row, and the result stays as it
        // was. False ends the loop; with no rows the answer is true.
        if (const std::optional<bool> dropped = dropRow(row)) {
            result = *dropped;
            if (!result)
                break;
        }
    }
    return result;
}

bool TServerStoredObject::ReadCatalogRows(const QString& text, const QStringList& columns,
                                          std::vector<QVariantList>& rows)
{
    m_openQuery->Close();
    if (!OpenSql(text))
        return false;
    // A statement that succeeded without a result set counts as an empty list, not as a failure.
    if (!m_openQuery->Active())
        return true;
    // The fields are looked up once, in the order of the given names, or in the query's order if
    // none are given. Value i of each row therefore belongs to name i, which the callbacks can
    // rely on.
    std::vector<TField*> fields;
    if (columns.isEmpty())
        for (int i = 0; i < m_openQuery->FieldCount(); ++i)
            fields.push_back(m_openQuery->Fields(i));
    else
        for (const QString& name : columns)
            fields.push_back(m_openQuery->FieldByName(name));
    for (m_openQuery->First(); !m_openQuery->Eof(); m_openQuery->Next()) {
        QVariantList row;
        for (TField* f : fields)
            row << f->Value();
        rows.push_back(std::move(row));
    }
    m_openQuery->Close();
    return true;
}


// ---------------------------------------------------------------- generators and auto-increment

bool TServerStoredObject::CreateSequence(const QString& name, qint64 startValue)
{
    return ExecSql(BuildCreateSequence(name, startValue));
}

bool TServerStoredObject::RecreateGenerator(qint64 startValue, const QString& field)
{
    TLocal_RestoreFromInit scope(this);
    // There may be no generator to drop, so a failure here is ignored and only the creation
    // counts.
    WithErrorMode(4, [this] { return DropGenerator(); });
    return ExecSql(BuildCreateGenerator(startValue, field));
}

bool TServerStoredObject::SetGeneratorValue(qint64 value) { return ExecSql(BuildSetGenerator(value)); }

bool TServerStoredObject::DropSequence(const QString& name) { return ExecSql(BuildDropSequenceSql(name)); }

bool TServerStoredObject::DropGenerator() { return ExecSql(BuildDropGeneratorSql()); }

bool TServerStoredObject::CreateAutoIncTrigger(const QString& field) { return ExecSql(BuildAutoIncTriggerSql(field)); }

bool TServerStoredObject::DropAutoIncTrigger() { return ExecSql(BuildDropAutoIncTriggerSql()); }

bool TServerStoredObject::CreateUpdateTrigger()
{
    const QString text = BuildUpdateTriggerSql();
    // An empty text with a refusal is reported as a failure. Without one it goes on to ExecSql
    // like any other text.
    if (text.isEmpty()) {
        const QString refusal = UpdateTriggerRefusal();
        if (!refusal.isEmpty())
            return ReportFailure(refusal, QString());
    }
    return ExecSql(text);
}

// No reason for refusal by default, so CreateUpdateTrigger does not report an empty text.
QString TServerStoredObject::UpdateTriggerRefusal() const { return QString(); }

bool TServerStoredObject::DropUpdateTrigger() { return ExecSql(BuildDropUpdateTriggerSql()); }

bool TServerStoredObject::CreateDeleteTrigger() { return ExecSql(BuildDeleteTriggerSql()); }

bool TServerStoredObject::DropDeleteTrigger() { return ExecSql(BuildDropDeleteTriggerSql()); }

bool TServerStoredObject::DropTrigger(const QString& name) { return ExecSql(BuildDropTriggerSql(name)); }

bool TServerStoredObject::GetMaxAutoInc(qint64& value, const QString& field)
{
    // With an empty field the choice of column is left to the statement's builder.
    return ReadAutoIncValue(BuildMaxAutoIncSql(field), value);
}

bool TServerStoredObject::GetCurrentAutoInc(qint64& value, bool connection)
{
    // The flag picks between the connection's own value and the database-wide one; CreateTableCopy
    // asks for the latter.
    return ReadAutoIncValue(connection ? BuildConnectionAutoIncSql() : BuildDatabaseAutoIncSql(), value);
}

bool TServerStoredObject::GetNextAutoInc(qint64& value) { return ReadAutoIncValue(BuildNextAutoIncSql(), value); }

bool TServerStoredObject::DisableAutoInc() { return ExecSql(BuildDisableAutoIncSql()); }

bool TServerStoredObject::EnableAutoInc() { return ExecSql(BuildEnableAutoIncSql()); }

// ---------------------------------------------------------------- loading rows

QString TServerStoredObject::CastFieldExpression(QString& expression, const TTblField*, const TField*)
{
    // The expression is returned without a cast, whatever the two fields are.
    return expression;
}

bool TServerStoredObject::LoadTableByQuery(const QString& sourceTable, const QString& sourceFields,
                                           const QString& targetTable, const QString& targetFields,
                                           const QString& condition, const QString& sourceOwner,
                                           const QString& targetOwner)
{
    // The owners are checked before they are built into the table references, and nothing is
    // executed if a check throws.
    CheckSqlObjectName(sourceOwner);
    CheckSqlObjectName(targetOwner);
    // The two field lists are matched by position, so they need the same number of entries in the
    // same order.
    return ExecSql(BuildInsertSelectSql(GetTableReference(sourceTable, sourceOwner), sourceFields,
                                        GetTableReference(targetTable, targetOwner), targetFields, condition));
}

bool TServerStoredObject::LoadTableByFieldMap(const QString& sourceTable, const QString& targetTable,
                                              const QStringList& pairs, const QString& condition)
{
    // Without a data set there are no source types to look at, so CastFieldExpression is not
    // called for any pair.
    return LoadTableFromDataSet(sourceTable, targetTable, pairs, nullptr, condition, QString(), QString());
}

bool TServerStoredObject::LoadTableFromDataSet(const QString& sourceTable, const QString& targetTable,
                                               const QStringList& pairs, const TDataSet* sourceData,
                                               const QString& condition, const QString& sourceOwner,
                                               const QString& targetOwner)
{
    QStringList targets;
    QStringList sources;
    // Each pair adds one entry to both lists, which keeps them in step: target A from X and target
    // B from Y select X,Y into A,B, given plain references.
    for (const QString& pair : pairs) {
        QString target;
        QString source;
        SplitNameValue(pair, target, source);
        targets << GetColumnReference(target, QString(), false, QString());
        QString reference = GetColumnReference(source, QString(), false, QString());
        // A cast is considered only if the data set has the source column. The target's
        // description is passed as null when it is unknown, so CastFieldExpression must cope with
        // that.
        if (const TField* dataField = sourceData ? sourceData->FindField(source) : nullptr)
            reference = CastFieldExpression(reference, m_tblInfo ? m_tblInfo->Fields.FindByName(target) : nullptr,
                                            dataField);
        sources << reference;
    }
    return LoadTableByQuery(sourceTable, sources.join(u','), targetTable, targets.join(u','), condition, sourceOwner,
                            targetOwner);
}
