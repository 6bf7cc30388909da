// A description deleted while its form is open closes the form's window.
#include "../tableforms/TfManFixture.h"

#include <QWidget>

namespace {

// Loads two descriptions of form A, of which the one from high.dat is in force, and checks that
// deleting it with reload hides its open window, empties its file and lets the next lookup find
// the one from low.dat.
TEST_F(TfManTest, DeletingWithReloadBringsBackTheShadowedDescription)
{
    const QString low = MakeTfDat("low.dat", 45, {{"A", "нижний"}});
    const QString high = MakeTfDat("high.dat", 50, {{"A", "верхний"}});
    man.AddDatFile(low, 45);
    man.AddDatFile(high, 50);
    ASSERT_EQ(man.FindItem("A")->Caption, "верхний");
    QWidget window;
    window.show();
    man.FindItem("A")->OpenWindow = &window;
    man.DeleteTfInfo(man.FindItem("A"), true);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(man.IsLoaded());
    EXPECT_EQ(man.FindItem("A")->Caption, "нижний");
    EXPECT_EQ(PartsOf(high), QStringList());
    EXPECT_EQ(audit, QStringList{"Удалено описание табличной формы A|"});
}

} // namespace
