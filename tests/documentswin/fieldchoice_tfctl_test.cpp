// F7 in a cell of a table-form control over a real Firebird table: each
// column's route (calculator, calendar, value list, the form's procedure,
// the reference table form, the stored query) and the plain column that has
// no reference book; a code absent from its reference book brings the
// field error dialog; the calendar of a date column's sub-string filter.
// Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../commonwin/ModalAnswerer.h"
#include "../tableforms/TfOpenFixture.h"

#include "commonwin/ModalRun.h"
#include "commonwin/ValListForm.h"
#include "common/ConfigAccess.h"
#include "controls/SmallPickers.h"
#include "controls/XDBGrid.h"
#include "documents/PlaceEditActions.h"
#include "documents/QueryLookup.h"
#include "documentswin/CCalForm.h"
#include "documentswin/FieldChoiceWindows.h"
#include "evaluator/DataSetFormulas.h"
#include "configbase/ConfigBase.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "querieswin/QueryForm.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowCommands.h"
#include "tableformswin/LookupForm.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/SearchPanels.h"
#include "tableformswin/TfWndForm.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace {

using namespace tfopen;

// Answers integer requests with 0 and success, so a caller gets a defined number. String requests
// are declined, and the output argument is left as the caller had it.
class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

// The fixture builds a two-row ORD table whose columns each lead to a different kind of choice, a
// form ORDF over it and a form F1 over GOODS. The tests work on the first row, so its values are
// the starting point of their expectations: COST 12.5, GOOD 1, KIND "M", the day 8 March 2026 and
// no agent.
class FieldChoiceInTfCtl : public TfOpenFixture {
protected:
    FieldChoiceInTfCtl()
    {
        Db.Exec("CREATE TABLE ORD (ID INTEGER NOT NULL PRIMARY KEY, GOOD INTEGER, COST DOUBLE PRECISION, "
                "DAY_D DATE, NOTE VARCHAR(30), KIND VARCHAR(1), AGENT VARCHAR(20))");
        Db.Exec("INSERT INTO ORD VALUES (1, 1, 12.5, '2026-03-08', 'первый', 'M', NULL)");
        Db.Exec("INSERT INTO ORD VALUES (2, 2, 3, '2026-03-09', 'второй', NULL, NULL)");
        TTblInfo orders;
        Describe(orders, "ORD",
                 {{"ID", 0, nullptr, false, "Номер"}, {"GOOD", 0, nullptr, false, "Товар"},
                  {"COST", 0, nullptr, false, "Сумма"}, {"DAY_D", 2, nullptr, false, "Дата"},
                  {"NOTE", 1, nullptr, false, "Примечание"}, {"KIND", 1, nullptr, false, "Вид"},
                  {"AGENT", 1, nullptr, false, "Агент"}});
        // With this sub-type the numeric column counts as money, and F7 on it brings the
        // calculator.
        orders.FindField("COST")->SubType = 14;
        TTblField* kind = orders.FindField("KIND");
        kind->Length = 1;
        kind->HasValueList = true;
        // A list row is a code, a tab and a caption, and rows are parted by a line feed. The code
        // is what goes into the field: choosing the second row stores "P", not "Прокладки".
        kind->ValueList = QStringLiteral("M\tМетизы\nP\tПрокладки");
        orders.FindField("AGENT")->Length = 20;
        TTblField* good = orders.FindField("GOOD");
        // GOOD is linked to the ID of form F1. With this link a code missing from GOODS may not be
        // ignored, which AnAbsentCodeBringsTheErrorDialog relies on.
        good->LookupLink = 3;
        good->LookupForm = QStringLiteral("F1");
        good->LookupField = QStringLiteral("ID");
        AddTable(orders);
        Form("F1", "GOODS");
        Form("ORDF", "ORD", [](TTfInfo& info) {
            // The agent is chosen by the form's reference-book procedure.
            for (int i = 0; i < info.Columns.Count(); ++i)
                if (info.Columns.GetItem(i)->FieldName == QLatin1String("AGENT"))
                    info.Columns.GetItem(i)->ProcLookupEvent = true;
            // The event's slot is found by its name, so the text must match an entry of
            // TfEventNames() exactly. The same name comes back in services.FieldEvents when the
            // AGENT column is asked.
            info.Events[size_t(TfEventNames().indexOf(QStringLiteral("вызов справочника")))].Text =
                QStringLiteral("AGENT_CHOICE");
        });
        GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
        GlobalTfMan().Tables = &GlobalTblMan();
        RegisterQueryLookupServices();
        RegisterFieldChoiceWindows();
        RegisterDataSetFormulas();
    }
    ~FieldChoiceInTfCtl() override
    {
        // The services go in the reverse order of their registration. The body runs before the
        // members are destroyed, so the parameter service of paramsScope is still in force here.
        ReleaseDataSetFormulas();
        ReleaseFieldChoiceWindows();
        ReleaseQueryLookupServices();
        FreeGlobalTfMan();
    }
    // Declared before paramsScope, which keeps its address: members are destroyed from the last to
    // the first, so the scope ends while the object still lives. Both exist before the
    // constructor's body runs.
    TNoParams noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
    // Puts the ORDF control into the caller's window and returns it with its form open. The window
    // is the control's parent and deletes it, so the pointer must not be used after the window is
    // gone.
    TTfCtl* InWindow(QWidget& window)
    {
        window.resize(560, 220);
        auto* ctl = new TTfCtl(&window);
        // The catalogue is given before the alias, and the control is made active last, when it
        // has both.
        ctl->Catalogue = &Man;
        ctl->setGeometry(10, 10, 540, 200);
        ctl->SetTfAlias("ORDF");
        ctl->SetActive(true);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        // A message box during the opening counts as a failure, and its text becomes the test's
        // message.
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
        return ctl;
    }
    // The orders' form in a table-form window of its own, shown and active.
    TTfWndForm* OpenOrdersWindow()
    {
        // The registration made here is undone by the caller, which calls ReleaseTfWindows after
        // deleting the window. A null return has already been reported as a failure, so callers
        // need only stop.
        RegisterTfWindows();
        TTfItemPtr item = Man.FindItem(QStringLiteral("ORDF"));
        if (!item || !Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) {
            ADD_FAILURE() << "not opened: " << boxes.join(u'\n').toStdString();
            return nullptr;
        }
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        if (!window) {
            ADD_FAILURE() << "no table-form window";
            return nullptr;
        }
        // Closing the window must not delete it: the tests delete it themselves, before they
        // release the window services.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setGeometry(60, 80, 720, 300);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        return window;
    }
    // The grid's column of the field made current.
    static void SelectColumn(TTfCtl* ctl, const char* field)
    {
        // This ASSERT leaves only SelectColumn, not the test that called it. The test goes on with
        // whatever column was current, so the failure reported here is the one to read first.
        TXDBGrid* grid = ctl->findChild<TXDBGrid*>();
        ASSERT_NE(grid, nullptr);
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                grid->SelectIndex(i);
                return;
            }
        ADD_FAILURE() << "no column " << field;
    }
};

// The value list's own window, shown and answered on screen.
class TValListOnScreen : public IValListWindow {
public:
    // Shows the real chooser without running it modally, so the tests' modal presenter never sees
    // it. That is why the tests read the class name from Shown when the presenter has caught
    // nothing.
    int Choose(const TValListRequest& request) override
    {
        TValListChooserForm form;
        form.Setup(request);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 30000));
        if (!Shot.isEmpty())
            SaveScreenshot(&form, Shot);
        Shown = QString::fromLatin1(form.metaObject()->className());
        // Rows count from zero, so of "M" and "P" this takes "P", the value the KIND cases expect.
        form.SelectRow(1);
        return form.SelectedRow();
    }
    // Both outlive a call: Shown has to be cleared before each case, or an earlier list would pass
    // for the present one. An empty Shot means no picture.
    QString Shot, Shown;
};

// The cases run one after another on the same record, and nothing is posted between them. Each
// selects its column, starts the choice and then compares four things: the dialog's class, the
// field's text, the form's event and the message box.
TEST_F(FieldChoiceInTfCtl, F7ChoosesByTheColumnsRoute)
{
    QWidget window;
    TTfCtl* ctl = InWindow(window);
    TXTable* data = ctl->DataSet();
    ASSERT_NE(data, nullptr);
    SaveScreenshot(&window, QStringLiteral("f7-window"));
    TValListOnScreen list;
    TServiceScope<IValListWindow> listScope(&list);
    // Plays the form's procedure by writing the field directly. The AGENT case therefore expects a
    // new value and an event but no dialog.
    services.OnFieldEvent = [](TXTable& dataSet, const QString& field) {
        dataSet.FieldByName(field)->SetValue(QStringLiteral("Агент 7"));
    };

    struct Case {
        const char* Field;
        // The two ways differ in what they say on a column without a reference book: the service's
        // message ends in "!", the control's in a full stop. NOTE is run both ways for this.
        bool ThroughControl;  // F7 of the control, else the data set's choice itself
        const char* Dialog;   // the dialog's class, empty: none
        const char* Shot;
        const char* Box;
        const char* Written;  // the field's text afterwards, null: not looked at
        const char* Event;    // the form's procedure run, empty: none
    };
    // COST starts at 12.5 and the presenter multiplies it by 2, hence "25". The calendar is
    // rejected, so DAY_D is checked for its dialog alone. NOTE has no choice and must keep
    // "первый".
    const Case cases[] = {
        {"COST", true, "TCalculatorForm", "f7-money-calculator", "", "25", ""},
        {"DAY_D", true, "TfrmCCalendar", "f7-date-calendar", "", nullptr, ""},
        {"DAY_D", false, "TfrmCCalendar", "", "", nullptr, ""},
        {"NOTE", false, "", "", "Здесь справочник не предусмотрен!", "первый", ""},
        {"NOTE", true, "", "", "Здесь справочник не предусмотрен.", "первый", ""},
        {"KIND", true, "TValListChooserForm", "f7-value-list", "", "P", ""},
        {"AGENT", true, "", "", "", "Агент 7", "вызов справочника|AGENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        QString seen;
        // The presenter stands in place of the modal loop: what the lambda returns is the dialog's
        // result to the code that asked. It lives for one pass of the loop, as do the locals it
        // refers to.
        TModalPresenterScope presenter([&](QDialog& dialog) {
            seen = QString::fromLatin1(dialog.metaObject()->className());
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
            if (*c.Shot)
                SaveScreenshot(&dialog, QString::fromLatin1(c.Shot));
            if (auto* calculator = qobject_cast<TCalculatorForm*>(&dialog)) {
                calculator->Press(QStringLiteral("*"));
                // No "=" is pressed: OK itself has to finish the pending multiplication, 12.5 * 2
                // = 25.
                calculator->Press(QStringLiteral("2"));
                calculator->OKBtn->click();
                return calculator->result();
            }
            return int(QDialog::Rejected);
        });
        // What the previous case left is dropped first, since boxes, events and the list's class
        // name are collected in objects that outlive the pass.
        boxes.clear();
        services.FieldEvents.clear();
        list.Shown.clear();
        list.Shot = QString::fromLatin1(c.Shot);
        SelectColumn(ctl, c.Field);
        if (c.ThroughControl)
            ctl->RunItem(TfCtlItem::Lookup);
        else
            TService<IFieldChoice>::Get().LookupFieldValue(*data, data->FieldByName(QString::fromLatin1(c.Field)),
                                                           nullptr);
        // A presented dialog fills seen, the value list fills list.Shown. When both are empty no
        // dialog came, which is what NOTE and AGENT expect.
        EXPECT_EQ(seen.isEmpty() ? list.Shown : seen, QString::fromLatin1(c.Dialog))
            << boxes.join(u'\n').toStdString();
        if (c.Written)
            EXPECT_EQ(data->FieldByName(QString::fromLatin1(c.Field))->AsString(), QString::fromUtf8(c.Written));
        EXPECT_EQ(services.FieldEvents.join(u'\n'), QString::fromUtf8(c.Event));
        EXPECT_EQ(boxes.size(), *c.Box ? 1 : 0) << boxes.join(u'\n').toStdString();
        // Only the ending is compared, so text in front of the message does not matter. The
        // emptiness check keeps first() off an empty list when the count above has already failed.
        if (*c.Box && !boxes.isEmpty())
            EXPECT_TRUE(boxes.first().endsWith(QString::fromUtf8(c.Box))) << boxes.first().toStdString();
    }
    // The chosen values are still unposted edits. They are dropped here, and only if the data set
    // is really in an editing state.
    if (data->State() != dsBrowse)
        data->Cancel();
}

// Setting GOOD to a code that GOODS lacks runs the check inside SetValue. The dialog is answered
// there with "Отменить", and the refusal reaches the caller as an EAbort exception.
TEST_F(FieldChoiceInTfCtl, AnAbsentCodeBringsTheErrorDialog)
{
    QWidget window;
    TTfCtl* ctl = InWindow(window);
    TXTable* data = ctl->DataSet();
    ASSERT_NE(data, nullptr);
    QString message;
    TModalPresenterScope presenter([&](QDialog& dialog) {
        auto* form = qobject_cast<TNotFoundForm*>(&dialog);
        // Another dialog is rejected and leaves message empty, so the comparison of the text at
        // the end reports it.
        if (!form)
            return int(QDialog::Rejected);
        message = form->MsgText->text();
        form->move(window.geometry().topLeft() + QPoint(120, 40));
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form, 30000));
        SaveScreenshot(form, QStringLiteral("f7-absent-code-dialog"));
        EXPECT_FALSE(form->IgnoreBtn->isEnabled()) << "a strict link";
        // The captions differ in length, so each button must be at least as wide as its own size
        // hint and must end inside the form.
        for (QPushButton* b : {form->LookupBtn, form->EnrollBtn, form->CancelBtn, form->IgnoreBtn}) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << ": the caption is cut";
            EXPECT_LE(b->geometry().right(), form->width()) << b->text().toStdString();
        }
        form->CancelBtn->click();
        // The form was shown but never executed, so the answer set by the click is read back from
        // it.
        return form->result();
    });
    // The record has to be in editing before a value can be set. The edit is still open after the
    // exception, which is why the test ends with Cancel.
    data->Edit();
    EXPECT_THROW(data->FieldByName("GOOD")->SetValue(77), EAbort);
    EXPECT_EQ(message, QStringLiteral("Значение '77' в справочнике не найдено"));
    data->Cancel();
}

// The lookup form is reached through its own hook and not through the modal presenter. Accepting
// it copies the ID of its current record into GOOD, so the position in the lookup's data set
// decides the result.
TEST_F(FieldChoiceInTfCtl, F7OnALinkedColumnChoosesInTheReferenceBooksWindow)
{
    RegisterTfWindows();
    RegisterLookupWindows();
    QWidget window;
    TTfCtl* ctl = InWindow(window);
    TXTable* data = ctl->DataSet();
    ASSERT_NE(data, nullptr);
    QString kind;
    SetLookupModalHook([&](TLookupForm* lookup) {
        kind = QString::fromLatin1(lookup->metaObject()->className());
        lookup->resize(560, 300);
        lookup->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lookup, 30000));
        SaveScreenshot(lookup, QStringLiteral("f7-tableform-lookup"));
        TXTable* goods = lookup->DataSet();
        // ASSERT is possible here because the hook returns nothing. It leaves only the hook, so
        // the lookup is then not accepted and the checks on GOOD below fail as well.
        ASSERT_NE(goods, nullptr);
        // GOOD holds 1 before the choice, so moving to 15 proves that the value came from the
        // chosen record and not from the old one.
        ASSERT_TRUE(goods->Locate("ID", {15}));
        lookup->accept();
    });
    boxes.clear();
    SelectColumn(ctl, "GOOD");
    ctl->RunItem(TfCtlItem::Lookup);
    // The hook refers to the test's locals and would outlast them, so it is taken away as soon as
    // the choice is over.
    SetLookupModalHook(nullptr);
    EXPECT_EQ(kind, "TLookupForm") << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(data->FieldByName("GOOD")->AsInteger(), 15) << "the chosen record's key";
    if (data->State() != dsBrowse)
        data->Cancel();
    ReleaseLookupWindows();
    ReleaseTfWindows();
}

// F7 on a column whose reference book is a stored query: the query's choice
// window stands on the cell's code, and the row chosen there goes in.
TEST_F(FieldChoiceInTfCtl, F7OnAStoredQueryLinkChoosesInTheQueryWindow)
{
    TQueryDatFolder folder;
    // The folder is given with its closing slash. It is the directory where queries.dat is written
    // below.
    folder.QueryDatFolder = Dir.path() + u'/';
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    {
        // The query is described in memory and saved to a file of its own. Each pass of the loop
        // adds a field and a grid column bound to it by the same name.
        TQueryInfo query;
        query.Alias = QStringLiteral("GOODS_Q");
        query.Caption = QStringLiteral("Товары");
        query.DbAlias = Db.Alias;
        query.SQL = QStringLiteral("SELECT ID, NAME FROM GOODS ORDER BY ID");
        for (const auto& [name, caption, type] :
             {std::tuple{"ID", "Код", 4}, std::tuple{"NAME", "Наименование", 1}}) {
            TFieldDesc* f = query.Fields.Add();
            f->Name = QString::fromLatin1(name);
            f->Description = QString::fromUtf8(caption);
            f->Type = int8_t(type);
            TTfColumn* c = query.Columns.Add();
            c->FieldName = f->Name;
            c->Caption = f->Description;
        }
        TConfigBase base;
        ASSERT_TRUE(base.Create(Dir.filePath(QStringLiteral("queries.dat")), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        query.SaveToBase(base);
        // The file is closed before the query manager reads it.
        base.Close();
    }
    // Comes after both the folder service and the file are in place, so that GOODS_Q can be found
    // by its alias when F7 is pressed.
    GlobalQueryMan().Reload();
    RegisterQueryFormWindows();
    QWidget window;
    TTfCtl* ctl = InWindow(window);
    TXTable* data = ctl->DataSet();
    ASSERT_NE(data, nullptr);
    // The fixture links GOOD to a table form. Here the open data set's own description is changed
    // in place, so the same column now leads to the stored query; its kind of link stays as it
    // was.
    TTblField& good = *const_cast<TTblField*>(data->GetTblInfo()->FindField(QStringLiteral("GOOD")));
    good.LookupSource = 2;
    good.LookupForm = QStringLiteral("GOODS_Q");
    good.LookupField = QStringLiteral("ID");
    QString kind, stoodOn;
    TModalPresenterScope presenter([&](QDialog& dialog) {
        kind = QString::fromLatin1(dialog.metaObject()->className());
        auto* lookup = qobject_cast<TQueryLookupForm*>(&dialog);
        if (!lookup)
            return int(QDialog::Rejected);
        // Read before anything moves the query. The first order's GOOD is 1, so the window must
        // open on that row, and the later Locate to 15 would hide a wrong start.
        stoodOn = lookup->Query()->FieldByName("ID")->AsString();
        lookup->resize(520, 260);
        lookup->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lookup, 30000));
        SaveScreenshot(lookup, QStringLiteral("f7-stored-query-lookup"));
        EXPECT_TRUE(lookup->Query()->Locate("ID", {15}));
        lookup->OkBtn->click();
        return lookup->result();
    });
    boxes.clear();
    SelectColumn(ctl, "GOOD");
    ctl->RunItem(TfCtlItem::Lookup);
    EXPECT_EQ(kind, "TQueryLookupForm") << boxes.join(u'\n').toStdString();
    EXPECT_EQ(stoodOn, QStringLiteral("1")) << "positioned on the cell's code";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(data->FieldByName("GOOD")->AsInteger(), 15);
    if (data->State() != dsBrowse)
        data->Cancel();
    ReleaseQueryFormWindows();
}

// The table-form window's own F7 and a cell's "···" button: the command is
// offered on a column with a choice only, and runs the column's route.
TEST_F(FieldChoiceInTfCtl, F7InTheTableFormWindowChoosesByTheColumnsRoute)
{
    // The pointer turns null by itself if the window is destroyed. The cases share one window and
    // one record, and their edits add up.
    QPointer<TTfWndForm> window = OpenOrdersWindow();
    ASSERT_TRUE(window);
    TXTable* data = window->DataSet();
    ASSERT_NE(data, nullptr);
    TXDBGrid* grid = window->findChild<TXDBGrid*>();
    ASSERT_NE(grid, nullptr);
    TValListOnScreen list;
    TServiceScope<IValListWindow> listScope(&list);
    auto* lookup = window->findChild<QAction*>(TfCmd::Lookup);
    ASSERT_NE(lookup, nullptr);
    // The key is checked here once. The loop then triggers the action itself, so it does not
    // depend on where the keyboard is.
    EXPECT_EQ(lookup->shortcut(), QKeySequence(Qt::Key_F7));

    struct Case {
        const char* Field;
        bool Button;         // the cell's "···", else F7
        bool Offered;        // the command enabled on the column
        const char* Dialog;  // the dialog's class, empty: none
        const char* Written; // the field's text afterwards
    };
    // The two COST cases build on each other: 12.5 * 2 = 25 by F7, then 25 * 2 = 50 by the button,
    // so their order matters. DAY_D keeps its day because the calendar is rejected. NOTE offers
    // nothing, and triggering the command there must bring neither a dialog nor a box.
    const Case cases[] = {
        {"DAY_D", false, true, "TfrmCCalendar", "08.03.2026"},
        {"KIND", false, true, "TValListChooserForm", "P"},
        {"COST", false, true, "TCalculatorForm", "25"},
        {"COST", true, true, "TCalculatorForm", "50"},
        {"NOTE", false, false, "", "первый"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + (c.Button ? " ···" : " F7"));
        QString seen;
        TModalPresenterScope presenter([&](QDialog& dialog) {
            seen = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* calculator = qobject_cast<TCalculatorForm*>(&dialog)) {
                dialog.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
                SaveScreenshot(&dialog, QStringLiteral("f7-tfwnd-calculator"));
                calculator->Press(QStringLiteral("*"));
                calculator->Press(QStringLiteral("2"));
                calculator->OKBtn->click();
                return calculator->result();
            }
            return int(QDialog::Rejected);
        });
        boxes.clear();
        list.Shown.clear();
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName() == QLatin1String(c.Field))
                grid->SelectIndex(i);
        // The command's state and the menu action are separate, and both have to follow the
        // current column.
        EXPECT_EQ(window->Commands().State(TfCmd::Lookup).Enabled, c.Offered);
        EXPECT_EQ(lookup->isEnabled(), c.Offered);
        if (c.Button)
            grid->OnEditButtonClick(grid);
        else
            lookup->trigger();
        EXPECT_EQ(seen.isEmpty() ? list.Shown : seen, QString::fromLatin1(c.Dialog))
            << boxes.join(u'\n').toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
        EXPECT_EQ(data->FieldByName(QString::fromLatin1(c.Field))->AsString(), QString::fromUtf8(c.Written));
        EXPECT_TRUE(grid->isEnabled()) << "the grid is back after the dialog";
    }
    SaveScreenshot(window, QStringLiteral("f7-tfwnd-filled"));
    if (data->State() != dsBrowse)
        data->Cancel();
    // The window goes before the services that made it are released.
    delete window;
    ReleaseTfWindows();
}

// The calendar of a date cell, shown for real, stands just below its cell,
// by F7 and by the cell's "···". Run under a window manager too (the CTest
// entry "test_documentswin/wm"), which places a window that came without a
// place of its own where it likes.
TEST_F(FieldChoiceInTfCtl, UnderAWindowManagerTheCalendarOpensBelowItsCell)
{
    QPointer<TTfWndForm> window = OpenOrdersWindow();
    ASSERT_TRUE(window);
    TXDBGrid* grid = window->findChild<TXDBGrid*>();
    ASSERT_NE(grid, nullptr);
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns().Items(i)->FieldName() == QLatin1String("DAY_D"))
            grid->SelectIndex(i);
    // The key is sent to the grid, and the pending events are worked off so that the cell's place
    // is final when it is measured.
    grid->setFocus();
    QApplication::processEvents();

    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "···" : "F7");
        const QRect local = grid->visualRect(grid->currentIndex());
        // visualRect counts from the viewport's corner, so its corner is turned into screen
        // coordinates. The size needs no change.
        const QRect cell(grid->viewport()->mapToGlobal(local.topLeft()), local.size());
        QRect shown;
        TModalPresenterScope presenter([&](QDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
            // The window manager frames the window before it makes it its
            // active one.
            if (UnderAWindowManager())
                EXPECT_TRUE(WaitUntilSettled(&dialog));
            // The outer frame is measured, title bar included, because that is what must not cover
            // the cell.
            shown = dialog.frameGeometry();
            SaveScreenScreenshot(QStringLiteral("f7-tfwnd-calendar-placed%1").arg(button ? "-button" : ""));
            return int(QDialog::Rejected);
        });
        if (button)
            grid->OnEditButtonClick(grid);
        else
            QTest::keyClick(grid, Qt::Key_F7);
        // A rectangle never filled is invalid, so this stops the test if no dialog came at all.
        ASSERT_TRUE(shown.isValid()) << boxes.join(u'\n').toStdString();
        // bottom() is the last row of pixels inside the cell, so the next one is expected. For a
        // cell from 100 with a height of 20, bottom() is 119, and a calendar top from 116 to 124
        // passes.
        EXPECT_LE(std::abs(shown.top() - (cell.bottom() + 1)), 4)
            << "the cell's bottom " << cell.bottom() << ", the calendar's top " << shown.top();
        EXPECT_LE(std::abs(shown.left() - cell.left()), 4)
            << "the cell's left " << cell.left() << ", the calendar's left " << shown.left();
    }
    delete window;
    ReleaseTfWindows();
}

// The sub-string filter of a date column asks its calendar ("Выбор даты")
// when the user enters it, once: OK puts the date in, Esc and "Отмена" leave
// the filter as it was. The calendar closing gives the keyboard back to the
// filter without a new calendar (it came again after every close, and only a
// kill ended it); one Esc closes it. Under a window manager (the CTest entry
// "test_documentswin/wm") the keys go through the X server to the calendar
// the manager made active.
TEST_F(FieldChoiceInTfCtl, TheDateFilterAsksItsCalendarOnce)
{
    QPointer<TTfWndForm> window = OpenOrdersWindow();
    ASSERT_TRUE(window);
    TXDBGrid* grid = window->findChild<TXDBGrid*>();
    ASSERT_NE(grid, nullptr);
    auto* panel = window->findChild<TXTableFilterPanel*>(QStringLiteral("SubFilterPanel"));
    ASSERT_NE(panel, nullptr);
    struct TCase {
        const char* Name;
        std::function<void(TfrmCCalendar*)> Answer;
        // The filter's text after the case, not the text chosen in it.
        QString Kept;
        bool ByMenu = false;
    };
    const QString chosen = QStringLiteral("09.03.2026");
    // The key goes to whatever holds the keyboard and not to the calendar by pointer, so the case
    // also shows that the calendar received it.
    const auto escape = [](TfrmCCalendar*) { PressUserKey(Qt::Key_Escape); };
    // The order matters because the filter's text is carried along. The first case starts from an
    // empty filter and must leave it empty; the second puts in the 9th, and those after it must
    // leave that date alone.
    const TCase cases[] = {
        {"Esc on an empty filter", escape, QString()},
        {"OK on the 9th",
         [](TfrmCCalendar* c) {
             c->SetDate(QDate(2026, 3, 9));
             SaveScreenshot(c, QStringLiteral("date-filter-calendar"));
             SaveScreenScreenshot(QStringLiteral("date-filter-calendar-screen"));
             c->bnOk->click();
         },
         chosen},
        {"Esc", escape, chosen},
        {"Отмена", [](TfrmCCalendar* c) { c->bnCancel->click(); }, chosen},
        // Alt+F4 is the window manager's: it closes the window.
        {"the calendar's own close", [](TfrmCCalendar* c) { c->close(); }, chosen},
        {"Отмена, asked by the pop-up menu's item", [](TfrmCCalendar* c) { c->bnCancel->click(); }, chosen, true},
        {"Esc, asked by the pop-up menu's item", escape, chosen, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same state: the window active, the date column current and the
        // keyboard in the grid. The previous case left the keyboard in the filter's edit.
        window->activateWindow();
        grid->setFocus();
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName() == QLatin1String("DAY_D"))
                grid->SelectIndex(i);
        ASSERT_TRUE(WaitUntilSettled(window));
        ASSERT_EQ(QApplication::focusWidget(), grid);
        // Tells a repeated call for an open calendar from a new calendar. The pointers turn null
        // when a calendar is destroyed, so a later one at the same address is not taken for it.
        QList<QPointer<TfrmCCalendar>> calendars;
        int shown = 0;
        bool ignored = false;
        QElapsedTimer answered;
        {
            TModalAnswerer<TfrmCCalendar> answer([&](TfrmCCalendar* calendar) {
                if (calendars.contains(calendar)) {
                    // The answer did not close it: the test closes it.
                    if (answered.isValid() && answered.elapsed() > 30000) {
                        ignored = true;
                        calendar->bnCancel->click();
                    }
                    return;
                }
                // Noted before the wait and the answer below, so a further call for the same
                // calendar in the meantime does not answer it twice.
                calendars << calendar;
                ++shown;
                // A calendar after the first: closed for the user, so that
                // the test ends.
                if (shown > 1) {
                    calendar->bnCancel->click();
                    return;
                }
                EXPECT_TRUE(WaitUntilSettled(calendar));
                c.Answer(calendar);
                answered.start();
            });
            if (c.ByMenu) {
                QAction* item = window->Action(TfCmd::SubFilter);
                ASSERT_NE(item, nullptr);
                // The item's text carries the caption of the current column, so it also confirms
                // that the date column is selected.
                EXPECT_EQ(item->text(), QStringLiteral("Подстрочный фильтр по 'Дата'"));
                item->trigger();
            } else {
                PressUserKey(Qt::Key_F6, Qt::AltModifier);
            }
            // Both waits are needed in this order. Before the calendar opens there is no modal
            // widget either, so the second wait alone could end at once.
            TurnUntil([&] { return shown > 0; });
            TurnUntil([&] { return !QApplication::activeModalWidget(); });
            // Offscreen no window manager gives the window back its keyboard.
            if (!UnderAWindowManager())
                QApplication::setActiveWindow(window);
            EXPECT_TRUE(WaitUntilSettled(window));
            QTest::qWait(300);  // room for a calendar too many
        }
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(ignored) << "the calendar stayed after the answer";
        EXPECT_EQ(window->SubFilterText(), QStringLiteral("фильтр по 'Дата'"));
        EXPECT_EQ(panel->Edit()->text(), c.Kept) << "the date chosen first stays";
        EXPECT_EQ(window->focusWidget(), panel->Edit());
        EXPECT_TRUE(window->isVisible());
    }
    // Puts the filter's text into effect before the records are counted. Of the two orders only
    // the second is dated 9 March 2026, hence one record.
    panel->ApplyPending();
    EXPECT_EQ(window->DataSet()->RecordCount(), 1) << "the filter of the chosen day";
    SaveScreenshot(window, QStringLiteral("date-filter-after-calendar"));
    delete window;
    ReleaseTfWindows();
}

}  // namespace
