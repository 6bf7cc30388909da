#pragma once
// Table-form benches: the services an opening asks for, at their defaults,
// and the table and form catalogues of a bench written into its folder.
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "database/XTableRecord.h"
#include "filters/CondText.h"
#include "platform/db/Database.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <initializer_list>

struct TBenchTfServices {
    struct TNoParams : IConfigParams {
        bool GetInteger(const QString&, int&) override { return false; }
        bool GetString(const QString&, QString&) override { return false; }
    } params;
    struct TNoBranches : ITableFormBranches {
        bool Enabled() override { return false; }
        QString CurrentBranchCode() override { return QStringLiteral("*"); }
        bool IsCommonTable(const QString&) override { return false; }
        void HideBranchColumns(TXTable&) override {}
    } branches;
    // The form's computed columns (the colour masks) are no table fields.
    struct TKindsByColumn : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } kinds;

    TBenchTfServices()
    {
        TService<IConfigParams>::Register(&params);
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ITableFormBranches>::Register(&branches);
    }
};

// Table "F" of the given rows and columns: ID, with dated a date-time D
// (100 rows a day, indexed), then text and number columns in turn, named
// F2, F3... after their place; its description under the database alias.
inline void MakeBenchFormTable(TDatabase& db, TTblInfo& info, const QString& dbAlias, int rows, int columns, bool dated)
{
    QString create = "CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY";
    QString values = ":I";
    if (dated) {
        create += ", D TIMESTAMP";
        values += ", DATEADD(:I / 100 DAY TO TIMESTAMP '2020-01-01 10:00:00')";
    }
    for (int c = dated ? 2 : 1; c < columns; ++c) {
        const bool text = c % 2 == 1;
        create += QString(", F%1 %2").arg(c).arg(text ? "VARCHAR(30)" : "DOUBLE PRECISION");
        values += text ? QString(", 'Строка ' || :I || '/%1'").arg(c) : QString(", :I * %1.5").arg(c);
    }
    db.Execute(create + ")");
    db.Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       "INSERT INTO F VALUES (%2); I = I + 1; END END")
                   .arg(rows)
                   .arg(values));
    if (dated)
        db.Execute("CREATE INDEX F_D ON F (D)");
    info.Alias = info.TableName = "F";
    info.DbAlias = dbAlias;
    info.ServerType = stInterbase;
    for (int c = 0; c < columns; ++c) {
        const bool date = dated && c == 1;
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = c == 0 ? QString("ID") : date ? QString("D") : QString("F%1").arg(c);
        f->FieldType = date ? 2 : c % 2 == 1 ? 1 : 0;
        f->Length = c % 2 == 1 && !date ? 30 : 0;
        f->Caption = QString("Поле %1").arg(c);
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = "PK_F";
    key->KeyFields = "ID";
    key->Primary = true;
    key->Unique = true;
}

// TBLMAN.DAT of the table and TFMAN.DAT of the forms in the folder, read by
// the program's table catalogue and by the bench's form catalogue.
inline void WriteBenchCatalogs(const QString& folder, TTblInfo& table, std::initializer_list<TTfInfo*> forms,
                               TTfMan& man)
{
    const QString tbl = folder + QStringLiteral("/TBLMAN.DAT");
    {
        TConfigBase base;
        base.Create(tbl, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        table.WriteParts(base, -1, false);
        base.Close();
    }
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{tbl, 50}});
    GlobalTblMan().LoadCatalog();
    const QString tf = folder + QStringLiteral("/TFMAN.DAT");
    {
        TConfigBase base;
        base.Create(tf, 512);
        base.SetVersion(86, QStringLiteral("TF"));
        base.SetPriority(50);
        for (TTfInfo* form : forms)
            form->WriteParts(base, -1, false);
        base.Close();
    }
    man.AddDatFile(tf, 50);
    man.Tables = &GlobalTblMan();
}
