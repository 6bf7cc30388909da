// A program's main window with an armed logon component, bound to the menu:
// its menu bar, both tool panels and their pictures, a line and a button
// running their items; and the dialog "Панели инструментов".
#include "../Screenshots.h"
#include "../admin/MenuItemBuilders.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/Session.h"
#include "admin/UserReg.h"
#include "adminwin/ItemSeq.h"
#include "adminwin/MainMenuWindow.h"
#include "adminwin/MenuItemWidgets.h"
#include "common/Commands.h"
#include "common/RequestTestUtils.h"

#include <QGroupBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace {

using namespace Qt::StringLiterals;

// Two variants side by side on a magenta ground, which is transparent.
QImage Glyph(QColor colour)
{
    // The sheet holds two 16 by 16 cells: the coloured square covers x 2 to 13, the grey one the
    // same place 16 pixels further, 18 to 29. An item given this picture also gets NumGlyphs = 2.
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QPainter p(&picture);
    // The margin of 2 pixels keeps the top-left pixel magenta, and that pixel's colour is the one
    // left out when the picture is drawn.
    p.fillRect(2, 2, 12, 12, colour);
    p.fillRect(18, 2, 12, 12, Qt::gray);
    return picture;
}

QAction* Line(const QList<QAction*>& actions, const QString& caption)
{
    // The text is compared whole, so a mnemonic or number in it must be given too, as in "1 Заказы
    // за декабрь". Of equal captions the first wins.
    for (QAction* a : actions)
        if (a->text() == caption)
            return a;
    // Null for a missing caption; several callers go on to the action without a check, so a
    // renamed line ends the run instead of failing one expectation.
    return nullptr;
}

// The menu lines entered, as the audit log receives them.
class TMenuClicks : public TEventLog {
public:
    QStringList Lines;
    void WriteEvent(const TEvent* event) override { Lines << event->Caption + u": "_s + event->Message; }
};

// A real main window with three upper and two lower buttons. The tests steer it through the levels
// map and read the outcome from runs, clicks and boxes.
class MainMenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeGlobalMenuAdmin();
        auto log = std::make_unique<TMenuClicks>();
        // The plain pointer is taken before the log's ownership moves to the global holder, so
        // that the tests can still read the lines it collected.
        clicks = log.get();
        SetGlobalEventLog(std::move(log));
        // User type 1 is the administrator, which is why a built menu bar here ends with the extra
        // "Администратор меню" line.
        AdmUser().Current.UserType = 1;
        window.resize(760, 420);
        window.setWindowTitle(u"Учет заказов"_s);
        area = new QMdiArea(&window);
        window.setCentralWidget(area);
        // The program's logon component, armed; its start is not run here.
        reg = new TUserReg(&window);
        reg->SetDataFile(u"Orders"_s);
        reg->SetCfgFile(u"main.cfg"_s);
        reg->Loaded();
        // Stopped before any test processes events, since a running timer could fire there and
        // begin the start in the middle of a test.
        if (reg->StartTimer())
            reg->StartTimer()->stop();

        binder = new TMainMenuBinder(&window, area);
        auto* upper = window.addToolBar(u"Верхняя"_s);
        auto* lower = new QToolBar(u"Нижняя"_s, &window);
        window.addToolBar(Qt::BottomToolBarArea, lower);
        // The order of adding is the button's index: an item with place 0 on the upper panel lands
        // on Upper.Button(0). Three and two buttons leave the upper panel one short and the lower
        // one spare for the menu below.
        for (int i = 0; i < 3; ++i)
            binder->Upper.AddToolButton(AddButton(upper));
        for (int i = 0; i < 2; ++i)
            binder->Lower.AddToolButton(AddButton(lower));

        // The builder asks here for the rights to an item. A code missing from the map is entered
        // with 0 by operator[], so items are open unless a test raises their level.
        menu().ItemAccess = [this](const TCustMenuItem& item, TAcsUser& access) {
            access = TAcsUser();
            access.Level = int8_t(levels[item.Code]);
        };
        menu().MainForm = binder;
        menu().Initialized = true;
        // "Заказы", "Календарь" and the leaf window list all name procedure 20, so runs counts
        // their calls together; the click log tells which item it was.
        calendar = RegisterSystemProcedure(20, [this] { ++runs; });
    }
    void TearDown() override
    {
        // The window and its binder are members and outlive this method, so the menu administrator
        // is parted from the binder before it is freed.
        menu().MainForm = nullptr;
        FreeGlobalMenuAdmin();
        FreeAdmUser();
        // The global log owned the object behind clicks, so that pointer is not to be used from
        // here on.
        SetGlobalEventLog(nullptr);
    }
    QToolButton* AddButton(QToolBar* bar)
    {
        auto* b = new QToolButton(bar);
        // A dark yellow picture of the button's own, a colour no menu item uses, so a button that
        // kept it can be told from one that was given an item's picture.
        b->setIcon(QIcon(QPixmap::fromImage(Glyph(Qt::darkYellow))));
        bar->addWidget(b);
        return b;
    }
    static TMenuAdmin& menu() { return GlobalMenuAdmin(); }
    TCustMenuItems& items() { return *menu().GetItems(); }

    // Документы: Заказы (Ctrl+R, picture, upper), -, Скрытый, Закрытый,
    // Счета (upper), Акты (upper, no picture); Окна (window list);
    // Сервис: Календарь (lower, picture).
    void MakeMenu()
    {
        // The last two arguments of AddToolItem are the panel, 0 upper and 1 lower, and the place
        // on it. "Счета" with 0, 1 is thus second on the upper panel.
        TCustMenuItem* docs = AddSubmenu(items(), u"DOCS"_s, u"Документы"_s);
        TCustMenuItem* orders = AddToolItem(*docs->SubItems, u"ORD"_s, u"Заказы"_s, 0, 0);
        orders->ActionKind = makSystemProcedure;
        orders->SystemProcedure = 20;
        orders->ShortCut = u"Ctrl+R"_s;
        SetMenuItemGlyph(*orders, Glyph(Qt::darkGreen));
        orders->NumGlyphs = 2;
        // Boxes recorded so far are dropped, so what a test finds in Texts() comes from its own
        // steps after this point.
        boxes.Boxes.clear();
        AddMenuItem(*docs->SubItems, u"SEP"_s, u"-"_s);
        // Hidden and forbidden differ in the built menu: this line exists but is invisible, while
        // "Закрытый", through its level, stays visible and is disabled.
        AddMenuItem(*docs->SubItems, u"HID"_s, u"Скрытый"_s)->Hidden = true;
        AddMenuItem(*docs->SubItems, u"NO"_s, u"Закрытый"_s);
        TCustMenuItem* invoices = AddToolItem(*docs->SubItems, u"INV"_s, u"Счета"_s, 0, 1);
        SetMenuItemGlyph(*invoices, Glyph(Qt::blue));
        invoices->NumGlyphs = 2;
        AddToolItem(*docs->SubItems, u"ACTS"_s, u"Акты"_s, 0, 2);
        // Place 3 on a panel of three buttons: the item appears in the menu but gets a button
        // after one of the items before it drops out.
        AddToolItem(*docs->SubItems, u"MORE"_s, u"Лишний"_s, 0, 3);
        AddSubmenu(items(), u"WIN"_s, u"Окна"_s)->WindowMenu = true;
        TCustMenuItem* service = AddSubmenu(items(), u"SRV"_s, u"Сервис"_s);
        TCustMenuItem* cal = AddToolItem(*service->SubItems, u"CAL"_s, u"Календарь"_s, 1, 0);
        cal->ActionKind = makSystemProcedure;
        cal->SystemProcedure = 20;
        SetMenuItemGlyph(*cal, Glyph(Qt::red));
        cal->NumGlyphs = 2;
        // Level 2 closes the item. The map is read while the menu is built, so a change made after
        // that needs another BuildMainMenu to show.
        levels[u"NO"_s] = 2;
    }

    // Declared before the pointers below and the owner of what they point to: area, reg, binder
    // and the buttons are created with the window or its bars as parent and must not be deleted by
    // hand.
    QMainWindow window;
    QMdiArea* area = nullptr;
    TUserReg* reg = nullptr;
    TMainMenuBinder* binder = nullptr;
    // Access level by item code: 0, the default, opens an item, and 2 disables its line and takes
    // it off the panel.
    std::map<QString, int> levels;
    int runs = 0;
    TRegistration calendar;
    TMenuClicks* clicks = nullptr;
    TBoxRecorder boxes;
    QStringList Texts() const
    {
        QStringList out;
        for (const TMessageBoxRequest& b : boxes.Boxes)
            out << b.text;
        return out;
    }
};

TEST_F(MainMenuWindowTest, MenuBarPanelsAndPictures)
{
    MakeMenu();
    window.show();
    // The cache key identifies the icon itself. It is read before the build so that a replaced
    // icon is noticed even if it looks the same.
    const qint64 keptIcon = binder->Upper.Button(2)->icon().cacheKey();
    menu().BuildMainMenu();
    // The panels lay their buttons out when events are processed.
    QApplication::processEvents();

    const QList<QAction*> top = window.menuBar()->actions();
    QStringList captions;
    for (QAction* a : top)
        captions << a->text();
    // An administrator without a menu-editor line gets the extra one.
    EXPECT_EQ(captions, (QStringList{u"Документы"_s, u"Окна"_s, u"Сервис"_s, u"Администратор меню"_s}));

    QMenu* docs = Line(top, u"Документы"_s)->menu();
    ASSERT_NE(docs, nullptr);
    const QList<QAction*> lines = docs->actions();
    // All seven entries of "Документы" count, the separator and the hidden line included, which
    // puts the separator at index 1.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[1]->isSeparator());
    EXPECT_FALSE(Line(lines, u"Скрытый"_s)->isVisible());
    EXPECT_FALSE(Line(lines, u"Закрытый"_s)->isEnabled());
    EXPECT_EQ(Line(lines, u"Заказы"_s)->shortcut(), QKeySequence(u"Ctrl+R"_s));
    EXPECT_FALSE(Line(lines, u"Заказы"_s)->icon().isNull());
    EXPECT_TRUE(Line(lines, u"Акты"_s)->icon().isNull());

    // Three items for the upper panel fill its three buttons; the fourth gets none.
    QStringList hints;
    // isVisible() answers true just for a button whose window is shown and whose bar has been laid
    // out, hence the show and the event round above.
    for (int i = 0; i < binder->Upper.Count(); ++i)
        hints << (binder->Upper.Button(i)->isVisible() ? binder->Upper.Button(i)->toolTip() : u"<hidden>"_s);
    EXPECT_EQ(hints, (QStringList{u"Заказы"_s, u"Счета"_s, u"Акты"_s}));
    // An item without a picture leaves the button its own.
    EXPECT_EQ(binder->Upper.Button(2)->icon().cacheKey(), keptIcon);
    EXPECT_TRUE(binder->Lower.Button(0)->isVisible());
    // One lower item for two buttons: the spare one is hidden and disabled too, so that it can't
    // be reached in another way.
    EXPECT_FALSE(binder->Lower.Button(1)->isVisible());
    EXPECT_FALSE(binder->Lower.Button(1)->isEnabled());

    // A line and a button run their item.
    Line(lines, u"Заказы"_s)->trigger();
    binder->Lower.Button(0)->click();
    // Both items run procedure 20, one through its menu line and one through its button, which
    // makes two.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(clicks->Lines, (QStringList{u"Вход в пункт меню: Заказы"_s, u"Вход в пункт меню: Календарь"_s}));

    // The window list shows the open child windows.
    auto* child = area->addSubWindow(new QTextEdit);
    child->setWindowTitle(u"Заказы за декабрь"_s);
    child->show();
    QMenu* windows = Line(top, u"Окна"_s)->menu();
    // The list is filled when the menu is about to open. Emitting the signal fills it without a
    // pop-up on screen; the leading "1 " in the caption is the window's number.
    emit windows->aboutToShow();
    EXPECT_NE(Line(windows->actions(), u"1 Заказы за декабрь"_s), nullptr);

    SaveScreenshot(&window, u"mainmenu_host"_s);
    if (!ScreenshotFolder().isEmpty()) {
        docs->popup(window.mapToGlobal(QPoint(4, window.menuBar()->height())));
        QApplication::processEvents();
        SaveScreenshot(docs, u"mainmenu_host_documents"_s);
        docs->hide();
    }

    // A rebuild after the user lost the upper panel's first item; the
    // menus of the former build are gone.
    levels[u"ORD"_s] = 2;
    menu().BuildMainMenu();
    // The former menus go once the event loop comes round.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The baseline is taken after one rebuild with its deferred deletions delivered; a second
    // rebuild must end with the same numbers. A build that left old menus or actions behind would
    // raise them.
    const qsizetype menus = window.menuBar()->findChildren<QMenu*>().size();
    const qsizetype lineCount = window.menuBar()->findChildren<QAction*>().size();
    menu().BuildMainMenu();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.menuBar()->findChildren<QMenu*>().size(), menus);
    EXPECT_EQ(window.menuBar()->findChildren<QAction*>().size(), lineCount);
    QApplication::processEvents();
    // With "Заказы" closed the others move up one button: "Счета" to 0, "Акты" to 1 and "Лишний",
    // left out before, to 2.
    EXPECT_EQ(binder->Upper.Button(0)->toolTip(), u"Счета"_s);
    EXPECT_EQ(binder->Upper.Button(2)->toolTip(), u"Лишний"_s);
    // "Счета" has no table form alias, so its click ends in a message and runs stays at 2.
    binder->Upper.Button(0)->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Texts(), QStringList{u"В настройке пункта меню не задан псевдоним табличной формы"_s});
}

// A line without a submenu of its own that is to list the windows lists
// them, and runs its item when the list opens, as a click on it would.
TEST_F(MainMenuWindowTest, ALeafLineListsTheWindows)
{
    TCustMenuItem* list = AddMenuItem(items(), u"WLIST"_s, u"Окна"_s);
    list->WindowMenu = true;
    list->SystemProcedure = 20;
    window.show();
    menu().BuildMainMenu();
    auto* child = area->addSubWindow(new QTextEdit);
    child->setWindowTitle(u"Счета за май"_s);
    child->show();

    QAction* line = Line(window.menuBar()->actions(), u"Окна"_s);
    ASSERT_NE(line, nullptr);
    QMenu* windows = line->menu();
    ASSERT_NE(windows, nullptr);
    // One signal does both things: it fills the list and runs the item, so runs goes from 0 to 1.
    emit windows->aboutToShow();
    EXPECT_NE(Line(windows->actions(), u"1 Счета за май"_s), nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clicks->Lines, QStringList{u"Вход в пункт меню: Окна"_s});
    if (!ScreenshotFolder().isEmpty()) {
        // popup() emits aboutToShow again and so would run the item once more; the counts are
        // therefore checked before it.
        windows->popup(window.mapToGlobal(QPoint(4, window.menuBar()->height())));
        QApplication::processEvents();
        SaveScreenshot(windows, u"mainmenu_leaf_window_list"_s);
        windows->hide();
    }
}

TEST_F(MainMenuWindowTest, CloseAllChildWindowsLastFirst)
{
    QStringList closed;
    for (const QString& title : {u"Первое"_s, u"Второе"_s, u"Третье"_s}) {
        auto* w = area->addSubWindow(new QTextEdit);
        w->setWindowTitle(title);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // The title is captured by value, because at the time of the signal the child window is
        // already being destroyed and can't be asked for it.
        QObject::connect(w, &QObject::destroyed, [&closed, title] { closed << title; });
        w->show();
    }
    menu().CloseAllMdiChildren();
    // Deferred deletions are delivered in the order they were posted, so the titles come out in
    // the order the windows were closed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, (QStringList{u"Третье"_s, u"Второе"_s, u"Первое"_s}));
    EXPECT_EQ(binder->ChildWindowCount(), 0);
}

// A line shows the first variant of its button's picture, the colour of
// the picture's top-left pixel left out, and the caption beside it.
TEST_F(MainMenuWindowTest, ButtonOrderLinesShowTheFirstPictureVariant)
{
    MakeMenu();
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, 16, 16, Qt::red);
    // The corner pixel sets the see-through colour. The whole column x = 1 gets the same green, so
    // the test also shows that the colour is left out beyond the corner: none of the 17 green
    // pixels may appear.
    picture.setPixel(0, 0, qRgb(0, 255, 0));
    for (int y = 0; y < 16; ++y)
        picture.setPixel(1, y, qRgb(0, 255, 0));
    // The search goes down into submenus: "ORD" lies in "Документы" and is found from the
    // top-level list.
    TCustMenuItem* orders = items().FindByCode(u"ORD"_s);
    SetMenuItemGlyph(*orders, picture);
    orders->NumGlyphs = 2;
    // Data that is no picture is left out, never fatal.
    TCustMenuItem* invoices = items().FindByCode(u"INV"_s);
    invoices->GlyphData = "no picture";
    invoices->NumGlyphs = 1;
    EXPECT_TRUE(MenuItemGlyph(*invoices).isNull());
    EXPECT_TRUE(MenuItemIcon(*invoices).isNull());
    TfrmItemSeq dialog(nullptr, items());
    dialog.show();
    QApplication::processEvents();
    SaveScreenshot(&dialog, u"itemseq_picture"_s);
    // The viewport is grabbed, not the list, since visualItemRect answers in viewport coordinates;
    // a grab of the list would be shifted by its frame.
    const QImage shown = dialog.lbItems->viewport()->grab().toImage();
    const QRect line = dialog.lbItems->visualItemRect(dialog.lbItems->item(0));
    int red = 0, blue = 0, green = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Only exact colours count, so the smoothed edges of the caption's letters add nothing
            // to the three sums.
            red += c == Qt::red;
            blue += c == Qt::blue;
            green += c == QColor(0, 255, 0);
        }
    EXPECT_GT(red, 0) << "the first variant is drawn";
    EXPECT_EQ(blue, 0) << "the second variant is not";
    EXPECT_EQ(green, 0) << "the top-left colour is see-through";
    // The item whose picture data can't be read still has its line, with the caption alone.
    EXPECT_EQ(dialog.lbItems->item(1)->text(), u"Счета"_s);
}

TEST_F(MainMenuWindowTest, ButtonOrderDialog)
{
    MakeMenu();
    TfrmItemSeq dialog(nullptr, items());
    auto lines = [&dialog] {
        QStringList out;
        for (int i = 0; i < dialog.lbItems->count(); ++i)
            out << dialog.lbItems->item(i)->text();
        return out;
    };
    EXPECT_EQ(dialog.windowTitle(), u"Панели инструментов"_s);
    EXPECT_EQ(lines(), (QStringList{u"Заказы"_s, u"Счета"_s, u"Акты"_s, u"Лишний"_s}));
    // "OK" waits for a change, and the first line is current from the start, so it can move down
    // but not up.
    EXPECT_FALSE(dialog.bbOK->isEnabled());
    EXPECT_FALSE(dialog.bbUp->isEnabled());
    EXPECT_TRUE(dialog.bbDown->isEnabled());
    dialog.show();
    SaveScreenshot(&dialog, u"itemseq"_s);

    dialog.bbDown->click();
    EXPECT_EQ(lines(), (QStringList{u"Счета"_s, u"Заказы"_s, u"Акты"_s, u"Лишний"_s}));
    EXPECT_EQ(dialog.lbItems->currentRow(), 1);
    EXPECT_TRUE(dialog.bbOK->isEnabled());
    // Switching panels keeps the new upper order pending. The lower panel has a single line, so
    // neither direction is open.
    dialog.rbLower->click();
    EXPECT_EQ(lines(), QStringList{u"Календарь"_s});
    EXPECT_FALSE(dialog.bbUp->isEnabled());
    EXPECT_FALSE(dialog.bbDown->isEnabled());
    dialog.bbOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // "OK" stores both panels, also the one not shown at the moment. The swap of the first two
    // upper lines gives "Счета" 0 and "Заказы" 1; "Календарь" keeps 0.
    EXPECT_EQ(items().FindByCode(u"INV"_s)->ToolPosition, 0);
    EXPECT_EQ(items().FindByCode(u"ORD"_s)->ToolPosition, 1);
    EXPECT_EQ(items().FindByCode(u"CAL"_s)->ToolPosition, 0);

    // Cancel changes nothing.
    TfrmItemSeq again(nullptr, items());
    again.lbItems->setCurrentRow(0);
    // This would swap the two back to 1 and 0; the positions checked after the cancel are still
    // those of the first dialog.
    again.bbDown->click();
    again.bbCancel->click();
    EXPECT_EQ(items().FindByCode(u"INV"_s)->ToolPosition, 0);
    EXPECT_EQ(items().FindByCode(u"ORD"_s)->ToolPosition, 1);
}

}  // namespace
