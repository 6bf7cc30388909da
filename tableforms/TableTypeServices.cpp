/*
 * Publishes the table-type catalogue and the buttons of its types as two static service objects
 * that reach the catalogue through GlobalTTypeMan() at each call, so neither owns it.
 */
#include "tableforms/TableTypeServices.h"

#include "database/DatFilePath.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TableTypeButtons.h"
#include "tableforms/TfButtonRun.h"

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
TTTypeCatalogue g_typeCatalogue;

// A type's buttons as its stored description holds them; an unknown type
// raises the catalogue's error.
class TTypeButtons : public ITableTypeButtons {
public:
    void ReadTypeButtons(const QString& typeName, TTfToolBar& buttons) override
    {
        // Cleared before the load, so the caller is left without old buttons when the type is
        // unknown and the load throws.
        buttons.Clear();
        TTTypeInfo info;
        GlobalTTypeMan().LoadTTypeInfo(typeName, info);
        buttons.Assign(info.ToolBar);
    }
};
TTypeButtons g_buttons;
} // namespace

void RegisterTableTypeServices()
{
    TService<IDatCatalogue<TTTypeMan>>::Register(&g_typeCatalogue);
    TService<ITableTypeButtons>::Register(&g_buttons);
    RegisterTypeButtonRun();
}

void ReleaseTableTypeServices()
{
    TService<IDatCatalogue<TTTypeMan>>::Unregister(&g_typeCatalogue);
    TService<ITableTypeButtons>::Unregister(&g_buttons);
    ReleaseTypeButtonRun();
    // Comes last: a service still registered could otherwise call GlobalTTypeMan() and build the
    // catalogue again.
    FreeGlobalTTypeMan();
}
