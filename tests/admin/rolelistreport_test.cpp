// The role-list report's query bound to the user access report: made only
// when the query catalogue knows the query, lent to the logon and freed with
// the main connection; only a window of the query gets the rows built.
#include "AccessReportFixture.h"

#include "admin/RoleListReport.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "queries/QueryCom.h"

#include <QFile>
#include <QObject>

namespace {

using RoleListReportTest = AccessReportTest;

TEST_F(RoleListReportTest, RegisteredOnlyWhenTheCatalogueKnowsTheQuery)
{
    for (bool known : {false, true}) {
        SCOPED_TRACE(known);
        WriteReportQueries(known);
        TRegRoleListRep reg;
        EXPECT_EQ(reg.Register(), known);
        TQueryCom* com = TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery));
        EXPECT_EQ(com, reg.QueryCom());
        if (!known)
            continue;
        ASSERT_NE(com, nullptr);
        EXPECT_EQ(com->Path(), "Queries.dat");
        ASSERT_NE(com->Description(), nullptr);
        EXPECT_EQ(com->Description()->GetFullName(), QString::fromUtf8(kRoleListQuery));
        ASSERT_TRUE(com->OnInit);
        QObject notAWindow;
        com->OnInit(&notAWindow);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM REP_ROLES").toInt(), 0) << "only a window builds the rows";
    }
    EXPECT_EQ(TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery)), nullptr) << "freed with it";
}

// The logon registers the report through the service the users part lends;
// freeing the main connection frees the registration.
TEST_F(RoleListReportTest, LentToTheLogonAndFreedWithTheMainConnection)
{
    WriteReportQueries(true);
    RegisterRoleListReportService();
    CreateMainConnection();
    TService<IRoleListReport>::Get().RegisterReport();
    ASSERT_NE(CurrentRoleListReport(), nullptr);
    EXPECT_NE(TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery)), nullptr);
    FreeMainConnection();
    EXPECT_EQ(CurrentRoleListReport(), nullptr);
    EXPECT_EQ(TQueryMan::FindQueryComponent(QString::fromUtf8(kRoleListQuery)), nullptr);
    ReleaseRoleListReportService();
    EXPECT_EQ(TService<IRoleListReport>::Find(), nullptr);
}

// A query the catalogue lists but whose file cannot be read any more is
// shown; the logon goes on without the report.
TEST_F(RoleListReportTest, AQueryThatDoesNotLoadIsShown)
{
    WriteReportQueries(true);
    ASSERT_TRUE(QFile::remove(Path("queries.dat")));
    TBoxRecorder boxes;
    RegisterRoleListReportService();
    EXPECT_NO_THROW(TService<IRoleListReport>::Get().RegisterReport());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].text.contains("queries.dat", Qt::CaseInsensitive)) << boxes.Boxes[0].text.toStdString();
    ASSERT_NE(CurrentRoleListReport(), nullptr);
    EXPECT_EQ(CurrentRoleListReport()->QueryCom(), nullptr);
    ReleaseRoleListReportService();
}

}  // namespace
