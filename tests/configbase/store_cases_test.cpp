// The table of cases every store passes, run over the DAT store.
#include "DatTestUtil.h"
#include "StoreCases.h"

class DatStoreCases : public DatFixture, public ::testing::WithParamInterface<TStoreCase> {};

TEST_P(DatStoreCases, Case)
{
    TStoreContext ctx;
    ctx.NewStore = [] { return std::make_unique<TConfigBaseFile>(); };
    ctx.BaseName = [this](const QString& name) { return Path(name + QStringLiteral(".dat")); };
    GetParam().Run(ctx);
}

INSTANTIATE_TEST_SUITE_P(Table, DatStoreCases, ::testing::ValuesIn(StoreCases()),
                         [](const auto& info) { return std::string(info.param.Name); });
