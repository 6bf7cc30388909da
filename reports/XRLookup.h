#pragma once
// The value of a report column of the lookup kind: fields of the current
// source record looked up among the key fields of a reference table, and a
// result field of the found row. Opened per column while a report is built.
#include "reports/XRCollection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TDataSet;
class TField;
class TKQuery;

class TXRLookupItem : public TXRCollectionItem {
public:
    TField* Field = nullptr;  // a field of the source data set
};

class TXRColumnLookup : public TXRCollection<TXRLookupItem> {
public:
    TXRColumnLookup();
    ~TXRColumnLookup() override;

    TXRLookupItem* AddItem();

    // Raises EXReportError on every failure and stays closed then.
    void Open(const QString& tableAlias, const QString& sourceFields, uint8_t expectedType, TDataSet* sourceDataSet,
              const QString& resultField, const QString& keyFields);
    // The result field's value of the first row whose keys equal the source
    // record's; an empty variant when none matches or the lookup is closed.
    void Lookup(QVariant& result);
    void Close();

    bool IsOpen() const { return m_resultField != nullptr; }
    // The key of the current source record: one key field's value itself,
    // several as a list.
    QVariant CurrentKey() const;

private:
    // The reference rows are read once: the first row of each key.
    void IndexRows();

    std::unique_ptr<TKQuery> m_query;
    TField* m_resultField = nullptr;
    QString m_tableAlias;
    QString m_keyFields;
    int m_locateOptions = 0;
    QHash<QString, QVariant> m_rows;
};
