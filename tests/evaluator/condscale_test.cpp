// Condition groups of any size and texts in the column's order on a table
// data set over embedded Firebird: the grid, its count, the totals by query
// and by loop and the search follow the same rows, and a condition that
// goes to the server selects those rows there too. Each case runs in a
// child: a condition the engine cannot hold would end the test program.
#include "../ChildAnswer.h"
#include "../QtPrinters.h"
#include "../database/CheckedLogonUsers.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../platform/FbTestDatabase.h"
#include "EvalTestUtils.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "evaluator/DataSetFormulas.h"
#include "filters/CondMatch.h"
#include "filters/CondText.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <functional>

namespace condscale {

class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// A table S (ID, S a WIN1251 text, N a number, AMOUNT, and P the text of S
// in a dictionary collation) of the given rows, its data set open with a
// sum of AMOUNT among its totals.
class TScaleTable {
public:
    explicit TScaleTable(const QStringList& rows)
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDataSetFormulas();
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) CHARACTER SET WIN1251, N INTEGER, "
                "AMOUNT INTEGER, P VARCHAR(10) CHARACTER SET WIN1251 COLLATE PXW_CYRL)");
        for (const QString& row : rows)
            Db.Exec("INSERT INTO S (ID, S, N, AMOUNT) VALUES (" + row + ")");
        Db.Exec("UPDATE S SET P = S");
        info.Alias = info.TableName = "S";
        info.DbAlias = "TDB";
        info.ServerType = 4;
        const char* names[] = {"ID", "S", "N", "AMOUNT", "P"};
        for (int i = 0; i < 5; ++i) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = names[i];
            f->FieldType = i == 1 || i == 4 ? 1 : 0;
            f->Length = i == 1 || i == 4 ? 10 : 0;
        }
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
    ~TScaleTable()
    {
        table.Close();
        ClearDatFilePaths();
        ReleaseDataSetFormulas();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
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
        const auto totals = [this] {
            return QString("%1 %2").arg(table.Totals.GetCount(TotalsCurrentFilter))
                .arg(table.Totals.GetItem(0)->GetValue(TotalsCurrentFilter));
        };
        table.Totals.FilterKind = TotalsCurrentFilter;
        table.Totals.CalcBySql();
        const QString byQuery = totals();
        table.Totals.CalcByLoop();
        const QString byLoop = totals();
        // The search over the same conditions, with the filter off.
        table.SetConditionFilter(false);
        table.SearchGroup.Assign(group);
        table.SearchGroup.BindFields(&table);
        QStringList found;
        dialogs.Cond = ConfirmCondDialog;
        for (bool first = true; first ? table.FindFirst() : table.FindNext(); first = false)
            found << table.FieldByName("ID")->AsString();
        QString server = "client";
        if (group.Count() > 0 && table.FilterGroup.CanBuildSql()) {
            TQuery q;
            q.DatabaseName = Db.Alias;
            q.SetSQL("SELECT ID FROM S MAIN WHERE " + BuildWhereText(table.FilterGroup, 4, "MAIN", false, true) +
                     " ORDER BY ID");
            q.Open();
            QStringList ids;
            for (q.First(); !q.Eof(); q.Next())
                ids << q.Fields(0)->AsString();
            server = ids.join(',');
        }
        boxes.removeAll("Нет больше записей,\nсоответствующих условиям поиска!");
        return QString("grid %1 (%2 %3) | query %4 | loop %5 | search %6 | server %7 | boxes %8")
            .arg(grid.join(','))
            .arg(count)
            .arg(sum)
            .arg(byQuery, byLoop, found.join(','), server, boxes.join(" / "));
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

TCondItem* AddItem(TCondGroup& group, const QString& field, uint8_t op, uint8_t kind, const QStringList& values)
{
    TCondItem* item = group.Add();
    item->Caption = item->FieldNames = field;
    item->Operator = op;
    item->ValueKind = kind;
    for (const QString& v : values)
        TValueItem::SetText(item->Values.Add()->Value, v);
    return item;
}

struct TScaleCase {
    const char* name;
    std::function<void(TCondGroup&)> build;
    const char* expected;
};

// Each case in a child of its own, over the rows.
void RunCases(const std::vector<TScaleCase>& cases, const QStringList& rows)
{
    for (const TScaleCase& c : cases) {
        const TChildAnswer answer = AnswerOfAChild([&] {
            TScaleTable t(rows);
            TCondGroup group;
            c.build(group);
            return t.Everything(group).toUtf8();
        });
        EXPECT_TRUE(answer.ExitedNormally()) << c.name << ": status " << answer.Status;
        EXPECT_EQ(QString::fromUtf8(answer.Answer), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Twelve rows: ID i, N 1000 + i, the text "v" and i, AMOUNT i.
QStringList NumberedRows()
{
    QStringList rows;
    for (int i = 1; i <= 12; ++i)
        rows << QString("%1, 'v%1', %2, %1").arg(i).arg(1000 + i);
    return rows;
}

// A saved scheme of tens of thousands of items, as an imported or generated
// one holds them, and a condition of tens of thousands of values: kept with
// the client where the engine would not take them, and every count the one
// of the rows shown.
TEST(CondScale, SchemesAndListsOfAnySizeGiveTheGridsRowsEverywhere)
{
    // "N <> value" for the values from 1001 on, all but rows 7 and 8 among them.
    const auto notEqual = [](int items) {
        return [items](TCondGroup& g) {
            for (int i = 0; i < items; ++i)
                if (i + 1001 != 1007 && i + 1001 != 1008)
                    AddItem(g, "N", coEqual, vkNumber, {QString::number(1001 + i)})->Negated = true;
        };
    };
    // One condition of many values, two of them in the table.
    const auto anyOf = [](int values, uint8_t kind) {
        return [values, kind](TCondGroup& g) {
            QStringList list;
            for (int i = 0; i < values; ++i)
                list << (kind == vkText ? QString("w%1").arg(100000 + i) : QString::number(100000 + i));
            list[values / 3] = kind == vkText ? "V7" : "1007";
            list[values / 2] = kind == vkText ? "v12 " : "1012";
            AddItem(g, kind == vkText ? "S" : "N", coEqual, kind, list);
        };
    };
    const char* eight = "grid 7,8 (2 15) | query 2 15 | loop 2 15 | search 7,8 | server client | boxes ";
    const char* fourOnServer =
        "grid 7,8,11,12 (4 38) | query 4 38 | loop 4 38 | search 7,8,11,12 | server 7,8,11,12 | boxes ";
    RunCases({{"25,000 scheme items", notEqual(25000), eight},
              {"60,000 scheme items", notEqual(60000), eight},
              {"scheme items just past the nesting bound", notEqual(ConditionNestingBound() + 1), eight},
              // More than the server compares a row with in reasonable time.
              {"3,000 scheme items", notEqual(3000), eight},
              {"ten scheme items go to the server", notEqual(10), fourOnServer},
              {"60,000 texts", anyOf(60000, vkText),
               "grid 7,12 (2 19) | query 2 19 | loop 2 19 | search 7,12 | server client | boxes "},
              {"60,000 numbers", anyOf(60000, vkNumber),
               "grid 7,12 (2 19) | query 2 19 | loop 2 19 | search 7,12 | server client | boxes "},
              {"30 numbers go to the server", anyOf(30, vkNumber),
               "grid 7,12 (2 19) | query 2 19 | loop 2 19 | search 7,12 | server 7,12 | boxes "},
              {"120,000 numbers", anyOf(120000, vkNumber),
               "grid 7,12 (2 19) | query 2 19 | loop 2 19 | search 7,12 | server client | boxes "}},
             NumberedRows());
}

// The grid's filter and the totals by loop look each row up in the set of
// a long list or of a scheme's items once: the comparisons they make grow
// with the rows, never with the rows times the values.
TEST(CondScale, TheGridAndTheTotalsLookEachRowUpOnce)
{
    const struct {
        const char* name;
        int items;
        int values;
    } cases[] = {{"a scheme of 25,000 items", 25000, 1}, {"a list of 60,000 values", 1, 60000}};
    for (const auto& c : cases) {
        const TChildAnswer answer = AnswerOfAChild([&] {
            TScaleTable t(NumberedRows());
            TCondGroup group;
            for (int i = 0; i < c.items; ++i) {
                QStringList values;
                for (int v = 0; v < c.values; ++v)
                    values << QString::number(c.items > 1 ? 2000 + i : 2000 + v);
                AddItem(group, "N", coEqual, vkNumber, values)->Negated = true;
            }
            t.table.FilterGroup.Assign(group);
            t.table.FilterGroup.BindFields(&t.table);
            const uint64_t before = ConditionComparisons();
            t.table.SetConditionFilter(true);
            int rows = 0;
            for (t.table.First(); !t.table.Eof(); t.table.Next())
                ++rows;
            t.table.Totals.FilterKind = TotalsCurrentFilter;
            t.table.Totals.CalcByLoop();
            const uint64_t made = ConditionComparisons() - before;
            return QString("%1 rows, %2 counted, %3")
                .arg(rows)
                .arg(t.table.Totals.GetCount(TotalsCurrentFilter))
                .arg(made <= 12 * 10 ? "a lookup a row" : QString("%1 comparisons").arg(made))
                .toUtf8();
        });
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "12 rows, 12 counted, a lookup a row") << c.name;
    }
}

// Texts ordered as the server orders the column's WIN1251 bytes in
// capitals: Ё (A8) before А..Я (C0..DF), Latin letters before both. A
// dictionary collation the program does not reproduce keeps the condition
// with the client, for every count alike.
TEST(CondScale, TextsCompareInTheColumnsOrderEverywhere)
{
    const QStringList rows = {"1, 'ё', 0, 1",  "2, 'Ё', 0, 2",  "3, 'е', 0, 4",   "4, 'Е', 0, 8",
                              "5, 'ж', 0, 16", "6, 'x', 0, 32", "7, 'Y', 0, 64", "8, 'a', 0, 128",
                              "9, 'ёж', 0, 256", "10, null, 0, 512", "11, ' ', 0, 1024", "12, 'я', 0, 2048"};
    const auto greater = [](const char* value, uint8_t op = coGreater, const char* field = "S") {
        return [value, op, field](TCondGroup& g) { AddItem(g, field, op, vkText, {QString::fromUtf8(value)}); };
    };
    RunCases({{"S > 'Е'", greater("Е"),
               "grid 5,12 (2 2064) | query 2 2064 | loop 2 2064 | search 5,12 | server 5,12 | boxes "},
              {"S > 'X'", greater("X"),
               "grid 1,2,3,4,5,7,9,12 (8 2399) | query 8 2399 | loop 8 2399 | search 1,2,3,4,5,7,9,12 | "
               "server 1,2,3,4,5,7,9,12 | boxes "},
              {"S <= 'Ё'", greater("Ё", coLessEqual),
               "grid 1,2,6,7,8,10,11 (7 1763) | query 7 1763 | loop 7 1763 | search 1,2,6,7,8,10,11 | "
               "server 1,2,6,7,8,10,11 | boxes "},
              {"P > 'Е' in a dictionary's order", greater("Е", coGreater, "P"),
               "grid 1,2,5,9,12 (5 2323) | query 5 2323 | loop 5 2323 | search 1,2,5,9,12 | server client | boxes "}},
             rows);
}

} // namespace condscale
