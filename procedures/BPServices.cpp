#include "procedures/BPServices.h"

#include "database/DatFilePath.h"
#include "procedures/BPMan.h"
#include "procedures/BPUsedObject.h"
#include "procedures/TfEventProcedures.h"

namespace {
// A configuration's procedure files join the program's catalogue, the last
// one handed over becoming its main file.
class TBPCatalogue : public IDatCatalogue<TBPMan> {
public:
    TBPMan* Global() override { return &GlobalBPMan(); }
    void AddFile(TBPMan* man, const QString& file, int priority) override
    {
        if (man)
            man->AddDatFile(file, priority);
    }
};
TBPCatalogue g_catalogue;
} // namespace

void RegisterBPServices()
{
    InitBPMan();
    TService<IDatCatalogue<TBPMan>>::Register(&g_catalogue);
    RegisterTfEventProcedures();
    RegisterUsedObjectMaker();
}

void ReleaseBPServices()
{
    ReleaseUsedObjectMaker();
    ReleaseTfEventProcedures();
    TService<IDatCatalogue<TBPMan>>::Unregister(&g_catalogue);
    DoneBPMan();
}
