#pragma once
// The table-form editor's lookup pages without widgets: the lookup-table
// column's choosers, the column's own link ("Основная связь") with its
// per-source memory and group chooser, the value-import variants ("Забор
// значения") and the columns sharing a lookup group ("Связанные поля"). The
// window copies TTfLinkView to and from its controls.
#include "common/Service.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblLookupEdit.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TQueryInfo;
class TTblMan;

// ---- stored queries, as the editor sees them -------------------------------

struct TTfQueryView {
    QString Alias;
    QString Caption;
    int Params = 0;
    int Macros = 0;
};

// What the editor asks of stored queries; lent by the query logic.
class ITfQueryLookups {
public:
    static QString ServiceName() { return QStringLiteral("Запросные формы редактора табличных форм"); }
    virtual ~ITfQueryLookups() = default;
    // The named query with the stored values (pairs of lines: parameters by
    // name, macro parameters by position); an empty description when it
    // cannot be loaded.
    virtual std::shared_ptr<TQueryInfo> Load(const QString& name, const QString& params, const QString& macros) = 0;
    virtual TTfQueryView View(const TQueryInfo& info) = 0;
    // The caption of the query's result field; false when it has none so named.
    virtual bool ResultFieldCaption(const TQueryInfo& info, const QString& field, QString& caption) = 0;
    // The stored value text of the parameters or of the macro parameters.
    virtual QString ValueText(const TQueryInfo& info, bool macros) = 0;
    // The caption of a named query; "???" when it is not found (no message).
    virtual QString CaptionOf(const QString& name) = 0;
};

// ---- display texts ----------------------------------------------------------

// "ALIAS - [caption]".
QString TfDisplayText(const QString& alias, const QString& caption);
// "ALIAS - [???]".
QString TfMissingDisplayText(const QString& alias);
// Empty or only characters up to the space.
bool IsTfBlank(const QString& text);
// A link, key or form name typed into a box: a line break or another
// control character makes it as good as empty.
bool IsTfCleanName(const QString& text);
// The table in display form; empty when the catalogue lacks it.
QString TfTableDisplay(TTblMan& tables, const QString& alias);
// The table form in display form; empty when the catalogue lacks it.
QString TfFormDisplay(TTfMan& forms, const QString& alias);

// ---- the lookup-table column -------------------------------------------------

// "Сначала укажите ..." and the other messages of the kind, with the caption
// "Мастер табличных форм".
QString TfLookupMessageCaption();
// Unchecking "запрет редактирования колонки": the compatibility mode goes
// off (compat set false) and what the user is told; empty: nothing.
QString TfLookupEditableMessage(bool& compat, bool linked);
// The table forms of the lookup table (exact alias), in catalogue order.
std::vector<TTfItemPtr> TfCardForms(TTfMan& forms, const QString& tableAlias);
// The key field chosen appended to the edit's text.
QString TfAppendKeyField(const QString& text, const QString& field);
// The link form no longer fits the lookup table chosen: its table differs.
bool TfLinkFormOffTable(TTfMan& forms, const QString& linkFormAlias, const QString& lookupTable);

// ---- the column's link --------------------------------------------------------

// The link types offered: the full list, the lookup column's (0 and 1) or
// the register's (0, 1 and 4 unless the link is "DOC@NOM_D").
std::vector<int> TfLinkCodes(int kind, int source, const QString& registerLink);

// The page's controls: their texts and what is enabled and shown.
struct TTfLinkView {
    TLookupPageInput Page; // the texts and boxes
    int Source = -1;       // the checked source button; -1 none
    bool SourceButtons = false;
    std::vector<int> Codes; // the link-type combo
    int Entry = -1;
    TLookupControls Ctl;
    bool OptionPage = false; // FldLookupOptPage enabled
    bool CaptionEdit = false;
    bool CaptionButtons = false;
    // The lookup column's link field stays off; type 1 re-enables the form.
    bool LinkFieldOff = false;
    bool LookupTypeOne = false;
    QString FormLabel, FieldLabel, RestrictTab, FilterTab;
    QString ParamsCount, MacrosCount;
    bool QueryEdit = false; // "Редактировать" and "Тест запроса"
    // Given by the description sub-page for a lookup column.
    QString LookupTableAlias;
    QString LookupResultText;
};

// The editor's rules for the link of the shown column.
class TTfLinkEditor {
public:
    TTfLinkEditor(TTfMan& forms, TTblMan& tables) : m_forms(forms), m_tables(tables) {}

    TTfLinkView V;
    bool ReadOnlyMode = false;
    bool SourceGroupEnabled = true;
    // The lookup form's table (its fields and captions).
    TTblInfo LookupTbl;
    // The query of a query-form link.
    std::shared_ptr<TQueryInfo> Query;
    // The type, source or query changed since the column was selected.
    bool Touched = false;

    // A column selected: memory forgotten, list, source and page filled
    // (the column itself unchanged).
    void ColumnSelected(TTfColumn* column);
    void ShowLookupSource(const TTfColumn& column);
    void ShowColumnLink(const TTfColumn& column, bool withForm, bool details);
    void StoreColumnLink(TTfColumn& column, bool withForm, bool details) const;
    void EnableLinkControls(const TTfColumn& column, bool linked, bool details);
    void ShowLinkForm(const TTfColumn& column, const QString& alias, const QString& field);
    // The combo's entry chosen.
    void LinkTypeChanged(TTfColumn& column, int entry);
    void SwitchSource(TTfColumn& column, int source);
    // The register's link field typed.
    void RegisterLinkChanged(TTfColumn& column);
    // A query form chosen: its name into the column, the page loaded.
    void QueryChosen(TTfColumn& column, const QString& name, std::shared_ptr<TQueryInfo> query);
    // A lookup table form chosen for a table-field column.
    void FormChosen(const TTfColumn& column, const TTfItemPtr& item);
    // Whether the chosen form's table differs from the lookup column's table.
    bool FormOffLookupTable(const TTfItemPtr& item) const;

    // The column group chooser.
    struct TGroupLine {
        QString Text;
        int Group = 0;
        int Source = 0;
        QString Alias;
    };
    struct TGroupLines {
        std::vector<TGroupLine> Lines;
        int Selected = -1;
        int Highest = 0;
    };
    TGroupLines GroupLines(const TTfInfo& info, const TTblInfoBase& table, const TTfColumn& column) const;
    // A line chosen: the source switched or the form shown, the group taken.
    void GroupChosen(TTfColumn& column, const TGroupLines& lines, int row);

private:
    TTfMan& m_forms;
    TTblMan& m_tables;
    TLookupSourceMemory m_memory;
    QString QueryValueText(bool macros, const QString& kept) const;
    void SetCaptions(int source);
};

// ---- value import -------------------------------------------------------------

// "Добавить" stops at ten: the stored form holds no more.
constexpr int kMaxTfImportVariants = 10;
// The reactions when the value is missing, by code.
const QStringList& TfAbsentNames();

struct TTfImportView {
    QStringList Lines;
    int Row = -1; // the current variant's line
    TImportPageInput Page;
    QString FormText, FieldText; // as shown (display texts)
    bool On = false;
    bool AddEnabled = true;
    bool DeleteEnabled = false;
    QString MainLabel;
    QStringList Children;
};

class TTfImportEditor {
public:
    TTfImportEditor(TTfMan& forms, TTblMan& tables) : m_forms(forms), m_tables(tables) {}

    TTfImportView V;
    bool ReadOnlyMode = false;
    TTblInfo ImportTbl;

    // Fills both pages for a column (none: empty and off).
    void ShowColumnImports(const TTfInfo& info, const TTblInfoBase& table, TTfColumn* column);
    void Select(int row);
    void StoreCurrent();
    bool Add();
    void DeleteCurrent();
    // Form and field shown for a source.
    void ShowSource(int source, const QString& alias, const QString& field);
    void UpdateLineText();

    // The group chooser of a variant.
    struct TGroupLine {
        QString Text;
        int Group = 0;
        int Source = 0;
        QString Alias;    // table or query form
        QString Restrict; // the register's formula
    };
    struct TGroupLines {
        std::vector<TGroupLine> Lines;
        int Selected = -1;
    };
    TGroupLines GroupLines(const TTfInfo& info, const TTblInfoBase& table) const;
    void GroupChosen(const TGroupLines& lines, int row);

    TTfColumn* Column() const { return m_column; }
    // The column is gone or another is about to be shown: nothing to store.
    void Forget()
    {
        m_current = nullptr;
        m_column = nullptr;
    }

private:
    TTfMan& m_forms;
    TTblMan& m_tables;
    TTfColumn* m_column = nullptr;
    TImportedLookup* m_current = nullptr;
    void ShowItem(TImportedLookup* item);
};

// "Связанные поля": the label of the column's main link and the columns and
// fields that take values from the same lookup group.
QString TfMainLinkText(const TTfColumn& column, const TTblInfoBase& table);
QStringList TfLinkedFieldLines(const TTfInfo& info, const TTblInfoBase& table, const TTfColumn& column);
