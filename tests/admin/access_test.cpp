// Rights of table forms and system procedures derived from a menu built in
// code, under the classic rights model (no configuration parameters).
#include "admin/Access.h"
#include "admin/AdmUser.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "AdminTestUtil.h"
#include "common/MessageBox.h"
#include "tables/TblMan.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {
// The current user and the rights entries carry this same GUID, which is how an entry is found to
// be the user's.
const QUuid AccessMe = QUuid::fromString(QStringLiteral("{12121212-3434-5656-7878-909090909090}"));

// A rights entry of the current user on an item: level and record authorisation.
struct TRight {
    // 0 is full access, 1 read only, 2 refused; -1 is a mark of these tests for "leave the user
    // off the list".
    int Level;
    // Independent of the level: it turns full access into tfaFullAuth and read only into
    // tfaReadOnlyAuth.
    bool Auth = false;
};

// Works without a database: the branch switch is set by Install instead of being read from a
// table, and the menu and rights are built in memory. Each test starts with a fresh user, branches
// off and no branch chosen.
class AccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAdmUser();
        AdmUser().Current.GUID = AccessMe;
        AdmUser().Current.Login = QStringLiteral("ivanov");
        TBranchData::Install(false);
        SetCurrentBranchCode(QString());
    }
    void TearDown() override
    {
        FreeAdmUser();
        TBranchData::Finalize();
        // One test installs a resolver, which is global. SetUp does not remove it, so it has to be
        // taken out here.
        SetFormTableResolver(nullptr);
    }

    // Declared before the scope that hands out its address, so it is destroyed after it.
    TNewRights m_params;  // the classic model
    TServiceScope<IConfigParams> m_paramsScope{&m_params};

    // Adds an item that does something. The code is what rights are recorded under; the alias or
    // the procedure number is what the access functions look for.
    static TCustMenuItem* Leaf(TCustMenuItems& level, const QString& code, int kind, const QString& alias, int proc = 0)
    {
        TCustMenuItem* item = level.AddItem(QStringLiteral("m.dat"), false);
        item->Code = code;
        item->ActionKind = kind;
        item->TableFormAlias = alias;
        item->SystemProcedure = proc;
        return item;
    }
    // Adds a submenu and returns its level, which belongs to the new item and lives as long as the
    // menu. The level is told which item it hangs under, since the rights of parents count for the
    // items below.
    static TCustMenuItems& Sub(TCustMenuItems& level, const QString& code)
    {
        TCustMenuItem* item = level.AddItem(QStringLiteral("m.dat"), false);
        item->Code = code;
        item->SubItems = std::make_unique<TCustMenuItems>(item);
        return *item->SubItems;
    }
    // The user's own entries on a white list; level -1 lists nobody. An
    // item without a record is open to all.
    static void Rights(const std::map<QString, TRight>& rights)
    {
        for (const auto& [code, right] : rights) {
            // Having a record with a white list already closes the item to those not listed, so
            // level -1 stops after this step and leaves the list empty. Codes absent from the map
            // get no record and stay open.
            TAccessMenuIt* record = AdmUser().AddMenuAccessItem(code);
            record->ListKind = alkWhite;
            if (right.Level < 0)
                continue;  // listed for nobody
            record->Users.push_back(std::make_unique<TAcsUser>());
            record->Users.back()->GUID = AccessMe;
            record->Users.back()->Level = int8_t(right.Level);
            record->Users.back()->RecordAuth = right.Auth;
        }
    }
};

// Menu: FORM_A top level; SUB holds FORM_B and SUB2 (FORM_C); DUP opened
// twice (D1 then D2); FORM_X only as a report; "form_a" differs in case.
void BuildMenu(TCustMenuItems& root, const std::function<TCustMenuItems&(TCustMenuItems&, const QString&)>& sub,
               const std::function<TCustMenuItem*(TCustMenuItems&, const QString&, int, const QString&, int)>& leaf)
{
    // The helpers come in as parameters because they are protected members of the fixture, out of
    // reach for a free function.
    leaf(root, "A", makTableForm, "FORM_A", 0);
    TCustMenuItems& s = sub(root, "SUB");
    leaf(s, "B", makTableForm, "FORM_B", 0);
    TCustMenuItems& s2 = sub(s, "SUB2");
    leaf(s2, "C", makTableForm, "FORM_C", 0);
    leaf(root, "D1", makTableForm, "DUP", 0);
    leaf(root, "D2", makTableForm, "DUP", 0);
    leaf(root, "X", makReport, "FORM_X", 0);
    leaf(root, "P7", makSystemProcedure, "", 7);
    TCustMenuItems& ps = sub(root, "PSUB");
    leaf(ps, "P9", makSystemProcedure, "", 9);
}
} // namespace

// The strictest level on the way from the item up to the root decides, while the record
// authorisation is taken from the item alone. The all-branches mode is applied after that and
// lowers full access to read only.
TEST_F(AccessTest, TableFormAccessCases)
{
    struct Case {
        const char* Name;
        QString Alias;
        std::map<QString, TRight> Rights;
        bool AllBranches;
        int Result;
        QString Explanation;
    };
    const std::map<QString, TRight> allFull{{"A", {0}},  {"SUB", {0}}, {"B", {0}}, {"SUB2", {0}}, {"C", {0}},
                                            {"D1", {0}}, {"D2", {0}},  {"X", {0}}};
    // Works on a copy of the full rights and replaces the named entries, so a case states just
    // what differs.
    auto with = [&allFull](std::map<QString, TRight> changes) {
        std::map<QString, TRight> r = allFull;
        for (auto& [k, v] : changes)
            r[k] = v;
        return r;
    };
    const QString menu = MenuRightsExplanation();
    const QString branches = AllBranchesExplanation();
    // FORM_C with C at 0 with authorisation, SUB2 at 0 and SUB at 1 gives level 1 and keeps the
    // flag: tfaReadOnlyAuth. A form in no item normally gives tfaNoItem, but in the all-branches
    // mode it becomes read only too.
    const Case cases[] = {
        {"no item opens the form", "NOWHERE", allFull, false, tfaNoItem, ""},
        {"a report with the alias is no table-form item", "FORM_X", allFull, false, tfaNoItem, ""},
        {"the alias compares with letter case", "form_a", allFull, false, tfaNoItem, ""},
        {"full access", "FORM_A", allFull, false, tfaFull, ""},
        {"full access with record authorisation", "FORM_A", with({{"A", {0, true}}}), false, tfaFullAuth, ""},
        {"read only", "FORM_A", with({{"A", {1}}}), false, tfaReadOnly, menu},
        {"read only with record authorisation", "FORM_A", with({{"A", {1, true}}}), false, tfaReadOnlyAuth, menu},
        {"refused", "FORM_A", with({{"A", {2}}}), false, tfaRefused, ""},
        {"no entry on a white list refuses", "FORM_A", with({{"A", {-1}}}), false, tfaRefused, ""},
        {"no records at all: full access", "FORM_C", {}, false, tfaFull, ""},
        {"a read-only parent narrows a full item", "FORM_B", with({{"SUB", {1}}}), false, tfaReadOnly, menu},
        {"a refused grandparent refuses", "FORM_C", with({{"SUB", {2}}}), false, tfaRefused, ""},
        {"the item's authorisation survives its parents", "FORM_C", with({{"C", {0, true}}, {"SUB", {1}}}), false,
         tfaReadOnlyAuth, menu},
        {"a parent's authorisation flag is not the item's", "FORM_B", with({{"SUB", {0, true}}}), false, tfaFull, ""},
        {"the first item decides: refused then allowed", "DUP", with({{"D1", {2}}}), false, tfaRefused, ""},
        {"the first item decides: allowed then refused", "DUP", with({{"D2", {2}}}), false, tfaFull, ""},
        {"all branches: full becomes read only", "FORM_A", allFull, true, tfaReadOnly, branches},
        {"all branches keeps the authorisation bit", "FORM_A", with({{"A", {0, true}}}), true, tfaReadOnlyAuth,
         branches},
        {"all branches: read only keeps the menu's explanation", "FORM_A", with({{"A", {1}}}), true, tfaReadOnly,
         menu},
        {"all branches: a form in no item is read only", "NOWHERE", allFull, true, tfaReadOnly, branches},
        {"all branches: refused stays refused", "FORM_A", with({{"A", {2}}}), true, tfaRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Throws away the rights records of the case before; the GUID goes with them and has to be
        // set again.
        FreeAdmUser();
        AdmUser().Current.GUID = AccessMe;
        Rights(c.Rights);
        TBranchData::Install(c.AllBranches);
        // "*" stands for all branches together, "12" for a single chosen one.
        SetCurrentBranchCode(c.AllBranches ? QStringLiteral("*") : QStringLiteral("12"));
        TCustMenuItems root;
        BuildMenu(root, Sub, Leaf);
        QString explanation;
        EXPECT_EQ(GetTableFormAccess(c.Alias, &explanation, &root), c.Result);
        EXPECT_EQ(explanation, c.Explanation);
        // Without an explanation asked for, the code is the same.
        EXPECT_EQ(GetTableFormAccess(c.Alias, nullptr, &root), c.Result);
    }
}

// Three things must meet: branches are on, the current branch is "*", and the table is not one of
// the common ones.
TEST_F(AccessTest, AllBranchesModeNeedsBranchesOnAndABranchDependentTable)
{
    struct Case {
        const char* Name;
        bool Enabled;
        QString Current;
        QString Table;
        bool AllBranches;
    };
    // An empty table name counts as branch-dependent, the stricter reading. An empty current
    // branch is not the same as "*" and does not start the mode.
    const Case cases[] = {
        {"branches off", false, "*", "DOCS", false},
        {"a chosen branch", true, "12", "DOCS", false},
        {"all branches", true, "*", "DOCS", true},
        {"an unknown table counts as branch-dependent", true, "*", "", true},
        {"a common table, any case", true, "*", "spr_branch", false},
        {"no branch chosen", true, "", "DOCS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBranchData::Install(c.Enabled);
        SetCurrentBranchCode(c.Current);
        EXPECT_EQ(IsAllBranchesMode(c.Table), c.AllBranches);
    }
    // The form's table decides: a form over a common table stays writable.
    TBranchData::Install(true);
    SetCurrentBranchCode("*");
    // No rights are recorded in this test, so each item is open and the read-only answer below
    // comes from the mode alone. FORM_A leads to the common table CA_PERIOD, other forms to DOCS.
    SetFormTableResolver([](const QString& form) { return form == "FORM_A" ? QString("CA_PERIOD") : QString("DOCS"); });
    TCustMenuItems root;
    BuildMenu(root, Sub, Leaf);
    EXPECT_EQ(GetTableFormAccess("FORM_A", nullptr, &root), tfaFull);
    EXPECT_EQ(GetTableFormAccess("FORM_B", nullptr, &root), tfaReadOnly);
}

TEST_F(AccessTest, UnreadableBranchTableRefusesTheForm)
{
    // No table catalogue with "CFG_BRANCHACCS": the form is refused, not
    // opened as if no item knew it, and the error is shown.
    TBranchData::Reset();
    // Together with the reset this makes the access check build a new branch instance with no
    // table description to read from, which fails.
    FreeGlobalTblMan();
    QStringList shown;
    TMessageBoxPresenterScope boxes([&shown](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    });
    TCustMenuItems root;
    BuildMenu(root, Sub, Leaf);
    // With a working branch switch this alias would give tfaNoItem, so the refusal comes from the
    // failure.
    EXPECT_EQ(GetTableFormAccess("NOWHERE", nullptr, &root), tfaRefused);
    EXPECT_EQ(shown.size(), 1);
}

// The answers are 0 when no item runs the procedure, 2 when it is allowed and 6 when it is
// refused. Only level 2, on the item or on a parent, refuses.
TEST_F(AccessTest, SystemProcedureAccessCases)
{
    struct Case {
        const char* Name;
        int Number;
        std::map<QString, TRight> Rights;
        int Result;
    };
    // With PSUB at 1 and P9 at 0 the answer is still 2, because a procedure has no read-only form.
    // Number 3 is in no item, so the right on P7 does not matter there.
    const Case cases[] = {
        {"no item runs it", 3, {{"P7", {0}}}, 0},
        {"allowed", 7, {{"P7", {0}}}, 2},
        {"read only does not narrow", 7, {{"P7", {1}}}, 2},
        {"refused", 7, {{"P7", {2}}}, 6},
        {"in a submenu, allowed", 9, {{"PSUB", {1}}, {"P9", {0}}}, 2},
        {"in a refused submenu", 9, {{"PSUB", {2}}, {"P9", {0}}}, 6},
        {"refused inside a submenu", 9, {{"PSUB", {0}}, {"P9", {2}}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreeAdmUser();
        AdmUser().Current.GUID = AccessMe;
        Rights(c.Rights);
        TCustMenuItems root;
        BuildMenu(root, Sub, Leaf);
        EXPECT_EQ(GetSystemProcedureAccess(c.Number, &root), c.Result);
    }
}

TEST_F(AccessTest, RefusalIsShownOnlyForRefusedCodes)
{
    // Keeps whole requests and not just their texts, because the icon flag is checked as well.
    std::vector<TMessageBoxRequest> shown;
    TMessageBoxPresenterScope boxes([&shown](const TMessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    for (int code : {0, 2, 3, 4, 5})
        EXPECT_EQ(ShowTableFormRefused(code, "Счета"), 0) << code;
    EXPECT_TRUE(shown.empty());
    // The result 1 tells the caller that the refusal was shown; the codes above return 0 and show
    // nothing.
    EXPECT_EQ(ShowTableFormRefused(6, "Счета"), 1);
    EXPECT_EQ(ShowTableFormRefused(7, "Счета"), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Вам не разрешено работать с табличной формой\n\"Счета\"");
    // Masked, so that other flags such as the buttons do not affect the check.
    EXPECT_EQ(shown[0].flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
}
