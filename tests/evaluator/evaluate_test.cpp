// Compiling and running formulas against scopes of constants, callback
// functions and formula functions.
#include "EvalTestUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
// Fixture with one scope of constants and callback functions that the formulas refer to. x is 0,
// so that dividing by it would fail, c is true, t is the text 'abc' and d is 10 January 2000. The
// functions differ in how their arguments may be left out, and pick records what it was called
// with.
class Evaluate : public testing::Test {
protected:
    Evaluate()
    {
        scope.Const(QStringLiteral("x"), Number_Value(0.0))
            .Const(QStringLiteral("c"), Logical(true))
            .Const(QStringLiteral("t"), Number_Value(QStringLiteral("abc")))
            .Const(QStringLiteral("d"), Number_Value(Ymd(2000, 1, 10)));
        // The argument of twice has neither a default formula nor a flag, so a call must supply a
        // number.
        auto* twice = scope.Function(QStringLiteral("twice"), evNumber, [](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
            r.SetFloat(a.GetArg(0).AsFloat() * 2);
            return r;
        });
        twice->AddArg(TEvCallArg(evNumber, 0));
        // pick has one argument of each kind: the first falls back on a default formula, the
        // second may be missing altogether, the third has the default 2*3 and also takes a star.
        // It stores its arguments in seen, where a test can look at them after the run.
        auto* pick = scope.Function(QStringLiteral("pick"), evText, [this](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
            seen = a;
            r.SetString(a.GetArg(0).AsString());
            return r;
        });
        pick->AddArg(TEvCallArg(evText, QStringLiteral("'дефолт'"), 0));
        pick->AddArg(TEvCallArg(evNumber, TEvCallArg::MayOmit));
        pick->AddArg(TEvCallArg(evNumber, QStringLiteral("2*3"), TEvCallArg::AcceptsStar));
        // The callback is empty because the calls in these tests fail on the missing argument
        // before it would be needed.
        auto* nodefault = scope.Function(QStringLiteral("nodef"), evNumber, {});
        nodefault->AddArg(TEvCallArg(evNumber, 0));
        auto* dayOf = scope.Function(QStringLiteral("dayof"), evNumber, [](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
            r.SetFloat(DayOfDate(a.GetArg(0).AsDate()));
            return r;
        });
        // The default is itself a formula, here a date literal, so dayof without a usable argument
        // gives 3.
        dayOf->AddArg(TEvCallArg(evDate, QStringLiteral("[03.04.2005]"), 0));
    }

    // The scope is passed by address, so functions that a test adds to it later are found by its
    // next run.
    TEvalRun Run(const char* formula, quint32 flags = 0)
    {
        return RunFormula(QString::fromUtf8(formula), &scope, flags);
    }

    TEvalGlobals globals;
    // Members are built in this order and destroyed in reverse, so globals exists for the whole
    // life of the scope.
    TTestScope scope;
    // Starts with no arguments; its content means something only after pick has been called.
    TEvCallArgs seen{0, nullptr, nullptr};
};
}  // namespace

TEST_F(Evaluate, ResultsOfFormulas)
{
    // Logical results read as "-1" for true and "0" for false. Operators of equal rank group from
    // the left: 10 - 4 - 3 is 3, and 1 = 1 = true compares the outcome of 1 = 1 with true. The
    // remainder takes the sign of the dividend, so -7 % 3 is -1. With x at 0, iif(x > 0, 1/x, 0)
    // must not run the branch it does not choose, or it would divide by zero. dayof[15.02.2003] +
    // dayof[ ] is 15 plus the default's 3, which makes 18.
    struct Case {
        const char* formula;
        quint8 type;
        const char* text;
    } cases[] = {
        {"2 + 3 * 4", evNumber, "14"},
        {"(2 + 3) * 4", evNumber, "20"},
        {"2 + + 3", evNumber, "5"},
        {"- - 3", evNumber, "3"},
        {"10 - 4 - 3", evNumber, "3"},
        {"-7 % 3", evNumber, "-1"},
        {"iif(x > 0, 1/x, 0)", evNumber, "0"},
        {"если(истина, 'да', 'нет')", evText, "да"},
        {"IF(no, 1, 2)", evNumber, "2"},
        {"кольуж(ложь, 1, 2)", evNumber, "2"},
        {"iif(c, t, 'z')", evText, "abc"},
        {"empty(x)", evLogical, "-1"},
        {"пусто(t)", evLogical, "0"},
        {"empty(' ')", evLogical, "-1"},
        {"empty([ . . ])", evLogical, "-1"},
        {"min(3, 2)", evNumber, "2"},
        {"MAX('B', 'a')", evText, "a"},
        {"min(d, [ . . ])", evDate, "    "},
        {"twice(4) + 1", evNumber, "9"},
        {"twice(twice(1))", evNumber, "4"},
        {"d - [01.01.2000]", evNumber, "9"},
        {"dayof[15.02.2003] + dayof[ ]", evNumber, "18"},
        {"t + 'd' = 'abcd' & !false", evLogical, "-1"},
        {"'' + t", evText, "abc"},
        {"t + ''", evText, "abc"},
        {"'' + '' = ''", evLogical, "-1"},
        {"t + ' ' + t + 'd'", evText, "abc abcd"},
        {"pick(pick(t + 'x') + pick())", evText, "abcxдефолт"},
        {"1 = 1 = true", evLogical, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const TEvalRun run = Run(c.formula);
        // The assertion stops at the first failing formula, because type and text of a failed run
        // are meaningless.
        ASSERT_EQ(run.Error.Code, 0) << run.Error.GetMessage().toStdString();
        EXPECT_EQ(run.Result.GetType(), c.type);
        // A date result is checked for being null instead of by its text, which is all that the
        // one date row needs.
        if (c.type == evDate)
            EXPECT_TRUE(run.Result.AsDate().IsNull());
        else
            EXPECT_EQ(run.Result.AsString(), QString::fromUtf8(c.text));
    }
}

TEST_F(Evaluate, ErrorsCarryCodePositionAndName)
{
    // An error at the end of the text lies one past its last character: "2 +" has three characters
    // and reports 4, "(1 + 2" has six and reports 7. Names appear in messages as they were
    // written, hence 'Abc'. Unlike iif, the operators & and | run both sides, so c | 1/0 = 1 fails
    // although c is true. A constant such as x takes no qualifiers, and a qualifier that does not
    // convert to the declared type, as in twice[1a], is an error. A null message means that code
    // and position alone are checked.
    struct Case {
        const char* formula;
        int code;
        int position;
        const char* message;
    } cases[] = {
        {"2 + * 3", 1018, 6, "Неверное выражение"},
        {"2 +", 1018, 4, nullptr},
        {"1 2", 1018, 4, nullptr},
        {"(1 + 2", 1010, 7, "Пропущена )"},
        {"abc", 1013, 4, "Неопределенное имя 'abc'"},
        {"1 + Abc * 2", 1013, 10, "Неопределенное имя 'Abc'"},
        {"iif(1, 2, 3)", 1028, 6, "Неверный тип аргумента при вызове функции 'iif'"},
        {"iif(c, 1, \"x\")", 1043, 15, "Типы двух последних аргументов у функции 'iif' должны совпадать"},
        {"iif(c, 1)", 1025, 10, "Не хватает аргументов при вызове функции 'iif'"},
        {"iif(c, 1, 2, 3)", 1027, 13, nullptr},
        {"iif c", 1024, 6, nullptr},
        {"iif(c, 1 2)", 1024, 11, nullptr},
        {"min(1)", 1025, 7, "Не хватает аргументов при вызове функции 'min'"},
        {"min(1, 'x')", 1046, 12, "Типы обоих аргументов у функции 'min' должны совпадать"},
        {"empty()", 1024, 8, nullptr},
        {"empty(c)", 1028, 8, "Неверный тип аргумента при вызове функции 'empty'"},
        {"'a' + 1", 1034, 8, "Неверные типы аргументов у операции"},
        {"1 < 2 < 3", 1034, 10, nullptr},
        {"-t", 1034, 3, nullptr},
        {"7 / 0", 1009, 6, "Деление на ноль"},
        {"7 % (2 - 2)", 1009, 0, nullptr},
        {"c | 1/0 = 1", 1009, 8, nullptr},
        {"false & 1/0 > 0", 1009, 12, nullptr},
        {"twice('a')", 1028, 10, "Неверный тип аргумента при вызове функции 'twice'"},
        {"twice(1, 2)", 1027, 11, "Лишние аргументы при вызове функции 'twice'"},
        {"twice(1 2)", 1024, 10, nullptr},
        {"nodef()", 1044, 8, "Нет значения по умолчанию для аргумента функции 'nodef'"},
        {"nodef", 1044, 6, nullptr},
        {"twice(*)", 1078, 8, "Не предусмотрена '*' для аргумента функции 'twice'"},
        {"pick('a', 1, * 2)", 1078, 17, nullptr},
        {"x[1]", 1039, 3, "Пустой список определителей"},
        {"twice[1", 1042, 7, "Пропущена ]"},
        {"twice[1, 2]", 1027, 12, nullptr},
        {"twice[1a]", 1012, 10, nullptr},
        {"pick['a]", 1036, 9, nullptr},
        {"pick[, 5, x]", 1012, 13, nullptr},
        {"dayof[32.01.2003]", 1041, 18, "Неверный формат даты"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const TEvalRun run = Run(c.formula);
        // These checks do not stop the test, so a wrong code still shows the position and message
        // that came with it.
        EXPECT_EQ(run.Error.Code, c.code) << run.Error.GetMessage().toStdString();
        EXPECT_EQ(run.Error.Position, c.position);
        if (c.message)
            EXPECT_EQ(run.Error.GetMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(Evaluate, ArgumentsLeftOutStarredAndQualified)
{
    ASSERT_EQ(Run("pick('a', 1, 2)").Error.Code, 0);
    // The callback gets all three declared arguments, however many the formula wrote.
    ASSERT_EQ(seen.Count(), 3);
    EXPECT_FALSE(seen.GetArg(1).IsOmitted());

    // Left out: the default formula's value, or the omitted mark.
    ASSERT_EQ(Run("pick(, , )").Error.Code, 0);
    EXPECT_EQ(seen.GetArg(0).AsString(), QStringLiteral("дефолт"));
    EXPECT_EQ(seen.GetArg(0).GetType(), evText);
    EXPECT_TRUE(seen.GetArg(1).IsOmitted());
    EXPECT_EQ(seen.GetArg(2).AsFloat(), 6.0);
    // A bare name is a call too, treated like one with every argument left out.
    ASSERT_EQ(Run("pick").Error.Code, 0);
    EXPECT_EQ(seen.Count(), 3);
    EXPECT_TRUE(seen.GetArg(1).IsOmitted());
    EXPECT_EQ(Run("pick()").Result.AsString(), QStringLiteral("дефолт"));

    ASSERT_EQ(Run("pick('a', 1, *)").Error.Code, 0);
    // A star is a mark and not a value, yet the argument keeps its declared type.
    EXPECT_TRUE(seen.GetArg(2).IsStar());
    EXPECT_EQ(seen.GetArg(2).GetType(), evNumber);

    // Qualifiers: texts converted to the declared types; a blank one takes
    // the default even where the argument may be left out.
    ASSERT_EQ(Run("pick[ \"a b\" , 1.5e1, *] + '!'").Error.Code, 0);
    EXPECT_EQ(seen.GetArg(0).AsString(), QStringLiteral("a b"));
    EXPECT_EQ(seen.GetArg(1).AsFloat(), 15.0);
    EXPECT_TRUE(seen.GetArg(2).IsStar());
    // Inside brackets x is plain text and not the constant x, whose value is 0.
    EXPECT_EQ(Run("pick[ x ]").Result.AsString(), QStringLiteral("x"));
    // The blank second qualifier asks for a default that this argument lacks, so the call fails
    // where pick(, , ) succeeded.
    EXPECT_EQ(Run("pick[ x, , -2]").Error.Code, 1044);
}

TEST_F(Evaluate, StaticTypeUnderCompileOnly)
{
    TEvaluate ev;
    // The scope belongs to the fixture, so it is added with false as the last argument, unlike
    // scopes made with new, which are handed over.
    ev.AddIds(&scope, true, false);
    // This run leaves a known value behind; if a later compilation ran anything, the text would no
    // longer be there.
    ASSERT_EQ(ev.Evaluate(QStringLiteral("'keep'")).Code, 0);
    // The types come from compiling alone. A date minus a number stays a date, and twice(1) / 0
    // passes as a number because dividing by zero fails only when it is run.
    struct Case {
        const char* formula;
        quint8 type;
    } cases[] = {
        {"1 < 2", evLogical},  {"iif(c, t, 'b')", evText}, {"d - 1", evDate},
        {"twice(1) / 0", evNumber}, {"min(d, d)", evDate},  {"empty(1)", evLogical},
    };
    ev.SetFlags(TEvaluate::efCompileOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        ASSERT_EQ(ev.Evaluate(QString::fromUtf8(c.formula)).Code, 0);
        // Compiling sets the type of the result but leaves its text from the earlier run.
        EXPECT_EQ(ev.GetResult().GetType(), c.type);
        EXPECT_EQ(ev.GetResult().AsString(), QStringLiteral("keep"));  // nothing ran
    }
    // Without efLenient, names are looked up during compilation, so an unknown one fails even
    // though nothing would run.
    EXPECT_EQ(ev.Evaluate(QStringLiteral("nothing")).Code, 1013);
}

TEST_F(Evaluate, LenientCompilationBindsWhenRunning)
{
    // Names are not looked up: unknown ones compile with no type.
    TEvaluate check(QString(), TEvaluate::efCompileOnly | TEvaluate::efLenient, false);
    // The evaluator has no scope with these names. The iif here has a number as its condition and
    // branches of different types, both of which strict compilation refuses.
    ASSERT_EQ(check.Evaluate(QStringLiteral("unknown(1, , *) + other['a', 2] & iif(1, 2, 'x')")).Code, 0);
    EXPECT_EQ(check.GetResult().GetType(), evNone);

    // Run late-bound: a kept program converts the qualifier texts on every
    // run, not only on the one that looked the name up.
    TEvaluate ev(QStringLiteral("twice[2] = 4 & pick[z, 4] = 'z'"), TEvaluate::efLenient | TEvaluate::efKeepProgram,
                 false);
    ev.AddIds(&scope, true, false);
    // The second run uses the kept program, where the names are already bound. The number 4 must
    // arrive again as a number and not as the text "4".
    for (int i = 0; i < 2; ++i) {
        const TEvError e = ev.EvaluateSelf();
        ASSERT_EQ(e.Code, 0) << e.GetMessage().toStdString();
        EXPECT_EQ(ev.GetResult().AsString(), QStringLiteral("-1"));
        EXPECT_EQ(seen.GetArg(1).AsFloat(), 4.0);
        EXPECT_EQ(seen.GetArg(1).GetType(), evNumber);
        EXPECT_EQ(seen.GetArg(2).AsFloat(), 6.0);  // not given: its default
    }

    // Type errors then surface at run time, at the operand's position.
    TEvalRun run = Run("true & 5", TEvaluate::efLenient);
    EXPECT_EQ(run.Error.Code, 1034);
    // The text has eight characters and the faulty operand ends it, so the position is 9.
    EXPECT_EQ(run.Error.Position, 9);
    run = Run("twice(1, 2)", TEvaluate::efLenient);
    // Wrong counts, unknown names, wrong types and refused stars give the same codes as in strict
    // compilation, only later.
    EXPECT_EQ(run.Error.Code, 1027);
    EXPECT_EQ(Run("nothing(1)", TEvaluate::efLenient).Error.Code, 1013);
    EXPECT_EQ(Run("twice('a')", TEvaluate::efLenient).Error.Code, 1028);
    EXPECT_EQ(Run("twice(*)", TEvaluate::efLenient).Error.Code, 1078);

    // A text condition reads through the word lists: "e" is true.
    EXPECT_EQ(Run("iif('e', 1, 2)", TEvaluate::efLenient).Result.AsString(), QStringLiteral("1"));
}

TEST_F(Evaluate, KeptProgramCompilesOnceAndAgainWhenScopesChange)
{
    // TTempScope counts how often it is searched and prepared, and its constants are counted while
    // they live. These counters show when the program is compiled and when it lets go of what it
    // found.
    auto* fields = new TTempScope(QStringLiteral("fields"));
    fields->Set(QStringLiteral("qty"), Number_Value(3.0));
    double price = 2;
    auto* vars = new TTestScope(QStringLiteral("vars"));
    // The callback reads price through a reference at each call, so a new price takes effect
    // without compiling again. price is declared before ev and therefore outlives it.
    vars->Function(QStringLiteral("price"), evNumber, [&](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
        r.SetFloat(price);
        return r;
    });
    TEvaluate ev(QStringLiteral("qty * price"), TEvaluate::efKeepProgram, false);
    ev.AddIds(fields);
    ev.AddIds(vars);
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    EXPECT_EQ(ev.GetResult().AsFloat(), 6.0);
    price = 5;
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    // The kept program sees the new price: 3 * 5 is 15.
    EXPECT_EQ(ev.GetResult().AsFloat(), 15.0);
    // Two runs but one search: qty was looked up when the program was compiled, and the second run
    // used the constant already bound.
    EXPECT_EQ(fields->Finds, 1);
    EXPECT_EQ(fields->Prepared, 1);
    EXPECT_EQ(TCountedConst::Live, 1);  // held by the kept program

    // Switching a scope off keeps the program, and what it found.
    ev.EnableIds(QStringLiteral("vars"), false);
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    EXPECT_EQ(ev.GetResult().AsFloat(), 15.0);
    EXPECT_EQ(fields->Finds, 1);
    ev.EnableIds(QStringLiteral("vars"), true);

    // The new scope has none of the names, yet adding it drops the program, since a scope could
    // hide names that are already bound.
    ev.AddIds(new TTestScope(QStringLiteral("more")));
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    EXPECT_EQ(fields->Finds, 2);
    // Still one constant: the old program released its own when the new one was compiled. The
    // scope is not prepared again either.
    EXPECT_EQ(TCountedConst::Live, 1);
    EXPECT_EQ(fields->Prepared, 1);

    // Without flag 2 every evaluation compiles and releases what it found.
    ev.SetFlags(0);
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    ASSERT_EQ(ev.EvaluateSelf().Code, 0);
    EXPECT_EQ(fields->Finds, 4);
    EXPECT_EQ(TCountedConst::Live, 0);
}

TEST_F(Evaluate, ScopePriorityAndTheBuiltinFunctions)
{
    // A data-set scope (priority 100) added first still comes after a
    // registered one (priority 0).
    auto* fields = new TTempScope(QStringLiteral("fields"), 100);
    fields->Set(QStringLiteral("v"), Number_Value(1.0));
    fields->Set(QStringLiteral("absx"), Number_Value(20.0));
    auto* consts = new TTestScope(QStringLiteral("consts"));
    consts->Const(QStringLiteral("v"), Number_Value(2.0));
    TEvaluate ev;
    ev.AddIds(fields);
    ev.AddIds(consts);
    // The scope with the lower priority number leads the list although it was added second.
    EXPECT_EQ(ev.GetIdsList().Items(0)->Ids, consts);
    ev.Calculate(QStringLiteral("v"));
    EXPECT_EQ(ev.GetResult().AsFloat(), 2.0);
    // Disabling takes the scope out of the search, and the field v behind it becomes visible.
    ev.EnableIds(QStringLiteral("consts"), false);
    ev.Calculate(QStringLiteral("v"));
    EXPECT_EQ(ev.GetResult().AsFloat(), 1.0);

    // A built-in function wins over a field of the same name unless flag 0x40.
    GetBaseFunctions()->AddId(new TEvIdConst(QStringLiteral("absx"), QStringLiteral("абсх"), 10.0, QString()));
    ev.Calculate(QStringLiteral("absx + АБСХ"));
    // Both names give the built-in 10, so the sum is 20. Had the field won for absx, the sum would
    // be 20 + 10 = 30.
    EXPECT_EQ(ev.GetResult().AsFloat(), 20.0);
    ev.SetFlags(TEvaluate::efNoBuiltins);
    ev.Calculate(QStringLiteral("absx"));
    // Now the 20 is the field's own value. The Russian name exists among the built-ins alone and
    // is therefore unknown.
    EXPECT_EQ(ev.GetResult().AsFloat(), 20.0);
    EXPECT_EQ(ev.Evaluate(QStringLiteral("абсх")).Code, 1013);
}

TEST_F(Evaluate, ScopeListOperations)
{
    TEvaluate ev;
    // Scopes added without a name are named by number, "1" and then "2", so that they can be found
    // and removed by name.
    auto* first = new TTestScope(QString());
    auto* second = new TTestScope(QString());
    ev.AddIds(first);
    ev.AddIds(second);
    EXPECT_EQ(first->GetName(), QStringLiteral("1"));
    EXPECT_EQ(second->GetName(), QStringLiteral("2"));
    EXPECT_TRUE(ev.HasIds(QStringLiteral("1"), 0));
    EXPECT_FALSE(ev.HasIds(QStringLiteral("1"), 1));
    EXPECT_EQ(ev.FindIds(QStringLiteral("2")), second);
    EXPECT_EQ(ev.FindIds(QStringLiteral("3")), nullptr);

    // Removing without freeing hands the scope back to the caller.
    ev.RemoveIds(first, false);
    EXPECT_FALSE(ev.HasIds(QStringLiteral("1"), 0));
    ev.RemoveIdsByName(QStringLiteral("2"), true);
    EXPECT_EQ(ev.GetIdsList().Count(), 0);
    // Writing to the removed scope relies on it being still alive, which is what false in
    // RemoveIds promises.
    first->Const(QStringLiteral("k"), Number_Value(4.0));

    // Every scope of the program-wide list reaches evaluators created later.
    GetExtraFunctionScopes()->Add(new TEvFuncItem(first));
    TEvaluate later;
    later.Calculate(QStringLiteral("k + 1"));
    // k is 4 from the scope that ev gave back. ev itself was made earlier and does not see the
    // list's new entry.
    EXPECT_EQ(later.GetResult().AsFloat(), 5.0);
    EXPECT_EQ(ev.Evaluate(QStringLiteral("k")).Code, 1013);

    // Copies of scope lists are never owned by the copy.
    TEvaluate copy;
    // copy, other and later now share the same scope. other is destroyed at the end of the inner
    // block, and the lookup of k in copy afterwards would fail if that had freed the scope.
    copy.Assign(later);
    {
        TEvaluate other;
        later.CopyIdsTo(other);
        other.Calculate(QStringLiteral("k"));
    }
    copy.Calculate(QStringLiteral("k"));
    EXPECT_EQ(copy.GetResult().AsFloat(), 4.0);
}

TEST_F(Evaluate, CalculateRaisesWhileEvaluateNeverThrows)
{
    TEvaluate ev;
    ev.AddIds(&scope, true, false);
    try {
        ev.Calculate(QStringLiteral("1 + abc"));
        // Reaching this line means that nothing was thrown; FAIL ends the test here.
        FAIL() << "no exception";
    } catch (const EEvExcept& e) {
        EXPECT_EQ(e.Code(), 1013);
        EXPECT_EQ(e.Position(), 7);  // behind the text: its length
        EXPECT_EQ(e.Message(), QStringLiteral("Неопределенное имя 'abc'"));
    }

    // Failures of called functions become code -1 with their message.
    scope.Function(QStringLiteral("boom"), evNumber, [](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
        throw Exception(QStringLiteral("Нет связи с сервером"));
        return r;
    });
    scope.Function(QStringLiteral("crash"), evNumber, [](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
        r = a.GetArg(3);  // past the arguments it has
        return r;
    });
    // This is no Exception of the library's own kind, so its text is not passed on and the general
    // failure message takes its place.
    scope.Function(QStringLiteral("raw"), evNumber, [](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
        throw std::runtime_error("raw");
        return r;
    });
    // A message survives when an Exception carries it; reading past the arguments and the foreign
    // exception both end in the general text. The condition 'x' is in no word list of logical
    // values, so lenient mode fails on it at run time.
    struct Case {
        const char* formula;
        quint32 flags;
        const char* message;
    } cases[] = {
        {"1 + boom", 0, "Нет связи с сервером"},
        {"crash", 0, "Сбой при вычислении выражения"},
        {"raw", 0, "Сбой при вычислении выражения"},
        {"iif('x', 1, 2)", TEvaluate::efLenient, "Значение 'x'\n не является логическим!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        ev.SetFlags(c.flags);
        const TEvError e = ev.Evaluate(QString::fromUtf8(c.formula));
        EXPECT_EQ(e.Code, -1);
        // Such failures have no place in the formula, which -1 expresses; 0 does occur as a
        // position of ordinary errors.
        EXPECT_EQ(e.Position, -1);
        EXPECT_EQ(e.GetMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(Evaluate, DeepNestingIsRefused)
{
    // The number given to the evaluator counts against the nesting limit: 31 still evaluates, 32
    // is refused before even the formula "1" is run.
    EXPECT_EQ(TEvaluate(31).Evaluate(QStringLiteral("1")).Code, 0);
    const TEvError deep = TEvaluate(32).Evaluate(QStringLiteral("1"));
    EXPECT_EQ(deep.Code, 1045);
    EXPECT_EQ(deep.Position, 0);

    // Parentheses nested past what the stack bears are refused, not run.
    const QString parens = QString(100000, u'(') + u'1' + QString(100000, u')');
    EXPECT_EQ(RunFormula(parens).Error.Code, 1045);
    // Repeated signs nest as parentheses do, so a long row of them must meet the same limit.
    EXPECT_EQ(RunFormula(QString(100000, u'-') + u'1').Error.Code, 1045);
    // A hundred levels must still work, so the limit may not be set so low that ordinary formulas
    // suffer.
    const QString fine = QString(100, u'(') + u'1' + QString(100, u')');
    EXPECT_EQ(RunFormula(fine).Error.Code, 0);
}

TEST_F(Evaluate, FormulaFunctions)
{
    // The body of a formula function names its arguments by position, @1 being the first.
    auto* add = scope.Formula(QStringLiteral("add"), evNumber, QStringLiteral("@1 + @2"));
    add->AddArg(TEvCallArg(evNumber, 0));
    add->AddArg(TEvCallArg(evNumber, 0));
    // The body asks for @3 although two arguments are declared, so the name stays undefined when
    // the call is made.
    auto* third = scope.Formula(QStringLiteral("third"), evNumber, QStringLiteral("@3"));
    third->AddArg(TEvCallArg(evNumber, 0));
    third->AddArg(TEvCallArg(evNumber, 0));
    // The body calls itself with no condition to stop it, so the nesting limit is what ends the
    // run.
    auto* self = scope.Formula(QStringLiteral("self"), evNumber, QStringLiteral("self(@1) + 1"));
    self->AddArg(TEvCallArg(evNumber, 0));
    // Calls another formula function: each sees only its own @ arguments,
    // and the caller's other names.
    auto* outer = scope.Formula(QStringLiteral("outer"), evNumber, QStringLiteral("add(@1, 10) + twice(@2)"));
    outer->AddArg(TEvCallArg(evNumber, 0));
    outer->AddArg(TEvCallArg(evNumber, 0));

    EXPECT_EQ(Run("add(2, 3)").Result.AsFloat(), 5.0);
    // add(1, 10) gives 11 and twice(2) gives 4, together 15. Inside add, @2 is 10 and not the 2
    // that outer received.
    EXPECT_EQ(Run("outer(1, 2)").Result.AsFloat(), 15.0);
    const TEvalRun missing = Run("third(1, 2)");
    EXPECT_EQ(missing.Error.Code, 1013);
    EXPECT_EQ(missing.Error.GetMessage(), QStringLiteral("Неопределенное имя '@3'"));
    const TEvalRun recursive = Run("self(1)");
    EXPECT_EQ(recursive.Error.Code, 1045);
    EXPECT_EQ(recursive.Error.GetMessage(), QStringLiteral("Слишком большая вложенность вызовов функций"));

    // A faulty default formula fails the call with its code at the argument.
    auto* bad = scope.Function(QStringLiteral("bad"), evNumber, {});
    bad->AddArg(TEvCallArg(evNumber, QStringLiteral("1/0"), 0));
    const TEvalRun badDefault = Run("bad()");
    EXPECT_EQ(badDefault.Error.Code, 1009);
    // The position belongs to the text "bad()", five characters long, and not to the place of the
    // division inside the default formula.
    EXPECT_EQ(badDefault.Error.Position, 6);
}

// A failing call names its function as written; the name stays readable
// after the program that held it is gone.
TEST_F(Evaluate, NameOfTheLastCallOutlivesItsProgram)
{
    // A TEvError thrown by a callback keeps its own code, unlike other exceptions, which become
    // -1. It is given the evaluator, from which the message takes the function's name.
    scope.Function(QStringLiteral("boom"), evNumber, [](Calc_Value&, TEvCallArgs& a) -> Calc_Value& {
        throw TEvError(1028, 3, a.Evaluator);
    });
    // The formula writes Boom while the scope knows boom, so the message shows which spelling is
    // used.
    TEvaluate ev(QStringLiteral("twice(2) + Boom"), TEvaluate::efKeepProgram, false);
    ev.AddIds(&scope, true, false);
    // On the second run the kept program is not compiled again, and the name must still be set by
    // the call itself.
    for (int i = 0; i < 2; ++i) {
        const TEvError e = ev.EvaluateSelf();
        EXPECT_EQ(e.GetMessage(), QStringLiteral("Неверный тип аргумента при вызове функции 'Boom'"));
        EXPECT_EQ(ev.GetCurrentName(), QStringLiteral("Boom"));
    }
    // Another text drops the kept program.
    ASSERT_EQ(ev.Evaluate(QStringLiteral("2 * 3")).Code, 0);
    // The new formula calls no function, so the last name remains, though the program it came from
    // is gone.
    EXPECT_EQ(ev.GetCurrentName(), QStringLiteral("Boom"));

    // The program is built by hand and held by pointer, so that it can be destroyed before the
    // message is read.
    auto calls = std::make_unique<TPolList>();
    auto* call = new TPolItem;
    call->Kind = pkCall;
    call->Name = QStringLiteral("nosuch");
    calls->Add(call);
    const TEvError missing = ev.Execute(*calls);
    // From here on the message can no longer take the name from the program's item.
    calls.reset();
    EXPECT_EQ(missing.GetMessage(), QStringLiteral("Неопределенное имя 'nosuch'"));
    EXPECT_EQ(ev.GetCurrentName(), QStringLiteral("nosuch"));
}

TEST_F(Evaluate, BrokenProgramsFailInsteadOfRunningOff)
{
    // The programs below are put together by hand, which gets round the compiler and the checks it
    // makes. An empty one leaves no value to return and is an error.
    TEvaluate ev;
    TPolList empty;
    EXPECT_EQ(ev.Execute(empty).Code, 1029);

    // A finished program must leave exactly one value on the stack. Two values with no operation
    // to join them leave one too many.
    TPolList twoValues;
    TPolItem one{Number_Value(1.0)};
    TPolItem two{Number_Value(2.0)};
    twoValues.Add(new TPolItem(std::move(one)));
    twoValues.Add(new TPolItem(std::move(two)));
    const TEvError left = ev.Execute(twoValues);
    EXPECT_EQ(left.Code, 1029);
    EXPECT_EQ(left.Position, 0);
    EXPECT_EQ(left.GetMessage(), QStringLiteral("Внутренняя ошибка разбора выражения"));

    // The addition finds no operands on the stack and must report an error instead of reading
    // below its start.
    TPolList underflow;
    auto* add = new TPolItem;
    add->Kind = opAdd;
    underflow.Add(add);
    EXPECT_EQ(ev.Execute(underflow).Code, 1029);

    // An item of a kind that the evaluator does not know counts as a general failure with code -1,
    // not as the parse error 1029 of the cases above.
    TPolList unknown;
    auto* odd = new TPolItem;
    odd->Kind = 77;
    unknown.Add(odd);
    const TEvError failure = ev.Execute(unknown);
    EXPECT_EQ(failure.Code, -1);
    EXPECT_EQ(failure.GetMessage(), QStringLiteral("Сбой при вычислении выражения"));

    // The stack is left as it was found, so the evaluator goes on.
    ev.Calculate(QStringLiteral("2 * 3"));
    EXPECT_EQ(ev.GetResult().AsFloat(), 6.0);
}
