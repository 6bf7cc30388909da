// Document formulas: every output option by result type under a fixed
// locale, labels, totals, the errors written into the text, the editing
// scope and the clipboard bytes.
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "evaluator/AmountInWords.h"
#include "evaluator/DateInWords.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "printforms/PrtItem.h"
#include "screenforms/MasOb.h"

#include <QApplication>
#include <QClipboard>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Number and date texts of a locale with "," thousands and "." decimals.
class TFixedLocale {
public:
    // m_saved takes a copy of the global settings before the body changes them, and the destructor
    // assigns that copy back. Settings changed by a test in between are undone with it.
    TFixedLocale() : m_saved(FormatSettings())
    {
        FormatSettings().DecimalSeparator = u'.';
        FormatSettings().ThousandSeparator = u',';
        FormatSettings().DateSeparator = u'.';
        FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    }
    ~TFixedLocale() { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};

// No rounding switch, and the configuration knows no parameter: amounts in
// words take their defaults.
struct TDocServices {
    struct TRounding : IRoundingSwitch {
        bool UseRoundN() override { return false; }
    } Rounding;
    struct TParams : IConfigParams {
        // Returning false reports the parameter as unknown and leaves the reference argument
        // untouched, so the caller keeps its own default.
        bool GetInteger(const QString&, int&) override { return false; }
        bool GetString(const QString&, QString&) override { return false; }
    } Params;
    // Each currency's nouns carry its code, so that texts tell currencies apart.
    struct TNames : ICurrencyNames {
        // "USD" with form 2 gives "usd2". Form 99 is answered with "М" whatever the currency is,
        // so it tells nothing apart.
        QString CurrencyName(const QString& code, int form) override
        {
            return form == 99 ? QStringLiteral("М") : code.toLower() + QString::number(form);
        }
    } Names;
    // The three scopes refer to the objects above and are declared after them, so that they end
    // first.
    TServiceScope<IRoundingSwitch> RoundingScope{&Rounding};
    TServiceScope<ICurrencyNames> NamesScope{&Names};
    TServiceScope<IConfigParams> ParamsScope{&Params};
};

// Ev is given two scopes: VALUES with the constants the formulas read, and DOC, kept as Scope,
// into which labels are published. Since both are in the same evaluator, a label written by one
// call can be used in the next formula.
class DocFormulas : public ::testing::Test {
protected:
    DocFormulas()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        // Several values sit where an option changes its mind: H is whole and H5 isn't, SMALL is
        // not zero but rounds to it at four decimals, BL has blanks only, and NOTHING is empty.
        auto* values = new TEvIdsBF(QStringLiteral("VALUES"), QString());
        values->Add(new TEvIdConst("X", "", 1234.5, QString()));
        values->Add(new TEvIdConst("ZERO", "", 0.0, QString()));
        values->Add(new TEvIdConst("H", "", 100.0, QString()));
        values->Add(new TEvIdConst("H5", "", 100.5, QString()));
        values->Add(new TEvIdConst("S", "", 1500.0, QString()));
        values->Add(new TEvIdConst("S6", "", 1500.6, QString()));
        values->Add(new TEvIdConst("NEG", "", -2.345, QString()));
        values->Add(new TEvIdConst("SMALL", "", 0.00004, QString()));
        values->Add(new TEvIdConst("T", "", QStringLiteral("текст"), QString()));
        values->Add(new TEvIdConst("BL", "", QStringLiteral("   "), QString()));
        values->Add(new TEvIdConst("NOTHING", "", QString(), QString()));
        values->Add(new TEvIdConst("PER", "", QStringLiteral("03.2024"), QString()));
        values->Add(new TEvIdConst("DT", "", TNullDate(EncodeDate(2024, 3, 5)), QString()));
        // The last argument is true for scopes made with new that nothing here deletes. The probe
        // in LabelReachesTheScopeItIsWrittenInto passes false for a scope the test itself owns.
        Ev.AddIds(values, true, true);
        Scope = new TEvIdsBF(QStringLiteral("DOC"), QString());
        Ev.AddIds(Scope, true, true);
    }
    ~DocFormulas() override
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }

    // Evaluates one formula in a new item. A label is published into Scope and stays there for
    // later calls; total, if given, is added to and not reset, so a caller sums by passing the
    // same variable again.
    QString Text(const QString& formula, const QString& options, bool* okOut = nullptr, TMasOb* places = nullptr,
                 int64_t* total = nullptr, const QString& label = QString())
    {
        bool ok = false;
        // Copied out at once: the text is kept in a buffer of the item, and the item is a
        // temporary that ends with this statement.
        const QString text =
            EvaluateFormulaText(Ev, Scope, TPrtItem(formula, label, options, QString()), ok, places, total);
        if (okOut)
            *okOut = ok;
        return text;
    }

    // A scope of its own in the evaluator whose number "V" reads value.
    void AddValueScope(const QString& name, double& value)
    {
        // V reads the caller's variable through a reference each time it is evaluated, so
        // assigning the variable is enough to change the formula's result. The variable must live
        // as long as formulas using V are evaluated.
        auto* scope = new TEvIdsBF(name, QString());
        scope->Add(new TEvIdMem("V", "", evNumber, [&value](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
            r.SetFloat(value);
            return r;
        }, QString()));
        Ev.AddIds(scope, true, true);
    }

    TFixedLocale Locale;
    TDocServices Services;
    TEvaluate Ev{QString(), 0, false};
    TEvIdsBF* Scope = nullptr;
};

// Expected amounts come from AmountInWords itself, so the tests check which flags, currency and
// rounding an option leads to and leave the wording to that function.
QString Words(double x, int flags, const QString& currency)
{
    return AmountInWords(Currency(ToFixed4(x)), QStringLiteral("0"), true, flags, currency, QString());
}

// For texts, "_5" fills an empty or blank value with five underscores, "_0" and "_" with one, and
// "_300" stops at 255; a value with content is left alone. "X" adds a full stop unless one is
// there, and "U" makes the first letter a capital, also inside the brackets of "<Да>" and "<Нет>".
TEST_F(DocFormulas, OutputOptionsByResultType)
{
    // The same day as DT, so the expected words can be built from it. Among the figures, "D"
    // leaves out the year and "O" the leading zero: 05.03.2024 becomes 05.03 and then 5.03.
    const TNullDate d(EncodeDate(2024, 3, 5));
    struct TCase {
        const char* Formula;
        const char* Options;
        QString Expected;
    };
    // A number gives the decimals: 9 is cut to 5, and -1 acts on -2.345 as 1 does, giving -2.3.
    // "D" rounds to a whole number before the decimals are applied, so 1234.5 with "D;2" reads
    // 1235.00. "E" writes a whole 100 as "100=" but 100.5 as usual. "Z" puts the text after it in
    // the place of a zero, and 0.00004 counts as one. "P;D" likewise turns 1500.6 into 1501 before
    // it is put into words.
    const std::vector<TCase> cases = {
        // numbers
        {"X", "2;,", "1,234.50"},
        {"X", "9;,", "1,234.50000"},
        {"X", "2", "1234.50"},
        {"X", "", "1234.5"},
        {"X", ",", "1,234.50"},
        {"-X*1000", "2;,", "-1,234,500.00"},
        {"X*0-0.001", "2;,", "0.00"},  // no sign left on a rounded zero
        {"X", "0", "1235"},
        {"NEG", "1", "-2.3"},
        {"NEG", "-1", "-2.3"},
        {"X", "2;.,", "1234,50"},
        {"X", "2;4", "1234.50"},  // the first option of a code counts
        {"X", "D;2", "1235.00"},
        {"H", "E", "100="},
        {"H", "E;2", "100="},
        {"H", "E;2;,", "100="},
        {"H5", "E", "100.5"},
        {"ZERO", "Z-", "-"},
        {"ZERO", "Z-;Z+", "-"},
        {"ZERO", "", "0"},
        {"ZERO", "z-", "0"},  // codes compare exactly
        {"ZERO", "Z;_3", "___"},
        {"SMALL", "Z-", "-"},
        // logicals
        {"X>0", "", "<Да>"},
        {"X<0", "U", "<Нет>"},
        // texts
        {"T", "U", "Текст"},
        {"T", "X", "текст."},
        {"T+\".\"", "X", "текст."},
        {"NOTHING", "_5", "_____"},
        {"BL", "_5", "_____"},
        {"NOTHING", "_0", "_"},
        {"NOTHING", "_", "_"},
        {"NOTHING", "_300", QString(255, u'_')},
        {"T", "_5", "текст"},
        {"PER", "R", MonthInWords(QStringLiteral("03.2024"), 0)},
        {"PER", "", "03.2024"},
        // dates
        {"DT", "D;O", "5.03"},
        {"DT", "Y;O", "5.03"},
        {"DT", "Y", "05.03.2024"},
        {"DT", "D", "05.03"},
        {"DT", "", "05.03.2024"},
        {"DT", "R", DateInWords(d, QStringLiteral("dd mmmm yyyy"), 0)},
        {"DT", "R;Y", DateInWords(d, QStringLiteral("dd mmmm yy"), 0)},
        {"DT", "R;O", DateInWords(d, QStringLiteral("d mmmm yyyy"), 0)},
        {"DT", "R;L;D", DateInWords(d, QStringLiteral("mmmm d"), 4)},
        {"DT", "R;L;D;O", DateInWords(d, QStringLiteral("mmmm d"), 4)},
        {"DT", "R;D", DateInWords(d, QStringLiteral("dd mmmm"), 0)},
        {"DT", "R;O;D", DateInWords(d, QStringLiteral("d mmmm "), 0)},
        {"DT", "R;L", DateInWords(d, QStringLiteral("mmmm dd, yyyy"), 4)},
        {"DT", "R;N;G", DateInWords(d, QStringLiteral("dd mmmm yyyy"), 3)},
        // amounts in words without places
        {"S", "V;A", Words(1500, 2, QString())},
        {"S", "PE", Words(1500, 4, QString())},
        {"S", "PE;E", Words(1500, 5, QString())},
        {"S", "P-", Words(1500, 8, QString())},
        {"S6", "P;D", Words(1501, 1, QString())},
        {"S6", "P;E", Words(1500.6, 0, QString())},
    };
    for (const TCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(Text(QString::fromUtf8(c.Formula), QString::fromUtf8(c.Options), &ok), c.Expected)
            << c.Formula << " / " << c.Options;
        // Checked apart from the text, since a right text with a false result would still count as
        // an error for the caller.
        EXPECT_TRUE(ok) << c.Formula << " / " << c.Options;
    }
}

TEST_F(DocFormulas, CurrencyOfVComesFromThePlaceOnly)
{
    TMasOb places;
    // With places given but no VALCOD among them, the currency stays empty, as without places.
    EXPECT_EQ(Text("S", "V;A", nullptr, &places), Words(1500, 2, QString()));  // the place is absent
    TMesto* place = places.AddMesto(
        MakeRef<TMesto>(TMName("VALCOD", "VAL", "PLTEXT", QString(), QString(), QString(), QString()), 0));
    // AddMesto hands back the place inside places, so a value set through the pointer is what the
    // next evaluation finds.
    place->Value = TMValue(QStringLiteral("USD"));
    EXPECT_EQ(Text("S", "V;A", nullptr, &places), Words(1500, 2, QStringLiteral("USD")));
    EXPECT_EQ(Text("S", "PE", nullptr, &places), Words(1500, 4, QString()));  // "P" names no currency
    // Guards the test itself: if the two texts were equal, the comparisons above couldn't show
    // which currency was used.
    EXPECT_NE(Words(1500, 2, QStringLiteral("USD")), Words(1500, 2, QString()));
}

TEST_F(DocFormulas, TotalCellSumsFourDecimalsAndZeroStillCounts)
{
    // The sum is kept as a whole number of ten-thousandths: 10001 + 20002 + 0 - 3 = 30000, which
    // stands for 3.
    int64_t total = 0;
    // "Z-" makes the zero appear as "-", yet the formula takes part in the sum by its value and
    // not by its text.
    for (const char* formula : {"1.0001", "2.0002", "ZERO", "-0.0003"})
        Text(QString::fromUtf8(formula), "Z-", nullptr, nullptr, &total);
    EXPECT_EQ(total, 30000);
    Text("T", "", nullptr, nullptr, &total);  // texts add nothing
    EXPECT_EQ(total, 30000);
    // Compares against the plain integer, so 30000 equals 3.
    EXPECT_TRUE(Fixed4EqualsInt(total, 3));
}

TEST_F(DocFormulas, LabelIsPublishedAndReplaced)
{
    // S is 1500, so SUM1*2 gives 3000. Publishing the same label again with H replaces the value,
    // and the same formula then gives 200 instead of failing on a name that exists twice.
    EXPECT_EQ(Text("S", "", nullptr, nullptr, nullptr, "SUM1"), "1500");
    EXPECT_EQ(Text("SUM1*2", ""), "3000");
    EXPECT_EQ(Text("H", "", nullptr, nullptr, nullptr, "SUM1"), "100");
    EXPECT_EQ(Text("SUM1*2", ""), "200");
    // "D" stores the rounded value: the label sees what was written.
    EXPECT_EQ(Text("S6", "D;0", nullptr, nullptr, nullptr, "R1"), "1501");
    EXPECT_EQ(Text("R1", ""), "1501");
    // A name of another kind in the scope is left alone.
    Scope->Add(new TEvIdMem("FUNC", "", evNumber, [](Calc_Value& r, TEvCallArgs&) -> Calc_Value& {
        r = Calc_Value(Number_Value(7.0));
        return r;
    }, QString()));
    // FUNC computes its value in a function and isn't a published number. H would bring 100 under
    // that name, but reading it afterwards still gives 7.
    Text("H", "", nullptr, nullptr, nullptr, "FUNC");
    EXPECT_EQ(Text("FUNC", ""), "7");
}

// An item publishing its label record after record reaches the scope it is
// given each time: another scope, the first one again, and a new scope in
// the place of a destroyed one.
TEST_F(DocFormulas, LabelReachesTheScopeItIsWrittenInto)
{
    double value = 0;
    AddValueScope(QStringLiteral("REC"), value);
    // One item serves all the writes below, so whatever it keeps from one call to the next meets a
    // different scope.
    const TPrtItem item(QStringLiteral("V"), QStringLiteral("K1"), QString(), QString());
    // Sets the number behind V and evaluates the item, which publishes it as K1 in the given
    // scope.
    const auto write = [&](TEvIdsBF* scope, double x) {
        value = x;
        bool ok = false;
        EvaluateFormulaText(Ev, scope, item, ok);
        EXPECT_TRUE(ok);
    };
    // Looks K1 up through an evaluator that is given just this one scope, so a value published
    // into another of the test's scopes can't hide a missing one.
    const auto read = [](TEvIdsBF& scope) {
        TEvaluate probe(QStringLiteral("K1"), 0, false);
        probe.AddIds(&scope, true, false);
        probe.CalculateSelf();
        return probe.GetResult().AsFloat();
    };
    for (const double x : {1.0, 2.0, 3.0}) {
        write(Scope, x);
        EXPECT_EQ(read(*Scope), x);
    }
    TEvIdsBF other(QStringLiteral("OTHER"), QString());
    // The item goes to a second scope and back. Each must keep what was written into it, 4 and 5,
    // so a write that still went to the previous scope would show.
    write(&other, 4);
    write(Scope, 5);
    EXPECT_EQ(read(other), 4);
    EXPECT_EQ(read(*Scope), 5);
    // Each round destroys its scope before the next is created, and the new one may get the same
    // address, so an address comparison alone wouldn't notice the change. The first write
    // publishes, the second replaces: the last round writes 12 and then 22.
    for (int i = 0; i < 3; ++i) {
        auto fresh = std::make_unique<TEvIdsBF>(QStringLiteral("FRESH"), QString());
        write(fresh.get(), 10 + i);
        write(fresh.get(), 20 + i);
        EXPECT_EQ(read(*fresh), 20 + i);
    }
}

// Every decimals option against the general formatters it stands for:
// "d" as QString::number(x, 'f', d) (halves away from zero), "d;," as the
// exact decimal expansion rounded halves to even, grouped.
TEST_F(DocFormulas, NumbersAgreeWithTheGeneralFormatters)
{
    double value = 0;
    AddValueScope(QStringLiteral("SWEEP"), value);
    // Mixes halves that binary holds exactly with ones it can't (2.675, 1.005), signed zeros, the
    // largest double below 0.5 and magnitudes up to 1e22. The two rounding rules part at exact
    // halves: 2.5 without decimals is 3 by the first and 2 by the second.
    std::vector<double> values = {0.125,  0.375,  2.5,    -2.5,   0.005,     -0.005,   2.675, 1.005, -0.001,
                                  -0.0,   0.0,    1e14,   3.9e10, 4e10 + 0.5, 5e15,    1e20,  -1e22, 1234567.125,
                                  0.045,  99.995, 1e-7,   -1e-7,  0.49999999999999994, 0.5, 1.5,   2.5e-5};
    // A constant seed makes the sequence repeat, so a value that fails once can be found again.
    quint64 state = 99;
    const auto next = [&state] {
        // Unsigned arithmetic wraps around by definition, which this kind of generator relies on.
        // Its low bits are the least random, so the shift drops eleven and keeps the upper 53.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 3000; ++i) {
        // A whole number from -1000000000 to 1000000000 divided by a power of ten from 1 to
        // 10000000, which gives up to seven decimals.
        values.push_back(double(qint64(next() % 2000000001) - 1000000000) / std::pow(10.0, int(next() % 8)));
        values.push_back(double(next() % 100000000) / 8.0);  // halves, quarters and eighths
    }
    // Runs from 0 to 5 because five is the most decimals an option yields.
    for (int d = 0; d <= 5; ++d) {
        // One item per option over all values: its text buffer is reused.
        const TPrtItem plain(QStringLiteral("V"), QString(), QString::number(d), QString());
        const TPrtItem grouped(QStringLiteral("V"), QString(), QString::number(d) + QStringLiteral(";,"), QString());
        for (const double x : values) {
            value = x;
            bool ok = false;
            EXPECT_EQ(EvaluateFormulaText(Ev, Scope, plain, ok), QString::number(x, 'f', d)) << x << " " << d;
            // 1e22 with five decimals needs 23 + 1 + 5 = 29 characters, far below 400. to_chars
            // writes no ending zero, so the length is taken from the returned pointer.
            char exact[400];
            const char* end = std::to_chars(exact, exact + sizeof exact, std::fabs(x), std::chars_format::fixed, d).ptr;
            const QString digits = QString::fromLatin1(exact, end - exact);
            // Tells whether anything but zeros is left after rounding, which decides about the
            // sign below.
            const bool nonZero = digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
            QString text = EvaluateFormulaText(Ev, Scope, grouped, ok);
            // The minus is put back only if a digit other than zero remains: -0.001 with two
            // decimals must read 0.00. The commas are removed first, so this compares digits and
            // sign; where the groups fall is checked in OutputOptionsByResultType.
            EXPECT_EQ(text.remove(u','), (x < 0 && nonZero ? QStringLiteral("-") : QString()) + digits) << x << " " << d;
        }
    }
}

// The item writes into a buffer of its own: texts copied before stay as
// they were, the evaluated text is not changed in place, and a changed label
// is published under its new name.
TEST_F(DocFormulas, TextsHandedOutStayAsTheyWere)
{
    TPrtItem item(QStringLiteral("X"), QStringLiteral("A1"), QStringLiteral("2"), QString());
    bool ok = false;
    // A copy of a QString shares its data until one side is changed, so the item has to detach its
    // buffer before it writes the next text, or first would change along with it.
    const QString first = EvaluateFormulaText(Ev, Scope, item, ok);
    // Formula and label change on an item that has been evaluated; anything prepared for the old
    // ones must not be used again.
    item.Formula = QStringLiteral("X*2");
    item.Label = QStringLiteral("b1");
    const QString second = EvaluateFormulaText(Ev, Scope, item, ok);
    EXPECT_EQ(first, QStringLiteral("1234.50"));
    EXPECT_EQ(second, QStringLiteral("2469.00"));
    // A1 still holds 1234.5 and the new label 2469, together 3703.5. The label was written as "b1"
    // and is found as B1.
    EXPECT_EQ(Text("A1 + B1", ""), "3703.5");
    // An error goes into the same buffer, whole; a copy taken before stays.
    item.Formula = QStringLiteral("X + ");
    // Bound by reference this time, so it is examined before the item is evaluated again.
    const QString& failed = EvaluateFormulaText(Ev, Scope, item, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(failed.startsWith(QStringLiteral("<<ОШИБКА В ФОРМУЛЕ"))) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral(">>"))) << failed.toStdString();
    EXPECT_EQ(second, QStringLiteral("2469.00"));
    // After an error the same item must evaluate normally, with nothing of the error text left in
    // its buffer.
    item.Formula = QStringLiteral("X");
    EXPECT_EQ(EvaluateFormulaText(Ev, Scope, item, ok), QStringLiteral("1234.50"));
    EXPECT_TRUE(ok);

    const TPrtItem capital(QStringLiteral("T"), QString(), QStringLiteral("U;X"), QString());
    const QString once = EvaluateFormulaText(Ev, Scope, capital, ok);
    // A second pass over the same item: if the options worked on the evaluated text in place, a
    // trace of the first pass could remain.
    const QString twice = EvaluateFormulaText(Ev, Scope, capital, ok);
    EXPECT_EQ(once, QStringLiteral("Текст."));
    EXPECT_EQ(twice, once);
    // The constant T must still be in small letters, without the capital and the full stop written
    // for the item.
    EXPECT_EQ(Text("T", ""), QStringLiteral("текст"));
}

TEST_F(DocFormulas, ErrorsAreWrittenIntoTheTextAndTheProtocol)
{
    TEvalProt protocol;
    Ev.SetProtocol(&protocol);
    struct TCase {
        const char* Formula;
        const char* Prefix;
    };
    // A syntax error, an unknown name and a failure during the calculation. The last row asks for
    // the general beginning only, without a position.
    const std::vector<TCase> cases = {
        {"X + ", "<<ОШИБКА В ФОРМУЛЕ: поз."},
        {"NOSUCHNAME", "<<ОШИБКА В ФОРМУЛЕ: поз."},
        {"X / ZERO", "<<ОШИБКА"},
    };
    int errors = 0;
    for (const TCase& c : cases) {
        // Starts as true, so that the call has to set it to false itself.
        bool ok = true;
        const QString text = Text(QString::fromUtf8(c.Formula), "", &ok, nullptr, nullptr, "LBL");
        EXPECT_FALSE(ok) << c.Formula;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.Prefix))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\">>")) || text.endsWith(QStringLiteral(">>")));
        // Compared with the count after the previous row, so each formula must add at least one
        // entry of its own.
        EXPECT_GT(protocol.Errors(), errors) << c.Formula;
        errors = protocol.Errors();
    }
    // The label of a failed formula is not published.
    EXPECT_EQ(Scope->FindId(TEvSId("LBL")), nullptr);
    // protocol ends with this function while Ev lives until the fixture is gone, so the pointer is
    // taken back first.
    Ev.SetProtocol(nullptr);
}

TEST_F(DocFormulas, EvaluatorErrorNamesPositionAndMessage)
{
    bool ok = true;
    TEvaluate probe(QString(), 0, false);
    // The same formula is evaluated directly to obtain the evaluator's own error, so the expected
    // text doesn't tie the test to a position or a wording.
    const TEvError error = probe.Evaluate(QStringLiteral("1 + + )"));
    ASSERT_NE(error.Code, 0);
    const QString text = Text("1 + + )", "", &ok);
    EXPECT_FALSE(ok);
    // Position and message are taken from the exception type as built from that error, and are
    // then put into the frame "поз. ... " with the quotes and the closing ">>".
    const EEvExcept thrown(error, 7);
    EXPECT_EQ(text, QStringLiteral("<<ОШИБКА В ФОРМУЛЕ: поз.") + QString::number(thrown.Position()) + " \"" +
                        thrown.Message() + "\">>");
}

TEST_F(DocFormulas, OptionsParseAndNextOption)
{
    // An empty text still yields one option, with an empty code, so index 0 exists without a check
    // of the count.
    const TFmlOpts empty{QString()};
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty[0]->Code, QString());
    // Options are split at ";" and nothing is trimmed. "Z- " is code Z with the value "- ", and "
    // ," is an option whose code is a blank, so a search for "," finds nothing and returns -1.
    const TFmlOpts opts(QStringLiteral("Z- ;2; ,"));
    EXPECT_EQ(opts.Find(u'Z'), 0);
    EXPECT_EQ(opts[0]->Value, "- ");
    EXPECT_EQ(opts.FindDecimals(), 1);
    EXPECT_EQ(opts.Find(u' '), 2);
    EXPECT_EQ(opts.Find(u','), -1);

    TPrtItem item("A+B", "L", "Z- ;2", "описание");
    // NextOption moves pos on with each call, so a walk starts at 0 and ends with the first empty
    // result.
    int pos = 0;
    EXPECT_EQ(item.NextOption(pos), "Z- ");
    EXPECT_EQ(item.NextOption(pos), "2");
    EXPECT_EQ(item.NextOption(pos), QString());
    EXPECT_EQ(item.Describe(), "«L:A+B:Z- ;2»");
}

// Formula and Index are carried over both ways, but the description isn't: a copied item has none,
// and an assigned one keeps its own.
TEST(DocFormulaItem, ConstructorsCopyAndAssign)
{
    const TPrtItem none;
    EXPECT_TRUE(none.IsInvalid());
    EXPECT_EQ(none.Index, -1);
    TPrtItem item("F", "L", "O", "D");
    item.Index = 4;
    EXPECT_FALSE(item.IsInvalid());
    const TPrtItem copy(item);
    EXPECT_EQ(copy.Formula, "F");
    EXPECT_EQ(copy.Index, 4);
    EXPECT_EQ(copy.Description, QString());
    TPrtItem target("x", "y", "z", "kept");
    target = item;
    EXPECT_EQ(target.Label, "L");
    EXPECT_EQ(target.Description, "kept");
    // Assigning an item to itself must leave its texts intact.
    target = target;
    EXPECT_EQ(target.Label, "L");
}

TEST(DocFormulaItem, StreamBytesRoundTripAndStayInsideTheData)
{
    TPrtItem item("СУММА*2", "Метка", "2;,", "Описание");
    // A negative index shows how the number is stored: -7 is written as F9 FF FF FF, lowest byte
    // first, in the last four bytes.
    item.Index = -7;
    QByteArray bytes;
    ASSERT_TRUE(item.WriteToStream(bytes));
    // The first byte is the Invalid flag, 0 for a valid item; the formula begins right behind it,
    // with no length in front.
    EXPECT_EQ(bytes.at(0), 0);
    EXPECT_EQ(bytes.right(4), QByteArray("\xF9\xFF\xFF\xFF", 4));
    EXPECT_EQ(bytes.mid(1, 6), QByteArray("\xD1\xD3\xCC\xCC\xC0*"));  // code page 1251

    TPrtItem back;
    // Preset to a value other than the stored one, so that the check below can tell a kept index
    // from one that was read.
    back.Index = 3;
    ASSERT_TRUE(back.ReadFromStream(bytes));
    EXPECT_FALSE(back.Invalid);
    EXPECT_EQ(back.Formula, item.Formula);
    EXPECT_EQ(back.Label, item.Label);
    EXPECT_EQ(back.Options, item.Options);
    EXPECT_EQ(back.Description, item.Description);
    EXPECT_EQ(back.Index, 3);  // not read back

    // Without even the flag byte there is nothing to read, and the call reports failure instead of
    // an empty item.
    EXPECT_FALSE(back.ReadFromStream(QByteArray()));
    // Texts without their ending zero: reading stops at the end of the data.
    ASSERT_TRUE(back.ReadFromStream(QByteArray("\x01" "abc", 4)));
    // The flag byte is 1. The formula takes what is left of the data, and the texts after it come
    // back empty, replacing those from the earlier read; the read as a whole still succeeds.
    EXPECT_TRUE(back.Invalid);
    EXPECT_EQ(back.Formula, "abc");
    EXPECT_EQ(back.Label, QString());
    EXPECT_EQ(back.Description, QString());
}

TEST(DocFormulaItem, ClipboardRoundTrip)
{
    // Emptied first, so that the paste below has to fail whatever was on the clipboard before.
    QApplication::clipboard()->clear();
    TPrtItem item;
    EXPECT_FALSE(PasteDocFmlFromClipboard(item));
    CopyDocFmlToClipboard(TPrtItem("A*2", "B", "2", "C"));
    // Some platforms keep no clipboard data; there the test is skipped, since the copy can't be
    // read back.
    if (!HasDocFmlOnClipboard())
        GTEST_SKIP() << "the platform has no clipboard";
    ASSERT_TRUE(PasteDocFmlFromClipboard(item));
    EXPECT_EQ(item.Formula, "A*2");
    EXPECT_EQ(item.Label, "B");
    EXPECT_EQ(item.Description, "C");
}

TEST(DocFormulaItem, TotalsByNameAndKey)
{
    TPrtItogList list;
    int key = 0;
    list.Add(new TPrtItog(QStringLiteral("Итого")));
    // The address of key serves as the identity; its value plays no part. An entry made this way
    // has an empty name.
    list.Add(new TPrtItog(static_cast<const void*>(&key)));
    EXPECT_EQ(list.FindByName(QStringLiteral("Итого")), list[0]);
    // Names are compared exactly, so a small first letter finds nothing.
    EXPECT_EQ(list.FindByName(QStringLiteral("итого")), nullptr);
    EXPECT_EQ(list.FindByKey(&key), list[1]);
    EXPECT_EQ(list.FindByKey(&list), nullptr);
    EXPECT_EQ(list[1]->Name, QString());
    // 1.23456 is 12345.6 ten-thousandths and becomes 12346: the conversion rounds and doesn't cut
    // off.
    EXPECT_EQ(ToFixed4(1.23456), 12346);
}

// Adds nothing to DocFormulas; it gives the test below a suite name of its own with the same
// evaluator and settings.
class DocScope : public DocFormulas {};

TEST_F(DocScope, LaterItemsSeeEarlierLabelsAndUnknownTypesAreSkipped)
{
    QStringList shown;
    // While this object lives, message boxes are recorded and answered with IDOK, so the report
    // about the bad item doesn't wait for a user.
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    });
    // The order of the items matters: B uses the label A, which must have been published by the
    // item before it.
    TTList<TPrtItem> items;
    items.Add(new TPrtItem("1+2", "A", "", "первая"));
    items.Add(new TPrtItem("A*2", "B", "", ""));
    items.Add(new TPrtItem("NONE", "C", "", ""));

    auto* further = new TEvIdsBF(QStringLiteral("F"), QString());
    further->Add(new TEvIdConst("DT", "", TNullDate(EncodeDate(2024, 1, 1)), QString()));
    // An identifier of type evNone makes the formula of C succeed in being found and yet have no
    // result type the scope could declare.
    further->Add(new TEvIdMem("NONE", "", evNone, nullptr, QString()));
    items.Add(new TPrtItem("DT", "D", "", ""));

    // A limit of -1 takes in all the items. The scope holds an identifier for each label with a
    // known result type; A carries its item's description over, and further supplies the DT that D
    // needs.
    std::unique_ptr<TEvIdsBF> scope = MakeDocumentFormulaScope(items, -1, further);
    ASSERT_TRUE(scope);
    TEvId* a = scope->FindId(TEvSId("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), evNumber);
    EXPECT_EQ(a->GetDescription(), "первая");
    EXPECT_EQ(a->GetGroup().Name, "Формулы документа");
    EXPECT_EQ(scope->FindId(TEvSId("B"))->GetType(), evNumber);
    EXPECT_EQ(scope->FindId(TEvSId("D"))->GetType(), evDate);
    // A result of no known type: reported, skipped.
    EXPECT_EQ(scope->FindId(TEvSId("C")), nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "Ошибка в формуле документа с меткой 'C':\nНеизвестный тип результата");

    // The second argument ends the items before that index: 0 leaves none and gives a null result,
    // 1 leaves A alone, so B is missing.
    EXPECT_EQ(MakeDocumentFormulaScope(items, 0), nullptr);
    const std::unique_ptr<TEvIdsBF> two = MakeDocumentFormulaScope(items, 1);
    EXPECT_EQ(two->FindId(TEvSId("B")), nullptr);
    // further was lent to MakeDocumentFormulaScope and remains the test's to delete.
    delete further;
}

}  // namespace
