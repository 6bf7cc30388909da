// The five roads of a condition group on a table data set over embedded
// Firebird (the grid, its count, the totals by query and by loop, the
// search) against the rows the server itself selects for the program's SQL
// of the group, on connections of WIN1251 and UTF8: texts ending in
// control characters, date-times on DATE and TIMESTAMP columns, a WIN1251
// column of a UTF8 connection, and the collations and text BLOBs the
// program does not reproduce itself. Each connection runs in a child: a
// condition the engine cannot hold would end the test program.
#include "../ChildAnswer.h"
#include "../filters/EscWaitWindow.h"
#include "CondRoads.h"

#include "common/WaitDelay.h"
#include "filters/FilterText.h"

#include <functional>
#include <random>

namespace {

using condroads::AddItem;
using condroads::OperatorName;
using condroads::TColumn;
using condroads::TextLiteral;
using condroads::TRoadsTable;

// What a child hands back: every case that parted, one a line, or what
// escaped it.
QByteArray Collected(const std::function<QStringList()>& run)
{
    try {
        return run().join('\n').toUtf8();
    } catch (const Exception& e) {
        return "raised: " + e.Message().toUtf8();
    } catch (const std::exception& e) {
        return QByteArray("raised: ") + e.what();
    }
}

// A text value as a case names it: its controls spelled out.
QString Shown(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\t')
            out += "<TAB>";
        else if (c == u'\n')
            out += "<LF>";
        else if (c == u'\r')
            out += "<CR>";
        else if (c.unicode() < 32 || c == QChar(0xAD))
            out += QString("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The texts of the rows: blanks and controls at the ends, letter case,
// Ё and Е, Latin and Cyrillic, a soft hyphen and a control inside.
const QStringList& RowTexts()
{
    static const QStringList texts = {
        "abc",  "abc\t", "abc\n", "abc\r", "ABC",  "abc ",       " abc", "abc\t ",
        "abd",  "ab",    "a\tb",  "ёлка",  "ЁЛКА", "елка",       "жук",  "Жук\t",
        "x",    "Y",     "ab\t",  "a" + QString(QChar(0xAD)) + "b", "a" + QString(QChar(1)) + "b",
        "ж",    "",      QString(),
    };
    return texts;
}

// The text columns of every kind: WIN1251 and UTF8, fixed and varying,
// a dictionary collation, a collation without letter case, text BLOBs.
std::vector<TColumn> TextColumns()
{
    return {{"VC", "VARCHAR(20) CHARACTER SET WIN1251", 1, 0, 20},
            {"CH", "CHAR(10) CHARACTER SET WIN1251", 1, 34, 10},
            {"U", "VARCHAR(20) CHARACTER SET UTF8", 1, 0, 20},
            {"P", "VARCHAR(20) CHARACTER SET WIN1251 COLLATE PXW_CYRL", 1, 0, 20},
            {"UC", "VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI", 1, 0, 20},
            {"B", "BLOB SUB_TYPE TEXT CHARACTER SET WIN1251", 4, 133, 0},
            {"BU", "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", 4, 133, 0}};
}

QStringList TextRows()
{
    QStringList rows;
    int id = 0;
    for (const QString& text : RowTexts()) {
        ++id;
        QStringList values = {QString::number(id), QString::number(1 << (id % 20))};
        for (const TColumn& c : TextColumns()) {
            const bool utf8 = c.Sql.contains("UTF8");
            values << (text.isNull() ? QString("NULL") : TextLiteral(text, utf8 ? "UTF8" : "WIN1251"));
        }
        rows << values.join(", ");
    }
    return rows;
}

struct TTextCase {
    uint8_t Op;
    QStringList Values;
    bool Negated = false;
    QString RangeEnd = QString();
};

// Every operator the server is given, over values that end in TAB, LF and
// CR, and over the letters the orders and capitals tell apart.
std::vector<TTextCase> TextCases()
{
    std::vector<TTextCase> cases;
    const QStringList ends = {"abc\t", "abc\n", "abc\r", "Жук\t", "ab\t"};
    for (const QString& v : ends) {
        for (uint8_t op : {coEqual, coLiteralEqual, coGreater, coLess, coGreaterEqual, coLessEqual, coBeginsWith,
                           coEndsWith, coContains})
            cases.push_back({op, {v}});
        cases.push_back({coEqual, {v}, true});
        cases.push_back({coRange, {"abc"}, false, v});
        cases.push_back({coRange, {v}, false, "abd"});
    }
    for (const QString& v : QStringList{"abc", "ЁЛКА", "Е", "ж", "X", "ab", "a" + QString(QChar(0xAD)) + "b"}) {
        for (uint8_t op : {coEqual, coLiteralEqual, coGreater, coLess, coGreaterEqual, coLessEqual, coBeginsWith,
                           coEndsWith, coContains})
            cases.push_back({op, {v}});
        cases.push_back({coEqual, {v}, true});
    }
    cases.push_back({coEqual, {"abc\t", "abc", "ж", "x"}});
    cases.push_back({coEqual, {"abc\t", "abc", "ж", "x"}, true});
    cases.push_back({coRange, {"Е"}, false, "Ж"});
    cases.push_back({coRange, {"a"}, false, "b"});
    return cases;
}

// Lists of a thousand values, looked up in a set on the client: over the
// columns the client compares itself (the server judges the others for
// so many values no more: WhatTheServerCannotJudgeIsRefused).
std::vector<TTextCase> ThousandCases()
{
    QStringList thousand = {"ab", "abc\t", "ЁЛКА", "a" + QString(QChar(0xAD)) + "b"};
    for (int i = thousand.size(); i < 1000; ++i)
        thousand << QString("x%1").arg(i);
    return {{coEqual, thousand}, {coEqual, thousand, true}, {coLiteralEqual, thousand}};
}

QStringList PartedTextCases(const char* charSet, const QStringList& columns)
{
    TRoadsTable t(TextColumns(), TextRows(), charSet);
    QStringList out;
    for (const QString& column : columns)
        for (const TTextCase& c : TextCases()) {
            TCondGroup group;
            AddItem(group, column, c.Op, vkText, c.Values, c.Negated, c.RangeEnd);
            if (const QString parted = t.Parting(group); !parted.isEmpty())
                out << QString("%1 %2 %3 [%4]%5: %6")
                           .arg(charSet, column, OperatorName(c.Op, c.Negated))
                           .arg(Shown(c.Values.join('|')))
                           .arg(c.RangeEnd.isNull() ? QString() : " .. " + Shown(c.RangeEnd))
                           .arg(Shown(parted));
        }
    for (const QString column : {"VC", "CH", "U"})
        for (const TTextCase& c : ThousandCases()) {
            TCondGroup group;
            AddItem(group, column, c.Op, vkText, c.Values, c.Negated);
            if (const QString parted = t.Parting(group); !parted.isEmpty())
                out << QString("%1 %2 %3 a thousand values: %4")
                           .arg(charSet, column, OperatorName(c.Op, c.Negated), Shown(parted));
        }
    return out;
}

// The columns' texts on both connections, every operator the server is
// given: the grid, its count, both totals, the search and the server's
// own rows of the program's SQL are one set of rows.
TEST(CondServerRows, TextsOfEveryColumnSelectTheServersRows)
{
    for (const char* charSet : {"WIN1251", "UTF8"}) {
        const TChildAnswer answer = AnswerOfAChild([&] {
            return Collected([&] { return PartedTextCases(charSet, {"VC", "CH", "U", "P", "UC", "B", "BU"}); });
        });
        EXPECT_TRUE(answer.ExitedNormally()) << charSet << ": status " << answer.Status;
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "") << charSet;
    }
}

// Dates and moments of both kinds of column: midnight, noon and the last
// second of a day, a fraction of a second, days before the calendar's
// reform and before 1900.
QStringList DateRows()
{
    const char* moments[][2] = {
        {"2024-02-29", "2024-02-29 00:00:00"},      {"2024-02-29", "2024-02-29 12:00:00"},
        {"2024-02-28", "2024-02-29 23:59:59"},      {"2024-03-01", "2024-03-01 00:00:00"},
        {"1582-10-04", "1582-10-04 00:00:00"},      {"1582-10-04", "1582-10-04 12:00:00"},
        {"1899-12-29", "1899-12-29 06:00:00"},      {"1899-12-30", "1899-12-30 00:00:00"},
        {nullptr, nullptr},                         {"2024-02-29", "2024-02-29 12:00:00.5"},
        {"0001-01-01", "1900-01-01 23:59:59.999"},  {"9999-12-31", "9999-12-31 23:59:59"},
    };
    QStringList rows;
    int id = 0;
    for (const auto& m : moments) {
        ++id;
        rows << QString("%1, %2, %3, %4")
                    .arg(id)
                    .arg(1 << id)
                    .arg(m[0] ? QString("'%1'").arg(m[0]) : QString("NULL"))
                    .arg(m[1] ? QString("'%1'").arg(m[1]) : QString("NULL"));
    }
    return rows;
}

QStringList PartedDateCases(const char* charSet)
{
    TRoadsTable t({{"D", "DATE", 2, 65, 0}, {"TS", "TIMESTAMP", 2, 0, 0}}, DateRows(), charSet);
    const QStringList values = {"29.02.2024 12:00:00", "29.02.2024 23:59:59", "29.02.2024", "29.02.2024 12:00",
                                "04.10.1582 12:00", "04.10.1582", "29.12.1899 06:00", "29.12.1899",
                                "2024-02-29 12:00:00.5", "29.02.2024 12:00:00.500", "01.01.1900 23:59:59.999",
                                "31.12.9999 23:59:59"};
    QStringList out;
    for (const QString column : {"D", "TS"})
        for (const QString& v : values) {
            std::vector<std::function<void(TCondGroup&)>> builds;
            for (uint8_t op : {coEqual, coGreater, coLess, coGreaterEqual, coLessEqual})
                builds.push_back([=](TCondGroup& g) { AddItem(g, column, op, vkDate, {v}); });
            builds.push_back([=](TCondGroup& g) { AddItem(g, column, coEqual, vkDate, {v}, true); });
            builds.push_back([=](TCondGroup& g) { AddItem(g, column, coRange, vkDate, {v}, false, "01.03.2024"); });
            builds.push_back([=](TCondGroup& g) { AddItem(g, column, coRange, vkDate, {"28.02.2024 12:00"}, false, v); });
            // Among other values: the equalities looked up together.
            builds.push_back([=](TCondGroup& g) {
                QStringList many = {v};
                for (int day = 1; day <= 12; ++day)
                    many << QString("%1.01.2000 12:00").arg(day, 2, 10, QLatin1Char('0'));
                AddItem(g, column, coEqual, vkDate, many);
            });
            for (const auto& build : builds) {
                TCondGroup group;
                build(group);
                if (const QString parted = t.Parting(group); !parted.isEmpty()) {
                    const TCondItem& item = *group.GetItem(0);
                    out << QString("%1 %2 %3 [%4]%5: %6")
                               .arg(charSet, column, OperatorName(item.Operator, item.Negated),
                                    TValueItem::Text(item.Values.GetItem(0)->Value))
                               .arg(item.Values.Count() > 1 ? QString(" and more") : QString())
                               .arg(parted);
                }
            }
        }
    return out;
}

// A date-time means the same on both sides: a TIMESTAMP compares the time
// to the millisecond, sent as a moment's literal; a DATE column compares the
// value's day alone, on the client as its literal does on the server. The
// client orders a moment of any year by its day, then its time.
TEST(CondServerRows, DateTimesSelectTheServersRowsOnBothKindsOfColumn)
{
    for (const char* charSet : {"WIN1251", "UTF8"}) {
        const TChildAnswer answer = AnswerOfAChild([&] { return Collected([&] { return PartedDateCases(charSet); }); });
        EXPECT_TRUE(answer.ExitedNormally()) << charSet << ": status " << answer.Status;
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "") << charSet;
    }
}

// «входит в» is the client's alone: a cell's text, without the padding of a
// CHAR column, occurs in the value; every road takes the same rows.
TEST(CondServerRows, ACellOccursInTheValueWithoutItsPadding)
{
    for (const char* charSet : {"WIN1251", "UTF8"}) {
        const TChildAnswer answer = AnswerOfAChild([&] {
            return Collected([&] {
                TRoadsTable t(TextColumns(), TextRows(), charSet);
                QStringList out;
                for (const QString column : {"VC", "CH", "U"}) {
                    TCondGroup group;
                    AddItem(group, column, coIn, vkText, {"xabcdy, жук"});
                    out << column + ": " + t.Everything(group);
                }
                return out;
            });
        });
        EXPECT_TRUE(answer.ExitedNormally()) << charSet << ": status " << answer.Status;
        const QString rows = "grid 1,5,6,10,15,17,18,22,23,24 (10 427134) | query 10 427134 | loop 10 427134 | "
                             "search 1,5,6,10,15,17,18,22,23,24 | server client | boxes ";
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "VC: " + rows + "\nCH: " + rows + "\nU: " + rows) << charSet;
    }
}

// What the server made of a column's values stays true through posts and
// rereads: a value no row held when it was read is put to the server when
// a row holds it, and the rows are the server's again.
TEST(CondServerRows, AValueTheServerHadNotSeenIsPutToIt)
{
    const TChildAnswer answer = AnswerOfAChild([&] {
        return Collected([&] {
            TRoadsTable t(TextColumns(), TextRows(), "UTF8");
            QStringList out;
            TCondGroup group;
            AddItem(group, "P", coGreater, vkText, {"Е"});
            AddItem(group, "UC", coLiteralEqual, vkText, {"abc", "ЩУКА", "ёж"}, true);
            AddItem(group, "B", coLess, vkText, {"Я"});
            if (const QString parted = t.Parting(group); !parted.isEmpty())
                out << "before: " + parted;
            // New values, one of them in the other letter case, and a null.
            const struct {
                int Id;
                const char* P;
                const char* UC;
            } posts[] = {{1, "щука", "щука"}, {2, "ЁЖ", "Ёж"}, {3, nullptr, nullptr}, {9, "Ёё", "ABC"},
                         {10, "ящик", "ящик"}};
            for (const auto& p : posts) {
                t.table.SetConditionFilter(false);
                if (!t.table.Locate("ID", QVariantList{p.Id})) {
                    out << QString("no row %1").arg(p.Id);
                    continue;
                }
                t.table.Edit();
                t.table.FieldByName("P")->SetValue(p.P ? QVariant(QString::fromUtf8(p.P)) : QVariant());
                t.table.FieldByName("UC")->SetValue(p.UC ? QVariant(QString::fromUtf8(p.UC)) : QVariant());
                t.table.Post();
                // A text BLOB changed on the server, read again.
                t.Db.Exec(QString("UPDATE S SET B = %1 WHERE ID = %2")
                              .arg(p.P ? TextLiteral(QString::fromUtf8(p.P), "WIN1251") : QString("NULL"))
                              .arg(p.Id));
                t.table.Requery();
                if (const QString parted = t.Parting(group); !parted.isEmpty())
                    out << QString("after row %1: ").arg(p.Id) + parted;
            }
            return out;
        });
    });
    EXPECT_TRUE(answer.ExitedNormally()) << "status " << answer.Status;
    EXPECT_EQ(QString::fromUtf8(answer.Answer), "");
}

// A scheme whose value is no number or date is refused as it is read: the
// box names the condition, the scheme before stays applied, and the grid,
// its count and both totals stay on its rows.
TEST(CondServerRows, ASchemeOfAValueThatDoesNotReadIsNotApplied)
{
    const TChildAnswer answer = AnswerOfAChild([&] {
        return Collected([&] {
            QStringList rows;
            for (int i = 1; i <= 8; ++i)
                rows << QString("%1, %2, %3, '2024-02-%4'").arg(i).arg(i * 10).arg(i).arg(20 + i);
            TRoadsTable t({{"N", "INTEGER", 0, 0, 0}, {"D", "DATE", 2, 65, 0}}, rows, "UTF8");
            // The form's condition items, all off.
            for (const QString field : {"N", "D"}) {
                TCondItem* item = t.table.FilterGroup.Add();
                item->FieldNames = item->Caption = field;
            }
            t.table.FilterGroup.BindFields(&t.table);
            const struct {
                const char* Name;
                const char* Field;
                uint8_t Kind;
                const char* Value;
            } schemes[] = {{"Больше 5", "N", vkNumber, "5"},
                           {"1E400", "N", vkNumber, "1E400"},
                           {"1 000", "N", vkNumber, "1 000"},
                           {"29.02.2023", "D", vkDate, "29.02.2023"}};
            for (const auto& scheme : schemes) {
                t.dialogs.Cond = [&](TCondDialog& d) {
                    for (const auto& item : *d.Work)
                        item->Operator = coNone;
                    TCondItem* item = d.Work->GetItem(QString(scheme.Field) == "N" ? 0 : 1);
                    item->Operator = QString(scheme.Field) == "N" ? coGreater : coEqual;
                    item->ValueKind = scheme.Kind;
                    item->Values.Clear();
                    TValueItem::SetText(item->Values.Add()->Value, scheme.Value);
                    d.SaveScheme(scheme.Name, true);
                    return IDCANCEL;
                };
                t.table.EditFilter(true);
            }
            QStringList out;
            const auto state = [&] {
                QStringList ids;
                for (t.table.First(); !t.table.Eof(); t.table.Next())
                    ids << t.table.FieldByName("ID")->AsString();
                t.table.Totals.FilterKind = TotalsCurrentFilter;
                t.table.Totals.CalcBySql();
                const QString byQuery = t.Totals();
                t.table.Totals.CalcByLoop();
                return QString("%1 (%2) | %3 | %4 | %5")
                    .arg(ids.join(','))
                    .arg(t.table.RecordCount())
                    .arg(byQuery, t.Totals(), t.table.FilterGroup.Name);
            };
            for (const auto& scheme : schemes) {
                t.boxes.clear();
                t.table.ApplyFilterSetting(scheme.Name);
                out << QString("%1: %2 | %3").arg(scheme.Name, state(), t.boxes.join(" / "));
            }
            return out;
        });
    });
    EXPECT_TRUE(answer.ExitedNormally()) << "status " << answer.Status;
    EXPECT_EQ(QString::fromUtf8(answer.Answer),
              "Больше 5: 6,7,8 (3) | 3 210 | 3 210 | Больше 5 | \n"
              "1E400: 6,7,8 (3) | 3 210 | 3 210 | Больше 5 | Условие \"N\": '1E400' не является правильным числом.\n"
              "1 000: 6,7,8 (3) | 3 210 | 3 210 | Больше 5 | Условие \"N\": '1 000' не является правильным числом.\n"
              "29.02.2023: 6,7,8 (3) | 3 210 | 3 210 | Больше 5 | Условие \"D\": '29.02.2023' не является правильной "
              "датой.");
}

// The wait window that stops the passes it is told to: Esc at the first
// status of a box while Stops says so, the others run to their end.
struct TEscWhenTold : TEscAtOnce {
    void SetStatus(const QString& status) override
    {
        if (Stop)
            TEscAtOnce::SetStatus(status);
    }
    bool Stop = false;
};

// After stopped and finished passes of every kind, one after another, the
// totals by query and by loop count and sum the rows the grid shows; a
// totals loop stopped at its box leaves the totals it found before.
TEST(CondServerRows, TheTotalsAfterAStopAreTheRowsShown)
{
    const TChildAnswer answer = AnswerOfAChild([&] {
        return Collected([&] {
            QStringList rows;
            for (int i = 1; i <= 5000; ++i)
                rows << QString("%1, %1, %2, 'т%3'").arg(i).arg(i % 10).arg(i % 7);
            TRoadsTable t({{"N", "INTEGER", 0, 0, 0}, {"VC", "VARCHAR(10)", 1, 0, 10}}, rows, "UTF8");
            for (const QString field : {"N", "VC"}) {
                TCondItem* item = t.table.FilterGroup.Add();
                item->FieldNames = item->Caption = field;
            }
            TEscWhenTold window;
            TServiceScope<IWaitWindow> windowScope(&window);
            TWaitClick click;
            TServiceScope<TWaitClick> clickScope(&click);
            TWaitBoxDelayScope atOnce(std::chrono::milliseconds(0));
            QStringList out;
            // The totals by query, by a loop stopped at its box, and by a
            // loop to its end: the rows shown each time.
            const auto check = [&](const QString& step) {
                const bool stop = window.Stop;
                window.Stop = false;
                qint64 sum = 0;
                for (t.table.First(); !t.table.Eof(); t.table.Next())
                    sum += t.table.FieldByName("AMOUNT")->AsInteger();
                const QString shown = QString("%1 %2").arg(t.table.RecordCount()).arg(sum);
                t.table.Totals.FilterKind = TotalsCurrentFilter;
                t.table.Totals.CalcBySql();
                const QString byQuery = t.Totals();
                const qsizetype boxes = window.Texts.size();
                window.Stop = true;
                t.table.Totals.CalcByLoop();
                window.Stop = false;
                const QString stopped = t.Totals();
                // Only a filter text's pass is long enough to show one.
                if (window.Texts.size() == boxes && !t.table.FilterText().isEmpty())
                    out << step + ": the loop showed no box to stop";
                t.table.Totals.CalcByLoop();
                const QString byLoop = t.Totals();
                if (byQuery != shown || stopped != shown || byLoop != shown)
                    out << step + ": shown " + shown + ", totals " + byQuery + " / " + stopped + " / " + byLoop;
                window.Stop = stop;
            };
            // A condition.
            TCondGroup group;
            group.Assign(t.table.FilterGroup);
            AddItem(group, "N", coGreater, vkNumber, {"1"});
            t.table.FilterGroup.Assign(group);
            t.table.SetConditionFilter(true);
            check("a condition");
            for (int round = 0; round < 3; ++round) {
                // A scheme the pass is stopped in.
                TCondGroup slow;
                slow.Assign(group);
                for (int i = 0; i < 3000; ++i)
                    AddItem(slow, "N", coGreater, vkNumber, {QString::number(-1000 - i)});
                window.Stop = true;
                t.table.FilterGroup.Assign(slow);
                t.table.SetConditionFilter(true);
                check(QString("round %1, the scheme stopped").arg(round));
                // A filter text, to its end.
                window.Stop = false;
                SetDataSetFilter(t.table, QString("VC <> 'т%1'").arg(round));
                t.table.RefreshClientFilter();
                check(QString("round %1, the filter text").arg(round));
                // A reread stopped.
                window.Stop = true;
                try {
                    t.table.Requery();
                    out << "the reread ran to its end";
                } catch (const EAbort&) {
                }
                check(QString("round %1, the reread stopped").arg(round));
                window.Stop = false;
            }
            if (window.Texts.isEmpty())
                out << "no wait box";
            return out;
        });
    });
    EXPECT_TRUE(answer.ExitedNormally()) << "status " << answer.Status;
    EXPECT_EQ(QString::fromUtf8(answer.Answer), "");
}

// Schemes of many items of one field, which the client reduces to bounds,
// ranges and sets, select the server's rows of their SQL: numbers of whole,
// fixed-decimal and double columns, texts of every order, dates and
// moments, over both connections.
TEST(CondServerRows, ReducedSchemesSelectTheServersRows)
{
    for (const char* charSet : {"WIN1251", "UTF8"}) {
        const TChildAnswer answer = AnswerOfAChild([&] {
            return Collected([&] {
                QStringList rows;
                const QStringList texts = {"abc", "ABC", "abc ", "ab", "abd", "ёж", "ЁЖ", "еж", "x", "abc\t",
                                           "a*c", "", "zz", "Abc", "b", "ab c", "ca", "Жук"};
                for (int i = 1; i <= 40; ++i) {
                    const QString text = texts[i % texts.size()];
                    const QDate day = QDate(2024, 2, 27).addDays((i * 7) % 5 - 2).addYears(i % 9 == 0 ? -442 : 0);
                    rows << QString("%1, %2, %3, %4, %5, %6, %7, %8, %9")
                                .arg(i)
                                .arg(i)
                                .arg(i % 11 == 0 ? QString("NULL") : QString::number((i * 37) % 23 - 11))
                                .arg(i % 13 == 0 ? QString("NULL") : QString::number(((i * 53) % 41 - 20) / 4.0))
                                .arg(i % 17 == 0 ? QString("NULL") : QString::number(((i * 29) % 31 - 15) / 4.0))
                                .arg(i % 19 == 0 ? QString("NULL") : TextLiteral(text, "WIN1251"))
                                .arg(i % 19 == 0 ? QString("NULL") : TextLiteral(text, "UTF8"))
                                .arg(i % 23 == 0 ? QString("NULL") : day.toString("''yyyy-MM-dd''"))
                                .arg(i % 29 == 0 ? QString("NULL")
                                                 : QDateTime(day, QTime((i * 5) % 24, 0, (i % 3) * 30))
                                                       .toString("''yyyy-MM-dd hh:mm:ss''"));
                }
                TRoadsTable t({{"N", "INTEGER", 0, 0, 0},
                               {"F", "DOUBLE PRECISION", 0, 0, 0},
                               {"M", "NUMERIC(9,2)", 0, 0, 0},
                               {"VC", "VARCHAR(12) CHARACTER SET WIN1251", 1, 0, 12},
                               {"U", "VARCHAR(12) CHARACTER SET UTF8", 1, 0, 12},
                               {"D", "DATE", 2, 65, 0},
                               {"TS", "TIMESTAMP", 2, 0, 0}},
                              rows, charSet);
                std::mt19937 random(20240301);
                const auto pick = [&random](const QStringList& from) { return from[int(random() % from.size())]; };
                const QStringList numbers = {"-12", "-11", "-3", "-2,5", "-0,25", "0", "0,25", "1", "2,5",
                                             "3", "5", "7,75", "10", "11", "1E3", "-1E3", "2,49"};
                const QStringList values = {"ab", "abc", "ABC", "abd", "b", "ёж", "Ё", "е", "x", "z", " a",
                                            "a", "c", "bc", "a*c", "a?", "ca", "zzz", "ab ", "Ж", "abc\t"};
                const QStringList dates = {"26.02.2024", "27.02.2024", "27.02.2024 12:00", "28.02.2024 05:00:30",
                                           "29.02.2024", "01.03.2024 23:59:59", "25.02.1582", "26.02.1582 12:00"};
                const struct {
                    const char* Field;
                    uint8_t Kind;
                    const QStringList* Values;
                } fields[] = {{"N", vkNumber, &numbers}, {"F", vkNumber, &numbers}, {"M", vkNumber, &numbers},
                              {"VC", vkText, &values},   {"U", vkText, &values},    {"D", vkDate, &dates},
                              {"TS", vkDate, &dates}};
                QStringList out;
                for (int round = 0; round < 350; ++round) {
                    const auto& field = fields[round % std::size(fields)];
                    std::vector<uint8_t> ops = {coGreater, coLess, coGreaterEqual, coLessEqual, coRange};
                    if (field.Kind == vkText)
                        ops.insert(ops.end(), {coBeginsWith, coEndsWith, coContains});
                    // Mostly one operator, as a generated scheme has them.
                    const uint8_t only = ops[random() % ops.size()];
                    const bool oneOperator = random() % 2 == 0;
                    TCondGroup group;
                    for (int i = 0; i < 9; ++i) {
                        const uint8_t op = oneOperator ? only : ops[random() % ops.size()];
                        QStringList from;
                        const int count = random() % 4 == 0 ? 2 : 1;
                        for (int v = 0; v < count; ++v)
                            from << pick(*field.Values);
                        AddItem(group, field.Field, op, field.Kind, from, random() % 3 == 0,
                                op == coRange ? pick(*field.Values) : QString());
                    }
                    if (const QString parted = t.Parting(group); !parted.isEmpty())
                        out << QString("%1 %2: %3: %4").arg(charSet, field.Field, GetDescription(group), parted);
                }
                return out;
            });
        });
        EXPECT_TRUE(answer.ExitedNormally()) << charSet << ": status " << answer.Status;
        EXPECT_EQ(QString::fromUtf8(answer.Answer), "") << charSet;
    }
}

// A condition the server judges but could not be given, or more such
// conditions than a group may read the table for, is refused at the
// dialog's OK, naming it; a text a WIN1251 column cannot carry is refused
// over a UTF8 connection, naming the field.
TEST(CondServerRows, WhatTheServerCannotJudgeIsRefused)
{
    const TChildAnswer answer = AnswerOfAChild([&] {
        return Collected([&] {
            TRoadsTable t(TextColumns(), TextRows(), "UTF8");
            QStringList out;
            QStringList many;
            for (int i = 0; i < 60000; ++i)
                many << QString("w%1").arg(i);
            const std::vector<std::function<void(TCondGroup&)>> builds = {
                [&](TCondGroup& g) { AddItem(g, "P", coEqual, vkText, many); },
                [&](TCondGroup& g) {
                    for (int i = 0; i < 65; ++i)
                        AddItem(g, "UC", coGreater, vkText, {QString("a%1").arg(i)});
                },
                [&](TCondGroup& g) { AddItem(g, "VC", coEqual, vkText, {"Straße"}); },
                [&](TCondGroup& g) { AddItem(g, "P", coEqual, vkText, {"ab", "abc"}); },
            };
            for (const auto& build : builds) {
                TCondGroup group;
                build(group);
                t.table.FilterGroup.Assign(group);
                t.table.FilterGroup.BindFields(&t.table);
                t.boxes.clear();
                t.dialogs.Cond = ConfirmCondDialog;
                const bool confirmed = t.table.EditFilter(true);
                out << QString("%1: %2").arg(confirmed ? "confirmed" : "refused", t.boxes.join(" / "));
            }
            return out;
        });
    });
    EXPECT_TRUE(answer.ExitedNormally()) << "status " << answer.Status;
    EXPECT_EQ(QString::fromUtf8(answer.Answer),
              "refused: Условие \"P\": тексты поля P сравнивает сервер, а столько значений (60000) он сравнить не "
              "может.\n"
              "refused: Слишком много условий (65) по полям, тексты которых сравнивает сервер.\n"
              "refused: Условие \"VC\": 'Straße' содержит знак 'ß', которого нет в кодировке поля VC\n"
              "confirmed: ");
}

}  // namespace
