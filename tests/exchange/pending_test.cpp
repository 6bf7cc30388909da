// Queued cell properties: what each format call queues, how addresses of
// one item merge, and what a send puts on the sheet.
#include "SheetFixture.h"

#include "common/ConfigAccess.h"
#include "platform/Exception.h"

#include <functional>

namespace {

// The arguments go row first: (2, 2, 2, 4) is B2:D2. The selection stays in force for the format
// calls after it, until the next At.
void At(TOleSheet& s, int row1, int col1, int row2, int col2)
{
    s.SelectRange(row1, col1, row2, col2);
}

// Each call queues the same name and value, so the cases can watch how the addresses of one item
// grow.
void BoldAt(TOleSheet& s, int row1, int col1, int row2, int col2)
{
    At(s, row1, col1, row2, col2);
    s.SetProperty(QStringLiteral("Bold"), QStringLiteral("1"));
}

// The steps run on a fresh sheet. `items` lists the queue in the order the items were created,
// each as name, value and address list, so a wrong order fails as well as a wrong address.
struct TQueueCase {
    const char* what;
    std::function<void(TOleSheet&)> steps;
    QStringList items;
};

}  // namespace

TEST_F(TSheetTest, QueuedPropertiesAndTheirAddresses)
{
    const QString sans = QStringLiteral("MS Sans Serif");
    const TQueueCase cases[] = {
        {"along a row",
         [](TOleSheet& s) {
             // A1 is queued first, B1 touches it on the right and makes it A1:B1, and C1 makes it
             // A1:C1. One address is sent in the end instead of three.
             BoldAt(s, 1, 1, 1, 1);
             BoldAt(s, 1, 2, 1, 2);
             BoldAt(s, 1, 3, 1, 3);
         },
         {"Bold=1 A1:C1;"}},
        {"down a column",
         [](TOleSheet& s) {
             BoldAt(s, 1, 1, 1, 1);
             BoldAt(s, 2, 1, 2, 1);
             BoldAt(s, 3, 1, 3, 1);
         },
         {"Bold=1 A1:A3;"}},
        {"separate areas",
         [](TOleSheet& s) {
             BoldAt(s, 1, 1, 1, 1);
             BoldAt(s, 1, 3, 1, 3);
         },
         {"Bold=1 A1;C1;"}},
        {"no merge across rows",
         [](TOleSheet& s) {
             // The second area lies right below the first with the same columns, but an area two
             // columns wide does not grow downwards. The single cells of the case before last did.
             BoldAt(s, 1, 1, 1, 2);
             BoldAt(s, 2, 1, 2, 2);
         },
         {"Bold=1 A1:B1;A2:B2;"}},
        {"a row run does not turn down a column",
         [](TOleSheet& s) {
             // B2 lies below the end of the run A1:B1. Growing downwards would take in A2, which
             // was never made bold, so B2 starts an area of its own.
             BoldAt(s, 1, 1, 1, 1);
             BoldAt(s, 1, 2, 1, 2);
             BoldAt(s, 2, 2, 2, 2);
         },
         {"Bold=1 A1:B1;B2;"}},
        {"only the last area grows",
         [](TOleSheet& s) {
             // A1 does not touch E5 and opens a second area. B1 is then compared with that last
             // area and extends it to A1:B1.
             BoldAt(s, 5, 5, 5, 5);
             BoldAt(s, 1, 1, 1, 1);
             BoldAt(s, 1, 2, 1, 2);
         },
         {"Bold=1 E5;A1:B1;"}},
        {"values and names apart",
         [](TOleSheet& s) {
             // An item is found by its name and value together. Bold 0 on B1 therefore does not
             // extend the Bold 1 area next to it, and Italic opens a third item.
             BoldAt(s, 1, 1, 1, 1);
             At(s, 1, 2, 1, 2);
             s.SetProperty(QStringLiteral("Bold"), QStringLiteral("0"));
             s.SetProperty(QStringLiteral("Italic"), QStringLiteral("1"));
         },
         {"Bold=1 A1;", "Bold=0 B1;", "Italic=1 B1;"}},
        {"all edges medium",
         [](TOleSheet& s) {
             // The first argument is for the four edges together, followed by left, right, top and
             // bottom. An edge given as -1 adds nothing of its own, so code 2 puts the weight
             // -4138 on each edge.
             At(s, 1, 1, 1, 1);
             s.SetBorders(2, -1, -1, -1, -1);
         },
         {"WeightL=-4138 A1;", "WeightR=-4138 A1;", "WeightT=-4138 A1;", "WeightB=-4138 A1;"}},
        {"two weights on one edge",
         [](TOleSheet& s) {
             // The common code 1 queues weight 2 on every edge, and the left edge's own code 2
             // queues -4138 as well. The common weight is not withdrawn: it stands before the
             // edge's own in the queue.
             At(s, 1, 1, 1, 1);
             s.SetBorders(1, 2, -1, -1, -1);
         },
         {"WeightL=2 A1;", "WeightL=-4138 A1;", "WeightR=2 A1;", "WeightT=2 A1;", "WeightB=2 A1;"}},
        {"thick by codes 4 and 5, nothing by 0 and 3",
         [](TOleSheet& s) {
             At(s, 2, 2, 2, 2);
             s.SetBorders(0, 5, 4, 0, 3);
         },
         {"WeightL=4 B2;", "WeightR=4 B2;"}},
        {"the default font queues nothing",
         [sans](TOleSheet& s) {
             // SetFont queues just what differs from the default, and here nothing does. The next
             // case changes the italic flag alone and gets that single item.
             At(s, 1, 1, 1, 1);
             s.SetFont(sans, 10, false, false, false);
         },
         {}},
        {"italic alone",
         [sans](TOleSheet& s) {
             At(s, 1, 1, 1, 1);
             s.SetFont(sans, 10, false, true, false);
         },
         {"Italic=1 A1;"}},
        {"a font that differs, in its order",
         [](TOleSheet& s) {
             At(s, 1, 1, 1, 1);
             s.SetFont(QStringLiteral("Arial"), 12, true, true, true);
         },
         {"Name=Arial A1;", "Size=12 A1;", "Bold=1 A1;", "Italic=1 A1;", "Underline=2 A1;"}},
        {"direct mode narrows a font to the first column",
         [sans](TOleSheet& s) {
             // The font is queued for B2 alone, but the highlight called afterwards still covers
             // B2:D2. The narrowing applies to the font's items and leaves the selection as it
             // was.
             At(s, 2, 2, 2, 4);
             s.SetFont(sans, 10, false, true, false);
             s.HighlightRange();
         },
         {"Italic=1 B2;", "Color=12648447 B2:D2;"}},
        {"buffered mode keeps the whole range",
         [sans](TOleSheet& s) {
             // A BufferColumns value set before the call switches to the buffered mode, and the
             // same SetFont as in the case above now covers B2:D2.
             s.BufferColumns = 4;
             At(s, 2, 2, 2, 4);
             s.SetFont(sans, 10, false, true, false);
         },
         {"Italic=1 B2:D2;"}},
        {"vertical text centred across",
         [](TOleSheet& s) {
             // The last argument turns the text by 90 degrees. Code 7 then gives the plain
             // centring -4108, while for horizontal text, two cases below, it gives 7.
             At(s, 1, 1, 1, 1);
             s.SetAlignment(7, false, 0, 1);
         },
         {"Orientation=90 A1;", "HorizontalAlignment=-4108 A1;", "WrapText=0 A1;"}},
        {"left, wrapped, top",
         [](TOleSheet& s) {
             At(s, 1, 1, 1, 1);
             s.SetAlignment(2, true, 1, 0);
         },
         {"HorizontalAlignment=-4131 A1;", "WrapText=1 A1;", "VerticalAlignment=-4160 A1;"}},
        {"centred across selection, vertically centred; unknown codes queue nothing",
         [](TOleSheet& s) {
             At(s, 1, 1, 1, 1);
             s.SetAlignment(7, false, 2, 0);
             // The codes 9 and 5 are unknown and queue no alignment, but the wrap flag is queued
             // in any case. That is why WrapText alone grows to A1:B1.
             At(s, 1, 2, 1, 2);
             s.SetAlignment(9, false, 5, 0);
         },
         {"HorizontalAlignment=7 A1;", "WrapText=0 A1:B1;", "VerticalAlignment=-4108 A1;"}},
        {"number formats in the file's notation",
         [](TOleSheet& s) {
             At(s, 1, 1, 1, 1);
             // Text that is not part of the number pattern is put in quotes together with the
             // blank before it, so it can't be read as format characters.
             s.SetNumberFormat(QStringLiteral("0.00 руб."));
             s.SetAmountFormat();
             s.SetIntegerFormat();
         },
         {"NumberFormat=0.00\" руб.\" A1;", "NumberFormat=#,##0.00 A1;", "NumberFormat=0 A1;"}},
        {"number formats over a blank and a comma",
         [](TOleSheet& s) {
             // The group comma becomes a blank and the decimal point a comma, in each section of a
             // format. The amount format at the end gives the same text as the first call, finds
             // that item again and adds A1 a second time: a repeated address is not filtered out.
             s.ThousandsSeparator = QStringLiteral(" ");
             s.DecimalSeparator = QStringLiteral(",");
             At(s, 1, 1, 1, 1);
             s.SetNumberFormat(QStringLiteral("#,##0.00"));
             s.SetNumberFormat(QStringLiteral("0.00 руб."));
             s.SetNumberFormat(QStringLiteral("0 шт"));
             s.SetNumberFormat(QStringLiteral("#,##0.00;-#,##0.00"));
             s.SetNumberFormat(QStringLiteral("0.0;-0.0;\"нет\""));
             s.SetAmountFormat();
         },
         {"NumberFormat=# ##0,00 A1;A1;", "NumberFormat=0,00\" руб.\" A1;", "NumberFormat=0\" шт\" A1;",
          "NumberFormat=# ##0,00;-# ##0,00 A1;", "NumberFormat=0,0;-0,0;\"нет\" A1;"}},
        {"a comma as list separator parts the sections",
         [](TOleSheet& s) {
             s.ThousandsSeparator = QStringLiteral(" ");
             s.DecimalSeparator = QStringLiteral(",");
             // With a comma as list separator the comma in "#,##0.00" counts as the border of two
             // sections and stays; only the point is replaced. The address list also ends in a
             // comma instead of a semicolon, and B1 still merges with A1.
             s.ListSeparator = QStringLiteral(",");
             At(s, 1, 1, 1, 1);
             s.SetNumberFormat(QStringLiteral("#,##0.00"));
             At(s, 1, 2, 1, 2);
             s.SetNumberFormat(QStringLiteral("#,##0.00"));
         },
         {"NumberFormat=#,##0,00 A1:B1,"}},
        {"a non-breaking thousands separator becomes a blank in the amount",
         [](TOleSheet& s) {
             s.ThousandsSeparator = QString(QChar(0xA0));
             s.DecimalSeparator = QStringLiteral(",");
             At(s, 1, 1, 1, 1);
             s.SetAmountFormat();
         },
         {"NumberFormat=# ##0,00 A1;"}},
    };
    for (const TQueueCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = MakeSheet();
        c.steps(*sheet);
        EXPECT_EQ(Items(*sheet), c.items);
        EXPECT_TRUE(Sent.filter(QStringLiteral("Range(")).isEmpty()) << "queued, not sent: " << Sent.join('\n').toStdString();
        Sent.clear();
    }
}

// An item whose list would reach 255 characters is sent first and starts
// again with the new address alone.
TEST_F(TSheetTest, ALongListIsSentBeforeItReaches255)
{
    auto sheet = MakeSheet();
    bool sent = false;
    // Every other row is taken so that no two cells touch and each adds an address. C1 to C9 take
    // 15 characters, C11 to C99 another 180 and C101 to C121 another 55, together 250. C123 with
    // its separator would make 255, so the list goes out at row 123, well before the loop ends.
    for (int row = 1; row < 400 && !sent; row += 2) {
        At(*sheet, row, 3, row, 3);
        const QString before = sheet->PendingProperties.empty() ? QString() : sheet->PendingProperties[0]->Ranges;
        const QString a = QStringLiteral("C%1").arg(row);
        sheet->SetProperty(QStringLiteral("Bold"), QStringLiteral("1"));
        const QString after = sheet->PendingProperties[0]->Ranges;
        ASSERT_LT(after.size(), 255);
        if (before.size() + a.size() + 1 >= 255) {
            sent = true;
            // The sent address is the old list without its trailing separator, and the new cell is
            // not in it. It waits in the same item, which the following check finds holding that
            // address alone.
            EXPECT_EQ(Sent, QStringList{QStringLiteral("Range(\"%1\").Font.Bold = True").arg(before.chopped(1))});
            EXPECT_LE(before.size() - 1, 253);
            EXPECT_EQ(after, a + QLatin1Char(';'));
        } else {
            EXPECT_TRUE(Sent.isEmpty());
            EXPECT_EQ(after, before + a + QLatin1Char(';'));
        }
    }
    EXPECT_TRUE(sent);
    // The cells of the sent list carry the property already.
    const TSheetCell* first = sheet->Worksheet->FindCell(1, 3);
    // Sending changes the worksheet at once, so the cell can be looked up without finishing or
    // saving the sheet.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sheet->Workbook->Style(first->Style).Bold, 1);
}

TEST_F(TSheetTest, BorderSendsByEdgeAndFormat)
{
    // LineStyle goes out before Weight for each edge. The inside border, index 11, goes along with
    // the left edge only, and just for areas more than one column wide: A1:C1 gets it, E5 and
    // A1:A3 do not, and neither does A1:C1 for the right edge. The old indexes need both flags, as
    // the last case shows.
    const struct {
        const char* what;
        bool oldFormat, excel2007;
        const char* ranges;
        const char* name;
        QStringList sends;
    } cases[] = {
        {"left edge over both areas, inside border over the wide one", false, false, "A1:C1;E5;", "WeightL",
         {"Range(\"A1:C1;E5\").Borders(7).LineStyle = -4142", "Range(\"A1:C1;E5\").Borders(7).Weight = 2",
          "Range(\"A1:C1\").Borders(11).Weight = 2"}},
        {"no inside border over single columns", false, false, "A1:A3;E5;", "WeightL",
         {"Range(\"A1:A3;E5\").Borders(7).LineStyle = -4142", "Range(\"A1:A3;E5\").Borders(7).Weight = 2"}},
        {"right edge", false, false, "A1:C1;", "WeightR",
         {"Range(\"A1:C1\").Borders(10).LineStyle = -4142", "Range(\"A1:C1\").Borders(10).Weight = 2"}},
        {"an .xls workbook in the 2007 spreadsheet: the old indexes", true, true, "B2;", "WeightT",
         {"Range(\"B2\").Borders(-4160).LineStyle = -4142", "Range(\"B2\").Borders(-4160).Weight = 2"}},
        {"old left index", true, true, "B2;", "WeightL",
         {"Range(\"B2\").Borders(-4131).LineStyle = -4142", "Range(\"B2\").Borders(-4131).Weight = 2"}},
        {"an .xlsx workbook there keeps the edges", false, true, "B2;", "WeightB",
         {"Range(\"B2\").Borders(9).LineStyle = -4142", "Range(\"B2\").Borders(9).Weight = 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = MakeSheet();
        sheet->OldFormat = c.oldFormat;
        sheet->Excel2007Or2010 = c.excel2007;
        // The item is built by hand to control its address list exactly, without the merging of
        // SetProperty. The move hands it to the sheet's queue, so `item` may not be used
        // afterwards.
        auto item = std::make_unique<TEPItem>();
        item->Name = QString::fromLatin1(c.name);
        item->Value = QStringLiteral("2");
        item->Ranges = QString::fromLatin1(c.ranges);
        sheet->PendingProperties.push_back(std::move(item));
        sheet->ApplyPendingProperties();
        EXPECT_EQ(Sent, c.sends);
        // A sent item stays in the queue with an empty list instead of being removed.
        EXPECT_TRUE(sheet->PendingProperties[0]->Ranges.isEmpty());
        Sent.clear();
    }
}

// On the sheet a border belongs to the cells along its edge; the inside
// border to the cells on both sides of each inner column line.
TEST_F(TSheetTest, BordersLandOnTheEdgeCells)
{
    auto sheet = MakeSheet();
    // The three cells merge to A1:C1, so the left and right edges alone would reach just A1 and
    // C1. The inside border sent with the left edge gives B1 its sides, and the inner sides of its
    // neighbours.
    for (int col = 1; col <= 3; ++col) {
        At(*sheet, 1, col, 1, col);
        sheet->SetBorders(1, -1, -1, -1, -1);
    }
    for (int row = 3; row <= 5; ++row) {
        At(*sheet, row, 5, row, 5);
        sheet->SetBorders(0, -1, -1, 4, 2);
    }
    EXPECT_EQ(Items(*sheet), (QStringList{"WeightL=2 A1:C1;", "WeightR=2 A1:C1;", "WeightT=2 A1:C1;",
                                          "WeightB=2 A1:C1;", "WeightT=4 E3:E5;", "WeightB=-4138 E3:E5;"}));
    sheet->Finish();
    const auto book = SaveAndRead(*sheet);
    const auto& s = book.Sheets.at(0);
    // The four strings come in the order left, right, top, bottom. An empty one means that the
    // cell has no border on that side.
    auto borders = [&](const char* address) {
        const xlsxread::TFormat f = book.FormatOf(s, QString::fromLatin1(address));
        return QStringList{f.Border[0], f.Border[1], f.Border[2], f.Border[3]};
    };
    EXPECT_EQ(borders("A1"), (QStringList{"thin", "thin", "thin", "thin"}));
    EXPECT_EQ(borders("B1"), (QStringList{"thin", "thin", "thin", "thin"}));
    EXPECT_EQ(borders("C1"), (QStringList{"thin", "thin", "thin", "thin"}));
    // Merged down the column: the top edge on the first cell, the bottom on
    // the last, nothing between.
    EXPECT_EQ(borders("E3"), (QStringList{"", "", "thick", ""}));
    EXPECT_EQ(borders("E4"), (QStringList{"", "", "", ""}));
    EXPECT_EQ(borders("E5"), (QStringList{"", "", "", "medium"}));
}

namespace {

class TSlowParam : public IConfigParams {
public:
    int Value = 0;
    int Reads = 0;
    bool GetInteger(const QString& designation, int& value) override
    {
        ++Reads;
        EXPECT_EQ(designation, "kfg_RepSlow2007");
        value = Value;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

}  // namespace

// Slow borders: only the 2007 spreadsheet with the parameter set sends
// borders at once on the current range.
TEST_F(TSheetTest, SlowBordersGoAtOnce)
{
    TSlowParam param;
    // The scope makes `param` the service the sheets find. It is declared after `param` and so
    // ends before it, and the service never points to a dead object.
    TServiceScope<IConfigParams> scope(&param);
    // Version 12 appears with the parameter on and off. The newer versions have it on and must
    // still queue their borders, without even reading it.
    for (const auto& [version, value, slow] : {std::tuple{12, 1, true}, {12, 0, false}, {14, 1, false},
                                               {16, 1, false}}) {
        SCOPED_TRACE(testing::Message() << version << " " << value);
        // The value has to be set before MakeSheet, because SlowBorders is already decided when
        // the sheet comes back.
        param.Value = value;
        param.Reads = 0;
        auto sheet = MakeSheet(version);
        EXPECT_EQ(sheet->SlowBorders, slow);
        EXPECT_EQ(param.Reads, version == 12 ? 1 : 0);
        sheet->BufferColumns = 3;
        At(*sheet, 2, 2, 2, 3);
        sheet->SetBorders(0, 2, -1, -1, -1);
        // Both branches have the same range and weight. The slow way sends them during SetBorders
        // and leaves the queue empty; the other leaves one item and waits for a later send.
        if (slow) {
            EXPECT_TRUE(sheet->PendingProperties.empty());
            EXPECT_EQ(Sent.filter("Range("), (QStringList{"Range(\"B2:C2\").Borders(7).LineStyle = -4142",
                                                          "Range(\"B2:C2\").Borders(7).Weight = -4138"}));
        } else {
            EXPECT_EQ(Items(*sheet), QStringList{"WeightL=-4138 B2:C2;"});
        }
        Sent.clear();
    }
}

TEST_F(TSheetTest, ABadPropertyValueIsRefusedAndKeepsItsList)
{
    auto sheet = MakeSheet();
    At(*sheet, 1, 1, 1, 1);
    // SetProperty takes both the bad value and the unknown name without complaint. They are found
    // out when the queue is sent, so the errors below come from ApplyPendingProperties.
    sheet->SetProperty(QStringLiteral("WeightL"), QStringLiteral("x"));
    sheet->SetProperty(QStringLiteral("Shadow"), QStringLiteral("1"));
    try {
        sheet->ApplyPendingProperties();
        FAIL() << "a weight that is no number was sent";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'x' не является правильным целым числом");
    }
    EXPECT_EQ(sheet->PendingProperties[0]->Ranges, "A1;");
    // An item with an empty list is passed over. Clearing it lets the second call get beyond the
    // bad weight, which would otherwise stop it again, and reach the unknown property.
    sheet->PendingProperties[0]->Ranges.clear();
    try {
        sheet->ApplyPendingProperties();
        FAIL() << "an unknown property was sent";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Свойство ячеек \"Shadow\" не поддерживается");
    }
}
