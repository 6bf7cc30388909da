#pragma once
#include "QtPrinters.h"
// A small table data set for the tests: a query over one table with its
// description, the description's fields bound to the query's fields by alias.
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "database/RecordSql.h"
#include "database/XTableRecord.h"

#include <ostream>


// The services the record writer asks of later folders: every field of a
// test description is a data field, and the user is "ivanov".
class TTestRecordServices : public ITblFieldKinds, public ICurrentLogin {
public:
    TTestRecordServices() : m_kinds(this), m_login(this) {}
    int FieldKind(const TTblField&) override { return 0; }
    QString Login() override { return QStringLiteral("ivanov"); }

private:
    TServiceScope<ITblFieldKinds> m_kinds;
    TServiceScope<ICurrentLogin> m_login;
};

struct TTestFieldDef {
    const char* Alias;
    uint8_t FieldType;
    uint8_t SubType;
    int Length;
    const char* Default = nullptr;  // with fill-on-change when set
};

class TTestXTable : public IXTableRecord {
public:
    TTestXTable(const QString& dbAlias, const QString& table, std::initializer_list<TTestFieldDef> fields)
    {
        Info.Alias = table;
        Info.TableName = table;
        Info.DbAlias = dbAlias;
        Info.ServerType = 4;
        for (const auto& d : fields) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(d.Alias);
            f->FieldType = d.FieldType;
            f->SubType = d.SubType;
            f->Length = d.Length;
            if (d.Default) {
                f->HasDefault = true;
                f->DefaultOnChange = true;
                f->DefaultValue = QString::fromUtf8(d.Default);
            }
        }
        Query.DatabaseName = dbAlias;
    }
    // Opens the rows matching the condition and binds the description.
    void Open(const QString& where)
    {
        QStringList cols;
        for (const auto& f : Info.Fields)
            cols << f->FieldName;
        Query.Close();
        Query.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(u','), Info.TableName, where));
        Query.Open();
        for (const auto& f : Info.Fields)
            f->DataField = Query.FindField(f->Alias);
    }
    TTblField* Field(const char* alias) const { return Info.Fields.FindByName(QString::fromUtf8(alias)); }

    TDataSet* DataSet() override { return &Query; }
    const TTblInfoBase* GetTblInfo() const override { return &Info; }
    const TTblInfoBase* GetWorkingTblInfo() const override { return &Info; }
    bool KeepsOriginalTblInfo() const override { return KeepsSaved; }
    QString GetPhysicalName() const override { return Info.TableName; }
    QString GetDatabaseName() const override { return Info.DbAlias; }
    bool IsSQLServer() const override { return SqlServer; }
    TTblField* GetTblField(const TField* field) const override
    {
        for (const auto& f : Info.Fields)
            if (f->DataField == field)
                return f.get();
        return nullptr;
    }

    TTblInfoBase Info;
    TKQuery Query;
    bool KeepsSaved = false;
    bool SqlServer = true;
};
