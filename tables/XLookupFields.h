#pragma once
// Lookup columns of a table data set: a column whose value is read from a
// reference table through key fields. Each item brings a LEFT JOIN and a
// select item to the data set's SELECT, and a small query of its own that
// reads the value again when a key field of the edited record changes.
// Items with the same reference table and keys share one join.
#include "database/KQuery.h"
#include "tables/TblInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TServerStoredObject;
class TXTable;
class TXLookupFields;

// The main-table key that stands for the login of the user logged on.
bool IsUserCodeKey(const QString& name);
// The login as an SQL literal when the flag is set, else the text.
QString SubstituteUserCode(const QString& text, bool isPlaceholder);
// The key list without ";КОД_ПОЛЬЗОВАТЕЛЯ".
QString RemoveUserCodeKey(const QString& keys);

class TXLookupField {
public:
    explicit TXLookupField(TXLookupFields* collection);
    TXLookupField(const TXLookupField&) = delete;
    TXLookupField& operator=(const TXLookupField&) = delete;

    QString LookupFieldName;
    QString KeyText;     // table "=" own keys ";" reference keys: the identity of a join
    QString ColumnExpr;  // the value in the data set's SELECT
    QString JoinText;    // empty when the join of another item is shared
    QString LookupTableName;
    QString SelectList;
    QString WhereText;
    TTblField* Column = nullptr;
    bool OwnJoin = false;
    TTblField ResultField;
    TKQuery LookupQuery;

    // Position in the collection; -1 without one.
    int Index() const;
    bool Setup(TTblField* column, QStringList* messages);
    bool CheckDescription(QStringList* messages);
    void BuildJoin();
    QString GetJoinAlias() const;
    // The column takes the result field's type, size and decimals.
    void CreateField();
    bool PrepareQuery();
    bool AddColumn(const QString& item);
    bool IsKeyField(const QString& fieldName) const;
    TServerStoredObject* GetServerObject() const;

private:
    QString Quote(const QString& name) const;
    QString Ref(const QString& name, const QString& alias) const;
    TXLookupFields* m_collection;
};

class TXLookupFields {
public:
    explicit TXLookupFields(TXTable* owner) : Owner(owner) {}
    TXLookupFields(const TXLookupFields&) = delete;
    TXLookupFields& operator=(const TXLookupFields&) = delete;

    TXTable* Owner;

    int Count() const { return int(m_items.size()); }
    TXLookupField* Items(int i) const { return m_items.at(size_t(i)).get(); }
    int IndexOf(const TXLookupField* item) const;
    void Clear();

    // A new item for the column; null, with the reasons in the list, when
    // the column does not fit its reference table.
    TXLookupField* AddLookup(TTblField* column, QStringList* messages);
    TXLookupField* FindByKey(const QString& keyText, bool ownJoinOnly) const;
    TXLookupField* FindByColumn(const TTblField* column, bool ownJoinOnly) const;
    TXLookupField* FindByFieldName(const QString& name) const;
    // Reads the values of the items keyed by the changed column (all items
    // for none) through their own queries, following chained lookups.
    void RefreshValues(const TTblField* changed);

    // The reference table's description, read from the table catalogue once
    // per collection; null when the catalogue has none.
    const TTblInfo* ReferenceInfo(const QString& alias);

private:
    void RefreshValues(const TTblField* changed, int depth);
    std::vector<std::unique_ptr<TXLookupField>> m_items;
    QHash<QString, std::shared_ptr<TTblInfo>> m_references;
};
