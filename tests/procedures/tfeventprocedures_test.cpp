// A table form's event procedures run through the catalogue: "0" passes, and
// a failure whose error was shown ("ошибка") passes only a tolerant run.
#include "CatalogueTestUtil.h"

#include "common/Service.h"
#include "procedures/BPMan.h"
#include "procedures/TfEventProcedures.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

namespace {

class TfEventProcedures : public CatalogueFixture {
protected:
    TfEventProcedures()
    {
        DoneBPMan();
        InitBPMan();
        RegisterTfEventProcedures();
    }
    ~TfEventProcedures() override
    {
        ReleaseTfEventProcedures();
        DoneBPMan();
    }
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(TfEventProcedures, AShownFailurePassesOnlyATolerantRun)
{
    struct TCase {
        const char* text;
        bool tolerant;
        bool passes;
        int shown;
    } cases[] = {
        {"x = 1\n", false, true, 0},
        {"x = 1\n\ny = 2 +", false, false, 1},
        {"x = 1\n\ny = 2 +", true, true, 1},
        {"", false, true, 0},
    };
    TXTable table;
    for (const TCase& c : cases) {
        boxes.clear();
        const bool passes =
            TService<ITfEventProcedures>::Get().RunTfEventProcedure(QString::fromUtf8(c.text), table, c.tolerant);
        EXPECT_EQ(passes, c.passes) << c.text << " tolerant " << c.tolerant;
        EXPECT_EQ(boxes.size(), c.shown) << c.text;
    }
}

}  // namespace
