#include "app/ComponentServices.h"

#include "common/Service.h"
#include "commonwin/Help.h"
#include "components/Component.h"
#include "components/FastReport.h"

namespace {

// The help window belongs to the desktop: no owner.
class TComponentHelp : public TalvekComponent::IComponentHelp {
public:
    bool OpenHelp(const QString& file, int command, qint64 data) override
    {
        return OpenHtmlHelp(nullptr, file, command, data);
    }
};

TComponentHelp g_help;

}  // namespace

void RegisterComponentServices()
{
    TService<TalvekComponent::IComponentHelp>::Register(&g_help);
}

void ReleaseComponentServices()
{
    TService<TalvekComponent::IComponentHelp>::Unregister(&g_help);
    FreeFastReportVariables();
}
