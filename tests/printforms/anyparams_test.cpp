/*
 * Checks report parameters and their lists: how a value and its type affect each other, what
 * copying a list carries over, and how a free parameter name is found. The foreign classes answer
 * with fixed texts and ignore every setter, so anything of theirs turning up in a copy would be
 * noticed.
 */
#include "printforms/AnyParams.h"

#include <gtest/gtest.h>

namespace {

// A parameter of another kind: copies take nothing from it.
class TOtherParam : public TStringParam {};
class TForeignParam : public TAnyParam {
public:
    QString GetName() const override { return QStringLiteral("X"); }
    void SetName(const QString&) override {}
    QString GetDescription() const override { return QStringLiteral("D"); }
    void SetDescription(const QString&) override {}
    qint16 GetType() const override { return vtText; }
    void SetType(qint16) override {}
    TMValue GetValue() const override { return TMValue(QStringLiteral("v")); }
    QString GetValueText() const override { return QStringLiteral("v"); }
    void SetValue(const TMValue&) override {}
    void SetValueText(const QString&, qint16) override {}
    void Clear() override {}
    bool GetAsk() const override { return false; }
    void SetAsk(bool) override {}
    void Assign(const TAnyParam&) override {}
};

} // namespace

TEST(AnyParams, TypeTexts)
{
    // Types 0 and 8 share one text, and 7 stands for a type without a text of its own.
    const std::pair<qint16, const char*> cases[] = {{0, "Числовой"},   {1, "Символьный"}, {2, "Дата"},
                                                    {3, "Логический"}, {8, "Числовой"},   {7, "Неизвестный"}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(AnyParamTypeText(type), QString::fromUtf8(text)) << type;
}

TEST(AnyParams, ValueTextsAndTypeChanges)
{
    TStringParam p;
    EXPECT_TRUE(p.GetAsk());
    EXPECT_EQ(p.GetType(), vtUnknown);

    p.SetValueText(QStringLiteral("05.03.2024"), vtDate);
    EXPECT_EQ(p.GetValueText(), QStringLiteral("05.03.2024"));
    p.Clear();
    // Clearing drops the value but keeps the type, so the text is that of an empty date.
    EXPECT_EQ(p.GetType(), vtDate);
    EXPECT_EQ(p.GetValueText(), TMValue().SetEmpty(vtDate).GetText());

    p.SetValueText(QStringLiteral("12"), vtNumber);
    EXPECT_DOUBLE_EQ(p.GetValue().AsFloat(), 12.0);
    // A type change empties the value.
    p.SetType(vtText);
    EXPECT_EQ(p.GetValueText(), QString());
    EXPECT_EQ(p.GetType(), vtText);

    EXPECT_THROW(p.SetValueText(QStringLiteral("32.13.2024"), vtDate), std::exception);
}

TEST(AnyParams, CopyMakesNewObjectsInOrder)
{
    TStringParams source;
    for (const char* name : {"A", "B", "C"})
        AddAnyParam(source, QString::fromLatin1(name))->SetValueText(QStringLiteral("1"), vtNumber);
    // Parameters ask by default, so a false flag in the copy can only have come from the source.
    source.GetItem(1)->SetAsk(false);
    TStringParams target;
    AddAnyParam(target, QStringLiteral("OLD"));
    CopyAnyParamList(target, source);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.GetItem(2)->GetName(), QStringLiteral("C"));
    EXPECT_FALSE(target.GetItem(1)->GetAsk());
    // Renaming the copy must not reach the source, which shows that the items are separate
    // objects.
    target.GetItem(0)->SetName(QStringLiteral("Z"));
    EXPECT_EQ(source.GetItem(0)->GetName(), QStringLiteral("A"));

    // Copying a list onto itself must not empty it first and lose the items.
    CopyAnyParamList(source, source);
    EXPECT_EQ(source.Count(), 3);

    // Items of a foreign kind give empty new items.
    class TForeignList : public TAnyParams {
        // The list makes items of its own kind, while the target makes its own.
        std::unique_ptr<TAnyParam> NewItem() const override { return std::make_unique<TForeignParam>(); }
    } foreign;
    foreign.Add(std::make_unique<TForeignParam>());
    CopyAnyParamList(target, foreign);
    ASSERT_EQ(target.Count(), 1);
    // The name is empty, not "X": the item is new and took nothing over.
    EXPECT_EQ(target.GetItem(0)->GetName(), QString());
}

TEST(AnyParams, UniqueNames)
{
    // The number follows the one already used: NEW_PARAM7 gives NEW_PARAM8 even though plain
    // NEW_PARAM is free.
    const struct {
        QStringList Names;
        const char* Expected;
    } cases[] = {
        {{}, "NEW_PARAM"},
        {{"OTHER"}, "NEW_PARAM"},
        {{"NEW_PARAM"}, "NEW_PARAM1"},
        {{"NEW_PARAM", "NEW_PARAM1"}, "NEW_PARAM2"},
        {{"NEW_PARAM7", "A"}, "NEW_PARAM8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeUniqueName(QStringLiteral("NEW_PARAM"), c.Names), QString::fromLatin1(c.Expected))
            << c.Names.join(',').toStdString();
}
