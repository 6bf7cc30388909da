// Numbering counters on a real embedded Firebird: the first loading that
// copies the type's state, the period and branch rows, the column width,
// writes that keep their row, the date of a new document.
#include "NumberingFixture.h"

#include "common/SysUtils.h"

namespace {

// Checks how numbering counters are loaded from and saved to SPR_DOK_NUM rows, and how a period
// and a new document's date follow from them. Tests build a type with MonthlyType, seed rows where
// needed, load or save a counter, and inspect the TReeInfo and the text from CounterRows:
// template, position, date and branch. The TReeInfo carries state between calls: a save updates
// the row named by CounterId, or inserts one and stores its ID there. For an inserted row
// CounterBranch gives the branch, with 0 written as an asterisk.
TEST_F(NumberingDb, FirstLoadingCopiesTheTypeState)
{
    struct TCase {
        const char* Name;
        TNullDate Date;
        bool Taken;
    };
    // Both dates leave the same copied row behind. The difference is whether it is taken: 2 April
    // lies outside the March period of the type's date, so CounterId stays 0 although the row now
    // exists.
    const TCase cases[] = {{"date in the type's month", NumDay(2021, 3, 25), true},
                           {"date in the next month", NumDay(2021, 4, 2), false}};
    int tip = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own type, 11 and then 12; with a shared type the second loading would
        // find the row made by the first.
        TReeInfo info = MonthlyType(++tip, QStringLiteral("000017"), NumDay(2021, 3, 10));
        LoadNumberingCounter(info, c.Date);
        EXPECT_EQ(CounterRows(tip), QStringList{QStringLiteral("000017|1|10.03.2021|*")});
        EXPECT_EQ(info.CounterId != 0, c.Taken);
        EXPECT_EQ(info.MaxNumberLength, 20);
        EXPECT_EQ(info.N_START, QStringLiteral("000017"));
        EXPECT_TRUE(info.LatestCounterDate == NumDay(2021, 3, 10));
    }
}

TEST_F(NumberingDb, MonthRowsAndTheFirstDaysOfTheNextMonths)
{
    const int march = AddCounterRow(7, QStringLiteral("000030"), 1, QStringLiteral("2021-03-20"), QStringLiteral("М"),
                                    QStringLiteral("*"));
    const int april = AddCounterRow(7, QStringLiteral("000004"), 1, QStringLiteral("2021-04-05"), QStringLiteral("М"),
                                    QStringLiteral("*"));
    struct TCase {
        const char* Name;
        TNullDate Date;
        int Id;
        const char* Start;
    };
    // A row serves its whole calendar month, even days before its own date: 1 April finds the row
    // of 5 April. Where no row fits, CounterId is 0 and the type's own template SPR stays.
    const TCase cases[] = {
        {"1 April", NumDay(2021, 4, 1), april, "000004"},  {"late April", NumDay(2021, 4, 30), april, "000004"},
        {"March", NumDay(2021, 3, 2), march, "000030"},     {"1 May", NumDay(2021, 5, 1), 0, "SPR"},
        {"February", NumDay(2021, 2, 28), 0, "SPR"},        {"no date: the newest", TNullDate(), april, "000004"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReeInfo info = MonthlyType(7, QStringLiteral("SPR"), NumDay(2021, 1, 1));
        LoadNumberingCounter(info, c.Date);
        EXPECT_EQ(info.CounterId, c.Id);
        EXPECT_EQ(info.N_START, QString::fromUtf8(c.Start));
        EXPECT_EQ(info.CounterBranch, 0);
    }
    // With April's row gone, 1 April must not fall back to the row of 20 March.
    Db.Exec(QStringLiteral("DELETE FROM SPR_DOK_NUM WHERE ID = %1").arg(april));
    TReeInfo info = MonthlyType(7, QStringLiteral("SPR"), NumDay(2021, 1, 1));
    LoadNumberingCounter(info, NumDay(2021, 4, 1));
    EXPECT_EQ(info.CounterId, 0) << "the end of March's period lies outside";
}

TEST_F(NumberingDb, BranchRows)
{
    OwnBranch = 3;
    const int shared = AddCounterRow(5, QStringLiteral("100"), 1, QStringLiteral("2021-03-10"), QStringLiteral("М"),
                                     QStringLiteral("*"));
    AddCounterRow(5, QStringLiteral("900"), 1, QStringLiteral("2021-03-20"), QStringLiteral("М"), QStringLiteral("5"));
    TReeInfo info = MonthlyType(5, QStringLiteral("1"), NumDay(2021, 1, 1));
    // Branch 5's row is newer, 20 March against 10 March, yet it is passed over because the own
    // branch is 3. The shared row supplies the template, while CounterBranch becomes 3.
    LoadNumberingCounter(info, NumDay(2021, 3, 25));
    EXPECT_EQ(info.CounterId, shared);
    EXPECT_EQ(info.CounterBranch, 3) << "another branch keeps its own counter this month";
    EXPECT_EQ(info.N_START, QStringLiteral("100"));
    info.N_START = QStringLiteral("101");
    // CounterId names the shared row, so the save updates that row and its branch stays an
    // asterisk despite CounterBranch being 3.
    EXPECT_TRUE(SaveNumberingCounter(info, NumDay(2021, 3, 25)));
    EXPECT_EQ(CounterRows(5), (QStringList{QStringLiteral("101|1|25.03.2021|*"), QStringLiteral("900|1|20.03.2021|5")}));

    // The shared row is now the later one: it is taken first.
    TReeInfo again = MonthlyType(5, QStringLiteral("1"), NumDay(2021, 1, 1));
    LoadNumberingCounter(again, NumDay(2021, 3, 26));
    EXPECT_EQ(again.CounterId, shared);
    EXPECT_EQ(again.CounterBranch, 0);

    // The own branch's row is taken and marks the numbering as per branch.
    AddCounterRow(5, QStringLiteral("300"), 1, QStringLiteral("2021-03-28"), QStringLiteral("М"), QStringLiteral("3"));
    TReeInfo own = MonthlyType(5, QStringLiteral("1"), NumDay(2021, 1, 1));
    LoadNumberingCounter(own, NumDay(2021, 3, 29));
    EXPECT_EQ(own.N_START, QStringLiteral("300"));
    EXPECT_EQ(own.CounterBranch, 3);
}

TEST_F(NumberingDb, SecondWriteUpdatesTheInsertedRow)
{
    TReeInfo info = MonthlyType(9, QStringLiteral("A-1"), NumDay(2021, 3, 1));
    info.N_POS = 3;
    info.MaxNumberLength = 20;
    info.N_START = QStringLiteral("A-2");
    // The first save inserts a row and puts its ID into info. The second relies on that ID;
    // without it a second row would appear and CounterRows would return two entries.
    ASSERT_TRUE(SaveNumberingCounter(info, NumDay(2021, 3, 2)));
    EXPECT_NE(info.CounterId, 0);
    info.N_START = QStringLiteral("A-3");
    ASSERT_TRUE(SaveNumberingCounter(info, NumDay(2021, 3, 3)));
    EXPECT_EQ(CounterRows(9), QStringList{QStringLiteral("A-3|3|03.03.2021|*")});
}

TEST_F(NumberingDb, BranchWriteInsertsTheBranchRow)
{
    TReeInfo info = MonthlyType(8, QStringLiteral("7"), NumDay(2021, 3, 1));
    info.CounterBranch = 4;
    ASSERT_TRUE(SaveNumberingCounter(info, NumDay(2021, 3, 2)));
    EXPECT_EQ(CounterRows(8), QStringList{QStringLiteral("7|1|02.03.2021|4")});
}

TEST_F(NumberingDb, WriteErrorIsShownAndGivesFalse)
{
    // The template has 23 characters and the column takes 20, so the insert fails, one message is
    // shown and no row remains.
    TReeInfo info = MonthlyType(8, QStringLiteral("12345678901234567890XYZ"), NumDay(2021, 3, 1));
    EXPECT_FALSE(SaveNumberingCounter(info, NumDay(2021, 3, 2)));
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(CounterRows(8).isEmpty());
}

TEST_F(NumberingDb, NewDocumentDate)
{
    AddCounterRow(3, QStringLiteral("5"), 1, QStringLiteral("2021-04-05"), QStringLiteral("М"), QStringLiteral("*"));
    TNullDate today;
    today.SetToday();
    struct TCase {
        const char* NewDate;
        TNullDate Expected;
    };
    // With NEWDATE "1" the date comes from the counter row, 5 April; with "0" it is the current
    // day. The type itself carries no date here.
    for (const TCase& c : {TCase{"1", NumDay(2021, 4, 5)}, TCase{"0", today}}) {
        SCOPED_TRACE(c.NewDate);
        TReeInfo info = MonthlyType(3, QStringLiteral("1"), TNullDate());
        info.NEWDATE = QString::fromUtf8(c.NewDate);
        EXPECT_TRUE(GetNewDocDate(info) == c.Expected);
    }
}

TEST_F(NumberingDb, InNumberingPeriod)
{
    // The whole month counts, so 1 March is inside although the type's date is 10 March. A null
    // date is outside a monthly period.
    TReeInfo info = MonthlyType(3, QStringLiteral("1"), NumDay(2021, 3, 10));
    EXPECT_TRUE(IsInNumberingPeriod(info, NumDay(2021, 3, 1)));
    EXPECT_FALSE(IsInNumberingPeriod(info, NumDay(2021, 4, 1)));
    EXPECT_FALSE(IsInNumberingPeriod(info, TNullDate()));
    // Under this period kind a date nine years later still belongs to the numbering.
    info.N_TIME = QStringLiteral("в");
    EXPECT_TRUE(IsInNumberingPeriod(info, NumDay(2030, 1, 1)));
}

class NarrowCounter : public NumberingDb {
protected:
    // Makes the template column 10 characters wide, where the other tests see 20.
    NarrowCounter() : NumberingDb(10) {}
};

TEST_F(NarrowCounter, WidthCutsTheTemplate)
{
    // Twelve characters are cut to the column's ten from the right, so the closing digits 12 are
    // lost.
    TReeInfo info = MonthlyType(4, QStringLiteral("ABCDEFGH0012"), TNullDate());
    LoadNumberingCounter(info, NumDay(2021, 3, 1));
    EXPECT_EQ(info.MaxNumberLength, 10);
    EXPECT_EQ(info.N_START, QStringLiteral("ABCDEFGH00"));
}

}  // namespace
