// The group tree that the window of a table's form shows, as report texts
// ask for it: which tree of the window counts, and what its selected node
// tells; a Firebird table of groups, offscreen.
#include "../Screenshots.h"
#include "../platform/FbTestDatabase.h"

#include "common/Service.h"
#include "controls/DBTreeView.h"
#include "platform/db/DataSet.h"
#include "tableforms/TfCom.h"
#include "tableformswin/GroupTreeLink.h"
#include "tableformswin/TableFormWindows.h"
#include "tables/GroupTreeLink.h"
#include "tables/XTable.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks how a table finds the group tree shown in its form's window and what that tree's selected
// node reports. The fixture keeps one open query of groups, and AddTree builds trees over it into
// windows that the tests lay out themselves. A TTfCom carries the window and the table points to
// that form through OwnerForm; the search follows this path, so without OwnerForm it finds
// nothing. The link services are registered in the constructor and released in the destructor, so
// they are there throughout each test.
class GroupTreeLinkTest : public ::testing::Test {
protected:
    GroupTreeLinkTest()
    {
        Db.Exec("CREATE TABLE G (CODE VARCHAR(10), PARENT VARCHAR(10), NAME VARCHAR(20))");
        // The middle value is the parent's code: A and B hang under '0', which AddTree names as
        // the top group, and A1 hangs under A.
        for (const char* row : {"'A', '0', 'Материалы'", "'A1', 'A', 'Металл'", "'B', '0', 'Товары'"})
            Db.Exec(QStringLiteral("INSERT INTO G VALUES (%1)").arg(QString::fromUtf8(row)));
        Groups.DatabaseName = Db.Alias;
        Groups.SetSQL("SELECT CODE, PARENT, NAME FROM G");
        Groups.Open();
        RegisterTableFormWindows();
    }
    ~GroupTreeLinkTest() override { ReleaseTableFormWindows(); }

    // A tree over the groups in the given parent, with nothing selected.
    TDBTreeView* AddTree(QWidget* parent)
    {
        auto* tree = new TDBTreeView(parent);
        tree->Tree.DataSet = &Groups;
        tree->Tree.AutoFilter = false;
        tree->Tree.Caption1 = QStringLiteral("Все записи");
        tree->Tree.Caption2 = QStringLiteral("Группы");
        tree->Tree.TopGroupText = QStringLiteral("0");
        tree->BuildTreeFromDataSet();
        // Comes after the build so that a test starts with no node selected; the first check of
        // TheSelectedNodeAndHowItSelects depends on it.
        tree->Tree.Select(nullptr);
        if (parent && parent->layout())
            parent->layout()->addWidget(tree);
        return tree;
    }

    // Declared before Groups, so the query is destroyed first, while its database still exists.
    TFbTestDatabase Db{QStringLiteral("GTDB")};
    TQuery Groups;
};

TEST_F(GroupTreeLinkTest, TheFirstShownTreeOfTheFormsWindowTells)
{
    struct TCase {
        const char* Name;
        // Where the trees stand: "hidden" a hidden panel, "shown" a shown
        // panel, "tab-hidden" a tab page whose tab is hidden, "tab-back" a
        // tab page not in front.
        std::vector<const char*> Places;
        // Counts in the order of Places: for {"hidden", "shown"} the value 1 means the tree in the
        // shown panel.
        int Expected;  // the index of the tree found, -1 none
    };
    const TCase cases[] = {
        {"a tree in a shown panel", {"shown"}, 0},
        {"a hidden panel's tree is passed over", {"hidden", "shown"}, 1},
        {"a page behind its shown tab counts", {"tab-back"}, 0},
        {"a hidden tab's page does not", {"tab-hidden", "shown"}, 1},
        {"no shown tree", {"hidden"}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        window.resize(420, 260);
        auto* layout = new QHBoxLayout(&window);
        QTabWidget* tabs = nullptr;
        std::vector<TDBTreeView*> trees;
        for (const char* place : c.Places) {
            const QString where = QString::fromLatin1(place);
            if (where.startsWith("tab")) {
                if (!tabs) {
                    tabs = new QTabWidget(&window);
                    // This page is added first and stays in front, so the page with the tree gets
                    // index 1 and is never the current one while its tab is shown.
                    tabs->addTab(new QWidget, QStringLiteral("Реквизиты"));
                    layout->addWidget(tabs);
                }
                auto* page = new QWidget;
                page->setLayout(new QVBoxLayout);
                const int index = tabs->addTab(page, QStringLiteral("Группы"));
                trees.push_back(AddTree(page));
                if (where == "tab-hidden")
                    tabs->setTabVisible(index, false);
            } else {
                auto* panel = new QWidget(&window);
                panel->setLayout(new QVBoxLayout);
                layout->addWidget(panel);
                trees.push_back(AddTree(panel));
                // Set explicitly before the window is shown: Qt keeps an explicitly hidden child
                // hidden when its parent appears.
                panel->setVisible(where == "shown");
            }
        }
        window.show();
        TTfCom form;
        form.Window = &window;
        TXTable table;
        // Asked while OwnerForm is still unset, though the window with its trees is already on the
        // screen.
        EXPECT_EQ(FindGroupTree(table), nullptr) << "a table without a form";
        table.OwnerForm = &form;
        TDBTreeView* found = FindGroupTree(table);
        EXPECT_EQ(found, c.Expected < 0 ? nullptr : trees[size_t(c.Expected)]);
        table.OwnerForm = nullptr;
    }
}

TEST_F(GroupTreeLinkTest, TheSelectedNodeAndHowItSelects)
{
    QWidget window;
    window.resize(300, 240);
    window.setLayout(new QVBoxLayout);
    TDBTreeView* tree = AddTree(&window);
    tree->expandAll();
    window.show();
    TTfCom form;
    form.Window = &window;
    TXTable table;
    table.OwnerForm = &form;
    const ITableGroupTree& link = TService<ITableGroupTree>::Get();

    TTreeSelection selection;
    EXPECT_FALSE(link.FindSelection(table, selection)) << "nothing selected";
    struct TCase {
        const char* Key;
        TSelectionMode Mode;
        const char* Text;
        bool Through;
    };
    // A with smTotal also covers its child A1, so ThroughSubGroups is true; A1 with smStrict
    // stands for itself alone, so it is false.
    const TCase cases[] = {
        {"A", smTotal, "Материалы", true},
        {"A1", smStrict, "Металл", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        tree->Tree.SelectionMode = c.Mode;
        // Goes from the key to the node and from the node to the view's index, so the selection is
        // made through the view's current item.
        tree->setCurrentIndex(tree->IndexOf(tree->Tree.FindNode(QString::fromLatin1(c.Key))));
        ASSERT_TRUE(link.FindSelection(table, selection));
        EXPECT_EQ(selection.Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(selection.ThroughSubGroups, c.Through);
    }
    SaveScreenshot(&window, "group-tree-of-a-form");
}

}  // namespace
