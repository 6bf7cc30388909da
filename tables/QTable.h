#pragma once
// Small companions of the table data set used by table forms and document
// functions: fields by alias over any described data set, the clearing of a
// report's work table, a data set positioned on one record by a server
// filter, and a scope that narrows a data set by a temporary server filter.
#include "tables/XTable.h"

#include <QString>
#include <QVariant>

class TDataSet;
class TField;
class TServFilter;
class TTblInfoBase;
class TWaitBox;

class TQTable {
public:
    // A table data set brings its own description; for another data set a
    // description set beforehand binds its fields by name.
    void Bind(TDataSet* dataSet);
    // Raises "Таблица:  X\nНет поля с псевдонимом 'A'" for an alias not
    // described or not bound.
    TField* FieldByAlias(const QString& alias) const;
    // Empty for null; with pad, blanks up to the field's width less one.
    QString FieldText(const QString& alias, bool pad) const;

    TXTable* Table = nullptr;
    TDataSet* DataSet = nullptr;
    const TTblInfoBase* TblInfo = nullptr;

private:
    std::vector<std::pair<QString, TField*>> m_bound;
};

// Empties the work table on file databases when "kfg_OpenClear" asks for it,
// else makes it anew; then opens the data set. True when it closed the wait
// box's messages.
bool ClearWorkTable(TXTable& dataSet, TWaitBox* waitBox);

class TSLocateTable : public TXTable {
public:
    // Whether a record with the value is there; a value already current is
    // not looked up again unless forced.
    bool Locate(const QString& fieldAlias, const QVariant& value, bool trimmed, bool force);
    TServFilter* LocateFilter = nullptr;
};

// None, the error shown, when the alias cannot be read.
std::unique_ptr<TSLocateTable> CreateLocateTable(const QString& tableAlias);

class TDeleteServFilter {
public:
    TDeleteServFilter(TXTable& table, const QString& condition);
    ~TDeleteServFilter();
    TDeleteServFilter(const TDeleteServFilter&) = delete;
    TDeleteServFilter& operator=(const TDeleteServFilter&) = delete;

    TXTable& Table;
    TServFilter* Filter = nullptr;
};
