#pragma once
// The data grid's ties to its data set without a window: the map of grid
// columns to fields, the rows the user selected (held by key values so that
// a selection outlives a re-query), the edit style of a cell, the key gates
// of the cell editor and the pick list's incremental search.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <Qt>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

class TDataSet;
class TField;

// The grid's own error ("Grid index out of range", ...).
class EGridError : public std::runtime_error {
public:
    explicit EGridError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

class TXGridDataLink {
public:
    TDataSet* DataSet = nullptr;
    // Missing fields are allowed and map to -1.
    bool SparseMap = false;
    bool Modified = false;  // the grid holds edited text not yet written

    bool AddMapping(const QString& fieldName);
    void ClearMapping() { m_map.clear(); }
    int FieldCount() const { return int(m_map.size()); }
    int GetMappedIndex(int position) const;
    TField* GetField(int position) const;
    bool DefaultFields() const;

private:
    std::vector<int> m_map;
};

// The selected rows. A row is known by its key: the values of the key
// fields when there are any, else its bookmark.
class TXBookmarkList {
public:
    TXBookmarkList() = default;
    // Key fields ";"-separated; empty: the data set's bookmarks.
    void SetDataSet(TDataSet* dataSet, const QString& keyFields = {});
    TDataSet* DataSet() const { return m_dataSet; }
    const QString& KeyFields() const { return m_keyFields; }
    // Runs when the list changed and the grid should repaint.
    std::function<void()> OnChanged;

    void Clear();
    int Count() const { return int(m_keys.size()); }
    QString Items(int index) const;
    // The key text of the current record; empty on an empty data set.
    QString CurrentKey() const;
    // The key text of the row shown at a place, without moving the cursor.
    QString RowKey(int row) const;
    // Whether the row shown at a place is selected, read the same way.
    bool RowSelected(int row) const;
    bool GetCurrentRowSelected() const;
    void SetCurrentRowSelected(bool on);
    bool IsSelected(const QString& key) const { return m_keys.count(key) > 0; }
    bool Find(const QString& key, int& index) const;
    int IndexOf(const QString& key) const;
    int Insert(const QString& key);
    bool Remove(const QString& key);
    // Deletes every selected record, last to first, and comes back to the
    // record that was current before.
    void Delete();
    // Drops the keys the data set can no longer position to; true when any.
    bool Refresh();
    void LinkActive(bool on);

private:
    bool Locate(const QString& key) const;
    void CheckActive() const;

    TDataSet* m_dataSet = nullptr;
    QString m_keyFields;
    std::map<QString, QVariantList> m_keys;  // sorted by their text
    bool m_linkActive = false;
};

// ----------------------------------------------------------- edit style

enum TEditStyle { esSimple, esEllipsis, esPickList, esDataList };

struct TEditStyleFacts {
    int ButtonStyle = 0;          // TColumnButtonStyle
    bool HasField = false;
    bool LookupKeyModifiable = false;  // a lookup field whose key fields exist and can change
    bool ColumnReadOnlyAssigned = false;
    bool ColumnReadOnly = false;
    bool GridReadOnly = false;    // or the link inactive or read only
    bool PickListEmpty = true;
};
TEditStyle ChooseEditStyle(const TEditStyleFacts& facts);

// ----------------------------------------------------------- editor keys

// The grid's answers the cell editor asks key by key.
struct TEditHooks {
    std::function<bool(int ch)> CanEditModify2;  // 7 for Delete, 22 paste, 24 cut
    std::function<bool()> CanEditInput;
    std::function<int(int ch)> TranslateEditKey;
    std::function<bool(int ch)> CanEditAcceptKey;
    bool AlwaysShowEditor = false;
};

enum TEditKeyRoute { ekToEdit, ekToGrid, ekDropped };

// Where a key pressed in the cell editor goes. The caret facts tell
// whether Left/Home and Right/End leave the text.
TEditKeyRoute RouteEditKey(int key, Qt::KeyboardModifiers mods, bool caretAtLeft, bool caretAtRight,
                           const TEditHooks& hooks);
// A typed character after the gates: 0 when cleared; beep set when the
// field refused it.
int FilterEditChar(int ch, const TEditHooks& hooks, bool* beep = nullptr);

// A date typed as its blank mask ("  .  .    ") reaches the field empty.
QString DateEditText(const QString& text);

// The value a text typed into a cell stands for in a field of that type
// and size (characters of a text field; 0: any); an empty text is null for
// a number or a date. A text that is no such value raises EDatabaseError
// naming the field by its caption.
QVariant CellTextValue(int fieldType, int size, const QString& text, const QString& caption);

// Incremental search in a pick list: characters within two seconds extend
// the text (up to 32), a longer pause starts anew.
class TPickListSearch {
public:
    // The entry to select for a typed character, -1 when none begins with
    // the text.
    int Key(QChar ch, qint64 nowMs, const QStringList& items);
    void Reset() { m_text.clear(); }
    const QString& Text() const { return m_text; }

private:
    QString m_text;
    qint64 m_last = -1;
};
