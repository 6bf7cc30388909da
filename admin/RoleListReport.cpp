#include "admin/RoleListReport.h"

#include "admin/UserAccessRep.h"
#include "common/MessageBox.h"
#include "database/Logon.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"

#include <QObject>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TRegRoleListRep> g_roleListReport;

class TRoleListReportLender : public IRoleListReport {
public:
    // A query that does not load is shown; the logon stands.
    void RegisterReport() override
    {
        auto report = std::make_unique<TRegRoleListRep>();
        try {
            report->Register();
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
        g_roleListReport = std::move(report);
    }
    void FreeReport() override { g_roleListReport.reset(); }
};
TRoleListReportLender g_roleListReportLender;

}  // namespace

TRegRoleListRep::TRegRoleListRep() = default;
TRegRoleListRep::~TRegRoleListRep() = default;

bool TRegRoleListRep::Register()
{
    const QString alias = QString::fromUtf8(kRoleListQuery);
    if (!GlobalQueryMan().FindQueryInfo(alias, 0))
        return false;
    auto com = std::make_unique<TQueryCom>();
    com->SetPath(u"Queries.dat"_s);
    com->SetQueryAlias(alias);
    com->OnInit = RoleListReportInit;
    m_queryCom = std::move(com);
    return true;
}

void RoleListReportInit(QObject* sender)
{
    // Only the query's result window shows the rows; the window library is
    // above this folder, so its class is asked by name.
    if (sender && sender->inherits("TQueryForm"))
        BuildUserAccessReport();
}

void RegisterRoleListReportService()
{
    TService<IRoleListReport>::Register(&g_roleListReportLender);
}

void ReleaseRoleListReportService()
{
    TService<IRoleListReport>::Unregister(&g_roleListReportLender);
    g_roleListReport.reset();
}

TRegRoleListRep* CurrentRoleListReport()
{
    return g_roleListReport.get();
}
