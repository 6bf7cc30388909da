/*
 * Stores one rich-text help entry per object type and alias, and opens the help window when the
 * configuration parameter allows it. ShowContextHelp checks the parameter and hands over to the
 * window service, while TContextHelp reads and writes the entry. Both of its methods build their
 * SQL from THelpTable, which supplies physical names from the table description. SaveHelp writes
 * under the type and alias left by LoadHelp, so load comes before save.
 */
#include "tables/ContextHelp.h"

#include "common/WaitBox.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/Transaction.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

const QString kHelpTable = QStringLiteral("CONTEXT_HELP");

TDescript& ContextHelpDescript()
{
    // The callback has to add this descriptor first, because the function returns list[0].
    TConfigDB& db = ConfigDB();
    TDescriptList& list = db.ModuleDescripts(QStringLiteral("context help"), [](TDescriptList& l) {
        l.Add(std::make_unique<TDescript>(QStringLiteral("kfg_cntx_help"),
                                          QStringLiteral("Поддержка контекстной справки"), cfgLogical, false,
                                          QStringLiteral("0")));
    });
    db.RegisterOnce(list);
    return *list[0];
}

// The description of the help table and its three fields' physical names.
struct THelpTable {
    THelpTable()
    {
        // The description must be loaded before the three lookups below, which take their physical
        // field names from it.
        GlobalTblMan().LoadTblInfo(kHelpTable, Info, 0);
        Help = Info.GetFieldName(QStringLiteral("HELP_TEXT"));
        Type = Info.GetFieldName(QStringLiteral("OBJECT_TYPE"));
        Alias = Info.GetFieldName(QStringLiteral("TF_ALIAS"));
    }
    // The object's row, its type and alias bound.
    void Bind(TKQuery& q, int type, const QString& alias) const
    {
        // Callers set the SQL first, as the parameters are looked up in it by name. SELECT, COUNT,
        // UPDATE and INSERT all use these two parameter names, so one routine binds them all.
        q.DatabaseName = Info.DbAlias;
        q.ParamByName(QStringLiteral("OBJECT_TYPE"))->SetTyped(ftInteger, type);
        q.ParamByName(QStringLiteral("TF_ALIAS"))->SetTyped(ftString, alias);
    }
    QString Where() const { return Type + QStringLiteral("=:OBJECT_TYPE AND ") + Alias + QStringLiteral("=:TF_ALIAS"); }

    TTblInfo Info;
    QString Help, Type, Alias;
};

}  // namespace

bool ContextHelpEnabled()
{
    bool on = false;
    ConfigDB().GetDescriptBool(ContextHelpDescript(), on);
    return on;
}

bool ShowContextHelp(int objectType, const QString& alias, bool readOnly, bool force)
{
    // With force set the window opens even when the parameter is off. True means the window was
    // called, not that an entry exists.
    if (!ContextHelpEnabled() && !force)
        return false;
    TService<IContextHelpWindow>::Get().ShowContextHelp(objectType, alias, readOnly);
    return true;
}

void TContextHelp::LoadHelp(int objectType, const QString& alias)
{
    ObjectType = objectType;
    ObjectAlias = alias;
    TWaitBox wait(QStringLiteral("Загрузка справки..."));
    const THelpTable table;
    TKQuery q;
    // The alias is bound, never put into the statement.
    q.SetSQL(QStringLiteral("SELECT ") + table.Help + QStringLiteral(" FROM ") + table.Info.TableName +
             QStringLiteral("\nWHERE ") + table.Where());
    table.Bind(q, objectType, alias);
    q.Open();
    Text.clear();
    if (!q.IsEmpty())
        Text = q.Fields(0)->AsBytes();
}

void TContextHelp::SaveHelp(const QByteArray& rtf)
{
    const THelpTable table;
    // One transaction spans the count and the write that depends on it.
    TLocXTransaction transaction(table.Info.DbAlias);
    TKQuery count;
    count.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table.Info.TableName + QStringLiteral(" WHERE ") +
                 table.Where());
    table.Bind(count, ObjectType, ObjectAlias);
    count.Open();
    // COUNT(*) yields a row even when nothing matches, so the result needs no IsEmpty check: 0
    // leads to INSERT, 1 to UPDATE.
    const bool exists = count.Fields(0)->AsInteger() > 0;
    TKQuery write;
    if (exists)
        write.SetSQL(QStringLiteral("UPDATE ") + table.Info.TableName + QStringLiteral(" SET ") + table.Help +
                     QStringLiteral("=:HELP_TEXT WHERE ") + table.Where());
    else
        write.SetSQL(QStringLiteral("INSERT INTO ") + table.Info.TableName + QStringLiteral(" (") + table.Type +
                     QStringLiteral(", ") + table.Alias + QStringLiteral(", ") + table.Help +
                     QStringLiteral(") VALUES (:OBJECT_TYPE, :TF_ALIAS, :HELP_TEXT)"));
    table.Bind(write, ObjectType, ObjectAlias);
    write.ParamByName(QStringLiteral("HELP_TEXT"))->SetTyped(ftBlob, rtf);
    write.ExecSQL();
    transaction.Commit();
    // Set only after the commit, so a failed save leaves the previously loaded text here.
    Text = rtf;
}
