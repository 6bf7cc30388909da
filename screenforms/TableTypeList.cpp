/*
 * Answers the place registry's questions about table types straight from the global table-type
 * catalogue, keeping no copy, so count and indexes follow the catalogue as it stands at each call.
 */
#include "screenforms/TableTypeList.h"

#include "screenforms/MBases.h"
#include "tableforms/TTypeMan.h"

namespace {

class TTableTypeList : public ITableTypeList {
public:
    int Count() override { return GlobalTTypeMan().GetItems().Count(); }
    QString Name(int index) override
    {
        // Held for the whole call; an index without an item gives an empty text.
        const TTTypeItemPtr item = At(index);
        return item ? item->Info.Name : QString();
    }
    QString Description(int index) override
    {
        const TTTypeItemPtr item = At(index);
        return item ? item->Info.Description : QString();
    }

private:
    static TTTypeItemPtr At(int index) { return GlobalTTypeMan().GetItems().GetItem(index); }
};
TTableTypeList g_list;

} // namespace

void RegisterTableTypeList()
{
    TService<ITableTypeList>::Register(&g_list);
}

void ReleaseTableTypeList()
{
    TService<ITableTypeList>::Unregister(&g_list);
}
