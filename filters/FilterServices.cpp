/*
 * Publishes one static factory, through which layout code can create a TCondGroup while knowing
 * only TLayoutCondGroup; registering and releasing pass the same object.
 */
#include "filters/FilterServices.h"

#include "configbase/TfLayout.h"
#include "filters/CondGroup.h"

namespace {
class TLayoutCondGroups : public ILayoutCondGroups {
public:
    std::unique_ptr<TLayoutCondGroup> NewCondGroup() override { return std::make_unique<TCondGroup>(); }
};
TLayoutCondGroups g_groups;
} // namespace

void RegisterFilterServices()
{
    TService<ILayoutCondGroups>::Register(&g_groups);
}

void ReleaseFilterServices()
{
    TService<ILayoutCondGroups>::Unregister(&g_groups);
}
