/*
 * Runs the chosen batch operations over the tables and server objects of one database alias and
 * shows the outcome. RunBatchOperations filters the request's lists, gives the work data set a
 * server object of the right kind, and hands one TBatchRun through the duplicate check, creation,
 * restructuring, reindexing, loading and re-creation of server objects, in that order. The
 * operations share its work list: the first three take out each table they process, so a later one
 * sees only what is left. Most failures of a single entry become lines of the shared error list
 * and the walk goes on. Cancelling is a flag on the server object, tested between entries.
 */
#include "tables/BatchOperations.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "common/SqlMacro.h"
#include "common/Version.h"
#include "database/AliasMan.h"
#include "database/CallRestrCond.h"
#include "database/ConfigVersion.h"
#include "database/Logon.h"
#include "database/ServerStoredObject.h"
#include "database/ServerError.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "tables/TableRestructure.h"
#include "tables/TblLoad.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

const QString CancelText = QStringLiteral("Вы действительно хотите прервать обработку?");

QString HeaderLine(const QString& name) { return QStringLiteral("------------ ") + name + QStringLiteral(" ------------"); }

// The last line of an operation's section in the error list. With 5 processed and 0 errors it
// opens with the "no errors" words and then gives the count; with errors it gives the count alone,
// as the failures already stand above it.
QString ClosingLine(int processed, int errors)
{
    const QString count = QStringLiteral("Обработано объектов - ") + QString::number(processed) + u'.';
    return errors ? count : QStringLiteral("Ошибок нет. ") + count;
}

// Ends with a line break because the lines of successive operations are appended to one summary
// text.
QString SummaryLine(const QString& name, int processed, int errors)
{
    return name + QStringLiteral(". Обработано объектов - ") + QString::number(processed) +
           QStringLiteral(". Ошибок - ") + QString::number(errors) + QStringLiteral(".\n");
}

// Needs an entry whose Item is set. SelectTablesOfAlias drops entries without one, so members of
// the work list qualify.
const TTblInfo& Described(const TBatchTable& entry) { return *entry.Item->TblInfo; }

// What an operation on a table failed with; the engine's own text never
// stands alone.
QString TableFailure(int kind, const TTblInfo& info, const std::exception& e)
{
    return EngineFailureText(QStringLiteral("Ошибка операции «") + BatchOperationName(kind) +
                                 QStringLiteral("» для таблицы ") + info.Alias,
                             e);
}

// One run's state shared by its operations.
struct TBatchRun {
    TBatchRequest& Request;
    TXTable& Table;
    // Borrowed from Table, which owns it. Apply reads it again after changing the description, so
    // don't keep a copy of this pointer across tables.
    TServerStoredObject* Server = nullptr;
    int ServerKind = 0;
    // Holds the header and closing lines as well as the failures, so its length is not the number
    // of errors; the operations count those separately.
    QStringList Errors;
    // The tables still to be handled, carried from one operation to the next.
    TBatchTableList Work;
    QString Summary;

    TTblMan& Catalogue() const { return Request.Catalogue ? *Request.Catalogue : GlobalTblMan(); }
    // Record 1 is the mark raised while tables are being restructured, record 2 the one raised
    // after the whole walk. The request's functions take precedence over the configuration
    // parameters.
    int ReadMark(int record) const { return Request.ReadMark ? Request.ReadMark(record) : DecodeVer(record); }
    void WriteMark(int version, int record) const
    {
        if (Request.WriteMark)
            Request.WriteMark(version, record);
        else
            EncodeVer(version, record);
    }
    // Without a server object nothing can have been cancelled, so this answers false.
    bool Cancelled() const { return Server && Server->Cancelled; }
    // Needs Server to be set. Apply repeats it for each table, because the server object is taken
    // from the data set anew there.
    void PrepareServer()
    {
        Server->SetInitModes(0x222);
        Server->CancelQuestion = CancelText;
    }
    // Applies a fresh copy of the entry's description to the work data set.
    void Apply(const TBatchTable& entry, bool reload)
    {
        const TTblInfo& described = Described(entry);
        // The catalogue is read when the caller insists or when the entry's description has no
        // fields yet; otherwise the description already in memory will do. Loading data takes the
        // second way, the structure operations insist on a reload.
        if (reload || described.Fields.Count() == 0) {
            TTblInfo info;
            Catalogue().LoadTblInfo(described.Alias, info, 0);
            Table.SetTblInfo(&info);
        } else {
            Table.SetTblInfo(&described);
        }
        Server = Table.Server();
        PrepareServer();
    }
};

// After restructuring or loading the database is reconnected, so that the
// new structures take effect; or the operator is told to do it.
void ReconnectAfterChanges(const QString& alias)
{
    // An alias that is unknown or not connected cannot be reconnected here, so the operator gets
    // the message instead.
    TAliasInfo* info = AliasMan().FindAlias(alias);
    if (info && info->Connected) {
        // A failed reconnection asks the event loop to end with code 1. That call returns, so
        // control still goes back through the callers, and the message below is skipped.
        if (!ConnectAlias(alias, true, false))
            QCoreApplication::exit(1);
        return;
    }
    ShowMessageBox(QStringLiteral("Для того, чтобы изменения структуры вступили в силу,\nнеобходимо заново "
                                  "соединиться с сервером баз данных"),
                   QStringLiteral("Мастер таблиц"), MB_OK | MB_ICONINFORMATION);
}

// Loads data into each table of the work list, either unattended from the options or through the
// load window. Returns the number of errors; processed counts the loaded tables, and loaded turns
// true with the first one, which makes the caller reconnect the database even if the walk stops
// early.
int BatchLoadTables(TBatchRun& run, bool removeProcessed, int& processed, bool& loaded)
{
    const TCallRestrCond& options = *run.Request.Options;
    TTblLoad load;
    load.SourceAliases = TSession::Default().GetAliasNames();
    if (!options.LoadSourceAlias.isEmpty())
        LastLoadSourceAlias = options.LoadSourceAlias;
    const bool automatic = TCallRestrCond::GetFormMode(options) != 0;
    int errors = 0;
    // The index moves on only when the entry stays in the list. After an erase the next entry has
    // slid into place i, and advancing as well would miss it.
    for (size_t i = 0; i < run.Work.size() && !run.Cancelled();) {
        // A copy rather than a reference, since the erase below shifts the elements of the list.
        const TBatchTable entry = run.Work[i];
        const QString prefix = Described(entry).Alias + QStringLiteral(". ");
        try {
            run.Apply(entry, false);
            const bool found = load.SetDestTable(&run.Table);
            if (automatic) {
                if (!found)
                    throw Exception(QStringLiteral("Таблица-источник не найдена"));
                // A missing source alias ends the whole load, not just this table: one line, one
                // more error, and the remaining tables are not tried.
                if (load.SelectedAlias.isEmpty()) {
                    run.Errors << prefix + QStringLiteral("Не задан псевдоним источника загрузки.");
                    return errors + 1;
                }
                load.RunLoad(false, options.DeleteData, options.Result);
            } else if (!TService<ITblLoadWindow>::Get().Execute(load)) {
                // When the load window is declined, answering no to "next table?" ends the walk
                // without counting an error. Answering yes raises an exception, so this table is
                // listed as refused and the loop carries on with the next one.
                if (ShowMessageBox(QStringLiteral("Следующая таблица?"), QStringLiteral("Загрузка"),
                                   MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return errors;
                throw Exception(QStringLiteral("Отказ от загрузки"));
            }
            loaded = true;
            ++processed;
            if (removeProcessed) {
                run.Work.erase(run.Work.begin() + std::ptrdiff_t(i));
                continue;
            }
        } catch (const EAbort&) {
            // The operator's confirmed cancel: the walk ends on the flag.
        } catch (const Exception& e) {
            run.Errors << prefix + TableFailure(boLoad, Described(entry), e);
            ++errors;
        }
        ++i;
    }
    return errors;
}

// A server object of this database together with what its CREATE text says about it. Object points
// into the caller's list, which must stay unchanged while these records are in use.
struct TRunObject {
    const TBatchObject* Object;
    QString TypeWord;
    // Taken from the CREATE text, whereas Object->Name is the catalogue's name. Existence checks,
    // dropping and the pending list use this one; creation is given the catalogue's.
    QString Name;
    int Kind;
};

// Re-creates the objects in one of two ways. If the server object does not put the types in order,
// each object is simply re-created in list order. Otherwise the types are dropped first, created
// again in repeated passes, followed by the remaining objects and a recompilation. Returns the
// errors, counting each line reported by the recompilation as one.
int BatchRecreateServerObjects(TBatchRun& run, const TBatchObjectList& objects, int& processed)
{
    std::vector<TRunObject> mine;
    std::vector<TStoredObjectEntry> ordered;
    for (const TBatchObject& object : objects) {
        if (object.DbAlias.trimmed().compare(run.Request.Alias, Qt::CaseInsensitive) != 0)
            continue;
        const QString type = GetCreatedObjectType(object.Text).toUpper();
        mine.push_back({&object, type, GetCreatedObjectName(object.Text), TServerStoredObject::KindOfTypeWord(type)});
        // The tag is the object's index in mine, so it can be found again after the entries are
        // reordered: the third object kept gets tag 2.
        ordered.push_back({object.Name, object.Text, int(mine.size()) - 1});
    }
    TServerStoredObject* server = run.Server;
    auto bind = [server](const TRunObject& o) {
        server->SetInitModes(0x222);
        server->SetDatabaseName(o.Object->DbAlias.trimmed());
    };
    int errors = 0;
    // A cancel raises EAbort, which is neither counted nor listed here; the loops that call this
    // stop on the cancel flag.
    auto recreate = [&](const TRunObject& o) {
        const QString prefix = QStringLiteral("Пересоздание серверных объектов ") + o.Object->Name + QStringLiteral(". ");
        try {
            bind(o);
            server->CreateObjectAsk(o.Object->Name, o.Object->Text, false, &run.Errors);
            ++processed;
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            run.Errors << prefix + EngineFailureText(QStringLiteral("Ошибка при создании объекта ") + o.Name, e);
            ++errors;
        }
    };
    if (!server->OrderDependentTypes(ordered)) {
        for (const TRunObject& o : mine) {
            if (run.Cancelled())
                break;
            recreate(o);
        }
        return errors;
    }
    // Holds pointers into mine, so mine must not grow from here on.
    std::vector<const TRunObject*> types;
    for (const TStoredObjectEntry& entry : ordered)
        if (entry.Tag >= 0 && mine[size_t(entry.Tag)].TypeWord == QStringLiteral("TYPE"))
            types.push_back(&mine[size_t(entry.Tag)]);
    // Types are dropped in the order the server object gave. A dropped type is what raises the
    // processed count; creating it again below adds nothing to it.
    for (const TRunObject* o : types) {
        if (run.Cancelled())
            break;
        try {
            bind(*o);
            if (server->ObjectExists(o->Name, o->Kind)) {
                server->DropObjectByKind(o->Kind, o->Name);
                ++processed;
            }
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            run.Errors << QStringLiteral("Удаление серверных объектов ") + o->Object->Name + QStringLiteral(". ") +
                              EngineFailureText(QStringLiteral("Ошибка при удалении объекта ") + o->Name, e);
            ++errors;
        }
    }
    QStringList pending;
    // The first pass tries each type in the reverse of the drop order, later passes only those
    // still pending. With A, B and C dropped in that order, the first pass tries C, B, A; if C and
    // B fail, two are pending. If the second pass creates B, one is left and a third pass follows.
    // A later pass that leaves the number unchanged ends the loop, as another would gain nothing.
    for (bool first = true;; first = false) {
        const qsizetype before = pending.size();
        for (auto it = types.rbegin(); it != types.rend() && !run.Cancelled(); ++it) {
            const TRunObject& o = **it;
            if (!first && !pending.contains(o.Name))
                continue;
            bool created = false;
            // Failures are swallowed at this point because a type may need another that is not
            // created yet. Only names still pending after the last pass are reported.
            try {
                bind(o);
                created = server->CreateObject(o.Kind, o.Object->Name, o.Object->Text);
            } catch (const EAbort&) {
            } catch (const Exception&) {
            }
            if (created)
                pending.removeAll(o.Name);
            else if (!pending.contains(o.Name))
                pending << o.Name;
        }
        if (pending.isEmpty() || (!first && pending.size() == before) || run.Cancelled())
            break;
    }
    for (const QString& name : pending) {
        run.Errors << QStringLiteral("Не удалось создать объект '") + name + QStringLiteral("'.");
        ++errors;
    }
    // The other objects follow once the types have been tried, since their texts may refer to
    // those types. They go in catalogue order, not in the order found for the types.
    for (const TRunObject& o : mine) {
        if (run.Cancelled())
            break;
        if (o.TypeWord != QStringLiteral("TYPE"))
            recreate(o);
    }
    QStringList invalid;
    server->RecompileInvalidObjects(invalid);
    run.Errors << invalid;
    return errors + int(invalid.size());
}

// Runs one operation between its header and closing line, adds its line to the summary and returns
// its errors. objects is dereferenced for boServerObjects and may be null for the other kinds.
int RunBatchTableOperation(TBatchRun& run, int kind, bool removeProcessed, const TBatchObjectList* objects)
{
    const TLocal_RestoreFromInit guard(run.Server);
    const QString versionText =
        run.Request.VersionText.isEmpty() ? ProgramVersionText() : run.Request.VersionText;
    const int version = ParseVersion(versionText);
    const QString alias = run.Request.Alias;
    // Asked only while both marks are below the program's version; one mark already at that
    // version is enough to go on without a question. Refusing returns before the header is
    // written, so the operation leaves nothing in the error list or the summary, and the next
    // operation still runs.
    if (kind == boRestruct && run.ReadMark(1) < version && run.ReadMark(2) < version &&
        ShowMessageBox(QStringLiteral("После реструктуризации таблиц работа с базой данных в полном объеме\nбудет "
                                      "возможна только с помощью программы версии не ниже ") +
                           versionText + QStringLiteral(".\n\nПровести реструктуризацию таблиц?"),
                       QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    const QString name = BatchOperationName(kind);
    run.Errors << HeaderLine(name);
    int errors = 0;
    int processed = 0;
    bool changed = false;
    if (kind == boLoad) {
        errors = BatchLoadTables(run, removeProcessed, processed, changed);
    } else if (kind == boServerObjects) {
        errors = BatchRecreateServerObjects(run, *objects, processed);
    } else {
        const TCallRestrCond& options = *run.Request.Options;
        for (size_t i = 0; i < run.Work.size() && !run.Cancelled();) {
            const TBatchTable entry = run.Work[i];
            const QString prefix = Described(entry).Alias + QStringLiteral(". ");
            // Tables not created automatically are left alone: they count neither as processed nor
            // as errors, and they stay in the list.
            if (!Described(entry).AutoCreate) {
                ++i;
                continue;
            }
            // Set when a table needs nothing from this operation. It then stays in the work list
            // for the next one: an existing table is passed over by creation and reaches
            // restructuring, while a newly created one is removed and is neither restructured nor
            // reindexed.
            bool passedOver = false;
            try {
                run.Apply(entry, true);
                TServerStoredObject* server = run.Server;
                const TTblInfo& info = run.Table.WorkingTblInfo();
                if (kind == boCreate) {
                    server->ProgressCaption = QStringLiteral("Проверка наличия таблиц");
                    if (server->ObjectExists(info.TableName, okTable)) {
                        passedOver = true;
                    } else {
                        // A refusal is raised rather than passed over, so the table is not counted
                        // as processed.
                        if (options.CrQuestion &&
                            ShowMessageBox(QStringLiteral("Таблица ") + info.TableName +
                                               QStringLiteral(" не найдена. Создать таблицу?"),
                                           QStringLiteral("Мастер таблиц"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                            throw EXTableError(info.Alias, QStringLiteral("Отказ от создания"));
                        server->CreateTable(false, true, true, 1);
                        // Index errors are added to the total, but the table itself still counts
                        // as processed and leaves the list.
                        errors += server->RecreateIndexes(&run.Errors);
                    }
                } else if (kind == boRestruct) {
                    // The number left includes the current table: with 10 entries in the list and
                    // i at 3 it shows 7.
                    server->ProgressCaption = QStringLiteral("Таблица ") + info.Alias + QStringLiteral("\nосталось ") +
                                              QString::number(run.Work.size() - i);
                    TCallRestrCond* settings = run.Request.Options;
                    if (!CheckTableStructure(run.Table, settings)) {
                        passedOver = true;
                    } else {
                        changed = true;
                        // Mark 1 is raised as soon as a table of this database has changed, so it
                        // is in place even if the run breaks off later. Reading it first avoids
                        // writing it again for the tables that follow.
                        if (alias.compare(QStringLiteral("TALVEK"), Qt::CaseInsensitive) == 0 &&
                            run.ReadMark(1) < version)
                            run.WriteMark(version, 1);
                    }
                } else {
                    errors += server->RecreateIndexes(&run.Errors);
                }
            } catch (const EAbort&) {
                // The operator's confirmed cancel: the walk ends on the flag.
                ++i;
                continue;
            } catch (const Exception& e) {
                // The failed table stays in the list, so the next chosen operation will try it as
                // well.
                run.Errors << prefix + TableFailure(kind, Described(entry), e);
                ++errors;
                ++i;
                continue;
            }
            if (passedOver) {
                ++i;
                continue;
            }
            ++processed;
            if (removeProcessed)
                run.Work.erase(run.Work.begin() + std::ptrdiff_t(i));
            else
                ++i;
        }
    }
    if (run.Server)
        run.Server->ProgressCaption.clear();
    // Mark 2 is written only after a walk that was not cancelled, and for whichever alias was
    // processed, unlike mark 1.
    if (kind == boRestruct && run.Server && !run.Server->Cancelled && run.ReadMark(2) < version)
        run.WriteMark(version, 2);
    // Creating tables or rebuilding indexes does not set changed, so only a restructured or loaded
    // table leads to a reconnection.
    if ((kind == boRestruct || kind == boLoad) && changed)
        ReconnectAfterChanges(alias);
    run.Errors << ClosingLine(processed, errors);
    run.Summary += SummaryLine(name, processed, errors);
    return errors;
}

}  // namespace

// Takes over the server object and destroys the previous one, so pointers obtained earlier from
// Server() become invalid. Null is allowed and leaves the table without one. The description is
// handed on only when it is meant for the same kind of server; the remembered insert text is
// dropped along with the old object.
void TXTable::SetServer(std::unique_ptr<TServerStoredObject> server)
{
    m_server = std::move(server);
    m_lastInsert = TInsertText();
    if (m_server && m_tblInfo.ServerType == m_server->ServerKind)
        m_server->SetTblInfo(&m_tblInfo);
}

QString BatchOperationName(int kind)
{
    // Indexed by operation kind, so the order must match the enumeration in the header.
    static const char* const names[] = {"Создание", "Реструктуризация", "Переиндексация", "Загрузка",
                                        "Пересоздание серверных объектов"};
    return kind >= 0 && kind <= 4 ? QString::fromUtf8(names[kind]) : QString();
}

// Bit number kind of the set: operations 10 is 8 + 2, bits 3 and 1, so it holds for boLoad and
// boRestruct. The range is tested before the shift.
bool HasBatchOperation(std::uint8_t operations, int kind) { return kind >= 0 && kind <= 4 && (operations >> kind) & 1; }

int BatchServerKind(const QString& dbmsName)
{
    const QString name = dbmsName.toUpper();
    if (name == QStringLiteral("ORACLE"))
        return skOracle;
    if (name == QStringLiteral("MSSQL"))
        return skMssql;
    // The engine's driver is written both ways.
    if (name == QStringLiteral("INTRBASE") || name == QStringLiteral("INTERBASE"))
        return skInterbase;
    if (name == QStringLiteral("STANDARD"))
        throw Exception(QStringLiteral("Массовые операции для таблиц в форматах Paradox и dBase не поддерживаются"));
    throw Exception(QStringLiteral("Неизвестный тип СУБД"));
}

void SelectTablesOfAlias(TBatchTableList& work, const TBatchTableList& tables, int serverKind,
                         const QString& alias)
{
    // The result is emptied before the source is read, so the two arguments must be different
    // lists.
    work.clear();
    for (const TBatchTable& entry : tables)
        if (entry.Item && entry.Item->TblInfo->ServerType == serverKind &&
            entry.Item->TblInfo->DbAlias.trimmed().compare(alias, Qt::CaseInsensitive) == 0)
            work.push_back(entry);
}

// Works in two passes, because the first of two tables sharing a name can only be recognised once
// the second has been counted. For T1, t1 and T2 the count is 2 for T1 and 1 for T2, so both of
// the first two are removed, giving 2 duplicates and 1 processed. Neither is kept, as nothing
// tells which description is the right one. Tables not created automatically are not counted and
// remain in the list.
int CheckDuplicateTableNames(QStringList& errors, TBatchTableList& work, QString& summary)
{
    const QString name = QStringLiteral("Проверка дублирования");
    errors << HeaderLine(name);
    QHash<QString, int> uses;
    for (const TBatchTable& entry : work)
        if (Described(entry).AutoCreate)
            ++uses[Described(entry).TableName.toUpper()];
    int duplicates = 0;
    int processed = 0;
    for (size_t i = 0; i < work.size();) {
        const TTblInfo& info = Described(work[i]);
        if (info.AutoCreate && uses.value(info.TableName.toUpper()) > 1) {
            errors << info.Alias + QStringLiteral(". Есть другое описание таблицы с именем ") + info.TableName;
            ++duplicates;
            work.erase(work.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (info.AutoCreate)
            ++processed;
        ++i;
    }
    errors << ClosingLine(processed, duplicates);
    summary += SummaryLine(name, processed, duplicates);
    return duplicates;
}

int RunBatchOperations(TBatchRequest& request)
{
    // Stands outside the try block, so the exception for a local or unknown database kind goes to
    // the caller instead of being shown here.
    const int kind = BatchServerKind(GetAliasDbmsName(request.Alias, true));
    TCallRestrCond defaults;
    if (!request.Options)
        request.Options = &defaults;
    const TCallRestrCond& options = *request.Options;
    // Copies, so that narrowing them to the selection leaves the request's own lists whole.
    TBatchTableList tables = request.Tables;
    if (options.Select) {
        const QSet<QString> chosen(options.SelectedTables.begin(), options.SelectedTables.end());
        std::erase_if(tables, [&chosen](const TBatchTable& t) { return !chosen.contains(Described(t).Alias); });
    }
    TBatchObjectList objects = request.Objects;
    if (options.SelectProc) {
        const QSet<QString> chosen(options.SelectedObjects.begin(), options.SelectedObjects.end());
        std::erase_if(objects, [&chosen](const TBatchObject& o) { return !chosen.contains(o.Name); });
    }
    TXTable& table = *request.Table;
    TBatchRun run{request, table, nullptr, 0, {}, {}, {}};
    int errors = 0;
    try {
        // A server object of the right kind is reused; one of another kind must go before a new
        // one is made for this alias.
        if (table.Server() && table.Server()->ServerKind != kind)
            table.SetServer(nullptr);
        if (!table.Server())
            table.SetServer(CreateStoredObjectByType(kind, false, request.Alias));
        run.Server = table.Server();
        if (!run.Server)
            return -1;
        run.ServerKind = kind;
        run.Server->CancelQuestion = CancelText;
        run.Server->HoldModes = true;
        SelectTablesOfAlias(run.Work, tables, kind, request.Alias);
        errors = CheckDuplicateTableNames(run.Errors, run.Work, run.Summary);
        // Creation comes first so that the later steps find the tables in place. Processed tables
        // are removed, so each one is handled by the first of these operations that had work to do
        // on it.
        for (int k : {boCreate, boRestruct, boReindex})
            if (HasBatchOperation(request.Operations, k))
                errors += RunBatchTableOperation(run, k, true, nullptr);
        if (HasBatchOperation(request.Operations, boLoad)) {
            // The list is built again because the operations above removed the tables they
            // processed, and those are to be loaded too.
            SelectTablesOfAlias(run.Work, tables, kind, request.Alias);
            errors += RunBatchTableOperation(run, boLoad, false, nullptr);
        }
        if (HasBatchOperation(request.Operations, boServerObjects))
            errors += RunBatchTableOperation(run, boServerObjects, true, &objects);
        // Put in front, since the operations have already written their lines into the summary.
        run.Summary.prepend(run.Server->Cancelled ? QStringLiteral("Обработка прервана оператором.\n")
                                                  : QStringLiteral("Обработка завершена.\n"));
    } catch (const std::exception& e) {
        // An exception that no operation caught ends the remaining operations, but the summary
        // gathered so far is still shown below.
        ShowExceptionMessage(&e);
        run.Summary.prepend(QStringLiteral("Обработка прервана по ошибке."));
    }
    run.Work.clear();
    quint16 flags = MB_ICONINFORMATION;
    // The yes and no buttons appear only when there are errors to list; otherwise the box merely
    // informs and the list is not opened.
    if (errors >= 1) {
        run.Summary += QStringLiteral("\nВывести список ошибок?");
        flags |= MB_YESNO;
    }
    if (run.Server)
        run.Server->ShowProgress(false);
    if (ShowMessageBox(run.Summary, QStringLiteral("Менеджер таблиц"), flags) == IDYES && errors >= 1) {
        TProtocolView view(&run.Errors, QStringLiteral("Ошибки пакетной обработки таблиц. ") + request.Alias);
        view.FileName = QStringLiteral("pack_err.txt");
        view.Execute(PROT_SINGLE_CLOSE);
    }
    // Comes last because run.Server belongs to this table and is used up to this point.
    ResetTableServerObject(table);
    return errors;
}
