// The table-form grid over a Firebird table, offscreen: columns from a
// description with the default width, saved places and widths, the column
// commands, the temporary title sort, short dates, Ctrl+Delete, hyperlink
// procedures and the cell painter's colours.
#include "../tables/XTableWriteFixture.h"
#include "ControlsTestUtils.h"
#include "ConfigParamsDouble.h"
#include "Screenshots.h"

#include "commonwin/ModalRun.h"
#include "controls/ContextFilter.h"
#include "controls/EditMask.h"
#include "controls/TfCellPainter.h"
#include "controls/XDBGrid.h"
#include "tableforms/TfHyperlink.h"
#include "tableforms/TfInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <map>

namespace xwrite {
namespace {

// Sends a press and a release straight to the widget, so both are handled before the function
// returns. The point is in the widget's own coordinates, which is why callers pass a viewport for
// the header and the cells. The release reports no button held, as Qt does once the button is up.
void Click(QWidget* w, const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

// The constructor fills the server table and both descriptions but opens nothing, so a test can
// still change TInfo, Form or Params. Open comes next and Show last, since the grid is set up from
// the open table and from the description as it stands at that moment.
class XDBGrid_ : public TWriteFixture {
protected:
    XDBGrid_()
    {
        Db.Exec("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(200), QTY INTEGER, D DATE, "
                "AMOUNT DOUBLE PRECISION, CONSTRAINT PK_T PRIMARY KEY (ID))");
        // The three rows come out in a different order for each sort: 1,2,3 by ID, 2,1,3 by NAME
        // and 2,3,1 by QTY, so the sort tests can tell which one is in force. AMOUNT has a
        // negative, a positive and a zero value for the formats and colours, and just one row has
        // a date.
        Db.Exec("INSERT INTO T VALUES (1, 'Первая', 30, '2024-01-05', -12.5)");
        Db.Exec("INSERT INTO T VALUES (2, 'Вторая', 10, NULL, 7)");
        Db.Exec("INSERT INTO T VALUES (3, 'Третья', 20, NULL, 0)");
        DescribeTable(TInfo, "T", {{"ID", 0}, {"NAME", 1}, {"QTY", 0}, {"D", 2}, {"AMOUNT", 0}}, "ID");
        // A length of 200 puts NAME well past the default width of 50 characters, which makes it
        // the column that the limit takes hold of.
        TInfo.TTblInfoBase::FindField("NAME")->Length = 200;
        TInfo.TTblInfoBase::FindField("AMOUNT")->Decimals = 2;
        AddColourMaskFields(TInfo);
        Form.Alias = "T_FORM";
        Form.TblAlias = "T";
        for (auto [field, title] : {std::pair{"ID", "Код"}, std::pair{"NAME", "Наименование"},
                                    std::pair{"QTY", "Количество"}, std::pair{"D", "Дата"},
                                    std::pair{"AMOUNT", "Сумма"}}) {
            TTfColumn* c = Form.Columns.Add();
            c->FieldName = QString::fromUtf8(field);
            c->Title = c->Caption = QString::fromUtf8(title);
        }
        Params.Values["сfg_RowSelect"] = "0";
    }
    // Finds a column of the description, not of the grid, so hidden columns are found too. The
    // comparison is case-sensitive and a name not found gives null, which callers use without a
    // check.
    TTfColumn* Column(const char* field)
    {
        for (int i = 0; i < Form.Columns.Count(); ++i)
            if (Form.Columns.GetItem(i)->FieldName == QLatin1String(field))
                return Form.Columns.GetItem(i);
        return nullptr;
    }
    // Opening may fail with the reason held only in the collected messages. They are added to the
    // test's output first, and the exception is then passed on so that the test stops.
    void Open()
    {
        t.SetTblInfo(&TInfo);
        try {
            t.Open();
        } catch (...) {
            ADD_FAILURE() << errors.Messages.join('|').toStdString();
            throw;
        }
    }
    // The options are set before the columns are built. Focus and a current cell come after the
    // grid is shown, because the tests then send keys to it and expect the first cell to be
    // selected.
    void Show(TXDBGrid& g)
    {
        g.resize(640, 200);
        g.SetOptions(g.Options() | dgTitles | dgIndicator | dgEditing | dgColumnResize | dgColLines | dgRowLines);
        g.SetupFromDescription(&Form, &t, false, false);
        ShowActive(&g);
        g.setFocus();
        g.setCurrentIndex(g.Model()->index(0, 0));
        QApplication::processEvents();
    }
    QStringList Captions(TXDBGrid& g)
    {
        QStringList captions;
        for (int i = 0; i < g.Columns().Count(); ++i)
            captions << g.Columns().Items(i)->Title().GetCaption();
        return captions;
    }
    // Gives the place in the grid, which shifts when a column is hidden, moved or rebuilt, so it
    // holds just until the next such change. A field without a grid column gives -1.
    int ColumnOf(TXDBGrid& g, const char* field)
    {
        for (int i = 0; i < g.Columns().Count(); ++i)
            if (g.Columns().Items(i)->FieldName() == QLatin1String(field))
                return i;
        return -1;
    }
    // Counts model resets, by which a re-query shows itself. The spy is null until a test creates
    // it, so that has to happen before the first call.
    int Resets() { return int(resets->count()); }

    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } ownKinds;
    // Declared after the object it lends, as is paramsScope below. Members are destroyed in
    // reverse order, so the service is withdrawn before the object behind it goes.
    TServiceScope<ITblFieldKinds> ownKindsScope{&ownKinds};
    TConfigParamsDouble Params;
    TServiceScope<IConfigParams> paramsScope{&Params};
    TTblInfo TInfo;
    TTfInfo Form;
    // Stands after TInfo because the table is given its address: in this order the table is
    // destroyed first. The spy on the table's model comes later still and goes before both.
    TXTable t;
    std::unique_ptr<QSignalSpy> resets;
};

TEST_F(XDBGrid_, DefaultWidthLimitsWideFieldsOnly)
{
    Open();
    // The setting acts as a switch in these cases and not as a width: "0" turns the limit off,
    // while "30" and the unreadable "abc" both give 50.
    struct {
        const char* Value;
        bool Limited;
    } cases[] = {{"30", true}, {"0", false}, {"abc", true}};
    for (const auto& c : cases) {
        Params.Values["kfg_DefColWidth"] = c.Value;
        // A new grid for each value, since the setting is taken up while a grid is being set up.
        // Its destruction at the end of the pass must also clear the table's TableGrid, which is
        // checked after the loop.
        TXDBGrid g;
        Show(g);
        // The limited width is 50 digits plus 4 pixels. With a digit 7 pixels wide, NAME would get
        // 7 * 50 + 4 = 354.
        const int digit = g.fontMetrics().horizontalAdvance(QLatin1Char('0'));
        TXColumn* name = g.Columns().Items(ColumnOf(g, "NAME"));
        EXPECT_EQ(g.DefaultColumnWidth, c.Limited ? 50 : 0) << c.Value;
        EXPECT_EQ(name->WidthAssigned(), c.Limited) << c.Value;
        if (c.Limited)
            EXPECT_EQ(name->GetWidth(), digit * 50 + 4) << c.Value;
        EXPECT_FALSE(g.Columns().Items(ColumnOf(g, "QTY"))->WidthAssigned()) << "a narrow field keeps its own";
        EXPECT_EQ(Captions(g), (QStringList{"Код", "Наименование", "Количество", "Дата", "Сумма"}));
        EXPECT_EQ(t.TableGrid, &g) << "the table's grid";
        EXPECT_EQ(t.TableGrid->SelectedField(), t.FindField("ID"));
        SaveScreenshot(&g, QStringLiteral("xdbgrid_defcolwidth_%1").arg(c.Value));
    }
    EXPECT_EQ(t.TableGrid, nullptr) << "a grid gone is no longer the table's";
}

TEST_F(XDBGrid_, SavedPlacesAndWidths)
{
    Open();
    // The saved layout is written into the description before Show, which builds the columns from
    // it. NAME and QTY claim the same place on purpose.
    Column("NAME")->LayoutPosition = 0;
    Column("QTY")->LayoutPosition = 0;
    Column("D")->LayoutPosition = 2;
    Column("ID")->LayoutWidth = 77;
    Column("AMOUNT")->LayoutHidden = 1;
    TXDBGrid g;
    Show(g);
    // NAME took place 0, ID filled place 1, D its place 2; QTY, whose place
    // was taken, follows them.
    EXPECT_EQ(Captions(g), (QStringList{"Наименование", "Код", "Дата", "Количество"}));
    TXColumn* id = g.Columns().Items(1);
    EXPECT_EQ(id->GetWidth(), 77);
    EXPECT_EQ(id->UserWidth, 77);
    EXPECT_EQ(g.columnWidth(1), 77);
    // The grid column and its description lead to each other. A hidden column has no grid column,
    // so AMOUNT's pointer must be null and code that follows it has to allow for that.
    EXPECT_EQ(g.DescriptionColumn(id), Column("ID"));
    EXPECT_EQ(Column("ID")->GridColumn, id);
    EXPECT_EQ(Column("AMOUNT")->GridColumn, nullptr);
    SaveScreenshot(&g, QStringLiteral("xdbgrid_saved_places"));

    // A width the user drags stays with the description.
    g.horizontalHeader()->resizeSection(2, 91);
    EXPECT_EQ(Column("D")->LayoutWidth, 91);
}

TEST_F(XDBGrid_, ColumnCommands)
{
    Open();
    TXDBGrid g;
    Show(g);
    // The spy is created after Show, so resets caused by building the grid do not count and the
    // numbers below start from 0.
    resets = std::make_unique<QSignalSpy>(TDataSetModel::Of(&t), &QAbstractItemModel::modelReset);
    // The column pointers are kept to compare identity: a rebuild would give the same captions but
    // other objects, which a comparison of captions would miss.
    std::vector<const TXColumn*> before;
    for (int i = 0; i < g.Columns().Count(); ++i)
        before.push_back(g.Columns().Items(i));

    g.ExecuteColumnCommand("reset", g.Columns().Items(0));
    EXPECT_EQ(Resets(), 0) << "nothing customised: no re-query";
    ASSERT_EQ(g.Columns().Count(), int(before.size()));
    for (int i = 0; i < g.Columns().Count(); ++i)
        EXPECT_EQ(g.Columns().Items(i), before[size_t(i)]) << "nor a rebuilding";
    SaveScreenshot(&g, QStringLiteral("xdbgrid_reset_nothing_customised"));

    // The title menu calls the owner's handler with the clicked column.
    QStringList commands;
    g.OnTitleMenu = [&g](QObject* sender) { g.CreateColumnMenu(sender); };
    // The grid reports the menu's choice to this handler and the handler carries it out. Without
    // the call to ExecuteColumnCommand the command would be noted in the list and QTY would stay
    // visible.
    g.OnColumnCommand = [&](const QString& command, QObject*, TXColumn* column) {
        commands << command + ' ' + column->FieldName();
        g.ExecuteColumnCommand(command, column);
    };
    QHeaderView* h = g.horizontalHeader();
    const int qty = ColumnOf(g, "QTY");
    // The click lands 5 pixels inside the left edge of the QTY title. The current cell is still in
    // the ID column, so "HIDE QTY" below proves that the command follows the clicked title and not
    // the selection.
    Click(h->viewport(), QPoint(h->sectionViewportPosition(qty) + 5, h->height() / 2), Qt::RightButton);
    ASSERT_NE(g.ColumnMenu(), nullptr);
    QStringList items;
    for (QAction* a : g.ColumnMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Скрыть колонку", "Отобразить колонки", "Восстановить колонки"}));
    SaveScreenshot(g.ColumnMenu(), QStringLiteral("xdbgrid_column_menu"));
    g.ColumnMenu()->actions().at(0)->trigger();
    g.ColumnMenu()->hide();
    EXPECT_EQ(commands, QStringList{"HIDE QTY"});
    EXPECT_EQ(Captions(g), (QStringList{"Код", "Наименование", "Дата", "Сумма"}));
    EXPECT_EQ(Column("QTY")->LayoutHidden, 1);
    EXPECT_EQ(Column("QTY")->GridColumn, nullptr);
    EXPECT_EQ(Resets(), 1) << "hiding re-queries";
    SaveScreenshot(&g, QStringLiteral("xdbgrid_hidden_column"));

    // "SHOW": the chooser with every column, QTY unchecked; checking it
    // brings it back.
    {
        // The presenter receives the dialog where it would otherwise run modally and wait for a
        // user. It works the controls itself and returns the result. The cast to a reference
        // throws if some other dialog turns up.
        TModalPresenterScope presenter{[&](QDialog& dialog) {
            auto& chooser = dynamic_cast<TContextFilter&>(dialog);
            chooser.show();
            QTreeWidget* tree = chooser.TreeViewResults;
            EXPECT_EQ(tree->topLevelItemCount(), 5);
            // The chooser keeps the order of the description and lists hidden columns as well, so
            // QTY is still item 2 although the grid no longer has it.
            EXPECT_EQ(tree->topLevelItem(2)->text(0), "Количество");
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                EXPECT_EQ(tree->topLevelItem(i)->checkState(0) == Qt::Checked, i != 2) << i;
            SaveScreenshot(&chooser, QStringLiteral("xdbgrid_show_chooser"));
            tree->topLevelItem(2)->setCheckState(0, Qt::Checked);
            chooser.btnOK->click();
            return chooser.result();
        }};
        g.ExecuteColumnCommand("SHOW", g.Columns().Items(0));
    }
    EXPECT_EQ(Captions(g), (QStringList{"Код", "Наименование", "Количество", "Дата", "Сумма"}));
    EXPECT_EQ(Resets(), 2);
    SaveScreenshot(&g, QStringLiteral("xdbgrid_shown_again"));

    // "RESET" after a change: rebuilt and re-queried.
    g.ExecuteColumnCommand("HIDE", g.Columns().Items(0));
    Column("NAME")->LayoutPosition = 3;
    // Taken after the hide, which re-queries by itself, so the difference below belongs to the
    // reset alone. That reset has two changes to undo, the hidden ID and the moved NAME. Its name
    // is written "reset" above and "Reset" here: case does not matter.
    const int resetsBefore = Resets();
    g.ExecuteColumnCommand("Reset", g.Columns().Items(0));
    EXPECT_EQ(Captions(g), (QStringList{"Код", "Наименование", "Количество", "Дата", "Сумма"}));
    EXPECT_EQ(Resets(), resetsBefore + 1);
    g.ExecuteColumnCommand("SORT", g.Columns().Items(0));
    EXPECT_EQ(Resets(), resetsBefore + 1) << "an unknown command does nothing";
}

TEST_F(XDBGrid_, TitleSortAndTheLastMarkCleared)
{
    Open();
    TOrder* byName = t.Orders.Add();
    byName->Name = byName->Caption = "BY_NAME";
    byName->SetOrderText("NAME");
    t.SetOrderByName("BY_NAME");
    TXDBGrid g;
    Show(g);
    // Reads the IDs in the order in which the table presents its rows, so a changed sort shows
    // without going through the grid's cells.
    auto ids = [this] {
        QStringList list;
        for (int row = 0; row < t.ViewRowCount(); ++row)
            list << t.ViewValue(row, t.FindField("ID")).toString();
        return list.join(u',');
    };
    EXPECT_EQ(ids(), "2,1,3");

    int told = 0;
    g.OnSortChanged = [&](QObject*) { ++told; };
    // Setting the marks does not sort yet; DoSortChanged applies them. QTY=1 sorts upwards: the
    // quantities 10, 20, 30 belong to the IDs 2, 3, 1. The sort is held as an extra order named
    // OrderTempSort, which becomes the current one.
    g.SetSortMarks({"QTY=1"});
    g.DoSortChanged();
    ASSERT_NE(t.Orders.Current, nullptr);
    EXPECT_EQ(t.Orders.Current->Name, OrderTempSort);
    EXPECT_EQ(ids(), "2,3,1");
    EXPECT_EQ(told, 1);
    SaveScreenshot(&g, QStringLiteral("xdbgrid_title_sort"));

    // With no mark left, DoSortChanged has to remove the temporary order and return to the one
    // that was current before it, BY_NAME, and not merely leave the table unsorted.
    g.ClearSortMarks();
    g.DoSortChanged();
    EXPECT_EQ(t.Orders.FindByName(OrderTempSort, false), nullptr);
    EXPECT_EQ(t.Orders.Current, byName);
    EXPECT_EQ(ids(), "2,1,3");
    SaveScreenshot(&g, QStringLiteral("xdbgrid_title_sort_cleared"));
}

TEST_F(XDBGrid_, ShortDateCompletedAndCtrlDeleteDeletesNothing)
{
    // Fixes the order of day and month, so that "1.2" is completed to the first of February of the
    // current year on any machine.
    FormatSettings().ShortDateFormat = "dd.MM.yyyy";
    Open();
    TXDBGrid g;
    Show(g);
    const int d = ColumnOf(g, "D");
    g.setCurrentIndex(g.Model()->index(1, d));
    SendKey(&g, Qt::Key_F2);
    QApplication::processEvents();
    TXInplaceEdit* e = g.InplaceEditor();
    ASSERT_NE(e, nullptr);
    // The mask is taken off so that the editor accepts the bare text "1.2". Text set by the
    // program is not typed text, so the grid is handed the same value, the link is marked as
    // modified by hand, and the table is put into editing before UpdateData writes the field.
    e->setInputMask(QString());
    e->setText("1.2");
    g.SetCellEditText("1.2");
    g.DataLink().Modified = true;
    if (t.State() == dsBrowse)
        t.Edit();
    g.UpdateData();
    EXPECT_EQ(t.FieldByName("D")->AsDateTime().date(), QDate(QDate::currentDate().year(), 2, 1));
    SaveScreenshot(&g, QStringLiteral("xdbgrid_date_completed"));
    g.SetEditorMode(false);
    t.Post();

    const int rows = t.RecordCount();
    // Emptied here so that the check below concerns Ctrl+Delete alone: it must neither delete the
    // record nor bring up a question.
    boxes.clear();
    g.setFocus();
    SendKey(&g, Qt::Key_Delete, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(t.RecordCount(), rows);
    EXPECT_EQ(ServerText("SELECT COUNT(*) FROM T"), "3");
    EXPECT_TRUE(boxes.isEmpty()) << "not even asked";
    SaveScreenshot(&g, QStringLiteral("xdbgrid_ctrl_delete"));
}

TEST_F(XDBGrid_, NumberAndDateFormatsAndTheDateMask)
{
    FormatSettings().ShortDateFormat = "dd.MM.yyyy";
    // The formats go into the description before the grid is built. The negative format writes
    // -12.5 as (12,50), its parentheses replacing the minus, and the null format applies to the
    // value 0, so the third row reads "нет".
    Column("AMOUNT")->DisplayFormat = "#,##0.00";
    Column("AMOUNT")->NegativeFormat = "(#,##0.00)";
    Column("AMOUNT")->NullFormat = "'нет'";
    Column("D")->DisplayFormat = "dd mmm yy";
    Column("NAME")->Width = 12;  // every column in the picture
    Open();
    TXDBGrid g;
    Show(g);
    const int amount = ColumnOf(g, "AMOUNT");
    const int d = ColumnOf(g, "D");
    const int qty = ColumnOf(g, "QTY");
    // Rows by ID: -12.5 and a date, 7, 0.
    EXPECT_EQ(g.Model()->CellText(0, amount), "(12,50)");
    EXPECT_EQ(g.Model()->CellText(1, amount), "7,00");
    EXPECT_EQ(g.Model()->CellText(2, amount), "нет");
    EXPECT_EQ(g.Model()->CellText(0, d), "05 янв 24");
    EXPECT_EQ(g.Model()->CellText(1, d), "") << "an empty date stays empty";
    EXPECT_EQ(g.Model()->CellText(0, qty), "30") << "a column without formats";
    // Editing: the number in the main format without commas, the date as
    // the field's own text under the day mask.
    EXPECT_EQ(g.GetEditText(0, amount), "-12,50");
    EXPECT_EQ(g.GetEditText(0, d), t.FieldByName("D")->AsString());
    EXPECT_EQ(g.GetEditMask(0, d), QtInputMask("##.##.####"));
    EXPECT_EQ(g.GetEditMask(0, amount), "");
    SaveScreenshot(&g, QStringLiteral("xdbgrid_formats"));

    // A short date typed under the mask is completed before it is written.
    g.setCurrentIndex(g.Model()->index(1, d));
    SendKey(&g, Qt::Key_F2);
    QApplication::processEvents();
    TXInplaceEdit* e = g.InplaceEditor();
    ASSERT_NE(e, nullptr);
    // Only the start of the mask is compared, because a Qt input mask may end with a semicolon and
    // the character used for blanks.
    EXPECT_TRUE(e->inputMask().startsWith(QtInputMask("##.##.####"))) << e->inputMask().toStdString();
    e->setFocus();
    e->setCursorPosition(0);
    // Unlike the previous date test, the text arrives as single keys under the mask. A digit's key
    // code is Key_0 plus its value, so "2" becomes Key_0 + 2, and the period has a code of its
    // own.
    for (const char* key : {"1", ".", "2"})
        SendKey(e, key[0] == '.' ? Qt::Key_Period : Qt::Key_0 + (key[0] - '0'), Qt::NoModifier, key);
    SaveScreenshot(&g, QStringLiteral("xdbgrid_date_mask_typed"));
    SendKey(e, Qt::Key_Return);
    QApplication::processEvents();
    // Return may leave the record in editing, in which case it is posted here; posting is skipped
    // if the table is already back in browsing.
    if (t.State() != dsBrowse)
        t.Post();
    EXPECT_EQ(t.FieldByName("D")->AsDateTime().date(), QDate(QDate::currentDate().year(), 2, 1));
}

TEST_F(XDBGrid_, CellMappingAndRebuiltColumns)
{
    Open();
    TXDBGrid g;
    Show(g);
    g.setCurrentIndex(g.Model()->index(2, 1));
    EXPECT_EQ(g.GetCurrentCol(), 1);
    EXPECT_EQ(g.GetCurrentRow(), 2);
    // Mind the order of the arguments: the model takes the row first, CellRect takes the column
    // first, and MouseCoord returns the column as x and the row as y. Cell (1, 2) here is
    // therefore index(2, 1) above. A point outside the cells gives -1 for both.
    const QRect cell = g.CellRect(1, 2);
    EXPECT_EQ(g.MouseCoord(cell.center().x(), cell.center().y()), QPoint(1, 2));
    EXPECT_EQ(g.MouseCoord(-5, -5), QPoint(-1, -1));
    EXPECT_EQ(g.IndexOfColumn(g.GetColumn(3)), 3);
    EXPECT_EQ(g.GetColumn(9), nullptr);
    EXPECT_FALSE(g.HasMemoFields()) << "no field of multi-line text";

    // A change in the description reaches the grid when the columns are rebuilt. This must leave
    // the table open, as the last check confirms.
    Column("NAME")->HiddenInEdit = true;
    g.RebuildColumns(&Form);
    EXPECT_EQ(Captions(g), (QStringList{"Код", "Количество", "Дата", "Сумма"}));
    EXPECT_TRUE(t.Active());
}

// The memo windows as the grid asks for them.
struct TMemoCalls : ITfGridMemos {
    QStringList Calls;
    void ShowMemoEditor(TXDBGrid&, const QString& fieldName, int key) override
    {
        Calls << QStringLiteral("show %1 %2").arg(fieldName).arg(key);
    }
    void RecordChanged(TXDBGrid&) override { Calls << "record"; }
    void SaveLayouts(TXDBGrid&) override { Calls << "layouts"; }
};

TEST_F(XDBGrid_, MultiLineTextGoesToItsEditor)
{
    // Set before Open and Show, so that both the table and the grid find NAME marked as multi-line
    // text.
    TInfo.TTblInfoBase::FindField("NAME")->SetMemo(true);
    Open();
    TMemoCalls memos;
    TServiceScope<ITfGridMemos> memosScope{&memos};
    TXDBGrid g;
    Show(g);
    ASSERT_TRUE(g.HasMemoFields());
    const int name = ColumnOf(g, "NAME");

    // One field: Shift+F9 opens its editor at once.
    memos.Calls.clear();
    SendKey(&g, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(memos.Calls, QStringList{"show NAME 0"});
    SendKey(&g, Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(memos.Calls.size(), 1) << "only with Shift alone";

    // A key typed into the field goes to its editor, not into the cell.
    g.setCurrentIndex(g.Model()->index(0, name));
    memos.Calls.clear();
    // The refusal has two halves: false keeps the cell from going into editing, and the call
    // passes the character to the memo window so that it is not lost. A key on QTY, an ordinary
    // number, opens no memo window.
    EXPECT_FALSE(g.CanEditModify2('x'));
    EXPECT_EQ(memos.Calls, QStringList{"show NAME 120"});
    g.setCurrentIndex(g.Model()->index(0, ColumnOf(g, "QTY")));
    memos.Calls.clear();
    EXPECT_FALSE(g.EditMemoOnKey('5'));
    EXPECT_TRUE(memos.Calls.isEmpty());

    // Moving to another record lets the editors read their texts again.
    memos.Calls.clear();
    g.setCurrentIndex(g.Model()->index(1, 0));
    QApplication::processEvents();
    EXPECT_TRUE(memos.Calls.contains("record"));
    g.SaveMemoEditorLayouts();
    EXPECT_EQ(memos.Calls.last(), "layouts");
}

TEST_F(XDBGrid_, WithoutMemoWindowsTheMissingServiceIsNamed)
{
    TInfo.TTblInfoBase::FindField("NAME")->SetMemo(true);
    Open();
    TXDBGrid g;
    Show(g);
    errors.Messages.clear();
    boxes.clear();
    SendKey(&g, Qt::Key_F9, Qt::ShiftModifier);
    // The text may be reported through either channel, so both lists are joined before the search.
    const QString shown = (errors.Messages + boxes).join(u'|');
    EXPECT_TRUE(shown.contains("Окна редактирования текстов табличной формы")) << shown.toStdString();
    g.SaveMemoEditorLayouts();  // nothing to store, nothing said
}

TEST_F(XDBGrid_, AnAppendKeepsTheSelectedColumn)
{
    Open();
    TXDBGrid g;
    Show(g);
    g.SetSelectedIndex(2);
    AppendKeepingColumn(t);
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(g.GetSelectedIndex(), 2);
    t.Cancel();
}

// A new row whose save the server refused, the refusal's window cancelled,
// is discarded by a cancel, whichever road it comes by (the form's cancel
// command, Esc in the grid), with no further INSERT and no second window.
TEST_F(XDBGrid_, ACancelledNewRowIsNeverSavedAgain)
{
    // The trigger counts attempts to insert. Firebird sequences stand outside transactions, so a
    // refused row still advances the counter, which counting the table's rows could not show.
    // GEN_ID with a step of 0 reads the value without changing it.
    Db.Exec("CREATE SEQUENCE INSERTS");
    Db.Exec("CREATE TRIGGER T_COUNT FOR T BEFORE INSERT AS DECLARE N BIGINT; BEGIN N = GEN_ID(INSERTS, 1); END");
    const auto inserts = [this] { return Db.Scalar("SELECT GEN_ID(INSERTS, 0) FROM RDB$DATABASE").toInt(); };
    Open();
    TXDBGrid g;
    Show(g);
    struct TRoad {
        const char* Name;
        bool PostByMove;  // the grid's move to another row posts
        bool CancelByEsc;
    };
    // The passes differ in who posts the row and who cancels it: a direct Post with Cancel, a
    // direct Post with Esc, and the grid's move to another row with Esc. They share one table, so
    // each must leave the three original rows for the next.
    for (const TRoad& road : {TRoad{"cancel command", false, false}, TRoad{"Esc", false, true},
                              TRoad{"a move posts, Esc cancels", true, true}}) {
        SCOPED_TRACE(road.Name);
        errors.Messages.clear();
        boxes.clear();
        const int before = inserts();
        g.setCurrentIndex(g.Model()->index(2, 1));
        AppendKeepingColumn(t);
        t.FieldByName("ID")->SetValue(1);  // the key of the first row
        t.FieldByName("NAME")->SetValue("Дубль");
        // The answer is laid out before the save, because the refusal's window asks for it during
        // the Post.
        errors.Answers = {esAnswerCancel};
        if (road.PostByMove) {
            g.setCurrentIndex(g.Model()->index(0, 1));
            EXPECT_TRUE(boxes.isEmpty()) << "the cancelled refusal says nothing more: " << boxes.join('|').toStdString();
        } else {
            // Code that posts directly sees the cancelled refusal as EAbort. In the branch above
            // the grid takes the same outcome on itself: the move returns normally and no box
            // appears.
            EXPECT_THROW(t.Post(), EAbort);
        }
        ASSERT_EQ(t.State(), dsInsert) << "the refused row stays new";
        EXPECT_EQ(errors.Messages.size(), 1);
        EXPECT_EQ(inserts(), before + 1);

        if (road.CancelByEsc)
            SendKey(&g, Qt::Key_Escape);
        else
            t.Cancel();
        QApplication::processEvents();
        EXPECT_EQ(t.State(), dsBrowse);
        EXPECT_EQ(inserts(), before + 1) << "no second INSERT";
        EXPECT_EQ(errors.Messages.size(), 1) << errors.Messages.join('|').toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        EXPECT_EQ(t.RecordCount(), 3);
        EXPECT_EQ(g.Model()->rowCount(), 3);
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM T").toInt(), 3);
    }
}

TEST_F(XDBGrid_, HyperlinkProcedureGetsTheField)
{
    // The procedure's name belongs to the form's event, while ProcHyperlinkEvent on a column
    // decides whether that column is a link. That is why NAME gets HyperLink below and QTY does
    // not.
    Form.Events[size_t(TfEventNames().indexOf(TfHyperlinkEvent))].Text = "HYPERPROC";
    Column("NAME")->ProcHyperlinkEvent = true;
    TTfColumn* nameless = Form.Columns.Add();
    nameless->ColumnKind = 1;
    nameless->Title = "Без имени";
    nameless->ProcHyperlinkEvent = true;
    TTfColumn* card = Form.Columns.Add();
    card->ColumnKind = 2;
    card->HyperlinkToCard = true;
    card->HyperlinkForm = "CARD";
    // KeyFields names the field read from the current record and LookupKeyFields the name under
    // which its value is handed over. With record 2 current, ID becomes DOC_ID=2.
    card->KeyFields = "ID";
    card->LookupKeyFields = "DOC_ID";
    Open();
    TXDBGrid g;
    g.OnHyperLinkClick = [&g](QObject*) { g.FollowHyperlink(g.DescriptionColumn(g.SelectedColumn())); };
    Show(g);
    const int name = ColumnOf(g, "NAME");
    EXPECT_TRUE(g.Columns().Items(name)->HyperLink);
    EXPECT_FALSE(g.Columns().Items(ColumnOf(g, "QTY"))->HyperLink);

    procedures.Runs.clear();
    // The click does two things in order: it makes row 1 current, so the table stands on ID 2, and
    // then follows the link through OnHyperLinkClick. The card link below relies on this record
    // still being current.
    Click(g.viewport(), g.visualRect(g.Model()->index(1, name)).center(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(procedures.Runs, QStringList{"HYPERPROC/переход по гиперссылке/NAME"});
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    SaveScreenshot(&g, QStringLiteral("xdbgrid_hyperlink"));

    boxes.clear();
    g.FollowHyperlink(nameless);
    EXPECT_EQ(boxes, QStringList{"Не указано имя поля для колонки\nБез имени"});

    // The card form: shown by whoever lends it, with the record's keys.
    boxes.clear();
    // Followed first with nobody lending ITfModalForms, which must produce one message naming the
    // service, and again after formsScope has lent it.
    g.FollowHyperlink(card);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(ITfModalForms::ServiceName())) << "without a lender the missing service is named";
    struct TForms : ITfModalForms {
        void ShowFormModal(const QString& alias, const QStringList& keys, const QStringList& values,
                           const QString& reason) override
        {
            Shown << alias + ':' + keys.join(';') + '=' + values.join(';') + ':' + reason;
        }
        QStringList Shown;
    } forms;
    TServiceScope<ITfModalForms> formsScope{&forms};
    g.FollowHyperlink(card);
    EXPECT_EQ(forms.Shown, QStringList{"CARD:DOC_ID=2:" + TfHyperlinkViewReason});
}

TEST_F(XDBGrid_, PainterColoursRowsAndNegativesButNotTheFocusedCell)
{
    auto group = [](const char* field, const char* value, TTfColor color, bool font) {
        auto g = std::make_unique<TCondGroup>(QStringLiteral("c"), color, font);
        TCondItem* item = g->Add();
        item->FieldNames = QString::fromLatin1(field);
        item->Operator = 0;
        item->Values.SetFromText(QString::fromLatin1(value), true);
        return g;
    };
    t.ColorGroupsUsed = true;
    // Colours are stored with blue in the highest byte and red in the lowest. 0x00FFFF is
    // therefore red plus green, which is yellow, and 0xFF0000 is blue, QColor(0, 0, 255). The
    // model returns the stored number, while the picture has to be compared as QColor.
    t.UserColorGroups[3] = group("QTY", "10", 0x00FFFF, false);   // yellow rows of QTY 10
    t.FormColorGroups[1] = group("QTY", "20", 0xFF0000, false);   // blue rows of QTY 20
    Open();
    Params.Values["сfg_ReadOnlyReg"] = "1";
    // 12632256 is 0xC0C0C0, so the three parts are 192 each and the byte order makes no
    // difference.
    Params.Values["cfg_ReadOnlyCol"] = "12632256";  // light grey
    TXDBGrid g;
    // Declared after the grid, so the painter is destroyed first, while the grid it is attached to
    // still exists.
    TTfCellPainter painter;
    painter.Look.OnRow = PaintCondRowColors;
    Show(g);
    g.Columns().Items(ColumnOf(g, "ID"))->SetReadOnly(true);
    painter.Attach(&g);
    const int amount = ColumnOf(g, "AMOUNT");
    const int name = ColumnOf(g, "NAME");
    // Red belongs to the cell with the negative number, -12.5, and not to its row: NAME in the
    // same row has no text colour of its own.
    EXPECT_EQ(g.Model()->index(0, amount).data(Qt::ForegroundRole).toUInt(), clTfRed);
    EXPECT_FALSE(g.Model()->index(0, name).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(g.Model()->index(1, name).data(Qt::BackgroundRole).toUInt(), 0x00FFFFu);
    EXPECT_EQ(g.Model()->index(2, name).data(Qt::BackgroundRole).toUInt(), 0xFF0000u);

    g.setFocus();
    g.setCurrentIndex(g.Model()->index(1, name));
    QApplication::processEvents();
    const QImage image = g.viewport()->grab().toImage();
    auto colourAt = [&](int row, int column) {
        const QRect r = g.visualRect(g.Model()->index(row, column));
        // Samples a point 2 pixels inside the lower right corner, away from the text and the grid
        // lines, so that it shows the background.
        return QColor(image.pixel(r.right() - 2, r.bottom() - 2));
    };
    EXPECT_EQ(colourAt(1, ColumnOf(g, "QTY")), QColor(255, 255, 0)) << "the user's group: yellow";
    EXPECT_EQ(colourAt(2, name), QColor(0, 0, 255)) << "the form's group: blue";
    EXPECT_EQ(colourAt(0, ColumnOf(g, "ID")), QColor(192, 192, 192)) << "a read-only column";
    EXPECT_NE(colourAt(1, name), QColor(255, 255, 0)) << "the focused cell keeps the grid's colours";
    SaveScreenshot(&g, QStringLiteral("xdbgrid_painter"));

    // A painter that goes first hands the cells back to the grid.
    {
        // Attaching a second painter takes the cells over from the first. When it is destroyed at
        // the end of the block, the cells go back to the grid and not to the earlier painter,
        // although that one still exists: the yellow background of row 1 is gone.
        TTfCellPainter early;
        early.Attach(&g);
    }
    g.viewport()->repaint();
    EXPECT_FALSE(g.Model()->index(1, name).data(Qt::BackgroundRole).isValid());
}

}  // namespace
}  // namespace xwrite
