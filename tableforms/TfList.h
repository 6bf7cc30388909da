#pragma once
// The table-form master's list over one table-form catalogue, without
// widgets: the rows with their sort keys, the third column, which commands
// are open, the caption, and the commands on whole descriptions (new, new
// from the current one, edit or view, delete, open, import, the three
// comparisons). The list window shows it and hands the user's gestures to it.
#include "tableforms/TfMan.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

// String resources of the list.
enum : int {
    TFL_MasterCaption = 15011, // "Шаблоны табличных форм  (Файл: %s)"
    TFL_ChooserCaption = 15012, // "Выбор шаблона табл. формы  (Файл: %s)"
    TFL_ImportCaption = 15014, // "Импорт шаблона табл. формы  (Файл: %s)"
    TFL_AliasInUse = 15016,    // "Псевдоним '%s' уже используется.\nВведите другое имя!"
    TFL_FileInUse = 15017,     // "Файл '%s' уже используется"
    TFL_Count = 15022,         // "%s шаблон(а,ов)"
};
QString TfListString(int id);

// What the third column shows.
enum : int { TF_COL_TABLE = 1, TF_COL_SCREEN_FORM = 2, TF_COL_PRIORITY = 3 };
QString TfThirdColumnTitle(int thirdColumn);

struct TTfListRow {
    QString Key;
    TTfItemPtr Item;
    bool Selected = false;
};

// The enabled states of the commands.
struct TTfListButtons {
    bool New = true;
    bool NewFrom = false;
    bool Del = false;
    bool Chng = false;
    bool Import = true;
    bool Open = false;
    bool TblMan = true;
    bool Comp = false;
    bool CompD = false;
    bool CompL = false;
};

// One run of the list window: what the caller sets up and what it takes
// back after OK.
struct TTfMasterRun {
    QString Caption;
    bool Chooser = false;
    bool MultiSelect = false;
    bool Importing = false;
    // Nothing can be created, deleted, imported, opened or compared.
    bool ReadOnly = false;
    QString ChosenAlias;
    QStringList ChosenAliases;
};

// The list window, lent by its window library.
class ITableFormMasterWindow {
public:
    static QString ServiceName() { return QStringLiteral("Мастер табличных форм"); }
    virtual ~ITableFormMasterWindow() = default;
    // Modal; true when the window closed with OK.
    virtual bool Run(TTfMan& man, QObject* owner, TTfMasterRun& run) = 0;
};

class TTfListModel {
public:
    explicit TTfListModel(TTfMan& man);

    TTfMan& Man;
    bool ReadOnlyMode = false;
    bool MultiSelect = false;
    int SortColumn = 0; // 0 alias, 1 caption, 2 third column
    int ThirdColumn = TF_COL_TABLE;
    int Current = -1;   // the selected (focused) row
    QString ChosenAlias;
    // The list window redraws after every change the model makes itself.
    std::function<void()> Changed;

    int Count() const { return int(m_rows.size()); }
    const TTfListRow& Row(int index) const { return m_rows[size_t(index)]; }
    TTfItemPtr CurrentItem() const;
    int IndexOf(const TTfItem* item) const;
    // Column 0 the alias, 1 the caption, 2 the third column.
    QString ColumnText(const TTfItem& item, int column) const;
    QString KeyOf(const TTfItem& item) const;

    // Fills the list from the catalogue: the first row selected.
    void Fill();
    QString CountText() const;
    QString CaptionText() const;
    // Applies the selection state; false when it was already so.
    bool SetSelectionState(bool hasSelection);
    bool HasSelection() const { return m_hasSelection; }
    TTfListButtons Buttons() const;
    QString ChngCaption() const;
    bool OkEnabled() const;
    int SelectedCount() const;
    void SetSelected(int index, bool selected);
    QStringList SelectedAliases() const;
    void Choose();

    // Keys rebuilt for the column, the list re-sorted, selection and the
    // current row kept by item. The same column does nothing.
    void SortBy(int column);
    void SetThirdColumn(int thirdColumn);
    // After a save: the selected row re-keyed in place, selected again.
    void RefreshSelectedRow();

    // Commands; owner is the window over which dialogs open.
    void New(QObject* owner);
    void NewFromCurrent(QObject* owner);
    void EditSelected(QObject* owner);
    // withSender: the button or the key (asks first); without: the removal
    // of a row never saved.
    void Delete(QObject* owner, bool withSender);
    bool CanDelete(const TTfItem& item) const;
    // True when the form was opened (the window then closes).
    bool Open(QObject* owner);
    void Import(QObject* owner);
    // "Сравнить описания" (different false) and "Сравнить разные".
    void CompareDescriptions(QObject* owner, bool different);
    void CompareLists(QObject* owner);

    // The DAT file the user picks; empty when cancelled or refused (one of
    // the catalogue's own files, refused is then set).
    QString ChooseDatFile(QObject* owner, bool& refused);

private:
    std::vector<TTfListRow> m_rows;
    bool m_hasSelection = false;
    bool m_stateApplied = false;
    int m_systemPriority = 0;

    void Notify();
    void Sort();
    int InsertRow(const TTfListRow& row);
    void RekeyAll();
    void RemoveEntry(const TTfItemPtr& item);
    // A new item of the catalogue over its main file with the working priority.
    TTfItemPtr AddCatalogueItem();
    // A new item taking a description read elsewhere, with its row.
    TTfItemPtr AddImported(TTfInfo& info);
    // Saves a description taken in for a new row; a refused save takes the
    // row and the item out again.
    bool SaveNewEntry(TTfInfo& info, const TTfItemPtr& item);
    bool OwnFile(const QString& path) const;
};
