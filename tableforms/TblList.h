#pragma once
// The table master's list over one table catalogue, without widgets: the
// entries with their sort keys, the third column, the search, which
// commands are open, and the commands on whole descriptions (new, new from
// the current one, edit, delete, import, the comparisons). The list window
// shows it and hands the user's gestures to it.
#include "tables/TblMan.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

// What the third column shows.
enum : int { TBL_COL_TYPE = 1, TBL_COL_DATABASE = 2, TBL_COL_DBMS = 3, TBL_COL_PRIORITY = 4 };

struct TTblListRow {
    QString Key;
    TTblItemPtr Item;
    bool Selected = false;
};

// The enabled and visible states of the commands.
struct TTblListButtons {
    bool New = true;
    bool NewFrom = false;
    bool Del = false;
    bool Chng = false;
    bool Import = true;
    bool Comp = false;
    bool CompD = false;
    bool CompL = false;
    bool AliasPanel = true;
};

// The third column's title and the widths of the second and third columns.
struct TThirdColumnLayout {
    QString Title;
    int CaptionWidth = 240;
    int ThirdWidth = 70;
};
TThirdColumnLayout ThirdColumnLayout(int thirdColumn);

class TTblListModel {
public:
    explicit TTblListModel(TTblMan& man);

    TTblMan& Man;
    bool ViewOnly = false;
    bool MultiSelect = false;
    int SortColumn = 0;   // 0 alias, 1 caption, 2 third column
    int ThirdColumn = TBL_COL_TYPE;
    int Current = -1;     // the entry under the caret
    int FoundIndex = -1;  // the last search match in multi-select mode
    QString ChosenAlias;

    // The list window redraws after every change the model makes itself.
    std::function<void()> Changed;

    int Count() const { return int(m_rows.size()); }
    const TTblListRow& Row(int index) const { return m_rows[size_t(index)]; }
    TTblItemPtr CurrentItem() const;
    int IndexOf(const TTblItem* item) const;
    // Column 0 the alias, 1 the caption, 2 the third column.
    QString ColumnText(const TTblItem& item, int column) const;
    QString KeyOf(const TTblItem& item) const;

    // Fills the list from the catalogue (also after a deletion): the first
    // entry current, the item buttons set.
    void Fill();
    QString CountText() const;
    QString CaptionText() const;
    // Stores the state; false when it was already so.
    bool EnableItemButtons(bool on);
    TTblListButtons Buttons() const;
    // OK of a chooser: an entry, or a selection in multi-select mode.
    bool OkEnabled() const;
    int SelectedCount() const;
    void SetSelected(int index, bool selected);
    QStringList SelectedAliases() const;
    void Choose();

    // Keys rebuilt for the column, the list re-sorted, selection and
    // current entry kept by item. The same column does nothing.
    void SortBy(int column);
    void SetThirdColumn(int thirdColumn);
    // After a save: the current entry re-keyed, kept current.
    void RefreshCurrentItem();

    // Search: the matching entry, or -1 (the window beeps). A change of
    // the text tests the caret entry first, then all from the first.
    int SearchChanged(const QString& text);
    int SearchNext(const QString& text);
    int SearchPrev(const QString& text);
    // Makes the match current (single-select) or the found one (multi-select).
    void ShowMatch(int index);
    bool Matches(int index, const QString& upperText) const;

    // Commands; owner is the window over which dialogs open.
    void New(QObject* owner);
    void NewFromCurrent(QObject* owner);
    void EditCurrent(QObject* owner);
    // withSender: the button or the key (asks first); without: the removal
    // of an entry never saved.
    void Delete(QObject* owner, bool withSender);
    bool CanDelete(const TTblItem& item) const;
    void Import(QObject* owner);
    // "Сравнить описания" (different false) and "Сравнить разные".
    void CompareDescriptions(QObject* owner, bool different);
    void CompareLists(QObject* owner);

    // The DAT file the user picks for an import or a comparison; empty when
    // cancelled or refused (the catalogue's own file).
    QString ChooseDatFile(QObject* owner, bool& refused);

private:
    std::vector<TTblListRow> m_rows;
    bool m_sorted = true;
    bool m_itemButtonsOn = false;
    bool m_buttonsApplied = false;
    int m_systemPriority = 0;

    void Notify();
    void Sort();
    int Insert(const TTblItemPtr& item);
    // Where the row went: by its key, or at the place given while unsorted.
    int InsertRow(const TTblListRow& row, int unsortedAt);
    void Reposition(int index);
    void RemoveEntry(const TTblItemPtr& item);
    void RekeyAll();
    void AfterNew(const TTblItemPtr& item);
    // A new entry of the catalogue over the default file with the working priority.
    TTblItemPtr AddCatalogueItem();
    // Saves a description taken in for a new entry; a refused save takes the entry out again.
    bool SaveNewEntry(TTblInfo& info, const TTblItemPtr& item);
    bool OwnFile(const QString& path) const;
    int Search(const QString& text, int from, int to, int step) const;
};
