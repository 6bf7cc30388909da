// Printer settings: the stored collection "PRINTINFO" byte for byte, the
// derived font types, what an absent property does, the choice of printer,
// saving to a settings path, and measuring fonts on a printer.
#include "ReportTestUtil.h"

#include "platform/CodePage.h"
#include "reports/PrtInfo.h"

#include <cstring>

namespace {

// Copies the four bytes because the offset may not be aligned for an int32_t. There is no bounds
// check: the caller must have made sure that offset + 4 lies within the array.
int32_t I32(const QByteArray& b, int offset)
{
    int32_t v = 0;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

// Reads up to the first zero byte, so the field must be terminated. Latin-1 decoding is enough for
// the ASCII names compared here but would garble a Cyrillic face.
QString Face(const QByteArray& b, int offset)
{
    return QString::fromLatin1(b.constData() + offset);
}

class PrtInfoTest : public ReportFixture {
protected:
    // A store with "PRINTINFO" written by the record at the root.
    QString SaveRecord(const TPrtInfo& info, const QString& name = QStringLiteral("p.dat"))
    {
        const QString path = MakeDat(name, QStringLiteral("RE"));
        TConfigBase base;
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a QString.
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        // SaveToBase is not const, so the cast lets tests pass their record by const reference.
        // The -1 stands for the root of the store.
        const_cast<TPrtInfo&>(info).SaveToBase(base, -1);
        // Closed before the path is returned, since the callers open the same file again.
        base.Close();
        return path;
    }
};

// Reads the properties one by one instead of through LoadFromBase. A change made alike to saving
// and loading would pass a round trip but break stores already written, and it fails here.
TEST_F(PrtInfoTest, StoredFormIsExactToTheByte)
{
    TPrtInfo info;
    info.PrinterName = QStringLiteral("Принтер");
    // The explicit length keeps the zero byte and what follows it; without it the block would end
    // after three bytes.
    info.DriverBlock = QByteArray("\x01\x02\x03\x00\x05", 5);
    info.LeftMargin = 11;
    info.Landscape = 1;
    info.LineInterval = 1.5;
    const QString path = SaveRecord(info);

    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    const int coll = base.OpenCollection(-1, QStringLiteral("PRINTINFO"), false);
    ASSERT_GE(coll, 0);
    // The list is the order in the store, which is not numeric: 15, 12 and 11 come before 7.
    // Reordering the writes in SaveToBase breaks this check even if the values stay the same.
    EXPECT_EQ(PropertyOrder(base, coll), (QList<int>{1, 2, 3, 4, 5, 6, 15, 12, 11, 7, 8, 9, 10, 13, 14}));
    EXPECT_EQ(Binary(base, coll, 2), info.DriverBlock);

    const QByteArray fonts = Binary(base, coll, 3);
    // Seven entries of 80 bytes. This has to be an ASSERT, as the loop below reads at fixed
    // offsets without checking bounds.
    ASSERT_EQ(fonts.size(), 560);
    for (int type = 0; type < 7; ++type) {
        SCOPED_TRACE(type);
        // Each entry has the point size at 0, the 60-byte LOGFONT at 4, the type code at 64 and 15
        // more bytes up to 80. Within the LOGFONT the weight is at 16, the character set at 23 and
        // the face at 28. For type 6 the entry starts at 480, so its weight is at 500.
        const int e = type * 80;
        const bool bold = type == 1 || type == 6;
        EXPECT_EQ(I32(fonts, e), 10);                        // points
        EXPECT_EQ(I32(fonts, e + 4), 0);                     // LOGFONT height
        EXPECT_EQ(I32(fonts, e + 4 + 16), bold ? 700 : 400); // weight
        EXPECT_EQ(uint8_t(fonts[e + 4 + 23]), 204);          // character set
        EXPECT_EQ(Face(fonts, e + 4 + 28), "Arial");
        EXPECT_EQ(uint8_t(fonts[e + 64]), type);             // type code
        EXPECT_EQ(fonts.mid(e + 65, 15), QByteArray(15, '\0'));  // padding and the measured values
    }

    const QByteArray screen = Binary(base, coll, 4);
    // The same layout without the tail: 4 bytes of size and 60 of LOGFONT. Offsets 20, 27 and 32
    // below are therefore weight, character set and face.
    ASSERT_EQ(screen.size(), 64);
    EXPECT_EQ(I32(screen, 0), 8);
    EXPECT_EQ(I32(screen, 20), 400);
    EXPECT_EQ(uint8_t(screen[27]), 1);
    EXPECT_EQ(Face(screen, 32), "MS Sans Serif");

    int16_t mode = 0;
    EXPECT_TRUE(base.ReadShort(coll, 5, mode));
    EXPECT_EQ(mode, 1);
    double interval = 0;
    EXPECT_TRUE(base.ReadFloat(coll, 14, interval));
    EXPECT_EQ(interval, 1.5);
    base.CloseCollection(coll);
    base.Close();
}

// Only types 0 to 6 are in the store, so after loading the other types have to be rebuilt from
// them. The test changes two source fonts and checks that their derived types follow.
TEST_F(PrtInfoTest, SavedAndLoadedBackWithTypesDerivedAgain)
{
    TPrtInfo info;
    info.PrinterName = QStringLiteral("HP");
    info.DriverBlock = QByteArray(300, '\x7f');
    info.HeadingMode = 2;
    info.VerticalLines = false;
    info.HorizontalLines = true;
    info.HeaderLines = false;
    info.KeepGroups = true;
    info.LeftMargin = 1;
    info.RightMargin = 2;
    info.TopMargin = 3;
    info.BottomMargin = 4;
    info.Landscape = 1;
    info.LineInterval = 2.5;
    info.Fonts.GetByType(pftData).Font.LogFont.SetFace(QStringLiteral("Курсив"));
    info.Fonts.GetByType(pftTotals).Font.Size = 14;
    info.Fonts.DeriveFonts();
    // Derived types changed in memory come back from their sources.
    info.Fonts.GetByType(pftDataBold + 6).Font.Size = 99;
    info.ScreenFont.Size = 12;
    const QString path = SaveRecord(info);

    TPrtInfo back;
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    ASSERT_TRUE(back.LoadFromBase(base, -1));
    base.Close();
    EXPECT_EQ(back.PrinterName, "HP");
    EXPECT_EQ(back.DriverBlock, info.DriverBlock);
    // Loading restores the printer's name and block but opens no printer. PrinterValid stays false
    // until SelectPrinter or Prepare has opened one.
    EXPECT_FALSE(back.PrinterValid);
    EXPECT_EQ(back.HeadingMode, 2);
    EXPECT_TRUE(back.GetColumnNumbers());
    EXPECT_FALSE(back.VerticalLines);
    EXPECT_TRUE(back.HorizontalLines);
    EXPECT_FALSE(back.HeaderLines);
    EXPECT_TRUE(back.KeepGroups);
    EXPECT_EQ((std::array{back.LeftMargin, back.RightMargin, back.TopMargin, back.BottomMargin}),
              (std::array{1, 2, 3, 4}));
    EXPECT_EQ(back.Landscape, 1);
    EXPECT_EQ(back.LineInterval, 2.5);
    EXPECT_EQ(back.ScreenFont.Size, 12);

    struct Derived {
        int type;
        int source;
        int32_t weight;
        uint8_t italic, underline;
        int32_t escapement;
    };
    // Style values are absolute, while size and face are compared with the source font. Source 6
    // is bold itself, so its rows all show 700 and only source 0 tells the weights apart: type 15
    // is 700, type 16 is italic at 400. Type 7 is turned by 900 tenths of a degree, that is 90
    // degrees.
    const Derived table[] = {
        {7, 1, 700, 0, 0, 900},  {8, 6, 700, 0, 0, 0},   {9, 6, 700, 1, 0, 0},    {10, 6, 700, 1, 0, 0},
        {11, 6, 700, 0, 1, 0},   {14, 6, 700, 1, 1, 0},  {15, 0, 700, 0, 0, 0},   {16, 0, 400, 1, 0, 0},
        {18, 0, 400, 0, 1, 0},   {21, 0, 700, 1, 1, 0},
    };
    for (const Derived& d : table) {
        SCOPED_TRACE(d.type);
        const TPrnFont& font = back.Fonts.GetByType(d.type);
        const TPrnFont& source = back.Fonts.GetByType(d.source);
        EXPECT_EQ(font.Type, d.type);
        EXPECT_EQ(font.Font.Size, source.Font.Size);
        EXPECT_EQ(font.Font.LogFont.Face(), source.Font.LogFont.Face());
        EXPECT_EQ(font.Font.LogFont.Weight, d.weight);
        EXPECT_EQ(font.Font.LogFont.Italic, d.italic);
        EXPECT_EQ(font.Font.LogFont.Underline, d.underline);
        EXPECT_EQ(font.Font.LogFont.Escapement, d.escapement);
    }
    // Type 21 follows source 0, which kept its default 10 points and got the new face. Type 14
    // follows source 6, which was set to 14 points.
    EXPECT_EQ(back.Fonts.GetByType(21).Font.Size, 10);
    EXPECT_EQ(back.Fonts.GetByType(21).Font.LogFont.Face(), "Курсив");
    EXPECT_EQ(back.Fonts.GetByType(14).Font.Size, 14);
}

TEST_F(PrtInfoTest, AbsentPropertiesKeepTheFieldsButHorizontalLinesReadFalse)
{
    const QString path = MakeDat("p.dat", QStringLiteral("RE"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        // Here true creates the collection. It is filled by hand because SaveToBase would write
        // the full set of properties, and this test needs most of them absent.
        const int coll = base.OpenCollection(-1, QStringLiteral("PRINTINFO"), true);
        base.WriteLong(coll, 7, 33);
        base.WriteBinary(coll, 3, QByteArray(559, '\x11').constData(), 559);  // too short: ignored
        base.WriteBinary(coll, 4, QByteArray(65, '\x11').constData(), 65);    // not 64: ignored
        base.CloseCollection(coll);
        // Leaves a part that exists but holds no "PRINTINFO", for the last check of this test.
        base.ClosePart(base.OpenPart(-1, QStringLiteral("EMPTY"), true));
        base.Close();
    }
    TPrtInfo info;
    // The fields get values that loading must either keep or overwrite, so the two outcomes can be
    // told apart. The sizes 20 and 21 differ from the defaults 10 and 8 for the same reason.
    info.PrinterName = QStringLiteral("kept");
    info.DriverBlock = QByteArray("old");
    info.HorizontalLines = true;
    info.VerticalLines = false;
    info.RightMargin = 44;
    info.Fonts.GetByType(pftData).Font.Size = 20;
    info.ScreenFont.Size = 21;
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    ASSERT_TRUE(info.LoadFromBase(base, -1));
    EXPECT_EQ(info.PrinterName, "kept");
    EXPECT_TRUE(info.DriverBlock.isEmpty());  // property 2 absent: no block
    EXPECT_FALSE(info.HorizontalLines);
    EXPECT_FALSE(info.VerticalLines);
    EXPECT_EQ(info.LeftMargin, 33);
    EXPECT_EQ(info.RightMargin, 44);
    // A block of the wrong size is dropped as a whole. Had its leading bytes been copied, the size
    // would be made of 0x11 bytes instead of 20.
    EXPECT_EQ(info.Fonts.GetByType(pftData).Font.Size, 20);
    EXPECT_EQ(info.ScreenFont.Size, 21);

    // No collection under the part: false and nothing read.
    const int part = base.OpenPart(-1, QStringLiteral("EMPTY"), false);
    ASSERT_GE(part, 0);
    TPrtInfo other;
    other.LeftMargin = 9;
    EXPECT_FALSE(other.LoadFromBase(base, part));
    // The root collection holds 33 for this margin, so an unchanged 9 also shows that a part
    // without the collection does not fall back to the root.
    EXPECT_EQ(other.LeftMargin, 9);
    base.ClosePart(part);
    base.Close();
}

TEST_F(PrtInfoTest, LoadingAddsTheSystemsNewPrinters)
{
    AppPrinter().Printers = {QStringLiteral("A")};
    printer->System = {QStringLiteral("a"), QStringLiteral("B")};
    TPrtInfo info;
    const QString path = SaveRecord(info);
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    info.LoadFromBase(base, -1);
    base.Close();
    // Names are matched without regard to case: "a" is taken as the listed "A", whose spelling
    // stays, and only "B" is appended.
    EXPECT_EQ(AppPrinter().Printers, (QStringList{"A", "B"}));
}

TEST_F(PrtInfoTest, SelectPrinterByNameOrFallBack)
{
    struct Case {
        const char* name;
        QStringList printers;
        QString defaultPrinter;
        QString stored;
        bool exactOnly;
        bool result;
        bool valid;
        QString chosen;
    };
    // The choice goes from the stored name to the system default and then to the first in the
    // list. With exactOnly set it stops after the stored name, and with an empty list it fails
    // either way.
    const Case cases[] = {
        {"no printers", {}, "", "X", false, false, false, ""},
        {"the stored one", {"A", "B", "C"}, "A", "B", true, true, true, "B"},
        {"gone, exact only", {"A", "C"}, "C", "B", true, false, false, ""},
        {"gone: the default", {"A", "C"}, "C", "B", false, true, true, "C"},
        {"gone, no default: the first", {"A", "C"}, "", "B", false, true, true, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppPrinter().Printers = c.printers;
        printer->Default = c.defaultPrinter;
        // Each listed printer can be opened here, so the result and PrinterValid agree in these
        // cases. The next test separates them.
        printer->Openable = c.printers;
        TPrtInfo info;
        info.PrinterName = c.stored;
        info.DriverBlock = QByteArray("windows");
        EXPECT_EQ(info.SelectPrinter(c.exactOnly), c.result);
        EXPECT_EQ(info.PrinterValid, c.valid);
        // The chosen name is compared only after success; the empty names in the failing rows are
        // not used.
        if (c.valid) {
            // A fallback overwrites the stored name: the record that asked for "B" now says "C",
            // so saving it afterwards would store the substitute.
            EXPECT_EQ(info.PrinterName, c.chosen);
            EXPECT_EQ(info.DeviceName, c.chosen);
            EXPECT_EQ(AppPrinter().CurrentName(), c.chosen);
        }
        EXPECT_EQ(info.DriverBlock, "windows");  // the driver's block stays as read
    }
}

TEST_F(PrtInfoTest, PrinterThatDoesNotOpenIsNotValid)
{
    AppPrinter().Printers = {"A"};
    printer->Openable = {};
    TPrtInfo info;
    info.PrinterName = QStringLiteral("A");
    // The result says that a listed printer was chosen, PrinterValid that it also opened. Code
    // that is going to print has to look at PrinterValid.
    EXPECT_TRUE(info.SelectPrinter(false));
    EXPECT_FALSE(info.PrinterValid);
    // Without a valid printer the call returns before any settings window, which the counter below
    // confirms.
    EXPECT_FALSE(info.PrinterProperties(nullptr));
    EXPECT_EQ(printer->PropertiesShown, 0);
    info.Prepare();  // nothing to measure on
    EXPECT_EQ(info.PrintableWidth, 0);

    printer->Openable = {"A"};
    // Making the printer openable changes nothing in the record until it is selected again. The
    // exact search succeeds because the failed opening left the name "A" in place.
    info.SelectPrinter(true);
    printer->PropertiesAnswer = true;
    printer->PropertiesLandscape = true;
    EXPECT_TRUE(info.PrinterProperties(nullptr));
    EXPECT_EQ(printer->PropertiesOf, "A");
    // The orientation chosen in the window is taken into the record, as 1 for landscape.
    EXPECT_EQ(info.Landscape, 1);
}

TEST_F(PrtInfoTest, PrepareMeasuresEveryFontOnThePrinter)
{
    AppPrinter().Printers = {"PDF"};
    printer->Openable = {"PDF"};
    TPrtInfo info;
    info.PrinterName = QStringLiteral("PDF");
    info.Copies = 3;
    info.Landscape = 1;
    info.PreviewFlag = true;
    // One font differs in size from the others, so a single measurement reused for the whole table
    // would not do.
    info.Fonts.GetByType(pftReportHeader).Font.Size = 20;
    // Prepare is called without SelectPrinter before it, so it has to open the named printer
    // itself.
    info.Prepare();
    ASSERT_TRUE(info.PrinterValid);
    ASSERT_EQ(printer->Jobs.size(), 1u);  // the job set up once, as the record asks
    EXPECT_EQ(printer->Jobs[0].Name, "PDF");
    EXPECT_TRUE(printer->Jobs[0].Landscape);
    EXPECT_EQ(printer->Jobs[0].Copies, 3);
    // 2770 by 1900 pixels on 277 by 190 mm is 10 pixels per mm, with the long side as width
    // because of landscape.
    EXPECT_EQ((std::array{info.PrintableWidth, info.PrintableHeight, info.PrintableWidthMm, info.PrintableHeightMm}),
              (std::array{2770, 1900, 277, 190}));
    // The physical page is the printable area plus an offset of 100 on either side: 2770 + 200 =
    // 2970 and 1900 + 200 = 2100.
    EXPECT_EQ((std::array{info.PhysicalWidth, info.PhysicalHeight, info.PhysicalOffsetX, info.PhysicalOffsetY}),
              (std::array{2970, 2100, 100, 100}));
    EXPECT_GT(info.PrintableWidth, 0);
    EXPECT_GT(info.PrintableHeightMm, 0);
    EXPECT_GE(info.PhysicalHeight, info.PrintableHeight);
    // Prepare clears the flag set above, so a caller that needs it has to set it again afterwards.
    EXPECT_FALSE(info.PreviewFlag);
    EXPECT_EQ(AppPrinter().Copies, 3);
    ExpectFontsMeasured(info);
    for (int i = 0; i < PrnFontCount; ++i) {
        // Measured on the printer at that pixel height.
        const TPrnFont& f = info.Fonts.GetItem(i);
        // The expected measures follow from the pixel height by integer division: a CharHeight of
        // 52 gives a digit width of 26 and a text height of 52 + 10 = 62.
        EXPECT_EQ(f.DigitWidth, f.CharHeight / 2) << i;
        EXPECT_EQ(f.TextHeight, f.CharHeight + f.CharHeight / 5) << i;
    }
}

TEST_F(PrtInfoTest, WithoutThePrinterServiceThereIsNoPrinter)
{
    // A run without the window library: nothing listed, nothing opens,
    // nothing measured, no settings window; the record stays as it was.
    TServiceScope<IPrinterSystem> none(nullptr);
    // Done after the service has been replaced, so that no printer object from the fixture remains
    // in use. AppPrinter() can still be called and gives an object with an empty list.
    SetAppPrinter(nullptr);
    TPrtInfo info;
    info.PrinterName = QStringLiteral("PDF");
    info.Landscape = 1;
    EXPECT_TRUE(AppPrinter().Printers.isEmpty());
    EXPECT_FALSE(info.SelectPrinter(false));
    info.Prepare();
    EXPECT_FALSE(info.PrinterValid);
    EXPECT_EQ(info.PrintableWidth, 0);
    EXPECT_EQ(info.Fonts.GetByType(pftData).CharHeight, 0);
    AppPrinter().Printers = {"PDF"};
    // The choice depends on the list alone, so it succeeds even without the service; the opening
    // is what fails.
    EXPECT_TRUE(info.SelectPrinter(false));
    EXPECT_FALSE(info.PrinterValid);  // listed, but none opens
    EXPECT_FALSE(info.PrinterProperties(nullptr));
    // The argument goes in and out. Starting it at true shows that a refused call leaves it alone
    // instead of resetting it.
    bool landscape = true;
    EXPECT_FALSE(AppPrinter().ShowProperties(nullptr, landscape));
    EXPECT_TRUE(landscape);
    EXPECT_EQ(info.Landscape, 1);
    // The fixture's printer is hidden by the null service, so its counter must not move.
    EXPECT_EQ(printer->PropertiesShown, 0);
}

// Face names are stored in code page 1251: a character it lacks as its
// nearest one, as far as the 31 bytes kept; one with no nearest character
// is refused and the face stays as it was.
TEST_F(PrtInfoTest, FaceNamesTakeTheNearestCharacterOrAreRefused)
{
    struct Case {
        const char* Face;
        const char* Stored;  // the bytes kept, in code page 1251
        const char* Error;
    } cases[] = {
        {"Times New Roman", "Times New Roman", ""},
        {"Курсив № 2", "\xCA\xF3\xF0\xF1\xE8\xE2 \xB9 2", ""},
        {"Liberation Sérif Ł", "Liberation Serif L", ""},
        {"Ａrial", "Arial", ""},
        {"0123456789012345678901234567890中", "0123456789012345678901234567890", ""},  // past the 31 bytes
        {"文泉驿正黑", "Arial", "Шрифт: '文泉驿正黑' содержит знак '文', которого нет в кодировке CP1251"},
        {"Noto 😀", "Arial", "Шрифт: 'Noto 😀' содержит знак '😀', которого нет в кодировке CP1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Face);
        TRepLogFont lf;
        // A known face comes first, so a refused name is seen by "Arial" still being there. The
        // full-width case also ends as "Arial", but by conversion, and its empty error text tells
        // the two apart.
        lf.SetFace(QStringLiteral("Arial"));
        QString error;
        try {
            lf.SetFace(QString::fromUtf8(c.Face));
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        EXPECT_EQ(QByteArray(lf.FaceName), QByteArray(c.Stored));
        // At most 31 bytes of the name are kept, and the last one of the field stays zero. The
        // QByteArray above relies on that, since it reads up to the terminator.
        EXPECT_EQ(lf.FaceName[31], '\0');
        // Face() decodes the stored bytes, so a replaced character does not come back: "Ł" is read
        // as "L".
        EXPECT_EQ(lf.Face(), FromCp1251(c.Stored));
    }
}

TEST_F(PrtInfoTest, FontTableIndexErrors)
{
    TPrnFonts fonts;
    // 21 is the last valid index, as the table has 22 entries from 0. The loop below tries the
    // nearest number outside at either end.
    EXPECT_EQ(fonts.GetItem(21).Type, 21);
    for (int bad : {-1, 22}) {
        try {
            fonts.GetItem(bad);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "TPrnFonts[int]: invalid index");
        }
    }
    // GetByType depends on the type code held in the entry, not on its position alone. With entry
    // 3 marked as 40, asking for type 3 is an error instead of a silently wrong font.
    fonts.GetItem(3).Type = 40;  // a stored entry with a strange type code
    try {
        fonts.GetByType(3);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TPrnFonts[TPrFontType]: invalid index");
    }
    // A zero divisor gives -1 instead of a division fault, so -1 can mean an error as well as a
    // result.
    EXPECT_EQ(MulDiv(10, 3, 0), -1);
    // 5 * 3 / 2 is 7.5 and is rounded to 8; plain integer division would give 7.
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
}

TEST_F(PrtInfoTest, SaveToItsSettingsPath)
{
    struct Case {
        const char* name;
        QString path;
        bool createFile;
        bool written;
        QString box;
    };
    // Missing parts are created for the path under REP_PRT_INFO, but a bare "R1" must exist
    // already, otherwise saving ends in a message. The last row leaves its box empty because the
    // expected text contains the file's path, known only at run time.
    const Case cases[] = {
        {"the root", "", true, true, ""},
        {"a path with backslashes, parts made", "REP_PRT_INFO\\R1", true, true, ""},
        {"a missing report part", "R1", true, false, "Не удалось сохранить настройку печати\nдля отчета с псевдонимом R1"},
        {"a part name in a missing file", "R1", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so boxes from an earlier one would spoil the
        // counts.
        boxes.clear();
        // The position in the array gives each case its own file, s0.dat to s3.dat. This needs c
        // to be a reference: the address of a copy would not lie in the array.
        const QString file = Path(QStringLiteral("s%1.dat").arg(&c - cases));
        if (c.createFile)
            MakeDat(QFileInfo(file).fileName(), QStringLiteral("RE"));
        const QByteArray before = FileBytes(file);
        TPrtInfo info;
        info.SettingsFile = file;
        info.SettingsPath = c.path;
        info.LeftMargin = 17;
        info.Save();
        if (c.written) {
            TConfigBase base;
            ASSERT_TRUE(base.OpenReadOnly(true, file, false, QString(), 0));
            // An empty path means the root, -1. Otherwise the part is looked up in a store opened
            // for reading, so it must have been made by Save.
            const int part = c.path.isEmpty() ? -1 : base.OpenPath(-1, c.path, false, false);
            TPrtInfo back;
            EXPECT_TRUE(back.LoadFromBase(base, part));
            EXPECT_EQ(back.LeftMargin, 17);
            base.Close();
            EXPECT_TRUE(boxes.empty());
        } else {
            // A failed save must leave the file as it was, byte for byte, and show exactly one
            // message.
            EXPECT_EQ(FileBytes(file), before);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Text, c.box.isEmpty() ? "Не удалось открыть файл " + file : c.box);
        }
    }
}

TEST_F(PrtInfoTest, DefaultsComeFromConfigDat)
{
    TPrtInfo defaults;
    defaults.TopMargin = 25;
    defaults.Save();  // "CONFIG.DAT", root
    TPrtInfo info;
    // Reads from the place where an unchanged record saves, so the margin written just above comes
    // back.
    info.LoadDefaults();
    EXPECT_EQ(info.TopMargin, 25);

    TPrtInfo copy;
    info.DriverBlock = QByteArray("abc");
    info.SettingsPath = QStringLiteral("X");
    // Assign takes the settings path along with the values, so saving the copy would go to the
    // source's path and not to the root.
    copy.Assign(info);
    EXPECT_EQ(copy.TopMargin, 25);
    EXPECT_EQ(copy.DriverBlock, "abc");
    EXPECT_EQ(copy.SettingsPath, "X");
}

} // namespace
