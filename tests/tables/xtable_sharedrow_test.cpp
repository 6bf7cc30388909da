// Two users on one row of an embedded database, each on a connection of his
// own: a post writes only what its user changed, and only while the server
// still holds what he read of it.
#include "SharedRowCases.h"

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

}  // namespace
