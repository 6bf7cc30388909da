/*
 * Looks up, reads and drops Firebird generators, each step with its own query on the named
 * database. The public functions first turn the caller's text into the catalogue's form of the
 * name, and the inner helpers take that form as it is. A value is read only once the catalogue
 * shows the generator, and an unforced drop depends on that same read.
 */
#include "database/IbGenerators.h"

#include "database/KQuery.h"
#include "database/SqlNames.h"

namespace {

// A name written in double quotes keeps its case; any other is the engine's
// upper-case form of the name.
QString GeneratorName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) {
        // A doubled quote inside stands for one: "A""b" gives A"b, while Ab without quotes gives
        // AB.
        QString inner = t.mid(1, t.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return t.toUpper();
}

bool ExistsByName(const QString& databaseName, const QString& name)
{
    TKQuery q;
    q.DatabaseName = databaseName;
    q.SetSQL(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where RDB$GENERATOR_NAME = :NAME"));
    q.ParamByName(QStringLiteral("NAME"))->SetValue(name);
    try {
        q.Open();
        const bool found = !q.IsEmpty();
        q.Close();
        return found;
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Невозможно открыть системную таблицу\n") + e.Message(), e.Kind(),
                             e.NativeCode());
    }
}

int ValueByName(const QString& name, const QString& databaseName)
{
    // Stays outside the try: a failure to open the system table reaches the caller as an
    // exception, while a failed read of the value gives -1.
    if (!ExistsByName(databaseName, name))
        return -1;
    try {
        // RDB$DATABASE has exactly one row in every database.
        TKQuery q;
        q.DatabaseName = databaseName;
        // A step of 0 returns the current value without advancing the generator.
        q.SetSQL(QStringLiteral("SELECT  Gen_Id(") + SqlColumnName(name) + QStringLiteral(", 0) FROM RDB$DATABASE"));
        q.Open();
        bool ok = false;
        const qlonglong v = q.Fields(0)->Value().toLongLong(&ok);
        if (!ok || v < INT_MIN || v > INT_MAX)
            return -1;
        return int(v);
    } catch (const Exception&) {
        return -1;
    }
}

}  // namespace

bool IbGeneratorExists(const QString& databaseName, const QString& generatorName)
{
    return ExistsByName(databaseName, GeneratorName(generatorName));
}

int GetIbGeneratorValue(const QString& generatorName, const QString& databaseName)
{
    return ValueByName(GeneratorName(generatorName), databaseName);
}

void DropIbTableGenerator(const QString& tableName, const QString& databaseName, bool force)
{
    // The suffix is added after the quotes are gone: orders gives ORDERS_GEN, "Orders" gives
    // Orders_GEN.
    const QString name = GeneratorName(tableName) + QStringLiteral("_GEN");
    if (!force && ValueByName(name, databaseName) == -1)
        return;
    // The system tables are read-only on Firebird 3: the generator goes
    // with DROP SEQUENCE; the engine refuses system generators itself.
    try {
        TKQuery q;
        q.DatabaseName = databaseName;
        q.SetSQL(QStringLiteral("DROP SEQUENCE ") + SqlColumnName(name));
        q.ExecSQL();
    } catch (const Exception&) {
    }
}
