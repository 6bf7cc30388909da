// The accounting library on Firebird: working days by the holiday calendar,
// exchange rates, list decodings, the branch check of personnel numbers and
// the guard of documents on routes.
#include "AccountingDbFixture.h"
#include "../tableforms/LookupOnlyWindows.h"

#include "../evaluator/EvalTestUtils.h"

#include "documents/AccountingFunctions.h"
#include "documents/CurrencyName.h"
#include "documents/DocflowCheck.h"
#include "documents/GmRasActions.h"
#include "common/FieldAccess.h"
#include "screenforms/PlaceControls.h"
#include "documents/RegisterPositions.h"
#include "documents/StandardPlaces.h"
#include "documents/StdPlaceActions.h"
#include "screenforms/MasOb.h"
#include "documents/WorkingDays.h"
#include "procedures/BPError.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfOpen.h"
#include "tables/XTable.h"

namespace accounting {
namespace {

// The casts drop anything beyond 16 bits, so only real calendar values may be passed.
TNullDate D(int y, int m, int d)
{
    return TNullDate(EncodeDate(quint16(y), quint16(m), quint16(d)));
}

// Turns a date into yyyymmdd text, which makes a failed comparison readable.
QString Ymd(const TNullDate& d)
{
    return NullDateToYmd(d);
}

// The rows added along the way stay in force for the checks after them, so the order of the steps
// matters. The first argument is the length of the week: 5 is Monday to Friday, 6 adds Saturday, 7
// takes each day but holidays, and 0 counts plain calendar days.
TEST_F(AccountingDb, WorkingDaysByTheCalendar)
{
    // March 2009: the 7th is a Saturday, the 8th a Sunday.
    EXPECT_EQ(CountDaysInPeriod(0, D(2009, 3, 2), D(2009, 3, 2)), 1);
    // Both ends belong to the period, so one date taken twice is one day, and an end before the
    // start gives zero, not a negative count.
    EXPECT_EQ(CountDaysInPeriod(0, D(2009, 3, 2), D(2009, 3, 1)), 0);
    // 2 to 15 March 2009 runs from a Monday to a Sunday, two full weeks: 2 x 5, 2 x 6 and 2 x 7
    // days.
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 2), D(2009, 3, 15)), 10) << "no rows: Monday to Friday";
    EXPECT_EQ(CountDaysInPeriod(6, D(2009, 3, 2), D(2009, 3, 15)), 12);
    EXPECT_EQ(CountDaysInPeriod(7, D(2009, 3, 2), D(2009, 3, 15)), 14);

    Holiday("08.03", 3);  // every year; a Sunday in 2009
    // Monday the 9th is off for kinds 5 and 6; the holiday itself is not
    // counted even by kind 7.
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 9), D(2009, 3, 13)), 4)
        << "the Sunday before the start still moves its day off in";
    // The 12 days lose Monday the 9th, the moved day off. Kind 7 moves nothing and loses only the
    // 8th itself: 14 - 1 = 13.
    EXPECT_EQ(CountDaysInPeriod(6, D(2009, 3, 2), D(2009, 3, 15)), 11);
    EXPECT_EQ(CountDaysInPeriod(7, D(2009, 3, 2), D(2009, 3, 15)), 13);
    // 8 March 2008 is a Saturday: the Monday is off for kind 5 only.
    EXPECT_EQ(CountDaysInPeriod(5, D(2008, 3, 10), D(2008, 3, 14)), 4);
    // Saturday is a working day for kind 6, so a holiday on it moves no day off: Monday the 10th
    // to Saturday the 15th is the full 6.
    EXPECT_EQ(CountDaysInPeriod(6, D(2008, 3, 10), D(2008, 3, 15)), 6);

    // A worked Saturday (1) for kinds 5 and 6; type 2 for kind 6 only.
    Holiday("14.03.2009", 1);
    Holiday("21.03.2009", 2);
    // Periods of one single Saturday, so the count itself tells whether that day is worked.
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 14), D(2009, 3, 14)), 1);
    EXPECT_EQ(CountDaysInPeriod(6, D(2009, 3, 14), D(2009, 3, 14)), 1);
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 21), D(2009, 3, 21)), 0);
    EXPECT_EQ(CountDaysInPeriod(6, D(2009, 3, 21), D(2009, 3, 21)), 1);

    // Validity dates: a row in force only from 2010 on.
    Holiday("01.06", 0, "2010-01-01");
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 6, 1), D(2009, 6, 1)), 1) << "Monday 1 June 2009";
    EXPECT_EQ(CountDaysInPeriod(5, D(2010, 6, 1), D(2010, 6, 1)), 0) << "Tuesday 1 June 2010";
    // The mirror case, a row in force only up to the end of 2009: 2 June is off in 2009 and an
    // ordinary Wednesday in 2010.
    Holiday("02.06", 0, nullptr, "2009-12-31");
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 6, 2), D(2009, 6, 2)), 0);
    EXPECT_EQ(CountDaysInPeriod(5, D(2010, 6, 2), D(2010, 6, 2)), 1);

    // PeriodEnd: one day of kind 0 is the start; from a Saturday, kind 5
    // gives the Monday.
    EXPECT_EQ(Ymd(PeriodEndDate(D(2009, 3, 28), 1, 0)), "20090328");
    EXPECT_EQ(Ymd(PeriodEndDate(D(2009, 3, 28), 1, 5)), "20090330");
    // 2 to 6 March give 5 days, the 9th is off, the 10th to 13th bring it to 9, and the worked
    // Saturday the 14th is the tenth.
    EXPECT_EQ(Ymd(PeriodEndDate(D(2009, 3, 2), 10, 5)), "20090314") << "over the moved day off, to the worked Saturday";
    // Every call reads the calendar: a row added now counts at once.
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 30), D(2009, 3, 31)), 2);
    EXPECT_EQ(Ymd(PeriodEndDate(D(2009, 3, 30), 2, 5)), "20090331");
    // Inserted directly and not through Holiday, so nothing clears the calendar; the counts after
    // it must notice the row by themselves. ID 100 stays clear of the helper's numbering.
    Db.Exec("INSERT INTO KALEND VALUES (100, '31.03.2009', 0, NULL, NULL)");
    EXPECT_EQ(CountDaysInPeriod(5, D(2009, 3, 30), D(2009, 3, 31)), 1);
    // With the 31st off, the second working day from Monday the 30th is Wednesday 1 April.
    EXPECT_EQ(Ymd(PeriodEndDate(D(2009, 3, 30), 2, 5)), "20090401");
    Db.Exec("DELETE FROM KALEND WHERE ID = 100");
    // The two functions must be inverse to each other: the period up to the found end holds
    // exactly the wanted days, and one day less holds fewer, so the end is the earliest possible.
    // The start is a Wednesday, and the longer periods run across the holiday and the worked
    // Saturday. For one day, end - 1 lies before the start and counts as 0.
    for (int days = 1; days <= 40; days += 3) {
        const TNullDate end = PeriodEndDate(D(2009, 2, 25), days, 5);
        EXPECT_EQ(CountDaysInPeriod(5, D(2009, 2, 25), end), days);
        EXPECT_LT(CountDaysInPeriod(5, D(2009, 2, 25), end - 1), days);
    }
}

// Wrong arguments raise an exception whose text names the formula function, not the C++ one. The
// week length is refused on both sides of the 5 to 7 range, and each missing date is tried
// separately.
TEST_F(AccountingDb, WorkingDayMessages)
{
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { CountDaysInPeriod(4, D(2009, 3, 1), D(2009, 3, 2)); },
         "Функция DaysInPeriod: задано неверное число дней в неделю"},
        {[] { CountDaysInPeriod(8, D(2009, 3, 1), D(2009, 3, 2)); },
         "Функция DaysInPeriod: задано неверное число дней в неделю"},
        {[] { PeriodEndDate(D(2009, 3, 1), 0, 5); }, "Функция PeriodEnd: длина периода должна быть больше нуля"},
        {[] { PeriodEndDate(D(2009, 3, 1), 3, 1); }, "Функция PeriodEnd: задано неверное число дней в неделю"},
        {[] { CountDaysInPeriod(5, TNullDate(), D(2009, 3, 2)); },
         "Функция DaysInPeriod: не задана дата начала или окончания периода"},
        {[] { CountDaysInPeriod(5, D(2009, 3, 2), TNullDate()); },
         "Функция DaysInPeriod: не задана дата начала или окончания периода"},
        {[] { PeriodEndDate(TNullDate(), 3, 5); }, "Функция PeriodEnd: не задана дата начала периода"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only when the call raised nothing, which is a failure as well.
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

// Runs the same library through formulas, under both the Latin and the Russian function names.
// Only the yearly holiday is in the calendar here, so some results differ from the working-day
// test: ten days of kind 5 from 2 March end on Monday the 16th, because Saturday the 14th is not
// worked. Kind 0 gives 14, as it counts the holiday too.
TEST_F(AccountingDb, FunctionsOverTheTables)
{
    TEvalGlobals globals;
    RegisterAccountingFunctions();
    Holiday("08.03", 3);
    Db.Exec("INSERT INTO SPR_CURS VALUES ('USD', '2020-01-10', 61.5)");
    Db.Exec("INSERT INTO SPR_CURS VALUES ('USD', '2020-02-01', 63.25)");
    Db.Exec("INSERT INTO SPR_CURS VALUES ('EUR', '2020-03-01', 70)");
    Db.Exec("INSERT INTO KADRY VALUES ('00007', 'Иванов', 2)");
    // Turns a result or an error into one text, so both kinds of outcome can stand in the same
    // table of cases.
    auto text = [](const char* formula) {
        const TEvalRun run = RunFormula(QString::fromUtf8(formula));
        return run.Error.Code ? QStringLiteral("error: ") + run.Error.GetMessage() : run.Result.AsString();
    };
    // LookSQL takes the table, the wanted field and the key field in one string, blanks allowed;
    // without the key field it is an error, while a value not found decodes to an empty text.
    // Cases that end in "|" make such an empty answer visible. A rate is the latest one on or
    // before the date, so the USD rate of 10 January still holds on the 31st.
    const struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"DaysInPeriod([02.03.2009], [15.03.2009], 5)", "9"},
        {"ДНЕЙ_В_ПЕРИОДЕ([02.03.2009], [15.03.2009], 0)", "14"},
        {"dtos(PeriodEnd([28.03.2009], 1, 5))", "20090330"},
        {"dtos(КОНЕЦ_ПЕРИОДА([02.03.2009], 10, 5))", "20090316"},
        {"LookSQL(\"KADRY;FAMALY;TAB_N\", \"00007\")", "Иванов"},
        {"РАСШИФР(\"KADRY; FAMALY; TAB_N\", \"00008\") + \"|\"", "|"},
        {"LookSQL(\"KADRY;FAMALY\", \"00007\")", "error: Не задано ключевое поле"},
        {"KURS_ON_DATE(\"USD\", [31.01.2020])", "61.5"},
        {"КУРС_НА_ДАТУ(\"USD\", [01.02.2020])", "63.25"},
        {"KURS_ON_DATE(\"EUR\", [29.02.2020])",
         "error: Нет данных о курсе валюты c кодом EUR\nна 29.02.2020 или более раннюю дату"},
        {"LOOK_LIST(\"KADRY\", \"famaly\", \"и\")", "Иванов"},
        {"РАСШИФР_СПИС(\"KADRY\", \"FAMALY\", \"П\")", "Петров"},
        {"LOOK_LIST(\"KADRY\", \"FAMALY\", \"без табуляции\") + \"|\"", "|"},
        {"LOOK_LIST(\"KADRY\", \"NO_FIELD\", \"И\") + \"|\"", "|"},
        {"LOOK_LIST(\"NO_TABLE\", \"FAMALY\", \"И\") + \"|\"", "|"},
    };
    for (const auto& c : cases) {
        QString got = text(c.formula);
        // The decimal separator may come out as a comma, so it is brought to a point before
        // comparing.
        got.replace(u',', u'.');
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.formula;
    }
    // Branches on: the number's branch must be the current one.
    TBranchData::Install(true);
    // The number 00007 belongs to branch 2, so it passes here and fails below once branch 3 is
    // current.
    SetCurrentBranchCode(QStringLiteral("2"));
    EXPECT_EQ(text("BranchAccess"), "2");
    EXPECT_EQ(text("CheckTabBranch(\"00007\")"), "1");
    EXPECT_EQ(text("CheckTabBranch(\"00008\")"), "0") << "no such number";
    // The quotes inside the value must stay data: pasted into the SQL text they would change the
    // condition or break the statement.
    EXPECT_EQ(text("CheckTabBranch(\"0'or'\")"), "0") << "the number is bound";
    SetCurrentBranchCode(QStringLiteral("3"));
    EXPECT_EQ(text("CheckTabBranch(\"00007\")"), "0");
    // Under the branch "*" the check lets any number pass, even 00008, which is not in the table.
    SetCurrentBranchCode(QStringLiteral("*"));
    EXPECT_EQ(text("CheckTabBranch(\"00008\")"), "1");
}

// Looks a currency up by code and then asks for its texts; the form number chooses which column of
// the row answers.
TEST_F(AccountingDb, CurrencyCodesAndNames)
{
    Db.Exec("INSERT INTO SPR_COD VALUES ('001', 'USD', 'Доллар', 'м', 2, 'dollar', 'доллар')");
    // Stored with leading blanks, so zero padding misses it and only the second attempt, with
    // blanks, finds it.
    Db.Exec("INSERT INTO SPR_COD VALUES ('  7', 'EUR', 'Евро', 'с', 2, 'euro', 'евро')");
    // A code shorter than the field: padded with "0", then with blanks.
    const struct {
        const char* code;
        int flags;
        bool found;
        const char* kod;
        const char* form;
    } cases[] = {
        {"001", ccQuiet, true, "001", "доллар"},
        {"1", 0, true, "001", "доллар"},
        {"1", ccQuiet, false, "1", ""},
        {" 7", 0, true, "  7", "евро"},
        {"9", ccQuiet | ccRoubleFallback, true, "9", "рубль"},
    };
    for (const auto& c : cases) {
        QString code = QString::fromUtf8(c.code);
        TValKodInfo info;
        // The code is passed by reference and comes back as it is stored in the table, which the
        // next check compares.
        EXPECT_EQ(CheckCurrencyCode(code, c.flags, info, 2), c.found) << c.code;
        EXPECT_EQ(code, QString::fromUtf8(c.kod)) << c.code;
        EXPECT_EQ(info.NameForm, QString::fromUtf8(c.form)) << c.code;
    }
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'|').toStdString();
    QString unknown = QStringLiteral("9");
    TValKodInfo info;
    // Without the quiet flag an unknown code is refused with exactly one message.
    EXPECT_FALSE(CheckCurrencyCode(unknown, 0, info));
    EXPECT_EQ(Requests, QStringList{QStringLiteral("Неверный код валюты: 9")});

    // Starts at a value no row holds, so a rounding that was never written would be noticed.
    int rounding = -1;
    // Form 0 answers with VALUTA, -1 with VAL_NAME and 99 with GENDER; 2 is the VAL_NAME2 column.
    EXPECT_EQ(CurrencyText(QStringLiteral("001"), 0, false, &rounding), "USD");
    EXPECT_EQ(rounding, 2);
    EXPECT_EQ(CurrencyText(QStringLiteral("001"), -1, false), QStringLiteral("Доллар"));
    EXPECT_EQ(CurrencyText(QStringLiteral("001"), 99, false), QStringLiteral("м"));
    EXPECT_EQ(CurrencyText(QStringLiteral("XYZ"), 2, false), QStringLiteral("рубль")) << "the rouble answers";
    EXPECT_EQ(CurrencyText(QStringLiteral("001"), 5, false), "??? ") << "no such column";
    // The last argument chooses what stands in when the column does not exist: the code itself, or
    // question marks.
    EXPECT_EQ(CurrencyText(QStringLiteral("001"), 5, true), "001 ");
    EXPECT_EQ(CurrencyText(QString(), -1, false), "");
    EXPECT_EQ(CurrencyText(QString(), 0, false), "RBL") << "no row РУБ: the built-in rouble";
    Db.Exec("INSERT INTO SPR_COD VALUES ('РУБ', 'RUR', 'Рубль', 'м', 2, 'rouble', 'рубль')");
    // Lets go of the reference table kept open from the earlier lookups, so that the next one
    // reads the row just added.
    GlobalTblMan().ReleaseUnusedTables();
    EXPECT_EQ(CurrencyText(QString(), 0, false), "RUR") << "the row РУБ of the reference";
    // Still the one message from the unknown code above: CurrencyText asked and reported nothing.
    EXPECT_EQ(Requests.size(), 1);
}

// A blank code is chosen in the reference's table form, standing on the
// value given; the chosen row fills the record, a cancel changes nothing.
TEST_F(AccountingDb, BlankCurrencyCodeIsChosenInTheReference)
{
    Db.Exec("INSERT INTO SPR_COD VALUES ('001', 'USD', 'Доллар', 'м', 2, 'dollar', 'доллар')");
    // The rounding 3 differs from the other row's 2, so the rounding check further down proves
    // which row was taken.
    Db.Exec("INSERT INTO SPR_COD VALUES ('  7', 'EUR', 'Евро', 'с', 3, 'euro', 'евро')");
    const QString tf = Dir.filePath(QStringLiteral("TFMAN.DAT"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(tf, 512));
        base.SetVersion(86, QStringLiteral("TF"));
        base.SetPriority(50);
        TTfInfo info;
        info.Alias = info.TblAlias = QStringLiteral("SPR_COD");
        info.Caption = QStringLiteral("Валюты");
        info.CanLookup = true;
        info.WriteParts(base, -1, false);
        base.Close();
    }
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(tf, 50);
    GlobalTfMan().Tables = &GlobalTblMan();
    // Frees the form manager when the test is left, after the scopes declared below it have ended.
    struct TFreeForms {
        ~TFreeForms() { FreeGlobalTfMan(); }
    } freeForms;
    // Plays the user in the lookup window: it notes the field and value the form was asked to
    // stand on, then moves to the row named in Pick. An empty Pick returns false, as a cancel
    // does.
    class TPicker : public TLookupOnlyWindows {
    public:
        bool RunLookup(const TTfLookupRun& run) override
        {
            Stood << run.KeyField + u'=' + run.KeyValue.toString();
            return !Pick.isEmpty() && run.DataSet->Locate(QStringLiteral("KOD"), {Pick});
        }
        QString Pick;  // empty: the user cancels
        QStringList Stood;
    } picker;
    TServiceScope<ITfFormWindows> pickerScope{&picker};
    class TAllBranches : public ITableFormBranches {
    public:
        // Branches are off, so no row of the reference is filtered away before the choice.
        bool Enabled() override { return false; }
        QString CurrentBranchCode() override { return QStringLiteral("*"); }
        bool IsCommonTable(const QString&) override { return true; }
        void HideBranchColumns(TXTable&) override {}
    } branches;
    TServiceScope<ITableFormBranches> branchesScope{&branches};

    // The last column is what the picker noted: a bare "=" means the form opened without a
    // position. In the cancelled case the position is still passed on, but the code and the record
    // stay empty.
    const struct {
        const char* name;
        const char* code;
        const char* position;  // the control's value, or none
        const char* pick;
        bool chosen;
        const char* kod;
        const char* valuta;
        const char* form;  // NameForm of form 2
        const char* stood;
    } cases[] = {
        {"chosen without a position", "", nullptr, "  7", true, "  7", "EUR", "евро", "="},
        {"blanks are blank too; stands on the control's value", "   ", "001", "001", true, "001", "USD", "доллар",
         "KOD=001"},
        {"cancelled", "", "001", "", false, "", "", "", "KOD=001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker.Stood.clear();
        picker.Pick = QString::fromLatin1(c.pick);
        QString code = QString::fromLatin1(c.code);
        TValKodInfo info;
        const TMValue position(QString::fromLatin1(c.position ? c.position : ""));
        // The position goes in by pointer, and a null pointer says that there is no control to
        // take a value from.
        EXPECT_EQ(CheckCurrencyCode(code, 0, info, 2, c.position ? &position : nullptr), c.chosen);
        // After a cancel the code must be what the caller passed, not a padded or cleared form of
        // it.
        EXPECT_EQ(code, c.chosen ? QString::fromLatin1(c.kod) : QString::fromLatin1(c.code));
        EXPECT_EQ(info.Kod, QString::fromLatin1(c.kod));
        EXPECT_EQ(info.Valuta, QString::fromLatin1(c.valuta));
        EXPECT_EQ(info.NameForm, QString::fromUtf8(c.form));
        EXPECT_EQ(picker.Stood, QStringList{QString::fromLatin1(c.stood)});
    }
    // Quiet and with the rouble fallback a blank code is still offered for
    // a choice: the names of the chosen row, "???" when cancelled.
    picker.Stood.clear();
    picker.Pick = QStringLiteral("  7");
    int rounding = -1;
    EXPECT_EQ(CurrencyText(QString(), 2, false, &rounding), QStringLiteral("евро"));
    EXPECT_EQ(rounding, 3);
    picker.Pick.clear();
    EXPECT_EQ(CurrencyText(QString(), 2, false, &rounding), QStringLiteral("??? "));
    // A cancel resets the rounding to 0 instead of leaving the 3 from the call before.
    EXPECT_EQ(rounding, 0);
    EXPECT_EQ(picker.Stood.size(), 2);
    // Form 0 takes "РУБ" and below 0 answers empty: neither asks.
    EXPECT_EQ(CurrencyText(QString(), 0, false), QStringLiteral("RBL"));
    EXPECT_EQ(CurrencyText(QString(), -1, false), QString());
    EXPECT_EQ(picker.Stood.size(), 2);
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'|').toStdString();
}

// Runs the same table of cases over both ways of finding a rate. A rate counts from its date until
// the next one of the same currency, so 31 January 2020 gives 61.5 and 1 February gives 63.25.
TEST_F(AccountingDb, RatesByQueryAndByIndexSearch)
{
    Db.Exec("INSERT INTO SPR_CURS VALUES ('USD', '2020-01-10', 61.5)");
    Db.Exec("INSERT INTO SPR_CURS VALUES ('USD', '2020-02-01', 63.25)");
    Db.Exec("INSERT INTO SPR_CURS VALUES ('EUR', '2020-03-01', 70)");
    // A neighbour in the index: EUR on 29 February has no rate of its own yet, and the entry
    // before it belongs to AAA. A search that forgets to compare the code would answer 1.
    Db.Exec("INSERT INTO SPR_CURS VALUES ('AAA', '2019-01-01', 1)");
    const struct {
        const char* code;
        TNullDate date;
        bool found;
        double rate;
    } cases[] = {
        {"USD", D(2020, 1, 10), true, 61.5},  {"USD", D(2020, 1, 31), true, 61.5},
        {"USD", D(2020, 2, 1), true, 63.25},  {"USD", D(2021, 1, 1), true, 63.25},
        {"USD", D(2020, 1, 9), false, -1},    {"EUR", D(2020, 2, 29), false, -1},
        {"EUR", D(2020, 3, 1), true, 70},     {"ZZZ", D(2020, 3, 1), false, -1},
        {"U'D", D(2020, 3, 1), false, -1},
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "local table" : "SQL server");
        if (pass == 1) {
            // A desktop table: the shared lookup data set is searched.
            GlobalTblMan().GetTblInfo(QStringLiteral("SPR_CURS"))->ServerType = 0;
            // The rate agent may still hold what it set up for the server table, so it has to
            // start anew once the table counts as local.
            KursAgent().Reset();
        }
        for (const auto& c : cases) {
            // Set to -1 so that the cases without a rate show that the output is left alone.
            double rate = -1;
            EXPECT_EQ(GetCurrencyRate(QString::fromLatin1(c.code), c.date.AsDateTime(), rate), c.found) << c.code;
            EXPECT_DOUBLE_EQ(rate, c.rate) << c.code << " untouched when none";
        }
    }
    // Lent to the place actions, which ask on a date place's value.
    TDocumentServices services;
    double lent = 0;
    EXPECT_TRUE(services.CurrencyRate(QStringLiteral("USD"), TMValue(D(2020, 1, 31)), lent));
    EXPECT_DOUBLE_EQ(lent, 61.5);
    // Without a description, or on a local table without the index on code
    // and date, the table's error is raised.
    const auto failure = [this](const char* file, std::function<void(TTblInfo&)> describe, bool local) {
        const QString other = Dir.filePath(QString::fromLatin1(file));
        {
            TTblInfo info;
            describe(info);
            TConfigBase base;
            EXPECT_TRUE(base.Create(other, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            info.WriteParts(base, -1, false);
            base.Close();
        }
        // The old manager and the rate agent go first; otherwise the previous description of
        // SPR_CURS could still answer.
        FreeGlobalTblMan();
        KursAgent().Reset();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{other, 50}});
        GlobalTblMan().LoadCatalog();
        if (local)
            GlobalTblMan().GetTblInfo(QStringLiteral("SPR_CURS"))->ServerType = 0;
        try {
            double rate = 0;
            GetCurrencyRate(QStringLiteral("USD"), D(2020, 3, 1).AsDateTime(), rate);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_TRUE(failure("OTHER.DAT", [this](TTblInfo& info) {
                    Describe(info, "KALEND", Db.Alias, {{"ID", 4}, {"DT", 1, 10}});
                }, false).contains(QStringLiteral("Нет описания таблицы 'SPR_CURS'")));
    // Here the index stays as Describe makes it, without the two-field key the fixture sets, so
    // the search on the local table has nothing to use.
    EXPECT_EQ(failure("NOINDEX.DAT",
                      [this](TTblInfo& info) {
                          Describe(info, "SPR_CURS", Db.Alias, {{"KOD", 1, 3}, {"DATA", 2}, {"KURS", 0}});
                      },
                      true),
              QStringLiteral("Таблица с псевдонимом SPR_CURS\nне имеет индекса по полям KOD;DATA"));
}

// Keeps a set of places named "BLOCK@FIELD" and fills or reads them by that name, so a test can
// complete the same document several times.
class StandardPlaces : public AccountingDb {
protected:
    // Finds the place or adds it, splitting the name at "@". Without a value a new place stays
    // undefined and an existing one keeps what it has, so only a passed value overwrites.
    TMesto* Place(const char* full, const TMValue* value = nullptr)
    {
        const QString name = QString::fromLatin1(full);
        TMesto* place = Places.FindMesto(name);
        if (!place)
            place = Places.AddMesto(MakeRef<TMesto>(TMName(name.section(u'@', 1), name.section(u'@', 0, 0), QString(),
                                                           name.section(u'@', 1), QString(), QString(), QString()),
                                                    0));
        if (value)
            place->Value = *value;
        return place;
    }
    // Takes numbers directly. A zero must be written 0.0, because a plain 0 fits the pointer
    // overload as well and the call would be ambiguous.
    TMesto* Place(const char* full, double value)
    {
        const TMValue v(value);
        return Place(full, &v);
    }
    // The place must have been added before, as the pointer found is used without a check.
    QString Text(const char* full) { return Places.FindMesto(QString::fromLatin1(full))->AsText(); }
    bool Defined(const char* full) { return Places.FindMesto(QString::fromLatin1(full))->Value.Defined; }
    TMasOb Places;
};

TEST_F(StandardPlaces, SumsRatesCurrencyAndContractDate)
{
    Place("SUM@SUM_D");
    Place("SUM@SUM_DN");
    Place("SUM@SUM_NDS");
    // The only sum given; both empty totals take the 50 from it, and the tax becomes a defined
    // zero.
    Place("SUM@SUM_ZPL", 50);
    CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("SUM@SUM_D"), "50");
    EXPECT_EQ(Text("SUM@SUM_DN"), "50");
    EXPECT_TRUE(Defined("SUM@SUM_NDS"));
    EXPECT_EQ(Places.FindMesto(QStringLiteral("SUM@SUM_NDS"))->AsFloat(), 0.0);

    Places.Clear(false);
    Place("SUM@SUM_D");
    Place("SUM@SUM_DN", 120);
    Place("SUM@SUM_NDS", 20);
    CompleteStandardPlaces(Places, false, nullptr);
    // The sum without tax comes from the other two: 120 - 20 = 100.
    EXPECT_EQ(Text("SUM@SUM_D"), "100");
    // Prepares the rate cases as well: the total is 300 from here on while SUM_D keeps its 100.
    Places.FindMesto(QStringLiteral("SUM@SUM_DN"))->Value = TMValue(300.0);
    CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("SUM@SUM_D"), "100") << "a defined sum is never overwritten";

    const struct {
        double rate;
        double inCurrency;
        double expected;
    } rates[] = {
        {0.004, 4, 75},       // 300 / 4: a rate below 0.005 is missing
        {0.005, 4, 0.005},    // stays
        {0, 0.005, 0},        // a currency sum of exactly 0.005 is not used
    };
    // Each round overwrites both places, so a rate filled in one round does not carry over into
    // the next.
    for (const auto& r : rates) {
        Place("VAL@VALCURS", r.rate);
        Place("VAL@SUM_DN_V", r.inCurrency);
        CompleteStandardPlaces(Places, false, nullptr);
        EXPECT_DOUBLE_EQ(Places.FindMesto(QStringLiteral("VAL@VALCURS"))->AsFloat(), r.expected) << r.rate;
    }
    // From SUM_D / SUM_V when the other pair does not serve.
    Place("VAL@VALCURS", 0.0);
    // With the currency total at zero the first pair cannot be divided, and 100 / 50 from the
    // other pair gives 2.
    Place("VAL@SUM_DN_V", 0.0);
    Place("VAL@SUM_V", 50);
    CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("VAL@VALCURS"), "2");

    Db.Exec("INSERT INTO SPR_COD VALUES ('840', 'USD', 'Доллар', 'м', 2, 'dollar', 'доллар')");
    Db.Exec("INSERT INTO G_DOG VALUES (12, '2020-05-17')");
    // A defined but empty text, unlike a place that has no value yet; such a place is still
    // filled.
    const TMValue code(QStringLiteral("840")), empty{QString()};
    Place("VAL@VALCOD", &code);
    Place("VAL@VALUTA", &empty);
    Place("DOG@ID_DOG", 12);
    Place("DOG@D_DOG", &empty);
    // One call fills both: the currency's short name by its code and the contract's date by its
    // ID.
    CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("VAL@VALUTA"), "USD");
    EXPECT_EQ(Text("DOG@D_DOG"), "17.05.2020");
    // Filled places stay; an unknown code is quiet.
    Place("DOG@ID_DOG", 13);
    const TMValue unknown(QStringLiteral("999"));
    Place("VAL@VALCOD", &unknown);
    Place("VAL@VALUTA", &empty);
    CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("DOG@D_DOG"), "17.05.2020");
    EXPECT_EQ(Text("VAL@VALUTA"), "");
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'|').toStdString();
}

// Reaches the same completion through the registered service, as callers that know only the
// interface do. After the release nothing may be found, or the service would leak into later
// tests.
TEST_F(StandardPlaces, LentToPrintingAndDocuments)
{
    RegisterStandardPlaces();
    Place("SUM@SUM_D", 10);
    Place("SUM@SUM_DN");
    TService<IStandardPlaces>::Get().CompleteStandardPlaces(Places, false, nullptr);
    EXPECT_EQ(Text("SUM@SUM_DN"), "10");
    ReleaseStandardPlaces();
    EXPECT_EQ(TService<IStandardPlaces>::Find(), nullptr);
}

// Yes rewrites documents 101 and 103, the two rows of 200901, and leaves 102 and 104 with their
// own months. The question is put once, not once per row.
TEST_F(GmRas, YesChangesOnlyTheRowsOfTheOldMonth)
{
    const TValidInfo info = Change("200901", "200902", IDYES);
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsString(), "200902");
    EXPECT_EQ(Requests, QStringList{QStringLiteral("%1|Расчетный месяц|Заменить во всех строках документа месяц "
                                                   "200901 на 200902?")
                                        .arg(MB_YESNOCANCEL | MB_ICONQUESTION)});
    EXPECT_EQ(Stored(), "200902 200812 200902 200903 200902");
}

// A month kept with trailing blanks is the same month.
TEST_F(GmRas, ARowPaddedWithBlanksIsOfTheOldMonth)
{
    Rows.Close();
    // The month plus two blanks is 8 characters, too long for the 6 of the fixture's column. The
    // grid is closed meanwhile, so the table is not in use when its column is changed.
    Db.Exec("ALTER TABLE DOCS ALTER GM_RAS TYPE VARCHAR(8)");
    Db.Exec("UPDATE DOCS SET GM_RAS = '200901  ' WHERE ID = 103");
    Rows.Open();
    const TValidInfo info = Change("200901", "200902", IDYES);
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(Stored(), "200902 200812 200902 200903 200902");
}

// No keeps the new month in the edited value and leaves the rows alone. Cancel also applies, but
// with the old month put back, so the caller has to take the value from info and not rely on
// Apply.
TEST_F(GmRas, NoAndCancelLeaveTheRows)
{
    TValidInfo info = Change("200901", "200902", IDNO);
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsString(), "200902");
    info = Change("200901", "200902", IDCANCEL);
    EXPECT_TRUE(info.Apply);
    EXPECT_EQ(info.Value.AsString(), "200901") << "the change of the month is taken back";
    EXPECT_EQ(Stored(), "200901 200812 200901 200903 200902");
}

// The month is checked before the question: 200913 has no such month and is refused with one
// message. With an empty old month there are no rows to match, so the new month is taken without
// asking.
TEST_F(GmRas, BadMonthOrNoOldMonthAsksNothing)
{
    TValidInfo info = Change("200901", "200913", IDYES);
    EXPECT_FALSE(info.Apply);
    EXPECT_EQ(Requests.size(), 1);
    EXPECT_TRUE(Requests[0].endsWith(QStringLiteral("Здесь формат \"ггггмм\"")));
    Requests.clear();
    info = Change("", "200902", IDYES);
    EXPECT_TRUE(info.Apply);
    EXPECT_TRUE(Requests.isEmpty());
    EXPECT_EQ(Stored(), "200901 200812 200901 200903 200902");
    TField* field = Rows.FindField(QStringLiteral("GM_RAS"));
    // The current row holds a proper month, so the same check passes silently before the bad value
    // is tried.
    EXPECT_NO_THROW(ValidateMonthField(field));
    try {
        Rows.Edit();
        SetFieldValue(field, TMValue(QStringLiteral("2009")), true);
        ValidateMonthField(field);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {  // a field check fails as the database's error
        EXPECT_EQ(e.Message(), QStringLiteral("Здесь формат \"ггггмм\""));
    }
    // Drops the edit, so the bad month is never posted.
    Rows.Cancel();
}

// A row the database refuses: no row keeps the new month.
TEST_F(GmRas, AFailureChangesNoRow)
{
    // Only document 103 refuses February, so the change fails after 101 has had its turn, and a
    // partial change would show as 200902 in the first row.
    Db.Exec("ALTER TABLE DOCS ADD CONSTRAINT NO_FEB CHECK (ID <> 103 OR GM_RAS <> '200902')");
    const TValidInfo info = Change("200901", "200902", IDYES);
    EXPECT_FALSE(info.Apply);
    EXPECT_EQ(Requests.size(), 2) << "the question, then the error";
    EXPECT_EQ(Stored(), "200901 200812 200901 200903 200902");
    int changed = 0;
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        changed += Rows.FieldByName(QStringLiteral("GM_RAS"))->AsString() == QLatin1String("200902") ? 1 : 0;
    // Only document 105 had 200902 from the start; a count of 2 would mean that the grid still
    // shows the undone change of 101.
    EXPECT_EQ(changed, 1) << "the grid shows the rows as stored";
}

// Type 5 is a routed document type and type 6 is not; route 1 has two steps of different types.
// Tests add the tasks that put a document on the route.
class Routes : public AccountingDb {
protected:
    Routes()
    {
        Db.Exec("INSERT INTO SPR_DOK VALUES (5, 'Договор', 1)");
        Db.Exec("INSERT INTO SPR_DOK VALUES (6, 'Счет', 0)");
        Db.Exec("INSERT INTO MR_SHABL VALUES (1, 1, 1)");
        Db.Exec("INSERT INTO MR_SHABL VALUES (1, 2, 3)");
        Db.Exec("INSERT INTO DOCS VALUES (100, 5, NULL)");
        Db.Exec("INSERT INTO DOCS VALUES (101, 6, NULL)");
        Db.Exec("INSERT INTO DOCS VALUES (102, 5, NULL)");
    }
    // Opens the documents afresh for each check and stands on the wanted one. The last argument
    // false asks for the result code instead of an exception: 0 allows, 3 refuses deleting and 4
    // refuses editing.
    int Check(int id, int action)
    {
        TXTable table;
        table.SetTableAlias("DOCS");
        table.Open();
        EXPECT_TRUE(table.Locate(QStringLiteral("ID"), {id}));
        return CheckDocflowAction(&table, action, false);
    }
    // The same check with a task row as the subject; the refusals are then 1 for deleting and 2
    // for editing.
    int CheckTask(int id, int action)
    {
        TXTable table;
        table.SetTableAlias("ORG_TASKS");
        table.Open();
        EXPECT_TRUE(table.Locate(QStringLiteral("ID"), {id}));
        return CheckDocflowAction(&table, action, false);
    }
};

TEST_F(Routes, EditingAndDeletingRoutedDocuments)
{
    // Document 100 has a task at step 1 of route 1 and another with step number 0; the task of
    // document 101 belongs to the type that is not routed.
    Db.Exec("INSERT INTO ORG_TASKS VALUES (7, 5, 100, 1, 1, 'IVANOV', 2)");
    Db.Exec("INSERT INTO ORG_TASKS VALUES (8, 5, 100, 5, 0, 'petrov', 2)");
    Db.Exec("INSERT INTO ORG_TASKS VALUES (9, 6, 101, 1, 1, 'petrov', 2)");
    // The executor in other letter case may edit; nobody may delete.
    EXPECT_EQ(Check(100, 1), 0);
    EXPECT_EQ(Check(100, 2), 3);
    CurrentUser.Name = QStringLiteral("sidorov");
    // The new user is neither the task's executor nor listed for it, so the same edit is now
    // refused.
    EXPECT_EQ(Check(100, 1), 4);
    EXPECT_EQ(Check(100, 3), 4) << "any other action is an edit";
    // A type not routed is never checked against the tasks.
    EXPECT_EQ(Check(101, 1), 0);
    EXPECT_EQ(Check(101, 2), 0);
    // A routed type without a task on a route may be deleted.
    EXPECT_EQ(Check(102, 2), 0);
    // An executor of the organisation whose ID_ORG is the task's own ID.
    Db.Exec("INSERT INTO ORG_EXECUTORS VALUES (1, 'sidorov', 7)");
    EXPECT_EQ(Check(100, 1), 0);
    // 1 is the number of the route but not of a task on the document, so the executor row no
    // longer matches.
    Db.Exec("UPDATE ORG_EXECUTORS SET ID_ORG = 1");
    EXPECT_EQ(Check(100, 1), 4) << "ID_ORG is compared with the task ID, not the route";
    // Editing open to all: still no deleting; action 3 skips the setting.
    Db.Exec("INSERT INTO MR_CONFIG VALUES ('OPEN_EDIT_ALL', 1)");
    // The same user was refused a moment ago; the setting alone now allows action 1, while
    // deleting keeps its own rule.
    EXPECT_EQ(Check(100, 1), 0);
    EXPECT_EQ(Check(100, 2), 3);
    EXPECT_EQ(Check(100, 3), 4);
    // Route tasks themselves.
    EXPECT_EQ(CheckTask(7, 1), 2);
    EXPECT_EQ(CheckTask(7, 2), 1);
    EXPECT_EQ(CheckTask(8, 1), 0) << "ID_MR 5 and MR_STEP_NUM 0";
    EXPECT_EQ(CheckTask(8, 2), 0);
}

// With the last argument true the same refusals come as exceptions, and the texts are checked for
// documents and for tasks. The task belongs to another login than the current user, so the edit is
// refused as well as the delete.
TEST_F(Routes, RefusalsRaiseTheirMessages)
{
    Db.Exec("INSERT INTO ORG_TASKS VALUES (7, 5, 100, 1, 1, 'petrov', 2)");
    TXTable table;
    table.SetTableAlias("DOCS");
    table.Open();
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), {100}));
    const struct {
        int action;
        const char* message;
    } cases[] = {
        {1, "Вы не являетесь исполнителем по текущему этапу\nмаршрута. Редактирование документа запрещено"},
        {2, "Удалять документы, по которым запущен маршрут, запрещено"},
    };
    for (const auto& c : cases) {
        try {
            CheckDocflowAction(&table, c.action, true);
            ADD_FAILURE() << c.action;
        } catch (const DocflowException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    TXTable tasks;
    tasks.SetTableAlias("ORG_TASKS");
    tasks.Open();
    for (auto [action, message] : {std::pair{1, "Редактировать задачи по маршрутам запрещено"},
                                   std::pair{2, "Удалять задачи по маршрутам запрещено"}}) {
        try {
            CheckDocflowAction(&tasks, action, true);
            ADD_FAILURE() << action;
        } catch (const DocflowException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

// A guard that cannot look lets nothing through.
TEST_F(Routes, AFailingRouteQueryRefusesBoth)
{
    Db.Exec("INSERT INTO ORG_TASKS VALUES (7, 5, 100, 1, 1, 'ivanov', 2)");
    // Shows that this edit is allowed while the steps can be read, so the refusal below is owed to
    // the dropped table alone.
    EXPECT_EQ(Check(100, 1), 0);
    Db.Exec("DROP TABLE MR_SHABL");
    // The log goes to standard error, so it is captured around this one check.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Check(100, 1), 4);
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    // The failed statement is logged under the engine's message.
    EXPECT_TRUE(log.startsWith(QStringLiteral("error in DF_POINT: "))) << log.toStdString();
    // The engine's message comes first and the statement follows after this mark; it must name the
    // missing table, so that a reader of the log can find the cause.
    const qsizetype into = log.indexOf(QStringLiteral("...\n      into SQL: "));
    ASSERT_GT(into, 0) << log.toStdString();
    EXPECT_TRUE(log.mid(into).contains(QStringLiteral("MR_SHABL"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(u'\n'));
    EXPECT_EQ(Check(100, 2), 3);
    TXTable table;
    table.SetTableAlias("DOCS");
    table.Open();
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), {100}));
    try {
        CheckDocflowAction(&table, 1, true);
        ADD_FAILURE();
    } catch (const DocflowException& e) {
        // The reason stands between a fixed opening and the refusal, so only both ends of the text
        // are compared; the middle is the database's own wording.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось проверить маршрут документа:\n")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\nРедактирование документа запрещено")));
    }
    // Deleting needs no step query: the task found refuses with its own text.
    try {
        CheckDocflowAction(&table, 2, true);
        ADD_FAILURE();
    } catch (const DocflowException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Удалять документы, по которым запущен маршрут, запрещено"));
    }
    Db.Exec("DROP TABLE ORG_TASKS");
    // The code is the same 3 as for a document with a task; only the text of the exception tells
    // the two apart.
    EXPECT_EQ(Check(100, 2), 3);
    // The task query itself failing refuses the delete as well, saying why.
    try {
        CheckDocflowAction(&table, 2, true);
        ADD_FAILURE();
    } catch (const DocflowException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось проверить маршрут документа:\n")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\nУдаление документа запрещено")))
            << e.Message().toStdString();
    }
    Db.Exec("DROP TABLE SPR_DOK");
    // Document 101 passed as not routed in the other test; with its type unreadable that can no
    // longer be established, so the edit is refused.
    EXPECT_EQ(Check(101, 1), 4) << "even the type check";
}

}  // namespace
}  // namespace accounting
