// Two users on one row of an embedded database, each on a connection of his
// own: a post writes only what its user changed, and only while the server
// still holds what he read of it.
#include "SharedRowCases.h"

#include "database/RecordSql.h"

namespace {

using namespace sharedrow;

class SharedRow_ : public xwrite::TWriteFixture {
protected:
    SharedRow_()
    {
        Db.Exec(QString::fromLatin1(kCreateT));
        Db.Exec(QString::fromLatin1(kTriggerT));
        Db.Exec(QString::fromUtf8(kRowT));
        TSession::Default().AddAlias({QStringLiteral("XWDB_B"), QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + Db.Path, QStringLiteral("USER NAME=SYSDBA")}});
        m_second = Db.OpenSecond(QStringLiteral("XWDB_B"));
        Users = {QStringLiteral("XWDB"), QStringLiteral("XWDB_B"), &errors};
    }
    ~SharedRow_() override
    {
        m_second.reset();
        TSession::Default().DeleteAlias(QStringLiteral("XWDB_B"));
    }
    TTwoUsers Users;

private:
    std::unique_ptr<TDatabase> m_second;
};

TEST_F(SharedRow_, ColumnsOfEveryKindGiveNoFalseConflict) { ColumnsOfEveryKindGiveNoFalseConflict(Users); }
TEST_F(SharedRow_, DifferentColumnsBothStay) { DifferentColumnsBothStay(Users); }
TEST_F(SharedRow_, TheSameColumnIsAConflict) { TheSameColumnIsAConflict(Users); }
TEST_F(SharedRow_, RetryAfterALockMeetsTheCommittedValue) { RetryAfterALockMeetsTheCommittedValue(Users); }
TEST_F(SharedRow_, ExtremeNumericsGiveNoFalseConflict) { ExtremeNumericsGiveNoFalseConflict(Users); }
TEST_F(SharedRow_, ADeletedRowIsToldAndItsEditEnds) { ADeletedRowIsToldAndItsEditEnds(Users); }

}  // namespace

namespace {

// A procedure's record written by its own statement (found by its
// auto-increment key): the same rules.
TEST_F(SharedRow_, AProcedurePostKeepsTheOtherUsersChangeOrMeetsIt)
{
    TTblInfo info;
    DescribeT(info, Users.A);
    info.Fields.GetItem(0)->SubType = 15;
    TXTable a;
    a.SetTblInfo(&info);
    a.Open();
    ASSERT_TRUE(a.Locate("ID", {1}));
    a.Edit();
    a.FieldByName("NM")->SetValue(QStringLiteral("мой"));
    Users.ExecAsB("UPDATE T SET QTY = 30 WHERE ID = 1");
    EXPECT_TRUE(PostRecordBySql(&a, true, false, QString()));
    EXPECT_EQ(Users.ValueOnServer("NM").toString(), "мой");
    EXPECT_EQ(Users.ValueOnServer("QTY").toInt(), 30);

    a.Close();
    a.Open();
    ASSERT_TRUE(a.Locate("ID", {1}));
    a.Edit();
    a.FieldByName("QTY")->SetValue(31);
    Users.ExecAsB("UPDATE T SET QTY = 40 WHERE ID = 1");
    errors.Answers = {esAnswerCancel};
    EXPECT_THROW(PostRecordBySql(&a, true, false, QString()), EAbort);
    EXPECT_EQ(errors.Messages, QStringList{ChangedText}) << "told by the table's own post";
    EXPECT_EQ(a.State(), dsEdit);
    EXPECT_EQ(Users.ValueOnServer("QTY").toInt(), 40);
}

}  // namespace
