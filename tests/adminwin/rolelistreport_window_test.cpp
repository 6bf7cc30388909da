// The role-list report on screen (offscreen): the query's window, made as
// its result window is, gets the report rows built before it shows them.
#include "admin/AccessReportFixture.h"
#include "Screenshots.h"

#include "admin/RoleListReport.h"
#include "queries/QueryCom.h"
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

    // What the result window does as it is made: the component of its query
    // gets OnInit with the window, then the query is opened and the grid
    // built over it.
    TQueryCom* com = TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery));
    ASSERT_NE(com, nullptr);
    std::unique_ptr<TDataSet> rows = com->CreateDataSet();
    TfrmTestQuery window(nullptr, nullptr);
    com->OnInit(&window);
    rows->Open();
    window.Grid->SetDataSet(rows.get());
    window.resize(720, 420);
    window.show();
    QApplication::processEvents();

    const int built = Scalar("SELECT COUNT(*) FROM REP_ROLES").toInt();
    EXPECT_GT(built, 20);  // four users in seven sections
    EXPECT_EQ(window.Grid->model()->rowCount(), built);
    EXPECT_EQ(window.Grid->model()->data(window.Grid->model()->index(0, 0)).toString(), "adm");
    SaveScreenshot(&window, "role_list_report");
}

}  // namespace
