// The workbench's node tree: positions, levels, deletion with the selection,
// pre-order and visible walks, marked-node search, and its item model.
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/UpgradeTreeView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

namespace {

// Gathers captions from First onwards until the chosen step gives null. The starting node is taken
// without a visibility check.
QStringList Walk(const TUpgradeTree& t, bool visibleOnly)
{
    QStringList r;
    for (TUpgradeNode* n = t.First(); n; n = visibleOnly ? n->NextVisible() : n->Next())
        r << n->Text();
    return r;
}

// Last gives the final node of the whole order, which may lie inside a collapsed parent. The
// visible walk therefore climbs to the nearest visible ancestor first; otherwise it would start
// with a caption that the forward walk leaves out.
QStringList WalkBack(const TUpgradeTree& t, bool visibleOnly)
{
    QStringList r;
    TUpgradeNode* n = t.Last();
    while (n && visibleOnly && !n->IsVisible())
        n = n->Parent();
    for (; n; n = visibleOnly ? n->PrevVisible() : n->Prev())
        r << n->Text();
    return r;
}

// a(a1(a11), a2), b(b1), c
struct Sample {
    TUpgradeTree t;
    TUpgradeNode *a, *a1, *a11, *a2, *b, *b1, *c;
    Sample()
    {
        // c is added before b and a2 before a1, so the expected order holds only if InsertBefore
        // and AddChildFirst place their nodes by position and not by time of creation.
        a = t.AddChild(nullptr, "a");
        c = t.AddChild(nullptr, "c");
        b = t.InsertBefore(c, "b");
        a2 = t.AddChild(a, "a2");
        a1 = t.AddChildFirst(a, "a1");
        a11 = t.AddChild(a1, "a11");
        // Position 5 is past the end of b, which has no children yet. The call must still add b1,
        // as its only child.
        b1 = t.InsertChild(b, 5, "b1");
    }
};

TEST(UpgradeTree, PositionsLevelsAndWalks)
{
    Sample s;
    EXPECT_EQ(s.t.Count(), 7);
    EXPECT_EQ(Walk(s.t, false), QStringList({"a", "a1", "a11", "a2", "b", "b1", "c"}));
    EXPECT_EQ(WalkBack(s.t, false), QStringList({"c", "b1", "b", "a2", "a11", "a1", "a"}));
    // Levels count from 0 at the top: a is 0, a1 is 1, a11 is 2.
    EXPECT_EQ(s.a11->Level(), 2);
    // Index is the position among siblings, from 0, whatever the number of nodes below them: a is
    // 0 and b is 1, although a has three descendants.
    EXPECT_EQ(s.b->Index(), 1);
    EXPECT_EQ(s.a2->PrevSibling(), s.a1);
    EXPECT_TRUE(s.a11->HasAsParent(s.a));

    // New nodes start collapsed, so only the top level is visible.
    EXPECT_EQ(Walk(s.t, true), QStringList({"a", "b", "c"}));
    s.t.Expand(s.a);
    // Expanding a alone shows a1 and a2; a11 stays hidden because a1 is still collapsed.
    EXPECT_EQ(Walk(s.t, true), QStringList({"a", "a1", "a2", "b", "c"}));
    EXPECT_EQ(WalkBack(s.t, true), QStringList({"c", "b", "a2", "a1", "a"}));
    EXPECT_FALSE(s.a11->IsVisible());
    // With the second argument true the expansion goes on below a and opens a1 too, which brings
    // a11 into view.
    s.t.Expand(s.a, true);
    EXPECT_TRUE(s.a11->IsVisible());
    s.t.FullCollapse();
    // The nested a1 is checked because closing only the top level would hide a11 as well, yet
    // leave a1 expanded.
    EXPECT_FALSE(s.a1->Expanded());
}

// A node and a list entry hand their object back only as the type the
// master gave it: a node of another level read as this one's object gives
// null, not the other object's memory; a flag word is no object at all.
TEST(UpgradeTree, NodeDataAnswersOnlyAsTheTypeItWasGiven)
{
    struct TTable {
        int Fields = 3;
    };
    struct TField {
        QString Name;
    };
    TTable table;
    TField field{QStringLiteral("F1")};
    TUpgradeTree t;
    TUpgradeNode* object = t.AddChild(nullptr, "T", &table);
    TUpgradeNode* element = t.AddChild(object, "F1", &field);
    TUpgradeNode* leaf = t.AddChild(element, "Имя");
    // The word shares the place of the object pointer. It must come back as a number and must not
    // pass for an address.
    leaf->SetDataWord(5);
    const TTable* constTable = &table;
    // The object is handed over as const, yet it is found again as plain TTable: constness is not
    // part of the remembered type.
    TUpgradeNode* byConst = t.AddChild(nullptr, "C", constTable);

    EXPECT_EQ(object->DataAs<TTable>(), &table);
    EXPECT_EQ(object->DataAs<TField>(), nullptr);
    EXPECT_EQ(element->DataAs<TField>(), &field);
    EXPECT_EQ(element->DataAs<TTable>(), nullptr);
    EXPECT_EQ(byConst->DataAs<TTable>(), &table);
    EXPECT_EQ(leaf->DataWord(), 5u);
    EXPECT_EQ(leaf->DataAs<TTable>(), nullptr);
    EXPECT_TRUE(object->Data() == &table);
    // Two data values are equal when they hold the same object, even if one was given through a
    // const pointer.
    EXPECT_TRUE(object->Data() == byConst->Data());
    EXPECT_FALSE(t.AddChild(nullptr, "Пусто")->Data());

    // The copy a command makes of a node keeps the type.
    element->SetData(object->Data());
    EXPECT_EQ(element->DataAs<TTable>(), &table);

    TObjectList list;
    list.Add("T", &table);
    list.Add("F1", &field);
    EXPECT_EQ(list.Object(0).As<TTable>(), &table);
    EXPECT_EQ(list.Object(1).As<TTable>(), nullptr);
    EXPECT_EQ(list.IndexOfObject(&field), 1);
    // The element took over the table's data above, so the search finds entry 0 and not the
    // field's entry 1.
    EXPECT_EQ(list.IndexOfObject(element->Data()), 0);
}

TEST(UpgradeTree, MarkedSearchAndMoves)
{
    Sample s;
    s.a11->SetState(nsNew);
    s.c->SetState(nsDiff);
    // A node in state nsNone does not count as marked. b1 lies between a11 and c, so both searches
    // must pass over it.
    s.b1->SetState(nsNone);
    EXPECT_EQ(s.t.NextMarked(s.a, false), s.a11);
    EXPECT_EQ(s.t.NextMarked(s.a, true), s.c) << "a11 is hidden in collapsed a";
    EXPECT_EQ(s.t.PrevMarked(s.c, false), s.a11);
    // Going back from c over visible nodes meets only b and a, and neither is marked.
    EXPECT_EQ(s.t.PrevMarked(s.c, true), nullptr);
    EXPECT_EQ(s.t.NextMarked(s.c, false), nullptr);

    // The whole subtree moves: a11 stays under a1, and its level remains 2 because a1 goes from
    // one top-level parent to another. Position 0 puts a1 before b1, and a2 closes up to index 0
    // in a.
    s.t.MoveTo(s.a1, s.b, 0);
    EXPECT_EQ(s.a11->Level(), 2);
    EXPECT_EQ(s.a1->Parent(), s.b);
    EXPECT_EQ(s.a2->Index(), 0);
    EXPECT_EQ(Walk(s.t, false), QStringList({"a", "a2", "b", "a1", "a11", "b1", "c"}));
    s.t.MoveTo(s.b, s.a11, 0);  // into its own subtree: refused
    EXPECT_EQ(s.b->Parent(), nullptr);
}

TEST(UpgradeTree, DeletingTheSelectionLeavesNoneAndCountsFollow)
{
    Sample s;
    std::vector<TUpgradeNode*> changes;
    s.t.OnChange = [&](TUpgradeNode* n) { changes.push_back(n); };
    s.t.Select(s.a11);
    s.t.Select(s.a11);
    EXPECT_EQ(changes.size(), 1u) << "selecting the same node again is no change";
    // The selected a11 goes with its parent, so the selection must become null and not point to a
    // deleted node. Two of the seven nodes are gone, which leaves 5.
    s.t.Delete(s.a1);
    EXPECT_EQ(s.t.Selected(), nullptr);
    EXPECT_EQ(s.t.Count(), 5);
    EXPECT_EQ(s.a2->Index(), 0);
    // Only b1 is removed; b itself stays, with a, a2 and c.
    s.t.DeleteChildren(s.b);
    EXPECT_FALSE(s.b->HasChildren());
    EXPECT_EQ(s.t.Count(), 4);
    s.t.Clear();
    EXPECT_TRUE(s.t.IsEmpty());
    EXPECT_EQ(s.t.Count(), 0);
}

TEST(UpgradeTree, ModelFollowsTheTree)
{
    Sample s;
    TUpgradeTreeModel model(s.t);
    EXPECT_EQ(model.rowCount(), 3);
    const QModelIndex a = model.index(0, 0);
    EXPECT_EQ(model.rowCount(a), 2);
    const QModelIndex a11 = model.IndexOf(s.a11);
    EXPECT_EQ(model.parent(a11), model.IndexOf(s.a1));
    EXPECT_EQ(model.data(a11).toString(), "a11");
    // A node whose state was not set has no picture. The next lines show that the model reads the
    // state at each request and keeps no earlier answer.
    EXPECT_TRUE(model.data(a11, Qt::DecorationRole).isNull());
    s.a11->SetState(nsDiff);
    EXPECT_FALSE(model.data(a11, Qt::DecorationRole).isNull());

    int inserted = 0, removed = 0;
    // The counters are connected after the sample is built, so they hear only the changes made
    // below.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    s.t.InsertAfter(s.a, "a+");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(1, 0).data().toString(), "a+");
    // b takes b1 with it, but the model reports one removal, that of the top row.
    s.t.Delete(s.b);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    // Between BeginUpdate and EndUpdate the added rows are not announced singly. The count goes
    // from 3 to 103 while the insertion counter stays at 1.
    s.t.BeginUpdate();
    for (int i = 0; i < 100; ++i)
        s.t.AddChild(nullptr, QString::number(i));
    s.t.EndUpdate();
    EXPECT_EQ(model.rowCount(), 103);
    EXPECT_EQ(inserted, 1) << "bulk loading resets once";
}

TEST(UpgradeTree, ViewCarriesUserExpansionAndSelectionToTheTree)
{
    Sample s;
    TUpgradeTreeView view(s.t);
    std::vector<TUpgradeNode*> expanded;
    s.t.OnExpanded = [&](TUpgradeNode* n) { expanded.push_back(n); };
    // From here the change starts in the view and must reach the tree, raising OnExpanded once.
    view.expand(view.Model()->IndexOf(s.a));
    EXPECT_TRUE(s.a->Expanded());
    ASSERT_EQ(expanded.size(), 1u);
    view.setCurrentIndex(view.Model()->IndexOf(s.a2));
    EXPECT_EQ(s.t.Selected(), s.a2);
    // Now the other direction: the tree is changed by code and the view has to follow.
    s.t.Expand(s.b);
    EXPECT_TRUE(view.isExpanded(view.Model()->IndexOf(s.b)));
    s.t.Select(s.b1);
    EXPECT_EQ(view.currentIndex(), view.Model()->IndexOf(s.b1));
}

TEST(UpgradeTree, RowsHoldTheStatePictureAndTheFont)
{
    // The first row has no picture and a small font; a larger font later.
    for (int pixels : {9, 30}) {
        Sample s;
        s.b->SetState(nsDiff);
        TUpgradeTreeView view(s.t);
        QFont font = view.font();
        font.setPixelSize(pixels);
        view.setFont(font);
        view.resize(300, 300);
        view.show();
        // Pending events are handled first, so that showing and resizing take effect before row
        // rectangles are measured.
        QCoreApplication::processEvents();
        const int row = view.visualRect(view.Model()->IndexOf(s.a)).height();
        // The row has to hold the larger of the two, the picture with two pixels to spare or the
        // text, so both bounds are checked for each font size.
        EXPECT_GE(row, StatePictureSize + 2) << pixels;
        EXPECT_GE(row, QFontMetrics(font).height()) << pixels;
        // b has a picture and a has none. Equal heights mean that a state set later does not make
        // a row jump.
        EXPECT_EQ(view.visualRect(view.Model()->IndexOf(s.b)).height(), row);
    }
}

TEST(UpgradeTree, DeferredChildrenAreBuiltOnceWhenFirstAskedForAndViewsHearNothing)
{
    TUpgradeTree t;
    int built = 0;
    // The builder adds children to the very node being built, so AddChild must not start another
    // build for it. The first child is marked so that the marked search below has something to
    // find.
    t.SetChildBuilder([&](TUpgradeNode* n) {
        ++built;
        t.AddChild(n, n->Text() + "1")->SetState(nsNew);
        t.AddChild(n, n->Text() + "2");
    });
    TUpgradeNode* a = t.AddChild(nullptr, "a");
    TUpgradeNode* b = t.AddChild(nullptr, "b");
    TUpgradeNode* c = t.AddChild(nullptr, "c");
    for (TUpgradeNode* n : {a, b, c})
        EXPECT_TRUE(t.DeferChildren(n));
    EXPECT_FALSE(t.DeferChildren(nullptr));
    TUpgradeTreeView view(t);
    TUpgradeTreeModel* model = view.Model();
    // Counts insertions, data changes and resets together; it must still be 0 after two nodes were
    // built.
    int heard = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++heard; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++heard; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++heard; });

    // Drawing a row asks whether it has children: nothing is built for that.
    EXPECT_TRUE(model->hasChildren(model->IndexOf(a)));
    EXPECT_TRUE(a->HasChildren());
    EXPECT_TRUE(a->ChildrenPending());
    // NextBuilt steps over children that are still pending and goes to b, where Next would build
    // them.
    EXPECT_EQ(a->NextBuilt(), b);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(t.Count(), 3);

    // Any look inside builds: the walk, the counts, the view's rows.
    EXPECT_EQ(a->Next()->Text(), "a1");
    EXPECT_EQ(built, 1);
    EXPECT_EQ(model->rowCount(model->IndexOf(b)), 2);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(built, 2) << "built once";
    // The three top nodes and two children each for a and b make 7. c is still pending, and
    // counting the tree does not build it.
    EXPECT_EQ(t.Count(), 7);
    EXPECT_EQ(t.NextMarked(b, false)->Text(), "b1");
    EXPECT_EQ(heard, 0);
    view.expand(model->IndexOf(c));
    EXPECT_TRUE(c->Expanded());
    EXPECT_EQ(c->Child(0)->Level(), 1);
    EXPECT_EQ(c->Child(1)->Index(), 1);

    // Children deleted before they were built are not built afterwards.
    TUpgradeNode* d = t.AddChild(nullptr, "d");
    ASSERT_TRUE(t.DeferChildren(d));
    t.DeleteChildren(d);
    EXPECT_FALSE(d->HasChildren());
    EXPECT_EQ(d->Count(), 0);
    // The three builds are those of a, b and c; d added none.
    EXPECT_EQ(built, 3);
    EXPECT_FALSE(t.DeferChildren(a)) << "a node with children is not deferred again";

    // Without a builder nothing is deferred.
    TUpgradeTree plain;
    EXPECT_FALSE(plain.DeferChildren(plain.AddChild(nullptr, "x")));
}

TEST(UpgradeTree, LargeTreesStayFast)
{
    // 2,000 objects of 50 nodes: building, walking and searching are linear.
    TUpgradeTree t;
    t.BeginUpdate();
    for (int o = 0; o < 2000; ++o) {
        TUpgradeNode* obj = t.AddChild(nullptr, QString::number(o));
        for (int p = 0; p < 7; ++p) {
            TUpgradeNode* sec = t.AddChild(obj, "s");
            for (int l = 0; l < 6; ++l)
                t.AddChild(sec, "l");
        }
    }
    t.EndUpdate();
    // Each object has itself, 7 sections and 7 * 6 leaves: 1 + 7 + 42 = 50.
    EXPECT_EQ(t.Count(), 2000 * 50);
    // The only mark is on the last node, so the search has to pass through the whole tree.
    t.Last()->SetState(nsNew);
    EXPECT_EQ(t.NextMarked(t.First(), false), t.Last());
    int n = 0;
    // The callback counts and returns true each time, so the walk is not cut short.
    t.Walk([&](TUpgradeNode*) { return ++n > 0; });
    EXPECT_EQ(n, 100000);
}

}  // namespace
