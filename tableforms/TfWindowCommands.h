#pragma once
// The commands of a table-form window: one row per command with its
// caption in the grid's pop-up menu, its tool button's hint, its key and
// the text the form locks show while a procedure runs for the window.
#include <QString>

#include <vector>

struct TTfCommandRow {
    const char* Id;       // also the name of its pop-up item
    const char* Caption;  // the pop-up item; empty: a button or a key only
    const char* Button;   // the tool button's name, or empty
    const char* Hint;     // the tool button's hint
    const char* Shortcut;
    const char* BusyText;
    // Starts hidden and disabled: a tool button of the description brings
    // it to life by its key.
    bool Dormant = false;
};

// An item of the main menu's "Правка": its name, caption and command.
struct TTfMenuRow {
    const char* Name;  // empty: the separator
    const char* Caption;
    const char* Command;
};

// In the order of the grid's pop-up menu; a row with an empty id is its
// separator.
const std::vector<TTfCommandRow>& TfCommandRows();
// "Правка" of the main menu, in its order.
const std::vector<TTfMenuRow>& TfEditMenuRows();
const TTfCommandRow* FindTfCommand(const QString& id);
// The command whose key reads as the text ("F9", "Alt+F3"); empty for none.
QString TfCommandOfShortcut(const QString& shortcut);

// Command ids the window and its tests name.
namespace TfCmd {
inline const QString Save = QStringLiteral("SaveRecItem");
inline const QString Cancel = QStringLiteral("CancelRecItem");
inline const QString Insert = QStringLiteral("InsRecItem");
inline const QString New = QStringLiteral("NewRecItem");
inline const QString Delete = QStringLiteral("DelRecItem");
inline const QString Totals = QStringLiteral("TotalsItem");
inline const QString Filter = QStringLiteral("FilterItem");
inline const QString Find = QStringLiteral("FindItem");
inline const QString FindNext = QStringLiteral("FindNextItem");
inline const QString Sort = QStringLiteral("SortItem");
inline const QString ManageSorts = QStringLiteral("mnuAddSort");
inline const QString Lookup = QStringLiteral("LookupItem");
inline const QString FixColumn = QStringLiteral("FixColumnItem");
inline const QString Report = QStringLiteral("ReportItem");
inline const QString ScrForm = QStringLiteral("ScrFormItem");
inline const QString CopyField = QStringLiteral("CopyFieldItem");
inline const QString FillColumn = QStringLiteral("FillColItem");
inline const QString FindReplace = QStringLiteral("FindReplaceItem");
inline const QString CopyRecord = QStringLiteral("CopyRecItem");
inline const QString PrefixFind = QStringLiteral("PrefFindItem");
inline const QString SubFilter = QStringLiteral("miSubFilter");
inline const QString Refresh = QStringLiteral("popRefresh");
inline const QString Mark = QStringLiteral("InsItem");
inline const QString UnmarkAll = QStringLiteral("AltInsItem");
inline const QString Colors = QStringLiteral("ColorItem");
inline const QString Memo = QStringLiteral("miMemoEdit");
inline const QString BlobFile = QStringLiteral("miBLOBFile");
inline const QString Calendar = QStringLiteral("N2");
inline const QString Excel = QStringLiteral("MSExcel");
inline const QString Dbf = QStringLiteral("DBF");
inline const QString Csv = QStringLiteral("btCSV");
inline const QString Close = QStringLiteral("CloseBtn");
inline const QString Help = QStringLiteral("HelpBtn");
inline const QString Charts = QStringLiteral("ShowChartsBtn");
}  // namespace TfCmd
