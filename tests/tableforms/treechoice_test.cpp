// The tree a form opens on: the one marked default for the normal mode,
// else the one the operator used last, kept in the configuration database.
#include "../database/ConfigDBFixture.h"

#include "configbase/TfInfoBase.h"
#include "tableforms/TreeSelection.h"

namespace {

class TreeChoice_ : public ConfigDBTest {
protected:
    // A form with two trees; the first marked default when asked.
    static void Describe(TTfInfoBase& info, bool firstMarked)
    {
        info.Alias = QStringLiteral("SPR_GOODS_TREES");
        for (const char* name : {"Группы", "Виды"}) {
            TTreeInfoItem* tree = info.Trees.Add();
            tree->TreeName = QString::fromUtf8(name);
            tree->Mode = 1;
        }
        info.Trees.GetItem(0)->SetDefaultNormal(firstMarked);
    }
    QString Opened(bool firstMarked)
    {
        TTfInfoBase info;
        Describe(info, firstMarked);
        ChooseNormalTree(info);
        return info.GetCurrentTree() ? info.GetCurrentTree()->TreeName : QString();
    }
};

TEST_F(TreeChoice_, TheTreeRememberedOpensUnlessTheDefaultIsMarked)
{
    OpenOrFail();
    EXPECT_EQ(Opened(false), "Группы") << "nothing remembered: the first tree that is on";
    TTfInfoBase used;
    Describe(used, false);
    used.SetCurrentTree(used.Trees.GetItem(1));
    SaveTreeChoice(used);
    EXPECT_EQ(Opened(false), "Виды") << "the tree used last";
    EXPECT_EQ(Opened(true), "Группы") << "a tree marked default wins";

    TTfInfoBase off;
    Describe(off, false);
    off.Trees.GetItem(1)->Off = true;
    ChooseNormalTree(off);
    EXPECT_EQ(off.GetCurrentTree(), off.Trees.GetItem(0)) << "a remembered tree switched off is not taken";
}

}  // namespace
