// The result fields of a stored query as typed names: binary fields left
// out, numbers only keeping numeric and untyped ones, the description text
// on one line, the group named after the query.
#include "evaluator/EvIds.h"
#include "queries/QueryFieldScope.h"
#include "queries/QueryInfo.h"

#include <gtest/gtest.h>

namespace {

// Flattens a scope to "name:type:description:group" lines. FirstId must come before the loop to
// rewind, and NextId ends it with null. Sorting keeps the tests independent of the scope's order,
// and a null scope gives an empty list.
QStringList Typed(TEvIds* scope)
{
    QStringList names;
    if (!scope)
        return names;
    scope->FirstId();
    while (TEvId* id = scope->NextId())
        names << id->GetName().GetText() + u':' + QString::number(id->GetType()) + u':' + id->GetDescription() +
                     u':' + id->GetGroup().Name;
    names.sort();
    return names;
}

TEST(QueryFieldScope, ResultFieldsAsTypedNames)
{
    TQueryInfo query;
    query.Caption = "Остатки";
    for (auto [name, type, text] : {std::tuple{"SUMMA", 0, "Сумма\r\nитого"}, std::tuple{"NAME", 1, "Имя"},
                                    std::tuple{"PIC", 6, "Рисунок"}, std::tuple{"CNT", 4, "Счёт"},
                                    std::tuple{"ANY", 255, ""}, std::tuple{"DAT", 2, "Дата"}}) {
        TFieldDesc* f = query.Fields.Add();
        f->Name = QString::fromUtf8(name);
        // 255 becomes -1 in an int8_t, the code of an untyped field; the scope shows it as 7.
        // Codes 0 and 4 both come out as 0.
        f->Type = int8_t(type);
        f->Description = QString::fromUtf8(text);
    }
    // The temporary scope lives until the end of the full expression, long enough for Typed to
    // read it.
    const QStringList all = Typed(MakeQueryFieldScope(query, false, 2).get());
    EXPECT_EQ(all, (QStringList{"ANY:7::Остатки", "CNT:0:Счёт:Остатки", "DAT:2:Дата:Остатки", "NAME:1:Имя:Остатки",
                                "SUMMA:0:Сумма итого:Остатки"}))
        << all.join(u'\n').toStdString();
    EXPECT_EQ(Typed(MakeQueryFieldScope(query, true, 2).get()),
              (QStringList{"ANY:7::Остатки", "CNT:0:Счёт:Остатки", "SUMMA:0:Сумма итого:Остатки"}));

    TQueryInfo binary;
    // A lone binary field is left out, and the result is then null and not an empty scope, so
    // callers have to check.
    binary.Fields.Add()->Type = 6;
    EXPECT_EQ(MakeQueryFieldScope(binary, false, 0), nullptr) << "nothing qualifies: no scope";
    EXPECT_EQ(MakeQueryFieldScope(TQueryInfo(), false, 0), nullptr);
}

}  // namespace
