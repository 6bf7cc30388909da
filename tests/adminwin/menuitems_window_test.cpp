// Menu items on screen: the stored properties with the item's picture, and
// the operations of a level with two lines of a list box exchanged.
#include "admin/MenuAdminFixture.h"

#include "adminwin/MenuItemWidgets.h"
#include "configbase/ConfigBase.h"

#include <QColor>
#include <QListWidget>

namespace {

// Takes a menu item through a configuration collection and back, then works a whole level in
// memory, in a list box and on disk. The first test writes the item, lists the raw properties by
// number and type, reads them into a new item, and finally overwrites single properties to see how
// reading corrects them. The second builds a small menu file, loads it through the fixture's menu
// object, and checks search, copying, moving, deleting and saving in turn, each step starting from
// the state the previous one left.
TEST_F(MenuAdminTest, TheTwentyTwoPropertiesKeepTheirTypes)
{
    // Fewer fields get a value here than there are properties in the list expected below, so
    // fields left at their defaults are written as well.
    TCustMenuItem item;
    item.Code = "CODE";
    item.Caption = "Пункт";
    item.ActionKind = makActivator;
    item.ActivatorName = "ACT";
    item.ActivatorParam = "P";
    item.SystemProcedure = 12;
    item.NoDelete = true;
    item.ToolPanel = 1;
    item.ToolPosition = 70000;  // wider than 16 bits: written as a 32-bit integer
    item.Position = "2";
    item.Hidden = true;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    SetMenuItemGlyph(item, picture);
    item.NumGlyphs = 2;
    EXPECT_TRUE(item.GlyphData.startsWith("BM"));

    MakeDat("p/menu.dat", "ME", 50);
    TConfigBase base;
    ASSERT_TRUE(base.Open(Path("p/menu.dat"), false, QString(), 0));
    const int coll = base.OpenCollection(-1, "CODE", true);
    item.WriteProperties(base, coll);
    QStringList stored;
    TCfgPropertyRec rec;
    // Walks the raw records in file order, so both the numbering and the stored type are pinned.
    // SystemProcedure 12, for example, shows up as "70:6", ToolPosition 70000 as "101:2" and the
    // picture as "102:5".
    for (bool more = base.FirstProperty(coll, rec); more; more = base.NextProperty(coll, rec))
        stored << QString("%1:%2").arg(rec.Number).arg(rec.Type);
    // The file keeps an integer below 256 in a byte (type 6) and one up to
    // 65535 in a word, whichever width it was written with.
    EXPECT_EQ(stored, (QStringList{"10:4", "11:4", "20:4", "30:6", "40:4", "45:4", "46:4", "47:4", "50:4", "60:4",
                                   "61:4", "62:4", "70:6", "80:7", "90:7", "100:6", "101:2", "102:5", "103:6", "300:4",
                                   "301:4", "302:7"}));

    // A new item, so the values checked below can only come from the collection.
    TCustMenuItem back;
    back.ReadProperties(base, coll);
    EXPECT_EQ(back.Caption, "Пункт");
    EXPECT_EQ(back.ActionKind, makActivator);
    EXPECT_EQ(back.ActivatorParam, "P");
    EXPECT_EQ(back.SystemProcedure, 12);
    EXPECT_TRUE(back.NoDelete);
    EXPECT_EQ(back.ToolPanel, 1);
    EXPECT_EQ(back.ToolPosition, 70000);
    EXPECT_EQ(back.NumGlyphs, 2);
    EXPECT_EQ(back.Position, "2");
    EXPECT_TRUE(back.Hidden);
    const QImage glyph = MenuItemGlyph(back);
    ASSERT_FALSE(glyph.isNull());
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(QColor(glyph.pixel(3, 3)), QColor(Qt::red));

    // What reading makes of values out of range and of missing ones.
    const struct {
        // The first three columns are written, the last three expected after reading. Procedure 37
        // is kept, while 38 and -1 both become 0. Tool panel -1 turns the stored position 7 into
        // 0, while panels 0 and 1 leave it. Without a picture the stored glyph count 4 is read as
        // 0.
        int SystemProcedure;
        int ToolPanel;
        bool Picture;
        int ExpectedProcedure;
        int ExpectedPosition;
        int ExpectedGlyphs;
    } cases[] = {{38, 0, true, 0, 7, 4}, {-1, -1, true, 0, 0, 4}, {37, 1, false, 37, 7, 0}};
    for (const auto& c : cases) {
        base.WriteLong(coll, 70, c.SystemProcedure);
        base.WriteLong(coll, 100, c.ToolPanel);
        base.WriteLong(coll, 101, 7);
        base.WriteLong(coll, 103, 4);
        // The cases share one collection, so the last one must write an empty block; otherwise the
        // picture of the case before would still be there.
        base.WriteBinary(coll, 102, c.Picture ? item.GlyphData.constData() : "", c.Picture ? int(item.GlyphData.size()) : 0);
        TCustMenuItem read;
        read.ReadProperties(base, coll);
        EXPECT_EQ(read.SystemProcedure, c.ExpectedProcedure);
        EXPECT_EQ(read.ToolPosition, c.ExpectedPosition);
        EXPECT_EQ(read.NumGlyphs, c.ExpectedGlyphs);
        EXPECT_EQ(!MenuItemGlyph(read).isNull(), c.Picture);
    }
    base.CloseCollection(coll);
    base.Close();

    TCustMenuItem none;
    SetMenuItemGlyph(none, QImage());
    EXPECT_TRUE(none.GlyphData.isEmpty());
    EXPECT_EQ(none.NumGlyphs, 0);
}

TEST_F(MenuAdminTest, LevelOperations)
{
    const QString user = MakeMenu("l/user.dat", 50,
                                  {Leaf("A", "Первый", "TA", "0"), Leaf("B", "Второй", "TB", "1"),
                                   Submenu("S", "Подменю", {Leaf("C", "Третий", "TC")})});
    menu.SetMainFile(user, 50);
    menu.Load(false);
    TCustMenuItems* items = menu.GetItems();
    TCustMenuItem* c = items->FindByCode("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Parent(), items->FindByCode("S"));
    // The search for the receiver's code begins at the argument itself and goes up through its
    // parents: C and S are found on the way from C, A is not.
    EXPECT_TRUE(c->CodeInAncestors(c));
    EXPECT_TRUE(items->FindByCode("S")->CodeInAncestors(c));
    EXPECT_FALSE(items->FindByCode("A")->CodeInAncestors(c));
    EXPECT_EQ(items->PreviousCaption(items->FindByCode("B")), "Первый");
    EXPECT_EQ(items->PreviousCaption(items->FindByCode("A")), "");
    EXPECT_TRUE(items->CanDeleteAll());
    // C lies inside the submenu S, so one protected item further down is enough to block deleting
    // the whole level.
    c->NoDelete = true;
    EXPECT_FALSE(items->CanDeleteAll());

    // A deep copy, merged and sorted, leaves the original alone.
    TCustMenuItems copy;
    copy.Assign(*items);
    EXPECT_EQ(Dump(copy), Dump(*items));
    copy.FindByCode("C")->Caption = "копия";
    EXPECT_EQ(c->Caption, "Третий");

    // Moving two lines exchanges the items, their places and positions, and
    // puts both into the working file.
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\l\\user.dat\r\n");
    FreeDatFilePaths();
    QListWidget list;
    for (int i = 0; i < items->Count(); ++i) {
        auto* line = new QListWidgetItem(items->GetItem(i)->Caption, &list);
        // Lines are added in level order and carry their item's pointer, so row and item index
        // agree when the move starts.
        line->setData(Qt::UserRole, QVariant::fromValue(items->GetItem(i)));
    }
    // A held position "0" and B "1"; after the exchange B has "0" and A "1", and the current row
    // is the target row 1.
    MoveMenuListItem(*items, &list, 0, 1);
    EXPECT_EQ(list.item(0)->text(), "Второй");
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(items->GetItem(0)->Code, "B");
    EXPECT_EQ(items->FindByCode("B")->Position, "0");
    EXPECT_EQ(items->FindByCode("A")->Position, "1");
    EXPECT_EQ(items->GetListItem(0)->Code, "B");

    items->FindByCode("S")->Position = "0";
    // Changing Position alone moves nothing; this call takes S to index 0, ahead of B.
    items->ApplyStoredPosition(items->FindByCode("S"));
    EXPECT_EQ(items->GetItem(0)->Code, "S");
    items->DeleteItem(items->FindByCode("A"));
    EXPECT_EQ(items->FindByCode("A"), nullptr);
    EXPECT_EQ(items->ListCount(), 2);

    // Taking a level hands it over and saves it.
    menu.SetItems(copy);
    // A second object reads the same file, so the changed caption must have reached the disk. The
    // copy was made before the move and the deletion.
    TMenuAdmin again;
    again.SetMainFile(user, 50);
    again.Load(false);
    EXPECT_EQ(again.GetItems()->FindByCode("C")->Caption, "копия");
}

}  // namespace
