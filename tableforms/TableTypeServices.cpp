#include "tableforms/TableTypeServices.h"

#include "database/DatFilePath.h"
#include "tableforms/TTypeMan.h"

namespace {
class TTTypeCatalogue : public IDatCatalogue<TTTypeMan> {
public:
    TTTypeMan* Global() override { return &GlobalTTypeMan(); }
    void AddFile(TTTypeMan* man, const QString& file, int priority) override
    {
        if (man)
            man->AddDatFile(file, priority);
    }
};
TTTypeCatalogue g_catalogue;
} // namespace

void RegisterTableTypeServices()
{
    TService<IDatCatalogue<TTTypeMan>>::Register(&g_catalogue);
}

void ReleaseTableTypeServices()
{
    TService<IDatCatalogue<TTTypeMan>>::Unregister(&g_catalogue);
    FreeGlobalTTypeMan();
}
