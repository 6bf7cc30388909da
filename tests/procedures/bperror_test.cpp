/*
 * Checks the text built for an error raised in a procedure, and the message and line that the
 * error kinds carry. FormatBPError takes a procedure name, an exception and a line: a syntax error
 * or a standard exception gets the place in front of its message, while a DocflowException keeps
 * its message first and has the place in brackets below.
 */
#include "procedures/BPError.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ProcedureErrors, DisplayTextNamesProcedureAndLine)
{
    const FuncSyntaxError syntax;
    const DocflowException route(u"Удалять задачи по маршрутам запрещено"_qs);
    const std::runtime_error foreign("disk full");
    // The error is held by reference so that its real type survives; a std::exception copy would
    // lose it, and with it the choice of layout.
    struct Case {
        const std::exception& error;
        const char* name;
        int line;
        const char* expected;
    } cases[] = {
        {syntax, "CALC", 12, "Ошибка в строке 12 процедуры CALC:\nСинтаксическая ошибка"},
        {syntax, "", 12, "Ошибка в строке 12:\nСинтаксическая ошибка"},
        {syntax, "CALC", 0, "Ошибка в строке 0 процедуры CALC:\nСинтаксическая ошибка"},
        {syntax, "CALC", -1, "Ошибка в процедуре CALC:\nСинтаксическая ошибка"},
        {syntax, "", -1, "Синтаксическая ошибка"},
        {foreign, "CALC", 3, "Ошибка в строке 3 процедуры CALC:\ndisk full"},
        {route, "CALC", 7, "Удалять задачи по маршрутам запрещено\n\n  ( процедура CALC, строка 7 )"},
        {route, "", 7, "Удалять задачи по маршрутам запрещено\n\n  ( строка 7 )"},
        {route, "CALC", -1, "Удалять задачи по маршрутам запрещено\n\n  ( процедура CALC )"},
        {route, "", -1, "Удалять задачи по маршрутам запрещено"},
    };
    // Only -1 leaves the line out, 0 is still printed; an empty name drops the procedure. With
    // both absent the bare message remains.
    for (const Case& c : cases)
        EXPECT_EQ(FormatBPError(QString::fromUtf8(c.name), c.error, c.line), QString::fromUtf8(c.expected));
}

TEST(ProcedureErrors, KindsCarryFixedMessagesAndTheirLine)
{
    const FuncIntOverflowError overflow(5);
    EXPECT_EQ(overflow.Message(), u"Целочисленное переполнение"_qs);
    EXPECT_EQ(overflow.Line(), 5);
    // Without an argument the line is -1, the value FormatBPError takes as no line.
    EXPECT_EQ(FuncEmptyError().Line(), -1);
    EXPECT_EQ(FuncEndNotFoundError().Message(), u"Не найден конец цикла"_qs);
    try {
        RaiseFuncError(u"Своя ошибка"_qs);
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), u"Своя ошибка"_qs);
        EXPECT_EQ(e.Line(), -1);
    }
    EXPECT_THROW(RaiseParamError(), FuncParamError);
    EXPECT_THROW(RaiseMethodImplError(), FuncMethodImplError);
}
