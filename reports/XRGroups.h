#pragma once
// Grouping levels of a report and its total lines. A group prints header and
// footer bands around each of its groups; a band is a total line, a row of
// total items each under one report column or spanning several.
//
// Stored form: part "REP_GROUPS" with a collection per group (10..60) and a
// part per group holding its lines; a part holding lines has a collection per
// line (10..75) and a part per line holding one collection per item
// (1000..1065).
#include "reports/XRCollection.h"
#include "reports/XRHeader.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TCustomConfigBase;
class TDataSet;
class TXRInfo;
class TEvConstMan;
class TEvaluate;
class TXRRecordSink;
class TXReport;
class TXRGroup;
class TXRTotalLine;
class TLineLayout;

using TXRTotalLines = std::vector<std::unique_ptr<TXRTotalLine>>;

class TXRTotalItem : public TXRCollectionItem {
public:
    TXRTotalItem();
    ~TXRTotalItem() override;

    int32_t Number = -1;
    int32_t ContentWidth = 0;
    TXRColumn* FirstColumn = nullptr;
    TXRColumn* LastColumn = nullptr;
    QString FirstCellName;         // 1010
    QString LastCellName;          // 1015
    QString Identifier;
    QString Name;                  // 1000
    uint8_t Source = 0;            // 1025: 0 a report column, 1 an expression
    uint8_t Method = 0;            // 1030: 0..4
    QString Expression;            // 1035
    bool Round = false;            // 1041
    int32_t Decimals = 0;          // 1042
    QString Format;                // 1040
    QString ZeroFormat;            // 1045
    QString NegativeFormat;        // 1050
    bool Bold = false;             // 1055
    bool Italic = false;           // 1060
    bool Underline = false;        // 1065
    int32_t Key = 0;
    QString TextKey;
    uint8_t ValueType = xvtText;   // 1036
    uint8_t AlignCode = 0;         // 1020
    QByteArray RawData;

    // Build state: the compiled formula with its constants, the value, the
    // accumulated sum, the display format and the cell.
    std::unique_ptr<TEvaluate> Formula;
    std::unique_ptr<TEvConstMan> FormulaConstants;
    QVariant Value;
    double Sum = 0;
    QString DisplayFormat;
    TXRCell Cell;

    TXRTotalLine* Line() const;
    // Binds the item to the columns it spans and registers it with them.
    void BindColumns(TXRColumn* first, TXRColumn* last) { SetColumns(first, last, true); }
    void ClearCell();
    bool AlignmentSet() const { return !m_overrideUnset; }

    // Build operations.
    void Prepare(TXRInfo& info, TDataSet* dataSet, TXRGroup* level, const QString& sourceAlias);
    void Evaluate();
    void Reset();
    void Accumulate();
    void UpdateText();
    // Everything but the data value and the working state; refers to the
    // source's columns.
    void Assign(const TXRTotalItem& source);
    // The stored settings: name, source, method, expression, value type,
    // decimals, round, formats, alignment and styles.
    void CopyProps(const TXRTotalItem& source);
    TXRTotalItem* NextItem() const;
    TXRTotalItem* PrevItem() const;
    int GetAlignment() const;
    void SetAlignment(int value);
    void SetData(const void* bytes, int length);
    int GetData(void* buffer, int maxLength) const;
    int DataLength() const { return m_data.Length(); }

    void LoadFromBase(TCustomConfigBase& base, int linePart, bool keepRaw);
    void SaveToBase(TCustomConfigBase& base, int linePart) const;

private:
    friend class TXRTotalLine;
    friend class TXRColumn;
    void SetColumns(TXRColumn* first, TXRColumn* last, bool cover);

    uint8_t m_alignOverride = 0;
    bool m_overrideUnset = true;
    TXRDataValue m_data;
};

class TXRTotalLine : public TXRCollection<TXRTotalItem> {
public:
    explicit TXRTotalLine(TXRGroup* group) : Group(group) {}
    ~TXRTotalLine() override;

    int32_t ItemCounter = 0;
    QString Identifier;
    QString Name;                  // 10
    bool NoSeparators = true;      // 20
    bool NoFrame = false;          // 40
    bool AllRecords = false;       // 50
    bool TopLine = true;           // 60
    bool BottomLine = false;       // 65
    bool OneLineTotals = true;     // 55
    bool EmptyGroupTotals = true;  // 70
    bool ReportEndTotals = true;   // 75
    bool ZeroTotals = true;        // 56
    uint8_t BandKind = 0;          // 30: 0 group header band, 1 group footer band
    TXRGroup* Group;
    // The line layout a report view made for the line (the view owns it).
    TLineLayout* ViewLayout = nullptr;
    QByteArray RawData;

    void Assign(const TXRTotalLine& source);
    TXRTotalItem* AddItem(TXRColumn* firstColumn, TXRColumn* lastColumn);
    TXRTotalItem* FindItem(const QString& identifier) const;
    TXRTotalItem* FindItemByKey(const QString& identifier, int32_t key) const;
    TXRTotalItem* FindItemByTextKey(const QString& identifier, const QString& textKey) const;
    QString NewItemName() const;
    void SortByColumns();
    void FreeRawCopies();

    void LoadFromBase(TCustomConfigBase& base, int part, bool keepRaw);
    // The records a load with records kept reads: the line's and its items'.
    static void ReadRecords(TCustomConfigBase& base, int part, const QString& identifier, TXRRecordSink& out);
    void SaveToBase(TCustomConfigBase& base, int part) const;
};

// Frees the target's lines and appends a copy of every source line, made for the group.
void CopyTotalLines(const TXRTotalLines& source, TXRTotalLines& target, TXRGroup* group);

class TXRGroup : public TXRCollectionItem {
public:
    explicit TXRGroup(TXReport* report);
    ~TXRGroup() override;

    TXReport* Report;
    // "__SPEC__" names the template's special group.
    QString Identifier;
    QString Name;                  // 10
    QString Expression;            // 20
    QString TotalsCondition;       // 25
    QString HeaderCondition;       // 26
    TXRTotalLines Lines;
    bool NoDelete = false;         // 30
    bool Separate = false;         // 40
    bool NewPage = false;          // 50
    bool OneLineTotalFont = false; // 60
    QByteArray RawData;

    // Build state.
    std::unique_ptr<TEvaluate> Compiled;
    int ResultType = 0;
    std::unique_ptr<TEvaluate> FooterCondition;
    std::unique_ptr<TEvaluate> HeaderConditionFormula;
    QVariant LastValue;
    bool Closed = true;
    int32_t StartLine = 0;
    int32_t LineCount = 0;
    bool FooterMet = false;
    bool HasAllRecordsLine = false;

    // Build operations (phase 0 the first record of a line, 1 a further
    // one merged into it, 2 after the line is complete).
    void Prepare(TXRInfo& info, TDataSet* dataSet, const QString& sourceAlias);
    bool IsBreak();
    void Step(bool accepted, int phase);
    void Open(bool& written);
    void Close(bool& written, bool final);

    void Assign(const TXRGroup& source);
    QString NewTotalLineName() const;
    TXRTotalLine* FindTotalLine(const QString& identifier) const;

    // A group's lines keep their raw copies only when keepLineRaw asks.
    void LoadFromBase(TCustomConfigBase& base, int groupsPart, bool keepRaw, bool keepLineRaw = false);
    void SaveToBase(TCustomConfigBase& base, int groupsPart) const;
};

class TXRGroups : public TXRCollection<TXRGroup> {
public:
    explicit TXRGroups(TXReport* report = nullptr) : Report(report) {}

    TXReport* Report;

    TXRGroup* AddGroup();
    void Assign(const TXRGroups& source);
    // Compared without regard to case.
    TXRGroup* FindGroup(const QString& identifier) const;

    // The records a load with every record kept reads: each group's, its
    // bands' and their items'.
    static void ReadRecords(TCustomConfigBase& base, int parentPart, const QString& partName, TXRRecordSink& out);
    void LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& partName,
                      bool keepLineRaw = false);
    void SaveToBase(TCustomConfigBase& base, int parentPart, const QString& partName) const;
};
