#pragma once
// A described table over embedded Firebird whose data set is filtered by a
// condition group, and the five roads a group's rows take: the grid, its
// count, the totals by query and by loop, and the search; beside them the
// rows the server itself selects for the program's SQL of the group.
#include "../QtPrinters.h"
#include "../database/CheckedLogonUsers.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../filters/CondTestUtils.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "evaluator/DataSetFormulas.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "platform/CodePage.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <map>
#include <vector>

namespace condroads {

class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// A column of the table besides ID and AMOUNT: its name, its type in SQL
// and its description's type, subtype and length.
struct TColumn {
    QString Name;
    QString Sql;
    uint8_t Type = 1;
    uint8_t SubType = 0;
    int Length = 0;
};

// The table S (ID INTEGER primary key, AMOUNT INTEGER, then the columns),
// its data set open with a sum of AMOUNT among its totals. rows are the
// values of whole rows in the table's order, or of the columns named by
// rowColumns; then the statements of afterRows run. charSet names the
// connection's character set (none: the engine's default).
class TRoadsTable {
public:
    TRoadsTable(const std::vector<TColumn>& columns, const QStringList& rows, const QString& charSet = QString(),
                const QString& rowColumns = QString(), const QStringList& afterRows = {})
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDataSetFormulas();
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        QString create = "CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT INTEGER";
        for (const TColumn& c : columns)
            create += ", " + c.Name + ' ' + c.Sql;
        Db.Exec(create + ')');
        const QString insert = rowColumns.isEmpty() ? QString("INSERT INTO S VALUES (")
                                                    : "INSERT INTO S (" + rowColumns + ") VALUES (";
        for (const QString& row : rows)
            Db.Exec(insert + row + ")");
        for (const QString& statement : afterRows)
            Db.Exec(statement);
        info.Alias = info.TableName = "S";
        info.DbAlias = "TDB";
        if (!charSet.isEmpty()) {
            // The same file, every connection of the alias speaking that set.
            Db.Db->Close();
            TSession::Default().DeleteAlias(Db.Alias);
            TSession::Default().AddAlias({Db.Alias, "INTRBASE",
                                          {"SERVER NAME=" + Db.Path, "USER NAME=SYSDBA", "CHARACTER SET=" + charSet}});
            Db.Db->Open();
        }
        info.ServerType = 4;
        const auto describe = [this](const QString& name, uint8_t type, uint8_t subType, int length) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = type;
            f->SubType = subType;
            f->Length = length;
        };
        describe("ID", 0, 0, 0);
        describe("AMOUNT", 0, 0, 0);
        for (const TColumn& c : columns)
            describe(c.Name, c.Type, c.SubType, c.Length);
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_S";
        key->KeyFields = "ID";
        key->Primary = true;
        table.SetTblInfo(&info);
        table.SettingsSection = "TFORMS\\S\\";
        TXTotal* sum = table.Totals.Add();
        sum->Name = "Сумма";
        sum->Expression = "AMOUNT";
        table.Open();
    }
    ~TRoadsTable()
    {
        table.Close();
        ClearDatFilePaths();
        ReleaseDataSetFormulas();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // The ids a statement selects, joined by commas.
    QString Ids(const QString& sql) const
    {
        TQuery q;
        q.DatabaseName = info.DbAlias;
        q.SetSQL(sql);
        q.Open();
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields(0)->AsString();
        return ids.join(',');
    }

    // The group as the data set's filter: the grid's rows, its count, the
    // totals by query and by loop, the rows the search finds one after the
    // other, and the server's rows of the text the group sends (when it
    // sends one), each as "ids" or "count sum".
    QString Everything(const TCondGroup& group)
    {
        table.FilterGroup.Assign(group);
        table.FilterGroup.BindFields(&table);
        table.SetConditionFilter(true);
        QStringList grid;
        int sum = 0;
        for (table.First(); !table.Eof(); table.Next()) {
            grid << table.FieldByName("ID")->AsString();
            sum += table.FieldByName("AMOUNT")->AsInteger();
        }
        const int count = table.RecordCount();
        table.Totals.FilterKind = TotalsCurrentFilter;
        table.Totals.CalcBySql();
        const QString byQuery = Totals();
        table.Totals.CalcByLoop();
        const QString byLoop = Totals();
        // The search over the same conditions, with the filter off.
        table.SetConditionFilter(false);
        table.SearchGroup.Assign(group);
        table.SearchGroup.BindFields(&table);
        QStringList found;
        dialogs.Cond = ConfirmCondDialog;
        for (bool first = true; first ? table.FindFirst() : table.FindNext(); first = false)
            found << table.FieldByName("ID")->AsString();
        QString server = "client";
        if (group.Count() > 0 && table.FilterGroup.CanBuildSql())
            server = Ids("SELECT ID FROM S MAIN WHERE " +
                         BuildWhereText(table.FilterGroup, 4, "MAIN", false, true) + " ORDER BY ID");
        boxes.removeAll("Нет больше записей,\nсоответствующих условиям поиска!");
        return QString("grid %1 (%2 %3) | query %4 | loop %5 | search %6 | server %7 | boxes %8")
            .arg(grid.join(','))
            .arg(count)
            .arg(sum)
            .arg(byQuery, byLoop, found.join(','), server, boxes.join(" / "));
    }

    // The totals of the current filter as "count sum".
    QString Totals() const
    {
        return QString("%1 %2").arg(table.Totals.GetCount(TotalsCurrentFilter))
            .arg(QString::number(table.Totals.GetItem(0)->GetValue(TotalsCurrentFilter), 'g', 15));
    }

    // The rows the server selects for the program's SQL of the group,
    // whether or not the data set gives it the group; the message of a
    // group the program writes no SQL for.
    QString ServerRows(const TCondGroup& group)
    {
        TCondGroup bound;
        bound.Assign(group);
        bound.BindFields(&table);
        try {
            return Ids("SELECT ID FROM S MAIN WHERE " + BuildWhereText(bound, 4, "MAIN", false, true) + " ORDER BY ID");
        } catch (const Exception& e) {
            return "refused: " + e.Message();
        }
    }

    // Where the five roads and the server's rows part for the group: empty
    // when they are one set of rows. A search's box of no rows is no
    // parting; any other box is.
    QString Parting(const TCondGroup& group)
    {
        boxes.clear();
        std::map<QString, QString> parts;
        for (const QString& part : Everything(group).split(" | ")) {
            const qsizetype blank = part.indexOf(' ');
            parts[part.left(blank)] = blank < 0 ? QString() : part.mid(blank + 1);
        }
        const QString grid = parts["grid"].section(' ', 0, 0);
        const QString counts = parts["grid"].section(' ', 1).remove('(').remove(')');
        const QString server = ServerRows(group);
        QStringList faults;
        if (parts["query"] != counts || parts["loop"] != counts)
            faults << "totals " + parts["query"] + " / " + parts["loop"] + " for " + counts;
        if (parts["search"] != grid)
            faults << "search " + parts["search"];
        if (server != grid)
            faults << "server " + server;
        parts["boxes"].remove("Нет записей,\nсоответствующих условиям поиска!");
        if (!parts["boxes"].trimmed().isEmpty())
            faults << "boxes " + parts["boxes"];
        return faults.isEmpty() ? QString() : "grid " + grid + ": " + faults.join("; ");
    }

    QTemporaryDir dir;
    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFilterCallbackParams params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TAnsweredCondDialogs dialogs;
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
    TFbTestDatabase Db{QStringLiteral("TDB")};
    TTblInfo info;
    TXTable table;
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

// One item of the values, each with the same range end.
inline TCondItem* AddItem(TCondGroup& group, const QString& field, uint8_t op, uint8_t kind,
                          const QStringList& values, bool negated = false, const QString& rangeEnd = QString())
{
    return AddCond(group, field, op, values, QStringList(values.size(), rangeEnd), negated, kind);
}

// A text as the engine reads it whatever the connection: the bytes of its
// character set, cast.
inline QString TextLiteral(const QString& text, const char* charSet)
{
    const QByteArray bytes = QByteArray(charSet) == "UTF8" ? text.toUtf8() : ToCp1251(text);
    if (bytes.isEmpty())
        return "''";
    return QString("CAST(x'%1' AS VARCHAR(40) CHARACTER SET %2)").arg(QString::fromLatin1(bytes.toHex()), charSet);
}

// The operator's name in a case's description.
inline QString OperatorName(uint8_t op, bool negated)
{
    return (negated ? QStringLiteral("не ") : QString()) + CondOperatorName(op);
}

}  // namespace condroads
