// Reports in combo boxes: each line holds its catalogue entry.
#include "reports/ReportManFixture.h"

#include "reports/XRInfo.h"
#include "reportswin/ReportBoxes.h"

#include <QComboBox>

namespace {

TEST_F(ReportManTest, ComboBoxesOfReportsSelectByExactAlias)
{
    const QString file = MakeRepDat("r.dat", 50, {{"T", "таблица"}});
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        TXRInfo program;
        program.Alias = QStringLiteral("P");
        program.Caption = QStringLiteral("программный");
        program.SaveToBase(base, -1);  // source kind 2
        base.Close();
    }
    man.SetMainFile(file, 50);
    TXRItemList all;
    man.ListAllItems(all, false, true);
    ASSERT_EQ(all.size(), 2u);

    QComboBox combo;
    for (const auto& entry : all)
        AddComboReport(&combo, entry.Text, entry.Item);
    EXPECT_EQ(SelectReportInComboBox("P", &combo), all[1].Item);
    EXPECT_EQ(ComboBoxReportAlias(&combo), "P");
    EXPECT_EQ(SelectReportInComboBox("p", &combo), nullptr);  // exact alias only
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(ComboBoxReportAlias(&combo), "");
}

}  // namespace
