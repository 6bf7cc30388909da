/*
 * Registers the two global form stores and the side-table picture access as services, and
 * withdraws them again. RegisterFormStores must have run before the DAT-path resolver can reach a
 * store through IDatCatalogue; ReleaseFormStores ends that and frees the stores.
 */
#include "screenforms/ScreenFormServices.h"

#include "database/DatFilePath.h"
#include "screenforms/PlaceControls.h"
#include "screenforms/WMan.h"
#include "tables/SideTables.h"
#include "tables/XTable.h"

namespace {

// A DAT file of a configuration joins the store with its priority and
// becomes its current file.
template <class T>
class TFormCatalogue : public IDatCatalogue<T> {
public:
    // Keeps the getter, not the store, so a store freed and made anew is still found.
    explicit TFormCatalogue(T* (*global)()) : m_global(global) {}
    T* Global() override { return m_global(); }
    void AddFile(T* store, const QString& file, int priority) override
    {
        if (store)
            store->AddDatFile(file, priority);
    }

private:
    T* (*m_global)();
};

// Pictures of binary places kept in the table's image side table.
class TSideImages : public ISideImages {
public:
    bool ReadSideImage(TXTable& table, const TMValue& key, TMValue& picture) override
    {
        picture.Type = vtBinary;
        ReadPicture(table.GetTblInfo()->Alias, key, picture);
        // Success is judged by the picture that arrived, since ReadPicture's own outcome is not
        // looked at.
        return !IsEmptyValue(picture) && !picture.Value.isNull();
    }
    void WriteSideImage(TXTable& table, const QString& fieldName, const TMValue& picture) override
    {
        WritePicture(table.GetTblInfo()->Alias, picture, table.FieldByName(fieldName));
    }
};
TSideImages g_sideImages;

TFormCatalogue<TFWMan> g_forms(&GlobalFormStore);
TFormCatalogue<TPWMan> g_templates(&GlobalTemplateStore);

} // namespace

void RegisterFormStores()
{
    GlobalFormStore();
    GlobalTemplateStore();
    TService<IDatCatalogue<TFWMan>>::Register(&g_forms);
    TService<IDatCatalogue<TPWMan>>::Register(&g_templates);
    TService<ISideImages>::Register(&g_sideImages);
}

void ReleaseFormStores()
{
    // The services go before the stores: a call to Global() after FreeFormStores would create a
    // new store.
    TService<IDatCatalogue<TFWMan>>::Unregister(&g_forms);
    TService<IDatCatalogue<TPWMan>>::Unregister(&g_templates);
    TService<ISideImages>::Unregister(&g_sideImages);
    FreeFormStores();
}
