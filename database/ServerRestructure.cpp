// The server object's part in rebuilding a table: the temporary table of an
// earlier rebuild, moving the table aside, the defaults set after the rows
// are back and the indexes made again.
#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "database/CallRestrCond.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"

#include <QScopeGuard>

namespace {

// Settles what becomes of a leftover temporary table when a table is rebuilt, moves the live table
// aside under the temporary name, and later puts back defaults and indexes. CheckTempTable finds
// the leftover and answers IDYES, IDNO or IDCANCEL, or 0 when there is none; an IDNO handed to
// RestructureTable as previous spares a second decision. RestructureTable leaves the rows to copy
// under the temporary name and returns that name. ApplyDeferredDefaults and RecreateIndexes belong
// after the copy. They all work through the server object's own table name, table description and
// last failure cause.
const QString kRestructTempExists = QStringLiteral("Временная таблица уже существует");
const QString kRestructOnlyTemp = QStringLiteral("Существует только временная таблица");
const QString kRestructCaption = QStringLiteral("Реструктуризация");

// The answer the options give without asking: 0 refuse, 2 the source, 3 not used.
int TempAnswerOfOptions(const TCallRestrCond& options)
{
    // Both callers deal with TmpTblExist 1, the value that means ask, before they come here; it
    // would otherwise fall to the default and refuse.
    switch (options.TmpTblExist) {
    case 2: return IDYES;
    case 3: return IDNO;
    default: return IDCANCEL;
    }
}

// A live table with rows is never dropped for an older leftover on the
// options' word alone: only an operator who saw both counts may do that.
void RefuseUnseenDrop(const QString& table, int tableRows, const QString& temp, int tempRows)
{
    throw Exception(QStringLiteral("Таблица %1 (%2 записей) и временная таблица %3 (%4 записей) содержат данные.\n"
                                   "Таблица с данными без подтверждения оператора не удаляется.")
                        .arg(table)
                        .arg(tableRows)
                        .arg(temp)
                        .arg(tempRows));
}

}  // namespace

// Answers 0 without a leftover, IDYES to take the rows from it and IDNO to do without it. A
// refusal depends on the caller: with options it is an exception, without them the return value
// IDCANCEL. Nothing is dropped or renamed here.
int TServerStoredObject::CheckTempTable(const TCallRestrCond* options)
{
    const QString temp = GetObjectSqlName(QString(), okTempTable);
    if (!TableExists(temp))
        return 0;
    const QString table = GetTableName();
    const int tempRows = GetRecordCount(temp);
    if (TableExists(QString())) {
        const int tableRows = GetRecordCount();
        int answer;
        if (!options || options->TmpTblExist == 1) {
            answer = ShowMessageBox(
                QStringLiteral("Для изменения структуры таблицы %1 (%2 записей)\nнеобходима временная таблица с именем "
                               "%3 (%4 записей),\nно она уже существует. Возможно, в ней находятся данные\nпосле "
                               "предыдущей реструктуризации этой таблицы.\nИспользовать временную таблицу как "
                               "источник данных?")
                    .arg(table)
                    .arg(tableRows)
                    .arg(temp)
                    .arg(tempRows),
                kRestructCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        } else {
            answer = TempAnswerOfOptions(*options);
            // With TmpTblExist 2 a live table of 0 rows passes and one of 5 rows throws. A Yes
            // from the box is not held to this, as the question has just shown both counts.
            if (answer == IDYES && tableRows != 0)
                RefuseUnseenDrop(table, tableRows, temp, tempRows);
        }
        // Anything else the box may return, 0 for instance, is taken as a refusal, so callers meet
        // only the three button codes.
        if (answer != IDYES && answer != IDNO)
            answer = IDCANCEL;
        if (answer == IDCANCEL && options)
            throw Exception(kRestructTempExists);
        return answer;
    }
    // Without the live table the leftover is the only source, so 3, which would pass it over, is
    // refused here like 0; only 2 goes on.
    if (options && options->TmpTblExist != 1) {
        if (options->TmpTblExist == 2)
            return IDYES;
        throw Exception(kRestructOnlyTemp);
    }
    const int answer = ShowMessageBox(
        QStringLiteral("Таблица %1 отсутствует,\nоднако есть таблица %2 (%3 записей)\nВозможно, в ней находятся данные, "
                       "\nпосле предыдущей неудачной реструктуризации этой таблицы.\nИспользовать временную таблицу "
                       "как источник данных?")
            .arg(table, temp)
            .arg(tempRows),
        QString(), MB_OKCANCEL | MB_ICONQUESTION);
    // OK becomes IDYES, so that callers have one code for using the leftover whether or not the
    // live table exists.
    if (answer == IDOK)
        return IDYES;
    if (options)
        throw Exception(kRestructOnlyTemp);
    return IDCANCEL;
}

// Returns the name under which the old rows now lie. Without a leftover the live table is renamed;
// on IDNO the leftover is dropped first and then the live table renamed; on IDYES the live table
// is dropped and the leftover stays. Any other answer throws before a table is touched.
QString TServerStoredObject::RestructureTable(const TCallRestrCond* options, int previous)
{
    const QString temp =
        IsFileServer() ? GetObjectSqlName(QString(), okTempTable) : GetObjectCatalogName(QString(), okTempTable);
    if (!TableExists(temp)) {
        RenameTable(temp);
        return temp;
    }
    // Only IDNO is taken over from the earlier answer. Any other value, IDYES included, is decided
    // anew below, so a drop of the live table has passed either the question or the row check.
    int state = previous == IDNO ? IDNO : 0;
    bool seen = false;
    if (state == 0) {
        if (options && options->TmpTblExist != 1) {
            state = TempAnswerOfOptions(*options);
        } else {
            // The question names both counts, for the live table is dropped on Yes.
            state = ShowMessageBox(
                QStringLiteral("Для изменения структуры таблицы %1 (%2 записей)\nнеобходима временная таблица с именем "
                               "%3 (%4 записей),\nно она уже существует. Возможно, в ней находятся данные\nпосле "
                               "предыдущей реструктуризации этой таблицы.\nИспользовать временную таблицу как "
                               "источник данных?")
                    .arg(GetTableName())
                    .arg(GetRecordCount())
                    .arg(temp)
                    .arg(GetRecordCount(temp)),
                kRestructCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
            seen = true;
        }
    }
    if (state == IDNO) {
        const QString own = WorkTableName;
        {
            // DropTable works on the object's own table, so WorkTableName points at the leftover
            // for that call. The guard puts the name back even when the drop throws, and the inner
            // block ends before RenameTable, which must see the live table again.
            const auto restore = qScopeGuard([this, own] { WorkTableName = own; });
            WorkTableName = temp;
            DropTable(false);
        }
        RenameTable(temp);
        return temp;
    }
    if (state == IDYES) {
        const int rows = GetRecordCount();
        if (rows != 0 && !seen)
            RefuseUnseenDrop(GetTableName(), rows, temp, GetRecordCount(temp));
        // Under error mode 4 RunStatements neither throws nor asks when a statement fails.
        WithErrorMode(4, [this] { return DropTable(false); });
        return temp;
    }
    throw Exception(QStringLiteral("Таблица '%1' уже есть в базе").arg(temp));
}

bool TServerStoredObject::ApplyDeferredDefaults()
{
    // True once at least one default was set; a false answer for one field does not stop the
    // fields after it. ExecSql answers true for an empty text, so a field with nothing to run
    // counts as set.
    bool any = false;
    for (const QString& name : DeferredDefaultFields)
        if (ExecSql(BuildSetDefaultSql(name)))
            any = true;
    return any;
}

// Returns how many indexes could not be made; with AutoCreate off in the table description
// failures are not counted. failures may be null, the count is kept all the same. Without a
// description DropAllIndexes still runs and no index is made.
int TServerStoredObject::RecreateIndexes(QStringList* failures)
{
    const QString prefix = (m_tblInfo ? m_tblInfo->Alias : QString()) + QStringLiteral(". ");
    DropAllIndexes(true);
    int count = 0;
    for (int i = 0; m_tblInfo && i < m_tblInfo->Indexes.Count(); ++i) {
        const TTblIndex* index = m_tblInfo->Indexes.GetItem(i);
        bool made = false;
        // Cleared for each index, or one that fails without leaving a cause would be reported with
        // the cause of an earlier one.
        LastFailureCause.clear();
        QString cause;
        try {
            made = CreateIndex(index, false);
        } catch (const EAbort&) {
            // A cancel has to end the whole rebuild and not be counted as the failure of one
            // index.
            throw;
        } catch (const std::exception& e) {
            made = false;
            cause = EngineCauseText(e);
        }
        // CreateIndex may answer false without throwing; the cause is then the one RunStatements
        // stored on its way.
        if (cause.isEmpty())
            cause = LastFailureCause;
        if (made || !m_tblInfo->AutoCreate)
            continue;
        ++count;
        // With alias T, index IX and cause C the entry starts with "T. " and ends with "IX: C";
        // without a cause it ends after the index name.
        if (failures)
            failures->append(prefix + QStringLiteral("Ошибка создания индекса ") + index->IndexName.trimmed() +
                             (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause));
    }
    return count;
}
