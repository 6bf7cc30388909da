#pragma once
// The table-type master's list over one catalogue, without widgets: the
// lines and their sort keys, the counts, which commands are open, and the
// commands (new, new from the current type, edit, delete, import). Only
// the administrator changes types; anyone else sees the list read-only.
#include "tableforms/TTypeMan.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

struct TTTypeListRow {
    QString Key;
    TTTypeItemPtr Item;
    bool Selected = false;
};

struct TTTypeListButtons {
    bool New = true;
    bool NewFrom = false;
    bool Del = false;
    bool Chng = false;
    bool Import = true;
    bool Ok = false;
    QString ChngCaption = QStringLiteral("&Редактировать...");
};

// "Выбор типа таблицы": "<нет>" and every listed type in the value-list
// chooser, the current type preselected; "<нет>" gives the empty name.
// False when nothing was chosen.
bool SelectTableTypeFromList(TTTypeMan& man, QString& typeName);

// The caption of the list: master mode or the import chooser.
QString TTypeListCaption(const TTTypeMan& man, bool importing);

class TTTypeListModel {
public:
    explicit TTTypeListModel(TTTypeMan& man);

    TTTypeMan& Man;
    bool ReadOnly = false;
    bool MultiSelect = false;
    int SortColumn = 0;  // 0 designation, 1 description, 2 priority
    int Current = -1;
    QString ChosenName;
    // The window redraws after every change the model makes itself.
    std::function<void()> Changed;

    int Count() const { return int(m_rows.size()); }
    const TTTypeListRow& Row(int index) const { return m_rows[size_t(index)]; }
    TTTypeItemPtr CurrentItem() const;
    int IndexOf(const TTTypeItem* item) const;
    static QString ColumnText(const TTTypeItem& item, int column);

    // The catalogue's types, the first current.
    void Fill();
    // "N шаблон(а,ов)", with the selected count in multiple selection.
    QString CountText() const;
    TTTypeListButtons Buttons() const;
    int SelectedCount() const;
    void SetSelected(int index, bool selected);
    QStringList SelectedNames() const;
    // OK: the current type's designation is the choice.
    void Choose();

    // Keys rebuilt for the column, re-sorted; selection and current kept.
    void SortBy(int column);
    // After a save: the current line re-keyed by its designation, kept current.
    void RefreshCurrent();

    void New(QObject* owner);
    void NewFromCurrent(QObject* owner);
    void EditCurrent(QObject* owner);
    // withAsking: the button or the key; without, the removal of a type
    // never saved.
    void Delete(QObject* owner, bool withAsking);
    void Import(QObject* owner);
    // The import's steps after the file was chosen: refused files, the
    // chooser over the file's types, and the types taken in.
    void ImportFile(QObject* owner, const QString& path);

private:
    std::vector<TTTypeListRow> m_rows;
    bool m_itemButtons = false;

    void Notify();
    void Sort();
    int AddRow(const TTTypeItemPtr& item, const QString& key);
    void RemoveRow(const TTTypeItemPtr& item);
    TTTypeItemPtr AddCatalogueItem();
    void NewItem(QObject* owner, const QString& fromName);
    void EditItem(QObject* owner, const TTTypeItemPtr& item);
};

// The list window, lent by the window library: true when it closed with OK.
struct TTTypeListRun {
    QString Caption;
    bool Chooser = false;
    bool MultiSelect = false;
    bool ReadOnly = false;
    QString ChosenName;
    QStringList ChosenNames;
};
class ITTypeListWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно типов таблиц"); }
    virtual ~ITTypeListWindow() = default;
    virtual bool Run(TTTypeMan& man, QObject* owner, TTTypeListRun& run) = 0;
};

// The editor of one type, lent by the window library: true when it saved.
class ITTypeEditWindow {
public:
    static QString ServiceName() { return QStringLiteral("Редактор типов таблиц"); }
    virtual ~ITTypeEditWindow() = default;
    virtual bool Edit(TTTypeMan& man, QObject* owner, TTTypeInfo& info, bool readOnly) = 0;
};
