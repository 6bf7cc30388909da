#pragma once
// The table-form editor's list pages without widgets: conditions ("Фильтр/
// поиск"), sort orders, totals, tool buttons and the events. Each editor
// works on the description in place, as the window's lists do; its view
// struct is what the page's controls show, and the window copies it back
// before storing.
#include "tableforms/TfEditModel.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TQueryInfo;
class TTblIndex;
class TTblMan;

// The names shown in a page's list, in collection order.
QStringList TfCondLines(const TTfInfo& info);
QStringList TfOrderLines(const TTfInfo& info);
QStringList TfTotalLines(const TTfInfo& info);
QStringList TfToolLines(const TTfInfo& info);

// The form's columns computed from another table that have a calculated
// name: the sort-field chooser offers them after the table's fields.
std::vector<const TTfColumn*> TfSortFieldColumns(const TTfInfoBase& info);

// The row shown after the row was deleted from a list now count long.
int TfRowAfterDelete(int row, int count);

// ---- Conditions ---------------------------------------------------------------

struct TTfCondView {
    bool On = false;
    QString Name;
    QString Fields;
    bool Lookup = false;
    int Source = 0; // 0 table form, 2 query form
    QString AliasText, FieldText; // display forms
    QString Restriction;
    bool Prefix = false;
    QString Filter, Caption;
    bool CallEvent = false;
    QString FormLabel, FieldLabel;
    QString ParamsCount, MacrosCount;
    bool ParamsButton = false, MacrosButton = false, QueryButtons = false, QueryBox = false;
    bool FieldsEnabled = false;
    bool DeleteEnabled = false;
    bool MoveEnabled = false;
    bool operator==(const TTfCondView&) const = default;
};

class TTfCondEditor {
public:
    TTfCondEditor(TTfInfo& info, TTfMan& forms, TTblMan& tables) : m_info(info), m_forms(forms), m_tables(tables) {}

    TTfCondView V;
    bool ReadOnlyMode = false;
    int Current = -1;
    TTblInfo LookupTbl;
    std::shared_ptr<TQueryInfo> Query;

    TCondItem* Item() const { return m_info.Conds.GetItem(Current); }
    // One more than the largest number; 0 for none.
    int NextNumber() const;
    // A new condition at the end, shown; its row.
    int Add();
    // The shown one deleted; the row shown next, -1 none.
    int Delete();
    bool Move(int delta);
    void Show(int row);
    // The controls into the shown condition.
    void Store();
    void SwitchSource(int source);
    // The link shown in display form (ShowCondLinkForm).
    void ShowLinkForm(const QString& alias, const QString& field);
    // A lookup form chosen (none: the former text stays).
    void FormChosen(const TTfItemPtr& item);
    void QueryChosen(const QString& name, std::shared_ptr<TQueryInfo> query);
    // A field chosen for the field list: appended after ";"; an empty name
    // takes the caption (true when it did).
    bool FieldChosen(const QString& name, const QString& caption);

    // The all-columns mode set by a click (user) or by the loading; the row
    // shown afterwards.
    int SetAllColumns(bool on, bool user);
    // The column page's changes while the mode is on: 0 a field renamed,
    // 1 columns added, 2 columns deleted. The row to show, or -2 when
    // nothing is to be shown again.
    int ColumnsChanged(int mode, const QString& oldName, const QString& newName);

private:
    TTfInfo& m_info;
    TTfMan& m_forms;
    TTblMan& m_tables;
    bool m_queryLoaded = false;
    TTfCondView m_shown; // as the condition was shown: left so, it stays as stored
    void SetCaptions();
    void UpdateStates();
    TCondItem* AddAutomatic(const TTfColumn& column, int number);
};

// The row colourings brought in line with the conditions: each existing
// colouring becomes a copy of the conditions with its own name, colour,
// switch, number and active flag, a condition keeping the operator,
// negation and values of the old one with the same field list. Colourings
// of gone conditions are dropped; new conditions join unset.
void TfRealignRowColors(TTfInfo& info);

// ---- Sort orders ----------------------------------------------------------------

struct TTfOrderView {
    bool On = false;
    QString Name;
    int Entry = -1; // the index combo's choice
    bool Default = false;
    bool PrefSearch = false;
    int SearchMode = 0;
    bool SearchEnabled = false;
    QString Keys;
    bool operator==(const TTfOrderView&) const = default;
};

class TTfOrderEditor {
public:
    explicit TTfOrderEditor(TTfInfo& info) : m_info(info) {}

    struct TIndexEntry {
        QString Text;
        const TTblIndex* Index = nullptr;
    };
    // The index combo, sorted by its text.
    std::vector<TIndexEntry> Indexes;
    TTfOrderView V;
    bool ReadOnlyMode = false;
    int Current = -1;

    void SetTable(const TTblInfoBase* table);
    TOrder* Item() const { return m_info.Orders.GetItem(Current); }
    int Add();
    int Delete();
    bool Move(int delta);
    void Show(int row);
    // CheckOrderIndex.
    TTfEditFault Check() const;
    // SaveOrder: false when the check refuses; warning gets the mismatch
    // message when the index link was dropped.
    bool Store(QString* warning);
    // "устанавливается по умолчанию" ticked by the user.
    void DefaultClicked(bool checked);
    void IndexChosen(int entry);

private:
    TTfInfo& m_info;
    TTfOrderView m_shown; // as the order was shown: left so, it stays as stored
};

// ---- Totals -------------------------------------------------------------------------

struct TTfTotalView {
    bool On = false;
    QString Name, Expression, Main, Zero, Negative;
    bool CheckEnabled = false;
};

class TTfTotalEditor {
public:
    explicit TTfTotalEditor(TTfInfo& info) : m_info(info) {}

    TTfTotalView V;
    bool ReadOnlyMode = false;
    int Current = -1;

    TXTotal* Item() const { return m_info.Totals.GetItem(Current); }
    int NextNumber() const;
    int Add();
    int Delete();
    bool Move(int delta);
    void Show(int row);
    void Store();
    void ExpressionTyped(const QString& text);

private:
    TTfInfo& m_info;
};

// ---- Tool buttons ---------------------------------------------------------------------

// The kinds of action: "нет", "процедура", "программа", "таблица".
enum class TTfToolAction { None = 0, Procedure = 1, Program = 2, Detail = 3 };
// The tabs of the button's properties a fault shows.
enum class TTfToolTab { Button, Action, MenuItem };
enum class TTfToolFocus { None, Id, HotKey, DetailForm, MasterKeys, DetailKeys };

struct TTfToolView {
    bool On = false;
    QString Id, Hint;
    QByteArray Glyph; // empty: the stored picture stays
    int GlyphCount = 1;
    bool Hidden = false, HideWhenReadOnly = false;
    TTfToolAction Action = TTfToolAction::None;
    QString AliasText, ProcText, DetailText, MasterKeys, DetailKeys, DetailCaption;
    bool DetailReadOnly = false, InheritReadOnly = false;
    bool InheritEnabled = true;
    bool LocalMenu = false;
    uint16_t HotKey = 0;
    bool HotKeyEnabled = false;
    bool IdEnabled = false;  // identifier edit, standard buttons, its label
    bool DeleteEnabled = false;
};

struct TTfToolFault {
    bool Failed = false;
    QString Caption, Text;
    bool Information = false;
    TTfToolTab Tab = TTfToolTab::Button;
    TTfToolFocus Focus = TTfToolFocus::None;
    explicit operator bool() const { return Failed; }
};

// A picture of width by height holds this many glyphs side by side.
int TfGlyphCountOf(int width, int height);
// The glyph-count edit's text: 1 for no number or one below 1.
int TfGlyphCountOfText(const QString& text);
// A procedure text as stored: ending with one line feed.
QString TfProgramText(const QString& text);

class TTfToolEditor {
public:
    explicit TTfToolEditor(TTfInfo& info, TTfMan& forms) : m_info(info), m_forms(forms) {}

    TTfToolView V;
    bool ReadOnlyMode = false;
    bool Tracking = true;
    int Current = -1;
    TTfToolItem* Pending = nullptr;
    // The key lists of the check: one key a line, "key=what for" lines.
    QString ReservedKeys, KeyPurposes;
    // The caption of a catalogued procedure; false when it is not there.
    std::function<bool(const QString& alias, QString& caption)> ProcCaption;

    TTfToolItem* Item() const { return m_info.ToolBar.GetItem(Current); }
    void Show(int row);
    int Add();
    int Delete();
    bool Move(int delta);
    // An edit of the shown button: it becomes pending, and an inherited one
    // unchanged so far becomes changed when raise is set.
    void Changed(bool raise);
    void ActionChosen(TTfToolAction action);
    void DetailReadOnlyClicked(bool checked);
    void LocalMenuClicked(bool checked);
    // A picture loaded or pasted: its glyph count taken.
    void PictureTaken(const QByteArray& bitmap, int width, int height);
    // CheckToolButton; confirm answers the question about a standard
    // operation's key (true: go on).
    TTfToolFault Check(const std::function<bool(const QString& text)>& confirm);
    // CommitToolButton: passes without a pending button.
    TTfToolFault Commit(const std::function<bool(const QString& text)>& confirm);
    void Store();

private:
    TTfInfo& m_info;
    TTfMan& m_forms;
    QString ProcDisplay(const QString& alias) const;
};

// ---- Events ------------------------------------------------------------------------------

// Whether " При ошибке " is offered for the event.
bool TfEventHasErrorChoice(int event);

struct TTfEventView {
    bool On = false;
    int Kind = 0; // 0 "нет", 1 "псевдоним", 2 "текст"
    QString AliasText, ProcText;
    int ErrorChoice = -1; // -1 none
    bool ErrorVisible = false;
    bool operator==(const TTfEventView&) const = default;
};

class TTfEventEditor {
public:
    explicit TTfEventEditor(TTfInfo& info) : m_info(info) {}

    TTfEventView V;
    int Current = -1;
    std::function<bool(const QString& alias, QString& caption)> ProcCaption;

    void Show(int event);
    // The kind chosen; user: a click, which sets "блокировать".
    void KindChosen(int kind, bool user);
    void Store();
    void StoreErrorChoice();

private:
    TTfInfo& m_info;
    TTfEventView m_shown;
};
