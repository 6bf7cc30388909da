// The heading tree and its columns: moves, searches, numbering, column
// order, copying (with the total items of generated copies), and what
// freeing a column or a line does to the total items between them.
#include "ReportTestUtil.h"

#include "reports/XRGroups.h"
#include "reports/XRHeader.h"

namespace {

// Builds small heading trees under one REP_HEADER cell and checks what the tree, its column list
// and the total lines do to one another. A test adds cells with Add, gives leaves a column through
// GetColumn, changes the tree and then reads back both the tree and the list. The root level and
// the cells below it work on the fixture's single column list, so creating, moving or deleting a
// cell can show up there. Total items hang between a line and its columns, and tests with a line
// check both ends. The tree has to be cleared before the column list.
class XRHeaderTest : public ReportFixture {
protected:
    XRHeaderTest() : root(nullptr, &columns, nullptr) { root.AddItem()->Name = QStringLiteral("REP_HEADER"); }
    ~XRHeaderTest() override
    {
        // Cells free their own columns, so they go first, while the list those columns belong to
        // still exists.
        root.Clear();
        columns.Clear();
    }

    TXRHeaderItem* Root() const { return root.First(); }
    // Appends the cell as the last one and makes no column; a test that needs one calls GetColumn
    // itself. Key 0 is an ordinary value here, not a wildcard.
    static TXRHeaderItem* Add(TXRHeaderItem* parent, const QString& name, int32_t key = 0)
    {
        TXRHeaderItem* item = parent->AddSubItem();
        item->Name = name;
        item->Key = key;
        return item;
    }
    // Names the owning cells in list order, which may differ from tree order until RenumberColumns
    // has run. A column without a cell gives "-".
    QStringList ColumnOwners() const
    {
        QStringList names;
        for (int i = 0; i < columns.Count(); ++i)
            names << (columns.GetItem(i)->HeaderItem ? columns.GetItem(i)->HeaderItem->Name : QString("-"));
        return names;
    }

    // Declared before root, which holds its address, so it is built earlier and destroyed later.
    TXRColumns columns;
    TXRHeaderLevel root;
};

TEST_F(XRHeaderTest, RootCellHasAnEmptySubLevel)
{
    ASSERT_NE(Root()->SubLevel, nullptr);
    EXPECT_EQ(Root()->SubLevel->Count(), 0);
    EXPECT_TRUE(Root()->IsRoot());
    // Being a leaf depends on having no sub-cells, not on the sub-level pointer being null.
    EXPECT_TRUE(Root()->IsLeaf());
    EXPECT_FALSE(Root()->IsVisible());  // an empty sub-level shows nothing
}

TEST_F(XRHeaderTest, MoveIntoRefusesParentSelfAndDescendants)
{
    TXRHeaderItem* a = Add(Root(), "A");
    TXRHeaderItem* a1 = Add(a, "A1");
    TXRHeaderItem* a11 = Add(a1, "A11");
    TXRHeaderItem* b = Add(Root(), "B");
    // Root is already a's parent, a is the cell itself, and a1 and a11 lie below it; moving under
    // those two would cut the branch off from the tree.
    for (TXRHeaderItem* target : {Root(), a, a1, a11}) {
        EXPECT_FALSE(a->MoveInto(target)) << target->Name.toStdString();
    }
    EXPECT_FALSE(a1->MoveInto(a));
    // A refused move must leave the tree as it was.
    EXPECT_EQ(a->GetParent(), Root());
    EXPECT_EQ(a1->GetParent(), a);

    // A moved cell goes last; its emptied old level is freed.
    EXPECT_TRUE(a11->MoveInto(b));
    EXPECT_EQ(a1->SubLevel, nullptr);
    EXPECT_EQ(b->FirstSubItem(), a11);
    EXPECT_TRUE(b->Contains(a11));
    EXPECT_FALSE(a->Contains(a11));
    EXPECT_TRUE(a1->MoveInto(b));
    // A value no index can have, which shows that LastSubItem really writes its output: a11 came
    // first at 0, a1 second at 1.
    int index = -7;
    EXPECT_EQ(b->LastSubItem(index), a1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(a->SubLevel, nullptr);
}

TEST_F(XRHeaderTest, SearchesByNameAndKey)
{
    // Keys are added out of order and key 6 sits one level deeper, so neither tree order nor depth
    // alone gives the right answers below.
    TXRHeaderItem* group = Add(Root(), "G");
    TXRHeaderItem* c3 = Add(group, "C", 3);
    TXRHeaderItem* c7 = Add(group, "C", 7);
    TXRHeaderItem* c5 = Add(group, "C", 5);
    TXRHeaderItem* c9 = Add(group, "C", 9);
    TXRHeaderItem* nested = Add(Add(group, "H"), "C", 6);
    (void)c7;
    (void)c9;
    // The smallest key not below the one asked for wins: 5 finds c5 although c7 stands earlier,
    // and 6 finds the nested cell rather than 7. Above the largest key, 9, there is nothing.
    EXPECT_EQ(Root()->FindNextByKey("C", 5), c5);
    EXPECT_EQ(Root()->FindNextByKey("C", 6), nested);
    EXPECT_EQ(Root()->FindNextByKey("C", 10), nullptr);
    EXPECT_EQ(Root()->FindItem("C"), c3);
    EXPECT_EQ(Root()->FindItem("c"), nullptr);  // compared with case
    EXPECT_EQ(Root()->FindItemByKey("C", 6), nested);
    // The exact search needs an equal key, and no C has 0.
    EXPECT_EQ(Root()->FindItemByKey("C", 0), nullptr);

    // c7 and c9 keep empty text keys, so the search for an empty key has two candidates and must
    // return the earlier one.
    c3->TextKey = QStringLiteral("б");
    c5->TextKey = QStringLiteral("а");
    nested->TextKey = QStringLiteral("в");
    EXPECT_EQ(Root()->FindItemByTextKey("C", "в"), nested);
    EXPECT_EQ(Root()->FindItemByTextKey("C", ""), c7);  // both empty
    // "аа" sorts after "а" and before "б", so c5 is passed over and c3 is the nearest key not
    // below it.
    EXPECT_EQ(Root()->FindNextByTextKey("C", "аа"), c3);
    EXPECT_EQ(Root()->FindNextByTextKey("C", "б"), c3);
    EXPECT_EQ(Root()->FindNextByTextKey("C", "г"), nullptr);
}

TEST_F(XRHeaderTest, NumbersAndDeletability)
{
    Add(Root(), "ITEM2");
    Add(Add(Root(), "ITEMa"), "item9")->NoDelete = false;
    // One more than the 2 of ITEM2. ITEMa carries no number, and item9, in lower case and one
    // level down, would have made the result 10.
    EXPECT_EQ(Root()->SubLevel->MaxNameNumber("ITEM", 1), 3);
    EXPECT_TRUE(Root()->SubLevel->AllDeletable());
    // The flag is set on a cell below ITEMa, so the answer for the upper level has to take
    // sub-levels into account.
    Root()->SubLevel->GetItem(1)->FirstSubItem()->NoDelete = true;
    EXPECT_FALSE(Root()->SubLevel->AllDeletable());
}

TEST_F(XRHeaderTest, RenumberPutsColumnsInTreeOrder)
{
    TXRHeaderItem* b = Add(Root(), "B");
    TXRHeaderItem* a = Add(Root(), "A");
    // Columns are made in the order A, B, against the tree order B, A, so that renumbering has
    // something to put right.
    a->GetColumn();
    b->GetColumn();
    TXRHeaderItem* b1 = Add(b, "B1");  // b now has sub-cells: its column goes
    Add(b, "B2");
    TXRHeaderItem* empty = Add(Root(), "E");
    delete empty->AddSubItem();  // leaves E with an empty sub-level
    int counter = 0;
    // Walks the leaves in tree order and counts them in the variable passed in. B1, B2 and E have
    // had no GetColumn call, so their columns are made here; E's empty sub-level is dropped
    // because E counts as a leaf.
    Root()->SubLevel->RenumberColumns(counter);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(ColumnOwners(), (QStringList{"B1", "B2", "A", "E"}));
    EXPECT_EQ(b->Column, nullptr);
    EXPECT_EQ(empty->SubLevel, nullptr);
    EXPECT_EQ(b1->Column->HeaderItem, b1);

    TXRHeaderItemList leaves, inner;
    // True collects the leaves, false the cells with sub-cells. The cell owning the level is not
    // listed, otherwise inner would hold the root as well as B.
    Root()->SubLevel->ListItems(leaves, true);
    Root()->SubLevel->ListItems(inner, false);
    EXPECT_EQ(leaves.size(), 4);
    ASSERT_EQ(inner.size(), 1);
    EXPECT_EQ(inner[0].second, b);
}

TEST_F(XRHeaderTest, HiddenFixedAndVisibleNeighbours)
{
    TXRHeaderItem* g = Add(Root(), "G");
    TXRColumn* c1 = Add(g, "1")->GetColumn();
    TXRColumn* c2 = Add(g, "2")->GetColumn();
    TXRColumn* c3 = Add(Root(), "3")->GetColumn();
    // Hides cell 2 alone, while Fixed is set on the group, so c1 can be fixed only by inheriting
    // it.
    g->FirstSubItem()->NextSibling()->Hidden = true;
    g->Fixed = true;
    EXPECT_TRUE(c2->IsHidden());
    EXPECT_FALSE(c1->IsHidden());
    EXPECT_TRUE(c1->IsFixed());
    EXPECT_FALSE(c3->IsFixed());
    // Passes over hidden c2 and crosses from the group to a column of the level above.
    EXPECT_EQ(c1->NextVisible(), c3);
    EXPECT_EQ(c3->PrevVisible(), c1);
    // Hiding the group hides c1 through its parent, which leaves c3 without a visible column
    // before it.
    g->Hidden = true;
    EXPECT_TRUE(c1->IsHidden());
    EXPECT_EQ(c3->PrevVisible(), nullptr);
}

TEST_F(XRHeaderTest, AlignmentAndData)
{
    struct Case {
        uint8_t code, type;
        int expected;
    };
    // Code 0 lets the value type decide; codes 1 to 3 mean alignments 0 to 2 whatever the type. A
    // number gives 1 under code 0 but 0 under code 1.
    const Case cases[] = {{0, xvtNumber, 1}, {0, xvtText, 0}, {0, xvtDate, 2}, {0, xvtLogical, 2},
                          {0, xvtUnknown, 0}, {1, xvtNumber, 0}, {2, xvtText, 1}, {3, xvtNumber, 2}};
    TXRColumn* column = columns.Add();
    for (const Case& c : cases) {
        column->AlignCode = c.code;
        column->ValueType = c.type;
        EXPECT_EQ(column->GetAlignment(), c.expected) << int(c.code) << "/" << int(c.type);
    }
    // Takes the alignment, not the code: a raw code of 2 would read back as 1.
    column->SetAlignment(2);
    EXPECT_EQ(column->GetAlignment(), 2);

    column->SetData("12345", 5);
    char buffer[8] = {};
    // With -1 the whole stored value is copied and its length returned, so the buffer must have
    // room for all of it.
    EXPECT_EQ(column->GetData(buffer, -1), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "12345");
}

TEST_F(XRHeaderTest, FreeingAColumnFreesTheItemsCoveringIt)
{
    TXRColumn* a = Add(Root(), "A")->GetColumn();
    TXRColumn* b = Add(Root(), "B")->GetColumn();
    TXRTotalLine line(nullptr);
    TXRTotalItem* onlyA = line.AddItem(a, nullptr);
    // An item over two columns is entered in the lists of both ends, hence two items at a and two
    // at b.
    TXRTotalItem* span = line.AddItem(a, b);
    TXRTotalItem* onlyB = line.AddItem(b, nullptr);
    EXPECT_EQ(onlyA->Identifier, "A");
    EXPECT_EQ(onlyA->LastColumn, a);
    ASSERT_EQ(a->TotalItems()->size(), 2u);
    ASSERT_EQ(b->TotalItems()->size(), 2u);

    // Takes onlyA and span with it. Both pointers are dead afterwards, and b's list must have lost
    // span too.
    delete a->HeaderItem;  // the cell frees its column
    ASSERT_EQ(line.Count(), 1);
    EXPECT_EQ(line.GetItem(0), onlyB);
    EXPECT_EQ(*b->TotalItems(), std::vector<TXRTotalItem*>{onlyB});
    (void)span;

    // A line freed before its columns leaves them no dangling items.
    { TXRTotalLine other(nullptr); other.AddItem(b, nullptr); }
    EXPECT_EQ(b->TotalItems()->size(), 1u);
    delete b->HeaderItem;
    EXPECT_EQ(line.Count(), 0);
}

TEST_F(XRHeaderTest, InnerCellColumnIsAnInternalError)
{
    TXRHeaderItem* g = Add(Root(), "G");
    Add(g, "1");
    // A column is returned even after the error is reported, so the caller does not get null.
    EXPECT_NE(g->GetColumn(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Internal error");
    EXPECT_TRUE(boxes[0].Text.endsWith("\nLine: 524"));
}

TEST_F(XRHeaderTest, CopyFromWholeOrWithoutGeneratedCells)
{
    TXRHeaderItem* g = Add(Root(), "G");
    g->Caption = QStringLiteral("Группа");
    TXRHeaderItem* plain = Add(g, "P");
    plain->GetColumn()->Alias = QStringLiteral("P_COL");
    TXRHeaderItem* generated = Add(g, "X");
    generated->Generated = true;
    TXRHeaderItem* reserved = Add(g, "R");
    reserved->Reserved = true;
    delete Add(Root(), "EMPTY")->AddSubItem();  // EMPTY keeps an empty sub-level

    // The copy gets its own column list, and its level belongs to a header, unlike the fixture's
    // root.
    TXRColumns otherColumns;
    TXRHeader built;
    TXRHeaderLevel copyRoot(nullptr, &otherColumns, &built);
    TXRHeaderItem* copy = copyRoot.AddItem();
    copy->CopyFrom(*Root(), false, true);
    ASSERT_NE(copy->SubLevel, nullptr);
    TXRHeaderItem* g2 = copy->FirstSubItem();
    EXPECT_EQ(g2->Caption, "Группа");
    QStringList names;
    for (int i = 0; i < g2->SubLevel->Count(); ++i)
        names << g2->SubLevel->GetItem(i)->Name;
    EXPECT_EQ(names, QStringList({"P"}));  // generated skipped, reserved dropped in a built header
    EXPECT_EQ(copy->SubLevel->Count(), 2);
    EXPECT_EQ(copy->SubLevel->GetItem(1)->SubLevel, nullptr);  // empty level dropped
    EXPECT_EQ(g2->FirstSubItem()->Column->Alias, "P_COL");
    EXPECT_EQ(g2->FirstSubItem()->Column->Number, 0);  // numbered by the built header
    // P's column alone: EMPTY is copied as a cell without a sub-level and gets no column from the
    // copying.
    EXPECT_EQ(otherColumns.Count(), 1);

    copyRoot.Clear();
    otherColumns.Clear();
}

TEST_F(XRHeaderTest, GeneratedCopyTakesTheTotalItemsOfItsSourceColumn)
{
    TXRHeaderItem* source = Add(Root(), "S", 4);
    TXRColumn* sourceColumn = source->GetColumn();
    TXRColumn* other = Add(Root(), "O")->GetColumn();
    TXRTotalLine line(nullptr);
    TXRTotalItem* item = line.AddItem(sourceColumn, nullptr);
    item->Name = QStringLiteral("Итого");
    item->Expression = QStringLiteral("SUM");
    line.AddItem(sourceColumn, other);  // spans two columns: not copied

    TXRHeaderItem* copy = Add(Root(), "S");
    // Set before CopyFrom, so that the copying already meets a generated cell.
    copy->Generated = true;
    copy->CopyFrom(*source, true, true);
    // The line had two items and the one over the single source column is copied, which makes
    // three. The new item stands last and lies on the column CopyFrom gave the copy.
    ASSERT_EQ(line.Count(), 3);
    const TXRTotalItem* added = line.GetItem(2);
    EXPECT_EQ(added->FirstColumn, copy->Column);
    EXPECT_EQ(added->Name, "Итого");
    EXPECT_EQ(added->Expression, "SUM");
    // The source cell's key; the copy itself was added with key 0.
    EXPECT_EQ(added->Key, 4);
    delete copy;
    EXPECT_EQ(line.Count(), 2);
}

TEST_F(XRHeaderTest, StoredTreeKeepsOrderAndColumnProperties)
{
    // Z is added before A, so a store that sorted by name would be noticed.
    TXRHeaderItem* z = Add(Root(), "Z");
    z->Description = QStringLiteral("Описание");
    z->CaptionAlign = 1;
    z->Vertical = true;
    z->Fixed = true;
    z->GetColumn();  // a stale column of a cell that gets sub-cells
    TXRHeaderItem* z1 = Add(z, "Z1");
    TXRColumn* col = z1->GetColumn();
    col->Alias = QStringLiteral("SUMMA");
    col->SourceKind = 2;
    col->ValueType = xvtNumber;
    col->Width = 12;
    col->Decimals = 2;
    col->SumKind = 0;
    col->Repeats = 2;
    col->LookupTable = QStringLiteral("SPR");
    col->Italic = true;
    col->OfficialNumber = QStringLiteral("3а");
    TXRHeaderItem* a = Add(Root(), "A");
    delete a->AddSubItem();  // a keeps an empty sub-level: stored as a leaf

    const QString path = MakeDat("h.dat", QStringLiteral("RE"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        // Saving also tidies the tree in memory: the checks after it find a's empty sub-level and
        // z's stale column gone.
        Root()->SaveToBase(base, -1);
        base.Close();
    }
    EXPECT_EQ(a->SubLevel, nullptr);
    EXPECT_EQ(z->Column, nullptr);

    TXRColumns loadedColumns;
    TXRHeaderLevel loadedRoot(nullptr, &loadedColumns, nullptr);
    TXRHeaderItem* loaded = loadedRoot.AddItem();
    // The stored tree lies under this name, so the cell has to bear it before loading.
    loaded->Name = QStringLiteral("REP_HEADER");
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, path, false, QString(), 0));
    loaded->LoadFromBase(base, -1, true, true);
    {
        // A cell is stored twice over: as a collection with its own properties in its parent's
        // part, and as a part holding its sub-cells. Z1 is therefore looked up inside part Z, and
        // Z itself inside REP_HEADER.
        const int part = base.OpenPath(-1, QStringLiteral("REP_HEADER\\Z"), false, false);
        const int coll = base.OpenCollection(part, QStringLiteral("Z1"), false);
        // Pins the order of writing, which is not ascending: 35 follows 38, and 1060 follows 1095.
        EXPECT_EQ(PropertyOrder(base, coll),
                  (QList<int>{10, 20, 21, 30, 36, 37, 38, 35, 40, 50, 55, 60, 61, 65, 1000, 1001, 1010, 1045, 1050,
                              1055, 1080, 1085, 1090, 1095, 1060, 1065, 1070, 1020, 1030, 1031, 1032, 1033, 1040, 1041,
                              1056, 1057, 1096, 1097, 1098, 1075}));
        base.CloseCollection(coll);
        base.ClosePart(part);
        const int rootPart = base.OpenPart(-1, QStringLiteral("REP_HEADER"), false);
        const int zColl = base.OpenCollection(rootPart, QStringLiteral("Z"), false);
        EXPECT_EQ(base.GetBinarySize(zColl, 1000), -1);  // an inner cell stores no column
        base.CloseCollection(zColl);
        base.ClosePart(rootPart);
    }
    base.Close();

    ASSERT_EQ(loaded->SubLevel->Count(), 2);
    const TXRHeaderItem* lz = loaded->SubLevel->GetItem(0);
    EXPECT_EQ(lz->Name, "Z");
    EXPECT_EQ(lz->Description, "Описание");
    EXPECT_EQ(lz->CaptionAlign, 1);
    EXPECT_TRUE(lz->Vertical);
    EXPECT_TRUE(lz->Fixed);
    EXPECT_FALSE(lz->RawData.isEmpty());
    EXPECT_EQ(lz->Column, nullptr);
    const TXRColumn* lc = lz->FirstSubItem()->Column;
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->Alias, "SUMMA");
    EXPECT_EQ(lc->SourceKind, 2);
    EXPECT_EQ(lc->ValueType, xvtNumber);
    EXPECT_EQ(lc->Width, 12);
    EXPECT_EQ(lc->Decimals, 2);
    EXPECT_EQ(lc->SumKind, 0);
    EXPECT_EQ(lc->Repeats, 2);
    EXPECT_EQ(lc->LookupTable, "SPR");
    EXPECT_TRUE(lc->Italic);
    EXPECT_EQ(lc->OfficialNumber, "3а");
    EXPECT_EQ(loaded->SubLevel->GetItem(1)->Name, "A");
    // A never had GetColumn called, yet comes back with a column because it was stored as a leaf.
    EXPECT_NE(loaded->SubLevel->GetItem(1)->Column, nullptr);
    EXPECT_EQ(loadedColumns.Count(), 2);
    // Frees the loaded cells while their column list is still alive.
    loadedRoot.Clear();
}

} // namespace
