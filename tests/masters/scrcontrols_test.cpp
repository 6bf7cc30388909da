// The control descriptions of a screen form: the common part (anchors and
// font), the kinds' copies and their equality.
#include "ScrFormTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Exercises the control classes on their own, without a form stream. The first tests hand single
// properties to GetCtlCommon and look at the fields, or at the list AddCtlCommon builds from them.
// The later ones copy controls with Assign and compare them with the equality operators, which
// weigh chosen fields rather than whole objects. Each test builds its own controls, so their order
// does not matter.
TEST(CtlCommon, OnlyKindsWithAFontHaveOne)
{
    EXPECT_TRUE(TScrEdit().HasFont());
    EXPECT_TRUE(TScrPage().HasFont());
    EXPECT_TRUE(TScrGrid().HasFont());
    EXPECT_FALSE(TScrTabSheet().HasFont());
    EXPECT_FALSE(TScrShape().HasFont());
    EXPECT_FALSE(TScrImage().HasFont());
    EXPECT_EQ(TScrRadioGroup().Columns, 1);
    EXPECT_EQ(TScrEdit().TabOrder, 0);
    EXPECT_FALSE(TScrButton().Glyph.has_value());
}

TEST(CtlCommon, KindsWithoutFontAcceptAndIgnoreTheFontProperty)
{
    const TPropValue font(ScrProp::Font, QStringLiteral("0;12;1;0;0;0;204;;;;;Arial"));
    TScrTabSheet tab;
    TScrShape shape;
    TScrImage image;
    for (CtlCommon* c : std::initializer_list<CtlCommon*>{&tab, &shape, &image}) {
        EXPECT_TRUE(c->GetCtlCommon(font, "test"));
        EXPECT_FALSE(c->HasFont());
        TScrPropList props;
        c->AddCtlCommon(props);
        // One entry, although a font was handed in just before: a kind without a font writes its
        // anchors alone.
        ASSERT_EQ(props.size(), 1u);
        EXPECT_EQ(props[0].Code, ScrProp::Anchors);
    }
    TScrEdit edit;
    EXPECT_TRUE(edit.GetCtlCommon(font, "test"));
    // The second field of the text is the size and the last one the name, hence 12 and Arial.
    EXPECT_EQ(edit.Font->Size, 12);
    EXPECT_EQ(edit.Font->Name, QStringLiteral("Arial"));
    // False marks a property outside the common part. True says only that the code was recognised,
    // not that a value was stored, as the kinds without a font show.
    EXPECT_FALSE(edit.GetCtlCommon(TPropValue(ScrProp::Text, QStringLiteral("x")), "test"));
}

TEST(CtlCommon, FontTextThatDoesNotReadLeavesTheFontAndALine)
{
    TScrLabel label;
    label.Font->Name = QStringLiteral("Tahoma");
    // Taken by value after the name is set, so a reset to the default font would show as well as a
    // partly read one.
    const TFormFont before = *label.Font;
    testing::internal::CaptureStderr();
    // Only the first field is bad; 12 and Arial would read. The text is taken whole or not at all,
    // and the result is still true because the property itself is known.
    EXPECT_TRUE(label.GetCtlCommon(TPropValue(ScrProp::Font, QStringLiteral("red;12;1;0;0;0;204;;;;;Arial")),
                                   "TScrInfo::AddLabel"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(*label.Font, before);
    EXPECT_EQ(err, "CtlCommon::GetCtlCommon: error - TScrInfo::AddLabel\n");
    // An empty text changes nothing, without a line.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(label.GetCtlCommon(TPropValue(ScrProp::Font, QString()), "x"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(*label.Font, before);
}

TEST(CtlCommon, AnchorsSurviveReadCopyAndWrite)
{
    // The starting values 7 and 3 differ from both 15 and 0, so a skipped read or a skipped copy
    // shows. 0 must travel as a value, not as "nothing set".
    for (int anchors : {15, 0}) {
        TScrEdit read;
        read.Anchors = 7;
        EXPECT_TRUE(read.GetCtlCommon(TPropValue(ScrProp::Anchors, anchors), "test"));
        TScrEdit copy;
        copy.Anchors = 3;
        copy.Assign(read);
        TScrPropList props;
        copy.AddCtlCommon(props);
        ASSERT_EQ(props.size(), 2u);
        EXPECT_EQ(props[0].Code, ScrProp::Anchors);
        EXPECT_EQ(VarToInteger(props[0].Value), anchors);
        EXPECT_EQ(props[1].Code, ScrProp::Font);
        EXPECT_EQ(VarToString(props[1].Value), FontToText(*read.Font));
    }
    // An anchors value that is no integer is the reader's error.
    TScrEdit edit;
    EXPECT_THROW(edit.GetCtlCommon(TPropValue(ScrProp::Anchors, QStringLiteral("left")), "test"), Exception);
}

TEST(ScrControls, AssignCopiesTheKindAndItsOwnParts)
{
    // On the heap so that it can be destroyed before the checks: the copy must not lean on the
    // source's font or image.
    auto source = std::make_unique<TScrButton>();
    source->Name = QStringLiteral("B");
    source->Glyph = QByteArray("abcd");
    source->Font->Name = QStringLiteral("Courier");
    source->Anchors = 9;
    TScrButton target;
    target.Assign(*source);
    source.reset();
    EXPECT_EQ(target.Name, QStringLiteral("B"));
    EXPECT_EQ(target.Glyph, QByteArray("abcd"));
    EXPECT_EQ(target.Font->Name, QStringLiteral("Courier"));
    EXPECT_EQ(target.Anchors, 9);

    // Another kind changes nothing.
    TScrEdit edit;
    edit.Name = QStringLiteral("E");
    target.Assign(edit);
    EXPECT_EQ(target.Name, QStringLiteral("B"));

    TScrPage page;
    page.TabSheets.Add()->Caption = QStringLiteral("Один");
    page.TabSheets.Add()->Caption = QStringLiteral("Два");
    TScrPage pageCopy;
    pageCopy.Assign(page);
    // Changed after the copy; the copy still says "Один", so the sheets are duplicated, not
    // shared.
    page.TabSheets[0]->Caption = QStringLiteral("Изменён");
    ASSERT_EQ(pageCopy.TabSheets.Count(), 2);
    EXPECT_EQ(pageCopy.TabSheets[0]->Caption, QStringLiteral("Один"));
    EXPECT_THROW(pageCopy.TabSheets.GetItem(2), EListError);
}

TEST(ScrControls, EqualityOverTheShownFields)
{
    TScrEdit e1, e2;
    e1.Name = e2.Name = QStringLiteral("E");
    e2.Anchors = 15;
    e2.Font->Name = QStringLiteral("Other");
    EXPECT_TRUE(e1 == e2);  // font and anchors do not count for an edit
    e2.TabOrder = 1;
    EXPECT_TRUE(e1 != e2);

    TScrLabel l1, l2;
    l2.Anchors = 15;
    EXPECT_TRUE(l1 == l2);
    l2.Font->Name = QStringLiteral("arial");
    l1.Font->Name = QStringLiteral("Arial");
    EXPECT_FALSE(l1 == l2);  // the label's font counts, case of the name included
    // With the names equal again, the charset is the only difference left.
    l2.Font->Name = QStringLiteral("Arial");
    l2.Font->Charset = 0;
    EXPECT_FALSE(l1 == l2);

    // Images: none and none equal, one and none not, equal sums equal.
    TScrButton b1, b2;
    EXPECT_TRUE(b1 == b2);
    // An empty array still fills the optional, so "empty image" and "no image" are different
    // states here.
    b1.Glyph = QByteArray();
    EXPECT_FALSE(b1 == b2);
    // Both contents add up to 3 (1 + 2 and 2 + 1), so unlike bytes compare equal; 2 + 2 = 4
    // further down does not.
    b1.Glyph = QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    b2.Glyph = QByteArray("\x02\x00\x00\x00\x01\x00\x00\x00", 8);
    EXPECT_TRUE(b1 == b2);
    b2.Glyph = QByteArray("\x02\x00\x00\x00\x02\x00\x00\x00", 8);
    EXPECT_FALSE(b1 == b2);

    TScrPage p1, p2;
    p1.TabSheets.Add()->Caption = QStringLiteral("Общие");
    p2.TabSheets.Add()->Caption = QStringLiteral("общие");
    EXPECT_FALSE(p1 == p2);

    TScrGrid g1, g2;
    g1.KeyFields = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    g2.KeyFields = QStringList{QStringLiteral("A\nB")};
    EXPECT_TRUE(g1 == g2);  // the lists compare as their joined text
}

TEST(ScrControls, CollectionsCompareInOrder)
{
    TScrEdits a, b;
    a.Add()->Name = QStringLiteral("X");
    a.Add()->Name = QStringLiteral("Y");
    b.Add()->Name = QStringLiteral("Y");
    b.Add()->Name = QStringLiteral("X");
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    b.Exchange(0, 1);
    EXPECT_TRUE(a == b);
    // A blank element is enough: three entries against two.
    b.Add();
    EXPECT_FALSE(a == b);
}

} // namespace
