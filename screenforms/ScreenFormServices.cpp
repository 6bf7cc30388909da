#include "screenforms/ScreenFormServices.h"

#include "database/DatFilePath.h"
#include "screenforms/WMan.h"

namespace {

// A DAT file of a configuration joins the store with its priority and
// becomes its current file.
template <class T>
class TFormCatalogue : public IDatCatalogue<T> {
public:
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

TFormCatalogue<TFWMan> g_forms(&GlobalFormStore);
TFormCatalogue<TPWMan> g_templates(&GlobalTemplateStore);

} // namespace

void RegisterFormStores()
{
    GlobalFormStore();
    GlobalTemplateStore();
    TService<IDatCatalogue<TFWMan>>::Register(&g_forms);
    TService<IDatCatalogue<TPWMan>>::Register(&g_templates);
}

void ReleaseFormStores()
{
    TService<IDatCatalogue<TFWMan>>::Unregister(&g_forms);
    TService<IDatCatalogue<TPWMan>>::Unregister(&g_templates);
    FreeFormStores();
}
