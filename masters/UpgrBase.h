#pragma once
// The tree of database tables a table-kept kind keeps its objects in, for
// one version (one database): one item per table with its description from
// the system table catalogue and an open data set over the table; and the
// small object a tree node carries to name its row (and field).
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TTableQuery;
class TTblInfo;
class TTblMan;

class TMetaDataItem {
public:
    TMetaDataItem();
    ~TMetaDataItem();
    TMetaDataItem(const TMetaDataItem&) = delete;
    TMetaDataItem& operator=(const TMetaDataItem&) = delete;

    std::unique_ptr<TTableQuery> DataSet;
    QString NameField;
    QString KeyField;
    std::unique_ptr<TTblInfo> TblInfo;
    QString ParentTable;
    QString TableName;
    // "CHILD_FIELD=PARENT_FIELD"; empty for the root.
    QString LinkFields;
    // Called after the data set is built and before it opens.
    std::function<void(TMetaDataItem&)> OnPrepare;

    // Loads the description (once), takes the key and name fields from the
    // fields bound to "VELMIRT@IDNODE" and "VELMIRT@NAMENODE" (or
    // "VELMIRT@NOMNODE"), builds the data set (once) on the alias, lets
    // OnPrepare adjust it and opens it.
    void Open(const QString& alias, TTblMan& catalogue);
    // The name field's value of the current row, or the table's caption
    // when the table has no name field.
    QString GetNodeText() const;
    QString GetKeyValue() const;
    QString Caption() const;

    // Makes the row whose key field reads exactly key the current one,
    // unless it is already; false when there is none. Rows are found
    // through an index built once per state of the data set.
    bool LocateKey(const QString& key);
    // The 1-based numbers, in data-set order, of the rows whose field reads
    // exactly value (the selection of a parent row's children).
    QVector<int> RowsWhere(const QString& field, const QString& value);
    // Makes a row of RowsWhere's answer the current one.
    void GoToRow(int recNo);
    // The data set's rows changed: the indexes are built again when asked.
    void RowsChanged();

private:
    QHash<QString, int> m_keyIndex;
    bool m_keyIndexValid = false;
    QString m_linkField;
    QHash<QString, QVector<int>> m_linkIndex;
    bool m_linkIndexValid = false;
};

class TMetaData {
public:
    TMetaData();
    ~TMetaData();
    TMetaData(const TMetaData&) = delete;
    TMetaData& operator=(const TMetaData&) = delete;

    TMetaDataItem& Add();
    int Count() const { return int(m_items.size()); }
    TMetaDataItem& GetItem(int index) const { return *m_items.at(size_t(index)); }
    TMetaDataItem& GetRoot() const { return GetItem(0); }
    // Exact, case-sensitive; null when none.
    TMetaDataItem* FindTable(const QString& name) const;
    void OpenAll(const QString& alias, TTblMan& catalogue);
    // Reopens every data set, unless the database is inside a transaction
    // (an enclosing command reopens when it ends).
    void ReopenAll();
    // The definitions (parent, table, link, handler) of the other's items;
    // descriptions and data sets are its own.
    void CopyDefinitions(const TMetaData& other);

private:
    std::vector<std::unique_ptr<TMetaDataItem>> m_items;
};

// What a node of a table-kept tree shows: the row by its key, and for a
// field node the field. Group nodes carry none.
class TNodeObject {
public:
    TNodeObject() = default;
    TNodeObject(const QString& fieldName, const QString& keyValue, TMetaDataItem* item)
        : MetaDataItem(item), KeyValue(keyValue), FieldName(fieldName)
    {
    }
    TMetaDataItem* MetaDataItem = nullptr;
    QString KeyValue;
    QString FieldName;
};
