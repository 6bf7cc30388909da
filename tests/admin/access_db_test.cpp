// Operation rights ("CFG_OPERACCS") and the branch switch ("CFG_BRANCHACCS")
// on a real Firebird file, both tables described under physical names unlike
// their aliases.
#include "../database/CheckedLogonUsers.h"
#include "../database/ConfigDBFixture.h"

#include "admin/Access.h"
#include "admin/AdmUser.h"
#include "admin/AdminServices.h"
#include "admin/BranchData.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"
#include "tableforms/CfgParamForm.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include "tables/XTable.h"

#include <QMap>

#include <functional>

#include <gtest/gtest.h>

namespace {
// Each test gets its own tables, filled by direct SQL under their physical names, while the code
// under test reaches them through the aliases written by WriteTblMan. The branch instance, the
// table catalogue and the current user are global and outlive a test, so the destructor clears
// them.
class AccessDbTest : public ConfigDBTest {
protected:
    AccessDbTest()
    {
        // Drops a current user left by an earlier test, so that no login or role from it counts
        // here.
        FreeAdmUser();
        // The login column is WHO here and LOGIN in the description, so a query that took an alias
        // for a column name would fail on the server.
        Db.Exec("CREATE TABLE OPER_RIGHTS (RID INTEGER, OP_NAME VARCHAR(60), WHO VARCHAR(30), "
                "ROLE_NAME VARCHAR(40), PR_ACCESS CHAR(1))");
        Db.Exec("CREATE TABLE BR_ACCESS (LOGIN VARCHAR(30), COD_F VARCHAR(10))");
        Db.Exec("CREATE TABLE DOC_HEAD (DOC_ID VARCHAR(20), X_BRANCH_OFFICE INTEGER)");
        Db.Exec("CREATE TABLE PLAIN (DOC_ID VARCHAR(20))");
        Db.Exec("CREATE TABLE OWNED (ID INTEGER, AUTHOR VARCHAR(30), HELPER VARCHAR(30), CHECKER VARCHAR(30), "
                "EDITOR VARCHAR(30))");
        WriteTblMan(QStringLiteral("OPER_RIGHTS"));
    }
    ~AccessDbTest() override
    {
        // These three objects are global. They are released here, before the members go, so the
        // catalogue is gone by the time m_dir deletes the files it was given.
        TBranchData::Finalize();
        FreeGlobalTblMan();
        FreeAdmUser();
    }

    // Can be called again in the middle of a test: operTable is the physical name put behind
    // "CFG_OPERACCS", which lets a test point the alias at a table that does not exist or at a
    // text that is no name. A failed ASSERT_TRUE leaves only this function, so the caller goes on
    // without a catalogue file.
    void WriteTblMan(const QString& operTable)
    {
        FreeGlobalTblMan();
        // The counter gives each call a new file: the constructor writes TBLMAN1.DAT, a second
        // call in the same test TBLMAN2.DAT.
        const QString path = m_dir.filePath(QStringLiteral("TBLMAN%1.DAT").arg(++m_files));
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        // Writes one table description. The pairs are alias first, physical column second; "more"
        // runs after the fields are added and before WriteParts, so what it changes still reaches
        // the file.
        auto describe = [&](const char* alias, const QString& table,
                            std::initializer_list<std::pair<const char*, const char*>> fields,
                            const std::function<void(TTblInfo&)>& more = nullptr) {
            TTblInfo info;
            info.Alias = QString::fromLatin1(alias);
            info.TableName = table;
            info.DbAlias = Db.Alias;
            info.ServerType = 4;
            for (const auto& [a, n] : fields) {
                TTblField* f = info.Fields.Add();
                f->Alias = QString::fromLatin1(a);
                f->FieldName = QString::fromLatin1(n);
                f->FieldType = 1;
                f->Length = 40;
            }
            if (more)
                more(info);
            info.WriteParts(base, -1, false);
        };
        describe("CFG_OPERACCS", operTable,
                 {{"ID", "RID"}, {"OPERNAME", "OP_NAME"}, {"LOGIN", "WHO"}, {"ROLE", "ROLE_NAME"},
                  {"PR_ACCESS", "PR_ACCESS"}});
        describe("CFG_BRANCHACCS", QStringLiteral("BR_ACCESS"), {{"LOGIN", "LOGIN"}, {"COD_F", "COD_F"}});
        // The branch field has the alias BRANCH but is found as X_BRANCH_OFFICE, the name that the
        // expected conditions below carry. PLAIN has no such field and serves as the table without
        // branches.
        describe("DOCS", QStringLiteral("DOC_HEAD"), {{"NUM", "DOC_ID"}, {"BRANCH", "X_BRANCH_OFFICE"}});
        describe("PLAIN", QStringLiteral("PLAIN"), {{"NUM", "DOC_ID"}});
        // Authors written on creation (AUTHOR, CHECKER) are primary; those
        // written on every change (HELPER, EDITOR) additional. AUTHOR is
        // bound to the marker as a place, the others by their default.
        describe("OWNED", QStringLiteral("OWNED"),
                 {{"ID", "ID"}, {"HELPER", "HELPER"}, {"AUTHOR", "AUTHOR"}, {"CHECKER", "CHECKER"},
                  {"EDITOR", "EDITOR"}},
                 [](TTblInfo& info) {
                     // The tabs belong to the marker; the same text is used as a place and as a
                     // default value.
                     const QString marker = QStringLiteral("\t<пользователь>\t");
                     for (const auto& f : info.Fields) {
                         if (f->Alias == QLatin1String("AUTHOR")) {
                             f->Place = marker;
                         } else if (f->Alias != QLatin1String("ID")) {
                             f->HasDefault = true;
                             f->DefaultValue = marker;
                         }
                         // This flag separates the two kinds of author field: true for HELPER and
                         // EDITOR, false for AUTHOR and CHECKER. ID gets neither a place nor a
                         // default, so it names no author.
                         f->DefaultOnChange = f->Alias == QLatin1String("HELPER") || f->Alias == QLatin1String("EDITOR");
                     }
                     TTblIndex* key = info.Indexes.Add();
                     key->IndexName = QStringLiteral("PK_OWNED");
                     key->KeyFields = QStringLiteral("ID");
                     key->Primary = true;
                 });
        // The file is finished and closed before the catalogue is pointed at its path.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{path, 0}});
    }
    // An empty login or role is stored as NULL, so a row speaks either for a login or for a role.
    // Grant(2, "PAY", "", "CASHIER", "+") inserts (2, 'PAY', NULL, 'CASHIER', '+'). Quotes are
    // doubled, while the mark goes in as it is and must be one plain character to fit CHAR(1).
    void Grant(int id, const QString& operation, const QString& login, const QString& role, const QString& mark)
    {
        auto text = [](const QString& v) {
            return v.isEmpty() ? QStringLiteral("NULL") : "'" + QString(v).replace("'", "''") + "'";
        };
        // The number fills %1 first. The four texts then fill %2 to %5 in a single call, which
        // does not look for placeholders inside the texts it has just put in.
        Db.Exec(QStringLiteral("INSERT INTO OPER_RIGHTS VALUES (%1, %2, %3, %4, '%5')")
                    .arg(id)
                    .arg(text(operation), text(login), text(role), mark));
    }

    // Texts of the message boxes in the order they came. Declared before m_boxes, so the list
    // still exists while the presenter that writes to it is being destroyed.
    QStringList m_shown;
    TMessageBoxPresenterScope m_boxes{[this](const TMessageBoxRequest& r) {
        m_shown << r.text;
        return IDOK;
    }};

private:
    QTemporaryDir m_dir;
    int m_files = 0;
};
} // namespace

// An operation with no row at all is open when it is checked first and refused otherwise. Once it
// has a row, access needs a "+" on a row that names the login or one of the roles.
TEST_F(AccessDbTest, OperationAccessCases)
{
    Grant(1, "PAY", "ivanov", "", "+");
    Grant(2, "PAY", "", "CASHIER", "+");
    Grant(3, "SIGN", "petrov", "", "+");
    Grant(4, "SIGN", "ivanov", "", "-");  // a mark other than "+" grants nothing
    Grant(5, "SIGN", "", "BOSS", "+");
    Grant(6, "O'QUOTE", "ivanov", "", "+");
    // This row makes CLOSE a restricted operation and holds the odd text itself as a role, but
    // with "-". An exact match therefore grants nothing, and a true answer could come only from
    // the text being read as part of the condition.
    Grant(7, "CLOSE", "", "Q') OR (1=1", "-");

    struct Case {
        const char* Name;
        QString Login;
        QStringList Roles;
        QString Operation;
        bool CheckFirst;
        bool Allowed;
    };
    // Two cases traced: SIGN for ivanov finds row 4 with "-", and rows 3 and 5 name others, so the
    // answer is false. SIGN for sidorov with CLERK and BOSS finds nothing for CLERK but "+" for
    // BOSS in row 5, so the answer is true.
    const Case cases[] = {
        {"no row, checked first: not restricted", "ivanov", {}, "FREE", true, true},
        {"no row, not checked first: refused", "ivanov", {}, "FREE", false, false},
        {"own login", "ivanov", {}, "PAY", true, true},
        {"own login, not checked first", "ivanov", {}, "PAY", false, true},
        {"another login", "sidorov", {}, "PAY", true, false},
        {"through a role", "sidorov", {"CASHIER"}, "PAY", true, true},
        {"through the second role", "sidorov", {"CLERK", "BOSS"}, "SIGN", true, true},
        {"blank roles are left out", "sidorov", {" ", ""}, "SIGN", true, false},
        {"a mark other than + refuses", "ivanov", {}, "SIGN", true, false},
        {"a quote in the operation name is data", "ivanov", {}, "O'QUOTE", true, true},
        {"a role text cannot widen the query", "sidorov", {"Q') OR (1=1"}, "CLOSE", true, false},
        {"a login text cannot widen the query", "x' OR '1'='1", {}, "PAY", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Login and roles are both replaced on each turn, so an empty role list also clears the
        // roles of the case before.
        AdmUser().Current.Login = c.Login;
        AdmUser().Current.Roles = c.Roles;
        EXPECT_EQ(HasOperationAccess(c.Operation, c.CheckFirst), c.Allowed);
    }
    // A refusal is just the answer false; a message box would mean that the query had failed.
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join('\n').toStdString();
}

// The check is asked with "checked first" set, where finding no row would mean true. The answer
// false therefore shows that a failed query is told apart from an empty result.
TEST_F(AccessDbTest, OperationAccessErrorIsShownAndRefuses)
{
    // The described table is missing on the server.
    WriteTblMan(QStringLiteral("NO_SUCH_TABLE"));
    AdmUser().Current.Login = "ivanov";
    EXPECT_FALSE(HasOperationAccess("PAY", true));
    EXPECT_EQ(m_shown.size(), 1);
    // A physical name that is no identifier never reaches the server.
    m_shown.clear();
    WriteTblMan(QStringLiteral("OPER_RIGHTS; DROP TABLE BR_ACCESS"));
    EXPECT_FALSE(HasOperationAccess("PAY", true));
    // Stops the test here if no box was shown, since the next line reads the first text. That text
    // must name the alias, by which the faulty description can be found.
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown[0].contains("CFG_OPERACCS")) << m_shown[0].toStdString();
}

// The switch is read from the table when the instance is made: an empty table means off, one row
// means on. While it is off the condition is an empty text, so a query is not narrowed.
TEST_F(AccessDbTest, BranchesAreOnWhenTheTableHoldsARow)
{
    TBranchData::Reset();
    EXPECT_FALSE(TBranchData::GetInstance().IsEnabled());
    EXPECT_EQ(TBranchData::GetInstance().GetBranchCondition("T", 5), "");

    Db.Exec("INSERT INTO BR_ACCESS VALUES ('ivanov', '12')");
    // The instance keeps what it read until it is reset.
    EXPECT_FALSE(TBranchData::GetInstance().IsEnabled());
    TBranchData::Reset();
    // Taken after the reset, because the instance before it still holds the answer read from the
    // empty table.
    TBranchData& data = TBranchData::GetInstance();
    EXPECT_TRUE(data.IsEnabled());

    struct Case {
        QString Prefix;
        QString Condition;
    };
    // Trailing blanks are cut and a dot is added only where the prefix lacks one; an empty prefix
    // gives the bare column without a dot.
    const Case cases[] = {
        {"", "X_BRANCH_OFFICE = 7"},
        {"T", "T.X_BRANCH_OFFICE = 7"},
        {"T  ", "T.X_BRANCH_OFFICE = 7"},
        {"T.", "T.X_BRANCH_OFFICE = 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.GetBranchCondition(c.Prefix, 7), c.Condition) << c.Prefix.toStdString();
}

// Reading a failure as "no rows" would switch branches off and with them the branch conditions, so
// making the instance throws instead.
TEST_F(AccessDbTest, UnreadableBranchTableStopsInsteadOfSwitchingBranchesOff)
{
    // A table that is there but cannot be read is no empty table.
    Db.Exec("DROP TABLE BR_ACCESS");
    // The description still asks for LOGIN, which this table lacks, so the table exists but the
    // read fails.
    Db.Exec("CREATE TABLE BR_ACCESS (WHO VARCHAR(30), COD_F VARCHAR(10))");
    TBranchData::Reset();
    EXPECT_ANY_THROW(TBranchData::GetInstance());
    // No instance was left: the next use tries again.
    Db.Exec("DROP TABLE BR_ACCESS");
    Db.Exec("CREATE TABLE BR_ACCESS (LOGIN VARCHAR(30), COD_F VARCHAR(10))");
    Db.Exec("INSERT INTO BR_ACCESS VALUES ('ivanov', '12')");
    EXPECT_TRUE(TBranchData::GetInstance().IsEnabled());
}

// Unlike an unreadable table, an absent one is no error: it is created empty, which leaves
// branches off, and no message is shown.
TEST_F(AccessDbTest, MissingBranchTableIsMadeFromItsDescription)
{
    Db.Exec("DROP TABLE BR_ACCESS");
    TBranchData::Reset();
    EXPECT_FALSE(TBranchData::GetInstance().IsEnabled());
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join('\n').toStdString();
    // The table is there with the described columns, ready to be filled.
    Db.Exec("INSERT INTO BR_ACCESS (LOGIN, COD_F) VALUES ('ivanov', '12')");
    // The instance made above has already read the empty table, so it must be dropped before the
    // new row can count.
    TBranchData::Reset();
    EXPECT_TRUE(TBranchData::GetInstance().IsEnabled());
}

namespace {
// Reads the table directly, by its physical name, and returns rows as "login:code". The sorting
// makes the result independent of the order in which rows were inserted.
QStringList BranchRows(TFbTestDatabase& db)
{
    TQuery q;
    q.DatabaseName = db.Alias;
    q.SetSQL("SELECT LOGIN, COD_F FROM BR_ACCESS ORDER BY LOGIN, COD_F");
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.Fields(0)->AsString() + ":" + q.Fields(1)->AsString();
    return rows;
}
} // namespace

TEST_F(AccessDbTest, BranchRightsCopiedAndDeleted)
{
    // Written in the order BranchRows returns, so the same list can serve both as the starting
    // rows and as the expected result where nothing changes.
    const QStringList start{"ivanov:1", "ivanov:2", "petrov:9", "sidorov:5"};
    struct Case {
        const char* Name;
        QString From;
        QString To;
        QStringList Rows;
    };
    // In the first case petrov:9 goes and petrov:1 and petrov:2 come, while ivanov keeps his rows.
    // For the source "nobody" petrov:9 stays: the target's rows are not given up when there is
    // nothing to put in their place.
    const Case cases[] = {
        {"copy replaces the target's rows", "ivanov", "petrov", {"ivanov:1", "ivanov:2", "petrov:1", "petrov:2", "sidorov:5"}},
        {"a new login gets the rows", "sidorov", "kuzin", {"ivanov:1", "ivanov:2", "kuzin:5", "petrov:9", "sidorov:5"}},
        {"the same login: nothing", "ivanov", "ivanov", start},
        {"an empty source: nothing", "", "petrov", start},
        {"an empty target: nothing", "ivanov", "", start},
        {"a source without rows keeps the target's", "nobody", "petrov", start},
        {"a quote in a login is data", "x' OR '1'='1", "petrov", start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Exec("DELETE FROM BR_ACCESS");
        for (const QString& row : start)
            Db.Exec("INSERT INTO BR_ACCESS VALUES ('" + row.section(':', 0, 0) + "', '" + row.section(':', 1) + "')");
        // The reset comes after the rows are back. An instance that had read the emptied table
        // would have branches off, and copying would then do nothing.
        TBranchData::Reset();
        TBranchData::GetInstance().CopyUserBranches(c.From, c.To);
        EXPECT_EQ(BranchRows(Db), c.Rows);
    }
    // The last case changed nothing, so the table holds the starting rows here, and removing
    // ivanov leaves two.
    TBranchData::GetInstance().DeleteUserBranches("ivanov");
    EXPECT_EQ(BranchRows(Db), (QStringList{"petrov:9", "sidorov:5"}));
    // Deleting runs with branches off too.
    TBranchData::Install(false).DeleteUserBranches("petrov");
    EXPECT_EQ(BranchRows(Db), (QStringList{"sidorov:5"}));
    // Copying does nothing with branches off.
    TBranchData::Install(false).CopyUserBranches("sidorov", "kuzin");
    EXPECT_EQ(BranchRows(Db), (QStringList{"sidorov:5"}));
    EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join('\n').toStdString();
}

// The answer tells why there is or is not a code: 0 for a table without the branch field, 1 for no
// such record, 2 for a null branch, 3 for a branch found. The code is passed out through the first
// argument and is expected to differ from -1 only with answer 3.
TEST_F(AccessDbTest, RecordBranchCases)
{
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-1', 12)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-2', NULL)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('O''B', 7)");
    struct Case {
        const char* Name;
        QString Table;
        QString Key;
        int Answer;
        int Code;
    };
    // PLAIN holds no rows, so answer 0 there comes from its fields and not from looking for the
    // record, which would give 1. In the last case a widened condition would match existing
    // documents and give 2 or 3 instead of 1.
    const Case cases[] = {
        {"a table without the branch field", "PLAIN", "A-1", 0, -1},
        {"no such record", "DOCS", "A-9", 1, -1},
        {"a null branch", "DOCS", "A-2", 2, -1},
        {"the branch", "DOCS", "A-1", 3, 12},
        {"a quote in the key is data", "DOCS", "O'B", 3, 7},
        {"a key text cannot widen the query", "DOCS", "x' OR '1'='1", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set anew for each case, so that a code found by the case before cannot pass for this
        // one's.
        int code = -1;
        // Install(true) turns branches on directly; BR_ACCESS is empty in this test, so an
        // instance that read it would have them off.
        EXPECT_EQ(TBranchData::Install(true).GetRecordBranch(code, c.Table, "NUM", TMValue(c.Key)), c.Answer);
        EXPECT_EQ(code, c.Code);
    }
}

// The filter works in two ways: as a text for the WHERE clause, and record by record through
// Accept once it is bound to a data set.
TEST_F(AccessDbTest, BranchFilterPassesOneBranch)
{
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-1', 5)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-2', NULL)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-3', 6)");
    TBranchFilter filter(5);
    for (const char* prefix : {"t", "t.", "t  "})
        EXPECT_EQ(filter.GetSqlCondition(prefix), "t.X_BRANCH_OFFICE=5") << prefix;
    EXPECT_EQ(filter.GetSqlCondition(""), "X_BRANCH_OFFICE=5");
    // Unbound, every record passes.
    bool accepted = false;
    // The flag starts as false, so the true checked next must have been set by Accept.
    filter.Accept(accepted);
    EXPECT_TRUE(accepted);

    TQuery q;
    q.DatabaseName = Db.Alias;
    q.SetSQL("SELECT DOC_ID, X_BRANCH_OFFICE FROM DOC_HEAD ORDER BY DOC_ID");
    q.Open();
    // Bound after Open, when the query has its fields. The branch column has to be among the
    // selected ones, or Bind throws as it does for PLAIN below.
    filter.Bind(&q);
    QStringList passed;
    for (q.First(); !q.Eof(); q.Next()) {
        // Accept is given no record: it judges the one the bound query stands on, so it is called
        // again after each Next. Branch 5 passes, 6 and NULL do not.
        filter.Accept(accepted);
        if (accepted)
            passed << q.Fields(0)->AsString();
    }
    EXPECT_EQ(passed, QStringList{"A-1"});
    // A clone keeps the code and is unbound.
    auto clone = filter.Clone();
    // The pointer belongs to "clone" and is valid as long as that lives. Its empty Field means
    // that the clone must be bound to a data set of its own.
    auto* branch = dynamic_cast<TBranchFilter*>(clone.get());
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->Code, 5);
    EXPECT_EQ(branch->Field, nullptr);

    TQuery plain;
    plain.DatabaseName = Db.Alias;
    plain.SetSQL("SELECT DOC_ID FROM PLAIN");
    plain.Open();
    // Staying unbound in silence would let each record pass, so a data set without the branch
    // column is an error.
    EXPECT_ANY_THROW(filter.Bind(&plain));

    TCodeFilters filters;
    EXPECT_EQ(FindBranchFilter(filters), nullptr);
    filters.Add("BranchFilter", new TBranchFilter(3));
    ASSERT_NE(FindBranchFilter(filters), nullptr);
    EXPECT_EQ(FindBranchFilter(filters)->Code, 3);
}

// The fields are taken in the order of the description, and the comparison ignores letter case.
// Each primary field must name the user; an additional field is overruled by a primary one after
// it and skipped once a primary one has been seen.
TEST_F(AccessDbTest, RecordOfCurrentUserCases)
{
    // Fields in order: HELPER (additional), AUTHOR, CHECKER (primary),
    // EDITOR (additional).
    struct Case {
        const char* Name;
        const char* Helper;
        const char* Author;
        const char* Checker;
        const char* Editor;
        bool Own;
    };
    // In the third case HELPER says no, AUTHOR then says yes and replaces that, CHECKER agrees and
    // EDITOR is skipped: the record is the user's own.
    const Case cases[] = {
        {"all mine", "ivanov", "ivanov", "ivanov", "ivanov", true},
        {"letter case does not count", "IVANOV", "Ivanov", "iVaNoV", "ivanov", true},
        {"an additional field before the primary one is reset by it", "petrov", "ivanov", "ivanov", "ivanov", true},
        {"additional fields after a primary one are skipped", "ivanov", "ivanov", "ivanov", "petrov", true},
        {"the primary field decides", "ivanov", "petrov", "ivanov", "ivanov", false},
        {"every primary field must name the user", "ivanov", "ivanov", "petrov", "ivanov", false},
        {"a null primary field is nobody's", "ivanov", nullptr, "ivanov", "ivanov", false},
    };
    int id = 0;
    for (const Case& c : cases) {
        auto text = [](const char* v) { return v ? "'" + QString::fromUtf8(v) + "'" : QStringLiteral("NULL"); };
        // The columns are named because the table was created with AUTHOR before HELPER, the
        // reverse of their order here. IDs run from 1 in the order of the cases, which links each
        // row to its case.
        Db.Exec(QStringLiteral("INSERT INTO OWNED (ID, HELPER, AUTHOR, CHECKER, EDITOR) VALUES (%1, %2, %3, %4, %5)")
                    .arg(++id)
                    .arg(text(c.Helper), text(c.Author), text(c.Checker), text(c.Editor)));
    }
    AdmUser().Current.Login = "ivanov";
    std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo("OWNED");
    ASSERT_TRUE(info);
    // The rows read by a plain query over the description, and by the
    // table data set that table forms work with.
    TQuery query;
    query.DatabaseName = Db.Alias;
    query.SetSQL("SELECT * FROM OWNED ORDER BY ID");
    query.Open();
    TCheckedUsers users;
    // Locals are destroyed in reverse order, so this service is in place before the table opens
    // and still there when it goes.
    TServiceScope<ILogonUsers> usersScope(&users);
    TXTable table;
    table.SetTableAlias("OWNED");
    table.Open();
    for (TDataSet* rows : {static_cast<TDataSet*>(&query), static_cast<TDataSet*>(&table)}) {
        const bool dataSet = rows == &table;
        SCOPED_TRACE(dataSet ? "TXTable" : "TQuery");
        // Keyed by ID because the table data set, unlike the query, is given no sort order here.
        QMap<int, bool> own;
        for (rows->First(); !rows->Eof(); rows->Next())
            own[rows->FieldByName("ID")->AsInteger()] = dataSet ? RecordOfCurrentUser(table)
                                                                 : RecordOfCurrentUser(*info, query);
        // value() gives false for an ID that is not there, so a lost row would pass as a correct
        // "not own" without this check.
        ASSERT_EQ(own.size(), int(std::size(cases)));
        for (const Case& c : cases)
            EXPECT_EQ(own.value(int(&c - cases) + 1), c.Own) << c.Name;
    }
}

// The first opening of the configuration database registers the table form
// of operation access through the users part's own lender (the one start-up
// lends): found by its alias, once, with a menu of its own and the users
// part's OnInit handler; gone with the lender.
TEST_F(AccessDbTest, TheFormOfOperationAccessIsRegisteredAtTheFirstOpening)
{
    struct TMenus : ITfPopupMenus {
        QObject* CreateMenu(QObject* owner) override { return new QObject(owner); }
        int ItemCount(QObject*) override { return 0; }
        void AddItem(QObject*, const QString&, const QString&, std::function<void(TTfCom*)>) override {}
    } menus;
    TServiceScope<ITfPopupMenus> menusScope(&menus);
    RegisterAdminServices();
    // Also runs when an ASSERT leaves the test early. Being declared later, it runs before the
    // menu service above is taken away.
    const auto release = qScopeGuard([] { ReleaseAdminServices(); });
    const QString alias = QStringLiteral("CFG_OPERACCS");
    EXPECT_EQ(GlobalTfMan().FindTfCom(alias, QString(), false), nullptr) << "made at the opening, not before";
    // Clears the configuration database, so that the Open that follows counts as a first opening.
    ConfigDB().Clear();
    ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    TTfCom* com = GlobalTfMan().FindTfCom(alias, QString(), false);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->TfAlias, alias);
    EXPECT_TRUE(com->TblType.isEmpty());
    EXPECT_TRUE(com->MultiForm);
    ASSERT_NE(com->PopupMenu.data(), nullptr);
    EXPECT_EQ(com->PopupMenu->parent(), com) << "a menu of its own";
    ASSERT_TRUE(com->OnInit);
    // target() gives a pointer only if the stored callable has exactly this function pointer type;
    // with a lambda it would be null. The address can then be compared with the expected handler.
    auto* const* handler = com->OnInit.target<void (*)(TTfCom*)>();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(*handler, &OperAccsFormInit);
    EXPECT_EQ(GlobalTfMan().FindTfCom(QStringLiteral("OTHER"), QString(), false), nullptr);

    ConfigDB().Clear();
    ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    EXPECT_EQ(GlobalTfMan().FindTfCom(alias, QString(), false), com) << "a second opening makes no second component";

    // After this call "com" must not be used: the component is no longer registered.
    ReleaseOperAccsForm();
    EXPECT_EQ(GlobalTfMan().FindTfCom(alias, QString(), false), nullptr);
}
