// The browse window over 10,000 records in memory: shown offscreen, scrolled,
// the current cell moved into a total line, repainted without new texts;
// user data read back; the records printed to PDF in pages and fragments.
#include "reports/BrowseTestSource.h"
#include "reports/ReportTestUtil.h"

#include "reportswin/Browsew.h"
#include "reportswin/ReportFonts.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <numeric>

namespace {

class TWinSource : public TMemorySource<TBrowsew> {
public:
    using TMemorySource::TMemorySource;

    void BeginPage() override {}
    void DrawHeader(int xOffset, int top, int firstColumn, int) override
    {
        ++Headers;
        for (int c = firstColumn; c < Engine.ColumnCount; ++c) {
            const TBrowseColumn& cell = *Engine.MainLayout->Cells[size_t(c)];
            Canvas().DrawText(QRect(xOffset + cell.X, top, cell.Width, Engine.HeaderHeight), rtCenter | rtVCenter,
                              QStringLiteral("Колонка %1").arg(c + 1));
        }
    }
    void DrawNumberCell(TBrowseCellInfo& info) override
    {
        int32_t data = 0;
        std::memcpy(&data, info.UserData, sizeof data);
        Canvas().DrawText(QRect(QPoint(info.Left, info.Top), QPoint(info.Right - 2, info.Bottom - 1)), rtCenter,
                          QString::number(data + 1));
    }
    void DrawCell(TBrowseCellInfo& info, bool special, uint8_t) override
    {
        ++Cells;
        Drawn.push_back({info.Left, info.Top, info.Selected, QString::fromLatin1(reinterpret_cast<const char*>(info.Content))});
        QPainter* dc = Canvas().GetDC();
        const QRect rect(QPoint(info.Left, info.Top), QPoint(info.Right, info.Bottom));
        if (info.Selected && info.Focused)
            dc->fillRect(rect, QColor(0xC0, 0xD8, 0xFF));
        else if (special)
            dc->fillRect(rect, QColor(0xF0, 0xF0, 0xD0));
        Canvas().DrawTextClipped(rect, special ? rtRight : 0,
                                 QString::fromLatin1(reinterpret_cast<const char*>(info.Content)), 1, rect);
    }
    void CreateFonts() override {}
    void LinesExtent(int, int left, int right) override
    {
        for (const TRowSlot& slot : Engine.Rows)
            Canvas().Rule(left, slot.Top + slot.Height, right - left, Engine.HLineWidth);
    }

    int Headers = 0;
    int Cells = 0;
    struct TDrawn {
        int Left, Top;
        bool Selected;
        QString Text;
    };
    std::vector<TDrawn> Drawn;
};

TRepLogFont ScreenFont()
{
    TRepLogFont lf;
    lf.SetFace(QStringLiteral("DejaVu Sans"));
    lf.Height = -12;
    lf.Weight = 400;
    return lf;
}

QString Shot(QWidget& w, const char* name)
{
    const QString path = QDir::temp().filePath(QStringLiteral("browse_%1.png").arg(QLatin1String(name)));
    w.grab().save(path);
    return path;
}

// Total lines, the first record selected, columns of 70 pixels.
void PrepareSource(TWinSource& s)
{
    s.AddTotalLayout();
    s.Selected = 0;
    s.SetScreenFont(ScreenFont());
    s.ColumnWidth = 70;
}

void ShowView(TBrowseView& view, int width)
{
    view.resize(width, 300);
    view.show();
    QApplication::processEvents();
}

using BrowsewTest = ReportFixture;

TEST_F(BrowsewTest, WindowScrollsAndMovesTheCurrentCell)
{
    TWinSource s(10000, 8);
    PrepareSource(s);
    TBrowseView view(s);
    ShowView(view, 480);
    EXPECT_FALSE(s.Engine.Flags & efFitFirstResize);
    ASSERT_GT(s.Engine.RowCount(), 5);
    EXPECT_EQ(s.RowIds().front(), 0);
    EXPECT_TRUE(view.verticalScrollBar()->isEnabled());
    Shot(view, "top");

    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int first;  // record of the first row, -1 unchecked
    };
    const Case steps[] = {
        {Qt::Key_PageDown, {}, 0}, {Qt::Key_PageDown, {}, -1}, {Qt::Key_End, Qt::ControlModifier, -1},
        {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(s.KeyDown(c.key, c.mods));
        if (c.first >= 0)
            EXPECT_EQ(s.RowIds().front(), c.first);
    }
    s.VScroll(4, 5000);
    EXPECT_EQ(s.RowIds().front(), 5000);
    s.VScroll(1, 0);
    EXPECT_EQ(s.RowIds().front(), 5001);
    QApplication::processEvents();
    Shot(view, "scrolled");

    // The current cell in a total line (record 5009).
    s.Click(100, s.Engine.Rows[8].Top + 3);
    ASSERT_EQ(s.RowIds()[size_t(s.Engine.CurrentRow)], 5009);
    s.KeyDown(Qt::Key_Tab, {});
    s.SetFocused(true);
    EXPECT_EQ(s.Engine.CurrentColumn, 2);
    QApplication::processEvents();
    const QString total = Shot(view, "total");
    EXPECT_TRUE(QFile::exists(total));

    // A repaint keeps to the rows' records.
    const int texts = s.TextCalls;
    const int cells = s.Cells;
    view.viewport()->repaint();
    view.grab();
    EXPECT_GT(s.Cells, cells);
    EXPECT_EQ(s.TextCalls, texts);
    EXPECT_TRUE(boxes.empty());
}

// Scrolled to the right, the window keeps the repeated column at its left
// edge in every row; the main columns show from the first one it does not
// cover, a total cell reaching under it shows its part right of it.
TEST_F(BrowsewTest, RepeatedColumnsStayAtTheLeftWhenScrolled)
{
    TWinSource s(1000, 8);
    PrepareSource(s);
    s.Engine.RepeatedColumns.push_back(*s.Engine.MainLayout->Cells[0]);  // column 1 repeated
    s.Engine.Flags &= ~efFitFirstResize;  // not fitted to the repeated column's width
    TBrowseView view(s);
    ShowView(view, 400);
    const int step = 72 + 1;  // width, two paddings and a line
    ASSERT_EQ(s.Engine.RepeatedWidth, step);

    const struct {
        int first;
        QStringList shown;  // the first columns of record 1, left to right
        bool totalCellShown;  // record 9's cell over columns 3 and 4
    } cases[] = {
        {0, {"c0", "c1", "c2", "c3"}, true},
        {1, {"c0", "c2", "c3", "c4"}, true},
        {2, {"c0", "c3", "c4", "c5"}, true},  // the total cell partly under column 1
        {3, {"c0", "c4", "c5", "c6"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        s.HScroll(4, c.first);
        ASSERT_EQ(s.Engine.FirstColumn, c.first);
        s.Drawn.clear();
        view.viewport()->repaint();
        QStringList row1;
        bool total = false;
        for (const auto& d : s.Drawn) {
            if (d.Text.startsWith(QLatin1String("r1c")))
                row1 << d.Text.mid(2);
            if (d.Text == QLatin1String("t9c2"))
                total = true;
            // Nothing but the repeated column is drawn left of its end.
            if (d.Left < step)
                EXPECT_TRUE(d.Text.endsWith(QLatin1String("c0")) || d.Text == QLatin1String("t9c2") ||
                            d.Text == QLatin1String("t9c0"))
                    << d.Text.toStdString() << " at " << d.Left;
        }
        EXPECT_EQ(row1.mid(0, 4), c.shown);
        EXPECT_EQ(total, c.totalCellShown);
        if (c.first == 3)
            Shot(view, "repeated");
    }

    // The current cell under the repeated column is not highlighted over it.
    s.KeyDown(Qt::Key_Down, {});
    s.KeyDown(Qt::Key_Home, {});
    for (int i = 0; i < 3; ++i)
        s.KeyDown(Qt::Key_Right, {});
    s.HScroll(4, 3);
    ASSERT_EQ(s.Engine.CurrentColumn, 3);
    s.SetFocused(true);
    s.Drawn.clear();
    view.viewport()->repaint();
    for (const auto& d : s.Drawn)
        if (d.Selected)
            ADD_FAILURE() << "highlighted " << d.Text.toStdString() << " at " << d.Left;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowsewTest, EmptySourceShowsADisabledScrollBar)
{
    TWinSource s(0, 3);
    s.SetScreenFont(ScreenFont());
    TBrowseView view(s);
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(s.Engine.Flags & efEmpty);
    EXPECT_FALSE(view.verticalScrollBar()->isEnabled());
    EXPECT_TRUE(s.KeyDown(Qt::Key_End, {}));
    EXPECT_EQ(s.GetCurrentColumn(), 2);
    Shot(view, "empty");
}

TEST_F(BrowsewTest, UserDataHoldsAPointerReadBack)
{
    // Eight bytes of user data: a pointer is kept whole.
    struct TColumnItem {
        int Number;
    } items[3] = {{10}, {20}, {30}};
    TWinSource s(5, 0, 8, int(sizeof(void*)));
    for (TColumnItem& item : items) {
        TColumnItem* p = &item;
        s.AddColumn(nullptr, TWinSource::ContentSize, &p);
    }
    for (int c = 0; c < 3; ++c) {
        TColumnItem* back = nullptr;
        EXPECT_EQ(s.GetCellData(c, &back, -1), int(sizeof(void*)));
        EXPECT_EQ(back, &items[c]);
    }
    EXPECT_EQ(s.GetCellData(3, nullptr, -1), -1);
    char small[2] = {'x', 'x'};
    TColumnItem* p = &items[1];
    EXPECT_EQ(s.GetCellData(1, small, 1), int(sizeof(void*)));
    EXPECT_EQ(small[0], reinterpret_cast<char*>(&p)[0]);
    EXPECT_EQ(small[1], 'x');  // no more than asked
}

TEST_F(BrowsewTest, MarginsBecomePrinterPixels)
{
    struct Case {
        int left, right, top, bottom;  // millimetres
        TPrinterMetrics m;
        int x, y, width, height;
    };
    // 10 pixels a millimetre; unprintable strips of 30 pixels.
    const TPrinterMetrics a4{2040, 2910, 204, 291, 2100, 2970, 30, 30};
    const Case cases[] = {
        {10, 10, 20, 20, a4, 70, 170, 1900, 2909 - 170 - 170},
        {0, 0, 0, 0, a4, 0, 0, 2040, 2909},
        {300, 300, 400, 400, a4, 2970, 3970, 0, 0},  // wider than the page: empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        TWinSource s(10, 3);
        TPrtInfo settings;
        settings.LeftMargin = c.left;
        settings.RightMargin = c.right;
        settings.TopMargin = c.top;
        settings.BottomMargin = c.bottom;
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter painter(&image);
        s.SetPrinterPage(painter, settings, c.m);
        EXPECT_EQ(s.PageX, c.x);
        EXPECT_EQ(s.PageY, c.y);
        EXPECT_EQ(s.PageWidth, c.width);
        EXPECT_EQ(s.PageHeight, c.height);
        EXPECT_EQ(s.Gap, 40);
    }
    TWinSource s(10, 3);
    TPrtInfo settings;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    TPrinterMetrics broken = a4;
    broken.HorzSize = 0;
    try {
        s.SetPrinterPage(painter, settings, broken);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось вычислить размер отсутпа слева");
    }
}

TEST_F(BrowsewTest, PrintsPagesAndFragmentsToPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("browse.pdf");
    TWinSource s(60, 0);
    for (int c = 0; c < 12; ++c) {
        const int32_t data = c;
        s.AddColumn(nullptr, TWinSource::ContentSize, &data, 0, 0, c == 0);  // column 1 on every fragment
    }
    s.ColumnWidth = 300;
    s.RowHeight = 300;  // about eleven rows a page
    s.KeepGroups = true;
    s.GroupStarts = {0, 8, 13, 30, 45};
    TPrtInfo settings;
    settings.Fonts.GetByType(0).Font.LogFont = ScreenFont();
    s.Canvas().SetFontTable([] {
        TRepFontTable table;
        RepFontTableInit(table);
        TRepLogFont lf = ScreenFont();
        lf.Height = -40;
        RepFontTableAdd(table, 0, lf);
        RepFontTableCreateFonts(table);
        return table;
    }());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(300);
    QPainter painter(&printer);
    s.SetPrinterPage(painter, settings);
    const TPrinterMetrics m = TPrinterMetrics::Of(printer);
    EXPECT_EQ(s.PageX, std::max(MulDiv(m.HorzRes, 5, m.HorzSize) - m.PhysicalOffsetX, 0));
    s.SetPrintArea(0);

    std::vector<int> pageRows;
    std::vector<std::vector<int>> fragments;
    for (int page = 0; page < 10; ++page) {
        const int pageStart = s.Saved;
        int rows = -1;
        s.LayoutPage(rows, false);
        if (rows == 0)
            break;
        pageRows.push_back(rows);
        std::vector<int> starts;
        int next = 1;
        do {
            if (!starts.empty() || page > 0)
                printer.newPage();
            starts.push_back(next);
            int count = 0;
            if (starts.size() > 1) {
                s.Saved = pageStart;  // the printout brings the cursor back to the page
                int again = rows;
                s.LayoutPage(again, false);
            }
            // Laying a page out again starts the fragments anew: the column is given.
            next = s.PrintColumns(next, false, count);
            EXPECT_GE(count, 1);
        } while (next > 1 && starts.size() < 20);
        fragments.push_back(starts);
        // The next page starts after the last row.
        s.RestorePosition();
        if (!s.Step(1))
            break;
        s.SavePosition();
    }
    painter.end();
    // Rows of 300 pixels, two paddings and a line.
    const int perPage = s.PageHeight / 303;
    ASSERT_GE(perPage, 10);
    ASSERT_FALSE(pageRows.empty());
    EXPECT_EQ(pageRows[0], 8);  // the group at 8 does not fit: it starts the next page
    EXPECT_LE(pageRows[1], perPage);
    EXPECT_EQ(std::accumulate(pageRows.begin(), pageRows.end(), 0), 60);
    ASSERT_GE(fragments[0].size(), 2u);
    EXPECT_EQ(fragments[0][0], 1);

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f');
    ASSERT_GE(pages.size(), int(fragments[0].size()));
    // The first sheet holds column 1 of record 0; the second repeats column 1.
    EXPECT_TRUE(pages[0].contains("r0c0"));
    EXPECT_TRUE(pages[0].contains("r7c0"));
    EXPECT_FALSE(pages[0].contains("r8c0"));
    EXPECT_TRUE(pages[fragments[0].size()].contains("r8c0"));
    EXPECT_TRUE(pages[1].contains("r0c0"));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("r0c%1").arg(fragments[0][1] - 1)));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
