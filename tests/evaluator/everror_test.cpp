/*
 * Checks how an evaluation error gets its text and position, and how a protocol gathers such
 * messages. The error tests feed tables of inputs to TEvError and EEvExcept. The protocol tests go
 * from plain entries in TEvalProt to a TEvalProtScope: a callback inside a formula reports through
 * the scope, the entry lands in the protocol set on the evaluator, and the scope raises the error
 * once the formula has finished. A scope takes reports just while its Run is under way.
 */
#include "EvalTestUtils.h"

#include "evaluator/EvError.h"
#include "evaluator/EvalProt.h"

#include <gtest/gtest.h>

TEST(EvError, MessagesComeFromTheCodeAndTheName)
{
    // A message of blanks counts as none, so code 1013 still builds its own text. Codes without a
    // text, here 1077 and 5000, give "Unknown error". The name "%s" has to come out unchanged: it
    // is data, not a format.
    struct Case {
        int code;
        const char* name;
        const char* message;
        const char* expected;
    } cases[] = {
        {1013, "abc", "", "Неопределенное имя 'abc'"},
        {1028, "iif", "", "Неверный тип аргумента при вызове функции 'iif'"},
        {1025, "min", "", "Не хватает аргументов при вызове функции 'min'"},
        {1043, "iif", "", "Типы двух последних аргументов у функции 'iif' должны совпадать"},
        {1089, "abc", "", "Превышено ограничение на длину имени в выражении"},
        {1009, "abc", "", "Деление на ноль"},
        {1007, "", "", "Cинтаксическая ошибка"},
        {1077, "f", "", "Unknown error"},
        {5000, "", "", "Unknown error"},
        {-1, "", "Нет связи", "Нет связи"},
        {1013, "abc", "   ", "Неопределенное имя 'abc'"},
        {1013, "%s", "", "Неопределенное имя '%s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TEvError e(QString::fromUtf8(c.message), c.code, 1, QString::fromUtf8(c.name));
        EXPECT_EQ(e.GetMessage(), QString::fromUtf8(c.expected));
    }
    // The Latin capital C of the first text is kept.
    EXPECT_EQ(EvErrorText(1007).at(0), QChar(u'C'));
    const TEvError none;
    EXPECT_EQ(none.Code, 0);
    EXPECT_EQ(none.Position, -1);
}

TEST(EvError, TheExceptionCountsPositionsFromZero)
{
    // The 10 passed to EEvExcept is the upper limit. One is taken off the position and the result
    // is held within 0 to 10: 5 gives 4, 11 gives 10, 40 is cut to 10, and both 0 and -1 give 0.
    struct Case {
        int position;
        int expected;
    } cases[] = {{1, 0}, {5, 4}, {10, 9}, {11, 10}, {40, 10}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const EEvExcept e(TEvError(1013, c.position, QStringLiteral("abc")), 10);
        EXPECT_EQ(e.Position(), c.expected);
        EXPECT_EQ(e.Code(), 1013);
        EXPECT_EQ(e.Name(), QStringLiteral("abc"));
        EXPECT_EQ(e.Message(), QStringLiteral("Неопределенное имя 'abc'"));
    }
}

TEST(EvalProt, EntriesAndSummary)
{
    TEvalProt prot;
    prot.SetFormula(QStringLiteral("a / b"));
    // The line break in the message becomes a blank, so an entry keeps to one line.
    prot.Add(QStringLiteral("Деление\nна ноль"), true, 5);
    // False makes a remark, whose line leaves out the position 3; an error leaves it out when it
    // is 0.
    prot.Add(QStringLiteral("Нет курса"), false, 3);
    prot.Add(QStringLiteral("Сбой"), true, 0);
    const QStringList expected = {
        QStringLiteral("Формула: a / b"), QStringLiteral("Ошибка (поз.5): Деление на ноль"), QString(),
        QStringLiteral("Формула: a / b"), QStringLiteral("Замечание: Нет курса"),           QString(),
        QStringLiteral("Формула: a / b"), QStringLiteral("Ошибка: Сбой"),                   QString(),
    };
    EXPECT_EQ(prot.Lines(), expected);
    EXPECT_EQ(prot.GetSummary(), QStringLiteral("Число ошибок: 2, замечаний: 1"));
    EXPECT_EQ(prot.LastError(), QStringLiteral("Сбой"));
}

TEST(EvalProt, ScopeFailsTheFormulaAfterItRanWhenErrorsWereReported)
{
    TEvalGlobals globals;
    TEvalProt prot;
    TEvaluate ev(QStringLiteral("check(1) + 1"), 0, false);
    ev.SetProtocol(&prot);
    TEvalProtScope scope(&ev);
    int calls = 0;
    auto* fns = new TTestScope;
    // The callback holds calls and scope by reference, so the formula may run only while both
    // exist.
    fns->Function(QStringLiteral("check"), evNumber, [&](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
        ++calls;
        scope.Report(QStringLiteral("Нет документа"), 4);
        r.SetFloat(a.GetArg(0).AsFloat());
        return r;
    })->AddArg(TEvCallArg(evNumber, 0));
    ev.AddIds(fns);

    // Outside a run a report goes nowhere.
    scope.Report(QStringLiteral("рано"), 1);
    EXPECT_EQ(prot.Errors(), 0);
    // EEvExcept is caught first so that a fault of the formula is told apart from the reported
    // error, which arrives as a plain Exception.
    try {
        scope.Run();
        FAIL() << "no exception";
    } catch (const EEvExcept&) {
        FAIL() << "the formula itself is sound";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нет документа"));
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.GetResult().AsFloat(), 2.0);  // it ran completely
    EXPECT_EQ(prot.Formula(), QStringLiteral("check(1) + 1"));
    // Index 0 holds the formula line, so the first message is at index 1.
    EXPECT_EQ(prot.Lines().value(1), QStringLiteral("Ошибка (поз.4): Нет документа"));

    // A faulty formula raises its own exception through the scope.
    ev.SetText(QStringLiteral("1 +"));
    TEvalProtScope second(&ev);
    EXPECT_THROW(second.Run(), EEvExcept);
    // Neither a failed nor a sound run leaves the scope taking reports.
    EXPECT_FALSE(second.IsActive());
    ev.SetText(QStringLiteral("2 + 2"));
    second.Run();
    EXPECT_FALSE(second.IsActive());
    // The count is taken just before the late report, since the runs above may have changed it.
    const int errors = prot.Errors();
    second.Report(QStringLiteral("поздно"), 1);
    EXPECT_EQ(prot.Errors(), errors);
}
