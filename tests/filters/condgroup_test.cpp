// Condition groups: both stored forms written and read back, the reading
// rules for older and foreign settings, copies, the questions a group
// answers, binding to a data set's fields, and the row colourings a
// table-form layout loads through the group.
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"
#include "dataset/FieldOrigins.h"
#include "filters/CondGroup.h"
#include "filters/FilterServices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Saves condition groups to a configuration base and loads them back, then checks copying, field
// binding and the colourings loaded with a table-form layout. Each fixture test gets a new base in
// a temporary directory. AddItem builds the conditions, and Pairs turns their values into strings
// to compare. A group is usually loaded into another one that already has items, because loading
// fills known items by their field list and adds or skips unknown ones. The tests without the
// fixture work in memory, with a data set that reports where each field's values come from.
class CondGroupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(base.Create(dir.filePath("SETTINGS.DAT"), 256)); }
    // Closing here releases the file before the temporary directory is removed.
    void TearDown() override { base.Close(); }

    // One item over the fields with the operator and the values (and range ends).
    static TCondItem* AddItem(TCondGroup& g, const QString& fields, uint8_t op, const QStringList& values = {},
                              const QStringList& ends = {})
    {
        TCondItem* item = g.Add();
        // Count already includes the new item, so ids start at 0 and equal the position unless a
        // test changes them.
        item->Id = g.Count() - 1;
        item->Caption = "Условие " + fields;
        item->FieldNames = fields;
        item->Operator = op;
        // The longer list sets the number of values. {"", "20"} with {"10", "30"} gives two
        // ranges, and a value without an end gets a null text.
        for (qsizetype i = 0; i < std::max(values.size(), ends.size()); ++i) {
            TValueItem* v = item->Values.Add();
            TValueItem::SetText(v->Value, i < values.size() ? values[i] : QString());
            TValueItem::SetText(v->RangeEnd, i < ends.size() ? ends[i] : QString());
        }
        return item;
    }
    static QStringList Pairs(const TCondItem& item)
    {
        QStringList out;
        // An absent end is printed as "<absent>" and so stays distinct from one holding an empty
        // text.
        for (const auto& v : item.Values)
            out << (v->Value.IsNull() ? "<absent>" : TValueItem::Text(v->Value)) + ".."
                       + (v->RangeEnd.IsNull() ? "<absent>" : TValueItem::Text(v->RangeEnd));
        return out;
    }

    QTemporaryDir dir;
    TConfigBase base;
};

TEST_F(CondGroupTest, FilterSettingRoundTrip)
{
    TCondGroup saved("Мой фильтр");
    saved.DefaultScheme = true;
    saved.FilterMode = 1;
    // Saved as coNotEqual but expected back as coEqual with Negated set.
    AddItem(saved, "KOD", coNotEqual, {"A1", "B2"});
    AddItem(saved, "NAME;NOTE", coBeginsWith, {"Ив"})->Negated = true;
    AddItem(saved, "SUMMA", coRange, {"", "20"}, {"10", "30"}); // open lower end first
    AddItem(saved, "DATE_D", coNone, {"01.01.2026"});
    // The last argument selects the stored form: 1 for a filter, 2 for a search, 0 for a
    // colouring.
    saved.SaveToConfig(base, -1, 1);

    TCondGroup loaded;
    AddItem(loaded, "KOD", coNone);
    AddItem(loaded, "NAME;NOTE", coNone);
    AddItem(loaded, "SUMMA", coNone);
    // Starts switched on with a value, so that the load has to turn it off; an item that was off
    // already would prove nothing.
    AddItem(loaded, "DATE_D", coEqual, {"x"});
    // The last argument is existingOnly, which ReadingRules tests in both states.
    loaded.LoadFromConfig(base, -1, "Мой фильтр", true, false);
    EXPECT_EQ(loaded.Name, "Мой фильтр");
    EXPECT_TRUE(loaded.DefaultScheme);
    EXPECT_EQ(loaded.FilterMode, 1);
    ASSERT_EQ(loaded.Count(), 4); // nothing added: every stored item is known
    // "не равно" lives in memory only.
    EXPECT_EQ(loaded.GetItem(0)->Operator, coEqual);
    EXPECT_TRUE(loaded.GetItem(0)->Negated);
    EXPECT_EQ(Pairs(*loaded.GetItem(0)), QStringList({"A1..<absent>", "B2..<absent>"}));
    EXPECT_EQ(loaded.GetItem(1)->Operator, coBeginsWith);
    EXPECT_TRUE(loaded.GetItem(1)->Negated);
    EXPECT_EQ(loaded.GetItem(1)->FieldCount, 2);
    // Each range keeps its own ends, the open one included.
    EXPECT_EQ(Pairs(*loaded.GetItem(2)), QStringList({"<absent>..10", "20..30"}));
    // An item that was off is stored as nothing and reads as off.
    EXPECT_EQ(loaded.GetItem(3)->Operator, coNone);
}

TEST_F(CondGroupTest, ReadingRules)
{
    struct Case {
        const char* name;
        bool existingOnly;
        int savedMode;
        uint8_t extraOp;
        int expectedCount;
        int expectedMode;
    };
    // The saved setting has KOD and GONE, while the loading group knows KOD alone. Mode 2 is kept
    // only if the server can build the conditions, so "similar to" and "in" items bring it down to
    // 1.
    const Case cases[] = {
        {"an unknown field list is added as a removed condition", false, 1, coEqual, 2, 1},
        {"only the group's own items with existingOnly", true, 1, coEqual, 1, 1},
        {"mode 2 stays while the server can build the condition", false, 2, coEqual, 2, 2},
        {"mode 2 with a 'похоже на' item loads as mode 1", false, 2, coLike, 2, 1},
        {"mode 2 with an 'входит в' item loads as mode 1", false, 2, coIn, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCondGroup saved("S");
        saved.FilterMode = c.savedMode;
        AddItem(saved, "KOD", coEqual, {"1"});
        AddItem(saved, "GONE", c.extraOp, {"x"});
        saved.SaveToConfig(base, -1, 1);

        TCondGroup loaded;
        AddItem(loaded, "KOD", coNone);
        loaded.LoadFromConfig(base, -1, "S", true, c.existingOnly);
        // An ASSERT, because the lines below reach for item 1.
        ASSERT_EQ(loaded.Count(), c.expectedCount);
        EXPECT_EQ(loaded.FilterMode, c.expectedMode);
        if (c.expectedCount == 2) {
            const TCondItem* added = loaded.GetItem(1);
            // The added item gets a made-up caption, but keeps the stored field list and operator.
            EXPECT_EQ(added->Caption, "Удаленное условие 1");
            EXPECT_EQ(added->Id, 1);
            EXPECT_EQ(added->FieldNames, "GONE");
            EXPECT_EQ(added->Operator, c.extraOp);
        }
        // Every case saves under the same name, so the part is removed before the next one.
        base.DeletePart(-1, "S");
    }

    // A missing setting leaves every item off and the name as it was.
    TCondGroup g("Было");
    // KOD starts active, so HasConditions turning false shows that the load switched it off even
    // though it found no setting.
    AddItem(g, "KOD", coEqual, {"1"});
    g.LoadFromConfig(base, -1, "НЕТ", true, false);
    EXPECT_EQ(g.Name, "Было");
    EXPECT_FALSE(g.HasConditions());
}

TEST_F(CondGroupTest, OlderFormAndSearchSettings)
{
    // The older form names items by number and has no mark 5.
    const int part = base.OpenPath(-1, "OLD", false, true);
    // Written with single calls because SaveToConfig produces the newer form. Each collection is
    // closed before the next is opened, and the part last.
    int c = base.OpenCollection(part, "__PROP_GROUP", true);
    base.WriteLong(c, 2, 1);
    base.CloseCollection(c);
    c = base.OpenCollection(part, "7", true);
    // In an item, 1 holds the operator and 2 the values, one to a line.
    base.WriteShort(c, 1, coNotEqual); // an old writer's "не равно"
    base.WriteString(c, 2, "A\n\nB");  // an empty middle line is not a value
    base.CloseCollection(c);
    base.ClosePart(part);

    TCondGroup old;
    // Here the id links the item to its setting: the collection is called "7" and no field list is
    // stored with it.
    AddItem(old, "KOD", coNone)->Id = 7;
    old.LoadFromConfig(base, -1, "OLD", true, false);
    ASSERT_EQ(old.Count(), 1);
    EXPECT_EQ(old.GetItem(0)->Operator, coEqual);
    EXPECT_TRUE(old.GetItem(0)->Negated);
    EXPECT_EQ(Pairs(*old.GetItem(0)), QStringList({"A..<absent>", "B..<absent>"}));

    // A search setting has no group properties; its items are still found
    // by their field names.
    TCondGroup search("Поиск");
    AddItem(search, "NAME", coContains, {"ab"});
    AddItem(search, "KOD", coEqual, {"5"});
    search.SaveToConfig(base, -1, 2);
    TCondGroup back;
    // The items stand in the opposite order to the saved ones, so matching by position would give
    // KOD the operator and value of NAME.
    AddItem(back, "KOD", coNone);
    AddItem(back, "NAME", coNone);
    back.LoadFromConfig(base, -1, "Поиск", true, true);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0)->Operator, coEqual);
    EXPECT_EQ(Pairs(*back.GetItem(0)), QStringList({"5..<absent>"}));
    EXPECT_EQ(back.GetItem(1)->Operator, coContains);
}

TEST_F(CondGroupTest, ColouringSettingAndColourText)
{
    // The arguments after the name are the colour, the text colour switch, the number and the
    // active switch. The last two differ from the defaults that a bare group would show after a
    // failed load.
    TCondGroup saved("Красные", 0x0000FF, false, 3, false);
    AddItem(saved, "KOD", coGreater, {"100"});
    saved.SaveToConfig(base, -1, 0);
    EXPECT_EQ(TCondGroup::ColorToText(saved), "255, 0, 0");

    TCondGroup loaded;
    // The group is empty and existingOnly is false, so the stored condition is added as a new
    // item.
    loaded.LoadFromConfig(base, -1, "Красные", false, false);
    EXPECT_EQ(loaded.Color, 0x0000FFu);
    EXPECT_FALSE(loaded.TextColor);
    EXPECT_EQ(loaded.Number, 3);
    EXPECT_FALSE(loaded.Active);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.GetItem(0)->Operator, coGreater);

    loaded.Color = 0x123456;
    // Red is in the lowest byte: 0x123456 gives 0x56, 0x34 and 0x12, that is 86, 52 and 18.
    EXPECT_EQ(TCondGroup::ColorToText(loaded), "86, 52, 18");
}

TEST_F(CondGroupTest, PreparedConditionsRoundTrip)
{
    TCondGroup list;
    TCondItem* a = AddItem(list, "KOD", coNone);
    // An id unlike the position shows that ids are stored and not counted anew on reading.
    a->Id = 4;
    a->LookupLink = true;
    a->LookupSource = 2;
    a->LookupForm = "SPR_TF";
    a->LookupField = "CODE";
    a->LookupRestriction = "R";
    a->RestrictByPrefix = true;
    a->LookupFilter = "F";
    a->LookupCaption = "C";
    a->LookupEvent = true;
    a->Flag12 = true;
    AddItem(list, "NAME", coNone)->Id = 9;
    const int part = base.OpenPart(-1, "TF", true);
    TCondGroup::WriteCondItems(list, base, part, "CONDS");
    // The third argument asks for a collection and the fourth creates it, so it must be closed
    // with CloseCollection and not ClosePart.
    const int stale = base.OpenPath(part, "CONDS\\STALE", true, true);
    base.WriteString(stale, 1, "x");
    base.CloseCollection(stale);
    TCondGroup::WriteCondItems(list, base, part, "CONDS"); // written anew: the stale one goes

    TCondGroup back;
    // Unlike LoadFromConfig, ReadCondItems replaces the whole list, so OTHER must be gone
    // afterwards.
    AddItem(back, "OTHER", coEqual);
    TCondGroup::ReadCondItems(back, base, part, "CONDS", true);
    ASSERT_EQ(back.Count(), 2);
    const TCondItem* r = back.GetItem(0);
    EXPECT_EQ(r->Id, 4);
    EXPECT_EQ(r->Caption, a->Caption);
    EXPECT_EQ(r->FieldNames, "KOD");
    EXPECT_TRUE(r->LookupLink);
    EXPECT_EQ(r->LookupSource, 2);
    EXPECT_EQ(r->LookupForm, "SPR_TF");
    EXPECT_EQ(r->LookupField, "CODE");
    EXPECT_EQ(r->LookupRestriction, "R");
    EXPECT_TRUE(r->RestrictByPrefix);
    EXPECT_EQ(r->LookupFilter, "F");
    EXPECT_EQ(r->LookupCaption, "C");
    EXPECT_TRUE(r->LookupEvent);
    EXPECT_TRUE(r->Flag12);
    // Reading fills RawData with the stored bytes, and the copy made below leaves it empty.
    EXPECT_FALSE(r->RawData.isEmpty());
    EXPECT_EQ(back.GetItem(1)->Id, 9);

    // Copies take everything but the stored bytes.
    TCondItem copy;
    copy.Assign(*r);
    EXPECT_EQ(copy.LookupForm, "SPR_TF");
    EXPECT_TRUE(copy.RawData.isEmpty());

    TCondGroup missing;
    AddItem(missing, "X", coEqual);
    TCondGroup::ReadCondItems(missing, base, part, "NONE", false);
    // A missing list empties the group too, and the old item X does not survive.
    EXPECT_EQ(missing.Count(), 0);
    base.ClosePart(part);
}

TEST(CondGroupOps, ValuesFromText)
{
    TValues v;
    // With true the lines become values and empty ones are skipped, so this text gives two items.
    v.SetFromText("a\n\nb\n", true);
    ASSERT_EQ(v.Count(), 2);
    // Three lines meet two items: the third is dropped and no item is added for it.
    v.SetFromText("1\n2\n3", false); // range ends of the existing items, in order
    EXPECT_EQ(TValueItem::Text(v.GetItem(1)->RangeEnd), "2");
    EXPECT_EQ(v.Count(), 2);
    TValues ends;
    ends.SetFromText("z", false); // no item yet: one is made
    ASSERT_EQ(ends.Count(), 1);
    EXPECT_TRUE(ends.GetItem(0)->Value.IsNull());
    EXPECT_EQ(TValueItem::Text(ends.GetItem(0)->RangeEnd), "z");
}

TEST(CondGroupOps, AssignAndQuestions)
{
    // The last two arguments are the active and the default switch. Default is true here so that
    // the copy can be seen not to take it over.
    TCondGroup source("Источник", 0xFF, false, 5, false, true);
    source.CurrentItem = 1;
    source.FilterMode = 2;
    source.Options = 1;
    source.Interrupted = true;
    TCondItem* ne = source.Add();
    ne->FieldNames = "KOD";
    ne->Operator = coNotEqual;
    ne->RawData = "raw";

    TCondGroup named("Своё");
    // The target already has a name and keeps it, while a nameless target takes the one of the
    // source. AssignWithName replaces it in either case.
    named.Assign(source);
    EXPECT_EQ(named.Name, "Своё");
    EXPECT_EQ(named.CurrentItem, 1);
    EXPECT_EQ(named.FilterMode, 2);
    EXPECT_EQ(named.Color, 0xFFu);
    EXPECT_EQ(named.Number, 5);
    EXPECT_FALSE(named.DefaultScheme);
    EXPECT_FALSE(named.Interrupted);
    EXPECT_EQ(named.Options, 0u);
    // The copy turns coNotEqual into coEqual with Negated, while the source item keeps its
    // operator as it was set.
    EXPECT_EQ(named.GetItem(0)->Operator, coEqual);
    EXPECT_TRUE(named.GetItem(0)->Negated);
    EXPECT_TRUE(named.GetItem(0)->RawData.isEmpty());
    TCondGroup unnamed;
    unnamed.Assign(source);
    EXPECT_EQ(unnamed.Name, "Источник");
    named.AssignWithName(source);
    EXPECT_EQ(named.Name, "Источник");

    // An interrupted group has no conditions and can always go to the server.
    EXPECT_FALSE(source.HasConditions());
    EXPECT_FALSE(source.UsesField("KOD"));
    EXPECT_TRUE(source.CanBuildSql());
    // The item has not changed. Clearing the flag alone brings its condition back into the
    // answers.
    source.Interrupted = false;
    EXPECT_TRUE(source.HasConditions());
    EXPECT_TRUE(source.UsesField("KOD"));
    // The question is case-sensitive, although FindField accepts "s" for S in the binding test.
    EXPECT_FALSE(source.UsesField("kod"));
    // One active client-only item is enough to keep the whole group from the server.
    ne->ClientOnly = true;
    EXPECT_FALSE(source.CanBuildSql());
    ne->Operator = coNone;
    EXPECT_TRUE(source.CanBuildSql()); // a switched-off item does not count
    EXPECT_FALSE(source.HasConditions());

    EXPECT_EQ(CondOperatorName(coRange), "в диапазоне от");
    // 14 is one past the last operator row, and an unknown code gives this text instead of an
    // error.
    EXPECT_EQ(CondOperatorName(14), "Неизвестный тип элемента");
}

// A data set whose fields tell where their values come from.
class TOriginDataSet : public TDataSet, public IFieldOrigins {
public:
    // Must be filled before Open, since that is when InternalOpen defines the fields.
    std::vector<TFieldDef> Defs;
    std::map<QString, TFieldOrigin> Origins;
    TFieldOrigin FieldOrigin(const TField* field) const override
    {
        const auto it = Origins.find(field->FieldName());
        return it == Origins.end() ? TFieldOrigin::Data : it->second;
    }

protected:
    void InternalOpen() override { DefineFields(Defs); }
};

TEST(CondGroupOps, BindingToFields)
{
    TOriginDataSet ds;
    ds.Defs = {{"S", ftString, 10}, {"I", ftInteger}, {"F", ftFloat}, {"D", ftDate}, {"DT", ftDateTime},
               {"M", ftMemo},     {"B", ftBlob},     {"L", ftBoolean}, {"CALC", ftFloat}, {"SRV", ftString, 5}};
    ds.Origins = {{"CALC", TFieldOrigin::ClientComputed}, {"SRV", TFieldOrigin::ServerCalculated}};
    ds.Open();

    struct Case {
        const char* fields;
        bool serverOnly;
        bool noMemo;
        bool switchedOff;
        uint8_t kind;
        bool clientOnly;
    };
    // A memo is compared as text on the client, so it is switched off when serverOnly or noMemo is
    // set. A client-computed field works on the client but not with serverOnly, while a
    // server-calculated one passes. One missing field in the list is enough to switch the item
    // off.
    const Case cases[] = {
        {"s", false, false, false, vkText, false},
        {"I", false, false, false, vkNumber, false},
        {"F", false, false, false, vkNumber, false},
        {"D", false, false, false, vkDate, false},
        {"DT", false, false, false, vkDate, false},
        {"L", false, false, false, vkDate, false}, // another type keeps the kind it had
        {"M", false, false, false, vkText, true},
        {"M", true, false, true, vkDate, false},
        {"M", false, true, true, vkDate, false},
        {"B", false, false, true, vkDate, false},
        {"CALC", false, false, false, vkNumber, true},
        {"CALC", true, false, true, vkNumber, false},
        {"SRV", true, false, false, vkText, false},
        {"MISSING;S", false, false, true, vkDate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        TCondItem item;
        item.FieldNames = c.fields;
        item.Operator = coEqual;
        // The kind starts as a date, so a type that sets no kind, such as the boolean, can be seen
        // to leave it alone.
        item.ValueKind = vkDate;
        const QStringList names = item.FieldNameList();
        // The fields are bound by hand because the item belongs to no group. Clearing the array
        // first leaves null in the unused places.
        item.Fields.fill(nullptr);
        for (qsizetype i = 0; i < names.size(); ++i)
            item.Fields[size_t(i)] = ds.FindField(names[i]);
        item.FieldCount = int32_t(names.size());
        // PrepareForField returns true when it switches the item off, and IsActive must then say
        // the opposite.
        EXPECT_EQ(item.PrepareForField(c.serverOnly, c.noMemo), c.switchedOff);
        EXPECT_EQ(item.IsActive(), !c.switchedOff);
        if (!c.switchedOff)
            EXPECT_EQ(item.ValueKind, c.kind);
        EXPECT_EQ(item.ClientOnly, c.clientOnly);
    }

    TCondGroup g;
    TCondItem* two = g.Add();
    two->FieldNames = " S ; NOPE ;I";
    two->Operator = coEqual;
    // Blanks around the names are ignored, and an unknown name keeps its place as null. Binding
    // alone does not switch the item off; that is left to PrepareForField.
    g.BindFields(&ds);
    EXPECT_EQ(two->FieldCount, 3);
    EXPECT_EQ(two->Fields[0], ds.FindField("S"));
    EXPECT_EQ(two->Fields[1], nullptr);
    EXPECT_EQ(two->Fields[2], ds.FindField("I"));
    EXPECT_TRUE(two->IsActive());
}

// A table-form layout in CONFIG.DAT brings its row colourings through the
// condition group the conditions subsystem lends.
TEST_F(CondGroupTest, LayoutLoadsColourings)
{
    // The layout loader gets its condition groups from this service, so it must be registered
    // before LoadGridLayout runs.
    RegisterFilterServices();
    RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
    {
        // The block closes the file before the loader opens it by the registered name.
        TConfigBase config;
        ASSERT_TRUE(config.Open(GetConfigDatName(), true, "CO", 0));
        const int conds = config.OpenPath(-1, "TFORMS\\ZAKAZ\\COLOR_COND", false, true);
        TCondGroup red("Просрочено", 0x0000FF, true, 2, true);
        AddItem(red, "SROK", coLess, {"01.01.2026"});
        red.SaveToConfig(config, conds, 0);
        TCondGroup stray("Лишняя", 0xFF00, true, 17, true); // outside 1..16
        stray.SaveToConfig(config, conds, 0);
        config.ClosePart(conds);
        config.Close();
    }
    TTfInfoBase form;
    form.Alias = "ZAKAZ";
    std::array<std::unique_ptr<TLayoutCondGroup>, 16> colors;
    TTfInfoBase::LoadGridLayout(form, nullptr, &colors);
    // Released before the checks, so that a failing ASSERT cannot leave the services or the path
    // registered for later tests.
    ReleaseFilterServices();
    ClearDatFilePaths();

    for (int i = 0; i < 16; ++i)
        if (i != 1)
            EXPECT_EQ(colors[i], nullptr) << i;
    // Setting number 2 lands at index 1. The array holds the layout's base type, so the cast also
    // shows that the lent object is a real TCondGroup.
    const auto* loaded = dynamic_cast<const TCondGroup*>(colors[1].get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name, "Просрочено");
    EXPECT_EQ(loaded->Color, 0x0000FFu);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->GetItem(0)->FieldNames, "SROK");
    EXPECT_EQ(loaded->GetItem(0)->Operator, coLess);
    EXPECT_EQ(TService<ILayoutCondGroups>::Find(), nullptr);
}

} // namespace
