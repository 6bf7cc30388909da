// Kept parameter values of a query used as a reference book: which are
// formulas, what they become, and what stays when a value cannot be had.
#include "queries/QueryInfo.h"
#include "queries/QueryParamFormulas.h"

#include <gtest/gtest.h>

namespace {

TEST(QueryParamFormulas, FormulasAmongKeptValues)
{
    struct TCase {
        int Kind;
        const char* Kept;
        const char* Result;
    };
    const std::vector<TCase> cases = {
        {0, "2+3", "5"},
        {4, "15", "15"},                  // a non-zero integer literal stays
        {3, "15", "15"},
        {3, "0", "0"},                    // evaluated: a number for a logical, stays
        {3, "1=1", "1=1"},                // a leading 1: no formula
        {2, "[03.04.2005]+1", "04.04.2005"},  // no date: a formula
        {2, "05.06.2007", "05.06.2007"},  // a date stays
        {1, "\"A\"+\"B\"", "AB"},
        {1, "1=1", "1=1"},                // a logical for a text: unchanged
        {0, "2+", "2+"},                  // does not compile: unchanged
    };
    TQueryInfo info;
    for (const TCase& c : cases) {
        TQueryParam* p = info.Params.Add();
        p->Type = int8_t(c.Kind);
        p->Value = QString::fromUtf8(c.Kept);
    }
    info.MacroParams.Add()->Value = "\"T\"+\"1\"";
    EvalQueryParams(info, nullptr);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(info.Params.GetItem(int(i))->Value, QString::fromUtf8(cases[i].Result))
            << cases[i].Kind << " " << cases[i].Kept;
    EXPECT_EQ(info.MacroParams.GetItem(0)->Value, "T1");
}

}  // namespace
