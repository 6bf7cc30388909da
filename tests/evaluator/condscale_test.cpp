// Condition groups of any size and texts in the column's order on a table
// data set over embedded Firebird: the grid, its count, the totals by query
// and by loop and the search follow the same rows, and a condition that
// goes to the server selects those rows there too. Each case runs in a
// child: a condition the engine cannot hold would end the test program.
#include "../ChildAnswer.h"
#include "CondRoads.h"
#include "EvalTestUtils.h"

#include <functional>
#include <map>

namespace condscale {

using condroads::AddItem;
using condroads::TextLiteral;

// A table S (ID, S a WIN1251 text, N a number, AMOUNT, P the text of S in a
// dictionary collation and U a UTF8 text) of the given rows, its data set
// open with a sum of AMOUNT among its totals.
class TScaleTable : public condroads::TRoadsTable {
public:
    // charSet names the connection's character set; rows are the values
    // of ID, S, N and AMOUNT, else whole rows of every column (insert).
    explicit TScaleTable(const QStringList& rows, const QString& charSet = QString(), bool insert = false)
        : TRoadsTable({{"S", "VARCHAR(10) CHARACTER SET WIN1251", 1, 0, 10},
                       {"N", "INTEGER", 0, 0, 0},
                       {"P", "VARCHAR(10) CHARACTER SET WIN1251 COLLATE PXW_CYRL", 1, 0, 10},
                       {"U", "VARCHAR(10) CHARACTER SET UTF8", 1, 0, 10}},
                      rows, charSet, insert ? "ID, S, N, AMOUNT, P, U" : "ID, S, N, AMOUNT",
                      {"UPDATE S SET P = S WHERE P IS NULL"})
    {
    }
};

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
// dictionary collation the program does not reproduce goes to the server,
// which also judges each row's value for the client.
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
               "grid 1,2,5,9,12 (5 2323) | query 5 2323 | loop 5 2323 | search 1,2,5,9,12 | server 1,2,5,9,12 | boxes "}},
             rows);
}

// The parts of TScaleTable::Everything by their names.
std::map<QString, QString> PartsOf(const QString& everything)
{
    std::map<QString, QString> parts;
    for (const QString& part : everything.split(" | ")) {
        const qsizetype blank = part.indexOf(' ');
        parts[part.left(blank)] = blank < 0 ? QString() : part.mid(blank + 1);
    }
    return parts;
}

// The texts blanks, controls, invisible and compatibility characters
// make look alike, on a connection of each character set: the grid, its
// count, both totals, the search and the server select the same rows for
// every operator, and a comparison the server makes itself (its own TRIM
// and UPPER of the value) selects them too.
TEST(CondScale, TextsCompareAsTheServerComparesThemOnBothConnections)
{
    const QChar nbsp(0xA0), shy(0xAD);
    // ID, the text of S (WIN1251; none where it has no place there) and of U (UTF8).
    struct TRow {
        int Id;
        QString S;
        QString U;
    };
    const QString tab = "\t", lf = "\n", one = QString(QChar(1));
    const std::vector<TRow> rows = {
        {1, "abc", "abc"},
        {2, "abc" + QString(nbsp), "abc" + QString(nbsp)},
        {3, QString(nbsp) + "abc", QString(nbsp) + "abc"},
        {4, "abc" + tab, "abc" + tab},
        {5, "abc" + lf, "abc" + lf},
        {6, "a" + QString(shy) + "b", "a" + QString(shy) + "b"},
        {7, "a" + one + "b", "a" + one + "b"},
        {8, "ab", "ab"},
        {9, "  abc  ", "  abc  "},
        {10, "ABC", "ABC"},
        {11, "ёлка", QString::fromUtf8("е\u0308лка")},
        {12, "ЁЛКА", "ЁЛКА"},
        {13, QString(), QString()},
        {14, "fix", QString::fromUtf8("\uFB01x")},
        {15, "FIX", "FIX"},
        {16, "x", QString::fromUtf8("\uFF21\uFF22\uFF23")},
        {17, QString::fromUtf8("µ"), QString::fromUtf8("ß")},
        {18, "SS", "SS"},
        {19, "ё", "ё"},
        {20, "Ё", "Ё"},
        {21, QString::fromUtf8("ў"), QString::fromUtf8("µ")},
        {22, QString::fromUtf8("Ў"), QString::fromUtf8("ς")},
        {23, "a*c", QString::fromUtf8("Σ")},
        {24, "a_c", QString::fromUtf8("\u01C5")},
    };
    // A connection of WIN1251 reads no row holding a text it has no place
    // for: U is left null there.
    const auto inserted = [&rows](bool utf8) {
        QStringList out;
        for (const TRow& r : rows) {
            bool fits = true;
            ToCp1251(r.U, &fits);
            const QString u = r.U.isNull() || (!utf8 && !fits) ? QString("NULL") : TextLiteral(r.U, "UTF8");
            out << QString("%1, %2, 0, %3, NULL, %4")
                       .arg(r.Id)
                       .arg(r.S.isNull() ? QString("NULL") : TextLiteral(r.S, "WIN1251"))
                       .arg(r.Id * 10)
                       .arg(u);
        }
        return out;
    };
    struct TCase {
        uint8_t Op;
        QStringList Values;
        bool Negated = false;
        QString RangeEnd = QString();
    };
    QStringList many = {"abc", "ёлка", "ß", "ss", "fix", "µ", "ς", "x1", "x2", "x3"};
    const std::vector<TCase> cases = {
        {coEqual, {"abc"}},         {coEqual, {"ABC "}},        {coEqual, {" abc"}},    {coEqual, {"ab"}},
        {coEqual, {"FIX"}},         {coEqual, {"ABC"}},         {coEqual, {"ЁЛКА"}},    {coEqual, {"ё"}},
        {coEqual, {"ss"}},          {coEqual, {"ß"}},           {coEqual, {"µ"}},       {coEqual, {"Σ"}},
        {coEqual, {"ǅ"}},           {coEqual, {"abc"}, true},   {coEqual, many},        {coEqual, many, true},
        {coGreater, {"X"}},         {coLessEqual, {"abc"}},     {coLess, {"ab"}},       {coGreaterEqual, {"ё"}},
        {coBeginsWith, {"a"}},      {coBeginsWith, {"a?"}},     {coEndsWith, {"c"}},    {coContains, {"b"}},
        {coContains, {"*"}},        {coContains, {"_"}},        {coContains, {"ё"}, true},
        {coLiteralEqual, {"abc"}},  {coRange, {"a"}, false, "b"}, {coRange, {" "}, false, "abc"},
    };
    // Each comparison the server makes of the column and the value itself.
    const auto reference = [](const TCase& c, const char* column, const char* charSet) -> QString {
        const char* op = nullptr;
        switch (c.Op) {
        case coEqual: op = "="; break;
        case coGreater: op = ">"; break;
        case coLess: op = "<"; break;
        case coGreaterEqual: op = ">="; break;
        case coLessEqual: op = "<="; break;
        default: return QString();
        }
        if (c.Values.size() != 1 || c.Negated)
            return QString();
        return QString("COALESCE(UPPER(TRIM(%1)), '') %2 UPPER(TRIM(%3))")
            .arg(column, op, TextLiteral(c.Values[0], charSet));
    };
    for (const char* charSet : {"WIN1251", "UTF8"}) {
        const TChildAnswer answer = AnswerOfAChild([&]() -> QByteArray {
          try {
            TScaleTable t(inserted(QString(charSet) == "UTF8"), charSet, true);
            const QString column = QString(charSet) == "UTF8" ? "U" : "S";
            QStringList out;
            for (const TCase& c : cases) {
                TCondGroup group;
                TCondItem* item = AddItem(group, column, c.Op, vkText, c.Values);
                item->Negated = c.Negated;
                if (!c.RangeEnd.isNull())
                    TValueItem::SetText(item->Values.GetItem(0)->RangeEnd, c.RangeEnd);
                t.boxes.clear();
                const QString everything = t.Everything(group);
                auto parts = PartsOf(everything);
                const QString name = QString("%1 %2 [%3]%4: ").arg(charSet).arg(c.Op).arg(c.Values.join('|'))
                                         .arg(c.Negated ? " negated" : "");
                const QString grid = parts["grid"].section(' ', 0, 0);
                const QString counts = parts["grid"].section(' ', 1).remove('(').remove(')');
                QStringList faults;
                if (parts["query"] != counts || parts["loop"] != counts)
                    faults << "totals " + parts["query"] + " / " + parts["loop"] + " for " + counts;
                // A value the connection cannot carry: the search's dialog
                // refuses it, naming the character, and nothing is searched.
                QString refused;
                if (QString(charSet) == "WIN1251")
                    for (const QString& v : c.Values)
                        if (bool fits = true; ToCp1251(v, &fits), !fits && refused.isEmpty())
                            refused = QString("Условие \"%1\": '%2' содержит знак '%2', которого нет в кодировке "
                                              "соединения WIN1251").arg(column, v);
                if (parts["search"] != (refused.isEmpty() ? grid : QString()))
                    faults << "search " + parts["search"];
                parts["boxes"].remove(refused);
                if (parts["server"] != "client" && parts["server"] != grid)
                    faults << "server " + parts["server"];
                if (const QString where = reference(c, column.toLatin1().constData(), charSet); !where.isEmpty()) {
                    TQuery q;
                    q.DatabaseName = t.info.DbAlias;
                    q.SetSQL("SELECT ID FROM S WHERE " + where + " ORDER BY ID");
                    q.Open();
                    QStringList ids;
                    for (q.First(); !q.Eof(); q.Next())
                        ids << q.Fields(0)->AsString();
                    if (ids.join(',') != grid)
                        faults << "the server's own comparison " + ids.join(',');
                }
                parts["boxes"].remove("Нет записей,\nсоответствующих условиям поиска!");
                if (!parts["boxes"].trimmed().isEmpty())
                    faults << "boxes " + parts["boxes"];
                if (!faults.isEmpty())
                    out << name + "grid " + grid + ": " + faults.join("; ");
            }
            return out.join('\n').toUtf8();
          } catch (const Exception& e) {
            return "raised: " + e.Message().toUtf8();
          } catch (const std::exception& e) {
            return QByteArray("raised: ") + e.what();
          }
        });
        EXPECT_TRUE(answer.ExitedNormally()) << charSet << ": status " << answer.Status;
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "") << charSet;
    }
}

} // namespace condscale
