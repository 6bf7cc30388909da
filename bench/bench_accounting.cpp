// The accounting library's hot paths: the end of a period of 250 working
// days (five-day week) over a holiday calendar of 30 years, and 10,000
// "KURS_ON_DATE" evaluations against a rate table of 100,000 rows beside
// the same bound SELECT through the query component, one query a lookup.
#include "BenchMain.h"
#include "BenchTableDb.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/KQuery.h"
#include "documents/AccountingFunctions.h"
#include "documents/Calendar.h"
#include "documents/WorkingDays.h"
#include "evaluator/Evaluate.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Two questions are timed, each in two ways: where a period of working days ends, with the
// calendar passed in or read from the database, and what a currency's rate is on a date, by
// formula or by query. The runs that need the database share one TRateBench, which Rates() builds
// on first use, before the timed loops. CodeOf() and DateOf() turn a lookup number into a key, so
// the formula and the SELECT answer the same questions. The 100,000 rates give each of 50
// currencies 2,000 consecutive days, so every lookup has a row for its exact date.
constexpr int kRates = 100000;
constexpr int kLookups = 10000;
constexpr int kCurrencies = 50;

// Has to agree with the LPAD expression that fills KOD: 57 gives 57 % 50 = 7, hence "C07".
QString CodeOf(int i)
{
    return QStringLiteral("C%1").arg(i % kCurrencies, 2, 10, QLatin1Char('0'));
}

// Rows of a working calendar: each year's holidays and moved days, dated,
// and a few that recur every year, ordered by their date text.
std::vector<TKalDay> ThirtyYears()
{
    std::vector<TKalDay> rows;
    auto add = [&rows](const QString& dt, int kind) {
        TKalDay row;
        row.DT = dt;
        row.PR_PR = kind;
        rows.push_back(row);
    };
    for (const char* every : {"01.01", "07.01", "23.02", "08.03", "01.05", "09.05", "12.06", "04.11"})
        add(QString::fromLatin1(every), 3);
    // Eleven dated rows for each of 30 years and the eight yearly ones make 338. The test of the
    // first character picks out "31.12" alone, which gets kind 1; "03.01" begins with a zero and
    // gets 0.
    for (int year = 1995; year < 2025; ++year)
        for (const char* day : {"02.01", "03.01", "04.01", "05.01", "08.01", "24.02", "02.05", "10.05", "13.06",
                                "05.11", "31.12"})
            add(QString::fromLatin1(day) + u'.' + QString::number(year), day[0] == '3' ? 1 : 0);
    // Text order is not date order: the day leads, so "02.01.2024" stands before "03.01.1995".
    std::sort(rows.begin(), rows.end(), [](const TKalDay& a, const TKalDay& b) { return a.DT < b.DT; });
    return rows;
}

void BM_PeriodEnd250WorkingDays(benchmark::State& state)
{
    const std::vector<TKalDay> rows = ThirtyYears();
    // A Monday; 250 days of a five-day week are 50 weeks before any holiday is counted, so the
    // period runs into 2021, within the years the rows cover.
    const TNullDate start(EncodeDate(2020, 3, 2));
    for (auto _ : state) {
        const TNullDate end = PeriodEndDate(start, 250, 5, rows);
        benchmark::DoNotOptimize(end);
    }
    state.counters["rows"] = double(rows.size());
}

// The same end with the calendar read from "KALEND" on Firebird, as every
// call reads it.
void BM_PeriodEnd250WorkingDaysReadingCalendar(benchmark::State& state);

// Dir lives as long as the fixture, so the catalogue file stays on disk after it is loaded. The
// presenter answers a message box with IDOK, so that none waits for a user during a run.
struct TRateBench {
    TBenchTableDb Db{QStringLiteral("rates.fdb")};
    QTemporaryDir Dir;
    TMessageBoxPresenterScope Presenter{[](const TMessageBoxRequest&) { return IDOK; }};

    TRateBench()
    {
        Db.db->Execute(QStringLiteral("CREATE TABLE SPR_CURS (KOD VARCHAR(3) NOT NULL, DATA DATE NOT NULL, "
                                      "KURS DOUBLE PRECISION, PRIMARY KEY (KOD, DATA))"));
        TQuery fill;
        fill.DatabaseName = QStringLiteral("BENCH");
        fill.ParamCheck = false;
        // Integer division gives 50 successive rows the same day. Row 10,457 is currency 7, 10457
        // / 50 = 209 days after 1 January 2000, with the rate 30 + 10457 % 97 = 108.
        fill.SetSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO SPR_CURS VALUES ('C' || LPAD(MOD(:I, %2), 2, '0'), "
                                   "DATEADD(DAY, :I / %2, DATE '2000-01-01'), 30 + MOD(:I, 97)); I = I + 1; "
                                   "END END")
                        .arg(kRates)
                        .arg(kCurrencies));
        fill.ExecSQL();
        Db.db->Execute(QStringLiteral("CREATE TABLE KALEND (DT VARCHAR(10), PR_PR INTEGER, DATE_N DATE, DATE_K DATE)"));
        {
            TQuery insert;
            insert.DatabaseName = QStringLiteral("BENCH");
            insert.SetSQL(QStringLiteral("INSERT INTO KALEND (DT, PR_PR) VALUES (:dt, :pr)"));
            for (const TKalDay& day : ThirtyYears()) {
                insert.ParamByName(QStringLiteral("dt"))->SetTyped(ftString, day.DT);
                insert.ParamByName(QStringLiteral("pr"))->SetTyped(ftInteger, day.PR_PR);
                insert.ExecSQL();
            }
        }
        TTblInfo kalend;
        kalend.Alias = kalend.TableName = QStringLiteral("KALEND");
        kalend.DbAlias = QStringLiteral("BENCH");
        kalend.ServerType = 4;
        // The type numbers follow the columns created above: 1 for the VARCHAR, 4 for the INTEGER,
        // 2 for the DATEs. Only the text has a length, the 10 of VARCHAR(10).
        for (const auto& [name, type] :
             {std::pair{"DT", 1}, std::pair{"PR_PR", 4}, std::pair{"DATE_N", 2}, std::pair{"DATE_K", 2}}) {
            TTblField* f = kalend.Fields.Add();
            f->Alias = f->FieldName = QLatin1String(name);
            f->FieldType = quint8(type);
            f->Length = type == 1 ? 10 : 0;
        }
        TTblInfo rates;
        rates.Alias = rates.TableName = QStringLiteral("SPR_CURS");
        rates.DbAlias = QStringLiteral("BENCH");
        rates.ServerType = 4;
        for (const auto& [name, type] : {std::pair{"KOD", 1}, std::pair{"DATA", 2}, std::pair{"KURS", 0}}) {
            TTblField* f = rates.Fields.Add();
            f->Alias = f->FieldName = QLatin1String(name);
            f->FieldType = quint8(type);
            f->Length = type == 1 ? 3 : 0;
        }
        const QString dat = Dir.filePath(QStringLiteral("tblman.dat"));
        TConfigBase base;
        base.Create(dat, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        rates.WriteParts(base, -1, false);
        kalend.WriteParts(base, -1, false);
        // Both table descriptions are written and the file closed before the table manager is
        // pointed at it and loads the catalogue.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterAccountingFunctions();
    }
};

TRateBench& Rates()
{
    static TRateBench bench;
    return bench;
}

// Dates within the table's span (2000 to about 2005), one a lookup.
TNullDate DateOf(int i)
{
    // 37 and 1,900 share no factor, so 1,900 successive lookups fall on different days before the
    // cycle repeats. For i = 57, 57 * 37 = 2109 leaves 209, which is 28 July 2000.
    return TNullDate(EncodeDate(2000, 1, 1)) + (i * 37) % 1900;
}

void BM_KursOnDateFormula(benchmark::State& state)
{
    Rates();
    auto* scope = new TEvIdsBF(QString(), QStringLiteral("ARGS"));
    auto* code = new TEvIdConst(QStringLiteral("cod"), QString(), QString(), QString());
    auto* date = new TEvIdConst(QStringLiteral("dat"), QString(), TNullDate(), QString());
    scope->AddId(code);
    scope->AddId(date);
    // Made once, outside the timed loop; a lookup then changes only the two values, through the
    // pointers kept above.
    TEvaluate ev(QStringLiteral("KURS_ON_DATE(cod, dat)"), TEvaluate::efKeepProgram, false);
    ev.AddIds(scope, true, true);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            code->SetValue(Number_Value(CodeOf(i)));
            date->SetValue(Number_Value(DateOf(i)));
            if (ev.EvaluateSelf().Code != 0) {
                state.SkipWithError("no rate");
                // SkipWithError does not leave a range-for over the state by itself, hence the
                // return.
                return;
            }
            sum += ev.GetResult().AsFloat();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_KursBoundSelect(benchmark::State& state)
{
    Rates();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            // A new object for each lookup puts setting the SQL, binding and opening into the
            // measured time. The descending order brings the latest rate on or before the date
            // first, and only that row is read.
            TKQuery query;
            query.DatabaseName = QStringLiteral("BENCH");
            query.SetSQL(QStringLiteral("SELECT KURS FROM SPR_CURS\nWHERE KOD=:kod\n AND DATA<=:dat\nORDER BY DATA DESC"));
            query.ParamByName(QStringLiteral("kod"))->SetTyped(ftString, CodeOf(i));
            query.ParamByName(QStringLiteral("dat"))->SetTyped(ftDateTime, DateTimeToQDateTime(DateOf(i).AsDateTime()));
            query.Open();
            if (query.IsEmpty()) {
                state.SkipWithError("no rate");
                return;
            }
            sum += query.Fields(0)->AsFloat();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts lookups, not passes, so items per second compare directly with the formula's.
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_PeriodEnd250WorkingDaysReadingCalendar(benchmark::State& state)
{
    Rates();
    const TNullDate start(EncodeDate(2020, 3, 2));
    // Compared once before timing: if the calendar read from KALEND gives another end than the
    // same rows passed in, the run is reported as an error.
    if (PeriodEndDate(start, 250, 5) != PeriodEndDate(start, 250, 5, ThirtyYears())) {
        state.SkipWithError("calendar not read");
        return;
    }
    for (auto _ : state) {
        const TNullDate end = PeriodEndDate(start, 250, 5);
        benchmark::DoNotOptimize(end);
    }
}

BENCHMARK(BM_PeriodEnd250WorkingDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodEnd250WorkingDaysReadingCalendar)->Unit(benchmark::kMillisecond);
// Two fixed passes make 20,000 timed lookups, where the library would otherwise choose the number
// of passes itself.
BENCHMARK(BM_KursOnDateFormula)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KursBoundSelect)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
