// The accounting library of formulas through a new evaluator: periods under
// a substituted reporting period, dates, texts, choices, the cached
// configuration identifiers.
#include "../evaluator/EvalTestUtils.h"

#include "admin/BranchData.h"
#include "common/ChoiceRequest.h"
#include "documents/AccountingFunctions.h"
#include "documents/AccountingPeriod.h"
#include "documents/ConfigIdentifiers.h"

#include <gtest/gtest.h>

namespace {

// Decodes the literal as UTF-8, which the Cyrillic identifiers, arguments and messages below need.
// The Latin-1 conversions elsewhere are used only for plain ASCII texts.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Gives a null date a readable text of its own, so a table can list "empty" in the same column as
// yyyymmdd bounds.
QString Ymd(const TNullDate& d)
{
    return d.IsNull() ? QStringLiteral("empty") : NullDateToYmd(d);
}

TNullDate D(int y, int m, int d)
{
    return TNullDate(EncodeDate(quint16(y), quint16(m), quint16(d)));
}

// Puts formulas into a known environment: branch data installed, accounting functions registered,
// the reporting period set to May 2020 and choice requests answered by a lambda. Members are
// initialised before the constructor body runs, so the evaluator globals already exist when the
// functions are registered. On teardown the branch data is reset first, then the members go in
// reverse order.
class AccountingFunctions : public testing::Test {
protected:
    AccountingFunctions()
    {
        TBranchData::Install(false);
        RegisterAccountingFunctions();
    }
    ~AccountingFunctions() override { TBranchData::Reset(); }

    // Folds both outcomes into one text: the result as a string, or "error: " followed by the
    // evaluator's message. That lets a failing formula be an ordinary table row.
    static QString Text(const char* formula)
    {
        const TEvalRun run = RunFormula(U(formula));
        if (run.Error.Code != 0)
            return QStringLiteral("error: ") + run.Error.GetMessage();
        return run.Result.AsString();
    }

    TEvalGlobals globals;
    // Kind 0 is a monthly period written as yyyymm, so beg_per is 20200501 and end_per is
    // 20200531.
    TFakedPeriod period{0, QStringLiteral("202005")};
    QList<TChoiceQuestion> asked;
    int answer = 2;
    // The lambda records each question and returns the current value of answer, so a test can
    // change the reply between formulas. It captures this and uses asked and answer; both are
    // declared earlier and therefore outlive the hook.
    THookScope<IChoiceRequest> choice{[this](const TChoiceQuestion& q) {
        asked << q;
        return answer;
    }};
};

// Runs each row twice, under the Latin and the Cyrillic name, against one expected text. Some
// local formulas change the letter case or the arguments as well, so a row may cover two inputs
// with the same result.
TEST_F(AccountingFunctions, FormulasByEitherName)
{
    // Worked values: PeriodPart with 3 counts the days left after whole months, so 15.01.2020 to
    // 10.03.2020 is one month to 15.02 plus 24 days, February having 29. AddPeriod clamps to the
    // end of a shorter month, so 31.01.2021 plus one month is 28.02.2021. FRAGMENT with "3;4" cuts
    // abcdefghij into abc, defg and hij. STRING_NOT_INCLUDES returns 1 when nothing matching is
    // found, so "0" against "ab1" gives 0 because of the digit.
    const struct {
        const char* latin;
        const char* local;
        const char* expected;
    } cases[] = {
        {"PeriodPart([31.01.2020], [01.03.2020], 1)", "ЧАСТЬ_ПЕРИОДА([31.01.2020], [01.03.2020], 1)", "0"},
        {"PeriodPart([31.01.2020], [01.03.2020], 2)", "часть_периода([31.01.2020], [01.03.2020], 2)", "1"},
        {"PeriodPart([31.01.2020], [01.03.2020], 3)", "ЧАСТЬ_ПЕРИОДА([31.01.2020], [01.03.2020], 3)", "1"},
        {"PeriodPart([15.01.2020], [10.03.2020], 3)", "ЧАСТЬ_ПЕРИОДА([15.01.2020], [10.03.2020], 3)", "24"},
        {"PeriodPart([15.01.2020], [15.01.2020], 1)", "ЧАСТЬ_ПЕРИОДА([15.01.2020], [14.01.2020], 3)", "0"},
        {"PeriodPart([15.01.2019], [10.03.2020], 4)", "ЧАСТЬ_ПЕРИОДА([15.01.2019], [10.03.2020], 0)", "0"},
        {"dtos(AddPeriod([31.01.2021], 0, 1))", "dtos(ДОБАВИТЬ_ПЕРИОД([31.01.2021], 0, 1))", "20210228"},
        {"dtos(AddPeriod([29.02.2020], 1, 0))", "dtos(ДОБАВИТЬ_ПЕРИОД([29.02.2020], 1, 0))", "20210228"},
        {"dtos(AddPeriod([15.01.2021], 0, -13))", "dtos(ДОБАВИТЬ_ПЕРИОД([15.01.2021], 0, -13))", "20191215"},
        {"AGE([10.05.1980], [09.05.2020])", "ВОЗРАСТ([10.05.1980], [09.05.2020])", "39"},
        {"AGE([10.05.1980], [10.05.2020])", "возраст([10.05.1980], [10.05.2020])", "40"},
        {"AGE([10.05.1980], [10.05.1970])", "ВОЗРАСТ([10.05.1980], [10.05.1970])", "0"},
        // A monthly period: the third month from May.
        {"dtos(end_per_quart([15.05.2020]))", "dtos(кон_пер_квартал([15.05.2020]))", "20200731"},
        {"dtos(beg_per)", "dtos(нач_пер)", "20200501"},
        {"dtos(end_per)", "dtos(кон_пер)", "20200531"},
        {"dtos(beg_per_date([15.08.2021]))", "dtos(нач_пер_дата([15.08.2021]))", "20210801"},
        {"dtos(end_per_date([31.01.2021]))", "dtos(кон_пер_дата([31.01.2021]))", "20210131"},
        {"dtos(BEG_MONTH(\"200402\"))", "dtos(НАЧ_МЕС(\"200402\"))", "20040201"},
        {"dtos(END_MONTH(\"200402\"))", "dtos(КОН_МЕС(\"200402\"))", "20040229"},
        {"END_MONTH(\"2004\")", "КОН_МЕС(\"200413\")", "error: Неверный формат месяца, надо: ггггмм"},
        {"QuartByMonth(\"200911\")", "КвартИзМесяца(\"200911\")", "20094"},
        {"MonthByQuart(\"20093\")", "МесяцИзКварт(\"20093\")", "200907"},
        {"MonthByQuart(\"20095\")", "МесяцИзКварт(\"2009\")", ""},
        {"FRAGMENT(\"Иванов Сергей\", 1, \"10\")", "ФРАГМЕНТ(\"Иванов Сергей\", 1, \"10\")", "Иванов"},
        {"FRAGMENT(\"Иванов Сергей\", 2, \"10\")", "ФРАГМЕНТ(\"Иванов Сергей\", 2, \"10\")", "Сергей"},
        {"FRAGMENT(\"Иванов Сергей\", 0, \"10\")", "ФРАГМЕНТ(\"Иванов Сергей\", -1, \"10\")", ""},
        // The parenthesis starts the next line.
        {"FRAGMENT(\"Заказ (срочный)\", 1, \"8\")", "ФРАГМЕНТ(\"Заказ (срочный)\", 1, \"8\")", "Заказ"},
        {"FRAGMENT(\"Заказ (срочный)\", 2, \"8\")", "ФРАГМЕНТ(\"Заказ (срочный)\", 2, \"8\")", "(срочный"},
        {"FRAGMENT(\"Короткий\", 1, \"20\")", "ФРАГМЕНТ(\"Короткий\", 1, \"20\")", "Короткий"},
        {"FRAGMENT(\"Короткий\", 2, \"20\")", "ФРАГМЕНТ(\"Короткий\", 3, \"20\")", ""},
        {"FRAGMENT(\"abcdefghij\", 2, \"3;4\")", "ФРАГМЕНТ(\"abcdefghij\", 2, \"3;4\")", "defg"},
        {"FRAGMENT(\"abcdefghij\", 3, \"3;4\")", "ФРАГМЕНТ(\"abcdefghij\", 3, \"3;4\")", "hij"},
        {"FRAGMENT(\"Иванов Сергей\", 1, \"1x\")", "ФРАГМЕНТ(\"Иванов Сергей\", 1, \"\")",
         "error: Ошибочное использование функции ФРАГМЕНТ"},
        {"STRING_NOT_INCLUDES(\"0\", \"abc\")", "СТРОКА_НЕ_СОДЕРЖИТ(\"0\", \"\")", "1"},
        {"STRING_NOT_INCLUDES(\"0\", \"ab1\")", "СТРОКА_НЕ_СОДЕРЖИТ(\"0\", \"ab1\")", "0"},
        {"STRING_NOT_INCLUDES(\"R\", \"abЁ\")", "СТРОКА_НЕ_СОДЕРЖИТ(\"r\", \"ё\")", "0"},
        {"STRING_NOT_INCLUDES(\"R\", \"ab1\")", "СТРОКА_НЕ_СОДЕРЖИТ(\"e\", \"ЖЁ1\")", "1"},
        {"STRING_NOT_INCLUDES(\"E#\", \"1#\")", "СТРОКА_НЕ_СОДЕРЖИТ(\"e\", \"Жz\")", "0"},
        {"PADEGI(\"@ день;@ дня;@ дней\", 21)", "ПАДЕЖИ(\"@ день;@ дня;@ дней\", 21.9)", "21 день"},
        {"PADEGI(\"@ день;@ дня;@ дней\", 12)", "ПАДЕЖИ(\"@ день;@ дня;@ дней\", 12)", "12 дней"},
        {"LIKE_ME(\"Иванов\", \"иванова\")", "ПОХОЖИ(\" ИВАНОВ \", \"Иванова\", 0.8)", "1"},
        {"LIKE_ME(\"Иванов\", \"Петров\")", "ПОХОЖИ(\"Иванов\", \"\")", "0"},
        {"LIKE_ME(\"abcd\", \"abxy\", 0.5)", "ПОХОЖИ(\"abcd\", \"abxy\", 0.5)", "1"},
        {"len(CreateGUID)", "len(СоздатьGUID)", "36"},
        {"BranchAccess", "ДоступФилиал + \"|\"", ""},
        {"CheckTabBranch(\"00001\")", "CheckTabBranch(\"\")", "1"},
        {"FormatFloat(\"0.00\", 3.14159)", "ФОРМАТ_ВЕЩ(\"0.00\", 3.14159)", "3,14"},
    };
    for (const auto& c : cases) {
        const QString latin = Text(c.latin);
        const QString local = Text(c.local);
        const QString expected = U(c.expected);
        EXPECT_EQ(latin, expected) << c.latin;
        // The extra alternative serves the BranchAccess row: its local formula appends "|" to an
        // empty text, so it yields "|" where the Latin one yields nothing. The tolerance applies
        // to every local result, not just that one.
        EXPECT_TRUE(local == expected || local == expected + u'|') << c.local << " gave " << local.toStdString();
    }
}

TEST_F(AccountingFunctions, QuarterlyPeriod)
{
    // Replaces the fixture's monthly period with the second quarter of 2020. Kind 1 takes the year
    // followed by one quarter digit.
    TFakedPeriod quarter(1, QStringLiteral("20202"));
    EXPECT_EQ(Text("dtos(beg_per) + dtos(end_per)"), "2020040120200630");
    // Under a quarterly period this is the end of the quarter holding the date. The same call
    // gives 20200731 in the monthly table, where it counts the third month from May.
    EXPECT_EQ(Text("dtos(end_per_quart([15.05.2020]))"), "20200630");
    EXPECT_EQ(Text("dtos(beg_per_date([15.08.2021]))"), "20210701");
}

TEST_F(AccountingFunctions, AskChoiceGoesThroughTheRequest)
{
    EXPECT_EQ(Text("AskChoice(\"Выбор\", \"Что печатать?\", \"Акт;Счет;Накладная\")"), "2");
    // Fatal on purpose: the lines below index asked[0], which must exist.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Caption, U("Выбор"));
    EXPECT_EQ(asked[0].Question, U("Что печатать?"));
    EXPECT_EQ(asked[0].Items, QStringList({U("Акт"), U("Счет"), U("Накладная")}));
    EXPECT_EQ(asked[0].Selected, 0) << "left out, the first choice";
    EXPECT_EQ(asked[0].GroupCaption, "");
    // The hook reads answer when it is called, so this affects the next formula only. A negative
    // reply comes back to the formula unchanged.
    answer = -1;
    EXPECT_EQ(Text("Вариант(\"В\", \"Вопрос\", \"А;Б\", 1, \"Группа\", \"Да\")"), "-1");
    ASSERT_EQ(asked.size(), 2);
    // A 1 written in the formula arrives as 1, while leaving the argument out gave 0 above.
    EXPECT_EQ(asked[1].Selected, 1);
    EXPECT_EQ(asked[1].GroupCaption, U("Группа"));
    EXPECT_EQ(asked[1].OkCaption, U("Да"));
}

TEST_F(AccountingFunctions, RegisteredScopesInOrder)
{
    TEvFuncList* list = GetExtraFunctionScopes();
    ASSERT_GE(list->Count(), 2);
    // Counted from the end, because registration appends the period scope and then the function
    // scope. Scopes that were in the list earlier do not disturb the test.
    TEvIdsBF* periods = list->Items(list->Count() - 2)->GetScope();
    TEvIdsBF* functions = list->Items(list->Count() - 1)->GetScope();
    EXPECT_NE(dynamic_cast<TEvIdsCfg*>(periods), nullptr);
    int n = 0;
    // FirstId only rewinds; the first identifier comes from NextId, which returns null after the
    // last one. Every new pass needs its own FirstId.
    periods->FirstId();
    for (TEvId* id = periods->NextId(); id; id = periods->NextId(), ++n) {
        EXPECT_NE(dynamic_cast<TEvIdCfg*>(id), nullptr);
        EXPECT_EQ(id->GetGroup().Name, U("Параметры конфигурации"));
        EXPECT_EQ(id->GetGroup().Kind, 2);
    }
    EXPECT_EQ(n, 2);
    n = 0;
    functions->FirstId();
    for (TEvId* id = functions->NextId(); id; id = functions->NextId(), ++n) {
        // Ordinary functions must not be of the configuration type, whose values an evaluator
        // keeps after the first read.
        EXPECT_EQ(dynamic_cast<TEvIdCfg*>(id), nullptr);
        EXPECT_FALSE(id->IsHidden()) << id->GetName().GetText().toStdString();
    }
    // Must agree with the list of names below; a newly registered function changes both.
    EXPECT_EQ(n, 24);
    // Both scopes keep the order of registration beside their name lookup.
    auto added = [](TEvIdsBF* scope) {
        QStringList names;
        auto* ordered = dynamic_cast<TEvIdsInOrder*>(scope);
        // A fatal assertion cannot be used in a lambda that returns a value, so the null case is
        // reported here and then skipped by the check below.
        EXPECT_NE(ordered, nullptr);
        if (ordered)
            for (const TEvId* id : ordered->RegisteredIds())
                names << id->GetName().GetText();
        return names;
    };
    // Listed in order of registration, so the position of a name matters. The names are put in
    // upper case because that is how GetText returns them.
    QStringList expected;
    for (const char* name : {"LookSQL", "beg_per_date", "end_per_date", "end_per_quart", "BEG_MONTH", "END_MONTH",
                             "FRAGMENT", "LIKE_ME", "PeriodPart", "DaysInPeriod", "PeriodEnd", "AddPeriod",
                             "KURS_ON_DATE", "PADEGI", "STRING_NOT_INCLUDES", "CreateGUID", "AskChoice",
                             "BranchAccess", "CheckTabBranch", "LOOK_LIST", "FormatFloat", "AGE", "QuartByMonth",
                             "MonthByQuart"})
        expected << QString::fromLatin1(name).toUpper();
    EXPECT_EQ(added(functions), expected);
    EXPECT_EQ(added(periods), (QStringList{"BEG_PER", "END_PER"}));
    // Enumeration goes by name, every registered identifier once.
    QStringList names;
    functions->FirstId();
    for (TEvId* id = functions->NextId(); id; id = functions->NextId())
        names << id->GetName().GetText();
    // Sorting destroys the registration order, so it has to come after the comparison with
    // added(functions).
    expected.sort();
    EXPECT_EQ(names, expected);
    // Lookup accepts the Cyrillic name in lower case, although GetText reports the Latin one.
    TEvId* like = functions->FindId(U("похожи"));
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->GetType(), evLogical);
    ASSERT_EQ(like->GetArgCount(), 3);
    // This default is what lets LIKE_ME be called with two arguments in the formula table.
    EXPECT_EQ(like->GetArg(2).GetDefaultText(), "0.7");
    TEvId* ask = functions->FindId(U("AskChoice"));
    ASSERT_EQ(ask->GetArgCount(), 6);
    EXPECT_EQ(ask->GetArg(3).GetFlags(), TEvCallArg::MayOmit);
    EXPECT_EQ(ask->GetArg(3).GetDefaultText(), "1");
    EXPECT_EQ(functions->FindId(U("CheckTabBranch"))->GetGroup().Name, U("Филиальность"));
    // Twice registered: twice appended.
    const int before = list->Count();
    // Registration does not look for scopes added earlier; each call appends one for periods and
    // one for functions.
    RegisterAccountingFunctions();
    EXPECT_EQ(list->Count(), before + 2);
}

// Checks the period arithmetic directly, with no evaluator or registered functions.
TEST(AccountingPeriod, BoundsAndSubstitution)
{
    // An impossible month or quarter, such as 202013, 202000 or 20205, gives two null dates rather
    // than a neighbouring period. February 2020 ends on the 29th, as the year is a leap one.
    const struct {
        int kind;
        const char* period;
        const char* first;
        const char* last;
    } cases[] = {
        {1, "20202", "20200401", "20200630"},
        {1, "20204", "20201001", "20201231"},
        {1, "20201", "20200101", "20200331"},
        {0, "202002", "20200201", "20200229"},
        {0, "202013", "empty", "empty"},
        {0, "202000", "empty", "empty"},
        {1, "20205", "empty", "empty"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each substitution ends before the next begins and
        // none are nested.
        TFakedPeriod faked(qint16(c.kind), QString::fromLatin1(c.period));
        TNullDate first, last;
        // A null third argument asks for the bounds of the reporting period itself. A real date,
        // as used further down, asks for the period of the same kind around that date.
        GetPeriodBounds(first, last, TNullDate());
        EXPECT_EQ(Ymd(first), c.first) << c.period;
        EXPECT_EQ(Ymd(last), c.last) << c.period;
        EXPECT_EQ(Ymd(ReportingPeriodBegin()), c.first) << c.period;
        EXPECT_EQ(Ymd(ReportingPeriodEnd()), c.last) << c.period;
    }
    {
        // Only the kind matters for the dates below: 15.08.2021 falls in the third quarter,
        // 20210701 to 20210930, whatever quarter is substituted.
        TFakedPeriod quarterly(1, QStringLiteral("20201"));
        EXPECT_EQ(Ymd(PeriodBeginForDate(D(2021, 8, 15))), "20210701");
        TNullDate first, last;
        GetPeriodBounds(first, last, D(2021, 8, 15));
        EXPECT_EQ(Ymd(first) + Ymd(last), "2021070120210930");
        // Nested: the inner one's end ends the outer substitution too.
        {
            TFakedPeriod monthly(0, QStringLiteral("202003"));
            EXPECT_EQ(Ymd(PeriodBeginForDate(D(2021, 8, 15))), "20210801");
            EXPECT_EQ(Ymd(PeriodEndForDate(D(2021, 1, 31))), "20210131");
        }
        // The outer object is still alive here, yet the substitution is already off. Code that
        // nests these objects cannot rely on the outer period once the inner one is gone.
        EXPECT_FALSE(BuhParams().Substituted);
    }
}

// IsDigitOrPText accepts a text starting with a digit, or a lone p, Cyrillic or Latin; a doubled
// letter, a leading space and an empty text fail. TextEqualsAny is case-sensitive.
TEST(AccountingPeriod, TextPredicates)
{
    EXPECT_TRUE(IsDigitOrPText(U("р")));
    EXPECT_TRUE(IsDigitOrPText(U("p")));
    EXPECT_TRUE(IsDigitOrPText(U("7abc")));
    EXPECT_FALSE(IsDigitOrPText(U("рр")));
    EXPECT_FALSE(IsDigitOrPText(U(" 1")));
    EXPECT_FALSE(IsDigitOrPText(QString()));
    EXPECT_TRUE(TextEqualsAny(U("a"), U("a")));
    EXPECT_FALSE(TextEqualsAny(U("A"), U("a"), U("b")));
}

// Counts the reads of a configuration identifier.
class ConfigCache : public testing::Test {
protected:
    // Registers one identifier with an argument and one without, before any test creates its
    // evaluator. Both handlers count their calls and build the result from the current value, so
    // the text shows when it was read. They capture this, so they must not be called after the
    // fixture is gone.
    ConfigCache()
    {
        auto* scope = new TEvIdsCfg;
        auto* id = new TEvIdCfg(QStringLiteral("c_cfg"), QStringLiteral("с_кфг"), evText,
                                [this](Calc_Value& r, TEvCallArgs& a) -> Calc_Value& {
                                    ++reads[a.GetArg(0).AsString()];
                                    r = Calc_Value(Number_Value(value + a.GetArg(0).AsString()));
                                    return r;
                                },
                                QString(), TEvGroup());
        id->AddArg(TEvCallArg(evText, QString(), 0));
        scope->AddId(id);
        scope->AddId(new TEvIdCfg(QStringLiteral("fixed"), QStringLiteral("постоянный"), evText,
                                  [this](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
                                      ++reads[QStringLiteral("fixed")];
                                      r = Calc_Value(Number_Value(value));
                                      return r;
                                  },
                                  QString(), TEvGroup()));
        GetExtraFunctionScopes()->Add(new TEvFuncItem(scope));
    }
    TEvalGlobals globals;
    std::map<QString, int> reads;
    QString value = QStringLiteral("v1:");
};

// The cache key is the identifier plus its argument, whichever of the two names the formula uses.
// In the first formula "a" is requested twice but read once, while "b" and "A" get reads of their
// own.
TEST_F(ConfigCache, OneReadPerDesignationPerEvaluator)
{
    TEvaluate first(QString(), 0, false);
    ASSERT_EQ(first.Evaluate(U("c_cfg(\"a\") + с_кфг(\"a\") + c_cfg(\"b\") + c_cfg(\"A\")")).Code, 0);
    EXPECT_EQ(first.GetResult().AsString(), "v1:av1:av1:bv1:A");
    EXPECT_EQ(reads[QStringLiteral("a")], 1);
    EXPECT_EQ(reads[QStringLiteral("b")], 1);
    EXPECT_EQ(reads[QStringLiteral("A")], 1) << "another letter case is another key";
    // From here a fresh read shows as v2. The next formula mixes both: "a" is still v1 from the
    // cache, while fixed is read for the first time and gives v2, which its Cyrillic name then
    // reuses.
    value = QStringLiteral("v2:");
    ASSERT_EQ(first.Evaluate(U("c_cfg(\"a\") + fixed + постоянный")).Code, 0);
    EXPECT_EQ(first.GetResult().AsString(), "v1:av2:v2:") << "kept by the same evaluator";
    EXPECT_EQ(reads[QStringLiteral("a")], 1);
    EXPECT_EQ(reads[QStringLiteral("fixed")], 1) << "both names, one key";
    // Created while the first evaluator is still alive, which shows that the kept values belong to
    // an evaluator and are not shared.
    TEvaluate second(QString(), 0, false);
    ASSERT_EQ(second.Evaluate(U("c_cfg(\"a\")")).Code, 0);
    EXPECT_EQ(second.GetResult().AsString(), "v2:a") << "read again by a new evaluator";
    EXPECT_EQ(reads[QStringLiteral("a")], 2);
}

TEST_F(ConfigCache, RegisteredAccessFunctionsAreHidden)
{
    RegisterConfigIdentifiers();
    // The last scope is the one just registered; the fixture's own scope was appended before it.
    TEvIdsBF* scope = GetExtraFunctionScopes()->Items(GetExtraFunctionScopes()->Count() - 1)->GetScope();
    ASSERT_NE(dynamic_cast<TEvIdsCfg*>(scope), nullptr);
    int n = 0;
    scope->FirstId();
    for (TEvId* id = scope->NextId(); id; id = scope->NextId(), ++n) {
        EXPECT_TRUE(id->IsHidden());
        EXPECT_EQ(id->GetGroup().Kind, 5);
        EXPECT_EQ(id->GetDescription(), U("Доступ к конфигурационным переменным"));
        EXPECT_EQ(id->GetArgCount(), 1);
    }
    EXPECT_EQ(n, 4);
    // The Cyrillic names lead to identifiers with different result types, text for this one and
    // date for the next.
    EXPECT_EQ(scope->FindId(U("л_кфг"))->GetType(), evText);
    EXPECT_EQ(scope->FindId(U("д_кфг"))->GetType(), evDate);
}

}  // namespace
