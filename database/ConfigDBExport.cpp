// The chooser of the registered declarations, and their export into the
// table "CFGDB_XAR".
#include "database/ConfigDB.h"

#include "common/MessageBox.h"
#include "database/CfgDBdef.h"
#include "common/WaitBox.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "database/TableQuery.h"
#include "platform/Exception.h"

#include <QSet>

namespace {

// The data-set field of a column of the description.
TField* ColumnField(TTableQuery& table, const TTblInfoBase& info, const QString& column)
{
    // A described column is looked up by the alias its description gives it. A column the
    // description lacks is looked up under the name asked for.
    const TTblField* f = info.FindField(column);
    return table.FieldByName(f ? f->Alias : column);
}

}  // namespace

// Adds a row for each registered declaration whose designation the table does not hold yet; rows
// already there are left as they are. An exception is shown here and not passed on, so the caller
// gets no sign of a partial export.
void TConfigDB::ExportDescripts(bool replaceAll)
{
    TWaitCursor wait;
    try {
        std::unique_ptr<TTblInfoBase> info = TService<IConfigDBSupport>::Get().TableDescription(QStringLiteral("CFGDB_XAR"));
        // The rows must go before the table is read below. Read earlier, their designations would
        // count as written and the declarations would be skipped.
        if (replaceAll) {
            TKQuery empty;
            empty.DatabaseName = info->DbAlias;
            empty.SetSQL(QStringLiteral("DELETE FROM ") + SqlIdentifier(info->TableName));
            empty.ExecSQL();
        }
        TTableQuery table;
        table.SetTblInfo(*info);
        table.Open();
        TField* oboz = ColumnField(table, *info, QStringLiteral("XAR_OBOZ"));
        // Each designation once: the registry may hold a declaration twice.
        QSet<QString> written;
        // Trimmed and upper-cased, so that "abc " in the table and "abc" in the registry meet as
        // "ABC".
        for (table.First(); !table.Eof(); table.Next())
            written.insert(oboz->AsString().trimmed().toUpper());
        for (const TDescript* d : Registered) {
            const QString designation = d->Designation.toUpper();
            if (written.contains(designation))
                continue;
            table.Append();
            oboz->SetAsString(designation);
            ColumnField(table, *info, QStringLiteral("XAR_NAIM"))->SetAsString(d->Name);
            ColumnField(table, *info, QStringLiteral("XAR_TYPE"))->SetAsInteger(d->ValueType);
            ColumnField(table, *info, QStringLiteral("XAR_PRIV"))
                ->SetAsString(d->PerOperator ? QStringLiteral("T") : QStringLiteral("F"));
            // Each row is posted, applied and committed by itself, so a failure at a later
            // declaration leaves the earlier ones stored.
            table.Post();
            table.ApplyUpdates();
            table.CommitUpdates();
            written.insert(designation);
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Offers the known declarations as lines of designation, tab, name, and turns the chosen line back
// into a declaration by its first part. Null comes back when nothing is chosen, when no request
// service is there, and after an exception, which is shown here.
TDescript* TConfigDB::ChooseDescript(const QString& designation)
{
    try {
        QStringList lines;
        {
            TWaitCursor wait;
            for (const TDescript* d : Registered)
                lines << d->Designation + u'\t' + d->Name;
            if (Def) {
                for (const QString& line : Def->Descripts()) {
                    // The text before the first "=" is the designation. One that mode 0 finds is
                    // skipped; one that only mode 1 finds gets a line of its own.
                    const QString name = line.section(u'=', 0, 0);
                    if (FindDescript(name, 0))
                        continue;
                    if (const TDescript* d = FindDescript(name, 1))
                        lines << d->Designation + u'\t' + d->Name;
                }
            }
            // A tab sorts below the printable characters, so "AB" comes before "ABC" whatever
            // their names are. The sort must precede the search below, which yields an index into
            // this list.
            lines.sort();
        }
        int selected = 0;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].section(u'\t', 0, 0).compare(designation, Qt::CaseInsensitive) == 0) {
                selected = i;
                break;
            }
        IConfigParamRequest* request = TService<IConfigParamRequest>::Find();
        const int chosen = request ? request->ChooseConfigParam(lines, selected) : -1;
        // From here to the end of the block this name hides the parameter and means the chosen
        // designation. An index outside the list, -1 included, makes it empty.
        const QString designation = chosen >= 0 && chosen < lines.size() ? lines[chosen].section(u'\t', 0, 0) : QString();
        if (!designation.isEmpty())
            return FindDescript(designation, 1);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    return nullptr;
}
