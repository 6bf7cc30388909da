// The catalogue's commands on physical tables: creating, checking and
// dropping them, and clearing the temporary objects batch work leaves behind.
#include "tables/TblMan.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "database/DbfTable.h"
#include "database/FileStoredObject.h"
#include "database/IbGenerators.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "dataset/XTableError.h"
#include "platform/FolderSteps.h"
#include "platform/WholeFile.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// Compared in upper case with the start of bare names. The catalogue queries in
// DropTemporaryObjects spell the same prefix out as a literal, so a change here must be made there
// too.
const QString kTempPrefix = QStringLiteral("ZZX");

bool IsInterbaseKind(const QString& kind) { return kind == u"INTRBASE" || kind == u"INTERBASE"; }

// Runs one statement on the database; the engine's message when it fails.
std::optional<QString> TryExec(const QString& databaseName, const QString& statement)
{
    // An empty optional means success, so callers read !TryExec(...) as "the statement worked".
    // The failure text is returned rather than raised, which lets a caller go on to the next
    // object or ignore the outcome.
    try {
        TKQuery query;
        query.DatabaseName = databaseName;
        query.SetSQL(statement);
        query.ExecSQL();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Takes the first column of each row. Unlike TryExec it lets errors through to the caller. The
// names are trimmed because Firebird's catalogue columns can be padded with blanks, which would
// otherwise end up inside the quoted names built later.
QStringList ReadNames(const QString& databaseName, const QString& statement)
{
    TKQuery query;
    query.DatabaseName = databaseName;
    query.SetSQL(statement);
    query.Open();
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Fields(0)->AsString().trimmed();
    query.Close();
    return names;
}

// A data set of its own for one command, its server object without wait box.
std::unique_ptr<TXTable> CommandTable(const TTblInfo& info)
{
    // A separate object leaves the shared work table, and whatever it has open, untouched. The
    // caller must hold the returned pointer for as long as it uses the table's Server().
    auto table = std::make_unique<TXTable>();
    table->SetTblInfo(&info);
    table->Server()->SetInitModes(0x400 | 0x02);
    return table;
}

}  // namespace

// Replaces the contents of the list. For a folder alias the names keep their extension and are
// sorted without regard to case, for example "a.db", "B.dbf". DropTemporaryObjects relies on that
// extension to find the file again.
void TTblMan::GetTableNames(const QString& databaseName, QStringList& list)
{
    list.clear();
    if (IsLocalAlias(databaseName)) {
        // The engine's table names of a folder: the table files, extension kept.
        const QStringList files = QDir(LocalAliasFolder(databaseName))
                                      .entryList({QStringLiteral("*.db"), QStringLiteral("*.dbf")},
                                                 QDir::Files, QDir::Name | QDir::IgnoreCase);
        list = files;
        return;
    }
    std::unique_ptr<TServerStoredObject> object = CreateStoredObjectForAlias(databaseName, false, true);
    // Raising here keeps a database kind that has no server object distinct from a database
    // without tables, which gives an empty list.
    if (!object)
        throw Exception(QStringLiteral("Для базы данных '%1' нет серверного объекта").arg(databaseName));
    object->SetInitModes(0x400 | 0x02);
    object->GetTableList(&list);
}

// Turns the data-access layer's error into the table error, with a heading before the engine's
// text. Exceptions of other types pass through unchanged.
TDatabase* TTblMan::OpenDatabase(const QString& databaseName)
{
    try {
        return TSession::Default().OpenDatabase(databaseName);
    } catch (const EDatabaseError& e) {
        throw EXTableError(QString(), QStringLiteral("Ошибка базы данных:\n") + e.Message());
    }
}

// Made on first use and then shared by the commands that call it. Each of them closes it and sets
// its own description first, so nothing may be expected to survive in it from one command to the
// next.
TXTable& TTblMan::GetWorkTable()
{
    if (!m_workTable)
        m_workTable = std::make_unique<TXTable>();
    return *m_workTable;
}

bool TTblMan::CreateTable(const TTblInfo& info, bool replace)
{
    TXTable& table = GetWorkTable();
    // The work table may still be open on the previous command's description, so it is closed
    // before another one is set.
    table.Close();
    table.SetTblInfo(&info);
    return table.CreateServerTable(replace, true, false);
}

bool TTblMan::CreateIndex(const TTblInfo& info, const TTblIndex* index)
{
    TXTable& table = GetWorkTable();
    table.Close();
    table.SetTblInfo(&info);
    // An index of that name already there is dropped first, its errors ignored.
    return table.Server()->SetModes(0x400).CreateIndex(index, true);
}

namespace {

// Common entry of the four trigger commands. All names are checked before the work table is
// touched, so a refusal leaves it as it was. The returned object belongs to the shared work table
// and is meant for immediate use, before another command sets a different description.
TServerStoredObject& TriggerServer(TTblMan& man, const TTblInfo& info)
{
    // The trigger statements name the table bare: only plain names reach them.
    for (const QString& part : info.TableName.split(u'.'))
        if (!IsPlainSqlIdentifier(part.toUpper()))
            throw EXTableError(QString(), QStringLiteral("Недопустимое имя таблицы: \"") + info.TableName + u'"');
    // The check covers every trigger of the description, even when the command concerns a single
    // one: one unsuitable name refuses them all.
    for (int i = 0; i < info.Triggers.Count(); ++i) {
        const QString& name = info.Triggers.GetItem(i)->TriggerName;
        if (!IsPlainSqlIdentifier(name.toUpper()))
            throw EXTableError(QString(), QStringLiteral("Недопустимое имя триггера: \"") + name + u'"');
    }
    TXTable& table = man.GetWorkTable();
    table.Close();
    table.SetTblInfo(&info);
    return *table.Server();
}

} // namespace

bool TTblMan::CreateTrigger(const TTblInfo& info, const TTblTrigger& trigger)
{
    return TriggerServer(*this, info).CreateTrigger(trigger, true);
}

bool TTblMan::CreateTriggers(const TTblInfo& info)
{
    return TriggerServer(*this, info).CreateTriggers(true);
}

bool TTblMan::DropTrigger(const TTblInfo& info, const TTblTrigger& trigger)
{
    return TriggerServer(*this, info).DropTriggerByName(trigger);
}

bool TTblMan::DropTriggers(const TTblInfo& info)
{
    return TriggerServer(*this, info).DropAllTriggers(false);
}

bool TTblMan::CreateIndexes(const TTblInfo& info, bool withPrimary)
{
    std::unique_ptr<TXTable> table = CommandTable(info);
    return table->Server()->CreateIndexes(true, withPrimary, false);
}

bool TTblMan::DropIndexes(const TTblInfo& info, bool withPrimary)
{
    std::unique_ptr<TXTable> table = CommandTable(info);
    return table->Server()->DropAllIndexes(withPrimary);
}

// True means the table was created or rebuilt, not that it was found in order. A table that needed
// nothing gives false, and a refusal is raised.
bool TTblMan::CheckTable(const TTblInfo& info)
{
    std::unique_ptr<TXTable> table = CommandTable(info);
    return CheckTableStructure(*table, nullptr);
}

bool TTblMan::TableExists(const TTblInfo& info)
{
    std::unique_ptr<TXTable> table = CommandTable(info);
    return table->ServerObjectExists(0);
}

bool TTblMan::DropTable(const TTblInfo& info)
{
    TXTable& table = GetWorkTable();
    table.Close();
    table.SetTblInfo(&info);
    // Cautious: a table that is gone while its generator is left asks about
    // the generator; dropping only that is no table dropped.
    const bool existed = table.Server()->TableExists();
    // DropServerTable stands first so that it runs even when the table was missing. With the
    // operands swapped, the short circuit would skip the question about a leftover generator.
    return table.DropServerTable(true) && existed;
}

// The result can only be true; a failure to open reaches the caller as an exception.
bool TTblMan::OpenTableByAlias(const QString& alias, TXTable& table)
{
    table.SetTableAlias(alias);
    table.Open();
    return true;
}

// Drops a table known only by name and kind, with no description at hand. Types 0 to 2 are handled
// as files and return early. For the others the statement's error is kept in a variable, so that
// the generator or sequence is still dealt with before it is raised.
void TTblMan::DropPhysicalTable(const QString& tableName, int serverType, const QString& databaseName,
                                bool withGenerator)
{
    const QString name = tableName.trimmed();
    if (serverType >= 0 && serverType <= 2) {
        // Desktop tables are files: an extension is kept as given.
        CheckTableFileName(name);
        QString file = name;
        // "ORDERS" becomes "ORDERS.db" for type 0 and "ORDERS.dbf" for types 1 and 2, while
        // "ORDERS.dbf" stays as it is for all three.
        if (!name.contains(u'.'))
            file += serverType == 0 ? QStringLiteral(".db") : QStringLiteral(".dbf");
        const QString path = FindLocalTableFile(databaseName, file);
        if (!QFile::exists(path))
            throw Exception(QStringLiteral("Таблица ") + file + QStringLiteral(" не найдена"));
        if (const int error = RemoveFileNamed(path); error != 0)
            throw Exception(QStringLiteral("Не удалось удалить таблицу ") + file + QStringLiteral(": ") +
                            FileWriteFaultText(-error));
        return;
    }
    CheckSqlTableName(name);
    std::optional<QString> error;
    if (serverType == skInterbase) {
        // The table and its generator are named as the description spells
        // the table, the way they were created.
        error = TryExec(databaseName, QStringLiteral("DROP TABLE ") + SqlIdentifier(name));
        // The table "Orders" has the generator "Orders_GEN". It is looked up first, so a table
        // without one causes no error, and it is dropped even if dropping the table failed, which
        // clears a generator left behind alone.
        const QString generator = name + QStringLiteral("_GEN");
        if (withGenerator && IbGeneratorExists(databaseName, QuotedSqlName(generator))) {
            const std::optional<QString> generatorError =
                TryExec(databaseName, QStringLiteral("DROP SEQUENCE ") + SqlIdentifier(generator));
            // A failed generator drop replaces any message about the table. If only the table drop
            // failed, the raised text says that the generator was removed, so the exception then
            // reports a partial result. If both worked, nothing is raised.
            if (generatorError)
                error = generatorError;
            else if (error)
                error = QStringLiteral("Генератор успешно удален");
        }
    } else {
        const QString dropped = serverType == skMssql ? StripOwnerPrefix(name) : name;
        error = TryExec(databaseName, QStringLiteral("DROP TABLE ") + dropped);
        // The result is ignored, so a table without a sequence is no error. The owner stays in the
        // name: "SCOTT.T" gives "SCOTT.T_SEQ".
        if (serverType == skOracle && withGenerator)
            TryExec(databaseName, QStringLiteral("DROP SEQUENCE ") + name + QStringLiteral("_SEQ"));
    }
    FlushTableInfo(name, databaseName);
    if (error)
        throw Exception(*error);
}

void TTblMan::FlushTableInfo(const QString&, const QString& databaseName)
{
    // The data-access layer reads a table's columns afresh at every opening:
    // only the database must be there.
    OpenDatabase(databaseName);
}

void TTblMan::RefreshTableInfo(const TTblInfo& info)
{
    // Types up to 2 are the file tables, as in DropPhysicalTable, and need no database opened.
    if (info.ServerType > 2)
        FlushTableInfo(info.TableName, info.DbAlias);
}

// Gathers the names, asks once, then drops the objects one by one, so a DROP that fails does not
// stop the rest. Returns -1 when the user declines, otherwise the number of objects removed, which
// may be 0.
int TTblMan::DropTemporaryObjects(const QString& databaseName)
{
    const QString kind = GetAliasDbmsName(databaseName);
    const bool files = kind == u"STANDARD";
    // Only what this user made: other users' work tables may be in use.
    QStringList tables, generators;
    if (IsInterbaseKind(kind)) {
        // STARTING WITH respects case, so only names stored in capitals match. COALESCE is needed
        // because the system flag may be null, and TRIM because the owner name may be padded.
        tables = ReadNames(databaseName, QStringLiteral(
                                             "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                             "STARTING WITH 'ZZX' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
                                             "TRIM(RDB$OWNER_NAME) = CURRENT_USER ORDER BY 1"));
        generators = ReadNames(databaseName, QStringLiteral(
                                                 "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE "
                                                 "RDB$GENERATOR_NAME STARTING WITH 'ZZX' AND "
                                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND TRIM(RDB$OWNER_NAME) = "
                                                 "CURRENT_USER ORDER BY 1"));
    } else {
        QStringList names;
        GetTableNames(databaseName, names);
        QString user;
        if (!files)
            if (TDatabase* db = OpenDatabase(databaseName))
                user = ParamValue(db->ConnectParams(), QStringLiteral("USER NAME")).trimmed();
        for (const QString& name : names) {
            // In a file name the dot begins the extension, so only server names lose a prefix
            // before the comparison.
            const QString bare = files ? name : StripOwnerPrefix(name);
            if (!bare.left(3).toUpper().startsWith(kTempPrefix))
                continue;
            const qsizetype dot = name.indexOf(u'.');
            // For the user SCOTT, "scott.ZZX1" is kept and "HR.ZZX1" is passed over. A name
            // without a dot carries no owner to compare.
            if (!files && dot > 0 && !user.isEmpty() && name.left(dot).compare(user, Qt::CaseInsensitive) != 0)
                continue;
            // The full name is kept, owner or extension included, because the drop below needs it
            // to reach the right object.
            tables << name;
        }
        if (kind == u"ORACLE")
            generators = ReadNames(databaseName, QStringLiteral("SELECT SEQUENCE_NAME FROM USER_SEQUENCES WHERE "
                                                                "SEQUENCE_NAME LIKE 'ZZX%'"));
    }

    QString question = QStringLiteral("Все временные объекты, находящиеся в базе данных,\nбудут удалены. Продолжить?");
    const QStringList named = tables + generators;
    if (!named.isEmpty()) {
        // With 25 names, the first 20 are listed and the last line reads "... (25)": the total,
        // not the remainder.
        constexpr int shown = 20;
        question += QStringLiteral("\n\n") + named.mid(0, shown).join(u'\n');
        if (named.size() > shown)
            question += QStringLiteral("\n... (%1)").arg(named.size());
    }
    if (ShowMessageBox(question, QString(), MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return -1;

    int count = 0;
    {
        // The enclosing block ends the wait box before the closing message is shown.
        TWaitBox box(QStringLiteral("Удаление временных таблиц..."));
        for (const QString& name : tables) {
            box.SetStatus(QStringLiteral("таблица ") + name);
            const QString target = files ? u'"' + name + u'"' : name;
            if (!files)
                CheckSqlTableName(name);
            else
                CheckTableFileName(name);
            bool dropped = false;
            if (files) {
                const QString path = FindLocalTableFile(databaseName, name);
                dropped = RemoveFileNamed(path) == 0;
            } else {
                // Names read from Firebird's catalogue are kept letter for letter.
                dropped = !TryExec(databaseName, QStringLiteral("DROP TABLE ") +
                                                     (IsInterbaseKind(kind) ? SqlIdentifier(target) : target));
            }
            if (dropped)
                ++count;
        }
        // Generators come after the tables: Firebird refuses to drop one that a trigger still
        // uses, and a table's triggers go with the table.
        for (const QString& name : generators) {
            if (IsInterbaseKind(kind)) {
                // The generator of a table is the table's name with "_GEN".
                const bool tableGenerator = name.endsWith(QLatin1String("_GEN"), Qt::CaseInsensitive);
                // "ZZX1_GEN" gives "ZZX1", the table name that DropIbTableGenerator is called
                // with. A generator without that ending is dropped under its own name.
                const QString table = tableGenerator ? name.left(name.size() - 4) : name;
                box.SetStatus(QStringLiteral("генератор ") + table);
                if (tableGenerator)
                    DropIbTableGenerator(QuotedSqlName(table), databaseName, true);
                else
                    TryExec(databaseName, QStringLiteral("DROP SEQUENCE ") + SqlColumnName(name));
                // Success is judged by the generator being gone, whichever of the two ways was
                // taken to drop it.
                if (!IbGeneratorExists(databaseName, QuotedSqlName(name)))
                    ++count;
            } else {
                // Only Oracle gets here, since no other kind outside Interbase fills the generator
                // list.
                box.SetStatus(QStringLiteral("последовательность ") + name);
                CheckSqlObjectName(name);
                if (!TryExec(databaseName, QStringLiteral("DROP SEQUENCE ") + name))
                    ++count;
            }
        }
    }
    ShowMessageBox(count > 0 ? QStringLiteral("Удалено временных объектов: ") + QString::number(count)
                             : QStringLiteral("Не обнаружено ни одного временного объекта"),
                   QString(), MB_ICONINFORMATION);
    return count;
}
