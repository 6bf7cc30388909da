/*
 * Compares a table on the server with its description and rebuilds it when they differ.
 * CheckTableStructure decides whether anything has to be done, RunTableRestructure pairs old and
 * new columns by name or leaves that to a dialog, and RestructureTableData moves the old table
 * aside, creates the new one, copies the rows and drops the old. The copy goes by a field map: for
 * each new column the index of an old one, or -1. The steps share one server object with one
 * working table name, which is switched for a while and put back. A copy that loses rows leaves
 * their source in place.
 */
#include "tables/TableRestructure.h"

#include "common/MessageBox.h"
#include "common/StruErrRequest.h"
#include "configbase/TblInfoBase.h"
#include "database/CallRestrCond.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "tables/XTable.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {

const QString kRestructRefused = QStringLiteral("Отказ от изменения структуры");

// Runs an action with the server object's working table name switched,
// the name put back also when it raises.
template <class F>
auto UnderTableName(TServerStoredObject& server, const QString& name, F action)
{
    // The result of the action is ready before the guard puts the name back, and calls may be
    // nested, since each one keeps the name it found.
    const QString own = server.WorkTableName;
    const auto restore = qScopeGuard([&server, own] { server.WorkTableName = own; });
    server.WorkTableName = name;
    return action();
}

TServerStoredObject& ServerOf(TXTable& table)
{
    TServerStoredObject* server = table.Server();
    if (!server)
        throw Exception(QStringLiteral("Для таблицы ") + table.TableName + QStringLiteral(" не задан сервер БД"));
    return *server;
}

bool IsAutoIncrementField(const TTblField& field) { return field.FieldType == 0 && field.SubType == 15; }

}  // namespace

// ---------------------------------------------------------------- pairing

bool TTblRestruct::Prepare(TXTable& table, int tempAnswer)
{
    // Fills both column lists and pairs them by name. IDYES takes the leftover temporary table as
    // the source, another answer the table itself. A source that is not in the catalogue is no
    // failure: SourceTable and SourceFields stay empty and the new columns are unpaired. False
    // means that the server could not list tables or columns.
    TServerStoredObject& server = ServerOf(table);
    const TTblInfoBase* info = table.GetTblInfo();
    DestFields.clear();
    SourceFields.clear();
    SourceTable.clear();
    for (int i = 0; i < info->Fields.Count(); ++i)
        DestFields << info->Fields.GetItem(i)->FieldName.trimmed();
    QStringList tables;
    if (!server.GetTableList(&tables))
        return false;
    const QString wanted = server.GetObjectCatalogName(QString(), tempAnswer == IDYES ? okTempTable : okTable);
    for (const QString& name : tables)
        if (name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            SourceTable = name.trimmed();
    if (!SourceTable.isEmpty() &&
        !UnderTableName(server, SourceTable, [&] { return server.GetColumnList(SourceFields); }))
        return false;
    for (QString& column : SourceFields)
        column = column.trimmed();
    MapByName();
    return true;
}

// Gives each new column the old column of the same name, letter case aside, or none. With old
// columns A, B, a and the one new column A, FieldMap becomes {2} and SourceUsage {0, 0, 1}.
void TTblRestruct::MapByName()
{
    ClearMap();
    // The last column of the name, as the dialog pairs them.
    for (qsizetype d = 0; d < DestFields.size(); ++d)
        for (qsizetype s = SourceFields.size() - 1; s >= 0; --s)
            if (DestFields[d].compare(SourceFields[s], Qt::CaseInsensitive) == 0) {
                FieldMap[size_t(d)] = int(s);
                ++SourceUsage[size_t(s)];
                break;
            }
}

// Both arrays follow the sizes of the field lists, so they must be sized again after a list
// changes. FieldMap holds an index into SourceFields, or -1, for each new column; SourceUsage
// counts the new columns that take each old one and must change together with the map.
void TTblRestruct::ClearMap()
{
    FieldMap.assign(size_t(DestFields.size()), -1);
    SourceUsage.assign(size_t(SourceFields.size()), 0);
}

int TTblRestruct::UsedSourceCount() const
{
    int count = 0;
    for (int uses : SourceUsage)
        count += uses > 0 ? 1 : 0;
    return count;
}

void TTblRestruct::Unpair(int dest)
{
    if (dest < 0 || size_t(dest) >= FieldMap.size())
        return;
    int& source = FieldMap[size_t(dest)];
    if (source >= 0 && size_t(source) < SourceUsage.size())
        --SourceUsage[size_t(source)];
    source = -1;
}

// Works as a switch: pairing column 2 with source 5 a second time takes the pair apart. A former
// pair is released first, so that its usage count stays right, and one source may serve several
// columns.
void TTblRestruct::Pair(int dest, int source)
{
    if (dest < 0 || size_t(dest) >= FieldMap.size() || source < 0 || size_t(source) >= SourceUsage.size())
        return;
    const int previous = FieldMap[size_t(dest)];
    Unpair(dest);
    if (previous == source)
        return;
    FieldMap[size_t(dest)] = source;
    ++SourceUsage[size_t(source)];
}

QStringList TTblRestruct::TableNames(TXTable& table)
{
    QStringList tables;
    if (!ServerOf(table).GetTableList(&tables))
        tables.clear();
    return tables;
}

QString TTblRestruct::WantedName(TXTable& table, int mode)
{
    return ServerOf(table).GetObjectCatalogName(QString(), mode == IDYES ? okTempTable : okTable).trimmed();
}

// The map is cleared before the read as well as after it: if reading raises, no index is left
// pointing into the emptied field list, and the second call sizes the usage counts for the new
// columns. No pairs are made here; that takes a later mapping call.
void TTblRestruct::ReadSource(TXTable& table, const QString& oldName)
{
    TServerStoredObject& server = ServerOf(table);
    SourceTable = oldName.trimmed();
    SourceFields.clear();
    ClearMap();
    QStringList columns;
    const bool read = UnderTableName(server, SourceTable, [&] { return server.GetColumnList(columns); });
    for (const QString& column : columns)
        SourceFields << column.trimmed();
    ClearMap();
    if (!read)
        throw Exception(QStringLiteral("Не удалось прочитать список полей таблицы ") + SourceTable);
}

// Names are paired in a full first pass, so that an alias cannot take an old column that another
// new column has by name. New KOD and NAME, old kod and TITLE, with TITLE as the alias of NAME:
// the first pass gives {0, -1}, the second {0, 1}.
void TTblRestruct::MapByNameThenAlias(const QStringList& destAliases)
{
    FieldMap.assign(size_t(DestFields.size()), -1);
    SourceUsage.assign(size_t(SourceFields.size()), 0);
    // Searches from the end, so the last of several equal names is found; unusedOnly leaves out
    // columns that are already taken.
    auto lastSource = [this](const QString& name, bool unusedOnly) {
        for (qsizetype s = SourceFields.size() - 1; s >= 0; --s)
            if ((!unusedOnly || SourceUsage[size_t(s)] == 0) &&
                SourceFields[s].compare(name, Qt::CaseInsensitive) == 0)
                return int(s);
        return -1;
    };
    for (qsizetype d = DestFields.size() - 1; d >= 0; --d) {
        const int s = lastSource(DestFields[d], false);
        if (s >= 0) {
            FieldMap[size_t(d)] = s;
            ++SourceUsage[size_t(s)];
        }
    }
    for (qsizetype d = DestFields.size() - 1; d >= 0; --d) {
        if (MappedCount() >= DestFields.size() || MappedCount() >= SourceFields.size())
            break;
        if (FieldMap[size_t(d)] >= 0 || d >= destAliases.size())
            continue;
        const int s = lastSource(destAliases[d], true);
        if (s >= 0) {
            FieldMap[size_t(d)] = s;
            ++SourceUsage[size_t(s)];
        }
    }
}

int TTblRestruct::MappedCount() const
{
    int count = 0;
    for (int s : FieldMap)
        count += s >= 0 ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------- the check

bool CheckTableStructure(TXTable& table, TCallRestrCond* options)
{
    // True after a creation or a rebuild, false when the structure was left as it is. A caller
    // with options gets a refusal as an exception. Without options no comparison is made, and the
    // dialog is asked for at once.
    TServerStoredObject* server = table.Server();
    if (!server)
        return false;
    const int answer = server->CheckTempTable(options);
    if (answer == IDCANCEL) {
        if (options)
            throw Exception(kRestructRefused);
        return false;
    }
    server->FlushSchemaCache();
    const TTblInfoBase* info = table.GetTblInfo();
    bool dialog = true;
    if (options) {
        const QString physical = table.GetPhysicalName().trimmed();
        // Creation is offered only for an answer of 0 about the temporary table; the description
        // must allow it by AutoCreate, and the user must agree.
        if (answer == 0 && !server->ObjectExists(server->GetTableName(), okTable)) {
            if (!info->AutoCreate)
                return false;
            if (!options->CrQuestion)
                throw EXTableError(info->Alias, QStringLiteral("Таблица ") + physical + QStringLiteral(" не найдена."));
            if (ShowMessageBox(QStringLiteral("Таблица ") + physical + QStringLiteral(" не найдена. Создать таблицу?"),
                               QStringLiteral("Мастер таблиц"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                throw EXTableError(info->Alias, QStringLiteral("Отказ от создания"));
            server->CreateTable(true, true, true, 1);
            return true;
        }
        // With All set, or with rows to be taken from the temporary table, the rebuild goes on
        // without a comparison, and GetFormMode decides between dialog and automatic run.
        if (options->All || answer == IDYES) {
            dialog = TCallRestrCond::GetFormMode(*options) == 0;
        } else {
            QStringList differences;
            dialog = server->CompareStructure(&differences, *options, info->ServerType != skOracle);
            if (differences.isEmpty()) {
                if (options->RecreateTriggers)
                    server->CreateTriggers(true);
                // The structure is right and the answer about the temporary table was No, so that
                // table is dropped under its own name, without touching the main one.
                if (answer == IDNO)
                    UnderTableName(*server, server->GetObjectSqlName(QString(), okTempTable), [server] {
                        server->SetModes(4);
                        return server->DropTable(false);
                    });
                return false;
            }
            if (options->Message) {
                TStruErrQuestion question;
                question.Caption = QStringLiteral("Ошибка открытия таблицы '%1'").arg(info->Alias);
                question.Differences = differences;
                if (!AskTableStructureChange(question))
                    throw Exception(kRestructRefused);
            }
        }
    }
    if (!RunTableRestructure(table, options, !dialog, false, answer) && options)
        throw Exception(kRestructRefused);
    return true;
}

bool RunTableRestructure(TXTable& table, TCallRestrCond* options, bool automatic, bool versionWarning,
                         int tempAnswer)
{
    TServerStoredObject& server = ServerOf(table);
    // The automatic way wants a place for each old column: CheckAllSourceFieldsUsed raises when
    // one is left over, so that no column's data is dropped unasked.
    if (automatic) {
        TTblRestruct restruct;
        if (!restruct.Prepare(table, tempAnswer))
            return false;
        {
            TLocal_RestoreFromInit guard(&server);
            CheckAllSourceFieldsUsed(restruct.SourceFields, restruct.SourceUsage, false);
            RestructureTableData(table, options, restruct.DestFields, restruct.SourceFields, restruct.SourceTable,
                                 restruct.FieldMap, true, tempAnswer, false);
        }
        server.FlushSchemaCache();
        return true;
    }
    // The dialog is a registered service, and a program may run without one; then the table stays
    // unchanged and the caller gets an exception.
    ITableRestructDialog* dialog = TService<ITableRestructDialog>::Find();
    if (!dialog)
        throw Exception(QStringLiteral("Диалог изменения структуры таблицы в этой программе недоступен.\n"
                                       "Структура таблицы ") +
                        table.GetPhysicalName().trimmed() + QStringLiteral(" не изменена."));
    const bool ok = dialog->Run(table, versionWarning, tempAnswer);
    server.FlushSchemaCache();
    return ok;
}

// Compares the number of old columns in use with the number there are: 4 of 5 raises at once, or
// with ask only when the user does not confirm; the preset button is the second one, No. Missing
// usage entries count as unused, and an empty source passes.
void CheckAllSourceFieldsUsed(const QStringList& sourceFields, const std::vector<int>& usage, bool ask)
{
    qsizetype used = 0;
    for (qsizetype i = 0; i < sourceFields.size(); ++i)
        if (size_t(i) < usage.size() && usage[size_t(i)] != 0)
            ++used;
    if (used >= sourceFields.size())
        return;
    if (!ask)
        throw Exception(QStringLiteral("Не все поля отмечены"));
    if (ShowMessageBox(QStringLiteral("Не все поля в исходной таблице отмечены.\nИзменение структуры может привести\nк "
                                      "потере данных.\nНачать реструктуризацию?"),
                       QString(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
        throw Exception(QStringLiteral("Отказ от изменений"));
}

void ResetTableServerObject(TXTable& table)
{
    if (TServerStoredObject* server = table.Server()) {
        server->HoldModes = false;
        server->RestoreFromInit();
    }
}

// ---------------------------------------------------------------- the rebuild

namespace {

// Where the rows are when the rebuild stopped after the table was moved.
QString RowsKeptText(const QString& source)
{
    return QStringLiteral("\nДанные таблицы сохранены во временной таблице ") + source + u'.';
}

// The old table back under its name gets what the rebuild would have given
// it: key and indexes, the auto-increment generator and trigger, the
// history and catalogue triggers. Server errors are silent here; answers
// what could not be made.
QStringList RestoreTableObjects(TServerStoredObject& server, const TTblInfoBase& info)
{
    // Each object is tried on its own, so an ordinary failure does not keep the others from being
    // made; the names of those that failed go back to the caller for its message. EAbort is let
    // through and ends the work.
    QStringList missing;
    auto attempt = [&](const QString& what, const std::function<bool()>& make) {
        bool made = false;
        try {
            // Silent, and a failed statement is a failure, not a skip.
            server.SetModes(0x04 | 0x20);
            made = make();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            made = false;
        }
        if (!made)
            missing << what;
    };
    // The primary index is made whatever IndexCreation says; the others need a value of 1 or 2, as
    // in the rebuild itself.
    const bool allIndexes = info.IndexCreation == 1 || info.IndexCreation == 2;
    for (const auto& index : info.Indexes)
        if (index->Primary || allIndexes)
            attempt(QStringLiteral("индекс ") + index->IndexName.trimmed(),
                    [&] { return server.CreateIndex(index.get(), false); });
    if (!server.BuildAutoIncTriggerSql(QString()).isEmpty())
        attempt(QStringLiteral("триггер ") + server.GetObjectCatalogName(QString(), okAutoIncTrigger), [&] {
            // The failed create dropped the generator it had made anew.
            if (!server.ObjectExists(server.GetObjectCatalogName(QString(), okTableGenerator), okSequence)) {
                if (!server.RecreateGenerator(1, QString()))
                    return false;
                server.SyncGenerator(0, QString());
            }
            return server.CreateAutoIncTrigger(QString());
        });
    attempt(QStringLiteral("триггер ") + server.GetObjectCatalogName(QString(), okUpdateTrigger),
            [&] { return server.CreateUpdateTrigger(); });
    attempt(QStringLiteral("триггер ") + server.GetObjectCatalogName(QString(), okDeleteTrigger),
            [&] { return server.CreateDeleteTrigger(); });
    for (const auto& trigger : info.Triggers)
        attempt(QStringLiteral("триггер ") + trigger->TriggerName.trimmed(),
                [&] { return server.CreateTrigger(*trigger, false); });
    return missing;
}

// The new table could not be made: the moved table goes back under its
// name with its indexes and triggers; when it cannot, or the source was a
// leftover, the error says where the rows are.
[[noreturn]] void RaiseNotCreated(TServerStoredObject& server, const QString& table, const QString& source,
                                  bool movedAside, const QString& cause)
{
    QString text = QStringLiteral("Не удалось создать таблицу ") + table + u'.';
    if (!cause.isEmpty())
        text += u'\n' + cause;
    bool restored = false;
    if (movedAside) {
        try {
            // A half-made new table would hold the name, so it is dropped before the old one is
            // renamed back.
            server.SetModes(4);
            server.ExecSql(server.BuildDropTableSql(QString()));
            restored = UnderTableName(server, source, [&] {
                server.SetModes(4);
                return server.RenameTable(table);
            });
            // The rename counts only when the catalogue bears it out: the old name is there and
            // the temporary one is gone.
            restored = restored && server.TableExists(table) && !server.TableExists(source);
        } catch (const std::exception&) {
            restored = false;
        }
    }
    if (!restored)
        throw Exception(text + RowsKeptText(source));
    text += QStringLiteral("\nПрежняя таблица восстановлена.");
    if (const TTblInfoBase* info = server.TblInfo()) {
        const QStringList missing = RestoreTableObjects(server, *info);
        if (!missing.isEmpty())
            text += QStringLiteral("\nНе удалось создать заново: ") + missing.join(QStringLiteral(", ")) + u'.';
    }
    throw Exception(text);
}

}  // namespace

void RestructureTableData(TXTable& table, TCallRestrCond* options, const QStringList& destFields,
                          const QStringList& sourceFields, QString sourceName, const std::vector<int>& fieldMap,
                          bool moveData, int tempAnswer, bool interactive)
{
    // The steps depend on their order: count and check the old rows, strip and move the old table,
    // create the new one, compare it, make unique indexes, copy, count again, drop the source,
    // then defaults, other indexes and triggers.
    TServerStoredObject& server = ServerOf(table);
    TLocal_RestoreFromInit guard(&server);
    const TTblInfoBase* info = table.GetTblInfo();
    const QString oldName = server.GetTableName();
    const int sourceRows = sourceName.isEmpty() ? -1 : server.GetRecordCount(sourceName);

    auto mapped = [&](qsizetype d) { return size_t(d) < fieldMap.size() ? fieldMap[size_t(d)] : -1; };
    // Rows without a value for a required new column could not be stored, so this is refused while
    // the old table is still whole. An empty source passes, as there are no rows to fail.
    if (moveData && sourceRows > 0)
        for (qsizetype d = 0; d < destFields.size(); ++d) {
            if (mapped(d) >= 0)
                continue;
            const TTblField* field = info->Fields.FindByName(destFields[d]);
            if (field && field->NotNull && !field->HasDefault && !IsAutoIncrementField(*field))
                throw Exception(QStringLiteral("Для поля ") + field->FieldName +
                                QStringLiteral(" указано, что оно не может быть пустым, оно не имеет значения по "
                                               "умолчанию и не является автоинкрементным. Перенос данных не может быть "
                                               "произведен. Уберите признак непустого поля, либо укажите значение по "
                                               "умолчанию, либо сделайте его автоинкрементным."));
        }
    table.Close();

    bool movedAside = false;
    if (!sourceName.isEmpty()) {
        // The source loses its indexes and triggers here, before either case below; this is why
        // putting an old table back also takes RestoreTableObjects.
        UnderTableName(server, sourceName, [&] {
            server.DropAllIndexes(true);
            return server.DropAllTriggers(true);
        });
        // The rows are in the leftover temporary table, so the present table is dropped and the
        // source stays where it is; movedAside remains false, and a later failure will not try a
        // rename.
        if (tempAnswer == IDYES) {
            server.SetModes(4);
            server.DropTable(false);
        } else if (server.TableExists(QString())) {
            // From here on the source has the name under which the old table was put aside, and
            // copy, messages and final drop go by it.
            sourceName = server.RestructureTable(options, tempAnswer);
            movedAside = true;
        }
    }

    // Columns that take nothing from the old table are noted before the create; their defaults are
    // applied after the copy.
    server.DeferredDefaultFields.clear();
    if (moveData)
        for (qsizetype d = 0; d < destFields.size(); ++d)
            if (mapped(d) < 0)
                server.DeferredDefaultFields << destFields[d];

    bool created = false;
    server.LastFailureCause.clear();
    try {
        server.SetModes(1);
        created = server.CreateTable(false, true, false, 1);
    } catch (const EAbort&) {
        // A cancelled create also has to bring the moved table back; without a source there is
        // nothing to bring back, and the exception goes on as it is.
        if (!sourceName.isEmpty())
            RaiseNotCreated(server, oldName, sourceName, movedAside, QString());
        throw;
    } catch (const std::exception& e) {
        if (!sourceName.isEmpty())
            RaiseNotCreated(server, oldName, sourceName, movedAside, WithEngineCause(e, QString::fromUtf8(e.what())));
        throw;
    }
    if (!created) {
        // Refused without a question: the engine's cause is told all the same.
        if (!sourceName.isEmpty())
            RaiseNotCreated(server, oldName, sourceName, movedAside, server.LastFailureCause);
        return;
    }

    const bool reportShown = (options && options->Result) || interactive;
    const bool withIndexes = info->IndexCreation == 1 || info->IndexCreation == 2;
    std::vector<const TTblIndex*> madeBeforeCopy;
    QString report;
    if (moveData) {
        try {
            TCallRestrCond fresh;
            QStringList differences;
            // The new table must match its description before rows go in; any difference raises
            // while the source still has them.
            server.CompareStructure(&differences, fresh, info->ServerType != skOracle);
            if (!differences.isEmpty())
                throw Exception(differences.join(u'\n'));
            if (!sourceName.isEmpty() && sourceRows != 0) {
                // A unique index stands before the rows come: the engine
                // refuses rows it does not take while the old table still
                // holds them, instead of refusing the index after the old
                // table has gone.
                for (int i = 0; withIndexes && i < info->Indexes.Count(); ++i) {
                    const TTblIndex* index = info->Indexes.GetItem(i);
                    if (index->Primary || !index->Unique)
                        continue;
                    server.LastFailureCause.clear();
                    if (!server.CreateIndex(index, false))
                        throw Exception(QStringLiteral("Ошибка создания индекса ") + index->IndexName.trimmed() +
                                        (server.LastFailureCause.isEmpty() ? QString()
                                                                           : QStringLiteral(": ") +
                                                                                 server.LastFailureCause));
                    madeBeforeCopy.push_back(index);
                }
                // The old rows are read through a data set over the table
                // moved aside; on one database the copy is a single query.
                TTblInfo sourceInfo;
                server.ReadTableInfo(sourceInfo, sourceName, false);
                sourceInfo.TableName = sourceInfo.Alias = sourceName;
                sourceInfo.DbAlias = info->DbAlias;
                sourceInfo.ServerType = info->ServerType;
                TXTable work;
                work.SetTblInfo(&sourceInfo);
                work.SetDatabaseByName(table.GetDatabaseName());
                // The old table lost its indexes above, so a primary key cannot be asked of it.
                work.SetPrimaryKeyRequired(false);
                // One entry for each new column: the old column's position, or -1 when it is
                // unpaired or the position lies beyond the old list.
                QList<int> sourceIndex;
                for (qsizetype d = 0; d < destFields.size(); ++d)
                    sourceIndex << (mapped(d) < sourceFields.size() ? mapped(d) : -1);
                qint64 generator = 0;
                report = table.CopyDataFrom(&work, destFields, sourceFields, sourceIndex, generator, false, false,
                                            !reportShown, false, QString(), false, false);
                // The copied rows can bring their own key values, so the generator is synchronised
                // after them.
                if (!server.GetAutoIncFieldName().isEmpty())
                    server.SyncGenerator(0, QString());
            } else {
                report = QStringLiteral("Структура таблицы успешно изменена.\n\nСкопировано записей:  %1\nНарушений "
                                        "уникальности первичного ключа:  %2")
                             .arg(0)
                             .arg(0);
            }
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // At this stage the old table is not renamed back; the source stays under its
            // temporary name, and the text says so.
            QString text = QStringLiteral("Не удалось загрузить данные в таблицу ") + oldName + u'\n' +
                           QString::fromUtf8(e.what());
            if (!sourceName.isEmpty())
                text += RowsKeptText(sourceName);
            throw Exception(text);
        }
    }

    // The source goes only when the new table holds every one of its rows.
    const int newRows = server.GetRecordCount();
    // With 120 old rows and 118 new ones the source is kept and a warning shown. When data is
    // moved from a source, a negative old count is not taken as complete either. Without moveData
    // there is nothing to compare, and the source is dropped too.
    const bool allCarried = !moveData || sourceName.isEmpty() || sourceRows == 0 ||
                            (sourceRows > 0 && newRows == sourceRows);
    if (!allCarried) {
        ShowMessageBox(QStringLiteral("При переносе данных возникли ошибки. Временная таблица с данными сохранена"),
                       QString(), MB_OK);
        report.clear();
    } else if (!sourceName.isEmpty()) {
        UnderTableName(server, sourceName, [&] { return server.DropTable(false); });
    }

    if (!server.DeferredDefaultFields.isEmpty()) {
        server.SetModes(4);
        server.ApplyDeferredDefaults();
        server.DeferredDefaultFields.clear();
    }
    // The other indexes after the rows, up to one the engine refuses (which
    // may be skipped).
    server.SetModes(0x10);
    for (int i = 0; withIndexes && i < info->Indexes.Count(); ++i) {
        const TTblIndex* index = info->Indexes.GetItem(i);
        // The primary index is not made in this loop, and the unique ones made before the copy are
        // already there.
        if (index->Primary || std::find(madeBeforeCopy.begin(), madeBeforeCopy.end(), index) != madeBeforeCopy.end())
            continue;
        if (!server.CreateIndex(index, false))
            break;
    }
    // The triggers come after the copy, so that loading the old rows does not fire them.
    server.CreateUpdateTrigger();
    server.CreateDeleteTrigger();
    server.CreateTriggers(true);
    server.FlushSchemaCache();
    if (reportShown && !report.isEmpty())
        ShowMessageBox(report, QString(), MB_OK);
}
