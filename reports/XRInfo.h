#pragma once
// The description of one report template: identity, data source, band texts,
// heading tree with the columns, groups and total lines, parameters, printer
// settings, chart settings and, for templates of the external engine, the
// engine's own template.
//
// Stored form: a part named by the alias under the caller's part holding the
// collection "PROPERTIES", the part "REP_PARAMS", for kind 1 the parts
// "REP_HEADER", "REP_GROUPS" and "REP_TOTALLINES", and the collection
// "PRINTINFO".
#include "reports/PrtInfo.h"
#include "reports/XRGroups.h"
#include "reports/XRHeader.h"
#include "reports/XRParams.h"
#include "tables/TblInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QObject;
class TCustomConfigBase;
class TDataSet;
class TEvConstMan;
class TEvaluate;
class TFastReport;
class TXRItem;
class TTfMan;

// Band numbers of the band operations.
enum TXRBand { xbReportTitle = 0, xbReportFooter = 1, xbPageHeader = 2, xbPageFooter = 3 };

// The switches of property 8, in stored order.
enum TXRBandSwitch {
    bsHasTitle,                // "есть заголовок отчета"
    bsHasPageHead,             // "есть заголовок страницы"
    bsHasPageFooter,           // "есть подвал страницы"
    bsHasFooter,               // "есть подвал отчета"
    bsTitleOwnSheet,           // "печатать заголовок отчета на отдельном листе"
    bsNoPageHeadBeforeTitle,   // "не печатать заголовок страницы перед заголовком отчета"
    bsPageHeadFirstFragment,   // "печатать заголовок страницы только на первом фрагменте"
    bsPageFooterFirstFragment, // "печатать подвал страницы только на первом фрагменте"
    bsPageFooterAfterText,     // "печатать подвал страницы сразу за текстом таблицы"
    bsNoPageFooterOnLast,      // "не печатать подвал страницы на последней странице отчета"
    bsFooterOwnPage,           // "печатать подвал отчета на отдельной странице"
    bsCount
};

// A formula check's outcome: handed back in errorText, or shown ("Ошибок
// нет" or the error) without it; true when error is empty.
bool FormulaCheckOutcome(const QString& error, QString* errorText);

// Lines as the platform's string list gives them as one text: each line
// followed by a carriage return and a line feed; and back.
QString LinesToText(const QStringList& lines);
QStringList TextToLines(const QString& text);

// A template's stored records as its identity, read without building its
// description: the properties, the parameters, the free bands and their
// items, the groups, their bands and the bands' items, the header items, the
// columns and "PRINTINFO", all that a load with every record kept reads, and
// the shape of the heading tree. Two templates whose records and heading
// trees are equal have equal Records, and only those.
struct TXRStoredRecords {
    bool Found = false;    // the template and its properties are stored
    QString Caption;       // 1
    QString ChangedAt;     // 104
    QByteArray Records;
};
TXRStoredRecords ReadStoredRecords(TCustomConfigBase& base, int parentPart, const QString& alias);

// The Excel output of reports, kept by the report builder.
struct TXExcelNoShow {
    int32_t Value1 = 0;
    int32_t Value2 = 1;
    int32_t Value3 = 0;
    QString Text;
    bool Flag1 = false;
    bool Flag2 = false;
};

class TXRInfo {
public:
    TXRInfo();
    ~TXRInfo();
    TXRInfo(const TXRInfo&) = delete;
    TXRInfo& operator=(const TXRInfo&) = delete;

    QString Alias;
    QString Caption;              // 1 "Краткое описание"
    QString TableFormAlias;       // 18
    // 1 laid out by this engine; 2 without stored layout; 3 the external engine's.
    uint8_t TemplateKind = 1;     // 7
    TPrtInfo PrtInfo;
    // 0 a table, 1 a stored query, 2 "Задается программно".
    uint8_t SourceKind = 2;       // 2
    QString RecordFilter;         // 6
    QString MergeCondition;       // 15
    QString TableAlias;           // 3
    QString SortFields;           // 4
    QString QueryAlias;           // 5
    QString QueryPath;            // 16
    QString ExcelFinalProc;       // 19
    TXRColumns Columns;
    TXRTotalLines TotalLines;
    TXRGroups Groups;
    TXRParams Params;
    QString TitleQueryAlias;      // 13
    QString TitleQueryPath;       // 17
    QStringList ReportTitle;      // 9
    QStringList PageHeader;       // 10
    QStringList PageFooter;       // 11
    QStringList ReportFooter;     // 12
    bool IsNew = true;
    std::shared_ptr<TXRItem> Item;  // the catalogue's entry
    QString ChangedBy;            // 103
    QString ChangedAt;            // 104, "dd.mm.yyyy hh:nn:ss"
    QByteArray RawData;
    // The stored "PRINTINFO" collection of the template, kept with the records.
    QByteArray PrintInfoRaw;
    // The records kept also hold the groups' bands and their items.
    bool KeepBandRecords = false;
    QString ChartTitle;           // 105
    QString ChartFooter;          // 106
    QString ChartLeftText;        // 107
    QString ChartRightText;       // 108
    QString XColumnText;          // 109
    QString YColumnText;          // 110
    int32_t XColumnIndex = 0;     // 111
    int32_t YColumnIndex = 0;     // 112
    QStringList ChartSeries;      // 113
    QList<int32_t> SeriesColumns; // 114
    bool GanttChart = false;      // 116
    std::array<bool, bsCount> BandSwitches{};
    QChar MarkerOpen;             // 14
    QChar MarkerClose;
    TTblInfo TblInfo;
    TRepQueryInfo MainQuery;
    TRepQueryInfo TitleQuery;
    // 1 while the template editor holds it: the workplace printer settings are not read.
    uint8_t EditorMode = 0;

    TXRHeaderLevel* HeaderRootLevel() const { return m_rootLevel.get(); }
    TXRHeaderItem* HeaderRoot() const { return m_rootLevel->First(); }

    bool HasTitle() const { return BandSwitches[bsHasTitle]; }
    bool HasPageHead() const { return BandSwitches[bsHasPageHead]; }
    bool HasPageFooter() const { return BandSwitches[bsHasPageFooter]; }
    bool HasFooter() const { return BandSwitches[bsHasFooter]; }

    void Assign(const TXRInfo& source, bool dropEmpty);
    void Clear();

    bool LoadFromBase(TCustomConfigBase& base, int parentPart, bool keepRaw, const QString& alias);
    void SaveToBase(TCustomConfigBase& base, int parentPart);
    void FreeRawCopies();

    QByteArray& GetTemplateStream();
    bool HasTemplateStream() const { return m_templateStream != nullptr; }
    TFastReport* GetEngineReport();
    void PushEngineParams();
    void PullEngineParams();

    TXRHeaderItem* FindItem(const QString& name) const;
    TXRHeaderItem* FindItemByKey(const QString& name, int32_t key) const;
    TXRHeaderItem* FindItemByTextKey(const QString& name, const QString& textKey) const;
    TXRColumn* FindColumn(const QString& alias) const;
    TXRGroup* FindGroup(const QString& identifier) const;
    TXRTotalLine* FindTotalLine(const QString& identifier) const;
    QString NewItemName() const;
    QString NewGroupName() const;
    void ListHeaderItems(TXRHeaderItemList& list, TXRHeaderLevel* level, bool leaves) const;
    void ReorderColumns();

    void SetBandText(const QString& text, int band);
    void SetBandLines(const QStringList& lines, int band, bool clearFirst);
    QStringList* GetBandLines(int band);
    // The field marker around a 0-based caret: its start and length with both
    // marks; length 0 when the caret stands in none.
    void FindMarker(const QString& text, int& position, int& length) const;

    void ParseSeriesColumns(const QString& text);
    QString FormatSeriesColumns() const;
    // "EXCEL_COEFF" when it holds digits only and at least 100; else 320.
    int32_t GetExcelCoefficient() const;

    // Formulas of the template. Kinds: 0 over the source records, 3 over
    // the report columns, 4 over the totals of the group context.
    void PrepareEvaluator(TEvConstMan& constants, bool withQueryParams, TDataSet* dataSetObject,
                          const QString& sourceRef, TRepQueryInfo* querySource, TDataSet* dataSet, int formulaKind,
                          const TXRGroup* groupContext);
    // Compiles the formula in the template's context. resultType: the
    // expected type on entry (3 asks for a logical), the result's type on
    // return. Without errorText the outcome is shown in a box.
    bool CheckFormula(const TTblInfo* tableDescription, const QString& formula, int* resultType, QString* errorText,
                      int formulaKind, const TXRGroup* groupContext);
    // A report formula compiled once (parsed, its program kept); none for a
    // blank one. Raises EXReportError 15032 for a formula that does not parse.
    static std::unique_ptr<TEvaluate> CompileFormula(TXRInfo& info, const QString& formula, TDataSet* dataSet,
                                                     const TXRGroup* level, TEvConstMan* constants, int* resultType,
                                                     const QString& sourceAlias);
    // A caption formula of a cross column, over the cross query's fields
    // when an alias is given. False when that query is not found (the
    // lookup has told); else error holds why the formula is refused, or
    // stays empty when it gives a text.
    bool CheckTextFormula(const QString& formula, const QString& crossAlias, const QString& crossPath,
                          QString& error);
    // The formula builder over the same context; true with the edited text.
    bool EditFormula(const TTblInfo* tableDescription, QString& formula, QObject* owner, int formulaKind,
                     const TXRGroup* groupContext);
    // The formula builder over the context of CheckTextFormula; true with
    // the edited text. Errors while preparing it are shown.
    bool EditTextFormula(QString& formula, const QString& crossAlias, const QString& crossPath, QObject* owner);
    // The caption of an item from its caption formula, for columns that a
    // cross query multiplies.
    void EvaluateCaptionFormula(TXRHeaderItem& item, TRepQueryInfo* querySource, TDataSet* dataSet);
    // The template filled from a table form's description: alias, caption,
    // the form's table as source and one column per form column. An error
    // reading the descriptions is shown; false then.
    bool CreateFromTableForm(const QString& formAlias, TTfMan* forms = nullptr);

private:
    struct TCaptionContext;
    void FreeEngineReport();
    void LoadPrinterSettings(TCustomConfigBase& base, int templatePart);

    std::unique_ptr<TXRHeaderLevel> m_rootLevel;
    std::unique_ptr<QByteArray> m_templateStream;
    TFastReport* m_engineReport = nullptr;
};
