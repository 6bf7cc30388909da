#pragma once
// The report template editor without its widgets: the working copy of one
// template, its own changed flag (the "Сохранить" button shows it), the
// order in which the pages are stored and the template saved, closing, the
// data source rules and the header tree's operations, which keep the
// column references of every total line in step.
//
// Inside the editor the report-level total lines are the lines of the group
// "__SPEC__" put first; a stored template never holds that group.
#include "reports/XREditPages.h"
#include "reports/XRInfo.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class TQueryInfo;
class TReportMan;
class TTblInfo;
class TXReport;

inline const QString SpecialGroupID = QStringLiteral("__SPEC__");

// Pages of the editor, in order.
enum class TXREditPage { General = 0, Bands, Header, Groups, Chart, Special };

// The control a refused store focuses.
enum class TXREditControl { None, Alias, RecordFilter, MergeCondition };

struct TXREditFocus {
    bool Ok = true;
    TXREditPage Page = TXREditPage::General;
    TXREditControl Control = TXREditControl::None;
};

// The general page as typed; chosen objects as their display texts.
struct TXRGeneralInput {
    QString Alias;
    QString Caption;
    QString TableFormText;
    QString FinalProcText;
    QString SortFields;
    QString RecordFilter;
    QString MergeCondition;
};

// The stores of the pages built elsewhere; each unset one passes.
struct TXREditPageStores {
    // The selected header element; full checks or lazy ones.
    std::function<bool(bool full)> HeaderItem;
    std::function<bool(bool full)> Group;
    std::function<bool()> Bands;
    std::function<void()> Chart;
};

// "ALIAS - [Caption]", or "ALIAS - [???]" for an alias its catalogue lacks;
// empty for an empty alias.
QString ChosenDisplayText(const QString& alias, const QString& caption, bool known);
// The alias back: the text before the " - [" that precedes the first "[";
// empty when there is no "[" at the fifth place or later.
QString AliasFromDisplayText(const QString& text);

// An empty DAT-file name means "queries.dat".
bool SameQueryFile(const QString& first, const QString& second);
// Fills an empty table description from a stored query's description;
// the query as the template names it ("GROUP.NAME" gives "NAME"), the
// description's own alias when empty.
void QueryToTblInfo(TTblInfo& table, const TQueryInfo& query, const QString& queryAlias = QString());
// The ";"-separated field list with a field appended.
QString AppendFieldToList(const QString& list, const QString& fieldName);

// Help topic of the active page (with the cross-column element page active
// on the header page).
int EditorHelpTopic(TXREditPage page, bool crossPageActive);

class TXREditModel {
public:
    explicit TXREditModel(TReportMan* man = nullptr);
    ~TXREditModel();

    TXRInfo Info;
    TReportMan* Man;
    bool ViewOnly = false;
    bool LoadingDone = false;
    bool TreeRestructured = false;
    TXREditPageStores Stores;
    // Who and when the store stamps; the user and the clock by default.
    std::function<void(QString& user, QString& stamp)> Stamp;

    // The "Сохранить" button's state: unsaved changes.
    bool Modified() const { return m_modified; }
    void MarkChanged();

    // After the template was put into Info: the special group made, the flags set.
    void Load();
    QString WindowCaption(const QString& shortDescription) const;

    // The pages into the template, in order; with save the template is
    // written through the catalogue. A refused check answers where to go.
    TXREditFocus StoreTemplate(bool save, const TXRGeneralInput& general);
    TXREditFocus StoreGeneral(const TXRGeneralInput& general);
    TXREditFocus CheckAlias(const QString& alias);

    // OK: the modal result (1) or 0 when the window stays.
    int OkResult(const TXRGeneralInput& general);
    // Any way of closing: asks when there are unsaved changes; 1 OK, 2
    // cancel, 0 the window stays.
    int CloseResult(const TXRGeneralInput& general);

    // "Тест...": the pages stored without saving, a copy built and shown
    // or printed; false when a store or the build stopped.
    bool TestRun(const TXRGeneralInput& general, QWidget* owner, QObject* ownerObject);
    // The report a test run builds: a copy of the template without the
    // special group.
    std::unique_ptr<TXReport> MakeTestReport(const QString& caption) const;

    // Data source.
    // A kind other than the template's: the source settings kept, the kind set.
    bool SetSourceKind(int kind, const TXRGeneralInput& general);
    void StoreSource(const TXRGeneralInput& general);
    // "Проверить": an empty text passes; a record filter must be logical.
    bool CheckCondition(const TTblInfo* source, const QString& text, bool logical, QString* errorText = nullptr);
    // Typing the query's DAT file: the alias goes with it; true when it went.
    bool SetQueryDatFile(const QString& fileName);
    // The chosen table: its alias; the sort list empties.
    void SetSourceTable(const QString& alias);

    // Header tree. Elements are named by their IDs (TXRHeaderItem::Name).
    TXRHeaderItem* Root() const { return Info.HeaderRoot(); }
    // "Добавить элемент": with the root selected a first-level element,
    // else one at the end of the selected element's level.
    TXRHeaderItem* AddItem(TXRHeaderItem* selected);
    // "Добавить в подуровень": the new first sub-element takes over the
    // selected element's column references.
    TXRHeaderItem* AddToSubLevel(TXRHeaderItem* selected);
    // "Удалить" after its refusals and question; the element to select
    // afterwards (the root when none). deleted tells whether it went.
    TXRHeaderItem* DeleteItem(TXRHeaderItem* item, bool* deleted = nullptr);
    bool MoveUp(TXRHeaderItem* item);
    bool MoveDown(TXRHeaderItem* item);
    // Drag and drop onto target; refused for itself, a descendant, its parent.
    bool Drop(TXRHeaderItem* item, TXRHeaderItem* target);
    // "Колонки по всем полям" over the current source; the elements added.
    int ColumnsByAllFields(const TTblInfo& source);
    // After a move or drop, at the next element store: columns in tree order
    // and every line's items put right.
    void ApplyRestructure();
    // An element renamed: both references of every total item follow.
    void RenameItem(const QString& oldName, const QString& newName);
    // Keeps a line's items in column order; an item that overlaps the one
    // before is moved up once, and loses its references when it overlaps
    // again.
    void FixLineItems(TXRTotalLine& line) const;
    // The column's place in tree order; -1 for an element with sub-elements
    // or an unknown name.
    int ColumnPosition(const QString& name) const;
    // The selected element stored before the selection or the page moves;
    // a pending restructure is applied after it.
    bool StoreHeaderItem(bool full);

    // Element and column pages. The merge condition as typed on the
    // general page decides what the summing boxes mean.
    QString TypedMergeCondition;
    // The current source description the formulas are checked against.
    const TTblInfo* Source = nullptr;
    // The element's settings into the page's controls.
    void ShowElement(const TXRHeaderItem& item, const TTblInfo* source, TXRElementInput& element,
                     TXRColumnInput& column) const;
    TXRElementEnabling ElementEnabling(const TXRHeaderItem* item, const TXRColumnInput& typed) const;
    // An element is selected, "Выражение" is checked and the column is not
    // one of line numbers.
    bool ByColumnsAllowed(const TXRHeaderItem* item, const TXRColumnInput& typed) const;
    // Every check first; the element (and its column unless withColumn is
    // off) written only when all pass. lazy: an unedited expression or
    // caption formula is not checked again.
    TXRPageStore StoreElement(TXRHeaderItem* item, const TXRElementInput& element, const TXRColumnInput* column,
                              bool full, const TTblInfo* source);
    bool ExpressionEdited = false;
    bool CaptionFormulaEdited = false;
    // The caption formula must give a text; without errorText the outcome
    // is shown.
    bool CheckCaptionFormula(const QString& formula, const QString& crossAlias, const QString& crossPath,
                             QString* errorText);

    // Groups.
    void ShowGroup(const TXRGroup& group, TXRGroupInput& input) const;
    // Checks first, writes only when all pass.
    TXRPageStore StoreGroup(TXRGroup* group, const TXRGroupInput& input, bool full);
    // "Новая группа": appended with the next free ID.
    TXRGroup* NewGroup();
    // "Удалить" after its question; the group to show next (none when the list empties).
    TXRGroup* DeleteGroup(TXRGroup* group, bool* deleted = nullptr);
    bool CanDeleteGroup(const TXRGroup* group, bool noDeleteBox) const;
    bool MoveGroup(TXRGroup* group, int step);
    // "Итоги по всем колонкам": the new group, none with a box when no column is numeric.
    TXRGroup* TotalsByAllColumns();
    // The lines of one kind, in list order.
    static std::vector<TXRTotalLine*> LinesOfKind(const TXRGroup& group, int kind);
    // The three-state box over the footer lines (0 unchecked, 1 grayed, 2 checked).
    static int OneLineBoxState(const TXRGroup& group);
    // A click on the box: every footer line takes the opposite of checked.
    void SetOneLineTotals(TXRGroup& group, bool checked);
    // "Новая..." (space off) or "Пробел".
    TXRTotalLine* NewLine(TXRGroup& group, int kind, bool space);
    // A cancelled band editor on a new line takes it back.
    void RemoveLine(TXRGroup& group, TXRTotalLine* line);
    // "Удалить" after its question; the line to select next.
    TXRTotalLine* DeleteLine(TXRGroup& group, TXRTotalLine* line, bool* deleted = nullptr);
    // Exchanges the line with its neighbour of the same kind.
    bool MoveLine(TXRGroup& group, TXRTotalLine* line, int step);

    // Bands.
    TXRBandsInput ShowBands() const;
    // Refused only for a title query DAT file outside the DAT folder.
    bool StoreBands(const TXRBandsInput& input);
    // The report constants the formula builder offers in a band: the
    // number of report lines only in the report footer.
    static int BandConstantCount(int band);
    // "Вставить формулу...": the selection to replace and the formula the
    // builder opens on; an empty selection takes the marked formula around
    // the caret when there is one.
    struct FormulaSpot {
        int Start = 0;
        int Length = 0;
        QString Formula;
    };
    FormulaSpot FindFormulaSpot(const QString& text, int selectionStart, int selectionLength) const;
    // The built formula between the template's markers.
    QString MarkedFormula(const QString& formula) const;
    // "Проверить": empty when the band's formulas are right; else the
    // message, and the error's place (counted from 1) when it has one.
    QString CheckBand(const QStringList& lines, int* position);
    // "Редактировать в окне": the text window's caption.
    QString BandWindowCaption(const QString& pageCaption) const;

private:
    void ForEachLine(const std::function<void(TXRTotalLine&)>& action, bool lastFirst);
    bool Save();

    bool m_modified = false;
};
