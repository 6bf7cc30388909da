// The printout's plain arithmetic: page indexes, page-number texts, the
// layouts counting keeps, where the bands of a sheet go, and the range a
// user asks to print.
#include "../QtPrinters.h"
#include "reports/XRPrintPlan.h"

#include <gtest/gtest.h>

namespace {

TEST(XRPrintPlan, PageToIndex)
{
    struct Case {
        int Page, Fragment, Separated, Fragments, Index;
    } const cases[] = {
        {1, 1, 0, 1, 0}, {4, 1, 0, 1, 3},
        // Three fragments: pages 1 and 2 are indexes 0 to 5.
        {1, 1, 0, 3, 0}, {1, 3, 0, 3, 2}, {2, 1, 0, 3, 3}, {2, 3, 0, 3, 5},
        // The title on a page of its own is index 0, whatever the fragment.
        {1, 1, 1, 1, 0}, {1, 2, 1, 3, 0}, {2, 1, 1, 1, 1}, {2, 1, 1, 3, 1}, {3, 2, 1, 3, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XRPageToIndex(c.Page, c.Fragment, c.Separated, c.Fragments), c.Index)
            << c.Page << "-" << c.Fragment << " separated " << c.Separated << " of " << c.Fragments;
}

TEST(XRPrintPlan, PageNumberTexts)
{
    EXPECT_EQ(XRPageNumberText(2, 1, 4, 1), QStringLiteral("стр. 2 / 4"));
    EXPECT_EQ(XRPageNumberText(1, 1, 1, 0), QStringLiteral("стр. 1 / 1"));
    EXPECT_EQ(XRPageNumberText(2, 3, 4, 3), QStringLiteral("стр. 2-3 / (4-3)"));
}

TEST(XRPrintPlan, PageLayoutsKeepRowsAndColumnsApart)
{
    TXRPageLayouts layouts;
    layouts.Set(2, 57, 9);
    EXPECT_EQ(layouts.Count(), 3);
    EXPECT_EQ(layouts.Rows(0), 0);  // grown with empty entries
    EXPECT_EQ(layouts.Rows(2), 57);
    EXPECT_EQ(layouts.Columns(2), 9);
    layouts.Set(1, 70000, -4);  // out of the fields' range: kept in them
    EXPECT_EQ(layouts.Rows(1), 0xFFFF);
    EXPECT_EQ(layouts.Columns(1), 0);
    EXPECT_EQ(layouts.Rows(7), 0);
    EXPECT_FALSE(layouts.Has(-1));
    layouts.Clear();
    EXPECT_EQ(layouts.Count(), 0);
}

TEST(XRPrintPlan, SheetBands)
{
    const TXRBandHeights bands{100, 50, 30, 20};
    const int gap = 10;
    const int number = 15;
    const int pageHeight = 1000;
    struct Case {
        const char* What;
        TXROptions Options;
        TXRSheetPosition Sheet;
        TXRSheetPlacement Expected;
    } const cases[] = {
        {"page 1 with the title under the header", 0, {1, 3, true, false, 400},
         {0, 25, 65, -1, 1010}},
        {"title before the header takes its place", XROption(xoTitleBeforeHeader), {1, 3, true, false, 400},
         {0, -1, 25, -1, 1010}},
        {"a middle page", 0, {2, 3, false, false, 900}, {0, 25, -1, -1, 1010}},
        {"the last page with the footer, no page footer there",
         XROption(xoPageFooterNoLastPage), {3, 3, false, true, 300}, {0, 25, -1, 310, -1}},
        {"the page footer right below the text", XROption(xoPageFooterBandAfterText), {2, 3, false, false, 300},
         {0, 25, -1, -1, 310}},
    };
    for (const Case& c : cases) {
        const TXRSheetPlacement p = PlaceSheetBands(bands, c.Options, number, gap, pageHeight, c.Sheet);
        EXPECT_EQ(p.PageNumberTop, c.Expected.PageNumberTop) << c.What;
        EXPECT_EQ(p.PageHeaderTop, c.Expected.PageHeaderTop) << c.What;
        EXPECT_EQ(p.TitleTop, c.Expected.TitleTop) << c.What;
        EXPECT_EQ(p.ReportFooterTop, c.Expected.ReportFooterTop) << c.What;
        EXPECT_EQ(p.PageFooterTop, c.Expected.PageFooterTop) << c.What;
    }
    // No page-number line: the header stands at the top.
    const TXRSheetPlacement p = PlaceSheetBands(bands, 0, 0, gap, pageHeight, {2, 3, false, false, 500});
    EXPECT_EQ(p.PageNumberTop, -1);
    EXPECT_EQ(p.PageHeaderTop, 0);
}

TEST(XRPrintPlan, RangeIsForcedIntoTheCountsAndMustRunForward)
{
    struct Case {
        TXRPrintRange Typed;
        int Pages, Fragments;
        bool Accepted;
        TXRPrintRange Forced;
    } const cases[] = {
        {{0, 1, 4, 1}, 4, 1, true, {1, 1, 4, 1}},     // 0 typed in "from" prints from 1
        {{2, 1, 9, 1}, 4, 1, true, {2, 1, 4, 1}},     // above the count
        {{2, 1, 1, 3}, 4, 3, false, {2, 1, 1, 3}},    // backwards across fragments
        {{1, 3, 2, 1}, 4, 3, true, {1, 3, 2, 1}},     // forwards across a page
        {{1, 5, 1, 7}, 1, 1, true, {1, 1, 1, 1}},     // one page, one fragment
        {{3, 1, 3, 1}, 0, 0, true, {1, 1, 1, 1}},     // nothing counted
    };
    for (const Case& c : cases) {
        TXRPrintRange r = c.Typed;
        EXPECT_EQ(r.Clamp(c.Pages, c.Fragments), c.Accepted) << c.Typed.PageFrom << "-" << c.Typed.FragmentFrom;
        EXPECT_EQ(r.PageFrom, c.Forced.PageFrom);
        EXPECT_EQ(r.FragmentFrom, c.Forced.FragmentFrom);
        EXPECT_EQ(r.PageTo, c.Forced.PageTo);
        EXPECT_EQ(r.FragmentTo, c.Forced.FragmentTo);
    }
}

}  // namespace
