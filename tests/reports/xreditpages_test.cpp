// The template editor's element, column, group and band pages and the band
// editor, without a display: every store checks before it writes, so a
// refused one leaves the template and its changed mark as they were.
#include "../common/RequestTestUtils.h"

#include "reports/XRBandEdit.h"
#include "reports/XREditModel.h"
#include "tables/TblInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Columns ITEM1..ITEMn on the first level; numbers unless given as text.
void AddColumns(TXRInfo& info, int count, const QList<int>& textColumns = {})
{
    // Counting starts at 1 so the number in textColumns is the same as the one in the name: {2, 3}
    // turns ITEM2 and ITEM3 into text columns and leaves the others numeric.
    for (int i = 1; i <= count; ++i) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("ITEM%1").arg(i);
        item->Description = QStringLiteral("Колонка %1").arg(i);
        item->GetColumn()->ValueType = textColumns.contains(i) ? xvtText : xvtNumber;
    }
    // Items are added straight to the header tree, so the column order is brought up to date once
    // the tree is complete. A test that adds a sub-item later has to call this again.
    info.ReorderColumns();
}

// Everything a store may write, as one text.
QString Snapshot(const TXRInfo& info)
{
    // The refusal tests compare two of these texts, one taken before and one after the store. A
    // field is covered by them once it is printed here, so a new stored field belongs in this text
    // too.
    QString text;
    TXRHeaderItemList items;
    info.HeaderRoot()->SubLevel->ListItems(items, false);
    TXRHeaderItemList leaves;
    info.HeaderRoot()->SubLevel->ListItems(leaves, true);
    // The two listings are joined without looking for repeats. An item present in both is printed
    // twice, which does no harm because both snapshots are built the same way.
    items += leaves;
    for (const auto& [name, item] : items) {
        // The seven texts go in through one arg call, which fills %1 to %7 in a single pass. Each
        // later single-value call then takes the lowest placeholder left, so %8 gets Fixed and %9
        // gets CaptionAlign.
        text += QStringLiteral("|%1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(item->Name, item->Description, item->Caption, item->CaptionFormula, item->CrossQueryAlias,
                         item->CrossQueryPath, item->CrossKeyField)
                    .arg(item->Fixed)
                    .arg(item->CaptionAlign);
        // An element may have no column of its own; then its text ends after the header part.
        if (const TXRColumn* c = item->Column)
            text += QStringLiteral(" %1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(c->Alias, c->FieldName, c->Expression)
                        .arg(c->SourceKind)
                        .arg(c->ValueType)
                        .arg(c->SumKind)
                        .arg(c->ByColumns)
                        .arg(c->Decimals)
                        .arg(c->Round);
    }
    for (int g = 0; g < info.Groups.Count(); ++g) {
        const TXRGroup* group = info.Groups.GetItem(g);
        text += QStringLiteral("|G %1 %2 %3 %4 %5 %6")
                    .arg(group->Identifier, group->Name, group->Expression, group->TotalsCondition,
                         group->HeaderCondition)
                    .arg(group->NoDelete);
    }
    return text;
}

// Fixture for the page tests: a loaded model over a template with four number columns and a table
// T with the fields SUMMA, NAME and KIND. Message boxes are recorded in boxes and answered with No
// until a test calls SetAnswer.
class XREditPagesTest : public ::testing::Test {
protected:
    XREditPagesTest()
    {
        // Source kind 0 is the table case. The store cases switch to 1 for a query and 2 for a
        // program, which changes whether a missing field or key field is refused.
        model.Info.IsNew = false;
        model.Info.SourceKind = 0;
        AddColumns(model.Info, 4);
        // The second value is the field type: columns on NAME and KIND, with type 1, come out as
        // text columns in the store cases, while SUMMA serves as the numeric field.
        for (const auto& [name, type] : {std::pair{"SUMMA", 0}, std::pair{"NAME", 1}, std::pair{"KIND", 1}}) {
            TTblField* f = source.Fields.Add();
            f->FieldName = QString::fromLatin1(name);
            f->Alias = f->FieldName;
            f->FieldType = uint8_t(type);
        }
        TTblField* kind = source.Fields.FindByName("KIND");
        kind->HasValueList = true;
        // One pair per line, value and shown text separated by a tab. The decoding case expects
        // exactly this string to arrive in the column's LookupFields.
        kind->ValueList = QStringLiteral("1\tприход\n2\tрасход");
        source.Alias = "T";
        source.TableName = "T";
        model.Source = &source;
        // Load comes last, after the columns and the source are in place; the other models built
        // in these tests keep the same order.
        model.Load();
    }
    // Looks the element up by name on each call, so it gives null once an element has been
    // renamed. NewCodeProposed relies on that to show that ITEM1 kept its ID.
    TXRHeaderItem* Item(int n) const { return model.Info.FindItem(QStringLiteral("ITEM%1").arg(n)); }
    TXREditModel model;
    TTblInfo source;
    TBoxRecorder boxes{IDNO};
};

// One case: the element and what is typed, the store's kind, and either the
// refusal's box or what the template then holds.
struct StoreCase {
    const char* name;
    // May be null. Runs after Load and before the inputs are filled, for state of the model itself
    // such as the merge condition or the source kind.
    std::function<void(TXREditModel&)> setup;
    // Changes inputs that ShowElement has already filled, so a case names just what the user would
    // alter.
    std::function<void(TXRElementInput&, TXRColumnInput&)> type;
    // True is the store made on saving, which checks the formulas even if nobody touched them.
    // False is the lazy store, which lets an unedited formula pass and checks the expression if
    // ExpressionEdited is set.
    bool full;
    QString box;  // the refusal's text (start); empty when it stores
    // Caption of the refusal's box; not looked at when the store is expected to succeed.
    QString caption;
    // Runs after an accepted store and may be null when acceptance is all that matters. A refused
    // case never reaches it; there the snapshot does the checking.
    std::function<void(TXREditModel&, TXRHeaderItem&)> check;
};

TEST_F(XREditPagesTest, ElementAndColumnStores)
{
    // Button 1 makes the column take its value from an expression instead of a field, and is
    // stored as SourceKind 1. The cases using this helper capture it by reference, which works
    // because it lives as long as the table.
    const auto expression = [](TXRColumnInput& c, const QString& text) {
        c.SourceButton = 1;
        c.Expression = text;
    };
    const std::vector<StoreCase> cases = {
        {"an ID used elsewhere", nullptr, [](TXRElementInput& e, TXRColumnInput&) { e.ID = "ITEM2"; }, false,
         "Код элемента заголовка не уникальный!\n\nСгенерировать новый код?", "Ошибка", nullptr},
        {"an empty ID", nullptr, [](TXRElementInput& e, TXRColumnInput&) { e.ID = "  "; }, false,
         "Не задан код элемента заголовка!", "Ошибка", nullptr},
        {"a new ID renames and is trimmed", nullptr,
         [](TXRElementInput& e, TXRColumnInput&) { e.ID = " NEWID "; }, false, "", "",
         [](TXREditModel& m, TXRHeaderItem& item) {
             // The blanks around the typed " NEWID " are gone, and the same object is now found
             // under the new name, so the element was renamed in place and not replaced.
             EXPECT_EQ(item.Name, "NEWID");
             EXPECT_EQ(m.Info.FindItem("NEWID"), &item);
         }},
        {"a caption over two lines", nullptr,
         [](TXRElementInput& e, TXRColumnInput&) { e.CaptionLines = QStringList{"Сумма", "итого"}; }, false, "", "",
         [](TXREditModel& m, TXRHeaderItem& item) {
             // Caption lines are joined with a semicolon in the template and split again when
             // shown, so the case checks both directions.
             EXPECT_EQ(item.Caption, "Сумма;итого");
             TXRElementInput e;
             TXRColumnInput c;
             m.ShowElement(item, m.Source, e, c);
             EXPECT_EQ(e.CaptionLines, QStringList({"Сумма", "итого"}));
         }},
        {"no merge condition: 'По колонкам' stores ByColumns", nullptr,
         [&](TXRElementInput&, TXRColumnInput& c) {
             // The next case types exactly the same but has a merge condition. Together they show
             // that the condition decides how the one check box is stored: as ByColumns with
             // SumKind 1, or as SumKind 3 with ByColumns off.
             expression(c, "1");
             c.ByColumns = true;
         },
         false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) {
             EXPECT_TRUE(item.Column->ByColumns);
             EXPECT_EQ(item.Column->SumKind, 1);
             EXPECT_EQ(item.Column->SourceKind, 1);
         }},
        {"a merge condition: 'По колонкам' stores kind 3",
         [](TXREditModel& m) { m.TypedMergeCondition = "SUMMA > 0"; },
         [&](TXRElementInput&, TXRColumnInput& c) {
             expression(c, "1");
             c.ByColumns = true;
         },
         false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) {
             EXPECT_FALSE(item.Column->ByColumns);
             EXPECT_EQ(item.Column->SumKind, 3);
         }},
        {"a merge condition: 'Суммировать' stores kind 0",
         [](TXREditModel& m) { m.TypedMergeCondition = "SUMMA > 0"; },
         [](TXRElementInput&, TXRColumnInput& c) {
             c.FieldName = "SUMMA";
             c.Sum = true;
         },
         false, "", "", [](TXREditModel&, TXRHeaderItem& item) { EXPECT_EQ(item.Column->SumKind, 0); }},
        {"a line-number column", nullptr,
         [](TXRElementInput&, TXRColumnInput& c) {
             // The line-number mark wins over the expression typed with it: the expression is
             // dropped, yet the column is stored as an expression column (kind 1) of number type.
             c.LineNumbers = true;
             c.SourceButton = 1;
             c.Expression = "SUMMA";
         },
         true, "", "",
         [](TXREditModel&, TXRHeaderItem& item) {
             EXPECT_EQ(item.Column->SourceKind, 1);
             EXPECT_EQ(item.Column->ValueType, xvtNumber);
             EXPECT_TRUE(item.Column->Expression.isEmpty());
             EXPECT_TRUE(item.Column->LineNumbers);
         }},
        {"a field column without a field: table", nullptr, [](TXRElementInput&, TXRColumnInput& c) { c.FieldName.clear(); },
         false, "Не задано поле таблицы/запроса", "Ошибка", nullptr},
        {"a field column without a field: query", [](TXREditModel& m) { m.Info.SourceKind = 1; },
         [](TXRElementInput&, TXRColumnInput& c) { c.FieldName.clear(); }, false, "Не задано поле таблицы/запроса",
         "Ошибка", nullptr},
        {"a field column without a field: program", [](TXREditModel& m) { m.Info.SourceKind = 2; },
         [](TXRElementInput&, TXRColumnInput& c) { c.FieldName.clear(); }, false, "", "", nullptr},
        {"a field gives its type; a value list decodes it", nullptr,
         [](TXRElementInput&, TXRColumnInput& c) {
             // With the dictionary box shown and checked, the field's value list is copied into
             // the column and the source kind becomes 3 instead of a plain field. The type still
             // comes from the field, here text.
             c.FieldName = "KIND";
             c.DictVisible = true;
             c.DictChecked = true;
         },
         false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) {
             EXPECT_EQ(item.Column->SourceKind, 3);
             EXPECT_EQ(item.Column->FieldName, "KIND");
             EXPECT_EQ(item.Column->ValueType, xvtText);
             EXPECT_EQ(item.Column->LookupFields, "1\tприход\n2\tрасход");
         }},
        {"rounding with a letter", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             // The description is valid and differs from the stored one, so a store that wrote it
             // before reaching the wrong decimals would show up in the snapshot.
             e.Description = "изменено";
             c.FieldName = "SUMMA";
             c.Round = true;
             c.DecimalsText = "1a";
         },
         false, "Значение должно быть целым числом", "Ошибка", nullptr},
        {"rounding beyond the range", nullptr,
         [](TXRElementInput&, TXRColumnInput& c) {
             c.FieldName = "SUMMA";
             c.Round = true;
             // This is a proper integer, so it passes the check that stops "1a" and is refused by
             // the range of 0 to 15, with a message of its own.
             c.DecimalsText = "99";
         },
         false, "Число знаков после запятой должно быть от 0 до 15", "Ошибка", nullptr},
        {"rounding stored", nullptr,
         [](TXRElementInput&, TXRColumnInput& c) {
             c.FieldName = "SUMMA";
             c.Round = true;
             c.DecimalsText = "2";
         },
         false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) {
             EXPECT_TRUE(item.Column->Round);
             EXPECT_EQ(item.Column->Decimals, 2);
         }},
        {"a cross query without key field", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             // A cross query needs a key field when the source is a table. The case after this one
             // leaves the key field out as well and is stored, because its source is a program.
             e.CrossAlias = "Q";
             c.FieldName = "SUMMA";
         },
         false, "Не задано ключевое поле таблицы/запроса", "Ошибка", nullptr},
        {"a cross query without key field, program source", [](TXREditModel& m) { m.Info.SourceKind = 2; },
         [](TXRElementInput& e, TXRColumnInput&) { e.CrossAlias = "Q"; }, false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) { EXPECT_EQ(item.CrossQueryAlias, "Q"); }},
        {"a cross DAT file in another folder", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             e.CrossPath = "../other/queries.dat";
             c.FieldName = "SUMMA";
         },
         false, "Недопустимое имя DAT-файла '../other/queries.dat'", "Ошибка", nullptr},
        {"a numeric caption formula", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             // The formula parses but yields a number, and a caption must be text. The next case
             // types the same formula and passes, since a lazy store does not check it.
             e.CaptionFormula = "1 + 2";
             c.FieldName = "SUMMA";
         },
         true, "Значение выражение должно быть символьным", "Ошибка в выражении", nullptr},
        {"an unedited caption formula passes a lazy store", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             e.CaptionFormula = "1 + 2";
             c.FieldName = "SUMMA";
         },
         false, "", "", nullptr},
        {"a text caption formula", nullptr,
         [](TXRElementInput& e, TXRColumnInput& c) {
             // Blanks around the formula are trimmed, while the quotes belong to the expression
             // and stay.
             e.CaptionFormula = " 'Итого' ";
             c.FieldName = "SUMMA";
         },
         true, "", "", [](TXREditModel&, TXRHeaderItem& item) { EXPECT_EQ(item.CaptionFormula, "'Итого'"); }},
        {"an unchanged invalid expression passes a lazy store",
         [](TXREditModel& m) { m.ExpressionEdited = false; },
         [&](TXRElementInput&, TXRColumnInput& c) { expression(c, "SUMMA +"); }, false, "", "",
         [](TXREditModel&, TXRHeaderItem& item) { EXPECT_EQ(item.Column->Expression, "SUMMA +"); }},
        {"the same expression is refused on saving", nullptr,
         [&](TXRElementInput&, TXRColumnInput& c) { expression(c, "SUMMA +"); }, true, "Сообщение:", "Ошибка в выражении",
         nullptr},
        {"an edited expression is checked on a lazy store and gives its type",
         [](TXREditModel& m) { m.ExpressionEdited = true; },
         [&](TXRElementInput&, TXRColumnInput& c) { expression(c, "NAME"); }, false, "", "",
         [](TXREditModel& m, TXRHeaderItem& item) {
             // The type follows from the checked expression: NAME is a text field, so the numeric
             // column becomes text. The edited flag is cleared by the successful store, so the
             // next lazy store need not check again.
             EXPECT_EQ(item.Column->ValueType, xvtText);
             EXPECT_FALSE(m.ExpressionEdited);
         }},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own model, so a rename or a changed source kind cannot leak into the
        // next one. The source table is shared, as the cases just read from it.
        TXREditModel fresh;
        fresh.Info.IsNew = false;
        fresh.Info.SourceKind = 0;
        AddColumns(fresh.Info, 4);
        fresh.Source = &source;
        fresh.Load();
        if (c.setup)
            c.setup(fresh);
        TXRHeaderItem* item = fresh.Info.FindItem("ITEM1");
        TXRElementInput element;
        TXRColumnInput column;
        fresh.ShowElement(*item, &source, element, column);
        // A valid field is set up front so that cases about other inputs are not refused for a
        // missing one. The missing-field cases clear it in type, which therefore has to run
        // afterwards.
        column.FieldName = "SUMMA";
        c.type(element, column);
        // Taken after setup and typing, directly before the store, so any difference found later
        // was made by the store itself.
        const QString before = Snapshot(fresh.Info);
        const bool modified = fresh.Modified();
        // The recorder is shared by all cases, and the box count below is meant for this store
        // alone.
        boxes.Boxes.clear();
        const TXRPageStore stored = fresh.StoreElement(item, element, &column, c.full, &source);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(stored.Ok);
            // The streamed text is evaluated only when the expectation fails, and then there is at
            // least one box, so front() is never called on an empty list.
            EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().text.toStdString();
            // The element is looked up again under the typed, trimmed ID, because the renaming
            // case leaves no ITEM1 behind.
            if (c.check)
                c.check(fresh, *fresh.Info.FindItem(element.ID.trimmed()));
        } else {
            EXPECT_FALSE(stored.Ok);
            // An ASSERT, since the next lines index the first box; failing here ends the whole
            // table, not just this case.
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            // Compared by its beginning because a parser message goes on with details after the
            // fixed part.
            EXPECT_TRUE(boxes.Boxes[0].text.startsWith(c.box)) << boxes.Boxes[0].text.toStdString();
            EXPECT_EQ(boxes.Boxes[0].caption, c.caption);
            EXPECT_EQ(Snapshot(fresh.Info), before) << "a refused store writes nothing";
            // Compared with the mark before the store and not with false, as setup may already
            // have changed the model.
            EXPECT_EQ(fresh.Modified(), modified);
        }
    }
}

// Answering Yes to the question about a duplicate ID still refuses the store. The new code is
// handed back with the page and control it belongs to, and the caller has to put it there and
// store again.
TEST_F(XREditPagesTest, NewCodeProposed)
{
    TXRElementInput element;
    TXRColumnInput column;
    model.ShowElement(*Item(1), &source, element, column);
    element.ID = "ITEM3";
    boxes.SetAnswer(IDYES);
    const TXRPageStore stored = model.StoreElement(Item(1), element, &column, true, &source);
    EXPECT_FALSE(stored.Ok);
    // ITEM1 to ITEM4 are taken, so the next number is 5.
    EXPECT_EQ(stored.ProposedID, "ITEM5");
    EXPECT_EQ(stored.Page, int(TXRElementPage::Special));
    EXPECT_EQ(stored.Control, int(TXRElementControl::ID));
    EXPECT_TRUE(Item(1)) << "the element keeps its ID";
}

// A sub-element shows the mark of its first-level element, checked but locked. The store must not
// copy this shown value into the sub-element, or it would stay fixed after the parent's mark is
// removed.
TEST_F(XREditPagesTest, FixedInheritedFromTheFirstLevel)
{
    Item(1)->Fixed = true;
    TXRHeaderItem* sub = Item(1)->AddSubItem();
    sub->Name = "SUB";
    // The sub-element was added after the fixture had ordered the columns, so the order is
    // refreshed before the model shows it.
    model.Info.ReorderColumns();
    TXRElementInput element;
    TXRColumnInput column;
    model.ShowElement(*sub, &source, element, column);
    EXPECT_TRUE(element.FixedChecked);
    EXPECT_FALSE(element.FixedEnabled);
    EXPECT_FALSE(model.ElementEnabling(sub, column).Fixed);
    // The full store would refuse a field column without a field, which is not what this test is
    // about.
    column.FieldName = "SUMMA";
    ASSERT_TRUE(model.StoreElement(sub, element, &column, true, &source).Ok);
    EXPECT_FALSE(sub->Fixed) << "the inherited mark is not stored into the element";
    // The same input objects are used again on purpose: for a first-level element ShowElement has
    // to turn FixedEnabled back on, not leave the value from the call before.
    model.ShowElement(*Item(2), &source, element, column);
    EXPECT_TRUE(element.FixedEnabled);
}

// Enabling is worked out from the element and the inputs as typed, not as stored, so the test
// changes one input at a time and asks again without storing.
TEST_F(XREditPagesTest, EnablingRules)
{
    TXRColumnInput typed;
    // The root only holds the first level and cannot be edited as an element.
    EXPECT_FALSE(model.ElementEnabling(model.Root(), typed).Element);
    TXRElementEnabling on = model.ElementEnabling(Item(1), typed);
    EXPECT_TRUE(on.Element && on.Column && on.SourceButtons && on.LineNumbers);
    EXPECT_FALSE(on.Sum) << "no merge condition";
    EXPECT_FALSE(on.ByColumns) << "a field column";
    EXPECT_FALSE(on.Decimals);
    EXPECT_FALSE(on.LineNumbersPerTable);
    // An expression column allows summing by columns, and the rounding mark opens the decimals
    // field; each of the two was off just before for want of its condition.
    typed.SourceButton = 1;
    typed.Round = true;
    on = model.ElementEnabling(Item(1), typed);
    EXPECT_TRUE(on.ByColumns && on.Decimals);
    // Line numbers take over the column, so the choice of source and summing by columns close,
    // although the expression button is still set.
    typed.LineNumbers = true;
    on = model.ElementEnabling(Item(1), typed);
    EXPECT_FALSE(on.ByColumns || on.SourceButtons);
    EXPECT_TRUE(on.LineNumbersPerTable);
    // The sum box depends on the merge condition as typed, and here it opens even with line
    // numbers on.
    model.TypedMergeCondition = "SUMMA > 0";
    EXPECT_TRUE(model.ElementEnabling(Item(1), typed).Sum);
    model.ViewOnly = true;
    EXPECT_FALSE(model.ElementEnabling(Item(1), typed).Element);
}

// ---------------------------------------------------------------------------
// Groups

TEST_F(XREditPagesTest, GroupStores)
{
    {
        SCOPED_TRACE("'Новая группа' then OK stores it");
        // NewGroup already adds the group to the template and sets the changed mark, before
        // anything is stored. Its default values pass the full check unaltered.
        TXRGroup* group = model.NewGroup();
        EXPECT_EQ(group->Identifier, "GROUP1");
        EXPECT_EQ(group->Name, "НОВАЯ ГРУППА");
        EXPECT_TRUE(model.Modified());
        TXRGroupInput input;
        model.ShowGroup(*group, input);
        EXPECT_TRUE(model.StoreGroup(group, input, true).Ok);
        // This call also creates the group that the refusals below work on, so it is more than a
        // check of the numbering.
        EXPECT_EQ(model.NewGroup()->Identifier, "GROUP2");
    }
    TXRGroup* group = model.Info.Groups.FindGroup("GROUP2");
    TXRGroupInput input;
    model.ShowGroup(*group, input);
    const QString before = Snapshot(model.Info);
    boxes.Boxes.clear();
    // The last string is the start of the expected message; an empty one means the box must
    // mention the logical type instead. The ID "group1" is refused next to GROUP1, so IDs are
    // compared without regard to case.
    const std::vector<std::tuple<const char*, std::function<void(TXRGroupInput&)>, QString>> refusals = {
        {"an empty ID", [](TXRGroupInput& i) { i.ID = " "; }, "Не задан код группы!"},
        {"an ID of another group", [](TXRGroupInput& i) { i.ID = "group1"; }, "Код группы не уникальный!"},
        {"an expression that does not parse", [](TXRGroupInput& i) { i.Expression = "SUMMA +"; }, "Сообщение:"},
        {"a text totals condition", [](TXRGroupInput& i) { i.TotalsCondition = "NAME"; }, ""},
        {"a numeric header condition", [](TXRGroupInput& i) { i.HeaderCondition = "SUMMA"; }, ""},
    };
    for (const auto& [name, type, box] : refusals) {
        SCOPED_TRACE(name);
        TXRGroupInput typed = input;
        // The name is valid and new in each case, so a store that wrote it before finding the
        // wrong input would change the snapshot.
        typed.Name = "другое";
        type(typed);
        boxes.Boxes.clear();
        EXPECT_FALSE(model.StoreGroup(group, typed, true).Ok);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        if (!box.isEmpty())
            EXPECT_TRUE(boxes.Boxes[0].text.startsWith(box)) << boxes.Boxes[0].text.toStdString();
        else
            EXPECT_TRUE(boxes.Boxes[0].text.contains("логический")) << boxes.Boxes[0].text.toStdString();
        EXPECT_EQ(Snapshot(model.Info), before);
    }
    {
        SCOPED_TRACE("a lazy store does not check formulas");
        TXRGroupInput typed = input;
        // The expression does not parse, yet a lazy store takes it and trims it. The same text
        // without blanks was refused above by the full store.
        typed.Expression = " SUMMA + ";
        EXPECT_TRUE(model.StoreGroup(group, typed, false).Ok);
        EXPECT_EQ(group->Expression, "SUMMA +");
    }
}

TEST_F(XREditPagesTest, ProtectedAndSpecialGroups)
{
    TXRGroup* a = model.NewGroup();
    TXRGroup* b = model.NewGroup();
    a->NoDelete = b->NoDelete = true;
    EXPECT_FALSE(model.CanDeleteGroup(a, a->NoDelete));
    EXPECT_FALSE(model.CanDeleteGroup(b, b->NoDelete));
    // Starts as true so that the false expected below must have been written by DeleteGroup.
    bool deleted = true;
    model.DeleteGroup(b, &deleted);
    EXPECT_FALSE(deleted);

    TXRGroup* special = model.Info.Groups.AddGroup();
    // The identifier alone makes the group special. Below, it is shown as protected though its
    // NoDelete was not set here, and cannot be deleted even when false is passed for that flag.
    special->Identifier = SpecialGroupID;
    special->Name = "Special Group";
    // The group was appended behind the other two; now the order is special, a, b.
    special->SetIndex(0);
    TXRGroupInput input;
    model.ShowGroup(*special, input);
    EXPECT_TRUE(input.NoDelete);
    EXPECT_FALSE(model.CanDeleteGroup(special, false));
    input.ID = "OTHER";
    // The store succeeds and silently keeps the old ID, so a changed ID on the special group is
    // ignored and not refused.
    EXPECT_TRUE(model.StoreGroup(special, input, true).Ok);
    EXPECT_EQ(special->Identifier, SpecialGroupID) << "its ID is fixed";
    // Moving down by one gives a, special, b. That puts a at index 0, which is why it cannot go up
    // afterwards.
    EXPECT_TRUE(model.MoveGroup(special, 1));
    EXPECT_EQ(special->Index(), 1);
    EXPECT_FALSE(model.MoveGroup(a, -1)) << "the first cannot go up";
}

TEST_F(XREditPagesTest, TotalsByAllColumns)
{
    {
        SCOPED_TRACE("only text columns");
        TXREditModel texts;
        // With both columns text there is nothing to total: the user gets a message, the result is
        // null and no empty group is left in the template.
        AddColumns(texts.Info, 2, {1, 2});
        texts.Load();
        EXPECT_EQ(texts.TotalsByAllColumns(), nullptr);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Нет числовых колонок.");
        EXPECT_EQ(boxes.Boxes[0].caption, "Сообщение");
        EXPECT_EQ(texts.Info.Groups.Count(), 0);
    }
    TXREditModel four;
    // ITEM2 and ITEM3 are text, leaving ITEM1 and ITEM4 to be totalled. The first has a format to
    // be copied, the second has no description, so its total must be named after the column's
    // number.
    AddColumns(four.Info, 4, {2, 3});
    four.Info.FindItem("ITEM4")->Description.clear();
    four.Info.FindItem("ITEM1")->GetColumn()->Format = "0.00";
    four.Load();
    TXRGroup* group = four.TotalsByAllColumns();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Name, "Итоги по числовым колонкам");
    // The expression is the constant 1, not a field of the source.
    EXPECT_EQ(group->Expression, "1");
    ASSERT_EQ(group->Lines.size(), 1u);
    const TXRTotalLine& line = *group->Lines[0];
    // Kind 1 is a footer band and kind 0 a header band; totals go into the footer.
    EXPECT_EQ(line.BandKind, 1);
    EXPECT_EQ(line.Identifier, "TLINE1");
    EXPECT_EQ(line.Name, group->Name);
    ASSERT_EQ(line.Count(), 2);
    EXPECT_EQ(line.GetItem(0)->Name, "Итог \"Колонка 1\"");
    EXPECT_EQ(line.GetItem(0)->Format, "0.00");
    EXPECT_EQ(line.GetItem(0)->FirstCellName, "ITEM1");
    EXPECT_EQ(line.GetItem(1)->Name, "Итог \"по колонке 4\"");
    // Item codes count the items, not the columns: the second total stands for column 4 but is
    // TITEM2.
    EXPECT_EQ(line.GetItem(1)->Identifier, "TITEM2");
}

TEST_F(XREditPagesTest, GroupLines)
{
    TXRGroup* group = model.NewGroup();
    // The states follow Qt's check box values: 0 unchecked, 1 partly checked, 2 checked. The box
    // means the opposite of the lines' OneLineTotals, so two lines with the flag set give 0, both
    // cleared give 2 and one of each gives 1. No lines at all give 0.
    EXPECT_EQ(TXREditModel::OneLineBoxState(*group), 0);
    TXRTotalLine* s1 = model.NewLine(*group, 1, true);
    TXRTotalLine* s2 = model.NewLine(*group, 1, true);
    EXPECT_EQ(s1->Name, "<ПРОБЕЛ>");
    // A spacer line has no border lines. An ordinary new line gets a bottom line in the footer and
    // a top line in the header, as checked further down.
    EXPECT_FALSE(s1->TopLine || s1->BottomLine);
    EXPECT_EQ(TXREditModel::OneLineBoxState(*group), 0) << "their flag is set by default";
    model.SetOneLineTotals(*group, true);
    EXPECT_FALSE(s1->OneLineTotals || s2->OneLineTotals);
    EXPECT_EQ(TXREditModel::OneLineBoxState(*group), 2);
    s2->OneLineTotals = true;
    EXPECT_EQ(TXREditModel::OneLineBoxState(*group), 1);

    {
        SCOPED_TRACE("a cancelled new footer line leaves the box as it was");
        const int state = TXREditModel::OneLineBoxState(*group);
        // The new line has OneLineTotals set by default, so while it exists it counts towards the
        // box. Cancelling must take it out of the group again and not just close its window.
        TXRTotalLine* added = model.NewLine(*group, 1, false);
        EXPECT_EQ(added->Name, "НОВАЯ ПОЛОСА");
        EXPECT_TRUE(added->BottomLine);
        EXPECT_FALSE(added->TopLine);
        // Removes the line although the recorder answers No at this point; DeleteLine below is the
        // one that asks the user.
        model.RemoveLine(*group, added);
        EXPECT_EQ(TXREditModel::OneLineBoxState(*group), state);
        EXPECT_EQ(group->Lines.size(), 2u);
    }
    TXRTotalLine* header = model.NewLine(*group, 0, false);
    EXPECT_TRUE(header->TopLine);
    EXPECT_EQ(TXREditModel::LinesOfKind(*group, 0).size(), 1u);
    // Lines move among those of their own kind. The footer order s1, s2 becomes s2, s1, and s1 is
    // then the last one although the header line was added after it.
    EXPECT_TRUE(model.MoveLine(*group, s2, -1));
    EXPECT_EQ(TXREditModel::LinesOfKind(*group, 1), (std::vector<TXRTotalLine*>{s2, s1}));
    EXPECT_FALSE(model.MoveLine(*group, s1, 1)) << "the last cannot go down";
    {
        SCOPED_TRACE("deleting the last line selects the one before");
        // DeleteLine asks first, and the fixture's default answer of No would keep the line.
        boxes.SetAnswer(IDYES);
        bool deleted = false;
        EXPECT_EQ(model.DeleteLine(*group, s1, &deleted), s2);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(boxes.Boxes.back().text, "Удалить полосу?");
        // The line to select next is sought within the same kind: s2 is still in the group, but no
        // other header line is, so the result is null.
        EXPECT_EQ(model.DeleteLine(*group, header, &deleted), nullptr);
    }
}

// ---------------------------------------------------------------------------
// Bands

TEST_F(XREditPagesTest, Bands)
{
    TXRBandsInput input = model.ShowBands();
    // The typed title lines are stored even while the title is switched off, so switching it on
    // again later brings back the same text.
    input.Switches[bsHasTitle] = false;
    input.Lines[xbReportTitle] = QStringList{"Отчет", "за период"};
    input.TitleAlias = " TQ ";
    ASSERT_TRUE(model.StoreBands(input));
    EXPECT_FALSE(model.Info.HasTitle());
    EXPECT_EQ(model.Info.ReportTitle, QStringList({"Отчет", "за период"}));
    EXPECT_EQ(model.Info.TitleQueryAlias, "TQ");
    input.Switches[bsHasTitle] = true;
    ASSERT_TRUE(model.StoreBands(input));
    EXPECT_TRUE(model.Info.HasTitle());
    // An absolute path is refused. The alias typed along with it is valid, so finding the old TQ
    // afterwards proves that the path was checked before anything was written.
    input.TitlePath = "/etc/queries.dat";
    input.TitleAlias = "X";
    EXPECT_FALSE(model.StoreBands(input));
    EXPECT_EQ(model.Info.TitleQueryAlias, "TQ") << "a refused store writes nothing";

    // The report footer offers one constant more than the other three bands.
    EXPECT_EQ(TXREditModel::BandConstantCount(xbReportFooter), 7);
    for (int band : {xbReportTitle, xbPageHeader, xbPageFooter})
        EXPECT_EQ(TXREditModel::BandConstantCount(band), 6);
    EXPECT_EQ(model.BandWindowCaption("Подвал отчета"), "Отчет \"" + model.Info.Caption + "\". Подвал отчета");
}

TEST_F(XREditPagesTest, FormulaAtTheCaret)
{
    const QString text = QStringLiteral("Страница «НОМЕР_СТР» из");
    {
        SCOPED_TRACE("inside the marker");
        // The opening marker is at position 9 and the closing one at 19, so caret 13 is inside.
        // The spot found covers both markers, start 9 and length 11, so replacing it replaces the
        // whole formula while Formula holds the bare name.
        const auto spot = model.FindFormulaSpot(text, 13, 0);
        EXPECT_EQ(spot.Formula, "НОМЕР_СТР");
        EXPECT_EQ(text.mid(spot.Start, spot.Length), "«НОМЕР_СТР»");
    }
    {
        SCOPED_TRACE("outside any marker");
        // Without a marker around the caret the spot is empty and lies at the caret itself, which
        // is where a new formula would be inserted.
        const auto spot = model.FindFormulaSpot(text, 3, 0);
        EXPECT_TRUE(spot.Formula.isEmpty());
        EXPECT_EQ(spot.Length, 0);
        EXPECT_EQ(spot.Start, 3);
    }
    {
        SCOPED_TRACE("a selection loses one marker at each end");
        // Position 9 with length 11 selects exactly the formula and its two markers.
        const auto spot = model.FindFormulaSpot(text, 9, 11);
        EXPECT_EQ(spot.Formula, "НОМЕР_СТР");
    }
    EXPECT_EQ(model.MarkedFormula("PAGE_NUM"), "«PAGE_NUM»");
    // The markers belong to the template and are read on each call, so both writing and finding
    // follow the change without a new Load.
    model.Info.MarkerOpen = u'<';
    model.Info.MarkerClose = u'>';
    EXPECT_EQ(model.MarkedFormula("PAGE_NUM"), "<PAGE_NUM>");
    EXPECT_EQ(model.FindFormulaSpot("a <B> c", 3, 0).Formula, "B");
}

TEST(XREditDatNames, OnlyFilesOfTheDatFolder)
{
    // An empty name is accepted, since a DAT file is optional, and so are blanks around a name.
    for (const char* good : {"", "queries.dat", " my.dat "})
        EXPECT_TRUE(IsDatFileName(QString::fromUtf8(good))) << good;
    // Any folder or drive part is refused, in Unix and in Windows form. Even "c:q.dat", which has
    // no slash, would leave the DAT folder.
    for (const char* bad : {"..", "../q.dat", "sub/q.dat", "C:\\q.dat", "c:q.dat", "/abs.dat"})
        EXPECT_FALSE(IsDatFileName(QString::fromUtf8(bad))) << bad;
    // Starts at -1 so that the 0 for an empty text must have been written by the call.
    int decimals = -1;
    EXPECT_TRUE(ParseDecimals("", decimals, nullptr));
    EXPECT_EQ(decimals, 0);
    EXPECT_TRUE(ParseDecimals("15", decimals, nullptr));
    // The values -1 and 16 lie just outside the accepted range, and the eleven digits further down
    // do not fit into a 32-bit integer, so they must fail in the conversion and not wrap into the
    // range.
    EXPECT_FALSE(ParseDecimals("-1", decimals, nullptr));
    EXPECT_FALSE(ParseDecimals("16", decimals, nullptr));
    EXPECT_FALSE(ParseDecimals("99999999999", decimals, nullptr));
}

// ---------------------------------------------------------------------------
// Band editor

class XRBandEditTest : public ::testing::Test {
protected:
    // Fixture for the band editor: six columns, the last one text, and a group G with one footer
    // line that has no items yet. Tests place items with Span and build the editor themselves,
    // after the line is ready.
    XRBandEditTest()
    {
        AddColumns(info, 6, {6});
        group = info.Groups.AddGroup();
        group->Identifier = "G";
        group->Name = "Группа";
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        // The group owns the line. The raw pointer stays valid when a test adds another line,
        // because the vector moves the unique_ptrs and not the lines.
        line = group->Lines.back().get();
        line->Identifier = "TLINE1";
        line->BandKind = 1;
    }
    TXRTotalItem* Span(const QString& id, int first, int last)
    {
        // Writes the cell names directly without looking at other items, so a test can build
        // overlapping spans on purpose.
        TXRTotalItem* item = line->AddItem(nullptr, nullptr);
        item->Identifier = id;
        item->FirstCellName = QStringLiteral("ITEM%1").arg(first);
        item->LastCellName = QStringLiteral("ITEM%1").arg(last);
        return item;
    }
    // Columns counted from 1 as the user sees them.
    QString SpanOf(const TXRBandEditModel& edit, const TXRTotalItem* item)
    {
        // The editor counts columns from 0 and gives a negative index for an item without a span.
        // Indexes 1 and 3 become "2-4", no span becomes "-".
        const int first = edit.FirstIndex(item);
        return first < 0 ? QStringLiteral("-") : QStringLiteral("%1-%2").arg(first + 1).arg(edit.LastIndex(item) + 1);
    }
    TXRInfo info;
    TXRGroup* group = nullptr;
    TXRTotalLine* line = nullptr;
    TBoxRecorder boxes{IDYES};
};

TEST_F(XRBandEditTest, ToggleColumn)
{
    Span("A", 2, 5);
    // Clicking inside the span 2-5 takes out the clicked column and keeps the longer side. Column
    // 3 leaves 2 on the left and 4-5 on the right, so 4-5 stays; column 4 leaves 2-3 and 5, so 2-3
    // stays. At either end the span just gets one shorter.
    const std::vector<std::tuple<int, QString>> cases = {{3, "4-5"}, {4, "2-3"}, {2, "3-5"}, {5, "2-4"}};
    for (const auto& [column, expected] : cases) {
        SCOPED_TRACE(column);
        // ShowLine copies the line into the editor, and nothing is stored here, so each case
        // starts again from 2-5.
        TXRBandEditModel edit(info, *group, *line, nullptr, false);
        edit.ShowLine();
        TXRBandEditModel::ColumnButtons buttons;
        EXPECT_TRUE(edit.ToggleColumn(column - 1, &buttons));
        EXPECT_EQ(SpanOf(edit, edit.Current), expected);
        EXPECT_TRUE(buttons.Attach && !buttons.Release) << "a shrink offers joining again";
        EXPECT_TRUE(edit.Changed);
        EXPECT_EQ(line->GetItem(0)->FirstCellName, "ITEM2") << "the real line waits for the store";
    }
    {
        SCOPED_TRACE("a one-column span loses its span");
        // The real line is changed before the editor is built, so the working copy starts with the
        // single column 3, index 2.
        line->GetItem(0)->FirstCellName = "ITEM3";
        line->GetItem(0)->LastCellName = "ITEM3";
        TXRBandEditModel edit(info, *group, *line, nullptr, false);
        edit.ShowLine();
        EXPECT_TRUE(edit.ToggleColumn(2));
        EXPECT_TRUE(edit.Current->FirstCellName.isEmpty());
        EXPECT_TRUE(edit.Current->LastCellName.isEmpty());
        EXPECT_FALSE(edit.AnyColumnOccupied(0, 5));
    }
}

TEST_F(XRBandEditTest, SpansNeverOverlap)
{
    TXRTotalItem* a = Span("A", 2, 4);
    Span("B", 3, 5);
    Span("C", 6, 6);
    TXRBandEditModel edit(info, *group, *line, nullptr, false);
    edit.ShowLine();
    // Items are taken in order: A keeps 2-4, B wants 3-5 and loses its span because columns 3 and
    // 4 are taken, and C is free to stay on 6.
    EXPECT_EQ(SpanOf(edit, edit.WorkLine.GetItem(0)), "2-4");
    EXPECT_EQ(SpanOf(edit, edit.WorkLine.GetItem(1)), "-") << "the later overlapping one loses its span";
    EXPECT_EQ(SpanOf(edit, edit.WorkLine.GetItem(2)), "6-6");
    EXPECT_EQ(a->FirstCellName, "ITEM2");
    edit.Current = edit.WorkLine.GetItem(0);
    // Index 5 is column 6. Stretching A from 2-4 to there would run into C, so the click is
    // refused and neither the span nor the changed mark moves.
    EXPECT_FALSE(edit.ToggleColumn(5)) << "growing over C beeps";
    EXPECT_EQ(SpanOf(edit, edit.Current), "2-4");
    EXPECT_FALSE(edit.Changed);

    SCOPED_TRACE("an item without span placed by its column");
    edit.Current = edit.WorkLine.GetItem(1);
    EXPECT_FALSE(edit.ToggleColumn(2)) << "an occupied column beeps";
    // Column 1 is free, so B gets a span there. Items are kept in the order of their columns,
    // which moves B in front of A to index 0.
    EXPECT_TRUE(edit.ToggleColumn(0));
    EXPECT_EQ(edit.Current->Index(), 0);
    // Column 5 is free since B lost its old span, so the editor offers to create either a text or
    // a total there.
    TXRBandEditModel::ColumnButtons buttons = edit.ColumnClick(4);
    EXPECT_TRUE(buttons.Text && buttons.Total);
    EXPECT_FALSE(edit.ColumnClick(5).Total) << "a text column";
}

TEST_F(XRBandEditTest, TextItems)
{
    TXRBandEditModel edit(info, *group, *line, nullptr, false);
    edit.ShowLine();
    TXRTotalItem* item = edit.CreateTextByColumn(0);
    ASSERT_TRUE(item);
    // The question marks are escaped because two of them followed by an apostrophe form a
    // trigraph, which a compiler honouring trigraphs would replace.
    EXPECT_EQ(item->Expression, "'\?\?\?'");
    EXPECT_EQ(item->Method, 1);
    EXPECT_EQ(item->AlignCode, 1);
    // A line break is stored as a semicolon and the text is put in quotes, giving a constant
    // expression. The name takes the first ten characters, "Итого;по р", followed by dots.
    EXPECT_TRUE(edit.SetItemText(item, "Итого\nпо разделу"));
    EXPECT_EQ(item->Expression, "'Итого;по разделу'");
    EXPECT_EQ(item->Name, "Текст \"Итого;по р...\"");
    // An apostrophe inside the text makes the store switch to double quotes. A text with both
    // kinds of quote fits neither form, so the next call is refused with a message.
    EXPECT_TRUE(edit.SetItemText(item, "д'Артаньян"));
    EXPECT_EQ(item->Expression, "\"д'Артаньян\"");
    boxes.Boxes.clear();
    EXPECT_FALSE(edit.SetItemText(item, "it's \"so\""));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(item->Expression, "\"д'Артаньян\"") << "a refused text leaves the item";
    EXPECT_TRUE(edit.SetItemText(item, ""));
    EXPECT_EQ(item->Name, "Текст \"???\"");

    TXRTotalItem* total = edit.CreateTotalByColumn(1);
    ASSERT_TRUE(total);
    EXPECT_EQ(total->Name, "Итог \"Колонка 2\"");
    EXPECT_EQ(SpanOf(edit, total), "2-2");
    // Column 2 was taken by the total just created, so a second one is refused with null.
    EXPECT_EQ(edit.CreateTotalByColumn(1), nullptr) << "an occupied column";
}

TEST_F(XRBandEditTest, StoreAndCancel)
{
    Span("A", 1, 1);
    {
        SCOPED_TRACE("Cancel on an unchanged line closes without a question");
        TXRBandEditModel edit(info, *group, *line, nullptr, false);
        edit.ShowLine();
        // True means that the window may close, whether or not anything was stored.
        EXPECT_TRUE(edit.AskSave(edit.LineSettings(), nullptr));
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    for (const int answer : {IDYES, IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        TXRBandEditModel edit(info, *group, *line, nullptr, false);
        edit.ShowLine();
        TXRLineInput typed = edit.LineSettings();
        // The answer is part of the name, so each pass has its own. The name stored by the Yes
        // pass cannot be mistaken for a store in the No or Cancel passes.
        typed.Name = QStringLiteral("Итого %1").arg(answer);
        // Marks the editor as changed; the block above shows that an unmarked one closes without
        // asking.
        edit.MarkChanged();
        boxes.SetAnswer(answer);
        boxes.Boxes.clear();
        const bool closes = edit.AskSave(typed, nullptr);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Сохранить изменения?");
        EXPECT_EQ(closes, answer != IDCANCEL);
        // Yes stores and closes, No closes without storing, and Cancel does neither.
        EXPECT_EQ(line->Name == typed.Name, answer == IDYES);
    }
    {
        SCOPED_TRACE("a header line keeps its footer switches");
        line->BandKind = 0;
        line->ZeroTotals = false;
        TXRBandEditModel edit(info, *group, *line, nullptr, false);
        edit.ShowLine();
        EXPECT_EQ(edit.Caption(), "Полоса заголовка группы \"Группа\"");
        TXRLineInput typed = edit.LineSettings();
        // NoWhenZero is the reverse of ZeroTotals. The same input is stored twice: as a header
        // line it must leave ZeroTotals false, and as a footer line it turns it to true.
        typed.NoWhenZero = false;
        ASSERT_TRUE(edit.StoreLine(typed, nullptr).Ok);
        EXPECT_FALSE(line->ZeroTotals);
        line->BandKind = 1;
        // The line's kind has changed, so a new editor is built and shown to work with the footer.
        TXRBandEditModel footer(info, *group, *line, nullptr, false);
        footer.ShowLine();
        EXPECT_EQ(footer.Caption(), "Полоса подвала группы \"Группа\"");
        ASSERT_TRUE(footer.StoreLine(typed, nullptr).Ok);
        EXPECT_TRUE(line->ZeroTotals);
    }
}

TEST_F(XRBandEditTest, RefusedStoresWriteNothing)
{
    Span("A", 1, 1);
    Span("B", 2, 2);
    group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
    // Gives the line ID check something to collide with; the numbers 1 and 2 are then taken, so
    // the proposed code is TLINE3.
    group->Lines.back()->Identifier = "TLINE2";
    TXRBandEditModel edit(info, *group, *line, nullptr, false);
    edit.ShowLine();
    TXRTotalItemInput item = edit.ShowItem(*edit.Current);
    // Questions about generating a new code are answered with Yes, and the stores must still be
    // refused.
    boxes.SetAnswer(IDYES);
    const std::vector<std::tuple<const char*, std::function<void(TXRTotalItemInput&)>, QString>> cases = {
        {"an item ID of another item", [](TXRTotalItemInput& i) { i.ID = "B"; }, "Код элемента полосы не уникальный!"},
        {"an empty item ID", [](TXRTotalItemInput& i) { i.ID = ""; }, "Не задан код элемента полосы!"},
        {"an empty expression", [](TXRTotalItemInput& i) { i.Source = 1; }, "Не заполнено выражение для элемента"},
        {"a wrong expression",
         [](TXRTotalItemInput& i) {
             i.Source = 1;
             i.Expression = "1 +";
         },
         "Сообщение:"},
        {"decimals with a letter",
         [](TXRTotalItemInput& i) {
             i.Round = true;
             i.DecimalsText = "x";
         },
         "Значение должно быть целым числом"},
    };
    for (const auto& [name, type, box] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from the values shown for item A and adds one wrong input. The new name
        // is valid, so a partial store would be seen in it.
        TXRTotalItemInput typed = item;
        typed.Name = "изменено";
        type(typed);
        boxes.Boxes.clear();
        const TXRPageStore stored = edit.StoreItem(typed);
        EXPECT_FALSE(stored.Ok);
        ASSERT_FALSE(boxes.Boxes.empty());
        EXPECT_TRUE(boxes.Boxes[0].text.startsWith(box)) << boxes.Boxes[0].text.toStdString();
        // Span sets no name, so an empty one means that even the editor's working copy was left
        // alone.
        EXPECT_EQ(edit.Current->Name, "") << "nothing stored";
        EXPECT_EQ(edit.Current->Identifier, "A");
    }
    TXRLineInput typed = edit.LineSettings();
    typed.ID = "TLINE2";
    boxes.Boxes.clear();
    // The item's input is handed over with the line's, but the duplicate line ID refuses the store
    // and the real line keeps TLINE1.
    const TXRPageStore stored = edit.StoreLine(typed, &item);
    EXPECT_FALSE(stored.Ok);
    EXPECT_EQ(stored.ProposedID, "TLINE3");
    EXPECT_EQ(boxes.Boxes[0].text, "Код полосы итогов не уникальный!\n\nСгенерировать новый код?");
    EXPECT_EQ(line->Identifier, "TLINE1");
    // The shown input was never altered by the cases, which worked on copies, so it still carries
    // A's own ID and is accepted. The value type is taken from the expression, a number here.
    item.Source = 1;
    item.Expression = "2 * 2";
    ASSERT_TRUE(edit.StoreItem(item).Ok);
    EXPECT_EQ(edit.Current->ValueType, xvtNumber);
}

}  // namespace
