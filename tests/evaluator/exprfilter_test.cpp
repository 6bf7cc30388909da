// The expression filter: a logical formula decides, anything else stops the
// filtering with the table's error and leaves the answer as it was.
#include "EvalTestUtils.h"
#include "dataset/XTableError.h"
#include "evaluator/ExprFilter.h"

namespace {

TEST(ExprFilter, AcceptsByLogicalResult)
{
    TEvalGlobals globals;
    const struct {
        const char* formula;
        bool accepted;
        const char* error;
    } cases[] = {
        {"1 = 1", true, nullptr},
        {"1 > 2", false, nullptr},
        {"2 + 3", true, "Таблица:  КЛИЕНТЫ\nНеправильное описание таблицы или табличной формы!\n"
                        "Неверный тип выражения:\n'2 + 3'"},
        {"1 +", true, "Таблица:  КЛИЕНТЫ\nОшибка вычисления формулы:\n'1 +'\n"},
    };
    for (const auto& c : cases) {
        TExprFilter filter(new TEvaluate(QString::fromUtf8(c.formula), 0, false));
        filter.TableName = "КЛИЕНТЫ";
        bool accept = true;
        // accept starts true, so "1 > 2" shows that a false result is really written, while for "1
        // = 1" the start value already equals the expected one.
        if (!c.error) {
            filter.FilterRecord(nullptr, accept);
            EXPECT_EQ(accept, c.accepted) << c.formula;
            continue;
        }
        try {
            filter.FilterRecord(nullptr, accept);
            ADD_FAILURE() << c.formula;
        } catch (const EXTableError& e) {
            // Compared by its beginning: for "1 +" more text may follow the line break that ends
            // the expected part.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.error))) << e.Message().toStdString();
        }
        EXPECT_TRUE(accept);
    }
    // A filter built without an evaluator leaves the answer alone. accept starts false here, so
    // code that set it to true by default would be caught.
    TExprFilter none(nullptr);
    bool accept = false;
    none.FilterRecord(nullptr, accept);
    EXPECT_FALSE(accept);
}

} // namespace
