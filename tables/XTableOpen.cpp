// Opening a described table keeps the database in line with the
// description: the structure is checked once per opening, a missing table
// (and first the tables its lookup columns read) is offered for creation,
// and every other failure goes to the server-error window.
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/StruErrRequest.h"
#include "common/WaitBox.h"
#include "configbase/TblInfoBase.h"
#include "database/CallRestrCond.h"
#include "database/ConfigDB.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "tables/DataSetUtils.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"

#include <exception>

namespace {

const QString kOpenTablesCaption = QStringLiteral("Менеджер таблиц");

// A failure of the lookup pass: it passes on as it is.
struct TLookupPassFailure {
    // The exception as it was caught. The wrapper is no std::exception, so the general handler in
    // OpenCursor does not take a lookup table's failure for one of the table being opened; the
    // handler for this type unpacks it and throws the original on.
    std::exception_ptr Error;
};

int ConfigInteger(const QString& designation)
{
    // Without a parameter service the result stays 0, which both callers treat as switched off.
    int value = 0;
    if (IConfigParams* params = TService<IConfigParams>::Find())
        params->GetInteger(designation, value);
    return value;
}

// The logon has set up the current operator; only an administrator may have
// tables created or rebuilt while they are opened.
bool OperatorIsAdministrator()
{
    // With no operator service registered nobody counts as an administrator, so creation and
    // restructuring are refused.
    IConfigOperator* op = TService<IConfigOperator>::Find();
    return op && op->IsAdministrator();
}

// Goes by the kind of the database error, not by its text. An exception of another type gives
// false and is reported instead of being answered with an offer to create the table.
bool IsMissingTableError(const std::exception& error)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    return db && db->Kind() == TDbErrorKind::ObjectMissing;
}

}  // namespace

// Only asks: true means the user agreed and the caller has to create the table. In the other cases
// the user has already seen the message when false comes back.
bool AskCreateTable(TXTable& table)
{
    const QString name = table.TableName.isEmpty() ? QStringLiteral("???") : table.TableName;
    const QString text = QStringLiteral("Невозможно открыть таблицу '%1'.\n%2")
                             .arg(name, QStringLiteral("Возможно, таблица отсутствует или повреждена"));
    const int autoCreate = ConfigInteger(QStringLiteral("kfg_AutoCreate"));
    const bool logonSetUp = TService<IConfigOperator>::Find() != nullptr;
    // The description, the setting and the operator must all agree. For an administrator and a
    // description with AutoCreate, a setting of 1 or 2 brings the question; a setting of 0 leaves
    // just the message with an OK button.
    const bool offered = table.GetTblInfo()->AutoCreate && (autoCreate == 2 || (autoCreate == 1 && logonSetUp)) &&
                         OperatorIsAdministrator();
    if (offered)
        return ShowMessageBox(text + QStringLiteral("\n\nСоздать новую таблицу?"), kOpenTablesCaption,
                              MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    ShowMessageBox(text, kOpenTablesCaption, MB_OK | MB_ICONHAND);
    return false;
}

void TXTable::RunServerFilterEvents()
{
    // Runs before each attempt to open, so the handlers are called again after a table was created
    // or the user chose to retry. Inactive filters and blank conditions are passed over.
    for (const auto& filter : ServFilters)
        if (filter->Active && !filter->Condition.trimmed().isEmpty())
            filter->DoBeforeQuery(this);
}

void TXTable::CheckStructureOnce()
{
    if (DatabaseChecked)
        return;
    CheckStructure();
    // Set only after the check has returned. A refusal leaves CheckStructure by an exception, so
    // the next opening checks again.
    DatabaseChecked = true;
}

void TXTable::CheckStructure()
{
    // Without the structure-error window (the automatic mode) the table is
    // left as it is.
    if (!m_server || !TService<IStruErrRequest>::Find())
        return;
    const TTblInfoBase* info = GetTblInfo();
    QStringList differences;
    TCallRestrCond options;
    m_server->CompareStructure(&differences, options, info->ServerType != skOracle);
    if (differences.isEmpty())
        return;
    // Worked out before the question, because the window receives it as AllowRestructure and the
    // test after the window relies on it too, also when no window was shown.
    const bool allowed = TService<IConfigOperator>::Find() && info->AutoCreate &&
                         ConfigInteger(QStringLiteral("kfg_AutoStruct")) != 0 && OperatorIsAdministrator();
    const QString refusal =
        info->AutoCreate ? QStringLiteral("Отказ от изменения структуры") : QStringLiteral("Неверная структура таблицы");
    if (options.Message) {
        TStruErrQuestion question;
        question.Caption = QStringLiteral("Ошибка открытия таблицы '%1'").arg(info->Alias);
        question.Differences = differences;
        question.AllowRestructure = allowed;
        if (!AskTableStructureChange(question))
            throw Exception(refusal);
        // The question has been answered, so the flag is cleared before the same options go on to
        // CheckTableStructure.
        options.Message = false;
    }
    // The window's button is off for anyone else; nothing else may start it.
    if (!allowed)
        throw Exception(refusal);
    // A second data set with the same description carries the check and the rebuild, so this one,
    // in the middle of its opening, is not used for it.
    TXTable check;
    check.ApplyTblInfo(&m_tblInfo);
    if (!CheckTableStructure(check, &options))
        throw Exception(QStringLiteral("Отказ от изменения структуры"));
}

// Two loops share the work. The inner one repeats just the opening after a missing table was
// created; the outer one starts over from PrepareSelect when the error window is answered with a
// retry. Leaving the loops normally means the cursor is open.
void TXTable::OpenCursor()
{
    if (TableName.isEmpty())
        throw EXTableError::Res(TableName, XTS_NoTableAlias);
    // A transaction running on the database must see our reads: share it.
    if (!SharedDatabase && m_database && m_database->InTransaction())
        SetUseSharedDatabase(true);
    // Faults of the description itself are no failure to open the table.
    GetKeyFields();
    // Stands before the try block, so an exception from here reaches the caller directly and never
    // the server-error window.
    BuildFields();
    for (;;) {
        // Both flags start afresh with each outer round. Within a round this table is created at
        // most once: if it is still reported missing afterwards, the failure goes to the error
        // window instead of asking forever.
        bool created = false;
        bool lookupDone = false;
        // Opens the lookup tables without rows, offering to create each
        // missing one; the opening starts again after a creation.
        auto lookupPass = [&]() {
            for (const QString& alias : LookupTables) {
                TXTable lookup;
                // Shared before the description binds its server object to a connection.
                lookup.SetUseSharedDatabase(true);
                lookup.SetTableAlias(alias);
                // A condition no row meets: the opening proves that the table can be read without
                // fetching its rows.
                lookup.ServFilters.Add(QStringLiteral("1=2"));
                // With this answer the nested opening throws its EServerError instead of showing a
                // window, so the failure is dealt with in the handler below.
                lookup.OnOpenServerError = [](TXTable*, const std::exception&, int& answer) { answer = esAnswerNone; };
                try {
                    lookup.Open();
                    lookup.Close();
                } catch (const std::exception&) {
                    // The nested opening may already have offered the creation and been refused,
                    // which TableNotCreated records; the user is then not asked a second time.
                    if (lookup.TableNotCreated || !AskCreateTable(lookup))
                        throw TLookupPassFailure{std::current_exception()};
                    lookup.CreateServerTable(false, true, false);
                }
            }
        };
        try {
            // Inside the try block, so a failure here also reaches the error window, and a retry
            // builds the SELECT anew.
            PrepareSelect(true);
            FillMasterParams(*this);
            for (;;) {
                if (!NoOpenChecks && !QuietReopen && !WorkTableMode)
                    CheckStructureOnce();
                RunServerFilterEvents();
                try {
                    TKQuery::InternalOpen();
                    break;
                } catch (const EAbort&) {
                    throw;
                } catch (const std::exception& e) {
                    if (created || !IsMissingTableError(e))
                        throw;
                    // The missing object may be a lookup table the SELECT reads, so those are
                    // tried first and the opening is repeated. With one lookup table and this
                    // table both missing, the first failure has the lookup table created, the
                    // second offers this one, and the third attempt opens.
                    if (!lookupDone && !LookupTables.isEmpty()) {
                        lookupPass();
                        lookupDone = true;
                        continue;
                    }
                    if (!AskCreateTable(*this)) {
                        // Kept for a caller such as the lookup pass, which reads it to tell a
                        // refusal from other failures.
                        TableNotCreated = true;
                        throw;
                    }
                    CreateServerTable(false, true, false);
                    created = true;
                }
            }
        } catch (const EAbort&) {
            throw;
        } catch (const TLookupPassFailure& failure) {
            // Thrown from within a handler, so the handlers beside it do not see it and it leaves
            // OpenCursor without a window for this table.
            std::rethrow_exception(failure.Error);
        } catch (const EXTableError&) {
            // A fault of the description or its settings: no retry mends it.
            throw;
        } catch (const std::exception& e) {
            int answer = esAnswerNone;
            try {
                // The lookup tables may be the real cause, so they are tried once if they were not
                // yet. A server error from one of them takes the place of the original failure and
                // goes to the handler below; if all of them open, the original failure is
                // reported.
                if (!lookupDone && !LookupTables.isEmpty()) {
                    lookupDone = true;
                    try {
                        lookupPass();
                    } catch (const TLookupPassFailure& failure) {
                        std::rethrow_exception(failure.Error);
                    }
                }
                // What the server did is said, not left to the details.
                const QString trouble = ServerTroubleText(e);
                // Thrown only to be caught just below, so that this error and one from a lookup
                // table share the same handling.
                throw EServerError(QStringLiteral("Невозможно открыть таблицу '%1'").arg(TableName) +
                                       (trouble.isEmpty() ? QString() : u'\n' + trouble),
                                   QStringLiteral("Ошибка открытия таблицы '%1'").arg(TableName), -1, &e);
            } catch (const EServerError& error) {
                answer = 1;
                if (OnOpenServerError) {
                    OnOpenServerError(this, error, answer);
                } else {
                    std::unique_ptr<IServerErrorWindow> window = NewServerErrorWindow();
                    answer = window ? window->Execute(&error, esNoSkip, 0) : esAnswerNone;
                }
                // A retry begins a new outer round. The answer none hands the server error to the
                // caller; any other answer ends in EAbort, which the callers' handlers can tell
                // from an error still to be shown.
                if (answer == esAnswerRetry)
                    continue;
                if (answer == esAnswerNone)
                    throw;
                throw EAbort();
            }
        }
        break;
    }
    // Reached only after a successful opening.
    for (int i = 0; i < m_tblInfo.Indexes.Count(); ++i)
        m_tblInfo.Indexes.GetItem(i)->ResolveFields(m_tblInfo);
}

// ---------------------------------------------------------------- the table on the server

bool TXTable::CreateTableOnServer(bool withIndexes, bool progress, bool withTriggers)
{
    if (!m_server)
        return false;
    m_server->SetModes(progress ? 0x201 : 0x401);
    const bool ok = m_server->CreateTable(withIndexes, true, withTriggers, 1);
    TableNotCreated = !ok;
    return ok;
}

bool TXTable::CreateServerTable(bool replace, bool withIndexes, bool ask)
{
    if (!m_server)
        return false;
    // Only a replacing call looks for an existing table. That table is dropped before the new one
    // is created, so its rows are gone even if the creation then fails; the question therefore has
    // No as its default button.
    if (replace && ServerObjectExists(0)) {
        if (ask && ShowMessageBox(QStringLiteral("Таблица '%1' уже есть в базе.\nСоздать новую таблицу?")
                                      .arg(GetPhysicalName().trimmed()),
                                  QString(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
            TableNotCreated = true;
            return false;
        }
        DropServerTable(false);
    }
    // Progress is requested only when no wait window is up already.
    const bool ok = CreateTableOnServer(withIndexes, !IsWaitWindowShown(), true);
    TableNotCreated = !ok;
    return ok;
}

bool TXTable::ServerObjectExists(int mode)
{
    if (!m_server)
        return false;
    m_server->SetModes(mode == 1 ? 0x200 : mode == 2 ? 0x400 : 0x100);
    return m_server->TableExists(QString());
}

void TXTable::ReleaseServerTable()
{
    // Everything this data set holds open is closed before the table is dropped. The private
    // connection is closed only when it is neither shared nor the one in use.
    Close();
    if (!SharedDatabase && m_privateDatabase && m_privateDatabase != m_database)
        m_privateDatabase->Close();
    DeferredQuery.Close();
    KeyText.clear();
}

bool TXTable::DropServerTable(bool cautious)
{
    if (!m_server)
        return false;
    // The data set stays closed afterwards, whether or not the drop succeeds.
    ReleaseServerTable();
    m_server->SetModes(0x400);
    return m_server->DropTable(cautious);
}

bool TXTable::HasEditButton(const TField* field) const
{
    // A field without a description gets no button.
    const TTblField* tbl = field ? GetTblField(field) : nullptr;
    if (!tbl)
        return false;
    const int kind = tbl->ColumnKind;
    // Together with the later test, a value list gives a button for every column kind, but only
    // while the rights allow writing.
    if (kind == 3 && !RightsReadOnly && HasValueList(tbl))
        return true;
    if (tbl->LookupLink != 0 && tbl->LookupLink != 4)
        return true;
    if ((kind == 2 && OnCalcCallLookup) || (kind != 3 && !RightsReadOnly && HasValueList(tbl)) ||
        tbl->FieldType == 2)
        return true;
    if (tbl->FieldType != 0)
        return false;
    switch (tbl->SubType) {
    // With this subtype the decimals decide: 2 decimals give a button, 0 give none.
    case 0: return tbl->Decimals != 0;
    case 2:
    case 10:
    case 14: return true;
    default: return false;
    }
}
