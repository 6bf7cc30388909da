// The search strip, the quick filter and the switch hosted by a test window
// over a Firebird table, and the group tree window with a drag; offscreen,
// with pictures.
#include "../QtPrinters.h"
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "controls/DBTreeView.h"
#include "controls/KGetForm.h"
#include "tableformswin/SearchPanels.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class TPanelKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Gives the same answer for whichever window is asked about, so a test locks and unlocks the form
// by setting the flag.
class TPanelLock : public IFormLockQuery {
public:
    bool Locked = false;
    bool IsFormLocked(QWidget*) override { return Locked; }
};

// Opens a Firebird table ordered by NAME with incremental search switched on, the state the search
// strip needs. Message boxes are collected instead of shown.
class SearchPanels_ : public ::testing::Test {
protected:
    SearchPanels_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL, NAME VARCHAR(20), QTY INTEGER, CONSTRAINT PK_S PRIMARY KEY (ID))");
        int id = 0;
        // The number fills both ID and QTY, as arg replaces both places marked %1. Prefixes are
        // shared across case on purpose: "al" fits Alpha and alps, "bet" fits Beta and beta2,
        // while "ga" fits Gamma alone.
        for (const char* name : {"Alpha", "Beta", "Gamma", "alps", "beta2"})
            Db.Exec(QStringLiteral("INSERT INTO S VALUES (%1, '%2', %1)").arg(++id).arg(QString::fromUtf8(name)));
        xwrite::DescribeTable(Info, "S", {{"ID", 0}, {"NAME", 1}, {"QTY", 0}}, "ID");
        TTblIndex* index = Info.Indexes.Add();
        index->IndexName = "IX_NAME";
        index->KeyFields = "NAME";
        T.SetTblInfo(&Info);
        T.Open();
        T.SetOrderByName("IX_NAME");
        T.Orders.Current->IncSearch = true;
    }
    ~SearchPanels_() override
    {
        T.Close();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Sets the text one character at a time, so the panel reacts as it does to separate
    // keystrokes. The current text is read anew for each character, so one that the panel took
    // back is not typed again.
    static void Type(QLineEdit* edit, const QString& text)
    {
        for (QChar c : text)
            edit->setText(edit->text() + c);
    }

    TPanelKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("XWDB")};
    TTblInfo Info;
    xwrite::TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    TPanelLock lock;
    TServiceScope<IFormLockQuery> lockScope{&lock};
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    // Declared last and so destroyed first, while the database, the description and the services
    // above still exist.
    TXTable T;
};

// Follows one strip through four states, calling SetTable again when the order or its search mode
// has changed, so that the panel takes up the new setting.
TEST_F(SearchPanels_, TypingSeeksTakesBackAndALockedFormRefuses)
{
    QWidget host;
    host.resize(360, 40);
    TPrefixSearchPanel panel(&host);
    ASSERT_TRUE(panel.SetTable(&T, false));
    EXPECT_TRUE(panel.Edit()->isEnabled());
    T.First();
    Type(panel.Edit(), "ga");
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Gamma");
    Type(panel.Edit(), "x");
    EXPECT_EQ(panel.Edit()->text(), "ga") << "a character no value continues is taken back";
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Gamma");

    panel.Edit()->clear();
    lock.Locked = true;
    Type(panel.Edit(), "b");
    // The locked form leaves the edit empty and tells the operator once, for the one character
    // typed.
    EXPECT_EQ(panel.Edit()->text(), "");
    EXPECT_EQ(boxes, QStringList{"поиск записей закрыт"});
    lock.Locked = false;

    // Searching after Enter: typing only edits, Enter seeks.
    T.Orders.Current->SearchMode = 1;
    ASSERT_TRUE(panel.SetTable(&T, false));
    T.First();
    Type(panel.Edit(), "bet");
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Alpha");
    // The key event is sent straight to the edit, as the host is not shown here and has no
    // keyboard focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel.Edit(), &enter);
    EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Beta");

    // A numeric order disables the strip.
    T.SetOrderByName("PK_S");
    T.Orders.Current->IncSearch = true;
    EXPECT_FALSE(panel.SetTable(&T, false));
    EXPECT_FALSE(panel.Edit()->isEnabled());
    EXPECT_FALSE(panel.CaseCheck()->isEnabled());
}

// The three panels are declared after the host and are therefore destroyed before it. That order
// is needed because the layout makes the host their parent, and a parent deletes the children it
// still has.
TEST_F(SearchPanels_, TheThreeStripLayouts)
{
    QWidget host;
    host.resize(360, 90);
    auto* layout = new QVBoxLayout(&host);
    TPrefixSearchPanel base;
    TPrefixSearchPanelLF lookup;
    TPrefixSearchPanelCtl control;
    // Sizes and positions are checked first, since the minimum size and the layout below change
    // them.
    EXPECT_EQ(base.size(), QSize(220, 18));
    EXPECT_EQ(lookup.size(), QSize(335, 21));
    EXPECT_EQ(lookup.Label()->text(), "Префикс:");
    EXPECT_EQ(lookup.Edit()->x(), 66);
    EXPECT_EQ(control.Edit()->y(), 5);
    for (TPrefixSearchPanel* p : {static_cast<TPrefixSearchPanel*>(&base), static_cast<TPrefixSearchPanel*>(&lookup),
                                  static_cast<TPrefixSearchPanel*>(&control)}) {
        p->setMinimumSize(340, 28);
        layout->addWidget(p);
    }
    base.SetTable(&T, false);
    host.show();
    SaveScreenshot(&host, "prefix-search-strips");
}

// Typing puts the filter off for a moment, while a reset acts at once. The closes of the table are
// counted to tell the two apart, as applying a filter closes and reopens it.
TEST_F(SearchPanels_, FilterPanelWaitsThenResetsAtOnce)
{
    QWidget host;
    host.resize(300, 40);
    TXTableFilterPanel panel(&host);
    panel.resize(280, 26);
    ASSERT_TRUE(panel.SetField(&T, Info.Fields.GetItem(1), nullptr));
    EXPECT_EQ(panel.toolTip(), "Введите текст для фильтрации по колонке ''");
    int closes = 0;
    T.AfterClose = [&](TDataSet*) { ++closes; };
    Type(panel.Edit(), "bet");
    EXPECT_EQ(closes, 0);
    QElapsedTimer clock;
    clock.start();
    // Lets events run until the delayed filter has been applied. The limit of 30 seconds turns a
    // filter that never comes into a failed check instead of an endless loop.
    while (panel.PendingApply() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(closes, 1) << "three keystrokes, one re-query";
    // "bet" leaves Beta and beta2, so the filter disregards case.
    EXPECT_EQ(T.RecordCount(), 2);

    QMenu* menu = panel.PrepareMenu();
    QAction* reset = menu->actions().last();
    EXPECT_EQ(reset->text(), "Сбросить фильтр");
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(menu->actions()[3]->text(), "Удалить символ");
    host.show();
    SaveScreenshot(&host, "filter-panel");
    reset->trigger();
    EXPECT_EQ(closes, 2) << "at once";
    EXPECT_FALSE(panel.Filter().Filter()->Active);
    EXPECT_EQ(T.RecordCount(), 5);
    EXPECT_FALSE(panel.PendingApply());

    // Esc is the reset item's key: at once too, before any key of the host;
    // with nothing typed the key goes on.
    Type(panel.Edit(), "al");
    EXPECT_TRUE(panel.PendingApply());
    // Counts the Esc presses that get past the panel to a shortcut of the surrounding window.
    int hostEsc = 0;
    QAction esc(&host);
    esc.setShortcut(QKeySequence(Qt::Key_Escape));
    esc.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    host.addAction(&esc);
    QObject::connect(&esc, &QAction::triggered, [&hostEsc] { ++hostEsc; });
    host.activateWindow();
    // Shortcuts work only in an active window, so without this wait the Esc checks could fail for
    // reasons that have nothing to do with the panel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, 30000));
    panel.Edit()->setFocus();
    QTest::keyClick(panel.Edit(), Qt::Key_Escape);
    EXPECT_EQ(panel.Edit()->text(), "");
    EXPECT_FALSE(panel.PendingApply());
    // One close for the typed filter, one for the menu reset and one for Esc; the pending "al" was
    // dropped and adds none of its own.
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(T.RecordCount(), 5);
    EXPECT_EQ(hostEsc, 0);
    // With the edit empty there is nothing to reset: the table is left alone and the key reaches
    // the host.
    QTest::keyClick(panel.Edit(), Qt::Key_Escape);
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(hostEsc, 1);
}

TEST_F(SearchPanels_, TheSwitchShowsOneOfTheTwo)
{
    QWidget host;
    host.resize(420, 30);
    TSearchAndFilterPanel sw(&host);
    sw.resize(400, 28);
    auto* filter = new TXTableFilterPanel;
    auto* search = new TPrefixSearchPanel;
    sw.SetFilterControl(filter);
    sw.SetSearchControl(search);
    search->SetTable(&T, false);
    filter->SetField(&T, Info.Fields.GetItem(1), nullptr);
    host.show();
    EXPECT_EQ(sw.Mode(), 1);
    EXPECT_TRUE(filter->isVisible());
    EXPECT_FALSE(search->isVisible());
    SaveScreenshot(&host, "switch-filter-mode");
    // The menu is not opened here, so its signal is sent by hand; the items are brought up to date
    // at that moment, with the current mode's item disabled.
    emit sw.ModeMenu()->aboutToShow();
    EXPECT_FALSE(sw.FilterItem()->isEnabled());
    EXPECT_TRUE(sw.SearchItem()->isEnabled());
    sw.SearchItem()->trigger();
    EXPECT_EQ(sw.Mode(), 0);
    EXPECT_TRUE(search->isVisible());
    EXPECT_FALSE(filter->isVisible());
    SaveScreenshot(&host, "switch-search-mode");
    try {
        // An unknown mode must throw before anything changes. ADD_FAILURE catches the case where
        // the call simply returns, and the mode is checked afterwards.
        sw.SetMode(5);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Режим не поддерживается");
    }
    EXPECT_EQ(sw.Mode(), 0);
    sw.SetSearchControl(nullptr);
    EXPECT_EQ(sw.Mode(), 1) << "no search control: filter mode";
    // The control was detached above, so the test deletes it itself.
    delete search;
}

// Moves group B1 from B to A by a drop and checks that the tree, the records and the current node
// agree afterwards.
TEST_F(SearchPanels_, GroupTreeWindowWithADrag)
{
    Db.Exec("CREATE TABLE G (CODE VARCHAR(10), PARENT VARCHAR(10), NAME VARCHAR(20))");
    for (const char* row : {"'A', '0', 'Материалы'", "'A1', 'A', 'Металл'", "'B', '0', 'Товары'",
                            "'B1', 'B', 'Одежда'", "'X', '?', 'Без группы'"})
        Db.Exec(QStringLiteral("INSERT INTO G VALUES (%1)").arg(QString::fromUtf8(row)));
    TQuery q;
    q.DatabaseName = Db.Alias;
    q.CachedUpdates = true;
    q.SetSQL("SELECT CODE, PARENT, NAME FROM G");
    q.Open();
    // The drag itself needs a display's drag manager; its end is the drop.
    struct TView : TDBTreeView {
        void Drop(QDropEvent* event) { dropEvent(event); }
    } view;
    view.resize(260, 200);
    view.Tree.DataSet = &q;
    view.Tree.Caption1 = "Все записи";
    view.Tree.Caption2 = "Группы";
    // "0" is the parent of A and B, which makes them the top groups. The parent "?" of X is the
    // code of no group.
    view.Tree.TopGroupText = "0";
    view.BuildTree();
    // A row inside a collapsed branch has no rectangle, and the drop position below is taken from
    // the rectangle of A.
    view.expandAll();
    view.show();
    SaveScreenshot(&view, "group-tree");
    const QModelIndex b1 = view.IndexOf(view.Tree.FindNode("B1"));
    const QModelIndex a = view.IndexOf(view.Tree.FindNode("A"));
    view.setCurrentIndex(b1);
    // The current node filters the query to the records whose parent it is.
    EXPECT_EQ(q.RecordCount(), 0) << "B1 has no children";
    // Dropped as the mouse ends a drag: onto the item under the pointer.
    QMimeData data;
    QDropEvent drop(QPointF(view.visualRect(a).center()), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    view.Drop(&drop);
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction) << "the items follow the records, not the view's own move";
    view.expandAll();
    // Nodes are looked up again by code, since the indexes taken before the drop need not fit the
    // changed tree. B1 was under "Товары" and must now be under "Материалы".
    EXPECT_EQ(view.IndexOf(view.Tree.FindNode("B1")).parent().data().toString(), "Материалы");
    EXPECT_EQ(view.currentIndex(), view.IndexOf(view.Tree.FindNode("B1"))) << "the moved node stays current";
    SaveScreenshot(&view, "group-tree-after-drag");
    // Going to the first top row lifts the filter that the group nodes put on the query.
    view.setCurrentIndex(view.model()->index(0, 0));
    EXPECT_FALSE(q.Filtered());
}

}  // namespace
