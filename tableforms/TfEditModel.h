#pragma once
// The rules of the table-form editor apart from its widgets: the checks
// before saving in their fixed order, writing the general settings back,
// the key-restriction cascade, the column kinds with their checks, the
// column title as memo lines and the validity texts that survive a check
// switched off while the column stays shown. The window holds controls; the
// values it passes here are what those controls show.
#include "tableforms/TfInfo.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TTblInfo;
class TTblInfoBase;
class TTblField;
class TTfMan;
class TTfItem;

// The pages of the editor, in tab order.
enum class TTfEditPage { General, Columns, Conditions, Orders, Totals, Tools, Trees };
// The sub-pages of "Колонки".
enum class TTfColumnSubPage { Description, Look, Validity, Link, Special };

// The control a fault puts the focus on.
enum class TTfEditFocus {
    None,
    Alias,
    Table,
    CalendarField,
    MemoField,
    ColumnField,
    ColumnFormula,
    LinkGroup,
    LookupTable,
    KeyFields,
    LookupResultField,
    LookupKeyFields,
    PageOwn // a later page's own check chose its control
};

// A fault found by a check: where it sends the user and what it says. An
// empty text is a silent refusal; Information shows the information icon
// instead of the error box.
struct TTfEditFault {
    bool Failed = false;
    TTfEditPage Page = TTfEditPage::General;
    TTfColumnSubPage SubPage = TTfColumnSubPage::Description;
    TTfEditFocus Focus = TTfEditFocus::None;
    QString Caption;
    QString Text;
    bool Information = false;
    int Code = 0; // the message number of a column fault

    explicit operator bool() const { return Failed; }
};

// The messages of the column check, by number.
QString TfEditMessage(int code);

// ---- The general page -----------------------------------------------------

// The window caption for a caption edit's text.
QString TfEditWindowCaption(const QString& caption);

// An alias fit to name a part: not blank, no "\\", line break or other
// control character.
bool IsValidTfAlias(const QString& alias);

TTfEditFault CheckTfAliasGiven(const QString& aliasText);
// Exact physical name of a date field; a blank text passes.
TTfEditFault CheckTfCalendarField(const QString& text, const TTblInfoBase* table);
// Pieces at ";" each naming a character or a text/long-string field; a blank
// piece refuses silently; a blank text passes.
TTfEditFault CheckTfMemoField(const QString& text, const TTblInfoBase* table);
// No other catalogue item has the alias (case ignored); own is skipped.
TTfEditFault CheckTfAliasUnique(const QString& aliasText, TTfMan& catalogue, const TTfItem* own);
TTfEditFault CheckTfTableChosen(bool chosen);
// A field alias typed on a page: given, and an alias of the table's fields
// (without regard to case); the fault keeps the page, the page's own edit
// takes the focus.
TTfEditFault CheckTfFieldAlias(const QString& text, const TTblInfo& table, TTfEditPage page);

// Whether the field may be a decoding field of the lookup window.
bool IsTfMemoFieldType(const TTblField& field);

// The four key-field rows of " Ограничение таблицы по ключу " as the window
// shows them: the text of each combo box, whether it holds one of the
// table's physical names (exactly), what is enabled and the value edits.
class TTfKeyPanel {
public:
    struct TRow {
        QString Text;
        bool Found = false;   // the combo box has the name selected
        bool Enabled = false; // combo box and number label
        bool ValueEnabled = false;
        QString Value;
    };
    std::array<TRow, TRestrictInfo::MaxKeys> Rows;
    bool HideKeyColumns = false;
    bool ModesEnabled = false; // "не выводить колонки с ключев. полями"
    bool Prefix = false;       // "проверка по префиксу"
    bool PrefixEnabled = false;

    TTfKeyPanel() { Rows[0].Enabled = true; }

    // The combo box k (0 to 3) changed its text: cascades to the rows after it.
    void FieldChanged(int k, const TTblInfoBase* table);
    // The stored restriction shown: each row's handler runs in turn.
    void Load(const TRestrictInfo& restrict, const TTblInfoBase* table);
    // Leading selected rows only, one with a prefix check.
    void Store(TRestrictInfo& restrict) const;
};

// The server-filter bits written back: bit 0 "использовать серверный
// фильтр", bit 1 the request on opening; other bits kept.
int StoreTfFilterFlags(int flags, bool useServerFilter, bool askOnOpening);

// What the general page's controls hold.
struct TTfGeneralValues {
    QString Alias;
    QString Caption;
    QString TableAlias; // the chosen table's alias
    bool CanLookup = false;
    bool LoadOnlyFormFields = false; // the inverse of the load-all flag
    bool Compatibility = true;
    QString FixedColumnsText;
    QString HelpId;
    int TotalsMode = 0; // 0 through SQL, 1 by a loop over records
    bool UseServerFilter = false;
    bool AskServerFilter = false;
    QString CalendarField;
    QString MemoField;
    QString MemoCaption;
    TTfKeyPanel Keys;

    // Filled from a description (the key rows need the table).
    void Load(const TTfInfo& info, const TTblInfoBase* table);
};

// Writes the values into the description, with who changed it and when.
void StoreTfGeneral(TTfInfo& info, const TTfGeneralValues& values, const QString& changedBy, const QString& changedAt);

// Choosing a table: a new description takes the table's caption and alias;
// an existing one keeps its alias, so that a save never renames the form
// behind the user's back.
void TakeTfTable(TTfGeneralValues& values, bool isNew, const QString& tableAlias, const QString& tableCaption);

// The checks of the later pages, each passing until its page is built.
struct TTfPageChecks {
    std::function<TTfEditFault()> Column;
    std::function<TTfEditFault()> Tree;
    std::function<TTfEditFault()> ToolButton;
    std::function<TTfEditFault()> OrderIndex;
};

// The checks before saving, in their order; the first fault ends them.
TTfEditFault CheckTfBeforeSave(const TTfGeneralValues& values, bool tableChosen, const TTblInfoBase* table,
                               TTfMan& catalogue, const TTfItem* own, const TTfPageChecks& pages);
// The checks of "Тест...": column, tree, table, tool button.
TTfEditFault CheckTfBeforeTest(bool tableChosen, const TTfPageChecks& pages);
// The check of leaving a page.
TTfEditFault CheckTfPageLeave(TTfEditPage page, bool tableChosen, const TTfPageChecks& pages);
// The help context of a page (and of the columns' sub-page).
int TfEditHelpContext(TTfEditPage page, TTfColumnSubPage subPage);

// ---- Columns --------------------------------------------------------------

// The title as memo lines: the pieces between ";", empty ones kept; an
// empty title has no line.
QStringList TfTitleToLines(const QString& title);
// The lines with trailing blanks dropped, joined by ";".
QString TfTitleFromLines(const QStringList& lines);
// The leading decimal number of a text; 0 when it starts with none.
int TfLeadingNumber(const QString& text);
// "0." and one "0" per decimal (at most 25); empty for none.
QString TfDisplayFormatForDecimals(int decimals);
// Whether a group-number text reads wholly as a decimal integer (blank passes).
bool IsTfGroupNumber(const QString& text);

// The fixed-column edit within the number of columns.
struct TTfFixedColumns {
    bool Enabled = false;
    int Maximum = 0;
    int Value = 0;
};
TTfFixedColumns BoundTfFixedColumns(int columnCount, const QString& text);

// Appends a table-field column for every field no column answers to;
// returns how many.
int AddAllTfColumns(TTfInfo& info, const TTblInfoBase& table);

// The controls of the shown column, as the sub-pages hold them.
struct TTfColumnControls {
    bool On = false; // a column is shown
    QString Name;
    int Kind = 0;               // the checked kind button; -1 none
    QString FieldName;          // the field selected in the combo; empty: none
    bool FieldComboHasLines = false;
    bool ReadOnly = false;      // "запрет редактирования колонки"
    bool AllowedValueChoice = false; // "подбор допустимого значения" (decoding)
    QString Formula;
    int ResultType = 0;         // -1: none selected
    QString ResultLengthText;
    QString LookupTable;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;
    bool HyperlinkToCard = false;
    QString HyperlinkForm;
    bool LinkGroupEnabled = false;
    QString LinkGroupText;
    // Look.
    QStringList TitleLines;
    int TitleAlignment = 2;
    bool TitleByHand = false;
    int Alignment = 0; // -1: none selected
    QString WidthText;
    bool LookupVisible = false;
    bool HiddenInEdit = false;
    bool LongTextAsHint = false;
    QString DisplayFormat, NullFormat, NegativeFormat, EditFormat;
    // Validity.
    bool ValidityOn = false;
    int Unique = 0; // the checked button: 0 "не задан", 1 strict, 2 warning
    bool UniqueMessageEnabled = false;
    QString UniqueMessage;
    bool UniqueTrim = false;
    bool RangeCheck = false;
    QString RangeFrom, RangeTo, RangeMessage;
    bool VerifyCheck = false;
    QString VerifyExpr, VerifyMessage;
    // Special settings.
    bool LookupEvent = false, ChangeEvent = false, ValidateEvent = false, CalcEvent = false;
    bool ProcLookupEvent = false, ProcChangeEvent = false, ProcValidateEvent = false, ProcHyperlinkEvent = false;
    QString CalcName;
};

// The editor's rules for the shown column. Kind 2 (a column computed from
// another table) keeps its settings through the kind's own controls.
class TTfColumnEditor {
public:
    TTfColumnControls C;
    bool ReadOnlyMode = false;

    // Shows a column (none: the controls switched off).
    void Show(const TTfColumn* column);
    // A kind button clicked: the old kind's controls go into the column
    // first so that switching back shows them again.
    void SwitchKind(TTfColumn& column, int kind);
    void StoreKindSettings(TTfColumn& column) const;
    // Leaving the sub-pages: everything into the column.
    void Store(TTfColumn& column) const;
    TTfEditFault Check() const;

    // The name typed: the title follows unless edited by hand.
    void NameTyped(const QString& name);
    void TitleTyped(const QStringList& lines);
    // A field chosen in the combo; askTitle answers "Изменить заголовок колонки?".
    void FieldChosen(const TTblField& field, const std::function<bool()>& askTitle);

    // Validity: the check switched while the column stays shown keeps its texts.
    void UniqueClicked(TTfColumn& column, int code);
    void RangeClicked(TTfColumn& column, bool on);
    void VerifyClicked(TTfColumn& column, bool on);
    // The two "реакция на вызов справочника" boxes exclude each other.
    void LookupEventClicked(bool procedureBox, bool checked);

private:
    void ShowKind(const TTfColumn& column);
    void EmptyValidity();
};
