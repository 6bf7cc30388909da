// Display names of field types and subtypes.
#include "tableforms/FieldTypeNames.h"
#include "tables/TblFieldTypes.h"

#include <gtest/gtest.h>

namespace {

// The tests hold the display names of field types and subtypes against fixed code and text pairs,
// then check the tables behind them. A code without a row gives an empty text, while type 255 has
// a name of its own.
TEST(FieldTypeNames, Types)
{
    const std::pair<int, QString> cases[] = {
        {0, "Числовой"}, {1, "Символьный"}, {2, "Дата"}, {3, "Логический"}, {4, "Специальный"},
        {255, "????"},   {5, ""},           {-1, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetFieldTypeName(code), name) << code;
}

TEST(FieldTypeNames, Subtypes)
{
    // The name for 66 holds the no-break space 0xA0, so the same words with a plain space would
    // not match. 97, 3 and -5 have no row.
    const std::pair<int, QString> cases[] = {
        {0, "По умолчанию"},      {1, "Целый 0-255"},        {17, "АвтоинкрементID"},
        {36, "Постоянной длины UNICODE"},                   {65, "Дата"},
        {66, QString("Короткая") + QChar(0xA0) + "дата"},    {129, "Один бит"},
        {134, "Образ"},           {136, "GUID"},              {97, ""},
        {3, ""},                  {-5, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetFieldSubtypeName(code), name) << code;
    // Every row of the four tables, nothing else.
    EXPECT_EQ(FieldSubtypeNames().size(), 11u + 4u + 2u + 8u);
    EXPECT_EQ(GetFieldSubtypeName(14), "Денежная сумма");
}

TEST(FieldTypeNames, LaterRowReplacesAnEarlierOne)
{
    // The {0, nullptr} row ends a table, so code 3 after it is not added. Code 2 is in both
    // tables, and the one added last wins.
    const TCodeText first[] = {{1, "один"}, {2, "два"}, {0, nullptr}};
    const TCodeText second[] = {{2, "ДВА"}, {0, nullptr}, {3, "после конца"}};
    TFieldSubtypeNames names;
    AddFieldSubtypeNames(names, first);
    AddFieldSubtypeNames(names, second);
    EXPECT_EQ(names, (TFieldSubtypeNames{{1, "один"}, {2, "ДВА"}}));
}

TEST(FieldTypeNames, SubtypeTablesByType)
{
    // The table itself is compared, not its rows; type 3 has no subtypes and gives null.
    EXPECT_EQ(FieldSubtypeTable(0), NumericSubtypes);
    EXPECT_EQ(FieldSubtypeTable(1), CharSubtypes);
    EXPECT_EQ(FieldSubtypeTable(2), DateSubtypes);
    EXPECT_EQ(FieldSubtypeTable(3), nullptr);
    EXPECT_EQ(FieldSubtypeTable(4), SpecialSubtypes);
}

} // namespace
