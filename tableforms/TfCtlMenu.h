#pragma once
// The local menu of the embedded table-form control: its items in menu
// order with their shortcuts and the tails of the lock message that name
// their operations, the state of each item as the menu opens, the field
// "Очистить поле" clears and the deletion of marked rows.
#include <QHash>
#include <QString>

#include <vector>

class TField;
class TInsList;
class TXTable;

struct TTfCtlMenuItem {
    QString Name;
    QString Caption;
    QString Shortcut;
    // The tail handed to the lock check; empty: no check.
    QString LockTail;
    bool Hidden = false;     // created disabled and invisible
    bool Invisible = false;  // created invisible
    bool NoHandler = false;  // a placeholder that never runs anything
};
const std::vector<TTfCtlMenuItem>& TfCtlMenuItems();
const TTfCtlMenuItem* FindTfCtlMenuItem(const QString& name);

namespace TfCtlItem {
inline const QString FixColumn = QStringLiteral("FixColumn");
inline const QString Lookup = QStringLiteral("Lookup");
inline const QString Search = QStringLiteral("Search");
inline const QString SearchNext = QStringLiteral("SearchNext");
inline const QString PrefixSearch = QStringLiteral("PrefixSearch");
inline const QString Filter = QStringLiteral("Filter");
inline const QString Sort = QStringLiteral("Sort");
inline const QString ManageSorts = QStringLiteral("ManageSorts");
inline const QString Totals = QStringLiteral("Totals");
inline const QString ScrForm = QStringLiteral("ScrForm");
inline const QString CondDraw = QStringLiteral("CondDraw");
inline const QString Cut = QStringLiteral("Cut");
inline const QString Copy = QStringLiteral("Copy");
inline const QString Paste = QStringLiteral("Paste");
inline const QString Del = QStringLiteral("Del");
inline const QString CopyField = QStringLiteral("CopyField");
inline const QString FillColumn = QStringLiteral("FillColumn");
inline const QString Replace = QStringLiteral("Replace");
inline const QString CopyRecord = QStringLiteral("CopyRecord");
inline const QString InsertRow = QStringLiteral("InsertRow");
inline const QString AppendRow = QStringLiteral("AppendRow");
inline const QString DeleteRow = QStringLiteral("DeleteRow");
inline const QString Save = QStringLiteral("Save");
inline const QString Cancel = QStringLiteral("Cancel");
inline const QString Refresh = QStringLiteral("Refresh");
inline const QString Memo = QStringLiteral("Memo");
inline const QString File = QStringLiteral("File");
} // namespace TfCtlItem

// What the popup handler looks at.
struct TTfCtlPopupInput {
    bool ColumnSelected = false;
    int SelectedIndex = -1;
    int ColumnCount = 0;
    int FixedColumns = 0;
    bool HasSearch = false, CanSearchNext = false, CanFilter = false, CanSort = false, HasTotals = false,
         HasScrForm = false;
    bool EditorMode = false;
    bool EditorSelection = false;
    bool ClipboardText = false;
    bool GridReadOnly = false;
    bool Clearable = false;  // GetClearableField gives a field
    bool GridEditing = true; // the grid's option dgEditing
};
struct TTfCtlItemState {
    bool Enabled = true, Visible = true, Checked = false;
    QString Caption;  // empty: as it is
    // Enabled is not the handler's to give: opening decided it.
    bool KeepEnabled = false;
    bool operator==(const TTfCtlItemState&) const = default;
};
// The states the handler sets; items it leaves alone are absent.
QHash<QString, TTfCtlItemState> TfCtlPopupState(const TTfCtlPopupInput& in);

// The field "Очистить поле" clears for the selected one: a decoding field's
// key field, a reference's source field in link mode 1; none for any other,
// a field the table lacks or one its column keeps read-only.
TField* TfCtlClearableField(TXTable& table, TField* selected, bool columnReadOnly);

// The marked records deleted, each where the data set located it; the
// record to return to is the current one when unmarked, else the first
// unmarked one after a deleted record.
void DeleteMarkedRecords(TXTable& table, TInsList& marked);
