// The page setup of an internal print form without any printer and with a
// PDF test printer of three papers and a 5 mm unprintable border; printing
// numbered pages into the PDF file.
#include "printforms/PageSetupTestUtil.h"
#include "common/FileDialogs.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "printforms/RepSelForm.h"

#include <QProcess>

namespace {

// With no printer system the setup still works as a page model: a single custom paper of code 0,
// sizes in tenths of a millimetre and pixels counted at 96 dpi.
TEST_F(PageSetupTest, WithoutPrintersEverythingComesFromTheCustomPaperInScreenPixels)
{
    TServiceScope<IPrinterSystem> none(nullptr);
    TWizPrinter setup(QStringLiteral("Счет"));
    EXPECT_TRUE(setup.NoPrinters());
    setup.LoadPapers(true);
    EXPECT_EQ(setup.PaperNames(), QStringList{QStringLiteral("Специальный")});
    EXPECT_EQ(setup.GetPaperIndex(), 0);
    EXPECT_EQ(setup.GetPaperCode(), 0);
    EXPECT_EQ(setup.GetPageWidth(), 2100);
    EXPECT_EQ(setup.GetPageHeight(), 2970);
    // Integer division cuts the fraction: 2100 * 96 / 254 is 793.7 and gives 793. With the margins
    // taken off, a margin of 250 is cut to 94 by itself before it is doubled, so 793 - 188 = 605
    // remains.
    EXPECT_EQ(setup.GetPageWidthPx(false), 2100 * 96 / 254);
    EXPECT_EQ(setup.GetPageWidthPx(true), 2100 * 96 / 254 - 2 * (250 * 96 / 254));
    // The height follows the same order: 1122 - 2 * 75 = 972. Converting both margins of 200 in
    // one go would take off 151 instead of 150.
    EXPECT_EQ(setup.GetPageHeightPx(true), 2970 * 96 / 254 - 2 * (200 * 96 / 254));
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(setup.GetPhysicalOffset(kind), 0) << kind;
    setup.SetLandscape(true);
    EXPECT_EQ(setup.GetPageWidth(), 2970);
    EXPECT_EQ(setup.GetPageWidthPx(false), 2970 * 96 / 254);
    setup.SetLandscape(false);
    setup.SetPageHeight(2000);
    EXPECT_EQ(setup.GetPageHeight(), 2000);
    EXPECT_EQ(setup.PaperName(), QStringLiteral("Специальный"));
    // No printer was expected: printing it is the one thing refused.
    try {
        setup.BeginDoc();
        // FAIL leaves the test at once if BeginDoc returns, so a job that starts without a printer
        // can't pass unnoticed.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не открыть принтер"));
    }
}

// Paper, size and orientation are tied together: a code sets the size, a size finds its paper, and
// landscape swaps width and height. Each step starts from the state the previous one left, so the
// return to portrait has to come before the size table, whose rows are all portrait.
TEST_F(PageSetupTest, PapersSizesAndOrientationOnATestPrinter)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    TWizPrinter setup(QStringLiteral("Счет"));
    ASSERT_FALSE(setup.NoPrinters());
    setup.LoadPapers(true);
    EXPECT_EQ(setup.GetPrinterName(), QStringLiteral("Тест"));
    EXPECT_EQ(setup.PaperNames(), (QStringList{"A4", "A5", "Letter", "Специальный"}));
    EXPECT_EQ(setup.GetPaperIndex(), 0);
    EXPECT_EQ(setup.GetPaperCode(), 9);
    EXPECT_EQ(setup.GetPaperCodeAt(2), 1);
    // An index past the four papers gives 0, which is also the code of the custom paper, so a 0
    // alone doesn't tell the two apart.
    EXPECT_EQ(setup.GetPaperCodeAt(7), 0);

    setup.SelectPaperByCode(11);
    EXPECT_EQ(setup.PaperName(), QStringLiteral("A5"));
    EXPECT_EQ(setup.GetPaperCode(), 11);
    EXPECT_EQ(setup.GetPageWidth(), 1480);
    EXPECT_EQ(setup.GetPageHeight(), 2100);
    // An unknown code leaves the selection as it was: A5 stays current and there is no fall back
    // to the custom paper.
    setup.SelectPaperByCode(77);  // no such paper
    EXPECT_EQ(setup.GetPaperCode(), 11);

    setup.SetLandscape(true);
    EXPECT_TRUE(setup.IsLandscape());
    EXPECT_EQ(setup.GetPageWidth(), 2100);
    EXPECT_EQ(setup.GetPageHeight(), 1480);
    EXPECT_GT(setup.GetPhysicalWidth(), setup.GetPhysicalHeight());
    setup.SetLandscape(false);

    struct Case {
        int width, height;
        const char* paper;
        int code;
    };
    const Case cases[] = {
        {2159, 2794, "Letter", 1},
        {2100, 2970, "A4", 9},
        {2100, 2960, "Специальный", 0},
        {1480, 2100, "A5", 11},
    };
    // Width and height are set one after the other, so in between the setup holds a mixed size,
    // such as 2159 x 2100 on the way from A5 to Letter; the paper is checked only after both
    // calls. The 2960 row is 1 mm short of A4 and must come out as custom. A5 has to stay the last
    // row, because the device checks below read its size.
    for (const Case& c : cases) {
        setup.SetPageWidth(c.width);
        setup.SetPageHeight(c.height);
        EXPECT_EQ(setup.PaperName(), QString::fromUtf8(c.paper)) << c.width << "x" << c.height;
        EXPECT_EQ(setup.GetPaperCode(), c.code) << c.paper;
        EXPECT_EQ(setup.GetPageWidth(), c.width) << c.paper;
        EXPECT_EQ(setup.GetPageHeight(), c.height) << c.paper;
    }
    // The device follows: A5 at 600 dpi (420 points) with a 5 mm border (14 points).
    EXPECT_EQ(setup.GetPhysicalWidth(), 3500);
    // The border of 14 points is 14 / 72 * 600 = 116.7 device pixels, rounded to 117. Kind 2 is
    // the same offset in screen pixels, 117 * 96 / 600 = 18.72 cut to 18, and kind 5 in tenths of
    // a millimetre, 117 * 254 / 600 = 49.5 rounded to 50. Kind 6 is out of range and gives 0.
    EXPECT_EQ(setup.GetPhysicalOffset(0), 117);
    EXPECT_EQ(setup.GetPhysicalOffset(1), 117);
    EXPECT_EQ(setup.GetPhysicalOffset(2), 18);
    EXPECT_EQ(setup.GetPhysicalOffset(5), 50);
    EXPECT_EQ(setup.GetPhysicalOffset(6), 0);
}

TEST_F(PageSetupTest, MarginsInEveryUnit)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    setup.SetMargin(0, 255);  // 25.5 mm counts as 26
    setup.SetMargin(3, 104);  // 10.4 mm as 10
    setup.SetMargin(4, 999);  // not a margin
    struct Case {
        int kind, expected;
    };
    // Kinds 0 to 3 return the stored tenths of a millimetre untouched; the pixel kinds start from
    // whole millimetres. For kind 4, 255 becomes 26 mm and 26 * 96 / 25.4 = 98.3 gives 98, where
    // an unrounded 25.5 mm would give 96. Kinds outside 0 to 11 give 0.
    const Case cases[] = {
        {0, 255}, {1, 200}, {2, 250}, {3, 104},
        {4, 98},  {5, 76},  {6, 94},  {7, 38},  // screen, 96 dpi
        {8, 614}, {9, 472}, {10, 591}, {11, 236},  // printer, 600 dpi
        {12, 0},  {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup.GetMargin(c.kind), c.expected) << c.kind;
}

TEST_F(PageSetupTest, ConversionsRoundAsTheyShould)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    for (int dpi : {96, 600}) {
        printers.Dpi = dpi;
        // The resolution is changed and the application's printer reset before the setup is built,
        // because the expected values depend on the resolution the setup works with.
        SetAppPrinter(nullptr);
        TWizPrinter setup{QString()};
        const double ratio = dpi / 96.0;
        EXPECT_EQ(setup.MmToPrinterX(25.4), dpi);
        EXPECT_EQ(setup.MmToPrinterY(1.0), dpi == 600 ? 24 : 4);  // 23.62 and 3.78
        EXPECT_EQ(setup.MmToScreenX(1.0), 4);
        EXPECT_EQ(setup.MmToScreenY(-1.0), -4);  // half away from zero
        // Going down to screen pixels cuts toward zero, while going up to printer pixels rounds to
        // the nearest. At 600 dpi 99 / 6.25 = 15.84 gives 15 and -99 gives -15, but 3 * 6.25 =
        // 18.75 gives 19.
        EXPECT_EQ(setup.PrinterToScreenX(99), int(99 / ratio));
        EXPECT_EQ(setup.PrinterToScreenY(-99), int(-99 / ratio));
        EXPECT_EQ(setup.ScreenToPrinterX(3), int(std::lround(3 * ratio)));
        EXPECT_EQ(setup.ScreenToPrinterY(-3), -int(std::lround(3 * ratio)));
        EXPECT_DOUBLE_EQ(setup.PrinterToMmX(dpi), 25.4);
        EXPECT_DOUBLE_EQ(setup.ScreenToMmY(96), 25.4);
        // A rectangle is converted by its edges, and its size is the difference of the converted
        // edges. At 600 dpi the left edge 1 becomes 6 and the right edge 4 becomes 25, so the
        // width is 19; the top 2 becomes 13 and the bottom 6 becomes 38, so the height is 25.
        EXPECT_EQ(setup.ScreenRectToPrinter(QRect(1, 2, 3, 4)),
                  QRect(setup.ScreenToPrinterX(1), setup.ScreenToPrinterY(2),
                        setup.ScreenToPrinterX(4) - setup.ScreenToPrinterX(1),
                        setup.ScreenToPrinterY(6) - setup.ScreenToPrinterY(2)));
    }
    // 600 / 96 = 6.25: 1 screen pixel is 6.25 printer pixels, rounded to 6; 2 to 13.
    printers.Dpi = 600;
    SetAppPrinter(nullptr);
    TWizPrinter setup{QString()};
    EXPECT_EQ(setup.ScreenToPrinterX(1), 6);
    EXPECT_EQ(setup.ScreenToPrinterX(2), 13);
    EXPECT_EQ(setup.PrinterToScreenX(12), 1);  // 1.92 truncated
}

// Pages are counted from 1, as position / h + 1 with C++ integer division. Position h - 1 is the
// last one on page 1 and h opens page 2; -1 / h is 0 and so still page 1, while -h gives page 0
// without an error.
TEST_F(PageSetupTest, PageOfPositionAtItsBoundaries)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    const int64_t h = setup.GetPrintableHeight();
    ASSERT_GT(h, 0);
    EXPECT_EQ(setup.GetPageOfPosition(0), 1);
    EXPECT_EQ(setup.GetPageOfPosition(h - 1), 1);
    EXPECT_EQ(setup.GetPageOfPosition(h), 2);
    EXPECT_EQ(setup.GetPageOfPosition(-1), 1);  // truncated toward zero
    EXPECT_EQ(setup.GetPageOfPosition(-h), 0);
    // The position is 64 bits wide but the page number must fit an int. 2147483646 * h lands on
    // page 2147483647, the largest int, and one page further has to throw instead of wrapping
    // round. The cast comes before the multiplication so that the product itself doesn't overflow.
    EXPECT_EQ(setup.GetPageOfPosition(int64_t(2147483646) * h), 2147483647);
    // An empty string means that nothing was thrown, so a missing exception shows up as a text
    // mismatch in the checks below.
    const auto message = [&](int64_t position) {
        try {
            setup.GetPageOfPosition(position);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(int64_t(2147483647) * h), QStringLiteral("Слишком большой номер страницы"));
    EXPECT_EQ(message(INT64_MIN), QStringLiteral("Отрицательный номер страницы"));
}

TEST_F(PageSetupTest, AssignedCopyIsEqualAndStoredBlocksAreRead)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    TWizPrinter setup(QStringLiteral("Акт"));
    setup.LoadPapers(true);
    setup.SelectPaperByCode(1);
    setup.SetLandscape(true);
    setup.SetMargin(2, 123);
    TWizPrinter copy(setup);
    EXPECT_TRUE(copy.IsEqual(setup));
    EXPECT_EQ(copy.Title, QStringLiteral("Акт"));
    // The copy is independent: changing its margin makes the two differ, so no state is shared
    // with the source. Assign then brings them level again in the other direction.
    copy.SetMargin(1, 10);
    EXPECT_TRUE(copy.IsDifferent(setup));
    setup.Assign(copy);
    EXPECT_TRUE(setup.IsEqual(copy));

    // The stored block is read at its offsets, and only within its length.
    QByteArray block = setup.GetDevModeCopy();
    ASSERT_EQ(block.size(), TDevModeRecord::Size);
    TWizPrinter other{QString()};
    other.LoadPapers(true);
    other.ApplyDevMode(block);
    EXPECT_TRUE(other.IsLandscape());
    EXPECT_EQ(other.GetPaperCode(), 1);
    const TDevModeRecord before = other.DevMode();
    // Orientation sits at byte 44 of the block. The changed block is offered twice: cut to 51
    // bytes it must throw and leave the current record untouched, and with 100 extra bytes it must
    // be accepted with the tail ignored.
    block[44] = 1;  // portrait
    EXPECT_THROW(other.ApplyDevMode(block.left(51)), Exception);
    EXPECT_EQ(other.DevMode().Orientation, before.Orientation);
    other.ApplyDevMode(block + QByteArray(100, 'x'));
    EXPECT_FALSE(other.IsLandscape());
}

// Returns only the standard output, after waiting at most 30 seconds. A tool that can't be started
// gives an empty string, so callers see a missing tool as missing text and not as an error of its
// own.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the count after the six characters of "Pages:", and -1 stands for output without such a
// line. An absent file or tool therefore never equals an expected count.
int PdfPages(const QString& file)
{
    for (const QString& line : RunTool(QStringLiteral("pdfinfo"), {file}).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

TEST_F(PageSetupTest, PrintPagesPrintsEveryPageAtItsMargin)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    for (int count : {1, 12}) {
        TWizPrinter setup(QStringLiteral("Счет"));
        setup.LoadPapers(true);
        TNumberedPages pages{count};
        // std::ref keeps the pages object from being copied into the callable, so the calls
        // recorded in Asked can be read here afterwards. The first call comes with -1, before any
        // page number.
        ASSERT_TRUE(PrintPages(std::ref(pages), nullptr, setup));
        EXPECT_EQ(pages.Asked.first(), -1);
        EXPECT_EQ(PdfPages(printers.File), count);
        EXPECT_FALSE(setup.Canvas());
    }
    // The text starts at the left margin of 25 mm from the paper's edge.
    const QString bbox = RunTool(QStringLiteral("pdftotext"), {"-bbox", "-f", "12", "-l", "12", printers.File, "-"});
    const qsizetype at = bbox.indexOf(QLatin1String("xMin=\""));
    ASSERT_GE(at, 0) << bbox.toStdString();
    // Takes a few characters after the attribute's opening quote and cuts them at the closing one,
    // so a shorter number still parses. The 25 mm margin is 25 / 25.4 * 72 = 70.9 points, and the
    // tolerance of 3 leaves room for the glyph's own bearing.
    const double x = bbox.mid(at + 6, 8).section('"', 0, 0).toDouble();
    EXPECT_NEAR(x, 25 / 25.4 * 72, 3.0);
    // 100 printer pixels high at 600 dpi: 12 points, not scaled again.
    const qsizetype yMin = bbox.indexOf(QLatin1String("yMin=\""), at);
    const qsizetype yMax = bbox.indexOf(QLatin1String("yMax=\""), at);
    ASSERT_GT(yMax, yMin);
    const double height = bbox.mid(yMax + 6, 10).section('"', 0, 0).toDouble() -
                          bbox.mid(yMin + 6, 10).section('"', 0, 0).toDouble();
    EXPECT_GT(height, 8);
    EXPECT_LT(height, 16);
    EXPECT_TRUE(bbox.contains(QStringLiteral("12")));
}

// The PDF file printer (a printer without its file) asks where to write,
// each job anew; a cancelled choice prints nothing and says nothing.
TEST_F(PageSetupTest, APdfFilePrinterAsksForItsFile)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    printers.File.clear();
    QStringList shown;
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
        shown.append(r.text);
        return 1;
    });
    const QString chosen = dir.filePath(QStringLiteral("Счет.pdf"));
    QStringList proposed;
    bool confirm = false;
    THookScope<IFileDialogPresenter> dialogs([&](TFileDialogRequest& r) {
        proposed << r.Title + QStringLiteral("|") + r.FileName;
        // The name is filled in even when the dialog is cancelled, so the first print proves that
        // the returned false decides and not the presence of a name.
        r.FileName = chosen;
        return confirm;
    });
    TWizPrinter setup(QStringLiteral("Счет: март"));
    setup.LoadPapers(true);
    TNumberedPages pages{2};
    EXPECT_FALSE(PrintPages(std::ref(pages), nullptr, setup));
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(shown.isEmpty());
    confirm = true;
    // The second job writes over the first one's file, and the count must still be 2, not 4.
    for (int job = 0; job < 2; ++job) {
        EXPECT_TRUE(PrintPages(std::ref(pages), nullptr, setup)) << job;
        EXPECT_EQ(PdfPages(chosen), 2) << job;
    }
    // Three proposals stand for the cancelled print and the two jobs: each asks again and starts
    // from the title, not from the name chosen before. The colon, which Windows file names can't
    // hold, becomes an underscore.
    EXPECT_EQ(proposed, QStringList(3, QStringLiteral("Сохранить документ в файл PDF|Счет_ март.pdf")));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PageSetupTest, AFailingPageAbortsTheJob)
{
    TServiceScope<IPrinterSystem> scope(&printers);
    QStringList shown;
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
        shown.append(r.text);
        return 1;
    });
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    // The second number makes a page fail while the job is running. PrintPages must turn that into
    // one message and a false result, let no exception out and leave the setup without a canvas.
    TNumberedPages pages{5, 3};
    EXPECT_FALSE(PrintPages(std::ref(pages), nullptr, setup));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Страница не построена.")});
    EXPECT_FALSE(setup.Canvas());
    // The application's printer is given back.
    EXPECT_EQ(AppPrinter().CurrentName(), QStringLiteral("Тест"));
}

TEST(RepSelFormTest, KeepsWhatTheReportCommandReads)
{
    TRepSelForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("RepSelForm"));
    EXPECT_EQ(form.DataSet, nullptr);
    EXPECT_TRUE(form.Alias.isEmpty() && form.NoTemplateMessage.isEmpty() && form.TemplateList.isEmpty());
    // The address is made up, since the form only has to keep the pointer; the test compares it
    // and must not follow it.
    auto* table = reinterpret_cast<TXTable*>(quintptr(0x1000));  // never read
    form.DataSet = table;
    form.Alias = QStringLiteral("ОтчетПоСчетам");
    form.NoTemplateMessage = QStringLiteral("Нет шаблонов");
    form.TemplateList = QStringLiteral("A;B");
    EXPECT_EQ(form.DataSet, table);
    EXPECT_EQ(form.TemplateList.split(';').size(), 2);
}

}  // namespace
