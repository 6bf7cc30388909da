// Groups, total lines and parameters: names, searches, copies, and their
// stored forms with the rules for absent properties.
#include "ReportTestUtil.h"

#include "reports/XRGroups.h"
#include "reports/XRParams.h"

namespace {

// Adds to the shared report fixture a way to get a writable part in a named store file, so each
// test can save and read back in a file of its own.
class XRGroupsTest : public ReportFixture {
protected:
    // An open store with an empty part for the test to write under.
    int OpenPart(TConfigBase& base, const QString& file)
    {
        // The file is made when it is missing; an existing one is opened as it is, with its
        // contents.
        const QString path = Path(file);
        if (!QFile::exists(path))
            MakeDat(file, QStringLiteral("RE"));
        // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        // The caller owns the returned part and closes it before closing the base.
        return base.OpenPart(-1, QStringLiteral("T"), true);
    }
};

TEST_F(XRGroupsTest, NamesAndSearches)
{
    TXRGroups groups;
    TXRGroup* g = groups.AddGroup();
    g->Identifier = QStringLiteral("GROUP1");
    // Groups are found without regard to case, but total lines are not: further down "tline10"
    // finds nothing although TLINE10 exists.
    EXPECT_EQ(groups.FindGroup("group1"), g);
    EXPECT_EQ(groups.FindGroup("GROUP2"), nullptr);
    for (const char* id : {"TLINE2", "TLINE10", "LINE5"}) {
        g->Lines.push_back(std::make_unique<TXRTotalLine>(g));
        g->Lines.back()->Identifier = QString::fromLatin1(id);
    }
    // The next name is one above the highest TLINE number, compared as numbers: 10 beats 2, giving
    // 11. A text comparison would rank "TLINE2" higher and produce TLINE3, and LINE5 has another
    // prefix.
    EXPECT_EQ(g->NewTotalLineName(), "TLINE11");
    EXPECT_EQ(g->FindTotalLine("TLINE10"), g->Lines[1].get());
    EXPECT_EQ(g->FindTotalLine("tline10"), nullptr);

    TXRTotalLine& line = *g->Lines[0];
    TXRTotalItem* a = line.AddItem(nullptr, nullptr);
    a->Identifier = QStringLiteral("TITEM3");
    a->Key = 5;
    TXRTotalItem* b = line.AddItem(nullptr, nullptr);
    // Two items may share an identifier; the number key or the text key tells them apart. The new
    // name still counts on from 3 to TITEM4.
    b->Identifier = QStringLiteral("TITEM3");
    b->TextKey = QStringLiteral("k");
    EXPECT_EQ(line.NewItemName(), "TITEM4");
    EXPECT_EQ(a->Number, 0);
    EXPECT_EQ(b->Number, 1);
    EXPECT_EQ(line.FindItemByKey("TITEM3", 5), a);
    // Nothing is found for key 0, even though b has this identifier and was given no number key.
    EXPECT_EQ(line.FindItemByKey("TITEM3", 0), nullptr);
    EXPECT_EQ(line.FindItemByTextKey("TITEM3", "k"), b);
    // An empty text key selects a, the item that was given none, and passes over b with its "k".
    EXPECT_EQ(line.FindItemByTextKey("TITEM3", ""), a);
    EXPECT_EQ(a->NextItem(), b);
    EXPECT_EQ(b->PrevItem(), a);
}

TEST_F(XRGroupsTest, SortByColumnsFollowsTheColumnOrder)
{
    TXRColumns columns;
    TXRColumn* c0 = columns.Add();
    TXRColumn* c1 = columns.Add();
    TXRColumn* c2 = columns.Add();
    // Declared after columns and so destroyed first, while the columns its items point to still
    // exist.
    TXRTotalLine line(nullptr);
    TXRTotalItem* i2 = line.AddItem(c2, nullptr);
    // Covers c0 to c1 and so overlaps i1 on c1. It must sort first because its range starts at c0,
    // so the first column decides. The items are added in the order 2, 0, 1 to make the sort do
    // real work.
    TXRTotalItem* i0 = line.AddItem(c0, c1);
    TXRTotalItem* i1 = line.AddItem(c1, nullptr);
    line.SortByColumns();
    EXPECT_EQ(line.GetItem(0), i0);
    EXPECT_EQ(line.GetItem(1), i1);
    EXPECT_EQ(line.GetItem(2), i2);
    // Index has to follow the new place: i2 was added first, at 0, and ends at 2.
    EXPECT_EQ(i2->Index(), 2);
    line.Clear();
}

TEST_F(XRGroupsTest, CopiedLinesReferToColumnsThatMayGo)
{
    TXRColumns columns;
    TXRColumn* column = columns.Add();
    TXRGroups source;
    TXRGroup* g = source.AddGroup();
    g->Identifier = QStringLiteral("G");
    g->Lines.push_back(std::make_unique<TXRTotalLine>(g));
    TXRTotalItem* item = g->Lines[0]->AddItem(column, nullptr);
    item->Name = QStringLiteral("Сумма");

    TXRGroups copy;
    // Makes new lines and items whose Group is the new group, but the column pointers are shared:
    // the copy refers to the same column object as the source.
    copy.Assign(source);
    TXRTotalLine& copied = *copy.GetItem(0)->Lines[0];
    EXPECT_EQ(copied.Group, copy.GetItem(0));
    ASSERT_EQ(copied.Count(), 1);
    EXPECT_EQ(copied.GetItem(0)->FirstColumn, column);
    EXPECT_EQ(copied.GetItem(0)->Name, "Сумма");
    EXPECT_EQ(copied.ItemCounter, 1);

    // The column frees the item covering it and forgets the copy.
    columns.Clear();
    // The two sides differ after the clear: the source line loses its item, so the pointer item
    // must not be used from here on, while the copied item survives with both column pointers
    // null.
    EXPECT_EQ(g->Lines[0]->Count(), 0);
    ASSERT_EQ(copied.Count(), 1);
    EXPECT_EQ(copied.GetItem(0)->FirstColumn, nullptr);
    EXPECT_EQ(copied.GetItem(0)->LastColumn, nullptr);
}

// Saves a group with nearly every property set, checks the stored layout and then reads it into a
// fresh object. A property added to saving or loading should be set and checked here as well.
TEST_F(XRGroupsTest, StoredGroupsLinesAndItems)
{
    TXRGroups groups;
    TXRGroup* g = groups.AddGroup();
    g->Identifier = QStringLiteral("GROUP1");
    g->Name = QStringLiteral("По отделам");
    g->Expression = QStringLiteral("DEPT");
    g->TotalsCondition = QStringLiteral("1");
    g->HeaderCondition = QStringLiteral("0");
    g->NoDelete = true;
    g->Separate = true;
    g->NewPage = true;
    g->OneLineTotalFont = true;
    // Both lines hold an item called TITEM1. They do not collide because items are stored below
    // their line, as in REP_GROUPS\GROUP1\TLINE1.
    for (const char* id : {"TLINE1", "TLINE2"}) {
        g->Lines.push_back(std::make_unique<TXRTotalLine>(g));
        TXRTotalLine& line = *g->Lines.back();
        line.Identifier = QString::fromLatin1(id);
        line.Name = QStringLiteral("Итоги");
        line.NoSeparators = false;
        line.NoFrame = true;
        line.AllRecords = true;
        line.TopLine = false;
        line.BottomLine = true;
        line.OneLineTotals = false;
        line.EmptyGroupTotals = false;
        line.ReportEndTotals = false;
        line.ZeroTotals = false;
        line.BandKind = 1;
        TXRTotalItem* item = line.AddItem(nullptr, nullptr);
        item->Identifier = QStringLiteral("TITEM1");
        item->Name = QStringLiteral("Всего");
        // Cells are stored by name. Loading returns these names but leaves FirstColumn null, so
        // tying them to real columns is a separate step.
        item->FirstCellName = QStringLiteral("ITEM1");
        item->LastCellName = QStringLiteral("ITEM3");
        item->Source = 1;
        item->Method = 4;
        item->Expression = QStringLiteral("A+B");
        item->Round = true;
        item->Decimals = 3;
        item->Format = QStringLiteral("0.00");
        item->ZeroFormat = QStringLiteral("-");
        item->NegativeFormat = QStringLiteral("(0)");
        item->Bold = true;
        item->Underline = true;
        item->ValueType = xvtNumber;
        item->AlignCode = 3;
    }

    TConfigBase base;
    const int part = OpenPart(base, "g.dat");
    groups.SaveToBase(base, part, QStringLiteral("REP_GROUPS"));
    {
        const int itemPart = base.OpenPath(part, QStringLiteral("REP_GROUPS\\GROUP1\\TLINE1"), false, false);
        const int coll = base.OpenCollection(itemPart, QStringLiteral("TITEM1"), false);
        // Pins the order in which the properties are written, which is not ascending: 1042 comes
        // before 1041 and 1040, 1020 follows 1050, and 1036 closes the list. Reordering the writes
        // breaks this check even if every value survives.
        EXPECT_EQ(PropertyOrder(base, coll), (QList<int>{1000, 1010, 1015, 1025, 1030, 1035, 1042, 1041, 1040, 1045,
                                                         1050, 1020, 1055, 1060, 1065, 1036}));
        // The collection is closed before the part that contains it, and both before the group is
        // loaded through the same base.
        base.CloseCollection(coll);
        base.ClosePart(itemPart);
    }

    TXRGroups back;
    back.LoadFromBase(base, part, true, QStringLiteral("REP_GROUPS"));
    ASSERT_EQ(back.Count(), 1);
    const TXRGroup* bg = back.GetItem(0);
    EXPECT_EQ(bg->Identifier, "GROUP1");
    EXPECT_EQ(bg->Name, "По отделам");
    EXPECT_EQ(bg->Expression, "DEPT");
    EXPECT_EQ(bg->TotalsCondition, "1");
    EXPECT_EQ(bg->HeaderCondition, "0");
    EXPECT_TRUE(bg->NoDelete && bg->Separate && bg->NewPage && bg->OneLineTotalFont);
    EXPECT_FALSE(bg->RawData.isEmpty());
    ASSERT_EQ(bg->Lines.size(), 2u);
    // Looks at the second line, which also shows that reading carries on past the first line and
    // its items.
    const TXRTotalLine& bl = *bg->Lines[1];
    EXPECT_EQ(bl.Identifier, "TLINE2");
    EXPECT_EQ(bl.Group, bg);
    EXPECT_TRUE(bl.RawData.isEmpty());  // a group's lines keep no raw copies
    EXPECT_EQ(bl.Name, "Итоги");
    EXPECT_FALSE(bl.NoSeparators);
    EXPECT_TRUE(bl.NoFrame && bl.AllRecords && bl.BottomLine);
    EXPECT_FALSE(bl.TopLine || bl.OneLineTotals || bl.EmptyGroupTotals || bl.ReportEndTotals || bl.ZeroTotals);
    EXPECT_EQ(bl.BandKind, 1);
    ASSERT_EQ(bl.Count(), 1);
    const TXRTotalItem* bi = bl.GetItem(0);
    EXPECT_EQ(bi->Identifier, "TITEM1");
    EXPECT_EQ(bi->Name, "Всего");
    EXPECT_EQ(bi->FirstCellName, "ITEM1");
    EXPECT_EQ(bi->LastCellName, "ITEM3");
    EXPECT_EQ(bi->Source, 1);
    EXPECT_EQ(bi->Method, 4);
    EXPECT_EQ(bi->Expression, "A+B");
    EXPECT_TRUE(bi->Round);
    EXPECT_EQ(bi->Decimals, 3);
    EXPECT_EQ(bi->Format, "0.00");
    EXPECT_EQ(bi->ZeroFormat, "-");
    EXPECT_EQ(bi->NegativeFormat, "(0)");
    // Italic was not set before saving, so it must read false beside the two styles that were.
    EXPECT_TRUE(bi->Bold && bi->Underline && !bi->Italic);
    EXPECT_EQ(bi->ValueType, xvtNumber);
    EXPECT_EQ(bi->AlignCode, 3);
    EXPECT_EQ(bi->FirstColumn, nullptr);

    // A deleted line leaves nothing behind after the next save.
    g->Lines.erase(g->Lines.begin());
    groups.SaveToBase(base, part, QStringLiteral("REP_GROUPS"));
    // Loads into an object that already holds two lines. Finding one afterwards shows that loading
    // replaces the contents and does not append. The references bg, bl and bi belong to the
    // earlier load and are not read again.
    back.LoadFromBase(base, part, false, QStringLiteral("REP_GROUPS"));
    ASSERT_EQ(back.GetItem(0)->Lines.size(), 1u);
    EXPECT_EQ(back.GetItem(0)->Lines[0]->Identifier, "TLINE2");
    base.ClosePart(part);
    base.Close();
}

TEST_F(XRGroupsTest, GroupWithoutNewPagePropertyReadsFalse)
{
    TConfigBase base;
    const int part = OpenPart(base, "n.dat");
    const int groupsPart = base.OpenPart(part, QStringLiteral("REP_GROUPS"), true);
    const int coll = base.OpenCollection(groupsPart, QStringLiteral("G"), true);
    // Writes the name property and nothing else, which leaves the other group properties absent.
    base.WriteString(coll, 10, QStringLiteral("Имя"));
    base.CloseCollection(coll);
    base.ClosePart(groupsPart);
    TXRGroup group(nullptr);
    // Must be set before loading, since the group finds its own collection under the part by this
    // identifier.
    group.Identifier = QStringLiteral("G");
    // Both flags start as true so that a reset can be told from a value left alone: NewPage must
    // turn false, Separate must not change.
    group.NewPage = true;
    group.Separate = true;
    const int reopened = base.OpenPart(part, QStringLiteral("REP_GROUPS"), false);
    group.LoadFromBase(base, reopened, false);
    EXPECT_EQ(group.Name, "Имя");
    EXPECT_FALSE(group.NewPage);
    EXPECT_TRUE(group.Separate);  // other absent properties stay
    base.ClosePart(reopened);
    base.ClosePart(part);
    base.Close();
}

TEST_F(XRGroupsTest, ParametersStoredByUpperCaseName)
{
    TXRParams params;
    TXRParam* sum = params.AddParam();
    sum->Name = QStringLiteral("Sum");
    sum->Value = QStringLiteral("1");
    TXRParam* upper = params.AddParam();
    // Differs from the first parameter by case alone. In memory both exist and a search for "sum"
    // returns the first one; in the store they share one key.
    upper->Name = QStringLiteral("SUM");
    upper->Value = QStringLiteral("2");
    upper->Type = 4;
    TXRParam* hidden = params.AddParam();
    hidden->Name = QStringLiteral("Дата");
    hidden->Type = 2;
    hidden->Visible = false;
    hidden->Description = QStringLiteral("Отчетная дата");
    EXPECT_EQ(params.FindParam("sum"), sum);
    TXRParams copy;
    copy.Assign(params);
    // Overwrites the first entry of the copy with the contents of hidden; the second entry keeps
    // its value and params itself is still saved with "Sum" in first place.
    copy.SetItem(0, *hidden);
    EXPECT_EQ(copy.GetItem(0)->Name, "Дата");
    EXPECT_FALSE(copy.GetItem(0)->Visible);
    EXPECT_EQ(copy.GetItem(1)->Value, "2");

    TConfigBase base;
    const int part = OpenPart(base, "p.dat");
    params.SaveToBase(base, part);
    TXRParams back;
    back.LoadFromBase(base, part, true);
    // Three parameters were saved but two come back: "Sum" and "SUM" both go under SUM and the
    // later one wins, hence value "2" and type 4.
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(0)->Name, "SUM");
    EXPECT_EQ(back.GetItem(0)->Value, "2");
    EXPECT_EQ(back.GetItem(0)->Type, 4);
    EXPECT_EQ(back.GetItem(1)->Name, "Дата");
    EXPECT_EQ(back.GetItem(1)->Type, 2);
    EXPECT_FALSE(back.GetItem(1)->Visible);
    EXPECT_EQ(back.GetItem(1)->Description, "Отчетная дата");
    EXPECT_FALSE(back.GetItem(1)->RawData.isEmpty());

    // A parameter without property 4 stays visible.
    const int coll = base.OpenPath(part, QStringLiteral("REP_PARAMS\\NEW"), true, true);
    base.WriteString(coll, 0, QStringLiteral("New"));
    base.CloseCollection(coll);
    back.LoadFromBase(base, part, false);
    // The two parameters from the first load are replaced, not added to: 2 stored earlier plus the
    // new one make 3, where appending would give 5.
    ASSERT_EQ(back.Count(), 3);
    EXPECT_TRUE(back.FindParam("new")->Visible);
    base.ClosePart(part);
    base.Close();

    struct Case {
        int type, valueType;
    };
    // Types 0 to 3 keep their number, 4 and 5 both become 0, and 6 becomes 7, so a parameter type
    // cannot simply be used as a value type.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{5, 0}, Case{6, 7}})
        EXPECT_EQ(ParamValueType(c.type), c.valueType) << c.type;
}

} // namespace
