#pragma once
// The column headings of a report as a tree: a root cell, under it the
// top-level heading cells, under each its sub-cells; every leaf stands over
// one report column. The same classes serve a template and a built report.
//
// Stored form (under a cell's part, each sub-cell): a collection named by the
// sub-cell with its properties (10..65) and, for a leaf, its column's
// properties (1000..1098); a sub-cell with sub-cells also has a part of the
// same name holding them.
#include "common/KList.h"
#include "common/MValue.h"
#include "configbase/StoredImageKey.h"
#include "reports/RUtils.h"
#include "reports/XRCell.h"
#include "reports/XRCollection.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TCustomConfigBase;
class TDataSet;
class TXRInfo;
class TEvConstMan;
class TEvaluate;
class TField;
class TXRColumnLookup;
class TXRHeaderItem;
class TXRHeaderLevel;
class TXRTotalItem;

// What laying out a heading asks of a text canvas. Flags as the text
// canvas takes them (1 centre, 4 right, 8 wider indent, 0x10 centre
// vertically, 0x80 turned).
class IHeaderCanvas {
public:
    virtual ~IHeaderCanvas() = default;
    // Printing or previewing: line widths count, vertical captions turn.
    virtual bool PrinterMode() const = 0;
    virtual void SelectFont(int fontType) = 0;
    virtual int CharWidth() = 0;
    virtual int WrapText(int width, const QString& text, QString& out, bool keepLongWords) = 0;
    virtual int MeasureText(const QString& text, int flags, int* width, int* height) = 0;
};

// What painting a heading asks of it besides.
class IHeaderPainter : public IHeaderCanvas {
public:
    virtual QRect ClipRect() = 0;
    virtual void DrawTextClipped(const QRect& rect, int flags, const QString& text, int lines, const QRect& clip) = 0;
    // A black filled rectangle.
    virtual void Rule(int x, int y, int width, int height) = 0;
    // The rectangle in the background colour.
    virtual void FillBackground(const QRect& rect) = 0;
    // The screen's raised cell: highlight from bottom left over top left to
    // top right, black from there over bottom right back to bottom left.
    virtual void RaisedFrame(int left, int top, int right, int bottom) = 0;
    // The screen's heading stands on the button face.
    virtual void SetButtonFaceBackground(bool on) = 0;
    // Drawing restricted to the rectangle; an empty one lifts it back to the clip.
    virtual void RestrictTo(const QRect& rect) = 0;
};

// Layout values of a heading cell (TXRHeaderItem::Layout), device units.
enum THeaderLayoutValue : int {
    hlLines = 0,
    hlCaptionWidth,      // measured
    hlCaptionHeight,     // measured
    hlSubWidth,          // the visible sub-cells' needed widths added
    hlSubHeight,         // the highest needed height among them
    hlNeededWidth,
    hlNeededHeight,
    hlCaptionBox,        // caption height as distributed
    hlSubBox,            // height left for the sub-cells
    hlFinalWidth,
    hlFinalHeight,
};

class TXReport;

// The heading of a built report: its tree (the report owns the root level),
// line widths and fonts, laid out over a canvas and painted above the columns.
class TXRHeader {
public:
    explicit TXRHeader(TXReport* report = nullptr) : Report(report) {}
    virtual ~TXRHeader() = default;
    TXReport* Report;
    TXRHeaderLevel* RootLevel = nullptr;
    // Copies of cells keep the reserved cells (else they are dropped).
    bool KeepReserved = false;
    int32_t HLineWidth = 1;
    int32_t VLineWidth = 1;
    TRepFontTable Fonts;
    // The canvas's clip at the last painting.
    QRect Clip;

    TXRHeaderItem* Root() const;
    // Line widths, the tree (whole levels, empty levels dropped) and the fonts.
    void Assign(const TXRHeader& source);
    void Clear();
    TXRHeaderItem* FindItem(const QString& name) const;
    TXRHeaderItem* FindItemByKey(const QString& name, int32_t key) const;
    TXRHeaderItem* FindItemByTextKey(const QString& name, const QString& textKey) const;
    TXRHeaderItem* FindNextByKey(const QString& name, int32_t minKey) const;
    TXRHeaderItem* FindNextByTextKey(const QString& name, const QString& minTextKey) const;

    // Width in the low 16 bits, height in the high 16 bits.
    uint32_t Layout(IHeaderCanvas& canvas);
    // Top left at (x, y); right limits the drawing (0 or less: the header's
    // own width); the first columnCount columns are those scrolled out to
    // the left, whose fixed ones get their headings repeated.
    void Paint(IHeaderPainter& canvas, int x, int right, int columnCount, int y);
    // Printing asks for the heading's rules.
    bool HeaderLines() const;

private:
    void MeasureCaption(TXRHeaderItem& item, IHeaderCanvas& canvas);
    void ComputeSizes(TXRHeaderItem& item, IHeaderCanvas& canvas);
    void Distribute(TXRHeaderItem& item, int32_t extraWidth, int32_t height);
    void DrawItem(TXRHeaderItem& item, IHeaderPainter& canvas, int x, int y);
    // The headings of the fixed columns among the first columnCount, side by
    // side from left, standing on the line bottom; answers where they end.
    int DrawFixedHeadings(IHeaderPainter& canvas, int left, int bottom, int columnCount);
};

// A key of a column copy made by a cross query: the copy shows a record's
// value only when every key without the flag matches.
class TXColumnKey {
public:
    TXColumnKey(QString name, TField* field, const TMValue& value, uint8_t flag)
        : Name(std::move(name)), Field(field), Value(value), Flag(flag) {}
    TXColumnKey(const TXColumnKey&) = default;

    QString Name;
    TField* Field = nullptr;
    TMValue Value;
    uint8_t Flag = 0;
};
using TXColumnKeys = TTList<TXColumnKey>;
// Frees the target's keys and appends a copy of every source key.
void CopyColumnKeys(TXColumnKeys& target, const TXColumnKeys& source);

// Value types of columns and total items.
constexpr uint8_t xvtNumber = 0;
constexpr uint8_t xvtText = 1;
constexpr uint8_t xvtDate = 2;
constexpr uint8_t xvtLogical = 3;
constexpr uint8_t xvtUnknown = 255;

// What a column holds while a report is built: the compiled formula with its
// constants, the lookup, the bound source field, the decoded field's value
// list, the display format, the raw value (Empty or Null variants included),
// the merged number and the running sum.
struct TXRColumnRun {
    TXRColumnRun();
    ~TXRColumnRun();
    std::unique_ptr<TEvaluate> Formula;
    std::unique_ptr<TEvConstMan> FormulaConstants;
    std::unique_ptr<TXRColumnLookup> Lookup;
    TField* SourceField = nullptr;
    QString ValueList;
    QString DisplayFormat;
    QVariant Raw;
    double Merged = 0;
    double RunningSum = 0;
};

// One report column; it lives in the column collection and belongs to its leaf.
class TXRColumn : public TXRCollectionItem {
public:
    TXRColumn();
    ~TXRColumn() override;

    int32_t Number = -1;
    // 1, 2, ... for the columns printed; 0 for a hidden one.
    int32_t PrintNumber = 0;
    TXRHeaderItem* HeaderItem = nullptr;
    int32_t ContentWidth = 0;
    // Widest text per font: high byte characters, low byte font; 0 ends the list.
    std::array<uint16_t, 16> TextWidths{};
    int32_t InnerX = 0;
    int32_t InnerWidth = 0;
    QString Alias;                 // 1000
    uint8_t AlignCode = 0;         // 1020: 0 by value type, 1 left, 2 right, 3 centre
    uint8_t Repeats = 0;           // 1075: 0 print, 1 do not print, 2 "- // -"
    uint8_t SourceKind = 0;        // 1045: 0 field, 1 expression, 2 lookup, 3 decoded field
    TXColumnKeys Keys;
    QString FieldName;             // 1050
    QString Expression;            // 1055
    QString LookupFields;          // 1080
    QString LookupTable;           // 1085
    QString KeyFields;             // 1090
    QString ResultField;           // 1095
    uint8_t ValueType = xvtText;   // 1010
    QString Format;                // 1060
    QString ZeroFormat;            // 1065
    QString NegativeFormat;        // 1070
    int32_t Width = 0;             // 1030
    bool Round = false;            // 1041
    int32_t Decimals = 0;          // 1040
    bool RunningTotal = false;     // 1056
    uint8_t SumKind = 1;           // 1057: 0 summed, 1 not, 3 from the other columns
    bool Bold = false;             // 1031
    bool Italic = false;           // 1032
    bool Underline = false;        // 1033
    bool LineNumbers = false;      // 1096
    bool NumberPerTable = false;   // 1097
    bool ByColumns = false;        // 1098
    QString OfficialNumber;        // 1001

    // The cell of the line being assembled or read.
    TXRCell Cell;
    // The text shown last, for the duplicates modes of a build.
    QString RepeatedText;

    // The build state, made by the first build step that asks for it.
    TXRColumnRun& Run();

    // Build operations: the formula, lookup or field bound to the data set;
    // the raw value of the current source record; the cell from the raw
    // value (merge: a further record of the same report line).
    void Prepare(TXRInfo& info, TDataSet* dataSet, const QString& sourceAlias);
    void Unprepare();
    void Evaluate(const TXRLineCounter& counter);
    void UpdateText(bool merge);

    void Assign(const TXRColumn& source);
    // The cell emptied, its alignment unset and its binary data dropped.
    void ClearCell()
    {
        Cell.Clear();
        m_overrideUnset = true;
        if (m_data)
            m_data->Clear();
    }
    bool AlignmentSet() const { return !m_overrideUnset; }

    bool IsHidden() const;
    bool IsFixed() const;
    TXRColumn* NextVisible() const;
    TXRColumn* PrevVisible() const;
    // The laid-out width of the column's cell less the header's vertical line.
    int32_t GetPrintWidth() const;
    // 0 left, 1 right, 2 centre: the override, else by the code and value type.
    int GetAlignment() const;
    void SetAlignment(int value);
    void SetData(const void* bytes, int length);
    // The bytes copied: all, or at most maxLength when that is not negative.
    int GetData(void* buffer, int maxLength) const;
    int DataLength() const { return m_data ? m_data->Length() : 0; }

    // The total items that cover the column; they are freed with it.
    void LinkTotalItem(TXRTotalItem* item);
    const std::vector<TXRTotalItem*>* TotalItems() const { return m_totalItems.get(); }

    void LoadFromBase(TCustomConfigBase& base, int collection);
    void SaveToBase(TCustomConfigBase& base, int collection) const;

private:
    friend class TXRTotalItem;
    // A total item copied from another column's item refers here without
    // covering it; the column forgets it (and it the column) when one goes.
    void AddReferrer(TXRTotalItem* item);
    void Unlink(TXRTotalItem* item);

    uint8_t m_alignOverride = 0;
    bool m_overrideUnset = true;
    std::unique_ptr<std::vector<TXRTotalItem*>> m_totalItems;
    std::vector<TXRTotalItem*> m_referrers;
    // Both only while a report is built: the columns of the templates a
    // catalogue reads (tens of thousands) never need them.
    std::unique_ptr<TXRColumnRun> m_run;
    std::unique_ptr<TXRDataValue> m_data;
};

class TXRColumns : public TXRCollection<TXRColumn> {
public:
    // Numbers the columns of a built report in the order they are made.
    int32_t Counter = 0;

    TXRColumn* Add();
    // The first column whose alias equals the trimmed text; none for a blank one.
    TXRColumn* FindByAlias(const QString& alias) const;
};

using TXRHeaderItemList = QList<QPair<QString, TXRHeaderItem*>>;

// The cells under one cell (or the root level holding the root cell).
class TXRHeaderLevel : public TXRCollection<TXRHeaderItem> {
public:
    TXRHeaderLevel(TXRHeaderItem* owner, TXRColumns* columns, TXRHeader* header);
    ~TXRHeaderLevel() override;

    TXRHeaderItem* Owner() const { return m_owner; }
    TXRColumns* Columns() const { return m_columns; }
    TXRHeader* Header() const { return m_header; }

    TXRHeaderItem* AddItem();
    TXRHeaderItem* InsertItem(int index);
    // Every cell of the source copied, with its levels whole.
    void Assign(const TXRHeaderLevel& source);

    TXRHeaderItem* FindItem(const QString& name) const;
    TXRHeaderItem* FindItemByKey(const QString& name, int32_t key) const;
    TXRHeaderItem* FindItemByTextKey(const QString& name, const QString& textKey) const;
    TXRHeaderItem* FindNextByKey(const QString& name, int32_t minKey) const;
    TXRHeaderItem* FindNextByTextKey(const QString& name, const QString& minTextKey) const;
    int32_t MaxNameNumber(const QString& prefix, int32_t start) const;
    bool AllDeletable() const;
    void RemoveReserved();
    void RemoveGenerated();
    // Puts the leaves' columns in tree order from the counter on.
    void RenumberColumns(int& counter);
    // Appends the cells of this level and below: leaves or inner cells.
    void ListItems(TXRHeaderItemList& list, bool leaves) const;

private:
    friend class TXRHeaderItem;
    TXRHeaderItem* m_owner;
    TXRColumns* m_columns;
    TXRHeader* m_header;
};

class TXRHeaderItem : public TXRCollectionItem {
public:
    explicit TXRHeaderItem(TXRHeaderLevel* level);
    ~TXRHeaderItem() override;

    TXRHeader* Header = nullptr;
    TXRColumns* Columns = nullptr;
    bool Fixed = false;            // 65
    QString Name;
    QString Description;           // 10
    QString Caption;               // 20
    uint8_t CaptionAlign = 2;      // 30: 0 left, 1 right, 2 centre
    bool Vertical = false;         // 35
    QString CaptionFormula;        // 21
    QString CrossQueryAlias;       // 36
    QString CrossQueryPath;        // 37
    QString CrossKeyField;         // 38
    int32_t Key = 0;
    QString TextKey;
    bool NoDelete = false;         // 40
    bool Reserved = false;         // 50
    bool Hidden = false;           // 55
    bool Generated = false;
    bool Wrap = false;             // 60
    bool ExcelGroupColumn = false; // 61
    std::unique_ptr<TXRHeaderLevel> SubLevel;
    TXRColumn* Column = nullptr;   // owned; lives in the column collection
    void* TreeNode = nullptr;
    // Layout values of the report view (line count, measured sizes, ...).
    std::array<int32_t, 11> Layout{};
    // The stored collection, for the identity test of two templates.
    TStoredImageKey RawData;

    TXRHeaderLevel* Level() const { return static_cast<TXRHeaderLevel*>(Collection()); }
    TXRHeaderItem* GetParent() const;
    bool IsRoot() const;
    TXRHeaderItem* FirstSubItem() const;
    // The last sub-cell and its index; none leaves the index as passed.
    TXRHeaderItem* LastSubItem(int& index) const;
    TXRHeaderItem* PrevSibling() const;
    TXRHeaderItem* NextSibling() const;
    bool IsLeaf() const;
    bool Contains(const TXRHeaderItem* other) const;
    bool IsVisible() const;
    bool IsFixed() const;

    TXRHeaderItem* AddSubItem();
    TXRHeaderItem* InsertBefore();
    TXRHeaderItem* InsertAfter();
    bool MoveInto(TXRHeaderItem* target);
    TXRColumn* GetColumn();
    void Assign(const TXRHeaderItem& source) { CopyFrom(source, true, true); }
    void CopyFrom(const TXRHeaderItem& source, bool wholeLevels, bool dropEmpty);

    void LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, bool withSubItems);
    void SaveToBase(TCustomConfigBase& base, int parentPart);

    void SetNameDeep(const QString& name);
    void SetKeyDeep(int32_t key);
    void SetTextKeyDeep(const QString& textKey);
    void FreeRawCopies();

    TXRHeaderItem* FindItem(const QString& name) const;
    TXRHeaderItem* FindItemByKey(const QString& name, int32_t key) const;
    TXRHeaderItem* FindItemByTextKey(const QString& name, const QString& textKey) const;
    TXRHeaderItem* FindNextByKey(const QString& name, int32_t minKey) const;
    TXRHeaderItem* FindNextByTextKey(const QString& name, const QString& minTextKey) const;

private:
    friend class TXRHeaderLevel;
    TXRHeaderLevel* MakeSubLevel();
    void FreeColumn();
    bool HasGeneratedAncestor() const;
};
