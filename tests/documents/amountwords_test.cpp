// Amounts and numbers in words with the currency forms of the document
// functions: the built-in ruble, and a currency of the main database's
// reference "SPR_COD".
#include "LookupsFixture.h"

#include "common/MessageBox.h"
#include "database/ConfigParams.h"
#include "database/MainConnection.h"
#include "documents/CurrencyName.h"
#include "evaluator/AmountInWords.h"
#include "evaluator/Evaluate.h"
#include "platform/FbTestDatabase.h"

#include <gtest/gtest.h>

namespace {
QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

// The program-wide objects the word functions stand on.
class AmountWords : public testing::Test {
protected:
    // The formulas below find their functions in these registrations, so they must be in place
    // before the first Run. The destructor takes them down in the opposite order, the base scopes
    // last.
    AmountWords()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterWordFunctions();
        RegisterConfigParams();
        RegisterDocumentServices();
    }
    ~AmountWords() override
    {
        // The currency look-up asks the table catalogue.
        FreeGlobalTblMan();
        ReleaseDocumentServices();
        ReleaseConfigParams();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }

    // Evaluates one formula and gives its result as text. An evaluation error is recorded with its
    // code and message but does not stop the test, so the caller's comparison still runs and names
    // the formula too.
    static QString Run(const QString& formula)
    {
        TEvaluate ev;
        const TEvError error = ev.Evaluate(formula);
        EXPECT_EQ(error.Code, 0) << formula.toStdString() << ": " << error.Message.toStdString();
        return ev.GetResult().AsString();
    }
};

Currency Money(double x)
{
    return Currency::FromDouble(x);
}
}  // namespace

TEST_F(AmountWords, FormulasWithTheRuble)
{
    // An argument left empty, as in "PROPIS(5, , 1)", leaves the currency to the ruble, and so
    // does the unknown code "XYZ". The last number is a set of bits: 1 drops the kopecks, 2 writes
    // "ровно" in place of zero kopecks but keeps 10 of them, 4 switches to English and 8 leaves
    // out the currency. So 6 is 4 + 2, which gives "21 rouble only". Amounts are rounded to
    // kopecks first: 12.999 becomes 13.00 and 2.005 becomes 2.01, while NUM_PROPIS cuts 2.5 down
    // to "два".
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"SUM_PROPIS(1200.05)", "одна тысяча двести рублей 05 копеек"},
        {"SUM_PROPIS(21)", "двадцать один рубль 00 копеек"},
        {"SUM_PROPIS(11)", "одиннадцать рублей 00 копеек"},
        {"SUM_PROPIS(2000000)", "два миллиона рублей 00 копеек"},
        {"SUM_PROPIS(0)", "ноль рублей 00 копеек"},
        {"SUM_PROPIS(-5)", "минус пять рублей 00 копеек"},
        {"SUM_PROPIS(0.5)", "ноль рублей 50 копеек"},
        {"SUM_PROPIS(-0.5)", "ноль рублей 50 копеек"},
        {"SUM_PROPIS(12.999)", "тринадцать рублей 00 копеек"},
        {"SUM_PROPIS(2.005)", "два рубля 01 копейка"},
        {"SUM_PROPIS(3012)", "три тысячи двенадцать рублей 00 копеек"},
        {"SUM_PROPIS(1001001)", "один миллион одна тысяча один рубль 00 копеек"},
        {"SUM_PROPIS(2000002000)", "два миллиарда две тысячи рублей 00 копеек"},
        {"СУММА_ПРОПИСЬЮ(115000)", "сто пятнадцать тысяч рублей 00 копеек"},
        {"PROPIS(5, , 1)", "Пять рублей"},
        {"PROPIS(5, , 2)", "Пять рублей ровно"},
        {"PROPIS(5.10, , 2)", "Пять рублей 10 копеек"},
        {"PROPIS(5, , 8)", "Пять "},
        {"PROPIS(5, \"РУБ\", 0, false)", "пять рублей 00 копеек"},
        {"PROPIS(5, \"XYZ\", 3)", "Пять рублей"},
        {"NUM_PROPIS(25, \"\")", "двадцать пять "},
        {"NUM_PROPIS(25, \"штук\")", "двадцать пять штук"},
        {"NUM_PROPIS(2.5, \"\")", "два "},
        {"SUM_PROPIS_ENG(1234567)",
         "one million two hundred and thirty four thousand five hundred and sixty seven roubles 00 kopecks"},
        {"SUM_PROPIS_ENG(2005)", "two thousand and five roubles 00 kopecks"},
        {"SUM_PROPIS_ENG(1050000)", "one million fifty thousand roubles 00 kopecks"},
        {"SUM_PROPIS_ENG(0)", "zero roubles 00 kopecks"},
        {"SUM_PROPIS_ENG(-12.5)", "minus twelve roubles 50 kopecks"},
        {"NUM_PROPIS_ENG(113, \"pcs\")", "one hundred and thirteen pcs"},
        {"SUM_RUB_KOP(1234.05)", "1234 рубля 05 копеек"},
        {"RUB_KOP(1234.05, , 1)", "1234 рубля"},
        {"RUB_KOP(7, , 2)", "7 рублей ровно"},
        {"RUB_KOP(1234.05, , 8)", "1234"},
        {"RUB_KOP(-3.5)", "-3 рубля 50 копеек"},
        {"SUM_RUB_KOP_ENG(1)", "1 rouble 00 kopecks"},
        {"RUB_KOP(21, , 6)", "21 rouble only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Q(c.formula)), Q(c.expected)) << c.formula;
}

TEST_F(AmountWords, RoutinesDirectly)
{
    // The third argument makes the first letter a capital; the two bits together give the English
    // "only" for a zero fraction.
    EXPECT_EQ(AmountInWords(Money(5), Q("0"), true, awEvenWord | awEnglish, {}, {}), Q("Five roubles only"));
    EXPECT_EQ(AmountInWords(Money(5), Q("0"), false, awNoZeroFraction | awEvenWord, {}, {}), Q("пять рублей"))
        << "bit 1 wins over bit 2";
    // The ruble's own gender is "м", which would give "два"; the last argument overrides it for
    // the numeral, while the noun keeps its form.
    EXPECT_EQ(AmountInWords(Money(2), Q("0"), false, 0, Q("РУБ"), Q("ж")), Q("две рубля 00 копеек"))
        << "a gender given by the caller";
    EXPECT_EQ(AmountInWords(Money(1), Q("0"), false, 0, Q("РУБ"), Q("с")), Q("одно рубль 00 копеек"));
    // Beyond 32 bits the noun still follows the last digits.
    EXPECT_EQ(AmountInWords(Money(5000000001.0), Q("0"), false, 0, {}, {}),
              Q("пять миллиардов один рубль 00 копеек"));
    // 5000000002 is above 4294967296, the range of 32 bits, and must still end in "рубля" because
    // of its last digit 2.
    EXPECT_EQ(AmountWithCurrency(Money(5000000002.0), 0, {}), Q("5000000002 рубля 00 копеек"));

    EXPECT_EQ(GetCurrencyName(Q("РУБ"), 99), Q("м"));
    EXPECT_EQ(GetCurrencyName(Q("XYZ"), 12), Q("копеек"));
    EXPECT_EQ(GetCurrencyName(Q("XYZ"), 0), Q("RBL"));
    EXPECT_EQ(GetCurrencyName(Q("XYZ"), -1), Q("Рубль"));
    EXPECT_EQ(GetCurrencyName(Q("XYZ"), 50), Q("??? "));
    EXPECT_EQ(GetCurrencyName(Q("XY"), 50, true), Q("XY  "));
    int rounding = 0;
    // The pointer also receives the number of decimal places, 2 for the ruble, whichever form is
    // asked for.
    GetCurrencyName(Q("XYZ"), 2, false, &rounding);
    EXPECT_EQ(rounding, 2);
}

// The amount's text is split at "." whatever decimal separator the
// platform's number format uses.
TEST_F(AmountWords, SeparatorOfTheNumberFormatDoesNotMatter)
{
    // A reference to the program-wide settings, so the separator changed below is seen by the word
    // functions and has to be put back for the tests that follow. The EXPECT checks do not leave
    // the test, so a failed one still reaches the restoring line.
    TFormatSettings& settings = FormatSettings();
    const QChar saved = settings.DecimalSeparator;
    for (QChar separator : {QChar(u','), QChar(u'.')}) {
        settings.DecimalSeparator = separator;
        EXPECT_EQ(Run(Q("SUM_PROPIS(1200.05)")), Q("одна тысяча двести рублей 05 копеек"));
        EXPECT_EQ(Run(Q("SUM_RUB_KOP(3.5)")), Q("3 рубля 50 копеек"));
    }
    settings.DecimalSeparator = saved;
}

// A currency of gender "ж" from the reference of the main database.
TEST_F(AmountWords, FeminineCurrencyFromTheReference)
{
    TFbTestDatabase db;
    db.Exec(QStringLiteral("create table SPR_COD (KOD varchar(4), VALUTA varchar(10), VAL_NAME varchar(30), "
                           "GENDER varchar(1), ROU_VAL integer, VAL_NAME1 varchar(20), VAL_NAME2 varchar(20), "
                           "VAL_NAME3 varchar(20), VAL_NAME4 varchar(20), VAL_NAME5 varchar(20), "
                           "VAL_NAME6 varchar(20), VAL_NAME7 varchar(20), VAL_NAME8 varchar(20), "
                           "VAL_NAME9 varchar(20), VAL_NAME10 varchar(20), VAL_NAME11 varchar(20), "
                           "VAL_NAME12 varchar(20))"));
    // VAL_NAME1 to VAL_NAME12 hold English and Russian forms in turn: odd columns English, even
    // ones Russian. The first six are the main unit for 1, for 2 to 4 and for 5 and more, the last
    // six the same for the small unit. A form number given to GetCurrencyName is the number of its
    // column.
    db.Exec(Q("insert into SPR_COD values ('ГРН', 'UAH', 'Гривна', 'ж', 2, 'hryvnia', 'гривна', 'hryvnias', "
              "'гривны', 'hryvnias', 'гривен', 'kopiyka', 'копейка', 'kopiykas', 'копейки', 'kopiykas', 'копеек')"));
    db.Exec(Q("insert into SPR_COD (KOD, VALUTA) values ('ПУС', 'EMP')"));
    CreateMainConnection();
    // A borrowed pointer: db keeps the connection, so it is set back to null before the main
    // connection is freed.
    MainConnection()->MainDatabase = db.Db.get();
    // The reference as the table catalogue describes it.
    QTemporaryDir dir;
    {
        TTblInfo codes;
        lookups::Describe(codes, QStringLiteral("SPR_COD"), db.Alias,
                          {{"KOD", 1, 4}, {"VALUTA", 1, 10}, {"VAL_NAME", 1, 30}, {"GENDER", 1, 1}, {"ROU_VAL", 4},
                           {"VAL_NAME1", 1, 20}, {"VAL_NAME2", 1, 20}, {"VAL_NAME3", 1, 20}, {"VAL_NAME4", 1, 20},
                           {"VAL_NAME5", 1, 20}, {"VAL_NAME6", 1, 20}, {"VAL_NAME7", 1, 20}, {"VAL_NAME8", 1, 20},
                           {"VAL_NAME9", 1, 20}, {"VAL_NAME10", 1, 20}, {"VAL_NAME11", 1, 20}, {"VAL_NAME12", 1, 20}});
        // The description goes into a file of its own, which is closed at the end of this block,
        // before the catalogue loads it.
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath(QStringLiteral("TBLMAN.DAT")), 512));
        base.SetVersion(86, QStringLiteral("TB"));
        codes.WriteParts(base, -1, false);
        base.Close();
    }
    // Drops a catalogue left from earlier use, so that the next GlobalTblMan() starts empty and
    // knows only the file given here.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dir.filePath(QStringLiteral("TBLMAN.DAT")), 50}});
    GlobalTblMan().LoadCatalog();
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope(&users);
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } kinds;
    TServiceScope<ITblFieldKinds> kindsScope(&kinds);
    lookups::TConfig config;
    TServiceScope<IConfigParams> configScope(&config);
    QStringList early;
    // Collects the boxes shown while the reference is readable; the list must still be empty after
    // the formulas.
    TMessageBoxPresenterScope earlyBoxes([&early](const TMessageBoxRequest& r) {
        early << r.text;
        return 1;
    });

    // The feminine gender reaches the numeral: 21 gives "двадцать одна", and 1002 gives "одна
    // тысяча две гривны". 12 takes the form for many although it ends in 2. SUM_PROPIS(1) shows
    // that the ruble stays the default while a reference is present.
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"PROPIS(21, \"ГРН\", 0, false)", "двадцать одна гривна 00 копеек"},
        {"PROPIS(2.01, \"ГРН\", 0, false)", "две гривны 01 копейка"},
        {"PROPIS(1002, \"ГРН\", 0, false)", "одна тысяча две гривны 00 копеек"},
        {"PROPIS(12, \"ГРН\", 0, false)", "двенадцать гривен 00 копеек"},
        {"RUB_KOP(3, \"ГРН\", 4)", "3 hryvnias 00 kopiykas"},
        {"SUM_PROPIS(1)", "один рубль 00 копеек"},
        {"PROPIS(1, \"ПУС\", 0, false)", "один ???  00 ??? "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Q(c.formula)), Q(c.expected)) << c.formula;
    int rounding = 0;
    EXPECT_EQ(GetCurrencyName(Q("ГРН"), 0, false, &rounding), Q("UAH"));
    EXPECT_EQ(rounding, 2);
    EXPECT_EQ(GetCurrencyName(Q("ЕВР"), 2), Q("рубль")) << "an unknown code gives the ruble";
    EXPECT_EQ(early, QStringList());

    // A reference that cannot be read is shown, and the form is blank.
    db.Exec(QStringLiteral("drop table SPR_COD"));
    QStringList shown;
    {
        // Takes the boxes over from the outer presenter for this block, so the expected one does
        // not land in the list of early boxes. The same code gave its forms a moment ago; the
        // blank answer now shows that the table is asked again.
        TMessageBoxPresenterScope boxes([&shown](const TMessageBoxRequest& r) {
            shown << r.text;
            return 1;
        });
        EXPECT_EQ(GetCurrencyName(Q("ГРН"), 2), Q("??? "));
    }
    EXPECT_EQ(shown.size(), 1);

    // Must come before FreeMainConnection, because the database belongs to db, which goes only at
    // the end of the test.
    MainConnection()->MainDatabase = nullptr;
    FreeMainConnection();
    FreeGlobalTblMan();
}
