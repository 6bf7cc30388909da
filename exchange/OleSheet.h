#pragma once
// The Excel worksheet wrapper of the report printer and the Excel export
// dialog. It keeps the ways of a spreadsheet driven call by call: a current
// range, values gathered in a buffer of 500 rows and written as one block,
// cell formats queued per property with merged address lists and sent over
// many cells at once. Each send goes into a workbook in memory, which
// SaveWorkbook writes as an .xlsx file and SetVisible(true) hands to the
// desktop's spreadsheet program.
#include "common/MValue.h"
#include "common/NullDate.h"
#include "common/Service.h"
#include "exchange/SheetModel.h"
#include "exchange/XLExport.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

// The number of printers the program knows: without one the page setup of
// a sheet is left alone. Lent at start-up over the application's printer.
class IPrinterCount : public IHook<int> {
public:
    static QString ServiceName() { return QStringLiteral("Число принтеров"); }
};

// Opens a written workbook file in the desktop's spreadsheet program; true
// when the program was started. Without a lender the desktop's opener of
// the file type is run.
class IWorkbookOpener : public IHook<bool, const QString&> {
public:
    static QString ServiceName() { return QStringLiteral("Открытие книги Excel"); }
    static constexpr bool Optional = true;
};

// A queued cell property: one name and value over a list of addresses, each
// followed by the list separator.
class TEPItem {
public:
    QString Name;
    QString Value;
    QString Ranges;
};

// The text without its last character.
QStringView CutLastChar(QStringView text);
// The first corner of the first address and the last corner of the second,
// joined by a colon; either one alone when the other is empty.
QString JoinRangeCorners(QStringView first, QStringView second);
// The number of a column given by its letters (A 1, Z 26, AA 27).
int ColumnNumber(QStringView letters);
// The relation of the two cells of "X1:Y2": 0 the same cell (or no pair),
// 1 the same column and next rows, 2 the same row and next columns,
// 3 nothing shared, 4 the same row further apart, 5 the same column further
// apart.
int ClassifyCellPair(QStringView text);

// The sheet names of an existing workbook (.xls through LibreOffice) that
// an export may write into. Raises Exception for one that is no workbook,
// is open in another program or is read-only.
QStringList WritableWorkbookSheets(const QString& path);

class TOleSheet {
public:
    // A fresh workbook of one sheet; the version decides the sheet limits
    // and the way borders go (GetExcelVersion unless a test asks another).
    explicit TOleSheet(int excelVersion = GetExcelVersion());
    virtual ~TOleSheet();
    TOleSheet(const TOleSheet&) = delete;
    TOleSheet& operator=(const TOleSheet&) = delete;

    std::vector<std::unique_ptr<TEPItem>> PendingProperties;
    // The running spreadsheet: false once released or quit.
    bool ExcelApp = false;
    // The workbook in use; dropped unsaved by QuitExcel.
    std::unique_ptr<TWorkbookModel> Workbook;
    std::shared_ptr<TWorksheetModel> Worksheet;
    TSheetArea CurrentRange;
    bool RowRemembered = false;
    bool ColumnRemembered = false;
    int RememberedRow = 0;  // zero-based
    int RememberedColumn = 0;
    QString DefaultFontName = QStringLiteral("MS Sans Serif");
    int DefaultFontSize = 10;
    bool Buffering = false;
    std::vector<TSheetValue> Buffer;  // BufferRows x BufferColumns, row by row
    int BufferRows = 500;
    int BufferFirstRow = 1;
    bool OldFormat = false;
    bool Excel2007Or2010 = false;
    bool SlowBorders = false;
    int Row1 = 0;
    int Col1 = 0;
    int Row2 = 0;
    int Col2 = 0;
    bool Shown = false;
    QString ThousandsSeparator;
    QString DecimalSeparator;
    QString DateSeparator;
    QString ListSeparator;
    int PrinterCount = 0;
    int BufferColumns = 0;
    int BufferFirstColumn = 1;
    int ExcelVersion = 0;
    // When set, every send to the workbook is written here as the
    // spreadsheet call it stands for.
    QStringList* Journal = nullptr;

    // Lifetime and visibility. Showing writes the workbook to a temporary
    // file and opens it (IWorkbookOpener); Exception when it cannot.
    void SetVisible(bool show);
    void ReleaseExcel();
    void QuitExcel();
    void Finish();

    // Workbook files. Opening an existing workbook (.xlsx, or .xls through
    // LibreOffice) knows its sheets by name; a sheet cleared (keeping what
    // does not belong to its cells), added or renamed is written into the
    // file on saving, the others stay as they are, and the workbook opens
    // on the active sheet. A file
    // that is no workbook, is open in another program or is read-only is
    // refused (Exception) and the fresh workbook stays. Saving answers
    // whether a file was written; a refused extension is told in a message
    // box, a failed write raises Exception and leaves an existing file whole.
    void OpenWorkbook(const QString& name);
    // The existing workbook opened, empty for a new one.
    QString OpenedFile() const { return m_opened; }
    bool SaveWorkbook(const QString& name);
    int GetSheetCount();
    QString GetSheetName(int position);
    void RenameSheet(int position, const QString& name);
    void ActivateSheet(int position);
    void AddSheets(int position, int count);
    void DeleteSheets(int position, int count);
    int GetActiveSheetIndex();
    void ClearSheet();
    int GetLastRow();
    int GetLastColumn();

    // Current range and values.
    static QString ColumnLetters(int n);
    void SelectRange(int row1, int col1, int row2, int col2);
    void SelectRow(int n);
    void SelectColumn(int col);
    void SelectCell();
    void PutValue(const QString& value, const QString& format);
    void PutText(const QString& text) { PutValue(text, QStringLiteral("@")); }
    void PutTypedValue(TMValue v);
    // The format in the program's notation (SheetDateFormat).
    void PutDate(TNullDate date, const QString& format);
    void FlushBuffer();
    void SetColumnWidth(int column, double width);
    double GetColumnWidth(int column);

    // Page setup.
    void SetOrientation(bool landscape);
    void SetLeftMargin(double inches);
    void SetRightMargin(double inches);
    void SetTopMargin(double inches);
    void SetBottomMargin(double inches);
    void SetPrintGridlines(bool print);
    void SetPageHeader(const QString& text);
    void SetPageFooter(const QString& text);
    void AddPageBreak(int row);

    // Queued cell properties.
    void SetProperty(const QString& name, const QString& value);
    void SetIntProperty(const QString& name, int value) { SetProperty(name, QString::number(value)); }
    void SetBoolProperty(const QString& name, bool value)
    {
        SetProperty(name, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void SetBorders(int all, int left, int right, int top, int bottom);
    void SetFont(const QString& name, int size, bool bold, bool italic, bool underline);
    void SetAlignment(int horizontal, bool wrap, int vertical, int verticalText);
    void HighlightRange();
    void SetNumberFormat(const QString& format);
    QString LocalizeNumberFormat(const QString& section) const;
    void SetAmountFormat();
    void SetIntegerFormat();
    void ApplyPendingProperty(int index);
    void ApplyPendingProperties();
    // Sends every item that waits, keeping the lists (Finish).
    void ApplyAllPendingProperties();
    QStringView LastRangeOfList(QStringView list) const;
    QStringView RangeListHead(QStringView list) const;
    QString MultiColumnRanges(QStringView list) const;

private:
    TWorkbookModel& Book();
    TWorksheetModel& Sheet();
    std::shared_ptr<TWorksheetModel> SheetAt(int position);
    QString CurrentAddress() const;
    QString AreaAddress(const TSheetArea& area) const;
    TSheetArea FirstColumnRange() const;
    void Send(const QString& call);
    void StoreInBuffer(TSheetValue value, bool arrayHelper);
    void WriteDirect(const TSheetArea& area, const TSheetValue& value);
    void SendBorder(const TSheetAreas& areas, const QString& address, int index, int weight, bool lineStyle);
    void QueueWeight(int edge, int weight);
    void SetPageMargin(double& margin, const char* name, double inches);
    void SetHeaderFooter(QString& left, QString& center, const char* which, const QString& text);
    static QString DateText(const TNullDate& date, const QString& separator);
    QString LocalizedNumberFormat(const QString& format) const;
    // The workbook as .xlsx bytes: the new one, or the opened one with the
    // sheets written here put in. Faults name the file shown.
    QByteArray BookBytes(const QString& shown);

    QString m_opened;
    QString m_saved;  // the file last saved, shown in place of a copy

    int m_bufferRows = 0;
    int m_bufferColumns = 0;
    mutable std::array<int, 4> m_addressOf{};
    mutable QString m_address;
    QString m_formatOf, m_format;
    QString m_dateFormatOf, m_dateFormat;
    std::array<QString, 3> m_formatSeparators;
};
