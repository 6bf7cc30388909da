// A report built on Firebird shown in the browse window offscreen: its
// heading tree over the columns, column numbers, total lines spanning
// columns, wrapped cells, the switches of headings and numbers, scrolling
// and the text search.
#include "../commonwin/WindowTestUtils.h"
#include "../reports/ReportBuildFixture.h"
#include "Screenshots.h"

#include "reports/XRView.h"
#include "reportswin/XRBrowse.h"
#include "reportswin/XRPrintWindows.h"
#include "reportswin/XRViewWindow.h"

#include <QApplication>
#include <QScrollBar>

namespace {

class XRBrowseTest : public ReportBuildFixture {
protected:
    // GRP (fixed), N, and "Продажи" over AMOUNT and NAME (NAME, under a
    // one-letter heading, wraps in 3 characters); a footer per group summing AMOUNT under "Итого",
    // the grand total below.
    static void Template(TXRInfo& info, const std::function<void(TXRInfo&)>& setUp = {})
    {
        info.Alias = QStringLiteral("SALES_VIEW");
        info.SourceKind = 0;
        info.TableAlias = QStringLiteral("SALES");
        info.SortFields = QStringLiteral("N");
        TXRHeaderItem* root = info.HeaderRoot();
        const auto leaf = [](TXRHeaderItem* parent, const char* field, const char* caption) {
            TXRHeaderItem* item = parent->AddSubItem();
            item->Name = QString::fromUtf8(field);
            item->Caption = QString::fromUtf8(caption);
            item->GetColumn()->FieldName = item->Name;
            return item;
        };
        leaf(root, "GRP", "Группа")->Fixed = true;
        leaf(root, "N", "Номер")->GetColumn()->Width = 6;
        TXRHeaderItem* sales = root->AddSubItem();
        sales->Name = QStringLiteral("SALES");
        sales->Caption = QStringLiteral("Продажи");
        leaf(sales, "AMOUNT", "Сумма")->GetColumn()->SumKind = 0;
        leaf(sales, "NAME", "Т")->GetColumn()->Width = 3;
        info.Columns.GetItem(2)->Width = 12;
        TXRTotalLine& line = GroupOnGrp(info);
        TXRTotalItem* caption = line.AddItem(info.Columns.GetItem(0), info.Columns.GetItem(1));
        caption->Identifier = QStringLiteral("TITEM2");
        caption->Source = 1;
        caption->Method = 1;
        caption->Expression = QStringLiteral("'Итого'");
        caption->Name = QStringLiteral("#TBV");
        line.SortByColumns();
        if (setUp)
            setUp(info);
    }

    void Show(TXRBrowse& browse, TBrowseView& view, int width = 640, int height = 360)
    {
        browse.BrowseEngine().Flags &= ~efFitFirstResize;  // the view window sizes itself
        view.resize(width, height);
        view.show();
        QApplication::processEvents();
        (void)browse;
    }

    // The visible texts of the rows in the window, data cells joined by "|".
    static QStringList RowTexts(TXRBrowse& b)
    {
        QStringList rows;
        TBrowseEngine& e = b.BrowseEngine();
        for (int r = 0; r < e.RowCount(); ++r) {
            const TRowSlot& slot = e.Rows[size_t(r)];
            QStringList cells;
            for (const auto& cell : slot.Layout->Cells)
                cells << ReadCellContent(e.CellContent(r, *cell), cell->ContentSize).Text.replace('\n', '/');
            rows << cells.join('|');
        }
        return rows;
    }

    TXRInfo info;
    TXReport report;
    void BuildReport(const std::function<void(TXRInfo&)>& setUp = {})
    {
        Template(info, setUp);
        report.SetTemplate(info);
        report.OutputFormat = 0;
        const bool built = Build(report);
        for (const TBox& box : boxes)
            ADD_FAILURE() << box.Text.toStdString();
        ASSERT_TRUE(built);
    }
};

TEST_F(XRBrowseTest, HeadingNumbersWrappedCellsAndTotalLines)
{
    BuildReport();
    TXRBrowse browse(report);
    TBrowseView view(browse);
    Show(browse, view);
    TBrowseEngine& e = browse.BrowseEngine();
    ASSERT_EQ(e.ColumnCount, 4);
    EXPECT_EQ(e.RepeatedColumns.size(), 1u);  // the fixed column
    EXPECT_EQ(e.Layouts.size(), 1u + browse.Report().TotalLineIndex().size());
    EXPECT_GT(e.HeaderHeight, 0);
    EXPECT_GT(e.NumbersHeight, 0);
    // Column widths follow the laid-out heading cells.
    TBrowseCellInfo info;
    TXRColumn* amount = browse.Report().Columns().GetItem(2);
    info.UserData = reinterpret_cast<const uint8_t*>(&amount);
    info.UserDataSize = int(sizeof(void*));
    EXPECT_EQ(browse.GetColumnWidth(info), amount->GetPrintWidth() - 2 * e.HPadding);
    const QStringList rows = RowTexts(browse);
    ASSERT_GE(rows.size(), 8);
    EXPECT_EQ(rows[0].section('|', 0, 2), QStringLiteral("A|1|10"));
    EXPECT_EQ(rows[2], QStringLiteral("Итого|30|"));  // GRP..N in one cell
    EXPECT_EQ(rows[3].section('|', 0, 2), QStringLiteral("B|3|30"));
    // NAME is 3 characters wide: a longer word is cut where it passes the
    // cell, and its row grows by the lines.
    EXPECT_TRUE(rows[0].section('|', 3).contains('/')) << rows.join("\n").toStdString();
    EXPECT_EQ(rows[0].section('|', 3).remove('/'), QStringLiteral("один"));
    EXPECT_GT(e.Rows[0].Height, e.Rows[2].Height + 5);
    // The item's name "#TBV" gives its cell thick rules above and below and side rules.
    const TBrowseColumn& itogo = *e.Rows[2].Layout->Cells[0];
    const TCellContent content = ReadCellContent(e.CellContent(2, itogo), itogo.ContentSize);
    for (int flag : {cfThickTop, cfThickBottom, cfSideRules, cfFormatGiven})
        EXPECT_TRUE(HasCellFlag(content.Flags, flag)) << flag;
    EXPECT_FALSE(HasCellFlag(content.Flags, cfThinTop));
    EXPECT_TRUE(boxes.empty());
    SaveScreenshot(&view, QStringLiteral("report-view"));
    browse.SetFocused(true);
    view.viewport()->update();
    SaveScreenshot(&view, QStringLiteral("report-view-focused"));

    // Scrolled right: the fixed column stays at the left with its heading.
    view.resize(200, 360);
    QApplication::processEvents();
    browse.HScroll(1, 0);
    browse.HScroll(1, 0);
    QApplication::processEvents();
    EXPECT_GT(e.FirstColumn, 0);
    SaveScreenshot(&view, QStringLiteral("report-view-scrolled-right"));
    browse.HScroll(6, 0);  // back to the first column
    EXPECT_TRUE(browse.KeyDown(Qt::Key_End, Qt::ControlModifier));
    QApplication::processEvents();
    EXPECT_TRUE(RowTexts(browse).last().contains(QStringLiteral("150")));
    SaveScreenshot(&view, QStringLiteral("report-view-end"));
}

TEST_F(XRBrowseTest, HiddenColumnsAndTotalItemSpans)
{
    BuildReport([](TXRInfo& i) {
        i.Columns.GetItem(0)->HeaderItem->Hidden = true;  // GRP
        // An item over the hidden column only.
        TXRTotalLine& line = *i.Groups.GetItem(0)->Lines.front();
        TXRTotalItem* hidden = line.AddItem(i.Columns.GetItem(0), nullptr);
        hidden->Identifier = QStringLiteral("TITEM3");
        hidden->Source = 1;
        hidden->Method = 1;
        hidden->Expression = QStringLiteral("'скрыто'");
        line.SortByColumns();
    });
    TXRBrowse browse(report);
    TBrowseView view(browse);
    Show(browse, view);
    TBrowseEngine& e = browse.BrowseEngine();
    ASSERT_EQ(e.ColumnCount, 3);
    const TXRTotalLine* line = browse.Report().TotalLineIndex().front();
    ASSERT_NE(line->ViewLayout, nullptr);
    QStringList cells;
    for (const auto& cell : line->ViewLayout->Cells)
        cells << QStringLiteral("%1-%2").arg(cell->FirstColumn).arg(cell->LastColumn);
    // "Итого" starts at N, the first visible column; the hidden-only item is left out.
    EXPECT_EQ(cells, (QStringList{"0-0", "1-1", "2-2"}));
    EXPECT_EQ(RowTexts(browse)[2], QStringLiteral("Итого|30|"));
    SaveScreenshot(&view, QStringLiteral("report-view-hidden-column"));
}

TEST_F(XRBrowseTest, HeadingsOffTurnNumbersOn)
{
    BuildReport();
    TXRBrowse browse(report);
    TBrowseView view(browse);
    Show(browse, view);
    TPrtInfo& settings = browse.Report().GetPrtInfo();
    const int withHeading = browse.BrowseEngine().HeaderHeight;
    browse.SetShowNumbers(false);
    EXPECT_FALSE(browse.GetShowNumbers());
    EXPECT_EQ(settings.HeadingMode, 0);
    EXPECT_EQ(browse.BrowseEngine().NumbersHeight, 0);
    browse.SetShowHeadings(false);
    EXPECT_TRUE(browse.GetShowNumbers());
    EXPECT_EQ(settings.HeadingMode, 1);
    EXPECT_EQ(browse.BrowseEngine().HeaderHeight, 0);
    EXPECT_GT(browse.BrowseEngine().NumbersHeight, 0);
    browse.SetShowNumbers(false);  // not while the headings are off
    EXPECT_TRUE(browse.GetShowNumbers());
    SaveScreenshot(&view, QStringLiteral("report-view-numbers-only"));
    settings.HeadingMode = 2;
    browse.SetShowHeadings(true);
    EXPECT_EQ(settings.HeadingMode, 2);  // kept while numbers show
    EXPECT_EQ(browse.BrowseEngine().HeaderHeight, withHeading);
}

TEST_F(XRBrowseTest, FindFromTheStartTheCursorAndInTotalLines)
{
    BuildReport();
    TXRBrowse browse(report);
    TBrowseView view(browse);
    Show(browse, view);
    QString asked;
    QString answer;
    bool whole = true;
    bool ok = true;
    THookScope<IReportFindRequest> request([&](QWidget*, QString& text, bool& wholeReport) {
        asked = text;
        text = answer;
        wholeReport = whole;
        return ok;
    });
    const auto current = [&] {
        TXReport& r = browse.Report();
        r.ReadRecord();
        return r.RecordIndex();
    };
    // From the start of the report.
    answer = QStringLiteral("т р и");
    EXPECT_TRUE(browse.Find(&view, true));
    EXPECT_EQ(current(), 3);  // A, A, total, B|3|три
    EXPECT_EQ(browse.GetCurrentColumn(), 3);
    // From the cursor: the next one.
    EXPECT_TRUE(browse.Find(&view, false));
    EXPECT_EQ(current(), 4);
    // Find-next past the last: the second box, the cursor stays.
    EXPECT_FALSE(browse.Find(&view, false));
    EXPECT_EQ(current(), 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Больше нет позиций с текстом:\n\"т р и\""));
    // In a total line: the group's sum 70, from the start.
    answer = QStringLiteral("70");
    EXPECT_TRUE(browse.Find(&view, true));
    EXPECT_EQ(asked, QStringLiteral("т р и"));
    EXPECT_EQ(current(), 5);
    EXPECT_EQ(browse.GetCurrentColumn(), 2);
    // Not found from the dialog: the first box.
    answer = QStringLiteral("семь");
    EXPECT_FALSE(browse.Find(&view, true));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Текст \"семь\"\nНЕ НАЙДЕН"));
    // Blanks only: nothing searched, no box.
    answer = QStringLiteral("   ");
    EXPECT_FALSE(browse.Find(&view, true));
    EXPECT_EQ(boxes.size(), 2u);
    // Cancelled: whether a later find-next can work.
    ok = false;
    EXPECT_FALSE(browse.Find(&view, true));
    answer = QStringLiteral("x");
    ok = true;
    browse.Find(&view, true);
    ok = false;
    EXPECT_TRUE(browse.Find(&view, true));
    SaveScreenshot(&view, QStringLiteral("report-view-found"));
}

TEST_F(XRBrowseTest, ScrollBarFollowsTheRecords)
{
    TXRInfo big;
    SalesTemplate(big, [](TXRInfo& i) {
        i.TableAlias = QStringLiteral("BIG");
        i.Columns.GetItem(2)->SumKind = 1;
    });
    report.SetTemplate(big);
    report.OutputFormat = 0;
    ASSERT_TRUE(Build(report));
    TXRBrowse browse(report);
    TBrowseView view(browse);
    Show(browse, view);
    const int records = browse.Report().RecordCount();
    ASSERT_GE(records, 250);
    EXPECT_TRUE(view.verticalScrollBar()->isEnabled());
    browse.VScroll(4, 100);
    TBrowseEngine& e = browse.BrowseEngine();
    EXPECT_EQ(RowTexts(browse).front().section('|', 1, 1), QStringLiteral("101"));
    browse.KeyDown(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_GT(e.RowCount(), 3);
}

}  // namespace

namespace {

// The opener of the kind "отчет" refuses the modes without a window of its
// own; a template it cannot read reaches the caller with nothing made.
TEST_F(XRBrowseTest, ReportOpenerRefusesWhatItCannotShow)
{
    const TRegistration opener = RegisterOpener(TWindowKind::Report, OpenReportView);
    const TOpenResult lookup = OpenWindow({TWindowKind::Report, QStringLiteral("SALES_VIEW"), TOpenMode::Lookup});
    EXPECT_TRUE(lookup.Refused);
    EXPECT_EQ(lookup.Reason, QStringLiteral("Отчет SALES_VIEW открывается только в окне"));
    EXPECT_ANY_THROW(OpenWindow({TWindowKind::Report, QStringLiteral("NO_SUCH"), TOpenMode::Window}));
}

// The window the opener shows, over a built report.
TEST_F(XRBrowseTest, ReportViewWindow)
{
    BuildReport();
    auto own = std::make_unique<TXReport>(report);
    TXRViewForm window;
    window.TakeReport(std::move(own));
    window.resize(800, 560);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.RViewCtl->RBrowse()->BrowseEngine().ColumnCount, 4);
    EXPECT_GT(window.RViewCtl->RBrowse()->BrowseEngine().RowCount(), 5);
    SaveScreenshot(&window, QStringLiteral("report-view-window"));
}

}  // namespace
