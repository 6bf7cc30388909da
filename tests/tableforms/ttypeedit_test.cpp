// The table-type editor's working copy: the identifier and designation
// checks, the buttons' fields stored and read back, and the save.
#include "TTypeManFixture.h"

#include "tableforms/TTypeEdit.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh catalogue holding one file of priority 50, with type X already
// loaded into info. The tests build their models over man and info, so a save can be checked both
// in the catalogue and in the file.
class TTypeEdit : public TTypeManTest {
protected:
    void SetUp() override
    {
        TTypeManTest::SetUp();
        // X has its buttons at indexes 0 and 1, so an added one gets index 2. Y exists only to be
        // the designation that is already taken.
        main = MakeTypes("d/main.dat", 50, {{"X", "Яблоко", {"SEND", "COPY"}}, {"Y", "Арбуз", {}}});
        man.AddDatFile(main, 50);
        man.LoadTTypeInfo("X", info);
    }
    TTTypeMan man;
    TTTypeInfo info;
    QString main;
};

TEST_F(TTypeEdit, IdentifiersAreTrimmedUpperCasedAndUnique)
{
    TTTypeEditModel model(man, info, false);
    ASSERT_EQ(model.Current, 0);
    const struct {
        const char* typed;
        bool ok;
        const char* stored;
        const char* message;
    } cases[] = {
        {" send2 ", true, "SEND2", ""},
        {"copy", false, "", "Идентификатор кнопки уже используется"},
        {"Copy ", false, "", "Идентификатор кнопки уже используется"},
        {" \t", false, "", "Не задан идентификатор кнопки"},
        {"send", true, "SEND", ""},  // its own identifier again
    };
    // One model runs through all the cases, so they depend on each other: the first turns SEND
    // into SEND2, and the last may take SEND back because the only other button is COPY.
    for (const auto& c : cases) {
        // Starting from the button's own fields leaves the identifier as the one thing that can
        // cause a refusal.
        TTTypeButtonFields f = model.FieldsOf(0);
        f.Id = c.typed;
        const TTTypeEditCheck check = model.StoreCurrent(f);
        EXPECT_EQ(check.Ok, c.ok) << c.typed;
        EXPECT_EQ(check.Message, c.message) << c.typed;
        if (c.ok) {
            EXPECT_EQ(model.Button(0)->ButtonId, c.stored) << c.typed;
        } else {
            EXPECT_EQ(check.Page, TTTypeEditPage::Tools);
            EXPECT_EQ(check.Field, TTTypeEditField::ToolId);
        }
    }
}

TEST_F(TTypeEdit, EmptyIdentifierKeepsTheUserOnTheButton)
{
    TTTypeEditModel model(man, info, false);
    TTTypeEditCheck check;
    TTTypeButtonFields none;
    // With null there are no fields to store first, so the button is added at once, still without
    // an identifier.
    ASSERT_EQ(model.AddButton(nullptr, check), 2);
    EXPECT_EQ(model.Button(2)->Origin, 2);
    EXPECT_EQ(model.Button(2)->GlyphCount, 1);
    // Adding, moving and saving all stop at the new button without identifier.
    EXPECT_EQ(model.AddButton(&none, check), -1);
    EXPECT_EQ(check.Message, "Не задан идентификатор кнопки");
    // Two buttons of X and one added: the refused second call appended nothing.
    EXPECT_EQ(model.ButtonCount(), 3);
    EXPECT_FALSE(model.MoveCurrent(-1, &none, check));
    EXPECT_EQ(model.Current, 2);
    // The designation is valid here. The refusal comes from the button fields, which the save has
    // to check as well.
    check = model.Save("X", "Яблоко", "", "", &none);
    EXPECT_EQ(check.Message, "Не задан идентификатор кнопки");
    EXPECT_FALSE(model.Saved);

    TTTypeButtonFields named;
    named.Id = "new";
    // The fields are stored into button 2 before the move, then NEW changes places with COPY and
    // Current follows it from 2 to 1.
    EXPECT_TRUE(model.MoveCurrent(-1, &named, check));
    EXPECT_EQ(model.Current, 1);
    EXPECT_EQ(model.Button(1)->ButtonId, "NEW");
    // Removing NEW from index 1 lets COPY slide down from 2, so the returned index is again 1.
    EXPECT_EQ(model.DeleteCurrent(), 1);
    EXPECT_EQ(model.Button(1)->ButtonId, "COPY");
}

TEST_F(TTypeEdit, ProceduresReadBackAsStored)
{
    // An alias is stored without its bracketed description. A text gets \r\n after each line and
    // one more \n at the end, so Msg(1) becomes Msg(1)\r\n\n and reads back as kind 2 although it
    // has one line. An alias left empty stores nothing and therefore reads back as kind 0.
    const struct {
        const char* name;
        int kind;
        const char* alias;
        const char* text;
        const char* stored;
        int readKind;
    } cases[] = {
        {"none", 0, "", "", "", 0},
        {"alias", 1, "BP.SEND - [Отправка]", "", "BP.SEND", 1},
        {"alias of an unknown procedure", 1, "BP.SEND - [???]", "", "BP.SEND", 1},
        {"alias never picked", 1, "", "", "", 0},
        {"text on one line", 2, "", "Msg(1)", "Msg(1)\r\n\n", 2},
        {"text of two lines", 2, "", "a = 1\nMsg(a)", "a = 1\r\nMsg(a)\r\n\n", 2},
    };
    for (const auto& c : cases) {
        TTTypeEditModel model(man, info, false);
        TTTypeButtonFields f = model.FieldsOf(0);
        f.ProcKind = c.kind;
        f.AliasText = c.alias;
        f.ProcText = c.text;
        ASSERT_TRUE(model.StoreCurrent(f).Ok) << c.name;
        EXPECT_EQ(model.Button(0)->Action, c.stored) << c.name;
        // Shown again and stored again, nothing grows.
        TTTypeButtonFields again = model.FieldsOf(0);
        EXPECT_EQ(again.ProcKind, c.readKind) << c.name;
        // The description is put on again so that the second store has to cut it off once more.
        if (again.ProcKind == 1)
            again.AliasText += " - [Отправка]";
        ASSERT_TRUE(model.StoreCurrent(again).Ok) << c.name;
        EXPECT_EQ(model.Button(0)->Action, c.stored) << c.name;
    }
}

TEST_F(TTypeEdit, HotKeyAndPictureKeptAsGiven)
{
    TTTypeEditModel model(man, info, false);
    TTTypeButtonFields f = model.FieldsOf(0);
    f.LocalMenu = false;
    f.HotKey = 0x78;  // F9, kept while the menu item is off
    f.Glyph = QByteArray("BMdata");
    // A count of zero is stored as 1.
    f.NumGlyphs = 0;
    ASSERT_TRUE(model.StoreCurrent(f).Ok);
    EXPECT_EQ(model.Button(0)->HotKey, 0x78);
    EXPECT_EQ(model.Button(0)->GlyphCount, 1);
    // No picture given: the stored one stays.
    f.Glyph.clear();
    // Empty picture data means no change, so storing it cannot be used to remove a picture.
    ASSERT_TRUE(model.StoreCurrent(f).Ok);
    EXPECT_EQ(model.Button(0)->Glyph, QByteArray("BMdata"));
}

TEST_F(TTypeEdit, DesignationChecksAndSave)
{
    // Blank names, a backslash and a control character all get the message for a missing name.
    // Only a name in use is marked as information, and y collides with Y because letter case is
    // ignored. The literal is split after \x01 because the B would otherwise be read as another
    // hex digit.
    const struct {
        const char* name;
        bool ok;
        const char* message;
        bool information;
    } cases[] = {
        {"  ", false, "Не задано имя типа таблиц", false},
        {"A\\B", false, "Не задано имя типа таблиц", false},
        {"A\x01" "B", false, "Не задано имя типа таблиц", false},
        {"y", false, "Имя 'y' уже используется.\nВведите другое имя!", true},
        {" x2 ", true, "", false},
    };
    // The refused names come first, since the last case really renames X in the file.
    for (const auto& c : cases) {
        TTTypeEditModel model(man, info, false);
        const TTTypeEditCheck check = model.Save(c.name, "Яблоко сорт", "mod", "func", nullptr);
        EXPECT_EQ(check.Ok, c.ok) << c.name;
        EXPECT_EQ(check.Message, c.message) << c.name;
        EXPECT_EQ(check.Information, c.information) << c.name;
        EXPECT_EQ(model.Saved, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(check.Page, TTTypeEditPage::General);
            EXPECT_EQ(check.Field, TTTypeEditField::Name);
        }
    }
    // The rename left no entry under the old designation.
    EXPECT_EQ(Stored(main), QStringList({"Y", "x2"}));
    // Looking up X2 finds the stored x2, and the texts show that the save passed on its arguments
    // and not the old values.
    TTTypeInfo saved;
    man.LoadTTypeInfo("X2", saved);
    EXPECT_EQ(saved.Description, "Яблоко сорт");
    EXPECT_EQ(saved.TmplModule, "mod");
    EXPECT_EQ(saved.TmplFunc, "func");
    EXPECT_FALSE(saved.ChangedBy.isEmpty());
    // 19 characters is the length of a stamp written as dd.mm.yyyy hh:mm:ss: ten for the date, a
    // space and eight for the time.
    EXPECT_EQ(saved.ChangedAt.size(), 19);
    // Both buttons moved to the new designation, although no button fields were passed to the
    // save.
    EXPECT_EQ(saved.ToolBar.Count(), 2);

    // Its own designation in other case is no conflict.
    TTTypeEditModel again(man, info, false);
    EXPECT_TRUE(again.Save("X2", "Яблоко сорт", "", "", nullptr).Ok);
}

}  // namespace
