#include "tables/TableServices.h"

#include "configbase/TblInfoBase.h"
#include "database/DatFilePath.h"
#include "platform/db/DataSet.h"
#include "tables/TblMan.h"

void RegisterTableServices()
{
    SetTblFieldValueReader([](const TField* field) { return field ? field->Value() : QVariant(); });
    // The catalogue follows the priorities of the installation's resolver.
    SetTblPrioritySource([] {
        TDatFilePath* paths = GetDatFilePaths();
        TTblPriorities p;
        if (!paths)
            return p;
        p.System = paths->GetSystemPriority();
        p.Working = paths->GetUserPriority();
        p.Writable = paths->GetWritablePriority();
        return p;
    });
    DatCatalogueHooks().Tbl.Global = [] { return &GlobalTblMan(); };
    DatCatalogueHooks().Tbl.AddFile = [](TTblMan* man, const QString& file, int priority) {
        if (!man)
            return;
        man->AddDatFile(file, priority);
        man->SetCurrentFile(file);
    };
}

void ReleaseTableServices()
{
    DatCatalogueHooks().Tbl = {};
    SetTblPrioritySource(nullptr);
    SetTblFieldValueReader(nullptr);
    FreeGlobalTblMan();
}
