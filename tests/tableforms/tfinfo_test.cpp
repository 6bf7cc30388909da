// Table-form descriptions: every part written and read back equal in the
// stored order, the stored-form rules, the buttons inherited from the
// table type, copies and the smaller questions a description answers.
#include "TfFormFill.h"
#include "TfTestUtil.h"

#include "configbase/FacadeTestUtil.h"
#include "platform/ShortCut.h"

namespace {

// The property numbers of the first collection after the line, in stored order.
QStringList PropertyNumbers(const QStringList& described, const QString& collection)
{
    // Works on lines of the form number:type:bytes, such as "  50:6:00", and keeps their order,
    // since the stored order itself is under test.
    QStringList numbers;
    // The heading is compared with its indentation, so "    COLL __PROP_GROUP" finds a collection
    // at that depth alone, and the first of them.
    const qsizetype at = described.indexOf(collection);
    // The marker tells a collection that is not there from one that is there but empty.
    if (at < 0)
        return {"<none>"};
    // Properties are indented two spaces deeper than their heading: the text before the C of COLL
    // is measured and two are added. The loop ends at the first line that is less indented or does
    // not begin with a digit, so a following collection is not counted in.
    const QString indent = collection.left(collection.indexOf('C')) + "  ";
    for (qsizetype i = at + 1; i < described.size() && described[i].startsWith(indent)
                               && described[i].mid(indent.size()).at(0).isDigit();
         ++i)
        numbers << described[i].trimmed().section(':', 0, 0);
    return numbers;
}

class TfInfoTest : public TfFixture {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // base.
    void SetUp() override { ASSERT_TRUE(base.Create(Path("TFMAN.DAT"), 256)); }
    TConfigBase base;
};

TEST_F(TfInfoTest, EveryPartWrittenAndReadBackEqual)
{
    TTfInfo a;
    FillForm(a);
    // The parent -1 is the root of the base. Writing also ends the form's state as a new one.
    a.WriteParts(base, -1, false);
    EXPECT_FALSE(a.IsNew());

    TTfInfo b;
    ASSERT_TRUE(b.ReadParts(base, -1, false, false, false, "ZAKAZ_TF"));
    // The form read back is written a second time under another part and the two stored forms are
    // compared. A property lost in reading would be absent from the second, without the test
    // having to name it.
    const int copy = base.OpenPart(-1, "COPY", true);
    b.WriteParts(base, copy, false);
    const int first = base.OpenPart(-1, "ZAKAZ_TF", false);
    const int second = base.OpenPart(copy, "ZAKAZ_TF", false);
    const QStringList stored = DescribeBase(base, first);
    EXPECT_EQ(DescribeBase(base, second), stored);
    // The COPY part stays open a little longer, because the third form is read through it.
    base.ClosePart(first);
    base.ClosePart(second);

    // Read again from below another part: the colourings come along too.
    TTfInfo c;
    ASSERT_TRUE(c.ReadParts(base, copy, false, false, false, "ZAKAZ_TF"));
    base.ClosePart(copy);
    ASSERT_NE(c.RowColors[1], nullptr);

    // Keeps the headings of the parts and of their direct children: properties contain a colon,
    // and deeper levels are indented by four spaces or more.
    QStringList parts;
    for (const QString& line : stored)
        if (!line.trimmed().contains(':') && !line.startsWith("    "))
            parts << line;
    EXPECT_EQ(parts, QStringList({"COLL PROPERTY", "PART TREES", "  COLL 1", "  COLL 2", "PART COLUMNS",
                                  "  COLL ID", "  COLL X_CALC1", "  COLL DICT3_NAME", "  COLL MYCALC", "PART CONDS",
                                  "  COLL 1", "  COLL 2", "PART TOTALS", "  COLL 0", "  COLL 1", "PART ORDERS",
                                  "  COLL IX_KOD", "  COLL IX_NAME", "PART TOOLBAR", "  COLL OWN", "  COLL CHANGED",
                                  "PART ROW_COLORS", "  PART Раскраска 0", "  PART Раскраска 1"}));
    // The numbers do not rise steadily, and this order is part of the stored form. It is spelled
    // out so that regrouping the writing code fails here, even though a form would still read back
    // equal.
    const QString tree = "87 50 84 85 86 51 52 53 54 55 56 57 91 58 59 60 61 62 63 64 70 71 69 72 73 74";
    const QString events = "75 121 76 122 77 123 78 124 79 125 80 126 81 127 82 128 83 129 107 130 108 131 109 "
                           "132 152 153";
    EXPECT_EQ(PropertyNumbers(stored, "COLL PROPERTY").join(' '),
              "1 2 3 4 17 18 19 20 21 " + tree + " 5 9 6 10 7 11 8 12 15 16 " + events
                  + " 103 104 105 106 110 111 112 113 114 115 118 119 137 138 139 140 141 142 151 172 173");
    EXPECT_EQ(PropertyNumbers(stored, "    COLL __PROP_GROUP").join(' '), "1 2 3 4 5");

    // The members, one by one where the bytes do not say it.
    for (int i = 0; i < TfEventCount; ++i) {
        EXPECT_EQ(b.Events[i].Text, a.Events[i].Text) << i;
        EXPECT_EQ(b.Events[i].Mode, i % 2) << i;
    }
    EXPECT_EQ(b.Restrict.KeyFields, a.Restrict.KeyFields);
    EXPECT_EQ(b.Restrict.KeyVals, a.Restrict.KeyVals);
    // The counts are worked out while reading, from the fields and values that are filled.
    EXPECT_EQ(b.Restrict.NumKeyFields, 2);
    EXPECT_EQ(b.Restrict.NumKeyVals, 2);
    EXPECT_FALSE(b.Restrict.HideKeyColumns);
    EXPECT_TRUE(b.Restrict.CheckPrefix);
    ASSERT_EQ(b.Conds.Count(), 2);
    EXPECT_EQ(b.Conds.GetItem(0)->LookupForm, "SPR_TF");
    EXPECT_TRUE(b.Conds.GetItem(1)->Flag12);
    ASSERT_EQ(b.Totals.Count(), 2);
    EXPECT_EQ(b.Totals.GetItem(1)->Name, "Итог 1");
    ASSERT_EQ(b.Orders.Count(), 2);
    EXPECT_EQ(b.Orders.GetItem(0)->GetOrderText(), "KOD;NAME DESC");
    EXPECT_TRUE(b.Orders.GetItem(0)->Default);
    // Three trees come back although TREES lists two: the first is kept among the form's own
    // properties.
    ASSERT_EQ(b.Trees.Count(), 3);
    EXPECT_EQ(b.Trees.GetItem(1)->Mode, 2);
    ASSERT_EQ(b.Columns.Count(), 4);
    EXPECT_EQ(b.Columns.GetItem(0)->ImportedLookups.GetItem(0)->OnAbsent, 1);
    EXPECT_EQ(b.ToolBar.GetItem(1)->Hint, "Изменённая");
    // The form fills slots 0 and 1, and the remaining ones must stay null rather than hold empty
    // groups.
    for (int k = 0; k < TfColorSlots; ++k) {
        SCOPED_TRACE(k);
        if (k >= 2) {
            EXPECT_EQ(b.RowColors[k], nullptr);
            continue;
        }
        ASSERT_NE(b.RowColors[k], nullptr);
        EXPECT_EQ(b.RowColors[k]->Name, a.RowColors[k]->Name);
        EXPECT_EQ(b.RowColors[k]->Number, k + 1);
        EXPECT_EQ(b.RowColors[k]->Color, a.RowColors[k]->Color);
        // Reading gives a colouring an item for each of the form's two conditions ahead of its
        // own, which therefore has index 2. The form's conditions it does not use carry coNone.
        ASSERT_EQ(b.RowColors[k]->Count(), 3); // the form's conditions and the colouring's own
        const TCondItem* kod = b.RowColors[k]->GetItem(2);
        EXPECT_EQ(kod->FieldNames, "SUMMA");
        EXPECT_EQ(kod->Operator, coGreater);
        EXPECT_EQ(TValueItem::Text(kod->Values.GetItem(0)->Value), QString::number(k));
        EXPECT_EQ(b.RowColors[k]->GetItem(0)->Operator, coNone);
    }

    // Raw copies of what the table-form master compares.
    TTfInfo raw;
    // The third argument asks for the raw bytes to be kept, both for the form and for the items of
    // its collections.
    ASSERT_TRUE(raw.ReadParts(base, -1, true, false, false, "ZAKAZ_TF"));
    EXPECT_FALSE(raw.RawPart.isEmpty());
    EXPECT_FALSE(raw.Conds.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.Totals.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.Orders.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.Columns.GetItem(0)->RawData.isEmpty());
    // The copies serve the comparison alone; freeing them must reach the nested items as well as
    // the form.
    raw.FreeRawCopies();
    EXPECT_TRUE(raw.RawPart.isEmpty());
    EXPECT_TRUE(raw.Conds.GetItem(0)->RawData.isEmpty());
    EXPECT_TRUE(raw.ToolBar.GetItem(0)->RawData.isEmpty());

    // A part that is not there: false, only the alias changes.
    TTfInfo missing;
    // The caption is set beforehand to show that a failed reading does not clear the form.
    missing.Caption = "как было";
    EXPECT_FALSE(missing.ReadParts(base, -1, false, false, false, "NONE"));
    EXPECT_EQ(missing.Alias, "NONE");
    EXPECT_EQ(missing.Caption, "как было");
    EXPECT_TRUE(missing.IsNew());
}

TEST_F(TfInfoTest, StoredFormRules)
{
    // Each case changes a filled form and then looks at two things: the stored lines, and the form
    // read back from them.
    struct Case {
        const char* name;
        std::function<void(TTfInfo&)> change;
        std::function<void(const QStringList& stored, const TTfInfo& back)> check;
    };
    const Case cases[] = {
        {"no trees: property 50 = 0 and no TREES",
         [](TTfInfo& f) { f.Trees.Clear(); },
         [](const QStringList& stored, const TTfInfo& back) {
             // The absence of trees is written down as a zero, so property 50 is there even when
             // the TREES part is not.
             EXPECT_TRUE(stored.contains("  50:6:00"));
             EXPECT_FALSE(stored.contains("PART TREES"));
             EXPECT_EQ(back.Trees.Count(), 0);
         }},
        {"one tree: in PROPERTY only",
         [](TTfInfo& f) { f.Trees.Delete(2), f.Trees.Delete(1); },
         [](const QStringList& stored, const TTfInfo& back) {
             // The remaining tree is the first one, which lives in PROPERTY, so it survives
             // without the part. The other two were deleted from the end, as deleting index 1
             // first would shift the last one down.
             EXPECT_FALSE(stored.contains("PART TREES"));
             EXPECT_EQ(back.Trees.Count(), 1);
         }},
        {"no colourings: an empty ROW_COLORS",
         [](TTfInfo& f) {
             // These are the two slots the filled form uses, so none is left.
             f.RowColors[0].reset();
             f.RowColors[1].reset();
         },
         [](const QStringList& stored, const TTfInfo& back) {
             // The part is written even without children and still comes last in the stored order.
             EXPECT_EQ(stored.last(), "PART ROW_COLORS");
             EXPECT_EQ(back.RowColors[0], nullptr);
         }},
        {"a colouring in slot 5 is written as number 6 and read into the first free slot",
         [](TTfInfo& f) {
             // Slot 5 is now the only one in use. Its number on writing is the slot plus one,
             // stored as 06. Reading does not go back to slot 5 but takes the first free one, so
             // the colouring returns in slot 0 with number 1.
             f.RowColors[5] = std::move(f.RowColors[1]);
             f.RowColors[0].reset();
         },
         [](const QStringList& stored, const TTfInfo& back) {
             EXPECT_TRUE(stored.contains("    COLL __PROP_GROUP"));
             EXPECT_TRUE(stored.contains("      3:6:06"));
             ASSERT_NE(back.RowColors[0], nullptr);
             EXPECT_EQ(back.RowColors[0]->Name, "Раскраска 1");
             EXPECT_EQ(back.RowColors[0]->Number, 1);
             EXPECT_EQ(back.RowColors[1], nullptr);
         }},
        {"the restriction is recounted on reading",
         [](TTfInfo& f) { f.Restrict.KeyVals = {"", "2026", "", ""}; },
         [](const QStringList&, const TTfInfo& back) {
             // Values are counted up to the first empty one: the first is empty here, so the count
             // is 0 although "2026" follows. The fields are not affected and still count 2.
             EXPECT_EQ(back.Restrict.NumKeyFields, 2);
             EXPECT_EQ(back.Restrict.NumKeyVals, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfInfo f;
        FillForm(f);
        c.change(f);
        // The cases share one base and one alias. Without the deletion a TREES part from an
        // earlier case could remain and spoil the checks for its absence.
        base.DeletePart(-1, f.Alias);
        f.WriteParts(base, -1, false);
        const int part = base.OpenPart(-1, f.Alias, false);
        const QStringList stored = DescribeBase(base, part);
        base.ClosePart(part);
        TTfInfo back;
        ASSERT_TRUE(back.ReadParts(base, -1, false, false, false, f.Alias));
        c.check(stored, back);
    }
}

TEST_F(TfInfoTest, TwentyColouringsKeepTheFirstSixteen)
{
    TTfInfo f;
    f.Alias = "F";
    // The colourings below refer to this condition by its field, KOD.
    AddCond(f.Conds, 1, "KOD");
    f.WriteParts(base, -1, false);
    // ROW_COLORS exists although the form has no colourings, because writing leaves an empty part.
    // The settings can therefore be added to it directly.
    const int colors = base.OpenPath(-1, "F\\ROW_COLORS", false, false);
    ASSERT_GE(colors, 0);
    // The numbers run down from 20 and repeat 20 at the end, so they disagree with the order of
    // the names. The two-digit names keep the order by name the same as the order of writing.
    for (int i = 0; i < 21; ++i) {
        // A setting numbered 0 is not a colouring in use.
        TCondGroup g(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), 0xFF, true, i == 3 ? 0 : 20 - i % 20);
        // The operator makes the setting a real condition; it is checked after reading to show
        // that the content came along and not just the name.
        AddCond(g, 0, "KOD")->Operator = coEqual;
        g.SaveToConfig(base, colors, 0);
    }
    base.ClosePart(colors);

    TTfInfo back;
    ASSERT_TRUE(back.ReadParts(base, -1, false, false, false, "F"));
    QStringList names;
    for (int k = 0; k < TfColorSlots; ++k) {
        ASSERT_NE(back.RowColors[k], nullptr) << k;
        names << back.RowColors[k]->Name;
        // The stored 20, 19, 18 and so on are replaced by the slot plus one.
        EXPECT_EQ(back.RowColors[k]->Number, k + 1);
        EXPECT_EQ(back.RowColors[k]->GetItem(0)->Operator, coEqual);
    }
    EXPECT_EQ(names.first(), "R00");
    EXPECT_FALSE(names.contains("R03"));
    // R00 to R16 are 17 settings, and without the unused R03 they fill the 16 slots. R17 to R20
    // find no place.
    EXPECT_EQ(names.last(), "R16");
}

TEST_F(TfInfoTest, ButtonsInheritedFromTheTableType)
{
    MakeTables({{"ZAKAZ", "DOC", "MAIN"}, {"PLAIN", "", "MAIN"}});
    // The type knows PRINT and CHANGED, lacks GONE and brings NEW, so each outcome of the merge
    // occurs once.
    typeButtons.Types["DOC"] = {{"PRINT", "Печать из типа"}, {"CHANGED", "Из типа"}, {"NEW", "Новая"}};

    struct Case {
        const char* name;
        const char* table;
        // The two flags go to ReadParts separately. The merge needs both of them and a table the
        // catalogue knows.
        bool withType;
        bool merge;
        QStringList ids;     // buttons after reading, in order
        // An origin of 0 is inherited, 1 inherited but changed in the form, 2 the form's own.
        QStringList origins; // their inheritance
        QString printHint;   // the inherited button's hint (when present)
    };
    // In the merged case PRINT takes its text from the type, CHANGED keeps its own, GONE
    // disappears because the type lacks it, OWN is left alone and NEW is added at the end. Without
    // a type there is nothing to inherit, so PRINT and GONE go and CHANGED turns from 1 into 2.
    const Case cases[] = {
        {"read without the merge: as stored", "ZAKAZ", true, false, {"PRINT", "CHANGED", "GONE", "OWN"},
         {"0", "1", "0", "2"}, ""},
        {"with the merge: restored, added, removed", "ZAKAZ", true, true, {"PRINT", "CHANGED", "OWN", "NEW"},
         {"0", "1", "2", "0"}, "Печать из типа"},
        {"only one of the two flags: no merge", "ZAKAZ", false, true, {"PRINT", "CHANGED", "GONE", "OWN"},
         {"0", "1", "0", "2"}, ""},
        {"a table without type: inherited buttons go, changed ones become own", "PLAIN", true, true,
         {"CHANGED", "OWN"}, {"2", "2"}, ""},
        {"a table the catalogue lacks: no merge", "NOTABLE", true, true, {"PRINT", "CHANGED", "GONE", "OWN"},
         {"0", "1", "0", "2"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfInfo f;
        f.Alias = "F";
        f.TblAlias = c.table;
        // All four get the same hint, so a different text after reading shows what was not stored
        // or came from the type.
        const std::pair<const char*, int> stored[] = {{"PRINT", 0}, {"CHANGED", 1}, {"GONE", 0}, {"OWN", 2}};
        for (const auto& [id, origin] : stored) {
            TTfToolItem* b = f.ToolBar.Add();
            b->ButtonId = id;
            b->Origin = origin;
            b->Hint = "свой текст";
            b->Action = "BP";
        }
        // The same alias is used in each round, so the previous round's buttons have to go first.
        base.DeletePart(-1, "F");
        f.WriteParts(base, -1, false);

        TTfInfo back;
        ASSERT_TRUE(back.ReadParts(base, -1, false, c.withType, c.merge, "F", &tblMan));
        QStringList ids, origins;
        for (const auto& b : back.ToolBar) {
            ids << b->ButtonId;
            origins << QString::number(b->Origin);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(origins, c.origins);
        const TTfToolItem* print = back.ToolBar.FindItem("PRINT");
        if (print) {
            EXPECT_EQ(print->Hint, c.printHint); // stored empty, restored from the type
            // The picture follows the same path as the hint: empty as stored, filled when the type
            // supplies it.
            EXPECT_EQ(print->Glyph.isEmpty(), c.printHint.isEmpty());
        }
        if (const TTfToolItem* changed = back.ToolBar.FindItem("CHANGED"))
            EXPECT_EQ(changed->Hint, "свой текст");
    }
    // Of the five cases only the merged one gets as far as asking; having one flag of the two is
    // not enough.
    EXPECT_EQ(typeButtons.Asked, QStringList({"DOC"})); // an empty type asks nothing
}

TEST_F(TfInfoTest, OrderNamesCarryTheOwnerOfTheTablesDatabase)
{
    MakeTables({{"ZAKAZ", "", "MSDB"}});
    // Knows an owner for MSDB alone, the database of the table created above.
    struct TOwners : ITblOwnerNames {
        QString OwnerName(const QString& db) override { return db == "MSDB" ? "DBO" : QString(); }
    } owners;
    // Puts the owner names in place for this test. It is declared after the object it points to
    // and so is destroyed before it.
    TServiceScope<ITblOwnerNames> scope(&owners);

    TTfInfo f;
    f.Alias = "F";
    f.TblAlias = "ZAKAZ";
    f.Orders.Add()->Name = "DBO.IX_A";
    // A prefix other than the database's owner is cut off on writing as well: the stored names are
    // IX_A and IX_B.
    f.Orders.Add()->Name = "OTHER.IX_B";
    f.WriteParts(base, -1, true, &tblMan);
    EXPECT_EQ(ChildrenOf(base, "F\\ORDERS"), QStringList({"IX_A", "IX_B"}));

    TTfInfo withOwner;
    ASSERT_TRUE(withOwner.ReadParts(base, -1, false, true, false, "F", &tblMan));
    // The owner comes from the table's database, not from the name first given, so OTHER.IX_B
    // returns as DBO.IX_B.
    EXPECT_EQ(withOwner.Orders.GetItem(1)->Name, "DBO.IX_B");
    TTfInfo asStored;
    ASSERT_TRUE(asStored.ReadParts(base, -1, false, false, false, "F", &tblMan));
    // Without the flag the name stays as stored, with no owner.
    EXPECT_EQ(asStored.Orders.GetItem(1)->Name, "IX_B");
}

TEST(TfInfoOps, CopiesAndClear)
{
    TTfInfo a;
    FillForm(a);
    // Three values that are treated differently: the fixed columns are copied, while the raw copy
    // and the screen form options stay behind.
    a.SavedFixedColumns = 4;
    a.RawPart = "raw";
    a.ScreenFormOptions.On = true;

    TTfInfo b;
    // A colouring already in the target, in a slot the source leaves empty, has to disappear on
    // assignment.
    b.RowColors[7] = std::make_unique<TCondGroup>("лишняя");
    b.Assign(a);
    EXPECT_EQ(b.Caption, a.Caption);
    EXPECT_EQ(b.Restrict.KeyVals, a.Restrict.KeyVals);
    EXPECT_EQ(b.Conds.Count(), 2);
    EXPECT_EQ(b.Totals.Count(), 2);
    EXPECT_EQ(b.Orders.GetItem(1)->Name, "IX_NAME");
    EXPECT_EQ(b.Events[13].Text, "BP_EVENT_13");
    EXPECT_EQ(b.GetFixedColumns(), 4);
    ASSERT_NE(b.RowColors[1], nullptr);
    EXPECT_EQ(b.RowColors[1]->Name, "Раскраска 1");
    // The colouring has its own condition alone. The form's conditions are added on reading, and
    // this form was not read.
    EXPECT_EQ(b.RowColors[1]->Count(), 1);
    EXPECT_EQ(b.RowColors[7], nullptr);
    EXPECT_TRUE(b.RawPart.isEmpty());
    EXPECT_FALSE(b.ScreenFormOptions.On);
    EXPECT_EQ(b.DetailForm, "LINES_TF");

    // Clearing does not zero everything: LoadAllFields and LookupCompat return to true, and the
    // values checked at the end survive.
    b.Clear();
    EXPECT_TRUE(b.Caption.isEmpty());
    EXPECT_EQ(b.Columns.Count(), 0);
    EXPECT_EQ(b.Conds.Count(), 0);
    EXPECT_EQ(b.Trees.Count(), 0);
    EXPECT_TRUE(b.LoadAllFields);
    EXPECT_TRUE(b.LookupCompat);
    EXPECT_EQ(b.Events[3].Text, "");
    EXPECT_EQ(b.GetFixedColumns(), 0);
    // What a new form keeps.
    EXPECT_EQ(b.Restrict.KeyFields[0], "ORG");
    EXPECT_NE(b.RowColors[0], nullptr);
    EXPECT_EQ(b.MemoField, "NOTE");
    EXPECT_EQ(b.DetailForm, "LINES_TF");
}

TEST(TfInfoOps, ScreenFormMenuButtonsAndEventNames)
{
    // Collects the texts of message boxes and answers OK, so the test runs without a window and
    // can count what was shown.
    QStringList boxes;
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    });
    TTfInfo f;
    FillForm(f);
    QString alias;
    // The result is true on failure, and the alias then holds the message instead of a form name.
    EXPECT_FALSE(f.GetScreenFormAlias(alias, true));
    EXPECT_EQ(alias, "SF");
    // The form's own options come first once they are on and name an alias.
    f.ScreenFormOptions.On = true;
    f.ScreenFormOptions.Alias = "ALT";
    EXPECT_FALSE(f.GetScreenFormAlias(alias, true));
    EXPECT_EQ(alias, "ALT");
    // A blank alias counts as none, and the list of screen forms is emptied as well, so neither
    // source can give a name.
    f.ScreenFormOptions.Alias = " ";
    f.ScreenForms = "";
    // The second argument decides whether the message is also shown. With false it is just
    // returned, and the box list stays empty.
    EXPECT_TRUE(f.GetScreenFormAlias(alias, false));
    EXPECT_EQ(alias, "Не задана экранная форма в описании табличной формы ZAKAZ_TF");
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(f.GetScreenFormAlias(alias, true));
    EXPECT_EQ(boxes, QStringList{alias});

    QString hint;
    // A button is found by the text of its shortcut; the hint is an optional output, and an
    // unknown shortcut gives an empty action.
    EXPECT_EQ(f.FindMenuButtonAction("Ctrl+N", &hint), "BP_OWN");
    EXPECT_EQ(hint, "Своя");
    EXPECT_EQ(f.FindMenuButtonAction("Ctrl+M"), "");
    // Item 0 is the button with Ctrl+N. Once it is out of the local menu its shortcut is no longer
    // found.
    f.ToolBar.GetItem(0)->LocalMenu = false;
    EXPECT_EQ(f.FindMenuButtonAction("Ctrl+N"), "");

    // The names are matched to events by position, so the list has to be as long as the event
    // array.
    EXPECT_EQ(TfEventNames().size(), TfEventCount);
    EXPECT_EQ(TfEventNames().first(), "показ табличной формы");
    EXPECT_EQ(TfEventNames().last(), "переход по гиперссылке");
    // 0x78 is the Windows key code of F9 and 0x1B that of Esc. Shift is written before Ctrl,
    // whatever the order of the flags, and 0 means no shortcut.
    EXPECT_EQ(ShortCutToText(scShift | scCtrl | 0x78), "Shift+Ctrl+F9");
    EXPECT_EQ(ShortCutToText(0x1B), "Esc");
    EXPECT_EQ(ShortCutToText(0), "");
}

} // namespace
