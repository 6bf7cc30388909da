#include "tables/TableServices.h"

#include "configbase/TblInfoBase.h"
#include "database/DatFilePath.h"
#include "database/XTableRecord.h"
#include "tables/TblMan.h"

namespace {
// Every field of a stored table description is a column of the table.
class TTblFieldKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};
TTblFieldKinds g_fieldKinds;

// DAT files of a configuration join the program's table catalogue, the last
// one handed over becoming its current file.
class TTblCatalogue : public IDatCatalogue<TTblMan> {
public:
    TTblMan* Global() override { return &GlobalTblMan(); }
    void AddFile(TTblMan* man, const QString& file, int priority) override
    {
        if (!man)
            return;
        man->AddDatFile(file, priority);
        man->SetCurrentFile(file);
    }
};
TTblCatalogue g_catalogue;
} // namespace

void RegisterTableServices()
{
    TService<ITblFieldKinds>::Register(&g_fieldKinds);
    TService<IDatCatalogue<TTblMan>>::Register(&g_catalogue);
}

void ReleaseTableServices()
{
    TService<ITblFieldKinds>::Unregister(&g_fieldKinds);
    TService<IDatCatalogue<TTblMan>>::Unregister(&g_catalogue);
    FreeGlobalTblMan();
}
