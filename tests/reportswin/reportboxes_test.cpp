// Reports in combo boxes: each line holds its catalogue entry.
#include "reports/ReportManFixture.h"

#include "reports/XRInfo.h"
#include "reportswin/ReportBoxes.h"

#include <QComboBox>

namespace {

// Fills a combo box from the catalogue's two reports and checks that selecting by alias returns
// the matching item.
TEST_F(ReportManTest, ComboBoxesOfReportsSelectByExactAlias)
{
    ASSERT_NO_FATAL_FAILURE(MakeTableAndProgramTemplates());
    TXRItemList all;
    man.ListAllItems(all, false, true);
    ASSERT_EQ(all.size(), 2u);

    QComboBox combo;
    for (const auto& entry : all)
        AddComboReport(&combo, entry.Text, entry.Item);
    EXPECT_EQ(SelectReportInComboBox("P", &combo), all[1].Item);
    EXPECT_EQ(ComboBoxReportAlias(&combo), "P");
    EXPECT_EQ(SelectReportInComboBox("p", &combo), nullptr);  // exact alias only
    // A failed search also drops the earlier selection of "P", so the alias read afterwards is
    // empty.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(ComboBoxReportAlias(&combo), "");
}

}  // namespace
