/*
 * Does the page arithmetic of a printout without drawing anything: sheet indexes, the page-number
 * text, layouts packed per sheet, band positions and the check of a print range. The functions
 * share no state; callers pass in counted pages, fragments and heights.
 */
#include "reports/XRPrintPlan.h"

#include <algorithm>

// With titleSeparated 1 and 3 fragments, page 1 gives 0 whatever the fragment, page 2 fragment 1
// gives 1, and page 3 fragment 2 gives (2 - 1) * 3 + 2 + 1 - 1 = 5.
int32_t XRPageToIndex(int32_t page, int32_t fragment, int32_t titleSeparated, int32_t fragments)
{
    if (titleSeparated > 0 && page <= titleSeparated)
        return page - 1;
    const int32_t body = page - titleSeparated;
    return (body - 1) * fragments + fragment + titleSeparated - 1;
}

QString XRPageNumberText(int32_t page, int32_t fragment, int32_t pages, int32_t fragments)
{
    if (fragments <= 1)
        return QStringLiteral("стр. %1 / %2").arg(page).arg(pages);
    return QStringLiteral("стр. %1-%2 / (%3-%4)").arg(page).arg(fragment).arg(pages).arg(fragments);
}

void TXRPageLayouts::Set(int32_t index, int32_t rows, int32_t columns)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_items.size())
        m_items.resize(size_t(index) + 1, 0);
    // A page holds far fewer than 65,536 rows or columns; the fields are kept apart all the same.
    m_items[size_t(index)] = uint32_t(std::clamp(rows, 0, 0xFFFF)) << 16 | uint32_t(std::clamp(columns, 0, 0xFFFF));
}

TXRSheetPlacement PlaceSheetBands(const TXRBandHeights& bands, TXROptions options, int32_t numberHeight,
                                  int32_t gap, int32_t pageHeight, const TXRSheetPosition& sheet)
{
    TXRSheetPlacement place;
    int32_t y = 0;
    if (numberHeight > 0) {
        place.PageNumberTop = 0;
        y += numberHeight + gap;
    }
    // On the title's sheet the option suppresses the page header, and the title takes its place at
    // y.
    if (bands.PageHeader > 0 && !(sheet.TitleHere && (options & XROption(xoTitleBeforeHeader)))) {
        place.PageHeaderTop = y;
        y += bands.PageHeader + gap;
    }
    if (sheet.TitleHere)
        place.TitleTop = y;
    if (sheet.FooterHere)
        place.ReportFooterTop = sheet.Used + gap;
    if (bands.PageFooter > 0 && (sheet.Page < sheet.Pages || !(options & XROption(xoPageFooterNoLastPage))))
        place.PageFooterTop = (options & XROption(xoPageFooterBandAfterText)) ? sheet.Used + gap : pageHeight + gap;
    return place;
}

bool TXRPrintRange::Clamp(int32_t pages, int32_t fragments)
{
    // A count of 0 is treated as 1, so the limits never drop below 1.
    const auto force = [](int32_t& value, int32_t count) { value = std::min(std::max(value, 1), std::max(count, 1)); };
    force(PageFrom, pages);
    force(PageTo, pages);
    force(FragmentFrom, fragments);
    force(FragmentTo, fragments);
    // Compares positions in printing order: with 4 fragments, 2-3 to 3-1 gives 4 + 1 - 3 = 2 and
    // passes, while 2-3 to 2-1 gives -2 and fails.
    return int64_t(PageTo - PageFrom) * fragments + FragmentTo - FragmentFrom >= 0;
}
