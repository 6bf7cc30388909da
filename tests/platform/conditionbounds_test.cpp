// The bounds of what the embedded engine takes in a statement's condition,
// against the engine itself: every condition the program would send runs,
// and one beyond the request's size, sent anyway, is refused in the words
// of its own kind (never as a lock). Each statement runs in a child: a
// condition nested deeper than the engine's stack ends the process.
#include "../ChildAnswer.h"
#include "FbTestDatabase.h"

#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QString Joined(int count, const std::function<QString(int)>& term, const QString& join)
{
    QStringList terms;
    terms.reserve(count);
    for (int i = 0; i < count; ++i)
        terms << term(i);
    return terms.join(join);
}

// Values as IN lists of 1,500 over the column.
QString InLists(const QString& column, int count, bool texts)
{
    QStringList lists;
    for (int at = 0; at < count; at += 1500)
        lists << column + " IN (" +
                     Joined(std::min(1500, count - at),
                            [&](int i) { return texts ? QString("'V%1'").arg(at + i) : QString::number(at + i); },
                            ",") +
                     ")";
    return "(" + lists.join(" OR ") + ")";
}

// "ran" for a condition the engine ran, else the kind of its error.
QByteArray RunInAChild(const QString& condition)
{
    const TChildAnswer answer = AnswerOfAChild([&]() -> QByteArray {
        TFbTestDatabase fb;
        fb.Exec("create table T (ID integer, S varchar(10), N integer)");
        fb.Exec("insert into T values (1, 'V1', 1)");
        TQuery q;
        q.DatabaseName = fb.Alias;
        q.SetSQL("select count(*) from T where " + condition);
        try {
            q.Open();
            return "ran";
        } catch (const EDatabaseError& e) {
            return e.Kind() == TDbErrorKind::RequestTooLarge ? "too large" : "other: " + QByteArray(e.what());
        }
    });
    return answer.ExitedNormally() ? answer.Answer : "ended " + QByteArray::number(answer.Status);
}

TEST(ConditionBounds, WhatTheProgramSendsRunsAndWhatItKeepsIsBeyondTheEngine)
{
    const int bound = ConditionNestingBound();
    const auto notEqual = [](int i) { return QString("(((\"N\"<>%1)))").arg(i + 100); };
    const struct {
        const char* name;
        QString condition;
        bool takes;
        const char* sentAnyway;  // nothing: not sent, it would end the process
    } cases[] = {
        {"a run of ANDs within the nesting bound", Joined(bound - 10, notEqual, "AND"), true, "ran"},
        {"a run of ANDs past it", Joined(25000, notEqual, "AND"), false, nullptr},
        {"a run of ORs past it", Joined(bound + 10, [](int i) { return QString("N=%1").arg(i); }, " OR "), false,
         nullptr},
        {"40,000 texts under UPPER(TRIM())", InLists("UPPER(TRIM(\"S\"))", 40000, true), true, "ran"},
        {"60,000 texts under UPPER(TRIM())", InLists("UPPER(TRIM(\"S\"))", 60000, true), false, "too large"},
        {"75,000 numbers", InLists("\"N\"", 75000, false), true, "ran"},
        {"120,000 numbers", InLists("\"N\"", 120000, false), false, "too large"},
        {"a quoted text holds no level", "S IN ('(((', ',,,,', ' OR AND ')", true, "ran"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineTakesCondition(c.condition), c.takes) << c.name;
        if (c.sentAnyway)
            EXPECT_EQ(QString::fromUtf8(RunInAChild(c.condition)), QString::fromUtf8(c.sentAnyway)) << c.name;
    }
}

// The server is given a condition only while it compares a row with few
// values: an IN list or an OR run is compared value by value there, the
// functions around the column evaluated again for each.
TEST(ConditionBounds, TheServerIsGivenFewComparedValues)
{
    const auto numbers = [](int count) { return InLists("\"N\"", count, false); };
    const auto texts = [](int count) { return InLists("UPPER(TRIM(\"S\"))", count, true); };
    const int perText = int(kComparedValuesBound / 3);
    const struct {
        const char* name;
        QString condition;
        bool takes;
    } cases[] = {
        {"numbers up to the bound", numbers(int(kComparedValuesBound)), true},
        {"one number more", numbers(int(kComparedValuesBound) + 1), false},
        {"texts under two functions up to the bound", texts(perText), true},
        {"one text more", texts(perText + 1), false},
        {"60,000 numbers the engine takes", numbers(60000), false},
        {"a run of ANDs past the bound", Joined(int(kComparedValuesBound) + 1, [](int i) {
             return QString("N<>%1").arg(i); }, " AND "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerTakesCondition(c.condition), c.takes) << c.name;
}

} // namespace
