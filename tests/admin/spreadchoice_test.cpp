// The offer to give changed per-operator parameters to other operators,
// without the window: the operators of the users tables and the changed
// declarations.
#include "UsersFixture.h"

#include "admin/SpreadChoice.h"
#include "database/ConfigDB.h"

namespace {

// Sets up the tables so that one login is the operator at work, one is TALVEK and two are left to
// choose from. Each test then builds its own TSelDescUsersModel over pointers to Font and Cache,
// so these members must outlive the model.
class SpreadChoiceTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        MakeTables(false, false);
        // Petr goes in before olga, yet the test expects olga first, so a model that merely kept
        // the insertion order would fail.
        for (const char* login : {"Ivan", "petr", "TALVEK", "olga"})
            Fb->Exec(QStringLiteral("insert into CFG_USERACCS values ('%1', null, '2030-01-01', 'ФИО %1', '', '', 2)")
                         .arg(QLatin1String(login)));
        AdmUser().Current.Login = "Ivan";
    }
    TDescript Font{"kfg_font", "Шрифт", cfgText, true, ""};
    TDescript Cache{"TMP_rows", "Строки", cfgInteger, true, "0"};
};

} // namespace

TEST_F(SpreadChoiceTest, OtherOperatorsAndChangedParametersAllChecked)
{
    // Font is passed first but expected second: the list is ordered by the shown text, where
    // "Кэширование: Строки" comes before "Шрифт".
    const std::vector<TDescript*> changed{&Font, &Cache};
    TSelDescUsersModel model(changed);
    model.FormShow();
    QStringList logins;
    for (const auto& line : model.Users)
        logins << line.Text;
    EXPECT_EQ(logins, (QStringList{"olga", "petr"})) << "neither the logged-on operator nor TALVEK";
    ASSERT_EQ(model.Descs.size(), 2u);
    EXPECT_EQ(model.Descs[0].Text2, "Кэширование: Строки");
    EXPECT_EQ(model.Descs[1].Text2, "Шрифт");
    EXPECT_EQ(model.CountText(true), "Выбрано 2 из 2");
    EXPECT_TRUE(model.OkEnabled);
    EXPECT_TRUE(AdmUser().Users.empty()) << "the user list is not kept";

    struct Case {
        const char* Name;
        bool Users;
        int Line;  // -1: all
        bool Checked;
        bool Ok;
        QString Count;
    };
    // The rows act on one model and build on each other, so their order matters. Parameters go 2,
    // 1, 0, 1 checked, then operators go 2, 0, 1. OK drops to false as soon as either list has
    // nothing checked.
    const Case cases[] = {
        {"one parameter off", false, 0, false, true, "Выбрано 1 из 2"},
        {"every parameter off", false, -1, false, false, "Выбрано 0 из 2"},
        {"one parameter on again", false, 1, true, true, "Выбрано 1 из 2"},
        {"every operator off", true, -1, false, false, "Выбрано 0 из 2"},
        {"one operator on", true, 1, true, true, "Выбрано 1 из 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Line < 0)
            model.SetAll(c.Users, c.Checked);
        else
            model.SetChecked(c.Users, c.Line, c.Checked);
        EXPECT_EQ(model.OkEnabled, c.Ok);
        EXPECT_EQ(model.CountText(c.Users), c.Count);
    }
    EXPECT_EQ(model.CheckedLogins(), QStringList{"petr"});
    EXPECT_EQ(model.CheckedDesignations(), QStringList{"kfg_font"});
}

TEST_F(SpreadChoiceTest, NoOtherOperatorsNoOk)
{
    // One parameter is still on offer here, so it is the empty operator list alone that keeps OK
    // disabled.
    Fb->Exec("delete from CFG_USERACCS where LOGIN <> 'Ivan'");
    const std::vector<TDescript*> changed{&Font};
    TSelDescUsersModel model(changed);
    model.FormShow();
    EXPECT_TRUE(model.Users.empty());
    EXPECT_FALSE(model.OkEnabled);
}
