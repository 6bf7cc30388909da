#pragma once
// What the database layer needs of the metadata-driven table data set, which
// lives in a later subsystem and implements this interface.
#include "common/Service.h"
#include <QString>
#include <QVariant>

class TDataSet;
class TField;
class TTblField;
class TTblInfoBase;

class IXTableRecord {
public:
    virtual ~IXTableRecord() = default;
    // The data set itself: state, modified flag, check-browse-mode, cancel.
    virtual TDataSet* DataSet() = 0;
    // The description in force: the saved one while the data set keeps it,
    // else the working one.
    virtual const TTblInfoBase* GetTblInfo() const = 0;
    // The working description (the one loaded by alias).
    virtual const TTblInfoBase* GetWorkingTblInfo() const = 0;
    virtual bool KeepsOriginalTblInfo() const = 0;
    virtual QString GetPhysicalName() const = 0;
    virtual QString GetDatabaseName() const = 0;
    // The SQL-server flag of the data set's database.
    virtual bool IsSQLServer() const = 0;
    // The description field behind a data-set field, or null.
    virtual TTblField* GetTblField(const TField* field) const = 0;
    // The value the field had when the edit began: an update writes the
    // columns changed since and expects the server still to hold these.
    virtual QVariant ReadValue(const TField& field) const;
};

// Kind of a description field: 0 for a plain data field, 1 calculated,
// 2 and 3 looked up. The tables folder lends the reader at start-up.
class ITblFieldKinds {
public:
    static QString ServiceName() { return QStringLiteral("Виды полей описаний таблиц"); }
    virtual ~ITblFieldKinds() = default;
    virtual int FieldKind(const TTblField& field) = 0;
};
int TblFieldKind(const TTblField& field);
