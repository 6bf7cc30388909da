// Open template wizards as others see them: kind and object queries, the
// modified state told once per change, and a save told to the owner.
#include "screenforms/WizardInfo.h"

#include <gtest/gtest.h>

namespace {

// A wizard without a window, whose kind and object are chosen by the test. Each save attempt
// raises the counter, even a failing one, and SaveWorks decides the outcome.
class TTestWizard : public TWizardLogic {
public:
    TTestWizard(quint8 kind, const QString& object) : Info(11000, 12000, "a", object, "c", 5, "d", kind) {}
    // Assigned, not copied: a copy would start the counter again.
    TWizardInfo GetInfo(bool) override
    {
        TWizardInfo info;
        info = Info;
        return info;
    }
    bool DoSave() override
    {
        ++Info.Counter;
        return SaveWorks;
    }
    TWizardInfo Info;
    bool SaveWorks = true;
};

}  // namespace

TEST(WizardInfo, CopyStartsItsOwnCountAssignmentKeepsIt)
{
    TWizardInfo info(1, 2, "t1", "t2", "t3", 4, "t4", 1);
    info.Counter = 3;
    const TWizardInfo copy(info);
    EXPECT_EQ(copy.Counter, 0u);
    EXPECT_EQ(copy.Text4, QStringLiteral("t4"));
    TWizardInfo assigned;
    assigned = info;
    EXPECT_EQ(assigned.Counter, 3u);
    EXPECT_EQ(assigned.Kind, 1);
}

TEST(WizardInfo, QueriesFindOpenWizardsOnly)
{
    EXPECT_EQ(FindWizardOfKind(1), nullptr) << "none open: printing goes on";
    {
        TTestWizard word(1, QStringLiteral("DOC"));
        EXPECT_EQ(FindWizardOfKind(1), &word);
        EXPECT_EQ(FindWizardOfKind(2), nullptr);
        // The window number, the object (second text) and the fourth text are passed together;
        // changing the object or the number alone already finds nothing.
        EXPECT_EQ(FindWizardWindow(11000, QStringLiteral("DOC"), QStringLiteral("d")), &word);
        EXPECT_EQ(FindWizardWindow(11000, QStringLiteral("OTHER"), QStringLiteral("d")), nullptr);
        EXPECT_EQ(FindWizardWindow(11001, QStringLiteral("DOC"), QStringLiteral("d")), nullptr);
    }
    EXPECT_EQ(FindWizardOfKind(1), nullptr) << "a closed wizard leaves the registry";
}

TEST(WizardInfo, ModifiedOnceAndSavedToTheOwner)
{
    QList<QStringList> saved, modified;
    TWizardOwner owner{[&](const QStringList& t) { saved << t; }, [&](const QStringList& t) { modified << t; }};
    // 12000 is the second number in the test wizard's info, and that is how its messages reach
    // this owner. The registry is given the address of a local, so the owner is unregistered
    // before the test ends.
    RegisterWizardOwner(12000, &owner);
    TTestWizard wizard(1, QStringLiteral("DOC"));
    int enabledCalls = 0;
    wizard.OnSaveEnabled = [&](bool on) {
        ++enabledCalls;
        EXPECT_TRUE(on);
    };
    wizard.SetModified(true);
    // The state is already modified, so neither the owner nor OnSaveEnabled hears of it again.
    wizard.SetModified(true);
    EXPECT_EQ(modified.size(), 1);
    EXPECT_EQ(enabledCalls, 1);
    EXPECT_TRUE(wizard.IsModified());

    EXPECT_TRUE(OrderWizardSave(&wizard));
    ASSERT_EQ(saved.size(), 1);
    // The owner gets the four texts and then the counter, which DoSave had already raised from 0
    // to 1.
    EXPECT_EQ(saved[0], (QStringList{"a", "DOC", "c", "d", "1"}));
    wizard.SaveWorks = false;
    EXPECT_FALSE(wizard.Save());
    EXPECT_EQ(saved.size(), 1) << "a failed save tells nobody";
    UnregisterWizardOwner(12000, &owner);
}
