// A form of two grids on Firebird: the detail grid follows the master grid,
// searches with the screen form's strip, and its total shows in an edit of
// the same form.
#include "../tables/XTableWriteFixture.h"
#include "../ConfigParamsDouble.h"
#include "Screenshots.h"

#include "configbase/ConfigBase.h"
#include "controls/XDBGrid.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MBases.h"
#include "screenformswin/MasGrid.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfViewMode.h"
#include "tableformswin/SearchPanels.h"
#include "tableformswin/TfCtl.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QAction>
#include <QTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Columns a table form adds (calculated ones) are no table columns.
class TFormKinds : public ITblFieldKinds {
public:
    // Takes the kind from the field description itself, so one instance without state serves every
    // table of the fixture.
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// A minimal form for the bound controls: it lays them out, passes place messages on to them and
// records the names for the tests to check.
class TGridForm : public QWidget, public IPlaceForm {
public:
    TGridForm() { new QVBoxLayout(this); }
    // The same object is usually passed twice, once as the widget to lay out and once as the
    // receiver of messages.
    void Add(QWidget* control, IPlaceMessageTarget* target)
    {
        layout()->addWidget(control);
        m_targets.push_back(target);
    }
    // Offers the message to the targets in the order they were added and stops at the first that
    // handles it. The name is recorded even if none does.
    void PerformMessage(quint32 message, qintptr wParam, const QString& name) override
    {
        qintptr result = 0;
        for (IPlaceMessageTarget* target : m_targets)
            if (target->PlaceMessage(message, wParam, name, result))
                break;
        Messages << name;
    }
    bool IsScreenForm() const override { return true; }
    QStringList Messages;

private:
    // Not owned: the controls are child widgets of the form and go with it.
    std::vector<IPlaceMessageTarget*> m_targets;
};

// Holds a master table M and a detail table D, where D.MID refers to M.ID, together with the
// places and the form that the grids are bound to.
class MasGridWindowTest : public xwrite::TWriteFixture {
protected:
    MasGridWindowTest()
    {
        // The paths are set before the bases are freed and created again, so the new bases start
        // with this test's temporary directory registered.
        ClearDatFilePaths();
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), dir.filePath(QStringLiteral("MASOB.DAT")));
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + u'/');
        FreeMBases();
        CreateMBases();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        Db.Exec("CREATE TABLE M (ID INTEGER NOT NULL, NAME VARCHAR(20), CONSTRAINT PK_M PRIMARY KEY (ID))");
        Db.Exec("CREATE TABLE D (ID INTEGER NOT NULL, MID INTEGER, QTY INTEGER, CONSTRAINT PK_D PRIMARY KEY (ID))");
        Db.Exec("INSERT INTO M VALUES (1, 'Склад')");
        Db.Exec("INSERT INTO M VALUES (2, 'Магазин')");
        // Store 1 has 10 and 20, store 2 a single 30. Both add up to 30, so only a changed
        // quantity can tell one store's total from the other's.
        Db.Exec("INSERT INTO D VALUES (1, 1, 10)");
        Db.Exec("INSERT INTO D VALUES (2, 1, 20)");
        Db.Exec("INSERT INTO D VALUES (3, 2, 30)");
        xwrite::DescribeTable(MInfo, "M", {{"ID", 0}, {"NAME", 1}}, "ID");
        xwrite::DescribeTable(DInfo, "D", {{"ID", 0}, {"MID", 0}, {"QTY", 0}}, "ID");
    }
    // Undoes the constructor in reverse order. The members, the form and its grids among them, are
    // still alive while this body runs.
    ~MasGridWindowTest() override
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        FreeMBases();
        ClearDatFilePaths();
    }
    // The place belongs to the group G, so links and totals refer to it as G@ and its name, such
    // as G@SUM.
    TMesto* Add(const QString& name, const QString& base, const TMValue& value = TMValue())
    {
        TMesto* place =
            masOb.AddMesto(MakeRef<TMesto>(TMName(name, QStringLiteral("G"), base, name, {}, {}, {}), 0));
        place->Value = value;
        return place;
    }
    // A grid over the table, showing the columns given.
    TMasGrid* Grid(const QString& place, const TTblInfo& info, std::initializer_list<std::pair<const char*, const char*>> columns)
    {
        auto* grid = new TMasGrid(Add(place, QStringLiteral("GRID")), &masOb, &form);
        // The table is given a pointer, so the description has to outlive the grid. MInfo and
        // DInfo do, being declared before the form that owns the grids.
        grid->Table()->SetTblInfo(&info);
        auto description = std::make_unique<TTfInfo>();
        description->Alias = info.Alias + QStringLiteral("_FORM");
        description->TblAlias = info.Alias;
        for (const auto& [field, title] : columns) {
            TTfColumn* column = description->Columns.Add();
            column->FieldName = QString::fromUtf8(field);
            column->Title = QString::fromUtf8(title);
        }
        // The grid takes over the description; the local pointer is empty afterwards.
        grid->SetTfInfo(std::move(description));
        form.Add(grid, grid);
        return grid;
    }

    // The order of the members matters: each scope follows the object it points to, and the form
    // comes last, so its controls are destroyed while the places and table descriptions still
    // exist.
    QTemporaryDir dir;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TFormKinds formKinds;
    TServiceScope<ITblFieldKinds> formKindsScope{&formKinds};
    TTblInfo MInfo, DInfo;
    TMasOb masOb;
    TGridForm form;
};

// Walks the whole table and leaves it on the first record, not on the one that was current before.
// Calling it on a master table would therefore move the detail too.
QStringList Column(TXTable& table, const char* name)
{
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(QString::fromUtf8(name))->AsString();
    table.First();
    return values;
}

}  // namespace

TEST_F(MasGridWindowTest, DetailGridFollowsItsMasterAndShowsItsTotal)
{
    TMasGrid* master = Grid(QStringLiteral("STORES"), MInfo, {{"ID", "Код"}, {"NAME", "Склад"}});
    TMasGrid* detail = Grid(QStringLiteral("ITEMS"), DInfo, {{"ID", "Строка"}, {"MID", "Склад"}, {"QTY", "Количество"}});
    TMesto* sum = Add(QStringLiteral("SUM"), QStringLiteral("NUMBER"), TMValue(0.0));
    auto* total = new TMasEdit(sum, &masOb, &form);
    form.Add(total, total);
    detail->Logic.MasterPlace = QStringLiteral("G@STORES");
    // The master's field comes first and the detail's second, so D.MID must equal M.ID.
    detail->Logic.MasterLink = QStringLiteral("ID\nMID");
    // Ties the field QTY to the place G@SUM, which the edit above displays.
    detail->Logic.Totals = QStringList{"1", "QTY", "G@SUM"};
    form.resize(420, 420);
    form.show();

    // The master opens first, so that it has a current record, store 1, for the detail to follow.
    master->Open();
    ASSERT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
    detail->Open();
    detail->Logic.InstallEvents();
    // The first total is requested explicitly; after the posts below it is updated without a call.
    detail->Logic.ComputeTotals();

    auto* strip = dynamic_cast<TPrefixSearchPanelMG*>(detail->SearchPanel());
    ASSERT_NE(strip, nullptr) << "the screen form's search strip";
    EXPECT_EQ(strip->MasterFields, QStringList{"MID"});
    // Two of the three rows belong to store 1, and their quantities 10 and 20 give the total of
    // 30.
    EXPECT_EQ(detail->Grid()->model()->rowCount(), 2);
    EXPECT_EQ(total->text().trimmed(), QStringLiteral("30"));

    // Another master record: the detail grid shows its rows.
    master->Table()->Next();
    // Only row 3 has MID 2. Nothing was called on the detail grid: moving the master was enough.
    EXPECT_EQ(Column(*detail->Table(), "ID"), QStringList{"3"});
    EXPECT_EQ(detail->Grid()->model()->rowCount(), 1);

    // A row written through the grid's data set: the total follows and the
    // form learns its data changed.
    detail->Table()->Edit();
    // This is store 2's only row, so the total must become exactly 35.
    detail->Table()->FieldByName(QStringLiteral("QTY"))->SetAsInteger(35);
    detail->Table()->Post();
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 35);
    EXPECT_EQ(total->text().trimmed(), QStringLiteral("35"));
    // The total's place is announced by name, and the last message carries an empty name.
    EXPECT_TRUE(form.Messages.contains(QStringLiteral("G@SUM")));
    EXPECT_EQ(form.Messages.last(), QString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    // While a procedure holds the form the totals wait for its release.
    {
        // The lock lasts until the closing brace. The post inside stores 36 while the total stays
        // at 35, and releasing the lock brings it up to date.
        TLockForm lock(&form, false, false);
        detail->Table()->Edit();
        detail->Table()->FieldByName(QStringLiteral("QTY"))->SetAsInteger(36);
        detail->Table()->Post();
        EXPECT_DOUBLE_EQ(sum->AsFloat(), 35) << "deferred";
    }
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 36) << "computed when the form was released";

    // Leaving the grid posts its pending record when the grid asks for it.
    detail->Logic.PostOnExit = true;
    // Focus moves between widgets only in the active window, and the events are processed so that
    // the grid really has the focus before the edit starts.
    QApplication::setActiveWindow(&form);
    detail->Grid()->setFocus();
    QApplication::processEvents();
    detail->Table()->Edit();
    detail->Table()->FieldByName(QStringLiteral("QTY"))->SetAsInteger(37);
    // Moving the focus is the only trigger here: no Post is called, yet the record is stored and
    // the total becomes 37.
    total->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(detail->Table()->State(), dsBrowse);
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 37);

    master->Table()->First();
    // Back on store 1, the total is computed again so that the picture shows 30 beside the rows 10
    // and 20.
    detail->Logic.ComputeTotals();
    SaveScreenshot(&form, QStringLiteral("bound_grid_master_detail"));
}

TEST_F(MasGridWindowTest, CancelAndEmptyProcedureButtons)
{
    TXTable w;
    OpenW(w);
    // The buttons are created without a place and reach the table through this data set.
    masOb.SetDataSet(&w);
    w.Edit();
    w.FieldByName(QStringLiteral("QTY"))->SetAsInteger(99);
    auto* cancel = new TMasButton(nullptr, &masOb, QStringLiteral("Отменить"), &form);
    cancel->Logic.ButtonCommand = bcCancel;
    cancel->Click();
    EXPECT_EQ(w.State(), dsBrowse) << "the array's pending changes are dropped";
    // The stored 10 is back in place of the 99 that was never posted.
    EXPECT_EQ(w.FieldByName(QStringLiteral("QTY"))->AsInteger(), 10);

    auto* procedure = new TMasButton(nullptr, &masOb, QStringLiteral("Выполнить"), &form);
    procedure->Logic.ButtonCommand = bcProcedure;
    procedure->Click();
    // Comparing the whole list also shows that cancelling raised no message.
    EXPECT_EQ(boxes, QStringList{"Не задано имя бизнес-процедуры..."});
}

// The screen form's grid is the embedded table-form control: its local menu,
// and the read-only mode a read-only data set opens it in.
TEST_F(MasGridWindowTest, TheGridIsTheTableFormControl)
{
    TMasGrid* grid = Grid(QStringLiteral("STORES"), MInfo, {{"ID", "Код"}, {"NAME", "Склад"}});
    TTfCtl* control = grid;
    // Has to be set before the next call but two, which opens the table: the test never calls Open
    // itself.
    grid->Table()->ReadOnly = true;
    form.resize(420, 260);
    form.show();
    SetTfCtlReadOnly(control, roMenu | roActivate | roFields, QString());
    ASSERT_TRUE(grid->Active());
    EXPECT_NE(dynamic_cast<TPrefixSearchPanelMG*>(grid->SearchPanel()), nullptr);
    EXPECT_EQ(Column(*grid->Table(), "NAME"), QStringList({"Склад", "Магазин"}));
    EXPECT_TRUE(grid->Table()->FieldByName(QStringLiteral("NAME"))->ReadOnly);
    EXPECT_EQ(grid->LocalMenu(), control->PopupMenu());
    // A read-only grid hides the commands that change rows, while Refresh stays. An action's
    // visibility is its own property, so it can be checked before the menu is shown.
    for (const QString& item : {TfCtlItem::AppendRow, TfCtlItem::DeleteRow, TfCtlItem::Save})
        EXPECT_FALSE(control->MenuItem(item)->isVisible()) << item.toStdString();
    EXPECT_TRUE(control->MenuItem(TfCtlItem::Refresh)->isVisible());
    control->UpdatePopupState();
    // Opened without a loop of its own: no timer has to catch it in time.
    QMenu* menu = control->PopupMenu();
    menu->popup(form.mapToGlobal(QPoint(100, 60)));
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    SaveScreenshot(&form, QStringLiteral("bound_grid_control"));
    SaveScreenshot(menu, QStringLiteral("bound_grid_control_menu"));
    menu->close();
}
