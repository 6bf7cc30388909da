#pragma once
// What the reference-book windows decide without a widget: the caption,
// the filter mark, the commands the rights leave, the saved placement,
// frozen columns, and the detail and memo panes under the grid.
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class TRestrictInfo;
class TTblInfo;
class TXTable;

// "Справочник: " + the form's caption, every "@" the first key value of
// the restriction when it has one.
QString LookupCaption(const QString& formCaption, const TRestrictInfo& restriction);
// " (фильтр)" once at the end while the filter group has conditions, else none.
QString FilterCaption(const QString& caption, bool filtered);

// The edit commands the user's access to the form leaves.
struct TLookupRights {
    bool EditEnabled = true;        // "Правка"
    bool EditItemVisible = true;    // "Редактировать", "Экранная форма для новой записи"
    bool ScreenFormVisible = true;  // "Экранная форма для текущей строки"
    QString ScreenFormCaption = QStringLiteral("Экранная форма для текущей строки");
    bool AuthorizeRecords = false;  // bit 0: the form's own record authorisation
};
TLookupRights LookupRightsOf(int access);

// The saved bounds go on the screen: none off the left or top, none from
// 90% of the screen height down; too wide or too high keeps the current size.
bool SavedPlacementFits(const QRect& saved, const QSize& screen);
QRect PlacementOnScreen(const QRect& saved, const QSize& current, const QSize& screen);

// "Фиксация колонки": the frozen columns after the command on the column.
int FixedColumnsAfter(int fixed, int column);

// The detail restriction: up to four pairs of a master field alias and a
// detail field alias, as far as both lists reach.
struct TDetailKeyPair {
    QString MasterAlias;
    QString DetailAlias;
};
std::vector<TDetailKeyPair> DetailKeyPairs(const QString& masterAliases, const QString& detailAliases);
// The detail form's restriction: key fields (physical names in the detail
// table) and the master row's values. Raises for an unknown alias.
void FillDetailRestriction(TRestrictInfo& restriction, const std::vector<TDetailKeyPair>& pairs,
                           const TTblInfo& detailTable, const TXTable& master);
// The values of the master's current row into the restriction's slots.
void UpdateDetailValues(TRestrictInfo& restriction, const std::vector<TDetailKeyPair>& pairs, const TXTable& master);

// The memo pane's text: the named fields of the current row, one a line;
// a name the data set lacks is passed over.
QString MemoLookupText(const TXTable& dataSet, const QStringList& fieldNames);
