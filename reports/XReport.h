#pragma once
// The report component: one built report with the template it came from, its
// own copy of the heading tree, groups and total lines, and the lines of the
// report in a record store that views and printouts walk. A second view
// shares the records, the template and the print settings of its primary
// report and keeps a cursor, columns, groups and total lines of its own.
//
// The store is a chain of blocks of 16,384 bytes, each with a header, a
// directory of its records at the front and the record data packed from the
// back. Blocks are owned byte blocks addressed by a handle (index + 1), so a
// handle stays valid while others are added. A record larger than an empty
// block can hold gets a block of its own, sized to hold it. A cell text is
// kept one byte a character when all its characters have one (ASCII,
// Cyrillic and the signs U+00A0..U+00BF), else in UTF-16; its length counts
// characters either way.
#include "common/NullDate.h"
#include "common/Service.h"
#include "filters/CodeFilters.h"
#include "reports/XRGroups.h"
#include "reports/XRHeader.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;
class TDataSet;
class TEvaluate;
class TPrtInfo;
class TXRInfo;
class TXReport;
class TXRBandCanvas;
class TQueryInfo;
class TQueryCom;

enum TXROption : int {
    xoTitleBand = 0,
    xoFooterBand,
    xoFooterSeparatePage,
    xoPageHeaderBand,
    xoPageFooterBand,
    xoPageFooterBandAfterText,
    xoPageFooterNoLastPage,
    xoTitleSeparated,
    xoTitleBeforeHeader,
    xoNoPageNumber,
    xoAutoDelete,
};
using TXROptions = uint16_t;
constexpr TXROptions XROption(TXROption option) { return TXROptions(1u << option); }

// Band types of the band events: 0 title, 1 report footer, 2 page header, 3 page footer.
using TXRBandType = int;

// The view window of a built report; the window library lends it. Without a
// lender ShowView shows nothing.
class IReportView {
public:
    static QString ServiceName() { return QStringLiteral("Окно просмотра отчета"); }
    static constexpr bool Optional = true;
    virtual ~IReportView() = default;
    // Shows the window; a non-modal one is kept and answered by Close.
    virtual void Show(TXReport& report, QWidget* owner, bool nonModal) = 0;
    virtual bool IsShown(const TXReport& report) const = 0;
    virtual void Close(TXReport& report) = 0;
};

// The sheet an Excel output writes to; the export library makes it. Rows
// and columns count from 1, sheets too. Border codes: 0 none, 1 thin,
// 2 medium, 4 thick. Horizontal alignment: 2 left, 3 centre, 4 right,
// 7 centre across the selection; vertical: 2 centred.
class TXRSheet {
public:
    virtual ~TXRSheet() = default;

    // The workbook was made by this output, not opened.
    virtual bool IsNewWorkbook() const = 0;
    virtual int SheetCount() = 0;
    virtual QString SheetName(int position) = 0;
    virtual void ActivateSheet(int position) = 0;
    virtual void AddSheets(int position, int count) = 0;
    virtual void DeleteSheets(int position, int count) = 0;
    virtual void RenameSheet(int position, const QString& name) = 0;
    virtual void ClearSheet() = 0;
    // Where the report starts and how many columns its lines have.
    virtual void SetStart(int firstRow, int firstColumn) = 0;
    virtual void SetColumnCount(int count) = 0;

    // Page setup; margins in inches.
    virtual void SetMargins(double left, double right, double top, double bottom) = 0;
    virtual void SetLandscape(bool landscape) = 0;
    virtual void SetPrintGridlines(bool print) = 0;
    virtual void SetPageHeader(const QString& text) = 0;
    virtual void SetPageFooter(const QString& text) = 0;
    virtual void AddPageBreak(int row) = 0;
    // Widths of 255 and more are taken as 1/320 of a character (x 44/35).
    virtual void SetColumnWidth(int column, double width) = 0;

    // The current range and its formats. A row past the workbook's limit
    // raises the sheet's message.
    virtual void SelectRange(int row1, int column1, int row2, int column2) = 0;
    virtual void SetFont(const QString& face, int pointSize, bool bold, bool italic, bool underline) = 0;
    virtual void SetBorders(int all, int left, int right, int top, int bottom) = 0;
    virtual void SetAlignment(int horizontal, bool wrap, int vertical, bool rotated) = 0;
    virtual void HighlightRange() = 0;
    virtual void SetNumberFormat(const QString& format) = 0;
    // The default amount format: thousands groups, "##0", two decimals.
    virtual void SetAmountFormat() = 0;
    virtual void SetIntegerFormat() = 0;

    // Values into the current range's first cell. An empty format keeps the
    // one set; a blank date format takes the sheet's own.
    virtual void PutValue(const QString& text, const QString& format) = 0;
    virtual void PutNumber(double value) = 0;
    virtual void PutDate(const TNullDate& date, const QString& format) = 0;

    // Pending values written, A1 selected, the sheet shown from its top.
    virtual void Finish() = 0;
    // The workbook file the dialog named; empty: the sheet is shown.
    virtual QString OutputFileName() const = 0;
    virtual void SetOutputFileName(const QString& name) = 0;
    // An existing workbook of the output file's name becomes the one the
    // report goes into, or, when replaced, is written over by a new one.
    virtual void OpenOutputFile(bool replace) { (void)replace; }
    // False when nothing was written (the reason told).
    virtual bool Save() = 0;
    // Shows the workbook and lets it go: the user keeps it.
    virtual void ShowAndRelease() = 0;
    // Drops the workbook unsaved.
    virtual void Quit() = 0;
};

// Settings an Excel output keeps in the report, given by the caller or asked
// in the export dialog.
struct TXRSheetPreset {
    bool ShowTitle = false;
    bool ShowFooter = false;
    bool ShowPageHeader = false;
    bool ShowPageFooter = false;
    int32_t StartRow = 0;
    int32_t StartColumnOffset = 0;  // start column - 1
    QString SheetName;
    bool ShowColumnHeadings = false;
    bool CloseAfterSaving = false;
};

// Where an Excel output stands on its sheet.
struct TXRSheetState {
    int32_t CurrentRow = 0;
    int32_t FirstRow = 0;
    int32_t ColumnOffset = 0;  // report column k goes to sheet column offset + k
    int32_t FirstDataRow = 0;  // 0 until a data or total line is written
    bool ShowColumnHeadings = false;
    QString SheetName;
    QString PageNumberSegment;
    TXRSheetPreset Preset;
    bool HasPreset = false;  // the caller gave the preset record
    bool UsePreset = false;
};

// Where a record lies: the block handle and the index within the block.
struct TXRBookmark {
    int32_t Block = 0;
    int32_t Index = 0;
};

// The module that the store's internal errors name.
QString XReportModule();

class TXReport {
public:
    static constexpr int32_t BlockSize = 16384;
    static constexpr int32_t HeaderSize = 7 * 4;
    static constexpr int32_t EntrySize = 4 + 4 + 2 + 4 + 1;
    static constexpr int32_t ItemHeaderSize = 4 + 4 + 4 + 1 + 2;
    static constexpr int32_t BufferStep = 2048;

    // A primary report.
    explicit TXReport(QObject* owner = nullptr);
    // A second view of the source's records.
    explicit TXReport(TXReport& source);
    ~TXReport();
    TXReport(const TXReport&) = delete;
    TXReport& operator=(const TXReport&) = delete;

    // Published.
    QString RepAlias;
    TXROptions Options = 0;
    std::function<void(TXReport&, TXRBandType, int& height)> OnMeasureBand;
    std::function<void(TXReport&, TXRBandType, int x, int y)> OnDrawBand;
    std::function<void(TXReport&)> OnStartPrinting, OnStopPrinting, OnPageBegin, OnPageEnd, OnFrgmBegin,
        OnFrgmEnd, OnRecordPrinted, OnFreeMemory;
    std::function<void(TDataSet*, bool& accept)> OnFilterRecord;
    // Each query an engine template opens, its component the sender.
    std::function<void(TXReport&, TQueryCom& sender)> OnQueryInit;

    QObject* Owner() const { return m_owner; }
    bool IsPrimary() const { return m_primary; }
    int32_t UseCount() const { return m_primary ? m_useCount : m_source->m_useCount; }
    // 0 empty, 1 adding, 2 complete, 6 refused to start.
    uint8_t State() const { return m_state; }
    void SetState(uint8_t state) { m_state = state; }

    void AddRef();
    // A primary report's last user letting go frees the records (or, with
    // xoAutoDelete, the report).
    void Release();

    // Template. While the component is read from a form's stored
    // description (Loading), a template that cannot be taken is told in a
    // box instead of being raised.
    bool Loading = false;
    void SetRepAlias(const QString& alias);
    void LoadTemplate(const QString& alias);
    void SetTemplate(const TXRInfo& info);
    void ApplyTemplate();
    void IndexTotalLines();
    void BindTotalLines(TXRTotalLines& lines);
    TXRInfo& Template() const { return *m_info; }

    // Built structure.
    TXRHeaderLevel& HeaderRootLevel() const { return *m_rootLevel; }
    TXRHeaderItem* HeaderRoot() const { return m_rootLevel->First(); }
    TXRColumns& Columns() { return m_columns; }
    const TXRColumns& Columns() const { return m_columns; }
    TXRGroups& Groups() { return m_groups; }
    TXRTotalLines& TotalLines() { return m_totalLines; }
    const std::vector<TXRTotalLine*>& TotalLineIndex() const { return m_lineIndex; }
    int PrintableColumns() const { return m_printable; }
    TXRColumn* FindColumn(const QString& name) const;
    TXRGroup* FindGroup(const QString& name) const;
    TXRTotalLine* FindTotalLine(const QString& name) const;
    int GetPageGroupMode() const;
    // The view's name for it: 0 no group repeats the column header, 1 one
    // does under a condition, 2 all that do use "1".
    int GetHeaderMode() const { return GetPageGroupMode(); }
    TXRHeader& ReportHeader() { return m_header; }
    const TXRHeader& ReportHeader() const { return m_header; }
    // Forgets the layout a view made of the heading and the total lines.
    void PrepareLayout();

    TPrtInfo& GetPrtInfo();
    QString Title;
    // A second title line the caller may draw in its own title band.
    QString Title2;
    QString BandTexts[4];
    // Above 0 when the caller filled the records itself (AddStart ...
    // AddFinish): the print dialog then offers the chart too.
    uint8_t CallerFilled = 0;
    int32_t PageNumber = 1;
    // The page-number line of the sheet being printed.
    QString PageNumberText;
    int32_t FragmentNumber = 1;
    int32_t PrintedCounter = 0;
    // 0 standard, 1 Excel, 2 not chosen.
    uint8_t OutputFormat = 2;
    TXRLineCounter Counter;
    bool TableBreakPending = false;
    int32_t LastLineCount = 0;

    TEvaluate& Evaluator() const { return *m_evaluator; }

    // The report's own record filters, applied by the build record by
    // record; a primary report owns them, its second views share them.
    TCodeFilters& Filters() const { return *m_filters; }
    // A further filter map taken over by the report; its filters are freed
    // with it only when ownsContents is set.
    TCodeFilters* SecondFilters() const { return m_secondFilters.get(); }
    void SetSecondFilters(TCodeFilters* filters, bool ownsContents);
    // The macro texts handed to the query component with the source query.
    QStringList& MacroTexts() const { return *m_macroTexts; }

    // The Excel output's sheet and where it stands.
    TXRSheet* Sheet() const { return m_sheet; }
    void SetSheet(TXRSheet* sheet, bool owned);
    TXRSheetState SheetState;

    TDataSet* SourceDataSet() const { return m_sourceDataSet; }
    TDataSet* TitleDataSet() const { return m_titleDataSet; }
    void SetSourceDataSet(TDataSet* dataSet, bool owned);
    void SetTitleDataSet(TDataSet* dataSet, bool owned);

    // Per-record user data.
    int32_t RecUserDataSize() const { return m_userDataSize; }
    void SetRecUserDataSize(int32_t size);
    void SetRecUserData(const void* data, int32_t length);
    int32_t GetRecUserData(void* buffer, int32_t length) const;

    // View window.
    void ShowView(QWidget* owner);
    void CloseView();
    bool NonModalView = false;

    // Record store.
    bool AddStart();
    void AddRecord();
    void AddFinish();
    void ClearCurrentRecord();
    void StartTotalRecord(TXRTotalLine* line);
    void ReadRecord();
    void First();
    void Last();
    int MoveBy(int n);
    int32_t GetBookmark(TXRBookmark& bookmark) const;
    void GotoBookmark(const TXRBookmark& bookmark);
    bool IsAtBookmark(const TXRBookmark& bookmark) const;
    bool IsLastRecord() const;
    bool IsEmpty() const;
    bool IsRecordEmpty() const;
    void SelectBlock(int32_t handle);
    void FreeMemory();
    void ReserveBuffer(int32_t length);
    void NumberColumns();
    void NoteTextWidth(TXRColumn& column, const QString& text, uint16_t attrs, bool totalsFont);

    int32_t BlockCount() const;
    int32_t RecordCount() const;
    // The cursor's record counted from the first (0); 0 for an empty report.
    int32_t RecordIndex() const;
    // Bytes held by the store's blocks.
    int64_t StoredBytes() const;
    // The bytes of a block (none for an unknown handle), for checks of the
    // store's consistency.
    uint8_t* RawBlock(int32_t handle) const { return Block(handle); }
    int32_t CurrentBlock() const { return m_current; }

    // The current record.
    uint16_t LineAttrs = 0;
    TXRTotalLine* CurrentTotalLine = nullptr;
    int32_t CurrentLineNumber = -1;
    uint8_t BoldLine = 0;

    // Prepares the default bands before records are added; answers whether
    // the build may go on. Unset: the bands are taken as they are;
    // the build puts DefaultPreparePrint in.
    std::function<bool(TXReport&)> PreparePrint;

    // Build and output.
    // Builds the report from the given data set (none: the template's
    // source); false when cancelled, refused or failed (already shown).
    bool BuildReport(TDataSet* dataSet, QString& sourceAlias, TCodeFilters* filters, const QString& condition);
    // Before a pending line is written because its group closes.
    void CheckOneLineGroup(TXRGroup* group);
    // The template's table selected with the filters' and the caller's
    // condition and the template's sort, or its stored query; none after
    // an error (shown).
    std::unique_ptr<TDataSet> OpenSource(QString& sourceAlias, const QString& condition, TCodeFilters* filters);
    // The SELECT text OpenSource opens for the table source: the table
    // description filled first. Raises for a sort name the table lacks.
    QString SourceSelectText(const QString& condition, TCodeFilters* filters);
    // The SQL condition of the filters that SQL can express; the others
    // are copied into the report's own filters. With a query description,
    // the macro texts are filled once.
    QString BuildFilterCondition(TCodeFilters* filters, const TQueryInfo* query);
    bool DefaultPreparePrint();
    void DefaultMeasureBand(TXRBandType band, int& height);
    void DefaultDrawBand(TXRBandType band, int x, int y);
    // The rectangle with its bottom set for the text word-wrapped within
    // its width; raises without an output canvas.
    QRect MeasureText(const QString& text, QRect rect);
    void DrawText(const QString& text, QRect rect);
    void DrawBar(int x, int y, int width, int height);
    // After a build: the print dialog, or the Excel sheet finished. 0 for a
    // failed build or a saved workbook, 2 for a sheet left open, else the
    // dialog's byte.
    uint8_t Print(QObject* owner, uint8_t options);

    // Where the view's rows stand across the page, for the printout's lines.
    int32_t LinesXOffset = 0;
    int32_t LinesLeft = 0;
    int32_t LinesRight = 0;
    // The width the default bands are laid out in.
    int32_t BandWidth = 0;
    // The canvas of the printout in progress (not owned).
    TXRBandCanvas* Canvas = nullptr;
    // Whole-report state of the Excel output.
    struct TExcelRun {
        int32_t HeaderDepth = 0;
        // The column headings are still to be written before the next line.
        bool HeadsPending = false;
        // Longest caption line per report column (by PrintNumber - 1).
        std::vector<int32_t> CaptionWidths;
        // Level and column span of each heading cell.
        std::map<const TXRHeaderItem*, std::pair<int, int>> Items;
    } ExcelRun;
    // "kfg_RepExelNum": every number in the default amount format.
    bool ExcelAmountFormatOnly = false;
    // Excel side of the record store (XRExcel.cpp).
    bool StartExcelOutput();
    void LayoutExcelHeader(TXRHeaderItem* item, int level);
    // The template's page header made into Excel's: see XRExcel.cpp.
    void LayoutExcelPageHeader();
    void WriteExcelBand(int32_t& row, bool footer);
    void WriteExcelColumnHeads(int32_t& row);
    void WriteExcelHeaderItem(TXRHeaderItem* item, int32_t firstRow, int32_t firstColumn);
    void WriteExcelColumnCell(TXRColumn& column, int32_t row, int32_t sheetColumn);
    void WriteExcelTotalCell(TXRTotalItem& item, int32_t row, int32_t firstColumn, int32_t lastColumn);
    void WriteExcelCell(int32_t row, int32_t firstColumn, int32_t lastColumn, const TMValue& value,
                        const QString& text, int alignment, int fontType, bool wrap, const QString& format);
    void WriteExcelLine();
    void SetExcelColumnWidths(bool final);

private:
    struct TBlock {
        uint8_t* Bytes = nullptr;
        int32_t Size = 0;
        std::unique_ptr<uint8_t[]> Own;  // a block of its own size; else a slice of a chunk
    };
    struct TFreeChunk {
        bool Mapped = false;  // a large page of the chunk pool; else a heap block
        void operator()(uint8_t* p) const;
    };
    // The chain, owned by the primary report and shared by its second views.
    // Ordinary blocks are cut from chunks that double up to 2 MB, so that a
    // long report touches its memory in few large pieces.
    struct TStore {
        std::vector<TBlock> Blocks;  // by handle - 1
        std::vector<std::unique_ptr<uint8_t, TFreeChunk>> Chunks;
        size_t ChunkSize = 0;
        size_t ChunkUsed = 0;
        int64_t ChunkBytes = 0;
        int32_t Count = 0;
        int32_t Records = 0;
        int32_t First = 0;
        int32_t Last = 0;
    };

    uint8_t* Block(int32_t handle) const;
    int32_t Header(int32_t handle, int field) const;
    void SetHeader(int32_t handle, int field, int32_t value);
    int32_t NewBlock(int32_t size, int32_t before, int32_t previous);
    void AppendItem(int32_t identifier, uint8_t alignment, uint16_t attrs, const QString& text, int dataLength,
                    const void* dataBytes);
    std::shared_ptr<TPrtInfo> GetPrtInfoShared();
    void StoreAssembled();
    // The record's own fields emptied, its cells left as they are.
    void ClearRecordState();
    // Writes the columns' cells and empties them.
    void WriteDataLine();
    void WriteTotalLine();
    bool ReadEntry(int32_t& position, int32_t& length) const;
    void ReadCells(const uint8_t* record, int32_t length);
    void FreeStructure();
    void EnsureUserData();

    QObject* m_owner = nullptr;
    bool m_primary = true;
    TXReport* m_source = nullptr;
    int32_t m_useCount = 1;
    uint8_t m_state = 0;

    std::shared_ptr<TStore> m_store;
    int32_t m_current = 0;
    int32_t m_cursor = 0;
    std::vector<uint8_t> m_buffer;
    int32_t m_used = 0;
    std::vector<uint8_t> m_userData;
    int32_t m_userDataSize = 0;

    std::shared_ptr<TXRInfo> m_info;
    std::shared_ptr<TPrtInfo> m_prtInfo;
    std::shared_ptr<TEvaluate> m_evaluator;
    std::shared_ptr<TCodeFilters> m_filters;
    std::shared_ptr<TCodeFilters> m_secondFilters;
    std::shared_ptr<QStringList> m_macroTexts;
    TXRSheet* m_sheet = nullptr;
    bool m_ownsSheet = false;
    TXRHeader m_header;
    TXRColumns m_columns;
    std::unique_ptr<TXRHeaderLevel> m_rootLevel;
    TXRGroups m_groups;
    TXRTotalLines m_totalLines;
    std::vector<TXRTotalLine*> m_lineIndex;
    int m_printable = 0;

    TDataSet* m_sourceDataSet = nullptr;
    bool m_ownsSource = false;
    TDataSet* m_titleDataSet = nullptr;
    bool m_ownsTitle = false;
    bool m_selfDeleting = false;
};
