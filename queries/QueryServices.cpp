#include "queries/QueryServices.h"

#include "database/DatFilePath.h"
#include "queries/QueryMan.h"

namespace {
// A configuration's query files join the program's catalogue; their folder
// serves the bare query file names.
class TQueryCatalogue : public IQueryCatalogue {
public:
    TQueryMan* Global() override { return &GlobalQueryMan(); }
    void AddFile(TQueryMan* man, const QString& file, int priority) override
    {
        if (man)
            man->AddDatFile(file, priority);
    }
    QString QueryMainFile(TQueryMan* man) override { return man ? man->MainFile : QString(); }
    void SetQueryDatFolder(const QString& folder) override { QueryDatFolder = folder; }
};
TQueryCatalogue g_catalogue;
} // namespace

void RegisterQueryServices()
{
    InitQueryMan();
    TService<IQueryCatalogue>::Register(&g_catalogue);
}

void ReleaseQueryServices()
{
    TService<IQueryCatalogue>::Unregister(&g_catalogue);
    DoneQueryMan();
    QueryDatFolder.clear();
}

void CreateServerObjectQueryMans()
{
    CreateTriggerQueryMan();
    CreateProcQueryMan();
}

void ReleaseServerObjectQueryMans()
{
    ReleaseQueryMans();
}
