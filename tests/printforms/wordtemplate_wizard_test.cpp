// The print-template chooser hears of a Word template open for editing
// through the open wizards.
#include "printforms/PrintInterpr.h"

#include <gtest/gtest.h>

namespace {
class TWordWizard : public TWizardLogic {
public:
    TWizardInfo GetInfo(bool) override { return TWizardInfo(0, 0, {}, {}, {}, 0, {}, 1); }
};
}  // namespace

TEST(WordTemplateWizard, EditingWhileAKindOneWizardIsOpen)
{
    const TDocumentFacts facts;
    EXPECT_FALSE(facts.WordTemplateEditing());
    {
        TWordWizard open;
        EXPECT_TRUE(facts.WordTemplateEditing());
    }
    EXPECT_FALSE(facts.WordTemplateEditing());
}
