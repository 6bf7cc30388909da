// View modes: the component's switch by flags, the reason kept only while
// view-only, and whether a field offers a choice.
#include "../common/RequestTestUtils.h"
#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "platform/Exception.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfViewMode.h"
#include "tables/XTable.h"

#include <gtest/gtest.h>

namespace {

// The toolbar is filled in this order and Hidden reports in the same order, so the expected lists
// below must follow it. OWN belongs to no flag and has to stay visible throughout.
const QStringList AllButtons = {"TO_GX", "DEL_GX", "ID_BOOK", "SETOPL", "VIEW_TEXTDOC", "EDIT_TEXTDOC",
                                "LIST_TEXTDOC", "EMAIL", "TO_GX_B", "DEL_GX_B", "OWN"};

// A form description, its data table and the component that joins them, set up so that
// SetTfComViewMode has something to change in each. The same CODE field exists as a form column
// and as a table field, linked through FormColumn, since the switch has to turn off the lookup in
// both.
struct TViewModeFixture : ::testing::Test {
    TTfInfo info;
    TXTable table;
    // Declared after info and table, because it holds pointers to both and has to be destroyed
    // first.
    TTfCom com;
    TTblField* linked = nullptr;
    TTfColumn* column = nullptr;

    void SetUp() override
    {
        info.Alias = "GOODS";
        info.Caption = "Товары";
        for (const QString& id : AllButtons) {
            TTfToolItem* b = info.ToolBar.Add();
            b->ButtonId = id;
            // Each button starts in the local menu, so a false found later can only come from the
            // switch.
            b->LocalMenu = true;
        }
        column = info.Columns.Add();
        column->FieldName = "CODE";
        column->LookupLink = 2;
        column->LookupEvent = true;
        linked = table.WorkingTblInfo().Fields.Add();
        linked->FieldName = "CODE";
        linked->LookupLink = 3;
        linked->FormColumn = column;
        com.TfInfo = &info;
        com.Table = &table;
    }
    // Lists the hidden buttons in toolbar order and, along the way, checks that a hidden button
    // has also left the local menu.
    QStringList Hidden() const
    {
        QStringList out;
        for (const auto& b : info.ToolBar)
            if (b->Hidden) {
                out << b->ButtonId;
                EXPECT_FALSE(b->LocalMenu) << b->ButtonId.toStdString();
            }
        return out;
    }
};

// Flags of 0 mean view-only, and the state lasts: the second call passes 24 = 8 + 16, which does
// not ask for view-only by itself, yet the caption, the reason and the hidden VIEW_TEXTDOC remain.
TEST_F(TViewModeFixture, FlagsZeroThenTwentyFour)
{
    TBoxRecorder boxes;
    SetTfComViewMode(com, 0, "по правам");
    EXPECT_EQ(info.Caption, "Товары (просмотр)");
    EXPECT_TRUE(table.ReadOnly);
    EXPECT_EQ(com.ViewModeReason, "по правам");
    EXPECT_EQ(linked->LookupLink, 0);
    EXPECT_TRUE(linked->RefSuspended);
    EXPECT_TRUE(column->ReadOnly);
    EXPECT_EQ(column->LookupLink, 0);
    EXPECT_FALSE(column->LookupEvent);
    EXPECT_EQ(Hidden(), QStringList({"VIEW_TEXTDOC"}));

    // The denials: deleting refused with its box, adding too, a new record
    // ends silently.
    ASSERT_TRUE(com.OnMinusRecord && com.OnPlusRecord && com.OnInsRecord && table.OnNewRecord);
    // Starts as Ask, so that Refuse can only have been set by the handler.
    TMRMode res = TMRMode::Ask;
    com.OnMinusRecord(&com, res);
    EXPECT_EQ(res, TMRMode::Refuse);
    com.OnPlusRecord(&com);
    // An assertion that ends the test, because the lines below index both boxes.
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].text, DenyDeleteText);
    EXPECT_EQ(boxes.Boxes[1].text, DenyAddText);
    EXPECT_EQ(boxes.Boxes[1].caption, "Товары (просмотр)");
    // A new record is refused by an exception, as the data set's event has no result to return;
    // EAbort ends the operation without a message.
    EXPECT_THROW(table.OnNewRecord(&table), EAbort);

    // Again with the button flags: the suffix once, the reason stays.
    SetTfComViewMode(com, 24, QString());
    EXPECT_EQ(info.Caption, "Товары (просмотр)");
    EXPECT_EQ(com.ViewModeReason, "по правам");
    EXPECT_EQ(Hidden(), QStringList({"TO_GX", "DEL_GX", "ID_BOOK", "VIEW_TEXTDOC"}));
}

// Each flag from 8 to 256 stands for its own group of buttons. None of these values is 0 or
// contains 4, so the component never becomes view-only here.
TEST_F(TViewModeFixture, EachButtonBitHidesItsButtons)
{
    struct Case {
        int Flags;
        QStringList Hidden;
    };
    const Case cases[] = {
        {8, {"TO_GX", "DEL_GX"}},
        {16, {"ID_BOOK"}},
        {32, {"SETOPL"}},
        {64, {"VIEW_TEXTDOC", "EDIT_TEXTDOC", "LIST_TEXTDOC"}},
        {128, {"EMAIL"}},
        {256, {"TO_GX_B", "DEL_GX_B"}},
        {1 | 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        // The switch hides buttons but does not bring back those hidden by an earlier call, so
        // they are reset by hand before each case.
        for (const auto& b : info.ToolBar)
            b->Hidden = false, b->LocalMenu = true;
        SetTfComViewMode(com, c.Flags, "причина");
        EXPECT_EQ(Hidden(), c.Hidden);
        // Not view-only: no reason kept, the caption as it was.
        EXPECT_EQ(com.ViewModeReason, "");
        EXPECT_EQ(info.Caption, "Товары");
    }
    // Without a description nothing but the denials changes.
    com.TfInfo = nullptr;
    // A marker value: if the call below stored its reason, or cleared the old one, it would show.
    com.ViewModeReason = "старая";
    // Bit 4 asks for view-only, but with no TfInfo the table stays writable.
    SetTfComViewMode(com, 24 | 4, "x");
    EXPECT_EQ(com.ViewModeReason, "старая");
    EXPECT_FALSE(table.ReadOnly);
}

// Bit 4 switches to view-only just as flags of 0 do. The component's own caption replaces the
// description's, so both end up with the same text and suffix.
TEST_F(TViewModeFixture, TheComponentsCaptionWinsAndTakesTheSuffix)
{
    com.SetCaption("Склад");
    SetTfComViewMode(com, 4, QString());
    EXPECT_EQ(com.Caption(), "Склад (просмотр)");
    EXPECT_EQ(info.Caption, "Склад (просмотр)");
    // A reason given later is kept while view-only.
    SetTfComViewMode(com, 8, "закрыт период");
    // Flag 8 alone would drop the reason, as the button test shows. It is kept here because the
    // first call has already made the component view-only.
    EXPECT_EQ(com.ViewModeReason, "закрыт период");
    // The denial's caption: a description caption longer than the text
    // gives way to the catalogue item's, when there is one.
    FreeGlobalTfMan();
    // The catalogue was freed just above, so one left over from another test cannot supply a
    // different caption.
    info.Caption = "Очень длинное название табличной формы товаров";
    EXPECT_EQ(DenialCaption(com, DenyAddText), info.Caption);
    info.Caption = "Товары";
    EXPECT_EQ(DenialCaption(com, DenyAddText), "Товары");
    // The catalogue asked for goes with the test.
    FreeGlobalTfMan();
}

// Checks each ground for offering a choice on its own: a lookup table, a link, a value list, a
// numeric kind with an editor, and a lookup event that something answers.
TEST(TfViewMode, FieldHasChoice)
{
    TXTable table;
    TTfInfo form;
    TTfColumn column;
    // The event is found by its name, so the string must match an entry of TfEventNames exactly;
    // indexOf gives -1 otherwise, which is no valid index into form.Events below.
    const int lookupEvent = TfEventNames().indexOf("вызов справочника");
    struct Case {
        const char* Name;
        std::function<void(TTblField&)> Set;
        bool Choice;
    };
    const Case cases[] = {
        {"text", [](TTblField& f) { f.FieldType = 1; }, false},
        {"kind 3 with a table", [](TTblField& f) { f.FieldType = 1, f.ColumnKind = 3, f.LookupTable = "SPR"; }, true},
        {"kind 3 without", [](TTblField& f) { f.FieldType = 1, f.ColumnKind = 3; }, false},
        {"link 2", [](TTblField& f) { f.FieldType = 1, f.LookupLink = 2; }, true},
        {"link 4", [](TTblField& f) { f.FieldType = 1, f.LookupLink = 4; }, false},
        {"event without handler", [&](TTblField& f) { f.FieldType = 1, f.FormColumn = &column; }, false},
        {"value list", [](TTblField& f) { f.FieldType = 1, f.HasValueList = true, f.ValueList = "1\tА\n2\tБ"; }, true},
        {"date", [](TTblField& f) { f.FieldType = 2; }, false},
        {"integer", [](TTblField& f) { f.FieldType = 0, f.SubType = 0; }, false},
        {"decimal", [](TTblField& f) { f.FieldType = 0, f.SubType = 0, f.Decimals = 2; }, true},
        {"subtype 2", [](TTblField& f) { f.FieldType = 0, f.SubType = 2; }, true},
        {"subtype 10", [](TTblField& f) { f.FieldType = 0, f.SubType = 10; }, true},
        {"subtype 14", [](TTblField& f) { f.FieldType = 0, f.SubType = 14; }, true},
        {"subtype 3", [](TTblField& f) { f.FieldType = 0, f.SubType = 3; }, false},
    };
    // Used only by the case that links FormColumn to this column. The flag alone gives no choice
    // until a handler exists.
    column.LookupEvent = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new field for each case, so that settings of one case do not carry over into the next.
        TTblField field;
        c.Set(field);
        EXPECT_EQ(FieldHasChoice(&field, table, &form), c.Choice);
    }
    EXPECT_FALSE(FieldHasChoice(nullptr, table, &form));
    // The handlers that answer the call: the data set's, the form's procedure.
    TTblField field;
    field.FormColumn = &column;
    table.OnCallLookup = [](TXTable*) {};
    EXPECT_TRUE(FieldHasChoice(&field, table, &form));
    // The data set's handler is removed, so that the next checks depend on the form's procedure
    // alone.
    table.OnCallLookup = nullptr;
    column.LookupEvent = false;
    column.ProcLookupEvent = true;
    // The column asks for the procedure, but the form's event has no text yet, so there is nothing
    // to call.
    EXPECT_FALSE(FieldHasChoice(&field, table, &form));
    form.Events[lookupEvent].Text = "ВЫБОР()";
    EXPECT_TRUE(FieldHasChoice(&field, table, &form));
    // The procedure text lives in the form, so without a form the same field offers no choice.
    EXPECT_FALSE(FieldHasChoice(&field, table, nullptr));
}

} // namespace
