#pragma once
// What the result window of a stored query does, without its widgets: the
// window's own copy of the description, its query and update statements,
// the columns it shows, search, incremental search, the filter joined with
// the tree group, totals, sorting by a column, and the writing and checking
// of changed rows. The windows (querieswin/) sit thin over it; the lookup
// window runs it over its caller's data set.
#include "common/Commands.h"
#include "database/KQuery.h"
#include "filters/CondDialog.h"
#include "filters/CondGroup.h"
#include "queries/QueryInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TQueryCom;
class TTfColumn;

// True when the update object's three statements are all empty.
bool HasNoUpdateSql(const TUpdateSQL& update);
// A caption in one grid title line: its lines joined by ";" (each carriage
// return becomes ";", line feeds go).
QString TitleCaptionText(const QString& text);
// Whether the user may export: mode 0 forbids it to the listed users, mode
// 1 allows it only to them, and any other mode to nobody. The list is
// ";"-separated; the user is listed when one item is his name.
bool QueryExportAllowed(int mode, const QString& users, const QString& user);
// The window's name: the alias, or group + "." + alias when there is a group.
QString QueryWindowName(const TQueryInfoBase& info);
// A row matches the incremental text when its shown text, trimmed, begins
// with it, letter case aside.
bool IncrementalMatch(const QString& shownText, const QString& typed);
// The chooser's answer for a description: the alias alone for the default
// group "Основная" (or none), else group + "." + alias.
QString ChosenQueryName(const TQueryInfoBase& info);

// Totals of one field description, kept while the rows are walked.
struct TQueryTotal {
    const TFieldDesc* Desc = nullptr;
    TField* Field = nullptr;
    double Sum = 0;
    int Count = 0;
    bool Numeric = true;
};
// One line of the totals window: caption and value spaced to 53 characters.
QString TotalsLine(const QString& caption, const QString& value);
// The value text of a total (see the format rules in the .cpp).
QString TotalValueText(const TQueryTotal& total);

// A grid column the window shows.
struct TQueryColumn {
    TTfColumn* Desc = nullptr;
    TField* Field = nullptr;
    QString Title;
    int TitleAlignment = 0;  // the description's code
    bool ReadOnly = false;
    int Alignment = -1;      // 0 left, 1 right, 2 centred; -1 the field's own
    QString EditMask;
};

// Command ids of the result window; captions and keys in QueryFormCommands().
namespace QfCmd {
inline const QString ScrForm = QStringLiteral("mnScreenForm");
inline const QString Insert = QStringLiteral("mnIns");
inline const QString Delete = QStringLiteral("mnDel");
inline const QString Totals = QStringLiteral("nItog");
inline const QString Refresh = QStringLiteral("nRefresh");
inline const QString Find = QStringLiteral("nFind");
inline const QString FindNext = QStringLiteral("nFindNext");
inline const QString FindIncr = QStringLiteral("nFindIncr");
inline const QString Lookup = QStringLiteral("nSpr");
inline const QString Print = QStringLiteral("mnPrintForm");
inline const QString Post = QStringLiteral("mnPost");
inline const QString Cancel = QStringLiteral("mnEsc");
inline const QString Copy = QStringLiteral("mnCopy");
inline const QString Paste = QStringLiteral("mnPaste");
inline const QString Excel = QStringLiteral("MSExcel");
inline const QString Filter = QStringLiteral("mnFilter");
inline const QString Help = QStringLiteral("btHelp");
inline const QString Exit = QStringLiteral("btExit");
}  // namespace QfCmd

struct TQueryFormCommand {
    const char* Id;
    const char* Button;      // the tool button's name, or empty
    const char* ButtonText;  // the tool button's caption (lines split at "\r\n")
    const char* Caption;     // the menu item's caption
    const char* Shortcut;
};
const std::vector<TQueryFormCommand>& QueryFormCommands();

// Results of the not-found question.
enum class TNotFoundAnswer { Lookup, Cancel, Ignore };

class TQueryFormLogic : public ILookupService {
public:
    // The result window's logic over its own query (lookupDataSet null), or
    // the lookup window's over the caller's data set.
    TQueryFormLogic(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet = nullptr);
    ~TQueryFormLogic() override;
    TQueryFormLogic(const TQueryFormLogic&) = delete;
    TQueryFormLogic& operator=(const TQueryFormLogic&) = delete;

    // ---- what the window lends
    // The grid's selected column (its description) and field.
    std::function<TField*()> SelectedField;
    std::function<TTfColumn*()> SelectedColumn;
    // The not-found window with its message and whether Ignore is offered.
    std::function<TNotFoundAnswer(const QString& message, bool ignoreAllowed)> AskNotFound;
    // The totals window with its lines and the row count's panel text.
    std::function<void(const QStringList& lines, const QString& panel)> ShowTotals;
    // The incremental-search panels (0 "Поиск: " or empty, 1 the text).
    std::function<void(const QString& panel0, const QString& panel1)> ShowStatus;
    // The grid's columns, built again after a reopen.
    std::function<void()> ColumnsChanged;
    // Incremental search went on or off (the window changes its menu and
    // the grid's editing).
    std::function<void()> IncrementalChanged;
    // The window's own commands (print, export, copy, paste, help, close).
    std::function<void(const QString& id)> WindowCommand;
    // The window itself, handed to the component's events.
    QObject* Window = nullptr;

    // Runs a command of the registry's table.
    void RunCommand(const QString& id);

    // ---- creation
    // The result window's creation: component, query, rights, open, field
    // handlers, columns, caption, commands, condition groups and the tree
    // check. Raises on a bad tree field number or a failed open.
    void Create();
    // The lookup window's: opens the caller's data set when needed, then
    // columns, groups and the tree check; false when it does not open (the
    // warning is shown).
    bool CreateLookup();

    TQueryInfo& Info() { return *m_info; }
    const std::shared_ptr<TQueryInfo>& Source() const { return m_source; }
    TDataSet* Query() const { return m_query; }
    TKQuery* OwnQuery() const { return m_ownQuery; }
    TQueryCom* Component() const { return m_component; }
    TCommandRegistry& Commands() { return m_commands; }
    bool LookupMode() const { return m_lookupMode; }
    QString Caption() const;
    // Whether the grid may be typed into.
    bool GridEditing() const { return m_gridEditing && !m_incMode; }

    // ---- columns
    const std::vector<TQueryColumn>& Columns() const { return m_columns; }
    // The columns of the description: hidden ones left out (normal mode),
    // or only the ones shown in lookups (lookup mode; all when none is).
    void BuildGrid(bool lookupMode);
    // Every column of a field that exists and is visible (the lookup window).
    void BuildLookupColumns();
    // The cell text under the column's formats.
    QString CellText(const TField* field, const QVariant& value) const;
    // The window's description and the source's follow a moved column.
    void MoveColumn(int from, int to);

    // ---- search, filter, tree, totals
    TCondGroup& FilterGroup() { return *m_filterGroup; }
    TCondGroup& SearchGroup() { return *m_searchGroup; }
    void CreateCondGroups();
    bool FindFirst();
    bool FindNext();
    bool IncrementalOn() const { return m_incMode; }
    const QString& IncrementalText() const { return m_incText; }
    void SwitchIncremental();
    // A character typed into the grid during incremental search.
    void IncrementalKey(QChar ch);
    void FilterCommand();
    void SwitchFilter(bool on);
    bool FilterActive() const { return m_filterActive; }
    bool FilterRecord(TDataSet* dataSet);
    // The tree's choice: "" all rows, else the group code.
    void SetTreeCode(const QString& code);
    const QString& TreeCode() const { return m_treeCode; }
    void SetTreeField(TField* field) { m_treeField = field; }
    // The totals lines and the number of rows walked.
    QStringList ComputeTotals(int& rows);
    void TotalsCommand();

    // ---- sorting, refresh
    // The sort by the column's field; null: back to the initial text.
    void SortBy(TField* field);
    void Refresh();
    // The rows read again after someone else changed them (the lookup
    // window's reference book edited in its table form).
    void Reread();
    const QString& InitialSql() const { return m_initialSql; }

    // ---- editing
    void ApplyUpdates();
    // The data source saw a change: without property 13, a finished row is
    // written at once.
    void DataChanged();
    void InsertRow();
    void PostRows();
    void CancelRows();
    void DeleteRow();
    void Paste(const QString& text);
    void FieldChange(TField* field);
    void FieldValidate(TField* field);
    void LookupCommand();
    // The lookup commands follow the column entered.
    void ColumnEntered(TTfColumn* column);

    // ---- ILookupService: a column's reference query
    bool HasLookup(TField* field);
    bool GetLookupValue(TField* field, QString& text);
    bool CanLookup(TField* field) override { return HasLookup(field); }
    bool Lookup(TField* field, QString& text) override { return GetLookupValue(field, text); }
    // The reference query of a column's entry text, or null.
    TKQuery* LookupQuery(const QString& entry) const;

    // The grid column of a field, or null.
    const TQueryColumn* FindColumn(const TField* field) const;
    // "QFORMS\" + window name + "\" + kind + "\".
    QString SettingsSection(const QString& kind) const;

private:
    void PrepareLookupQuery(const TTfColumn& column);
    void AddColumn(TTfColumn& column, TField* field);
    void AfterReopen();
    void UpdateEditCommands();
    void CheckTreeFields() const;
    void TakeTreeField();
    bool Matches();
    bool Walk(bool fromFirst, const QString& failText);
    bool UniqueCheck(TField* field);
    void ReferenceCheck(TField* field);
    QString KeyText(QString& keyField) const;
    void LocateKey(const QString& keyField, const QString& text);
    void UpdateError(TDataSet*, const EDatabaseError& e, TUpdateKind kind, TUpdateAction& action);
    void NewRecord();
    void ApplyFiltered();
    void Close();

    std::shared_ptr<TQueryInfo> m_source;
    std::unique_ptr<TQueryInfo> m_info;
    std::unique_ptr<TDataSet> m_ownData;
    TKQuery* m_ownQuery = nullptr;
    TDataSet* m_query = nullptr;
    bool m_lookupMode = false;
    TQueryCom* m_component = nullptr;
    TKUpdateSQL m_update;
    std::unique_ptr<TKQuery> m_checker;
    std::vector<std::pair<QString, std::unique_ptr<TKQuery>>> m_lookups;
    std::unique_ptr<TCondGroup> m_filterGroup;
    std::unique_ptr<TCondGroup> m_searchGroup;
    std::vector<TQueryColumn> m_columns;
    QHash<const TField*, QString> m_formats;
    TCommandRegistry m_commands;
    TRegistrations m_registrations;
    bool m_gridEditing = false;
    bool m_incMode = false;
    QString m_incText;
    QString m_shownText;
    bool m_filterActive = false;
    bool m_filteredState = false;
    TField* m_treeField = nullptr;
    QString m_treeCode;
    QString m_initialSql;
    bool m_writing = false;
    bool m_checking = false;
    bool m_updateErrorShown = false;
};
