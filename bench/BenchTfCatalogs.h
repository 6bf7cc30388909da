#pragma once
// Table-form benches: the services an opening asks for, at their defaults,
// and the table and form catalogues of a bench written into its folder.
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "database/XTableRecord.h"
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
