// Rows of any data set moved into the table of a table data set: by one
// INSERT ... SELECT on the server when nothing needs the client, else by one
// INSERT per source row, else row by row through the data set (or, for a
// dBase table, straight into its file).
#include "tables/XTable.h"

#include "common/DbmsKind.h"
#include "common/SqlMacro.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "database/DbfTable.h"
#include "database/Transaction.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "tables/DataSetTools.h"
#include "tables/TblFieldTypes.h"
#include "tables/TblLoad.h"

#include <QDir>
#include <QScopeGuard>

#include <memory>

namespace {

// Takes either the error's kind or its text, in any letter case, as proof. The row loads count
// such a row as a violation and go on; another database error ends them.
bool IsKeyViolation(const EDatabaseError& error)
{
    return error.Kind() == TDbErrorKind::KeyViolation ||
           LowerText(QString::fromUtf8(error.what())).contains(QLatin1String("key violation"));
}

// Splits a "target=source" pair. The target comes back trimmed but the source does not, so callers
// trim it before looking a field up.
QString SplitTarget(const QString& pair, QString& source)
{
    QString target;
    SplitNameValue(pair, target, source);
    return target.trimmed();
}

bool IsLobSubType(const TTblField& field)
{
    // The two subtypes are taken as LOBs for Oracle tables only; both callers check the server
    // type before asking.
    return field.FieldType == 4 && (field.SubType == 133 || field.SubType == 134);
}

QString DatabaseOwner(const QString& databaseName)
{
    TQuery query;
    query.DatabaseName = databaseName;
    // The cast to char(255) pads the name with blanks, hence the trim below. The statement is SQL
    // Server's own, and MoveData runs it only for that kind of database.
    query.SetSQL(QStringLiteral("select cast(DB_Name() as char(255))"));
    query.Open();
    return query.Fields(0)->AsString().trimmed();
}

// The first numeric field whose key the key allocator gives.
const TTblField* FindKeyAllocatorField(const TTblInfoBase& info)
{
    for (int i = 0; i < info.Fields.Count(); ++i)
        if (const TTblField* field = info.Fields.GetItem(i); field->FieldType == 0 && field->SubType == 17)
            return field;
    return nullptr;
}

void ShowLoadStatus(TServerStoredObject* server, int copied, int violations, int step)
{
    // With a step of 10 the text is renewed at 10, 20 and 30 copied rows. While the count stands
    // still at such a multiple, 0 included, each further violation is shown as well.
    if (copied % step == 0)
        server->UpdateProgress(QString(), QStringLiteral("Загружено ") + QString::number(copied) +
                                              QStringLiteral(", ошибок ") + QString::number(violations));
}

// A row the engine refused ends the transfer: the table is named before the
// cause, the engine's entries kept.
EServerError TransferError(const QString& table, const std::exception& error)
{
    return EServerError(EngineFailureText(QStringLiteral("Ошибка при переносе данных в таблицу ") + table, error),
                        QString(), -1, &error);
}

}  // namespace

bool TXTable::SetExplicitKeyValues(bool flag)
{
    // The server is called only on a real change and only for a table with an auto-increment
    // field. The flag is stored after the call, so a server error leaves it at its old value, and
    // clean-up code can rely on it to know what was really switched.
    if (flag != ExplicitKeyValues && !GetAutoIncField().isEmpty()) {
        if (flag)
            m_server->DisableAutoInc();
        else
            m_server->EnableAutoInc();
    }
    ExplicitKeyValues = flag;
    return flag;
}

// The flag chooses which side of each pair is looked up in this table's description. MoveData asks
// the source table with false and the target with true, since either side can rule out the single
// statement.
bool TXTable::HasOracleLob(const QStringList& pairs, bool byTargetNames) const
{
    const TTblInfoBase* info = &m_tblInfo;
    if (info->ServerType != skOracle)
        return false;
    for (const QString& pair : pairs) {
        QString source;
        const QString target = SplitTarget(pair, source);
        const TTblField* field = info->Fields.FindByName(byTargetNames ? target : source.trimmed());
        if (field && IsLobSubType(*field))
            return true;
    }
    return false;
}

// Looks at both sides of each pair: the target's converted type and, if a source is given, the
// type of its field. One long field is enough to make LoadRowByRow post through the data set or
// the file instead of sending INSERT statements.
bool TXTable::HasBlobMapping(const TDataSet* source, const QStringList& pairs) const
{
    const TTblInfoBase* info = &m_tblInfo;
    for (const QString& pair : pairs) {
        QString sourceName;
        const QString target = SplitTarget(pair, sourceName);
        sourceName = sourceName.trimmed();
        const TTblField* field = info->Fields.FindByName(target);
        // A target that the table's description does not know is passed over, whatever its source
        // holds.
        if (!field)
            continue;
        const int dataType = m_server->FindTypeConversion(*field).DataType;
        if (dataType == ftMemo || dataType == ftBlob)
            return true;
        if (info->ServerType == skOracle && IsLobSubType(*field))
            return true;
        if (const TField* from = source ? source->FindField(sourceName) : nullptr)
            if (from->DataType() == ftMemo || from->DataType() == ftBlob)
                return true;
    }
    return false;
}

QString TXTable::CopyDataFrom(TDataSet* source, const QStringList& targetNames, const QStringList& sourceNames,
                              const QList<int>& sourceIndex, qint64& generatorValue, bool clearFirst,
                              bool keepGenerator, bool onlyViolations, bool disableTriggers, const QString& condition,
                              bool dataTransfer, bool crossDatabase)
{
    TLocal_RestoreFromInit restore(m_server.get());
    const QString autoInc = GetAutoIncField();
    bool keysCopied = false;
    if (!autoInc.isEmpty()) {
        const qsizetype at = targetNames.indexOf(autoInc);
        // A negative index means that the target field has no source. With the targets ID and NAME
        // and the indexes -1 and 0, an auto-increment ID is not copied, and keysCopied stays
        // false.
        keysCopied = at >= 0 && at < sourceIndex.size() && sourceIndex[at] >= 0;
    }
    if (clearFirst)
        ReleaseServerTable();

    // The engine applies a trigger switched off only once that is committed,
    // and setting a generator commits: both happen before the rows'
    // transaction, and are put back on every way out.
    const bool switchKeys = keysCopied && !ExplicitKeyValues;
    bool triggersOff = false;
    // Undoes only what the flags say was done, so it can run after a failure at any step. If
    // DisableTriggers throws, for instance, triggersOff is still false and the triggers are not
    // touched.
    auto putBack = [&] {
        if (triggersOff) {
            triggersOff = false;
            m_server->EnableAllTriggers();
        }
        if (switchKeys && ExplicitKeyValues)
            SetExplicitKeyValues(false);
    };
    int copied = 0;
    int violations = 0;
    try {
        if (switchKeys)
            SetExplicitKeyValues(true);
        if (disableTriggers) {
            m_server->DisableTriggers(false);
            triggersOff = true;
        }
        // An emptied table numbers from 1 again. Otherwise keepGenerator reads the present value,
        // and if neither applies the caller's generatorValue stands for the SyncGenerator call at
        // the end.
        if (clearFirst && !autoInc.isEmpty()) {
            generatorValue = 1;
            m_server->SetGeneratorValue(1);
        } else if (keepGenerator && !autoInc.isEmpty()) {
            m_server->GetCurrentAutoInc(generatorValue, false);
        }
        // Emptying and loading land together: a failed or cancelled load
        // leaves the old rows.
        TDatabase* database = m_privateDatabase && m_privateDatabase->IsSQLBased() ? m_privateDatabase : nullptr;
        if (database && !database->Connected())
            database->Open();
        TLocXTransaction transaction(database);
        // Emptied on the rows' own connection, inside their transaction: the
        // server object may speak through another one, where the delete
        // would commit by itself and a failed load would lose the old rows.
        if (clearFirst) {
            try {
                if (database)
                    database->Execute(m_server->BuildClearTableSql());
                else
                    m_server->ClearTable();
            } catch (const EDatabaseError& e) {
                throw EServerError(
                    EngineFailureText(QStringLiteral("Ошибка при удалении старых данных таблицы ") + TableName, e),
                    QString(), -1, &e);
            }
        }
        // The false stands for disableTriggers: they are already off if they were to be, and
        // MoveData must not switch them again between the emptying and the commit.
        TransferData(source, targetNames, sourceNames, sourceIndex, copied, violations, false, condition,
                     crossDatabase);
        transaction.Commit();
    } catch (...) {
        // The transaction object has been destroyed by the time this handler runs, so the
        // switching back happens outside it. Failures of the clean-up are swallowed, and the
        // caller gets the first error.
        try {
            putBack();
        } catch (...) {
        }
        // The old rows are back: new keys must go on past them.
        if (clearFirst && !autoInc.isEmpty())
            try {
                m_server->SyncGenerator(0, autoInc);
            } catch (...) {
            }
        throw;
    }
    // After a successful load an error in switching back does reach the caller, unlike in the
    // handler above.
    putBack();

    QString message;
    // With onlyViolations a load without violations returns an empty string, while one with 3
    // violations is still reported.
    if (!onlyViolations || violations != 0) {
        const QString text =
            dataTransfer ? QStringLiteral("Данные успешно перенесены.\n\nСкопировано записей:  %1\nНарушений "
                                          "уникальности первичного ключа:  %2")
                         : QStringLiteral("Структура таблицы успешно изменена.\n\nСкопировано записей:  %1\nНарушений "
                                          "уникальности первичного ключа:  %2");
        // A negative count means that the server moved the rows by one statement without telling
        // how many.
        message = text.arg(copied < 0 ? QStringLiteral("перенос запросом") : QString::number(copied))
                      .arg(violations);
    }
    // Rows that brought their own keys have not moved the generator, so it is brought into line
    // after the load.
    if (keysCopied)
        m_server->SyncGenerator(generatorValue, autoInc);
    return message;
}

void TXTable::TransferData(TDataSet* source, const QStringList& targetNames, const QStringList& sourceNames,
                           const QList<int>& sourceIndex, int& copied, int& violations, bool disableTriggers,
                           const QString& condition, bool crossDatabase)
{
    const QString autoInc = GetAutoIncField();
    QStringList pairs;
    bool explicitKeys = false;
    // Turns the index list into "target=source" pairs. Targets A, B, C with the indexes 1, -1, 0
    // over the sources X, Y give "A=Y" and "C=X"; B has no source and is left out, as is an index
    // past the end of the source names.
    for (qsizetype i = 0; i < targetNames.size() && i < sourceIndex.size(); ++i) {
        const int at = sourceIndex[i];
        if (at < 0 || at >= sourceNames.size())
            continue;
        pairs << targetNames[i] + u'=' + sourceNames[at];
        // Set only if explicit keys are not on yet. When CopyDataFrom has already switched them,
        // they are left on here and it switches them back itself.
        if (!autoInc.isEmpty() && targetNames[i] == autoInc && !ExplicitKeyValues)
            explicitKeys = true;
    }
    if (explicitKeys)
        SetExplicitKeyValues(true);
    try {
        MoveData(source, pairs, copied, violations, disableTriggers, condition, crossDatabase);
    } catch (const EAbort&) {
        if (explicitKeys)
            try {
                SetExplicitKeyValues(false);
            } catch (...) {
            }
        // A cancel becomes an ordinary error with a text and the table's name, because EAbort is
        // commonly caught without a message.
        throw EXTableError(TableName, QStringLiteral("Перенос данных прерван"));
    } catch (...) {
        if (explicitKeys)
            try {
                SetExplicitKeyValues(false);
            } catch (...) {
            }
        throw;
    }
    if (explicitKeys)
        SetExplicitKeyValues(false);
}

void TXTable::MoveData(TDataSet* source, const QStringList& pairs, int& copied, int& violations,
                       bool disableTriggers, const QString& condition, bool crossDatabase)
{
    if (!source)
        throw Exception(QStringLiteral("Не назначен источник для перемещения данных"));
    if (pairs.isEmpty())
        throw Exception(QStringLiteral("Нет полей для перемещения"));
    copied = 0;
    violations = 0;
    const QString databaseName = GetDatabaseName();
    TDatabase* sessionDatabase = TSession::Default().FindDatabase(databaseName);

    QString sourceTable;
    bool sourceLob = false;
    QString sourceOwner, targetOwner;
    auto* sourceTable_ = dynamic_cast<TXTable*>(source);
    // An empty sourceTable is what rules out the single statement below. A whole-table source
    // gives its name only within the same database, while a TXTable may also do so across
    // databases when the caller allows it.
    if (auto* whole = dynamic_cast<TLoadSourceTable*>(source); whole && whole->DatabaseName == databaseName)
        sourceTable = whole->TableName();
    if (sourceTable_) {
        if (crossDatabase || sourceTable_->GetDatabaseName() == databaseName) {
            sourceTable = sourceTable_->WorkingTblInfo().TableName;
            sourceLob = sourceTable_->HasOracleLob(pairs, false);
            if (GetAliasDbmsName(sourceTable_->GetDatabaseName()) == QLatin1String("MSSQL")) {
                sourceOwner = DatabaseOwner(sourceTable_->GetDatabaseName());
                targetOwner = DatabaseOwner(databaseName);
            }
        }
    }

    if (disableTriggers)
        m_server->DisableTriggers(false);
    // The guard serves the error path and swallows its own failures. On the normal path it is
    // dismissed and the triggers are switched on by a plain call at the end, so that a failure
    // there is reported.
    auto triggersBack = qScopeGuard([&] {
        if (disableTriggers)
            try {
                m_server->EnableAllTriggers();
            } catch (...) {
            }
    });
    // The single statement needs both tables by name, a known session database, no Oracle LOB on
    // either side and a closed source. An open source is read through its own rows.
    if (!sourceLob && !m_tblInfo.TableName.isEmpty() && !databaseName.isEmpty() && !HasOracleLob(pairs, true) &&
        !sourceTable.isEmpty() && sessionDatabase && !source->Active()) {
        // Minus one stands for "number unknown". It is set in InsertedRows before the call and
        // stays the result if the server does not put a count there.
        copied = -1;
        violations = 0;
        m_server->InsertedRows = -1;
        // A query the server refused has moved nothing: that is no success,
        // and the engine's cause (a key the rows violate) is told with it.
        m_server->LastFailureCause.clear();
        if (!m_server->LoadTableFromDataSet(sourceTable, m_tblInfo.TableName, pairs, source, condition, sourceOwner,
                                            targetOwner)) {
            const QString cause = m_server->LastFailureCause;
            throw Exception(QStringLiteral("Строки таблицы ") + sourceTable + QStringLiteral(" не перенесены.") +
                            (cause.isEmpty() ? QString() : u'\n' + cause));
        }
        copied = m_server->InsertedRows;
    } else {
        LoadRowByRow(source, pairs, copied, violations, condition);
    }
    triggersBack.dismiss();
    if (disableTriggers)
        m_server->EnableAllTriggers();
}

void TXTable::LoadRowByRow(TDataSet* source, const QStringList& pairs, int& copied, int& violations,
                           const QString& condition)
{
    TLocal_RestoreFromInit restore(m_server.get());
    const bool sourceWasOpen = source->Active();
    const bool targetWasOpen = Active();
    auto* xsource = dynamic_cast<TXTable*>(source);
    const bool reread = xsource && !xsource->DeferredFields.isEmpty();
    const int step = m_database && m_database->IsSQLBased() ? 10 : 100;
    bool sourceEmpty = false;

    // Both ways out run this. It brings the source back to the open or closed state it came in,
    // drops the extra filter set for this load and closes the target if it was opened here.
    auto restoreStates = [&] {
        if (sourceWasOpen && !source->Active())
            source->Open();
        else if (!sourceWasOpen && source->Active())
            source->Close();
        if (xsource && !condition.isEmpty())
            xsource->SetExtraFilter(QString());
        if (!targetWasOpen && Active())
            Close();
    };

    // The count of the rows and the user's cancel go through the progress
    // box. When no run of this operation has one open, the load opens its
    // own, whatever the progress mode: the data set's is no box, which left
    // the user without count and cancel.
    const bool ownBox = !m_server->ProgressBox();
    const int progressMode = m_server->ProgressMode;
    auto closeOwnBox = [&] {
        if (!ownBox)
            return;
        // The mode is changed just around the ShowProgress call and put back at once, so that the
        // rest of the load runs under the caller's mode.
        m_server->ProgressMode = 0x100;
        m_server->ShowProgress(false);
        m_server->ProgressMode = progressMode;
    };
    try {
        if (ownBox) {
            m_server->ProgressMode = 0x100;
            m_server->ShowProgress(true, true);
            m_server->ProgressMode = progressMode;
        }
        m_server->UpdateProgress(QStringLiteral("Загрузка данных в таблицу '") + m_tblInfo.TableName +
                                     QStringLiteral("' построчно"),
                                 QString());
        TLocal_DisableControls sourceControls(source);
        TLocal_DisableControls targetControls(this);
        TWaitCursor cursor;

        if (xsource) {
            if (!condition.isEmpty())
                xsource->SetExtraFilter(condition);
            xsource->SetPrimaryKeyRequired(false);
        }
        source->Open();
        // At the beginning and at the end at once means that there are no records. The target then
        // needs no requery after the load.
        sourceEmpty = source->Bof() && source->Eof();
        source->CheckBrowseMode();
        source->First();

        QStringList targets;
        for (const QString& pair : pairs) {
            QString unused;
            targets << SplitTarget(pair, unused);
        }
        const bool blobs = HasBlobMapping(source, pairs);
        const int serverType = m_tblInfo.ServerType;
        // dBase tables and long fields go row by row through the data set or the file. The rest
        // get INSERT statements, unless the table has an allocator key that is not among the
        // targets: such a statement would carry no value for it.
        bool byRows = serverType == skDBase || serverType == skDBase2 || blobs;
        if (!byRows)
            if (const TTblField* keyField = FindKeyAllocatorField(m_tblInfo))
                byRows = !targets.contains(keyField->FieldName, Qt::CaseInsensitive);

        if (!byRows) {
            // On the data set's own connection, where the emptying ran.
            TQuery query;
            query.DatabaseName = m_privateDatabase ? m_privateDatabase->DatabaseName : GetDatabaseName();
            // The statement is built again only when the row's empty
            // columns differ from the row before; otherwise its values are
            // bound anew.
            QStringList sourceNames;
            std::vector<const TField*> sourceFields;
            for (const QString& pair : pairs) {
                QString name;
                SplitTarget(pair, name);
                sourceNames << name.trimmed();
                sourceFields.push_back(source->FindField(name.trimmed()));
            }
            // Example: the rows (1, 'a'), (2, 'b') and (3, null) build the statement at the first
            // row, bind new values at the second and build again at the third, where one column is
            // empty. A source name that finds no field counts as empty throughout.
            std::vector<bool> filled(sourceFields.size()), lastFilled;
            std::vector<std::pair<TParam*, const TField*>> bound;
            bool built = false;
            while (!source->Eof() && !m_server->Cancelled) {
                if (reread)
                    xsource->RefreshRecord(false, false, false, true);
                for (size_t i = 0; i < sourceFields.size(); ++i)
                    filled[i] = sourceFields[i] && !sourceFields[i]->IsNull();
                if (!built || filled != lastFilled) {
                    BuildCopyInsertSQL(*source, pairs, &query);
                    // The pointers belong to the parameters of the statement just replaced, so
                    // they are looked up anew after each build. The row that caused the build is
                    // not bound here: BuildCopyInsertSQL has to leave its values in the query.
                    bound.clear();
                    for (size_t i = 0; i < sourceFields.size(); ++i)
                        if (filled[i])
                            if (TParam* param = query.Params().FindParam(sourceNames[qsizetype(i)]))
                                bound.emplace_back(param, sourceFields[i]);
                    lastFilled = filled;
                    built = true;
                } else {
                    for (const auto& [param, from] : bound)
                        param->SetTyped(from->DataType(), from->Value());
                }
                try {
                    query.ExecSQL();
                    ++copied;
                } catch (const EDatabaseError& e) {
                    if (!IsKeyViolation(e))
                        throw TransferError(TableName, e);
                    // A duplicate key costs only this row: it is counted, and the loop moves on to
                    // the next one.
                    ++violations;
                }
                source->Next();
                ShowLoadStatus(m_server.get(), copied, violations, step);
            }
        } else {
            Open();
            TLocal_Change_Bool checks(&InRecordCheck, true);
            CheckBrowseMode();
            source->First();

            // The data set's handlers and procedures are set aside so that they do not run for
            // every row moved. The guard below puts them back on an error as well.
            const QString newRecordProc = NewRecordProc, beforeInsertProc = BeforeInsertPostProc,
                          afterInsertProc = AfterInsertPostProc;
            const auto beforePost = BeforePost;
            const auto afterPost = AfterPost;
            const auto updateError = OnUpdateServerError;
            const bool calcFields = NoCalcFields;
            const bool procedures = ProceduresEnabled;
            NewRecordProc.clear();
            BeforeInsertPostProc.clear();
            AfterInsertPostProc.clear();
            BeforePost = nullptr;
            AfterPost = nullptr;
            NoCalcFields = true;
            ProceduresEnabled = false;
            // A refused row comes back as the error itself, not as a question.
            OnUpdateServerError = [](TXTable*, const std::exception&, int& answer, TUpdateKind) {
                answer = esAnswerNone;
            };
            const auto putBack = qScopeGuard([&] {
                NewRecordProc = newRecordProc;
                BeforeInsertPostProc = beforeInsertProc;
                AfterInsertPostProc = afterInsertProc;
                BeforePost = beforePost;
                AfterPost = afterPost;
                OnUpdateServerError = updateError;
                NoCalcFields = calcFields;
                ProceduresEnabled = procedures;
            });

            std::unique_ptr<TDBFTable> dbf;
            // Only this dBase kind is written straight into its file; skDBase2 also goes row by
            // row, but through the data set.
            if (serverType == skDBase) {
                dbf = std::make_unique<TDBFTable>();
                dbf->Folder = QDir(GetDatabaseName()).absolutePath() + u'/';
                dbf->TableName = m_tblInfo.TableName;
                dbf->OpenTable(true);
            }
            // Tests the saved handler, since BeforePost itself has been cleared by now. A data set
            // that had one is posted with Post, as are long fields outside Oracle and SQL Server;
            // the rest go through PostOrCheck.
            const bool platformPost =
                beforePost || (blobs && serverType != skOracle && serverType != skMssql);

            while (!source->Eof() && !m_server->Cancelled) {
                if (reread)
                    xsource->RefreshRecord(false, false, false, true);
                if (dbf)
                    dbf->Append();
                else
                    Insert();
                for (const QString& pair : pairs) {
                    QString sourceName;
                    const QString target = SplitTarget(pair, sourceName);
                    const TField* from = source->FieldByName(sourceName.trimmed());
                    if (dbf) {
                        dbf->SetFieldValue(target, *from);
                        continue;
                    }
                    TField* to = FieldByName(target);
                    const bool readOnly = to->ReadOnly;
                    // Read-only fields must take the source's value too, so the mark is lifted for
                    // the assignment and put back whether it succeeds or not.
                    to->ReadOnly = false;
                    try {
                        to->SetValue(from->Value());
                    } catch (const std::exception& e) {
                        // A value the column cannot hold refuses the row;
                        // writing something else in its place would lose it.
                        to->ReadOnly = readOnly;
                        // Takes the target out of its insert state before the error leaves. The
                        // throw lies outside the try around the post, so it ends the load and is
                        // not counted as a violation.
                        Cancel();
                        throw EDatabaseError(QStringLiteral("Значение поля '") + target +
                                             QStringLiteral("' не может быть записано:\n") +
                                             QString::fromUtf8(e.what()));
                    }
                    to->ReadOnly = readOnly;
                }
                ++copied;
                try {
                    if (dbf)
                        dbf->Post();
                    else if (platformPost)
                        Post();
                    else
                        PostOrCheck();
                } catch (const EDatabaseError& e) {
                    // A refused post can leave the data set in its insert state; the cancel drops
                    // that record so that the next Insert starts with a new one.
                    if (!dbf && State() != dsBrowse)
                        Cancel();
                    if (!IsKeyViolation(e))
                        throw TransferError(TableName, e);
                    ++violations;
                }
                source->Next();
                ShowLoadStatus(m_server.get(), copied, violations, step);
            }
            if (m_server->ServerKind == skParadox)
                ReleaseServerTable();
            if (dbf)
                dbf->CloseTable();
        }
    } catch (...) {
        m_server->ShowProgress(false);
        closeOwnBox();
        restoreStates();
        throw;
    }
    closeOwnBox();
    restoreStates();
    // A target that was open before the load does not yet show what was added past it, so it is
    // read again.
    if (targetWasOpen && !sourceEmpty)
        Requery();
    // A cancel ends the loops like the end of the source does. Raising EAbort only here lets the
    // states be restored first. TransferData then turns it into an error, which keeps CopyDataFrom
    // from reaching its commit.
    if (m_server->Cancelled)
        throw EAbort();
}
