#include "tableforms/TableFormServices.h"

#include "tableforms/CfgParamForm.h"

#include "database/DatFilePath.h"
#include "tableforms/FieldGroupMan.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfRefresh.h"

namespace {
// DAT files of a configuration join the program's table-form catalogue, the
// last one handed over becoming its current file.
class TTfCatalogue : public IDatCatalogue<TTfMan> {
public:
    TTfMan* Global() override { return &GlobalTfMan(); }
    void AddFile(TTfMan* man, const QString& file, int priority) override
    {
        if (man)
            man->AddDatFile(file, priority);
    }
};
TTfCatalogue g_catalogue;
} // namespace

void RegisterTableFormServices()
{
    TService<IDatCatalogue<TTfMan>>::Register(&g_catalogue);
    RegisterTableFormsRefresh();
    RegisterCfgParamForm();
    RegisterTfModalForms();
}

void ReleaseTableFormServices()
{
    TService<IDatCatalogue<TTfMan>>::Unregister(&g_catalogue);
    ReleaseTableFormsRefresh();
    ReleaseCfgParamForm();
    ReleaseTfModalForms();
    FreeGlobalTfMan();
    FreeGlobalFieldGroupMan();
}
