// The role-list report on screen (offscreen): the query's result window
// gets the report rows built before it shows them; another window does not.
#include "admin/AccessReportFixture.h"
#include "Screenshots.h"

#include "admin/RoleListReport.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "querieswin/QueryForm.h"
#include "querieswin/QueryWindowServices.h"
#include "querieswin/TestQuery.h"

#include <QApplication>

namespace {

using RoleListReportWindowTest = AccessReportTest;

TEST_F(RoleListReportWindowTest, RowsAreBuiltBeforeTheWindowShowsThem)
{
    WriteReportQueries(true);
    TCustMenuItem* item = GlobalMenuAdmin().GetItems()->AddItem(QString(), false);
    item->Code = "C1";
    item->Caption = "Касса";
    AdmUser().AddMenuAccessItem("C1")->ListKind = alkBlack;
    AdmUser().SaveMenuRights();
    TRegRoleListRep reg;
    ASSERT_TRUE(reg.Register());

    TQueryCom* com = TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery));
    ASSERT_NE(com, nullptr);
    // Another window of the query builds nothing.
    TfrmTestQuery other(nullptr, nullptr);
    com->OnInit(&other);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM REP_ROLES").toInt(), 0);

    // The result window: its component gets OnInit with it before the
    // query opens.
    RegisterQueryWindows();
    std::unique_ptr<QObject> made(GlobalQueryMan().CreateQueryFormByAlias(QString::fromUtf8(kRoleListQuery), true));
    auto* form = qobject_cast<TQueryForm*>(made.get());
    ASSERT_NE(form, nullptr);
    TQueryForm& window = *form;
    window.resize(720, 420);
    window.show();
    QApplication::processEvents();

    const int built = Scalar("SELECT COUNT(*) FROM REP_ROLES").toInt();
    EXPECT_GT(built, 20);  // four users in seven sections
    EXPECT_EQ(window.Grid->model()->rowCount(), built);
    EXPECT_EQ(window.Grid->model()->data(window.Grid->model()->index(0, 0)).toString(), "adm");
    SaveScreenshot(&window, "role_list_report");
    made.reset();
    ReleaseQueryWindows();
}

}  // namespace
