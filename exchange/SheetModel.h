#pragma once
// The workbook in memory that the worksheet wrapper fills: sheets of cells,
// each cell a value and a style, the styles shared by the workbook (one
// entry per distinct combination of cell properties), column widths and
// page setup. Saving hands it to the .xlsx writer.
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// A rectangle of cells, 1-based, first corner top left.
struct TSheetArea {
    int Row1 = 0;
    int Col1 = 0;
    int Row2 = 0;
    int Col2 = 0;
    int Rows() const { return Row2 - Row1 + 1; }
    int Columns() const { return Col2 - Col1 + 1; }
    bool operator==(const TSheetArea&) const = default;
};
using TSheetAreas = std::vector<TSheetArea>;

// The areas of an address list such as "A1:C1;E5" (areas joined by the
// separator); the corners of each area are put in order. Raises Exception
// for an address that is not one of cells.
TSheetAreas ParseRangeList(QStringView addresses, QChar separator);

// What a cell holds.
enum class TCellKind : uint8_t { Empty, Number, Text, Date };

// A value as the wrapper hands it over: a date is a day count from
// 30 December 1899 with the time as its fraction.
struct TSheetValue {
    TCellKind Kind = TCellKind::Empty;
    double Number = 0;
    QString Text;
    static TSheetValue OfNumber(double v) { return {TCellKind::Number, v, QString()}; }
    static TSheetValue OfText(const QString& t) { return {TCellKind::Text, 0, t}; }
    static TSheetValue OfDate(double v) { return {TCellKind::Date, v, QString()}; }
};

// Border weights of an edge.
enum TBorderWeight : int8_t { bwNone = 0, bwHairline = 1, bwThin = 2, bwMedium = 3, bwThick = 4 };

// One combination of cell properties. Texts are indexes into the
// workbook's text pool (0: none).
struct TCellStyle {
    int8_t Border[4] = {0, 0, 0, 0};  // left, right, top, bottom: TBorderWeight
    int8_t Bold = 0;
    int8_t Italic = 0;
    int8_t Underline = 0;  // 0 none, 2 single (the wrapper's codes)
    int8_t Wrap = 0;
    int16_t Rotation = 0;
    int16_t HorizontalAlignment = 0;  // 0 general, else the spreadsheet's constant
    int16_t VerticalAlignment = 0;    // 0 bottom, else the spreadsheet's constant
    int32_t Color = -1;               // interior colour as blue-green-red, -1 none
    uint32_t FontName = 0;            // 0: the workbook's default font
    double FontSize = 0;              // 0: the workbook's default size
    uint32_t NumberFormat = 0;        // 0: General
    bool operator==(const TCellStyle&) const = default;
};

// The cell properties the wrapper sends.
enum class TCellProperty : uint8_t {
    BorderLeft,
    BorderRight,
    BorderTop,
    BorderBottom,
    Color,
    FontName,
    FontSize,
    Bold,
    Italic,
    Underline,
    Rotation,
    HorizontalAlignment,
    VerticalAlignment,
    Wrap,
    NumberFormat,
};

struct TSheetCell {
    int32_t Col = 0;
    uint32_t Style = 0;
    TCellKind Kind = TCellKind::Empty;
    union {
        double Number;
        uint32_t Text;
    };
    TSheetCell() : Number(0) {}
};

struct TSheetRow {
    std::vector<TSheetCell> Cells;  // ordered by column
    double Height = 0;              // points; 0: the sheet's default
};

struct TPageSetup {
    bool Landscape = false;
    bool OrientationSet = false;
    // Margins in points; below 0 when not set.
    double LeftMargin = -1;
    double RightMargin = -1;
    double TopMargin = -1;
    double BottomMargin = -1;
    bool PrintGridlines = false;
    bool PrintGridlinesSet = false;
    QString LeftHeader, CenterHeader, LeftFooter, CenterFooter;
    std::vector<int> RowBreaks;  // a break before each of these rows
};

class TWorkbookModel;

class TWorksheetModel {
public:
    TWorksheetModel(TWorkbookModel& book, QString name) : Name(std::move(name)), m_book(&book) {}

    TWorkbookModel& Book() const { return *m_book; }
    QString Name;
    bool Deleted = false;
    // A sheet of an existing workbook, known by its name only: the file
    // keeps it as it is unless it is cleared and written anew.
    bool FromFile = false;
    // Its name in that workbook's file, also once renamed here.
    QString NameInFile;
    TPageSetup Page;
    QHash<int, double> ColumnWidths;
    // The width of every column without its own, in characters; 0: the
    // program's own.
    double DefaultColumnWidth = 0;
    double DefaultRowHeight = 0;  // points; 0: the program's own
    bool DisplayPageBreaks = false;
    int ActiveRow = 1;
    int ActiveColumn = 1;

    // The property over every cell of the areas (each cell made when
    // missing): text properties take the text, the others the number.
    void SetProperty(const TSheetAreas& areas, TCellProperty property, int value);
    void SetTextProperty(const TSheetAreas& areas, TCellProperty property, const QString& value);
    void SetFontSize(const TSheetAreas& areas, double size);
    // One value into every cell of the area. A text goes in as the
    // spreadsheet takes a typed entry: under the text format "@" it stays a
    // text, otherwise a text that reads as a number becomes that number. A
    // date into a cell without a number format gives the cell a date format
    // (with the time when the date has one), as the spreadsheet does.
    void SetValue(const TSheetArea& area, const TSheetValue& value);
    // A block of values, row by row with the given stride, from its first
    // corner; rows beyond the block's values are left alone.
    void SetValues(const TSheetArea& area, const TSheetValue* values, int stride, int valueRows);
    // The height of the rows in points.
    void SetRowHeight(int row1, int row2, double height);
    double RowHeight(int row) const;
    // Values and formats gone; widths, heights and page setup stay.
    void Clear();
    // The bottom row and rightmost column of cells in use; 1 on an empty sheet.
    int LastRow() const;
    int LastColumn() const;

    const std::vector<TSheetRow>& Rows() const { return m_rows; }
    // The cell, or null when it was never made.
    const TSheetCell* FindCell(int row, int col) const;

private:
    template <class F>
    void ForEachCell(const TSheetArea& area, F&& f);
    void Store(TSheetCell& cell, const TSheetValue& value);

    TWorkbookModel* m_book;
    std::vector<TSheetRow> m_rows;
};

class TWorkbookModel {
public:
    TWorkbookModel();
    TWorkbookModel(const TWorkbookModel&) = delete;
    TWorkbookModel& operator=(const TWorkbookModel&) = delete;

    std::vector<std::shared_ptr<TWorksheetModel>> Sheets;
    int ActiveSheet = 0;  // 0-based
    QString DefaultFontName = QStringLiteral("Calibri");
    double DefaultFontSize = 11;

    // A sheet named "Sheet<n>" with n one above the highest in use.
    std::shared_ptr<TWorksheetModel> NewSheet();

    const TCellStyle& Style(uint32_t index) const { return m_styles[index]; }
    size_t StyleCount() const { return m_styles.size(); }
    uint32_t InternText(const QString& text);
    const QString& Text(uint32_t index) const { return m_texts[index]; }
    // The style that results from setting one property on a style.
    uint32_t ChangeStyle(uint32_t style, TCellProperty property, int64_t value);

private:
    uint32_t InternStyle(const TCellStyle& style);

    std::vector<TCellStyle> m_styles;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_styleIndex;
    std::unordered_map<uint64_t, uint32_t> m_changes;  // (style, change) -> style
    std::unordered_map<uint64_t, uint32_t> m_changeIds;
    std::vector<QString> m_texts;
    QHash<QString, uint32_t> m_textIndex;
};

// The number format of a date as the program shows it (dd.mm.yyyy, with
// hh:mm:ss when asked), tied to the Russian locale so that a spreadsheet
// program of another locale shows it the same.
QString ShownDateFormat(bool withTime);

// A date and time format of the program ("dd.mm.yyyy hh:nn:ss.zzz") as the
// number format a spreadsheet reads the same way: minutes "n" become "m",
// milliseconds "z" become "0", text in single or double quotes goes in
// double quotes; every other letter means the same in both.
QString SheetDateFormat(const QString& format);

// The spreadsheet's edge index of a border property: 7 left, 10 right,
// 8 top, 9 bottom (and the old-format indexes -4131, -4152, -4160, -4107);
// -1 for any other index.
int BorderEdgeOfIndex(int index);
// The weight code of a spreadsheet weight (1, 2, -4138, 4); bwNone for others.
TBorderWeight BorderWeightOf(int weight);
