// Triggers of a table and stored objects whose CREATE texts the trigger and
// procedure catalogues keep: texts, names, creating, replacing, dropping,
// switching triggers off and on.
#include "common/MessageBox.h"
#include "common/SqlMacro.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "database/StoredObjectTexts.h"
#include "platform/Exception.h"

#include <vector>

namespace {

// The name without its owner part.
QString WithoutOwner(const QString& name)
{
    // Cuts at the first dot only: "dbo.TR_A" gives "TR_A", and "A.B.C" gives "B.C".
    const QString trimmed = name.trimmed();
    const int dot = trimmed.indexOf(u'.');
    return dot < 0 ? trimmed : trimmed.mid(dot + 1);
}

// Reads a trigger's text from the trigger catalogue and other kinds from the procedure catalogue.
// With the flag set, a kind that is neither trigger nor procedure gets an empty text without a
// lookup.
QString CatalogueText(int kind, const QString& name, bool triggersOnlyForKind1)
{
    IStoredObjectTexts& texts = TService<IStoredObjectTexts>::Get();
    if (kind == okTrigger)
        return texts.TriggerText(name);
    if (triggersOnlyForKind1 && kind != okProcedure)
        return QString();
    return texts.ProcedureText(name);
}

}  // namespace

// ---------------------------------------------------------------- texts and names

QString TServerStoredObject::BuildObjectText(const QString& name, int kind, const QString& text) const
{
    // A text handed in wins; the catalogue is asked only when it is blank. If both are blank, the
    // blank text goes back to the caller with no macro filled.
    QString result = text;
    if (result.trimmed().isEmpty())
        result = CatalogueText(kind, name, true);
    if (result.trimmed().isEmpty())
        return result;
    SubstituteSqlMacro(result, WithoutOwner(name), QStringLiteral("OBJECT_NAME"));
    PutTableMacro(result);
    return result;
}

// A name read from Firebird's catalogue is kept letter for letter there.
QString TServerStoredObject::CatalogueSqlName(const QString& name) const
{
    return ServerKind == skInterbase && IsPlainSqlIdentifier(name) ? SqlIdentifier(name) : name;
}

// A trigger's text names its table and, after it, itself ("%TABLE_NAME_BU").
void TServerStoredObject::PutTableMacro(QString& text) const
{
    // BuildObjectText and GetObjectNameFromText both fill the table name through here. They have
    // to agree, or the name looked up and dropped would differ from the one the statement creates.
    const QString table = GetObjectCatalogName(QString(), okTable);
    const QString macro = QStringLiteral("TABLE_NAME");
    if (PutsTableName(macro, table))
        PutTableNameMacro(text, macro, table);
    else
        SubstituteSqlMacro(text, table, macro);
}

// Finds the name an object will really have by filling the macros and reading the name out of the
// CREATE text, because that text may create it under another name than the catalogue's. Without
// any text the result is empty; with a text that yields no name it is the given name without its
// owner.
QString TServerStoredObject::GetObjectNameFromText(const QString& name, int kind, const QString& text) const
{
    QString source = text;
    if (source.trimmed().isEmpty())
        source = CatalogueText(kind, name, false);
    if (source.trimmed().isEmpty())
        return QString();
    const QString bare = WithoutOwner(name);
    SubstituteSqlMacro(source, bare, QStringLiteral("OBJECT_NAME"));
    PutTableMacro(source);
    const QString created = GetCreatedObjectName(source);
    return created.isEmpty() ? bare : created;
}

// ---------------------------------------------------------------- triggers of the table

bool TServerStoredObject::CreateTrigger(const TTblTrigger& trigger, bool dropFirst)
{
    TLocal_RestoreFromInit scope(this);
    // The drop's result is not looked at, so a trigger that was not there to drop does not by
    // itself keep the new one from being made.
    if (dropFirst)
        WithErrorMode(4, [&] { return DropTriggerByName(trigger); });
    const QString text = BuildObjectText(trigger.TriggerName, okTrigger, QString());
    SelectOperation(6);
    SetMessageMacro(GetTableName(), QStringLiteral("TABLE_NAME"));
    SetMessageMacro(trigger.TriggerName, QStringLiteral("OBJECT_NAME"));
    return ExecSql(text);
}

bool TServerStoredObject::CreateTriggers(bool dropFirst)
{
    TLocal_RestoreFromInit scope(this);
    // Passing false keeps the auto-increment, update and delete triggers that the server class
    // names itself; just the others are dropped before the described ones are made.
    if (dropFirst)
        WithErrorMode(4, [this] { return DropAllTriggers(false); });
    AnswerMode = 0x10;
    // The triggers were already dropped together above, so each is created without a drop of its
    // own. The first failure ends the loop, leaving the earlier ones in place. Without a table
    // description nothing is created and the result is true.
    for (int i = 0; m_tblInfo && i < m_tblInfo->Triggers.Count(); ++i)
        if (!CreateTrigger(*m_tblInfo->Triggers.GetItem(i), false))
            return false;
    return true;
}

bool TServerStoredObject::DropTriggerByName(const TTblTrigger& trigger)
{
    // The name dropped is the one the stored text creates, not TriggerName itself.
    return ExecSql(BuildDropTriggerSql(GetObjectNameFromText(trigger.TriggerName, okTrigger, QString())));
}

bool TServerStoredObject::DropAllTriggers(bool withSystem)
{
    TLocal_RestoreFromInit scope(this);
    // The whole list is read before the first drop, so the drops cannot disturb the rows being
    // walked.
    std::vector<QVariantList> rows;
    if (!ReadCatalogRows(BuildTriggerListSql(), {}, rows))
        return false;
    auto same = [](const QString& a, const QString& b) {
        // An empty system name matches nothing, so a server that gives none has its triggers
        // treated as ordinary ones.
        return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const QString table = GetObjectCatalogName(QString(), okTable);
    const QString autoInc = GetObjectCatalogName(QString(), okAutoIncTrigger);
    // A server without own names for them names them after the table.
    const QString update = GetObjectCatalogName(QString(), okUpdateTrigger);
    const QString remove = GetObjectCatalogName(QString(), okDeleteTrigger);
    for (const QVariantList& row : rows) {
        const QString name = row.value(0).toString().trimmed();
        if (name.isEmpty())
            continue;
        // A system trigger is recognised only when its name differs from the table's. With table
        // ORDERS and auto-increment name ORDERS_AI, a row "orders_ai" is kept unless withSystem is
        // set. If the auto-increment name were ORDERS too, a trigger ORDERS would go on to the
        // next tests and could end as an ordinary drop.
        if (same(name, autoInc) && autoInc != table) {
            if (withSystem)
                DropAutoIncTrigger();
        } else if (same(name, update) && update != table) {
            if (withSystem)
                DropUpdateTrigger();
        } else if (same(name, remove) && remove != table) {
            if (withSystem)
                DropDeleteTrigger();
        } else {
            DropTrigger(CatalogueSqlName(name));
        }
    }
    // True says that the list was read; the results of the single drops are not collected.
    return true;
}

bool TServerStoredObject::DisableTriggers(bool all)
{
    TLocal_RestoreFromInit scope(this);
    const QString autoInc = GetObjectCatalogName(QString(), okAutoIncTrigger).trimmed();
    // One statement covers the whole table when all are wanted, or when there is no auto-increment
    // trigger to spare. Otherwise the triggers are switched off one by one, so that the
    // auto-increment one keeps working.
    if (all || autoInc.isEmpty())
        return ExecSql(BuildDisableAllTriggersSql());
    std::vector<QVariantList> rows;
    if (!ReadCatalogRows(BuildTriggerListSql(), {}, rows))
        return false;
    for (const QVariantList& row : rows) {
        const QString name = row.value(0).toString().trimmed();
        if (!name.isEmpty() && name.compare(autoInc, Qt::CaseInsensitive) != 0)
            DisableTrigger(CatalogueSqlName(name));
    }
    return true;
}

// The name goes into the statement as given. One read from the catalogue must pass
// CatalogueSqlName first, as DisableTriggers does.
bool TServerStoredObject::DisableTrigger(const QString& name) { return ExecSql(BuildDisableTriggerSql(name)); }

bool TServerStoredObject::EnableTrigger(const QString& name) { return ExecSql(BuildEnableTriggerSql(name)); }

bool TServerStoredObject::EnableAllTriggers() { return ExecSql(BuildEnableAllTriggersSql()); }

// ---------------------------------------------------------------- stored objects

bool TServerStoredObject::CreateObject(int kind, const QString& name, const QString& text)
{
    TLocal_RestoreFromInit scope(this);
    // The macros are filled here, so callers pass the text with them still in it.
    const QString statement = BuildObjectText(name, kind, text);
    SelectOperation(57);
    SetMessageMacro(name, QStringLiteral("OBJECT_NAME"));
    return ExecSql(statement);
}

bool TServerStoredObject::CreateObjectAsk(const QString& name, const QString& text, bool ask, QStringList* list)
{
    TLocal_RestoreFromInit scope(this);
    int answer = IDYES;
    QString source = text;
    if (source.trimmed().isEmpty())
        source = CatalogueText(okProcedure, name, false);
    // The kind comes from the text itself, since the caller gives none; the later existence checks
    // and the drop depend on it.
    const QString typeWord = GetCreatedObjectType(source);
    const int kind = KindOfTypeWord(typeWord);
    // A text of no known kind could neither be checked for nor dropped
    // before it is made again: nothing is run.
    if (kind == okUnknown && !source.trimmed().isEmpty()) {
        const QString message =
            QStringLiteral("Не удалось определить тип объекта %1 по тексту (\"%2\"). Объект не создан.")
                .arg(name.trimmed(), typeWord);
        if (list)
            list->append(message);
        ReportFailure(message, QString());
        return false;
    }
    // The checks and the drop use the name the text creates, which may differ from the one passed
    // in.
    const QString objectName = GetObjectNameFromText(name, kind, text);
    const QString clash = QStringLiteral("Объект '%1' уже существует.").arg(objectName);
    if (ask) {
        // With no object of that kind the user is not asked, and the answer stays IDYES.
        if (ObjectExists(objectName, kind)) {
            answer = ShowMessageBox(QStringLiteral("Объект существует %1. Заменить?").arg(objectName),
                                    QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION);
            if (answer == IDYES)
                DropObjectByKind(kind, objectName);
        } else if (ServerKind == skMssql && list && ObjectExists(objectName, okAnyObject)) {
            // On SQL Server objects of different kinds share one set of names, so a table can
            // block a procedure of the same name. The clash is noted and shown, but creation is
            // still tried.
            list->append(clash);
            ShowWarningMessage(clash);
        }
    } else {
        // Without asking, the same clash only goes to the list, with no message box.
        if (ServerKind == skMssql && list && !ObjectExists(objectName, kind) && ObjectExists(objectName, okAnyObject))
            list->append(clash);
        WithErrorMode(4, [&] { return DropObjectByKind(kind, objectName); });
    }
    // Reached with another answer only when the user refused to replace; the existing object is
    // then untouched.
    if (answer != IDYES)
        return false;
    return CreateObject(kind, name, text);
}

bool TServerStoredObject::DropProcedure(const QString& name) { return ExecSql(BuildDropProcedureSql(name)); }

bool TServerStoredObject::DropFunction(const QString& name) { return ExecSql(BuildDropFunctionSql(name)); }

bool TServerStoredObject::DropView(const QString& name) { return ExecSql(BuildDropViewSql(name)); }

bool TServerStoredObject::DropType(const QString& name) { return ExecSql(BuildDropTypeSql(name)); }

bool TServerStoredObject::DropObjectByKind(int kind, const QString& name)
{
    // Keeps a DROP without a name from being run. The single drop methods have no such test, so
    // direct callers must pass a name.
    if (name.trimmed().isEmpty())
        return false;
    switch (kind) {
    case okTable: return ExecSql(BuildDropTableSql(name));
    case okTrigger: return DropTrigger(name);
    case okSequence: return DropSequence(name);
    case okView: return DropView(name);
    case okProcedure: return DropProcedure(name);
    case okFunction: return DropFunction(name);
    case okType: return DropType(name);
    // Kinds not listed, okUnknown and okAnyObject among them, run nothing and count as failed.
    default: return false;
    }
}
