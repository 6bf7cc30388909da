/*
 * Decides whether a record may be edited or deleted while a route is running. CheckDocflowAction
 * takes rows of ORG_TASKS and documents separately: a task is judged by its own fields, a document
 * by its type and then by its route tasks in the database. The queries all pass through Run, which
 * logs a failure and turns it into ERouteQuery, and CheckDocflowAction turns that into a refusal.
 * Procedures reach the same check through a hook object, between RegisterDocflowCheck and
 * ReleaseDocflowCheck.
 */
#include "documents/DocflowCheck.h"

#include "database/KQuery.h"
#include "database/RecordSql.h"
#include "procedures/BPError.h"
#include "procedures/BPUsedObject.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <cstdio>
#include <utility>

namespace {

// A route query that failed; already logged.
class ERouteQuery : public Exception {
public:
    using Exception::Exception;
};

using TParamList = std::initializer_list<std::pair<const char*, QVariant>>;

QString DatabaseOf(const QString& alias)
{
    return GlobalTblMan().GetTblInfo(alias)->DbAlias;
}

// Runs the query and hands each row to the reader until it returns false.
template <class Reader>
void Run(const QString& tableAlias, const QString& sql, TParamList params, Reader&& read)
{
    // The try also covers the database lookup, the parameters and the reader, so a std::exception
    // from any of them reaches the caller as ERouteQuery with the statement logged. tableAlias
    // only picks the database; the tables read are those named in sql.
    try {
        TKQuery query;
        query.DatabaseName = DatabaseOf(tableAlias);
        query.SetSQL(sql);
        for (const auto& [name, value] : params)
            query.ParamByName(QString::fromLatin1(name))->SetValue(value);
        query.Open();
        for (; !query.Eof(); query.Next())
            if (!read(query))
                break;
    } catch (const std::exception& e) {
        LogDocflowError(e, sql);
        throw ERouteQuery(QString::fromUtf8(e.what()));
    }
}

// Gives 0 for a data set that is not a TXTable, a place without a field, or a null value. The
// checks below read 0 as "no type" or "no document".
int IntegerOfPlace(TDataSet* dataSet, const char* place)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    TField* field = table ? table->FieldByPlace(QString::fromLatin1(place), 0) : nullptr;
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

// With raise set the code never reaches the caller; the exception carries the message instead.
// Without it the message is dropped and only the code is returned.
int Refuse(int code, const QString& message, bool raise)
{
    if (raise)
        throw DocflowException(message);
    return code;
}

}  // namespace

void LogDocflowError(const std::exception& error, const QString& sql)
{
    std::fprintf(stderr, "error in DF_POINT: %s...\n", error.what());
    std::fprintf(stderr, "      into SQL: %s\n", sql.toUtf8().constData());
}

bool IsOrgTasksTable(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        return false;
    // The alias of the description comes first; the table name serves only when there is no
    // description.
    const QString alias = table->GetTblInfo() ? table->GetTblInfo()->Alias : table->TableName;
    return alias.compare(QLatin1String("ORG_TASKS"), Qt::CaseInsensitive) == 0;
}

// Both numbers must be above 0: a task with ID_MR 5 and MR_STEP_NUM 0 counts as an ordinary task
// and stays free to edit and delete.
bool IsRouteTask(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    if (!table)
        return false;
    return table->FieldByAlias(QStringLiteral("ID_MR"))->AsInteger() > 0 &&
           table->FieldByAlias(QStringLiteral("MR_STEP_NUM"))->AsInteger() > 0;
}

// Type 0 is answered without a query. No row, a null flag and a flag of 0 all mean the type is not
// routed.
bool IsRouteDocType(int type)
{
    if (type == 0)
        return false;
    bool routed = false;
    Run(QStringLiteral("SPR_DOK"), QStringLiteral("select IS_DOK_IN_LIST from SPR_DOK where TIP=:TIP"),
        {{"TIP", type}}, [&](TKQuery& q) {
            routed = !q.Fields(0)->IsNull() && q.Fields(0)->AsInteger() != 0;
            return false;
        });
    return routed;
}

// The tests run from widest to narrowest: no type or document, editing open to all, no route task,
// deletion, the user as executor of a current task, and last the executors of an organisation. The
// first that decides ends the call.
bool CanActOnRoutedDocument(int type, int documentId, int action)
{
    if (type == 0 || documentId == 0)
        return true;
    const QString tasks = QStringLiteral("ORG_TASKS");
    const TParamList document = {{"TYP_D", type}, {"DOC_ID", documentId}};
    // VALUE is a reserved word of the servers: the column is quoted.
    if (action == 1 && GlobalTblMan().FindItem(QStringLiteral("MR_CONFIG"))) {
        bool open = false;
        Run(QStringLiteral("MR_CONFIG"), QStringLiteral("select \"VALUE\" from MR_CONFIG where PARAM=:PARAM and \"VALUE\"=1"),
            {{"PARAM", QStringLiteral("OPEN_EDIT_ALL")}}, [&](TKQuery&) {
                open = true;
                return false;
            });
        if (open)
            return true;
    }
    bool onRoute = false;
    Run(tasks,
        QStringLiteral("select ID from ORG_TASKS where TYP_D=:TYP_D and DOC_ID=:DOC_ID and ID_MR>0 and MR_STEP_NUM>0"),
        document, [&](TKQuery&) {
            onRoute = true;
            return false;
        });
    if (!onRoute)
        return true;
    // Deletion is settled before the executors are read, so being the executor of the step does
    // not permit it.
    if (action == 2)
        return false;
    const QString login = CurrentLogin();
    bool executor = false;
    int lastTask = 0;
    // Only tasks in state 2 on steps of type 1 or 2 count, highest ID first. The reader stops at
    // the first row whose LOGIN_EX is the user's, compared without regard to case; otherwise it
    // reads on, and lastTask keeps the ID of the last row read.
    Run(tasks,
        QStringLiteral("select t.ID, t.LOGIN_EX from ORG_TASKS t join MR_SHABL s ON t.ID_MR=s.ID_MR and "
                       "t.MR_STEP_NUM=s.NE where t.TYP_D=:TYP_D and t.DOC_ID=:DOC_ID and t.ID_MR>0 and "
                       "t.MR_STEP_NUM>0 and (s.MR_STEP_TYPE=1 or s.MR_STEP_TYPE=2) and t.ID_STATE=2 ORDER BY t.ID DESC"),
        document, [&](TKQuery& q) {
            lastTask = q.Fields(0)->AsInteger();
            executor = q.Fields(1)->AsString().compare(login, Qt::CaseInsensitive) == 0;
            return !executor;
        });
    if (executor)
        return true;
    // On a route but without such a task there is nobody to match the user against, so editing is
    // refused.
    if (lastTask == 0)
        return false;
    // Executors of an organisation are matched by ID_ORG against the task's
    // own ID, as the route tables have it.
    bool member = false;
    Run(QStringLiteral("ORG_EXECUTORS"),
        QStringLiteral("select ID from ORG_EXECUTORS where LOGIN_EX=:LOGIN_EX and ID_ORG=:ID_ORG"),
        {{"LOGIN_EX", login}, {"ID_ORG", lastTask}}, [&](TKQuery&) {
            member = true;
            return false;
        });
    return member;
}

int CheckDocflowAction(TDataSet* dataSet, int action, bool raise)
{
    const bool deleting = action == 2;
    if (IsOrgTasksTable(dataSet)) {
        // A task outside any route is allowed at once; rows of ORG_TASKS never go on to the
        // document checks.
        if (!IsRouteTask(dataSet))
            return 0;
        return deleting ? Refuse(1, QStringLiteral("Удалять задачи по маршрутам запрещено"), raise)
                        : Refuse(2, QStringLiteral("Редактировать задачи по маршрутам запрещено"), raise);
    }
    // A failed query returns the same code as a real refusal, so callers that test codes need no
    // extra case; only the message tells the two apart.
    const int code = deleting ? 3 : 4;
    try {
        const int type = IntegerOfPlace(dataSet, "DOC@TYP_D");
        if (!IsRouteDocType(type))
            return 0;
        if (CanActOnRoutedDocument(type, IntegerOfPlace(dataSet, "DOC@ID"), action))
            return 0;
    } catch (const ERouteQuery& e) {
        return Refuse(code,
                      QStringLiteral("Не удалось проверить маршрут документа:\n") + e.Message() +
                          (deleting ? QStringLiteral("\nУдаление документа запрещено")
                                    : QStringLiteral("\nРедактирование документа запрещено")),
                      raise);
    }
    return deleting ? Refuse(3, QStringLiteral("Удалять документы, по которым запущен маршрут, запрещено"), raise)
                    : Refuse(4,
                             QStringLiteral("Вы не являетесь исполнителем по текущему этапу\nмаршрута. "
                                            "Редактирование документа запрещено"),
                             raise);
}

namespace {
// The route check a procedure's "AskDocflowForAction" asks for, raising.
TFunctionHook<IDocflowActionCheck> g_docflowCheck(
    [](TDataSet* dataSet, int action) { return CheckDocflowAction(dataSet, action, true); });
}  // namespace

// The hook is a static object of this file, and ReleaseDocflowCheck passes the same pointer to
// withdraw it.
void RegisterDocflowCheck() { TService<IDocflowActionCheck>::Register(&g_docflowCheck); }

void ReleaseDocflowCheck() { TService<IDocflowActionCheck>::Unregister(&g_docflowCheck); }
