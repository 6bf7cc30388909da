// Values: direct and buffered writes, dates as the days they are, typed and
// logical values, and cells the buffer cannot hold.
#include "SheetFixture.h"

#include "../CommaLocale.h"

#include "common/Guards.h"
#include "common/SysUtils.h"
#include "exchange/OfficeConvert.h"
#include "exchange/XlsxWrite.h"
#include "platform/Exception.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

// The rows of a CSV text, each a list of its fields: quoted fields may hold
// the separator, quotes doubled and line breaks.
QList<QStringList> CsvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// The first sheet of a saved workbook as the spreadsheet program shows it:
// its cells' texts, row by row, read by LibreOffice itself.
QList<QStringList> ShownRows(const QString& path)
{
    // Comma-separated, UTF-8, each cell's text as shown.
    return CsvRows(QString::fromUtf8(ConvertWithOffice(
        FileContents(path), "xlsx", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true")));
}

QString ValueAt(const TOleSheet& sheet, int row, int col)
{
    const TSheetCell* cell = sheet.Worksheet->FindCell(row, col);
    if (!cell || cell->Kind == TCellKind::Empty)
        return QStringLiteral("-");
    if (cell->Kind == TCellKind::Text)
        return QLatin1Char('"') + sheet.Workbook->Text(cell->Text) + QLatin1Char('"');
    return QString::number(cell->Number, 'g', 15);
}

}  // namespace

TEST_F(TSheetTest, DirectWritesByPutKind)
{
    auto sheet = MakeSheet();
    sheet->SelectRange(2, 2, 2, 4);
    sheet->PutValue(QStringLiteral("x"), QString());
    EXPECT_EQ(ValueAt(*sheet, 2, 2), "\"x\"");
    EXPECT_EQ(ValueAt(*sheet, 2, 3), "-");
    sheet->SelectRange(3, 2, 3, 4);
    sheet->PutTypedValue(TMValue(7.5));
    EXPECT_EQ(ValueAt(*sheet, 3, 2), "7.5");
    EXPECT_EQ(ValueAt(*sheet, 3, 3), "7.5");
    EXPECT_EQ(ValueAt(*sheet, 3, 4), "7.5");
    // A direct value sends the queue first: its format is on the cell.
    EXPECT_EQ(Sent, (QStringList{"Range(\"B2:D2\").NumberFormat = \"\"", "Range(\"B2:B2\").Value = \"x\"",
                                 "Range(\"B3:D3\").Value = 7.5"}));
    // An unknown value writes nothing directly.
    sheet->SelectRange(4, 2, 4, 2);
    sheet->PutTypedValue(TMValue().SetEmpty(vtUnknown));
    EXPECT_EQ(sheet->Worksheet->FindCell(4, 2), nullptr);
}

TEST_F(TSheetTest, BufferedWritesGoInBlocksOf500Rows)
{
    auto sheet = MakeSheet();
    sheet->BufferFirstColumn = 2;
    sheet->BufferColumns = 3;
    for (int row = 1; row <= 500; ++row) {
        sheet->SelectRange(row, 2, row, 4);
        sheet->PutTypedValue(TMValue(row));
    }
    EXPECT_TRUE(sheet->Buffering);
    EXPECT_TRUE(Sent.filter("Value").isEmpty()) << "the 500th row is still in the buffer";
    EXPECT_EQ(sheet->Worksheet->FindCell(500, 2), nullptr);
    sheet->SelectRange(501, 3, 501, 3);
    sheet->PutValue(QStringLiteral("c501"), QStringLiteral("@"));
    EXPECT_EQ(Sent.filter("Value"), QStringList{"Range(\"B1:D500\").Value = <block>"});
    EXPECT_EQ(ValueAt(*sheet, 500, 2), "500");
    EXPECT_EQ(ValueAt(*sheet, 500, 3), "-") << "only the first cell of a range is buffered";
    EXPECT_EQ(sheet->BufferFirstRow, 501);
    // Skipped rows: the next block starts at the row about to be written.
    sheet->SelectRange(1200, 4, 1200, 4);
    sheet->PutTypedValue(TMValue(QStringLiteral("d1200")));
    EXPECT_EQ(Sent.filter("Value").last(), "Range(\"B501:D1000\").Value = <block>");
    EXPECT_EQ(sheet->BufferFirstRow, 1200);
    EXPECT_EQ(ValueAt(*sheet, 501, 3), "\"c501\"");
    sheet->SelectRange(1201, 2, 1201, 2);
    sheet->PutTypedValue(TMValue(1.25));
    sheet->Finish();
    EXPECT_EQ(Sent.filter("Value").last(), "Range(\"B1200:D1201\").Value = <block>");
    EXPECT_EQ(ValueAt(*sheet, 1200, 4), "\"d1200\"");
    EXPECT_EQ(ValueAt(*sheet, 1201, 2), "1.25");
    EXPECT_EQ(sheet->Worksheet->FindCell(1202, 2), nullptr) << "the surplus rows of the array stay out";
}

TEST_F(TSheetTest, ACellOutsideTheBufferIsRefused)
{
    const struct {
        const char* what;
        int row, col;
        bool typed;
        const char* message;
    } cases[] = {
        {"a column before the buffer", 3, 1, false, "Не удалось изменить массив.\nНеверный индекс"},
        {"a column after it", 3, 5, true, "Индекс массива вне допустимых границ"},
        {"a row before the block", 1, 2, false, "Не удалось изменить массив.\nНеверный индекс"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = MakeSheet();
        sheet->BufferFirstColumn = 2;
        sheet->BufferColumns = 3;
        sheet->SelectRange(2, 2, 2, 2);
        sheet->SelectRange(c.row, c.col, c.row, c.col);
        try {
            if (c.typed)
                sheet->PutTypedValue(TMValue(1));
            else
                sheet->PutValue(QStringLiteral("1"), QString());
            FAIL() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

// Dates read back from the file are the days they are, in both modes; one
// before the sheet's first day is its text under the text format.
TEST_F(TSheetTest, DatesReadBackAsTheirDays)
{
    const struct {
        const char* what;
        TNullDate date;
        const char* type;
        QDate day;
        const char* text;
        const char* format;
    } cases[] = {
        {"empty", TNullDate(), nullptr, QDate(), nullptr, nullptr},
        {"31 December 1899", TNullDate(EncodeDate(1899, 12, 31)), "inlineStr", QDate(), "31.12.1899", "@"},
        {"15 February 1900", TNullDate(EncodeDate(1900, 2, 15)), "n", QDate(1900, 2, 15), nullptr, "dd.mm.yyyy"},
        {"1 January 1900", TNullDate(EncodeDate(1900, 1, 1)), "n", QDate(1900, 1, 1), nullptr, "dd.mm.yyyy"},
        {"1 March 1900", TNullDate(EncodeDate(1900, 3, 1)), "n", QDate(1900, 3, 1), nullptr, "dd.mm.yyyy"},
        {"17 May 2024", TNullDate(EncodeDate(2024, 5, 17)), "n", QDate(2024, 5, 17), nullptr, "dd.mm.yyyy"},
    };
    for (bool buffered : {false, true}) {
        auto sheet = MakeSheet();
        sheet->DateSeparator = QStringLiteral(".");
        if (buffered)
            sheet->BufferColumns = 1;
        int row = 0;
        for (const auto& c : cases) {
            sheet->SelectRange(++row, 1, row, 1);
            sheet->PutDate(c.date, QStringLiteral("dd.mm.yyyy"));
        }
        sheet->Finish();
        const auto book = SaveAndRead(*sheet, buffered ? "buffered.xlsx" : "direct.xlsx");
        const auto& s = book.Sheets.at(0);
        row = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (buffered ? " buffered" : " direct"));
            const QString address = QStringLiteral("A%1").arg(++row);
            if (!c.type) {
                EXPECT_FALSE(s.Cells.contains(address));
                continue;
            }
            const xlsxread::TCell cell = s.Cells.value(address);
            EXPECT_EQ(cell.Type, QLatin1String(c.type));
            if (c.day.isValid())
                EXPECT_EQ(xlsxread::DayOfSerial(cell.Value.toDouble()), c.day);
            else
                EXPECT_EQ(cell.Value, QString::fromUtf8(c.text));
            EXPECT_EQ(book.FormatOf(s, address).NumberFormat, QString::fromUtf8(c.format));
        }
    }
}

// A date's format in the program's notation, minutes "n" and milliseconds
// "z" among it, becomes the file's number format, and the spreadsheet shows
// the minutes as minutes, not as the month.
TEST_F(TSheetTest, TheProgramsDateFormatShowsTheSameInTheSpreadsheet)
{
    const struct {
        const char* format;
        const char* numberFormat;
        const char* shown;  // by LibreOffice; none: its locale's
    } cases[] = {
        {"dd.mm.yyyy hh:nn", "dd.mm.yyyy hh:mm", "05.03.2024 10:07"},
        {"hh:nn:ss", "hh:mm:ss", "10:07:09"},
        {"d.m.yy h:n", "d.m.yy h:m", "5.3.24 10:7"},
        {"HH:NN", "HH:mm", "10:07"},
        {"dd.mm.yyyy 'г.' hh:nn", "dd.mm.yyyy \"г.\" hh:mm", "05.03.2024 г. 10:07"},
        {"\"nn\" hh:nn", "\"nn\" hh:mm", "nn 10:07"},
        {"'say \"n\"' hh:nn", "\"say \"\\\"\"n\"\\\"\"\" hh:mm", "say \"n\" 10:07"},
        // The milliseconds follow the spreadsheet's own decimal separator.
        {"hh:nn:ss.zzz", "hh:mm:ss.000", nullptr},
        {"dd.mm.yyyy", "dd.mm.yyyy", "05.03.2024"},
    };
    const TNullDate moment(EncodeDate(2024, 3, 5) + EncodeTime(10, 7, 9, 250));
    for (bool buffered : {false, true}) {
        auto sheet = MakeSheet();
        if (buffered)
            sheet->BufferColumns = 1;
        int row = 0;
        for (const auto& c : cases) {
            sheet->SelectRange(++row, 1, row, 1);
            sheet->PutDate(moment, QString::fromUtf8(c.format));
        }
        sheet->Finish();
        const QString name = buffered ? QStringLiteral("buffered.xlsx") : QStringLiteral("direct.xlsx");
        const auto book = SaveAndRead(*sheet, name);
        row = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.format << (buffered ? " buffered" : " direct"));
            EXPECT_EQ(book.FormatOf(book.Sheets.at(0), QStringLiteral("A%1").arg(++row)).NumberFormat,
                      QString::fromUtf8(c.numberFormat));
        }
        if (SpreadsheetOffice().isEmpty())
            continue;
        const QList<QStringList> shown = ShownRows(Dir.filePath(name));
        row = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.format << (buffered ? " buffered" : " direct"));
            if (c.shown)
                EXPECT_EQ(shown.value(row).value(0), QString::fromUtf8(c.shown));
            ++row;
        }
    }
}

TEST_F(TSheetTest, TypedAndTypedInValues)
{
    TLocal_DecimalSeparator comma(u',');
    auto sheet = MakeSheet();
    sheet->BufferColumns = 2;
    const struct {
        const char* what;
        std::function<void(TOleSheet&)> put;
        const char* type;
        const char* value;
    } cases[] = {
        {"logical true", [](TOleSheet& s) { s.PutTypedValue(TMValue(true)); }, "inlineStr", "Да"},
        {"logical false", [](TOleSheet& s) { s.PutTypedValue(TMValue(false)); }, "inlineStr", "Нет"},
        {"integer", [](TOleSheet& s) { s.PutTypedValue(TMValue(42)); }, "n", "42"},
        {"number", [](TOleSheet& s) { s.PutTypedValue(TMValue(-3.25)); }, "n", "-3.25"},
        {"text", [](TOleSheet& s) { s.PutTypedValue(TMValue(QStringLiteral("Итого"))); }, "inlineStr", "Итого"},
        {"unknown: an empty cell", [](TOleSheet& s) { s.PutTypedValue(TMValue().SetEmpty(vtUnknown)); }, nullptr,
         nullptr},
        {"a number typed in", [](TOleSheet& s) { s.PutValue(QStringLiteral("1 234,5"), QStringLiteral("0.00")); },
         "n", "1234.5"},
        {"a code kept as text", [](TOleSheet& s) { s.PutText(QStringLiteral("00123")); }, "inlineStr", "00123"},
        {"a text that is no number", [](TOleSheet& s) { s.PutValue(QStringLiteral("12,5 кг"), QString()); },
         "inlineStr", "12,5 кг"},
    };
    int row = 0;
    for (const auto& c : cases) {
        sheet->SelectRange(++row, 1, row, 1);
        c.put(*sheet);
    }
    sheet->Finish();
    const auto book = SaveAndRead(*sheet);
    const auto& s = book.Sheets.at(0);
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = QStringLiteral("A%1").arg(++row);
        if (!c.type) {
            EXPECT_FALSE(s.Cells.contains(address));
            continue;
        }
        EXPECT_EQ(s.Cells.value(address).Type, QLatin1String(c.type));
        EXPECT_EQ(s.Cells.value(address).Value, QString::fromUtf8(c.value));
    }
}

// Texts XML cannot hold and numbers a file cannot: the workbook stays one a
// spreadsheet program opens (every part well-formed, as the reader checks),
// the characters XML forbids dropped, NaN and infinity empty cells.
TEST_F(TSheetTest, HostileTextsAndNumbers)
{
    auto sheet = MakeSheet();
    const struct {
        const char* what;
        std::function<void(TOleSheet&)> put;
        const char* type;
        QString value;
    } cases[] = {
        {"U+FFFE and U+FFFF", [](TOleSheet& s) { s.PutText(QString::fromUtf16(u"a\uFFFEb\uFFFFc")); }, "inlineStr",
         QStringLiteral("abc")},
        {"control characters",
         [](TOleSheet& s) { s.PutText(QStringLiteral("x") + QChar(1) + QStringLiteral("y") + QChar(0x1F) + u'z'); },
         "inlineStr", QStringLiteral("xyz")},
        {"tab and line feed stay", [](TOleSheet& s) { s.PutText(QStringLiteral("a\tb\nc")); }, "inlineStr",
         QStringLiteral("a\tb\nc")},
        {"half a surrogate pair", [](TOleSheet& s) { s.PutText(QChar(0xD800) + QStringLiteral("q")); }, "inlineStr",
         QStringLiteral("q")},
        {"a whole surrogate pair stays", [](TOleSheet& s) { s.PutText(QString::fromUtf16(u"\U0001F600")); },
         "inlineStr", QString::fromUtf16(u"\U0001F600")},
        // Texts that read as escapes have their "_" escaped, so that they
        // read back as they were, not as the characters they name.
        {"an escape-like text", [](TOleSheet& s) { s.PutText(QStringLiteral("_x000D_")); }, "inlineStr",
         QStringLiteral("_x005F_x000D_")},
        {"an escaped escape", [](TOleSheet& s) { s.PutText(QStringLiteral("_x005F_x000D_")); }, "inlineStr",
         QStringLiteral("_x005F_x005F_x005F_x000D_")},
        {"small hex digits, within a text", [](TOleSheet& s) { s.PutText(QStringLiteral("a_x00e9_b_x0041_")); },
         "inlineStr", QStringLiteral("a_x005F_x00e9_b_x005F_x0041_")},
        {"no escape: a capital X, a letter past F, no end",
         [](TOleSheet& s) { s.PutText(QStringLiteral("_X000D_ _x12G4_ _x000D")); }, "inlineStr",
         QStringLiteral("_X000D_ _x12G4_ _x000D")},
        {"NaN: an empty cell", [](TOleSheet& s) { s.PutTypedValue(TMValue(std::nan(""))); }, nullptr, QString()},
        {"infinity: an empty cell", [](TOleSheet& s) { s.PutTypedValue(TMValue(HUGE_VAL)); }, nullptr, QString()},
        {"minus infinity: an empty cell", [](TOleSheet& s) { s.PutTypedValue(TMValue(-HUGE_VAL)); }, nullptr,
         QString()},
    };
    int row = 0;
    for (const auto& c : cases) {
        sheet->SelectRange(++row, 1, row, 1);
        c.put(*sheet);
    }
    // A font name and a sheet name with control characters.
    sheet->Worksheet->SetTextProperty({TSheetArea{1, 1, 1, 1}}, TCellProperty::FontName,
                                      QStringLiteral("Ari") + QChar(2) + QStringLiteral("al"));
    sheet->Worksheet->Name = QStringLiteral("Лист") + QChar(0xFFFF) + QChar(7);
    sheet->Finish();
    const auto book = SaveAndRead(*sheet);
    const auto& s = book.Sheets.at(0);
    EXPECT_EQ(s.Name, QStringLiteral("Лист"));
    EXPECT_EQ(book.FormatOf(s, QStringLiteral("A1")).FontName, QStringLiteral("Arial"));
    row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = QStringLiteral("A%1").arg(++row);
        if (!c.type) {
            EXPECT_FALSE(s.Cells.contains(address) && !s.Cells.value(address).Value.isEmpty())
                << s.Cells.value(address).Value.toStdString();
            continue;
        }
        EXPECT_EQ(s.Cells.value(address).Type, QLatin1String(c.type));
        EXPECT_EQ(s.Cells.value(address).Value, c.value);
    }
}

// Texts that look like the file's escapes of characters read back in the
// spreadsheet program as they were put, whichever writer saved them; the
// escapes a text needs come out as the characters they stand for.
TEST_F(TSheetTest, EscapeLikeTextsReadBackInTheSpreadsheetAsPut)
{
    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString texts[] = {
        QStringLiteral("_x000D_"),
        QStringLiteral("_x005F_x000D_"),
        QStringLiteral("a_x00e9_b_x0041_"),
        QStringLiteral("_X000D_ _x12G4_ _x000D"),
        QStringLiteral("__x0041__"),
        QStringLiteral("Ёлка _x0416_"),
    };
    auto ole = MakeSheet();
    TWorksheetModel& sheet = *ole->Worksheet;
    sheet.SetTextProperty({{1, 1, 40, 1}}, TCellProperty::NumberFormat, QStringLiteral("@"));
    int row = 0;
    for (const QString& t : texts) {
        ++row;
        sheet.SetValue({row, 1, row, 1}, TSheetValue::OfText(t));
    }
    QList<QStringList> expected;
    for (const QString& t : texts)
        expected << QStringList{t};
    const QString ours = Dir.filePath(QStringLiteral("ours.xlsx"));
    const QString library = Dir.filePath(QStringLiteral("library.xlsx"));
    WriteXlsxFile(*ole->Workbook, ours);
    WriteXlsxFileInPlace(*ole->Workbook, library);
    EXPECT_EQ(ShownRows(ours), expected);
    EXPECT_EQ(ShownRows(library), expected);
}

// A put before any range is chosen, and a buffer width changed after the
// buffer was made, neither write outside the sheet nor the buffer.
TEST_F(TSheetTest, NoRangeAndAChangedBufferWidth)
{
    auto direct = MakeSheet();
    for (const auto& put : std::vector<std::function<void(TOleSheet&)>>{
             [](TOleSheet& s) { s.PutValue(QStringLiteral("x"), QString()); },
             [](TOleSheet& s) { s.PutTypedValue(TMValue(1)); },
             [](TOleSheet& s) { s.PutDate(TNullDate(EncodeDate(2024, 1, 1)), QStringLiteral("dd.mm.yyyy")); }}) {
        try {
            put(*direct);
            ADD_FAILURE() << "written without a range";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message() == "Не выбран диапазон ячеек листа Excel" ||
                        e.Message().startsWith("Неверный адрес диапазона ячеек"))
                << e.Message().toStdString();
        }
    }
    auto sheet = MakeSheet();
    sheet->BufferColumns = 2;
    sheet->SelectRange(1, 1, 1, 1);
    sheet->PutTypedValue(TMValue(1));
    sheet->BufferColumns = 5;
    sheet->SelectRange(2, 2, 2, 2);
    sheet->PutTypedValue(TMValue(2));
    sheet->SelectRange(2, 4, 2, 4);
    EXPECT_THROW(sheet->PutTypedValue(TMValue(4)), Exception);
    sheet->Finish();
    EXPECT_EQ(ValueAt(*sheet, 1, 1), "1");
    EXPECT_EQ(ValueAt(*sheet, 2, 2), "2");
}

namespace {

// A sheet part with every number cell's value as the shortest text that
// reads back the same, as the save writes them; the library writes 16
// digits. The cells' kinds come from the sheet.
QByteArray ShortestNumbers(const QByteArray& part, const TWorksheetModel& sheet)
{
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"( s=\"\\d+\")?><v>([^<]*)</v>"));
    const QString text = QString::fromUtf8(part);
    QString out;
    qsizetype copied = 0;
    for (auto it = cell.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int col = 0;
        for (const QChar c : m.captured(1))
            col = col * 26 + (c.unicode() - u'A' + 1);
        const TSheetCell* found = sheet.FindCell(m.captured(2).toInt(), col);
        if (!found || found->Kind != TCellKind::Number)
            continue;
        char shortest[32];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, found->Number).ptr;
        out += text.mid(copied, m.capturedStart(4) - copied) + QString::fromLatin1(shortest, end - shortest);
        copied = m.capturedEnd(4);
    }
    return (out + text.mid(copied)).toUtf8();
}

}  // namespace

// The save writes the cells itself, not through the library: the sheets
// and the formats are byte for byte what the library writes (row tags and
// heights, blank cells, texts with their escapes and kept blanks, dates as
// its day numbers, format numbers in the order of use), the numbers as
// their shortest texts.
TEST_F(TSheetTest, CellsAreWrittenAsTheLibraryWritesThem)
{
    auto ole = MakeSheet();
    TWorkbookModel& book = *ole->Workbook;
    book.DefaultFontName = QStringLiteral("MS Sans Serif");
    book.DefaultFontSize = 9;
    TWorksheetModel& sheet = *ole->Worksheet;
    sheet.DefaultRowHeight = 12.75;
    auto put = [&](int row, int col, const TSheetValue& v) { sheet.SetValue({row, col, row, col}, v); };
    auto text = [](const QString& t) { return TSheetValue::OfText(t); };
    sheet.SetTextProperty({{1, 1, 40, 3}}, TCellProperty::NumberFormat, QStringLiteral("@"));
    const QString texts[] = {
        QStringLiteral("plain"), QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("\ttab"),
        QStringLiteral("a\nb"), QStringLiteral("\n"), QStringLiteral("a\rb\r"), QStringLiteral("\r"),
        QStringLiteral("&<>\"' &amp;"), QStringLiteral("_x000D_"), QStringLiteral("Привет, мир"),
        QString::fromUtf16(u"\U0001F600 emoji"), QString(QChar(0xD800)) + QStringLiteral("lone"),
        QStringLiteral("x") + QChar(0xDC00), QString::fromUtf16(u"a\uFFFEb\uFFFF"), QString(QChar(1)),
        QStringLiteral("\x7f") + QChar(2), QString::fromUtf16(u"\u00A0nbsp\u00A0"), QString::fromUtf16(u"\u2028"),
        QString::fromUtf16(u"\uE000\uFFFD"), QString(32767, u'я'), QStringLiteral("12345"), QStringLiteral("   "),
    };
    int row = 1;
    for (const QString& t : texts)
        put(row++, 2, text(t));
    const double numbers[] = {0, -0.0, 0.1, 89.9, 1.0 / 3, 1e20, 1e-7, 123456789012345678.0, 9007199254740993.0,
                              -1.5e300, 5e-324, 2.5, -42, std::nan(""), HUGE_VAL};
    row = 1;
    for (const double n : numbers)
        put(row++, 4, TSheetValue::OfNumber(n));
    sheet.SetProperty({{14, 4, 14, 4}}, TCellProperty::Bold, 1);  // NaN with a style: a blank cell
    const double dates[] = {45356.43767939815, 45356.4375, 2.5, 1, 60.25, 61, 0.75, 2958465.999988426,
                            EncodeDate(2024, 3, 5) + EncodeTime(23, 59, 59, 999), 36526.000011574};
    row = 1;
    for (const double d : dates)
        put(row++, 5, TSheetValue::OfDate(d));
    sheet.SetProperty({{3, 7, 6, 8}}, TCellProperty::BorderTop, bwThin);  // styled blanks
    sheet.SetProperty({{20, 9, 20, 9}}, TCellProperty::Italic, 1);
    put(20, 16384, TSheetValue::OfNumber(7));
    put(21, 703, text(QStringLiteral("AAA")));
    put(22, 27, TSheetValue::OfNumber(1));
    const std::pair<int, double> heights[] = {{2, 12.75}, {3, 15}, {4, 35}, {5, 1.0 / 3}, {6, 409.5},
                                              {30, 12.75}, {31, 15}, {45, 1e-5}, {50, 13.5}};
    for (const auto& [r, h] : heights)
        sheet.SetRowHeight(r, r, h);
    // A second sheet takes the formats on from the first; an empty third
    // one has no cell data at all.
    auto second = book.NewSheet();
    book.Sheets.push_back(second);
    second->SetProperty({{2, 2, 3, 3}}, TCellProperty::Underline, 2);
    second->SetValue({2, 2, 2, 2}, TSheetValue::OfNumber(3.25));
    second->SetValue({5, 1, 5, 1}, text(QStringLiteral("b")));
    book.Sheets.push_back(book.NewSheet());
    book.Sheets.back()->SetRowHeight(4, 4, 20);
    book.Sheets.push_back(book.NewSheet());

    const QString ours = Dir.filePath(QStringLiteral("ours.xlsx"));
    const QString library = Dir.filePath(QStringLiteral("library.xlsx"));
    WriteXlsxFile(book, ours);
    WriteXlsxFileInPlace(book, library);
    EXPECT_EQ(xlsxread::TBook::Part(ours, QStringLiteral("xl/styles.xml")),
              xlsxread::TBook::Part(library, QStringLiteral("xl/styles.xml")));
    for (size_t i = 0; i < book.Sheets.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        const QByteArray written = xlsxread::TBook::Part(ours, part);
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written, ShortestNumbers(xlsxread::TBook::Part(library, part), *book.Sheets[i]));
    }
    EXPECT_TRUE(xlsxread::TBook::Part(ours, QStringLiteral("xl/worksheets/sheet1.xml")).contains("<v>89.9</v>"));
    // What the file holds, not only what the library writes: a time alone
    // is its fraction of a day, an escape-like text has its "_" escaped.
    const auto read = xlsxread::TBook::Read(ours);
    EXPECT_EQ(read.Sheets[0].Cells.value(QStringLiteral("E7")).Value, QStringLiteral("0.75"));
    EXPECT_EQ(read.Sheets[0].Cells.value(QStringLiteral("B10")).Value, QStringLiteral("_x005F_x000D_"));

    // Both ways of writing give the same bytes under a decimal comma.
    const QString oursComma = Dir.filePath(QStringLiteral("ours-comma.xlsx"));
    const QString libraryComma = Dir.filePath(QStringLiteral("library-comma.xlsx"));
    {
        const TCommaLocale comma;
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        WriteXlsxFile(book, oursComma);
        WriteXlsxFileInPlace(book, libraryComma);
    }
    const QStringList parts = xlsxread::TBook::PartNames(ours);
    EXPECT_TRUE(parts.contains(QStringLiteral("xl/styles.xml")));
    for (const QString& part : parts) {
        if (part == QLatin1String("docProps/core.xml"))  // its time of writing
            continue;
        EXPECT_EQ(xlsxread::TBook::Part(oursComma, part), xlsxread::TBook::Part(ours, part)) << part.toStdString();
        EXPECT_EQ(xlsxread::TBook::Part(libraryComma, part), xlsxread::TBook::Part(library, part))
            << part.toStdString();
    }
}
