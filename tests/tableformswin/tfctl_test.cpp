// The embedded table-form control over a real Firebird table, offscreen:
// activation, the component it binds and lets go, another data set's rows,
// tool buttons taking items over, deletion, read-only modes and the menu.
// Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../tableforms/TfOpenFixture.h"
#include "ReportConditions.h"

#include "screenforms/MasOb.h"

#include "controls/XDBGrid.h"
#include "dataset/Orders.h"
#include "platform/ShortCut.h"
#include "tableforms/InsList.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfViewMode.h"
#include "tableformswin/TfCtl.h"
#include "commonwin/CommonWindows.h"
#include "../commonwin/WindowTestUtils.h"
#include "commonwin/Help.h"
#include "dataset/XTableError.h"
#include "tableforms/TfWindowServices.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

using namespace tfopen;

class TfCtl_ : public TfOpenFixture {
protected:
    TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        for (auto [caption, fields] : {std::pair{"По коду", "ID"}, {"По наименованию", "NAME"}}) {
            TOrder* order = info.Orders.Add();
            order->Caption = QString::fromUtf8(caption);
            order->Name = order->Caption;  // an order of the form's own
            order->SetOrderText(fields);
        }
    });
    std::unique_ptr<TTfCtl> Ctl(const QString& alias = "F1")
    {
        auto ctl = std::make_unique<TTfCtl>();
        ctl->Catalogue = &Man;
        if (!alias.isEmpty())
            ctl->SetTfAlias(alias);
        return ctl;
    }
    // "F1" in a shown window, in the read-only mode of the flags.
    TTfCtl* InWindow(QWidget& window, int flags, const QString& reason, const QString& alias = "F1")
    {
        window.resize(520, 260);
        auto* ctl = new TTfCtl(&window);
        ctl->Catalogue = &Man;
        ctl->setGeometry(10, 10, 500, 240);
        ctl->SetTfAlias(alias);
        SetTfCtlReadOnly(ctl, flags, reason);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        return ctl;
    }
    static QStringList Rows(TXTable* d)
    {
        QStringList rows;
        for (d->First(); !d->Eof(); d->Next())
            rows << d->FieldByName("ID")->AsString();
        return rows;
    }
};

TEST_F(TfCtl_, Activation)
{
    struct Case {
        const char* Alias;
        int Error;  // 0: it opens
    };
    for (const Case& c : {Case{"", 12010}, Case{"NOPE", 12011}, Case{"F1", 0}}) {
        SCOPED_TRACE(c.Alias);
        int error = 0;
        std::unique_ptr<TTfCtl> ctl;
        try {
            ctl = Ctl(c.Alias);
            ctl->SetActive(true);
        } catch (const ETfError& e) {
            error = e.Code();
        }
        EXPECT_EQ(error, c.Error);
        if (!c.Error) {
            EXPECT_TRUE(ctl->Active());
            EXPECT_EQ(Rows(ctl->DataSet()), QStringList({"1", "2", "15"}));
            EXPECT_EQ(ctl->Grid()->Columns().Count(), 4);
            EXPECT_EQ(ctl->StatusText(), "Сортировка: По коду");
            EXPECT_TRUE(ctl->CanSort);
            ctl->SetActive(false);
            EXPECT_FALSE(ctl->DataSet()->Active());
            EXPECT_FALSE(ctl->CanSort || ctl->HasSearch);
        }
    }
}

// A MultiForm component is bound as a copy only when asked; the copy goes
// with the control and the registered one keeps no link to it. A component
// that keeps its table is unbound all the same.
TEST_F(TfCtl_, TheComponentItBindsAndLetsGo)
{
    struct Case {
        bool MultiForm, Find, NoCloseTable;
        bool Bound, Copy;
    };
    const Case cases[] = {
        {true, false, false, false, false},
        {true, true, false, true, true},
        {false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MultiForm * 100 + c.Find * 10 + c.NoCloseTable);
        TTfCom registered;
        registered.TfAlias = "F1";
        registered.MultiForm = c.MultiForm;
        registered.NoCloseTable = c.NoCloseTable;
        Man.RegisterTfCom(&registered);
        auto ctl = Ctl();
        ctl->FindTfCom = c.Find;
        ctl->SetActive(true);
        QPointer<TTfCom> bound = ctl->Component();
        EXPECT_EQ(bound != nullptr, c.Bound);
        EXPECT_EQ(bound && bound != &registered, c.Copy);
        if (bound) {
            EXPECT_EQ(bound->Table, ctl->DataSet());
            EXPECT_EQ(bound->TfInfo, ctl->Info());
        }
        ctl.reset();
        EXPECT_EQ(registered.Table, nullptr);
        EXPECT_EQ(registered.TfInfo, nullptr);
        EXPECT_TRUE(registered.Grid.isNull());
        if (c.Copy)
            EXPECT_TRUE(bound.isNull());
        Man.UnregisterTfCom(&registered);
    }
}

// Another data set's rows go into the control's temporary table.
TEST_F(TfCtl_, RowsOfAnotherDataSet)
{
    TXTable source;
    source.LoadTableAlias("GOODS");
    source.Open();
    source.Locate("ID", {15});
    source.Delete();
    auto ctl = Ctl();
    ctl->SourceDataSet = &source;
    ctl->SetActive(true);
    EXPECT_EQ(Rows(ctl->DataSet()), QStringList({"1", "2"}));
    EXPECT_TRUE(ctl->DataSet()->WorkTableMode);
}

// The control's assigned data-set events reach its data set at opening,
// the unassigned leave it alone; its key restriction narrows the rows.
TEST_F(TfCtl_, DataSetEventsAndRestrictionAtOpening)
{
    auto ctl = Ctl();
    QStringList fired;
    ctl->BeforeEdit = [&](TDataSet*) { fired << "BeforeEdit"; };
    ctl->OnNewRecord = [&](TDataSet*) { fired << "OnNewRecord"; };
    ctl->OnFilterRecord = [&](TXTable* t) { return t->FieldByName("ID")->AsInteger() != 15; };
    ctl->RestrictInfo.NumKeyFields = 1;
    ctl->RestrictInfo.NumKeyVals = 1;
    ctl->RestrictInfo.KeyFields[0] = "GRP";
    ctl->RestrictInfo.KeyVals[0] = "2";
    ctl->SetActive(true);
    TXTable* d = ctl->DataSet();
    EXPECT_FALSE(d->AfterPost) << "not assigned: not handed on";
    d->First();
    d->Edit();
    d->Cancel();
    d->Append();
    d->Cancel();
    EXPECT_EQ(fired, QStringList({"BeforeEdit", "OnNewRecord"}));
    d->SetClientFilter(true);
    EXPECT_EQ(Rows(d), QStringList({"2"})) << "group 2 without the filtered row";
}

// The grid's layout goes under the two keys of the place holding the
// control, apart from the form's own and from another place's.
TEST_F(TfCtl_, GridLayoutUnderThePlacesKeys)
{
    auto ctl = Ctl();
    ctl->SetActive(true);
    ctl->Grid()->SetFixedColumns(2);
    ctl->SaveGridLayout("CARD", "GRID1");
    struct Case {
        const char* First;
        const char* Second;
        int Fixed;
    };
    for (const Case& c : {Case{"CARD", "GRID1", 2}, Case{"CARD", "GRID2", -1}, Case{"", "", -1}}) {
        SCOPED_TRACE(std::string(c.First) + "/" + c.Second);
        TTfInfo read;
        read.Alias = ctl->Info()->Alias;
        TTfInfoBase::LoadGridLayout(read, nullptr, nullptr, QString::fromUtf8(c.First), QString::fromUtf8(c.Second));
        EXPECT_EQ(read.SavedFixedColumns, c.Fixed);
    }
}

// A hyperlink click runs the column's event for the selected field, unless
// the window is locked: then it says the operation is closed.
TEST_F(TfCtl_, HyperlinkOfTheSelectedField)
{
    Form("FH", "GOODS", [](TTfInfo& info) { info.Columns.GetItem(1)->ProcHyperlinkEvent = true; });
    QWidget window;
    auto* ctl = new TTfCtl(&window);
    ctl->Catalogue = &Man;
    ctl->SetTfAlias("FH");
    ctl->SetActive(true);
    ctl->Grid()->SetSelectedIndex(1);
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        services.FieldEvents.clear();
        boxes.clear();
        if (locked)
            ASSERT_TRUE(FormLocks().Lock(ctl, false, false));
        ctl->HyperlinkClick();
        if (locked)
            FormLocks().Unlock(ctl);
        EXPECT_EQ(services.FieldEvents, locked ? QStringList() : QStringList({TfHyperlinkEvent + "|NAME"}));
        EXPECT_EQ(boxes.size(), locked ? 1 : 0);
        if (locked && !boxes.isEmpty())
            EXPECT_TRUE(boxes[0].contains("эта операция закрыта")) << boxes[0].toStdString();
    }
}

// Tool buttons with Ctrl+N and F9 take their items over.
TEST_F(TfCtl_, ToolButtonsTakeItemsOver)
{
    Form("F2", "GOODS", [](TTfInfo& info) {
        const std::pair<uint16_t, const char*> buttons[] = {{scCtrl | 'N', "Новый товар"}, {0x78, "Карточка товара"}};
        for (auto [key, hint] : buttons) {
            TTfToolItem* b = info.ToolBar.Add();
            b->ButtonId = hint;
            b->Hint = QString::fromUtf8(hint);
            b->HotKey = key;
            b->LocalMenu = true;
            b->Action = "PROC";
        }
    });
    QWidget window;
    auto* ctl = new TTfCtl(&window);
    ctl->Catalogue = &Man;
    ctl->SetTfAlias("F2");
    TMasOb places;
    ctl->Places = &places;
    ctl->SetActive(true);
    EXPECT_FALSE(ctl->MenuItem(TfCtlItem::InsertRow)->isEnabled());
    // Opening the menu shows the row items again but leaves Ctrl+I off.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    ctl->PopupMenu()->popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl->PopupMenu(), 30000));
    ctl->PopupMenu()->close();
    EXPECT_TRUE(ctl->MenuItem(TfCtlItem::InsertRow)->isVisible());
    EXPECT_FALSE(ctl->MenuItem(TfCtlItem::InsertRow)->isEnabled());
    ctl->Grid()->setFocus();
    QTest::keyClick(ctl->Grid(), Qt::Key_I, Qt::ControlModifier);
    // The application keeps the last key event's modifiers: Ctrl is let go,
    // or a later grid would take every row move for a Ctrl+click.
    QTest::keyRelease(ctl->Grid(), Qt::Key_Control);
    ctl->RunItem(TfCtlItem::InsertRow);
    EXPECT_EQ(ctl->DataSet()->State(), dsBrowse) << "no row inserted";
    EXPECT_EQ(ctl->MenuItem(TfCtlItem::AppendRow)->text(), "Новый товар");
    EXPECT_EQ(ctl->MenuItem(TfCtlItem::ScrForm)->text(), "Карточка товара");
    EXPECT_TRUE(ctl->HasScrForm);
    // Both procedures run with the form's places.
    ctl->RunItem(TfCtlItem::AppendRow);
    ctl->RunItem(TfCtlItem::ScrForm);
    EXPECT_EQ(services.Procedures, QStringList({"PROC", "PROC"}));
    EXPECT_EQ(services.Models, QList<TMasOb*>({&places, &places}));
    // Without them: the plain captions, the screen form as the event says.
    auto plain = Ctl();
    plain->SetActive(true);
    EXPECT_TRUE(plain->MenuItem(TfCtlItem::InsertRow)->isEnabled());
    EXPECT_EQ(plain->MenuItem(TfCtlItem::AppendRow)->text(), "Добавить строку");
    EXPECT_FALSE(plain->HasScrForm);
    plain->SetOnCallScrForm([](QObject*) {});
    EXPECT_TRUE(plain->HasScrForm);
    // Reopened with a form without those buttons: the items are its own.
    ctl->SetTfAlias("F1");
    ctl->SetActive(true);
    EXPECT_TRUE(ctl->MenuItem(TfCtlItem::InsertRow)->isEnabled());
    EXPECT_EQ(ctl->MenuItem(TfCtlItem::AppendRow)->text(), "Добавить строку");
    EXPECT_EQ(ctl->MenuItem(TfCtlItem::ScrForm)->text(), "Экранная форма...");
}

// The grid's double click shows the screen form, by the F9 procedure or the
// event, unless the holder listens to the double click itself.
TEST_F(TfCtl_, DoubleClickShowsTheScreenForm)
{
    Form("F9", "GOODS", [](TTfInfo& info) {
        TTfToolItem* b = info.ToolBar.Add();
        b->ButtonId = "CARD";
        b->HotKey = 0x78;
        b->LocalMenu = true;
        b->Action = "CARD_PROC";
    });
    struct Case {
        const char* Name;
        const char* Alias;
        bool ByEvent;      // OnCallScrForm set after opening
        bool HolderClick;  // the holder listens to the double click
        QStringList Procedures;
        int Events;
    };
    const Case cases[] = {
        {"F9 procedure", "F9", false, false, {"CARD_PROC"}, 0},
        {"the event", "F1", true, false, {}, 1},
        {"the holder's own", "F9", false, true, {}, 0},
        {"neither", "F1", false, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        services.Procedures.clear();
        int events = 0, holder = 0;
        auto ctl = Ctl(c.Alias);
        if (c.HolderClick)
            QObject::connect(ctl->Grid(), &QAbstractItemView::doubleClicked, [&holder] { ++holder; });
        ctl->SetActive(true);
        if (c.ByEvent)
            ctl->SetOnCallScrForm([&events](QObject*) { ++events; });
        emit ctl->Grid()->doubleClicked(ctl->Grid()->model()->index(0, 1));
        EXPECT_EQ(services.Procedures, c.Procedures);
        EXPECT_EQ(events, c.Events);
        EXPECT_EQ(holder, c.HolderClick ? 1 : 0);
    }
}

// What the holder sets on the grid stays its own: its row change still runs,
// its BeforeEditCell is not the record check, which comes first all the same.
TEST_F(TfCtl_, TheGridsEventsStayTheHolders)
{
    auto ctl = Ctl();
    int rows = 0, before = 0;
    ctl->Grid()->OnRowChanged = [&rows](QObject*) { ++rows; };
    ctl->Grid()->BeforeEditCell = [&before](QObject*) { ++before; };
    for (int i = 0; i < 2; ++i) {
        ctl->SetActive(false);
        ctl->SetActive(true);
    }
    rows = 0;
    ctl->Grid()->OnRowChanged(ctl->Grid());
    EXPECT_EQ(rows, 1) << "called once, whatever the reopenings";
    ctl->Grid()->BeforeEditCell(ctl->Grid());
    EXPECT_EQ(before, 1);
    TXTable* d = ctl->DataSet();
    EXPECT_TRUE(ctl->Grid()->CanEditCell());
    const_cast<TTblInfoBase*>(d->GetTblInfo())->RefreshBeforeEdit = true;
    d->First();
    Db.Exec("DELETE FROM GOODS WHERE ID = 1");
    boxes.clear();
    EXPECT_FALSE(ctl->Grid()->CanEditCell());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("запись была удалена на сервере")) << boxes[0].toStdString();
}

// From a form resource: the stored activation opens at the end of loading,
// without binding the registered component; the status line takes its font.
TEST_F(TfCtl_, LoadedFromAResource)
{
    TTfCom registered;
    registered.TfAlias = "F1";
    Man.RegisterTfCom(&registered);
    auto ctl = std::make_unique<TTfCtl>();
    ctl->Catalogue = &Man;
    ctl->FindTfCom = true;
    ctl->BeginLoading();
    ctl->SetTfAlias("F1");
    ctl->SetActive(true);
    EXPECT_FALSE(ctl->Active()) << "only stored while loading";
    EXPECT_FALSE(ctl->DataSet()->Active());
    ctl->Loaded();
    EXPECT_TRUE(ctl->Active());
    EXPECT_EQ(Rows(ctl->DataSet()), QStringList({"1", "2", "15"}));
    EXPECT_EQ(ctl->Component(), nullptr) << "none bound from a resource";
    EXPECT_EQ(ctl->StatusBar()->font().pointSize(), 8);
    EXPECT_EQ(ctl->StatusBar()->height(), 23);
    // Stored as inactive: nothing opens.
    auto idle = std::make_unique<TTfCtl>();
    idle->Catalogue = &Man;
    idle->BeginLoading();
    idle->SetTfAlias("F1");
    idle->Loaded();
    EXPECT_FALSE(idle->Active());
    ctl.reset();
    Man.UnregisterTfCom(&registered);
}

// Closing leaves no row colouring behind, even for a data set that keeps
// its state over a quiet reopening.
TEST_F(TfCtl_, ClosingDropsTheRowColouring)
{
    auto ctl = Ctl();
    ctl->SetActive(true);
    TXTable* d = ctl->DataSet();
    d->QuietReopen = true;
    d->ColorGroupsUsed = true;
    ctl->SetActive(false);
    d->QuietReopen = false;
    EXPECT_FALSE(d->ColorGroupsUsed);
}

TEST_F(TfCtl_, DeletingRows)
{
    auto ctl = Ctl();
    ctl->SetActive(true);
    TXTable* d = ctl->DataSet();
    QStringList asked;
    TMessageBoxPresenterScope answers{[&](const TMessageBoxRequest& r) {
        asked << r.text;
        return IDYES;
    }};
    struct Case {
        int Handler;  // -1 none, else the answer given
        QStringList Asked;
        QStringList Left;
    };
    const Case cases[] = {
        {2, {}, {"1", "2", "15"}},  // refused: nothing asked, nothing gone
        {1, {}, {"2", "15"}},
        {-1, {"Удалить запись?"}, {"15"}},
        {0, {"Удалить запись?"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Handler);
        asked.clear();
        ctl->OnMinusRecord = nullptr;
        if (c.Handler >= 0)
            ctl->OnMinusRecord = [&c](TTfCtl*, TMRMode& res) { res = TMRMode(c.Handler); };
        d->First();
        QApplication::processEvents();  // the grid follows the data set
        ctl->RunItem(TfCtlItem::DeleteRow);
        EXPECT_EQ(asked, c.Asked) << asked.join("|").toStdString();
        EXPECT_EQ(Db.Scalar("SELECT LIST(ID, ',') FROM (SELECT ID FROM GOODS ORDER BY ID)").toString(),
                  c.Left.join(','));
        EXPECT_EQ(Rows(d), c.Left) << "cache";
        d->Requery();
    }
}

// Marked rows go, each by its located record; the current record comes back
// when it was not marked.
TEST_F(TfCtl_, MarkedRowsGo)
{
    Db.Exec("INSERT INTO GOODS VALUES (20, 'Винт', 1, 1)");
    Db.Exec("INSERT INTO GOODS VALUES (21, 'Шуруп', 1, 1)");
    auto ctl = Ctl();
    ctl->SetActive(true);
    TXTable* d = ctl->DataSet();
    auto* marks = new TInsList;
    marks->Attach(d->FieldByName("ID"));
    for (const char* key : {"2", "20"})
        marks->ToggleKey(key);
    ctl->SetMarkedRows(marks);
    // Ins and Alt+Ins come alive in the control: the marking commands.
    const std::pair<const char*, const char*> keys[] = {{"MarkRow", "Ins"}, {"UnmarkAll", "Alt+Ins"}};
    for (const auto& [name, key] : keys) {
        QAction* item = ctl->MenuItem(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << name;
        EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(key)));
        EXPECT_TRUE(ctl->actions().contains(item)) << name;
    }
    ASSERT_TRUE(d->Locate("ID", {1}));
    ctl->MenuItem("MarkRow")->trigger();
    EXPECT_EQ(marks->Keys(), QStringList({"2", "20", "1"}));
    ASSERT_TRUE(d->Locate("ID", {15}));
    QStringList asked;
    TMessageBoxPresenterScope answers{[&](const TMessageBoxRequest& r) {
        asked << r.text;
        return IDYES;
    }};
    ctl->RunItem(TfCtlItem::DeleteRow);
    EXPECT_EQ(asked, QStringList({"Удалить отмеченные записи?"}));
    EXPECT_EQ(Rows(d), QStringList({"15", "21"}));
    EXPECT_EQ(marks->Count(), 0);
    marks->ToggleKey("21");
    ctl->MenuItem("UnmarkAll")->trigger();
    EXPECT_EQ(marks->Count(), 0);
    // An empty data set only beeps.
    asked.clear();
    ctl->SetMarkedRows(nullptr);
    Db.Exec("DELETE FROM GOODS");
    d->Requery();
    ctl->RunItem(TfCtlItem::DeleteRow);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(TfCtl_, ReadOnlyModes)
{
    struct Case {
        int Flags;
        const char* Reason;
        bool Active, Editing, ReasonItem, FieldsReadOnly;
        const char* Error;
    };
    const Case cases[] = {
        {1, "", false, false, false, false, ""},
        {1, "закрыт период", false, false, true, false, ""},
        {2, "", true, true, false, false, ""},
        {4, "", false, true, false, false, "Не могу открыть таблицу"},
        {2 | 4, "", true, true, false, true, ""},
        {7, "архив", true, false, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        auto ctl = Ctl();
        QString error;
        try {
            SetTfCtlReadOnly(ctl.get(), c.Flags, QString::fromUtf8(c.Reason));
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        EXPECT_EQ(ctl->Active(), c.Active);
        EXPECT_EQ((ctl->Grid()->Options() & dgEditing) != 0, c.Editing);
        QAction* why = ctl->MenuItem(ViewModeReasonItem);
        EXPECT_EQ(why && why->isVisible(), c.ReasonItem);
        for (const QString& removed : {TfCtlItem::CopyField, TfCtlItem::DeleteRow, TfCtlItem::Lookup,
                                       TfCtlItem::InsertRow, TfCtlItem::AppendRow, TfCtlItem::Save,
                                       TfCtlItem::Cancel})
            EXPECT_EQ(ctl->MenuItem(removed)->isVisible(), !(c.Flags & 1)) << removed.toStdString();
        if (c.Active)
            EXPECT_EQ(ctl->DataSet()->FieldByName("NAME")->ReadOnly, c.FieldsReadOnly);
    }
    // No control, or no table: refused.
    EXPECT_THROW(SetTfCtlReadOnly(nullptr, 1, QString()), Exception);
    EXPECT_THROW(SetTfCtlReadOnly(Ctl(QString()).get(), 1, QString()), Exception);
}

// "Почему..." tells the reason in a warning box.
TEST_F(TfCtl_, TheViewModeReasonBox)
{
    QWidget window;
    TTfCtl* ctl = InWindow(window, 7, "Период закрыт бухгалтерией");
    TCommonWindowsScope windows;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        icon = box->icon();
        SaveScreenshot(box, "tfctl_view_mode_reason");
        box->buttons().first()->click();
    });
    QAction* why = ctl->MenuItem(ViewModeReasonItem);
    ASSERT_TRUE(why);
    why->trigger();
    EXPECT_EQ(text, "Табличная форма находится в режиме \"просмотр\" по причине:\n\nПериод закрыт бухгалтерией");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(TfCtl_, TheMenuInAWindow)
{
    QWidget window;
    TTfCtl* ctl = InWindow(window, 2, "");
    ctl->UpdatePopupState();
    EXPECT_TRUE(ctl->MenuItem(TfCtlItem::FixColumn)->isEnabled());
    EXPECT_FALSE(ctl->MenuItem(TfCtlItem::Cut)->isVisible());
    SaveScreenshot(&window, "tfctl_grid");
    // The lookup on a column without a choice says so, lock or none.
    boxes.clear();
    ctl->RunItem(TfCtlItem::Lookup);
    EXPECT_EQ(boxes, QStringList({"Сообщение|Здесь справочник не предусмотрен."}));
    // Opened without a loop of its own: no timer has to catch it in time.
    QMenu* menu = ctl->PopupMenu();
    menu->popup(window.mapToGlobal(QPoint(120, 60)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 30000));
    SaveScreenshot(menu, "tfctl_menu");
    menu->close();

    // Over a cell editor the pop-up greys "Вставить" for an empty clipboard
    // and hides the row items; once it has gone, Shift+Ins pastes what the
    // clipboard holds when pressed, and the row items' keys are back.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    TXDBGrid* g = ctl->Grid();
    ctl->DataSet()->First();
    g->setFocus();
    g->setCurrentIndex(g->Model()->index(0, 1));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ш"));
    QApplication::sendEvent(g, &typed);
    QLineEdit* e = g->InplaceEditor();
    ASSERT_NE(e, nullptr);
    QApplication::clipboard()->clear();
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(e, &right);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(ctl->MenuItem(TfCtlItem::Paste)->isEnabled());
    EXPECT_FALSE(ctl->MenuItem(TfCtlItem::AppendRow)->isVisible());
    menu->close();
    EXPECT_TRUE(ctl->MenuItem(TfCtlItem::AppendRow)->isVisible());
    QApplication::clipboard()->setText(QStringLiteral("Шуруп"));
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e->text(), "Шуруп");
    ctl->MenuItem(TfCtlItem::Save)->trigger();
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 1").toString(), "Шуруп");
}

// Del clears the field behind a column that may be cleared whether a pop-up
// has been shown or not, and only where the pop-up would offer it: not over
// a read-only grid.
TEST_F(TfCtl_, DelClearsAFieldWhereThePopupWouldOfferIt)
{
    Form("FG", "GOODS", GroupNameColumn);
    QWidget window;
    TTfCtl* ctl = InWindow(window, roActivate, "", "FG");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    TXTable* d = ctl->DataSet();
    TXDBGrid* g = ctl->Grid();
    int column = -1;
    for (int i = 0; i < g->Columns().Count(); ++i)
        if (TField* f = g->Columns().Items(i)->GetField(); f && f->FieldName() == "GRP_NAME")
            column = i;
    ASSERT_GE(column, 0);
    const auto group = [&](int id) { return Db.Scalar(QStringLiteral("SELECT GRP FROM GOODS WHERE ID = %1").arg(id)); };
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        g->ReadOnly = readOnly;
        const int row = readOnly ? 1 : 0;
        d->First();
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(row, column));
        QTest::keyClick(g, Qt::Key_Delete);
        EXPECT_EQ(d->State(), readOnly ? dsBrowse : dsEdit);
        ctl->MenuItem(TfCtlItem::Save)->trigger();
        EXPECT_EQ(group(row == 0 ? 1 : 2).isNull(), !readOnly);
    }
}

// The form's own activation handling, counted.
class TActivatedForm : public QWidget {
public:
    int Activations = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++Activations;
        return QWidget::event(event);
    }
};

// A dialog over the grid (here the screen form) puts the grid aside while it
// runs. The grid comes back at once; it takes the focus again at once when
// the form is still active, else when the form is next activated, once, and
// the form's own activation handling runs all the same. A failing dialog
// gives the grid back too.
TEST_F(TfCtl_, DialogsOverTheGridGiveTheGridBack)
{
    TActivatedForm window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 250, 100, 20);
    TTfCtl* ctl = InWindow(window, 2, "");
    window.resize(520, 280);
    TXDBGrid* grid = ctl->Grid();
    const TDBGridOptions options = grid->Options() | dgCancelOnExit;
    grid->SetOptions(options);
    struct Case {
        const char* Name;
        bool LeavesTheFormInactive;
        bool Fails;
    };
    const Case cases[] = {
        {"the form active afterwards", false, false},
        {"another window active afterwards", true, false},
        {"a failing dialog, another window active", true, true},
        {"a failing dialog, the form active", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        grid->setFocus();
        QWidget other;
        other.resize(100, 60);
        bool asideWhileShown = false;
        ctl->SetOnCallScrForm([&](QObject*) {
            asideWhileShown = !grid->isEnabled() && !(grid->Options() & dgCancelOnExit);
            if (c.LeavesTheFormInactive) {
                other.show();
                other.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
            }
            if (c.Fails)
                throw Exception("Сбой экранной формы");
        });
        boxes.clear();
        ctl->RunItem(TfCtlItem::ScrForm);
        EXPECT_TRUE(asideWhileShown);
        EXPECT_EQ(boxes.size(), c.Fails ? 1 : 0);
        EXPECT_TRUE(grid->isEnabled());
        EXPECT_EQ(grid->Options(), options);
        if (!c.LeavesTheFormInactive) {
            EXPECT_EQ(window.focusWidget(), grid);
            continue;
        }
        EXPECT_NE(window.focusWidget(), grid) << "not before the form is active again";
        const int activations = window.Activations;
        other.hide();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        EXPECT_EQ(window.focusWidget(), grid);
        EXPECT_EQ(grid->Options(), options);
        EXPECT_GT(window.Activations, activations) << "the form's own handling still runs";

        // Once only: the form's next activation leaves the focus where it is.
        edit->setFocus();
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
        other.hide();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        EXPECT_EQ(window.focusWidget(), edit);
    }
}

// A command that closes the control (here the screen form destroying the
// window holding it) touches nothing of it afterwards, in the form still
// active or not.
TEST_F(TfCtl_, ACommandThatClosesTheControlLeavesItAlone)
{
    for (const bool otherActive : {false, true}) {
        SCOPED_TRACE(otherActive ? "another window active" : "the form active");
        auto* window = new QWidget;
        TTfCtl* ctl = InWindow(*window, 2, "");
        QPointer<TTfCtl> alive(ctl);
        QWidget other;
        ctl->SetOnCallScrForm([&](QObject*) {
            if (otherActive) {
                other.show();
                other.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
            }
            delete window;
        });
        boxes.clear();
        ctl->RunItem(TfCtlItem::ScrForm);
        EXPECT_FALSE(alive);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }
}

// Printing: a changed edit is posted and an unchanged one cancelled before
// the print settings open under the title for the control; a record gone
// from the server is 16010 and prints nothing; a report of the control
// names its table.
TEST_F(TfCtl_, PrintingTheGrid)
{
    QList<QPair<QObject*, QString>> printed;
    THookScope<ITfGridReport> report([&](QObject* owner, const QString& title) { printed << qMakePair(owner, title); });
    auto ctl = Ctl();
    ctl->SetActive(true);
    TXTable* d = ctl->DataSet();
    EXPECT_EQ(ctl->GridSourceName(), "F1");

    d->First();
    d->Edit();
    d->FieldByName("NAME")->SetValue("Болт М6");
    ctl->PrintGrid("Товары");
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 1").toString(), "Болт М6");
    d->Next();
    d->Edit();
    ctl->PrintGrid("Товары снова");
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(printed, (QList<QPair<QObject*, QString>>{{ctl.get(), "Товары"}, {ctl.get(), "Товары снова"}}));

    d->WorkingTblInfo().RefreshBeforeEdit = true;
    Db.Exec("DELETE FROM GOODS WHERE ID = 2");
    try {
        ctl->PrintGrid("Товары");
        ADD_FAILURE() << "printed a record gone from the server";
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), FormatTableErrorText("GOODS", XTableString(XTS_RecordGone)));
    }
    EXPECT_EQ(printed.size(), 2);

    // A report asked for by the control writes its filter conditions for
    // the control's table.
    const QString condition = AuthorConditionOfReportBy(ctl.get());
    EXPECT_TRUE(condition.startsWith(QStringLiteral("(GOODS.AUTHOR"))) << condition.toStdString();
}

// The help of the form's description; a form without help opens none.
TEST_F(TfCtl_, HelpOfTheForm)
{
    Form("FH", "GOODS", [](TTfInfo& info) { info.HelpId = "77@GOODS.HLP"; });
    QList<THelpCall> calls;
    THookScope<IHelpViewer> viewer([&](const THelpCall& call) {
        calls << call;
        return true;
    });
    auto plain = Ctl();
    plain->ShowHelp();
    EXPECT_TRUE(calls.isEmpty());
    auto helped = Ctl("FH");
    helped->ShowHelp();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].WinHelp);
    EXPECT_EQ(calls[0].Path, "GOODS.HLP");
    EXPECT_EQ(calls[0].Command, HELP_CONTEXT);
    EXPECT_EQ(calls[0].Data, 77);
}

// The size grip is the status bar's, off at first; the border is the grid's,
// single at first.
TEST_F(TfCtl_, SizeGripAndBorder)
{
    auto ctl = Ctl();
    EXPECT_FALSE(ctl->SizeGrip());
    EXPECT_EQ(ctl->BorderStyle(), TTfCtl::bsSingle);
    ctl->SetSizeGrip(true);
    EXPECT_TRUE(ctl->SizeGrip());
    EXPECT_TRUE(ctl->StatusBar()->isSizeGripEnabled());
    ctl->SetBorderStyle(TTfCtl::bsNone);
    EXPECT_EQ(ctl->BorderStyle(), TTfCtl::bsNone);
    EXPECT_EQ(ctl->Grid()->frameShape(), QFrame::NoFrame);
    ctl->SetSizeGrip(false);
    ctl->SetBorderStyle(TTfCtl::bsSingle);
    EXPECT_FALSE(ctl->StatusBar()->isSizeGripEnabled());
    EXPECT_NE(ctl->Grid()->frameShape(), QFrame::NoFrame);
}

} // namespace

// In a shown window Esc and "Отменить изменения" undo an edited row once
// (the key is the item's own shortcut); "Сохранить изменения" writes the
// cell being typed before the row, and a text the field refuses keeps the
// row in editing.
TEST_F(TfCtl_, EscCancelsOnceAndSaveWritesTheTypedCell)
{
    QWidget window;
    TTfCtl* ctl = InWindow(window, 2, "");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    TXTable* d = ctl->DataSet();
    TXDBGrid* g = ctl->Grid();
    const auto typeName = [&](const QString& text) {
        g->setFocus();
        g->setCurrentIndex(g->Model()->index(0, 1));
        // The first character opens the editor in place of the text.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(g->InplaceEditor() ? static_cast<QWidget*>(g->InplaceEditor()) : g, &press);
        }
        ASSERT_NE(g->InplaceEditor(), nullptr);
    };
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        d->First();
        d->Edit();
        d->FieldByName("NAME")->SetValue(QStringLiteral("Винт"));
        g->setFocus();
        if (byKey)
            QTest::keyClick(g, Qt::Key_Escape);
        else
            ctl->MenuItem(TfCtlItem::Cancel)->trigger();
        EXPECT_EQ(d->State(), dsBrowse);
        EXPECT_EQ(d->FieldByName("NAME")->AsString(), "Болт");
        EXPECT_TRUE(window.isVisible());
    }
    typeName(QStringLiteral("Винт «Ё»"));
    ctl->MenuItem(TfCtlItem::Save)->trigger();
    EXPECT_EQ(d->State(), dsBrowse);
    EXPECT_EQ(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = 1").toString(), "Винт «Ё»");
}
