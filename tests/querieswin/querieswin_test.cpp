// "Параметры запроса" and the test window on screen (offscreen), over a
// real embedded Firebird database: what the rows show, what OK and Cancel
// write, what a refused value does, the history, and Esc.
#include "platform/FbTestDatabase.h"
#include "Screenshots.h"

#include "common/RequestTestUtils.h"
#include "commonwin/ModalRun.h"
#include "database/KQuery.h"
#include "querieswin/AskParams.h"
#include "querieswin/QueryParamHistory.h"
#include "querieswin/QueryWindowServices.h"
#include "querieswin/TestQuery.h"
#include "configbase/ConfigBase.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <map>

namespace {

// Keeps the history in memory under "alias/parameter", newest value first: Add puts a value at the
// front and Load hands out the front one. For an unknown parameter Load still succeeds, with a
// count of zero and an empty value.
class TFakeHistory : public IQueryParamHistory {
public:
    bool IsOn() override { return true; }
    bool Load(const QString& alias, const QString& param, QString& latest, int& count) override
    {
        const auto& list = Values[alias + u'/' + param];
        count = int(list.size());
        latest = list.isEmpty() ? QString() : list.first();
        return true;
    }
    QString Pick(QWidget*, const QString&, const QString&, const QString& value) override { return value; }
    void Add(const QString& alias, const QString& param, const QString& value) override
    {
        Values[alias + u'/' + param].prepend(value);
    }
    std::map<QString, QStringList> Values;
};

TQueryParam* AddParam(TQueryInfo& info, const QString& name, int type, const QString& value, const QString& caption)
{
    TQueryParam* p = info.Params.Add();
    p->Name = name;
    p->Type = int8_t(type);
    p->Value = value;
    p->Description = caption;
    return p;
}

// Creates a table with two rows and a query description with three parameters for each test. The
// dialog is reached through a registered service, so the windows are registered before the test
// body and released after it.
class QueryWindowsTest : public ::testing::Test {
protected:
    QueryWindowsTest()
    {
        fb.Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), D DATE)");
        fb.Exec("INSERT INTO T VALUES (1, 'one', '2004-03-05')");
        fb.Exec("INSERT INTO T VALUES (2, 'two', '2004-03-06')");
        RegisterQueryWindows();
        info.Alias = "BY_ID";
        info.DbAlias = fb.Alias;
        // FROM_ID stands in the text twice, which lets a test check that it gets a single row in
        // the dialog.
        info.SQL = "SELECT * FROM T WHERE ID >= :FROM_ID AND NAME <> :NAME AND ID <= :FROM_ID + :SHIFT";
        AddParam(info, "FROM_ID", 4, "1", "С номера");
        AddParam(info, "NAME", 1, "", "Кроме имени");
        // The proposal is written with a decimal comma and has to reach the query as the number
        // 2.5. The empty caption makes the dialog show the name.
        AddParam(info, "SHIFT", 0, "2,5", "");
    }
    ~QueryWindowsTest() override { ReleaseQueryWindows(); }

    // Shows the dialog over the query, lets the action work in it, and
    // answers what the dialog's result is.
    bool Ask(TQuery& query, const std::function<void(TfmAskParamsDlg&)>& action)
    {
        // Runs in place of the modal loop, so the action works on a visible dialog without
        // blocking. A dialog of another type makes the reference cast throw.
        TModalPresenterScope scope([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfmAskParamsDlg&>(d);
            dlg.show();
            QApplication::processEvents();
            action(dlg);
            // An action that neither confirms nor cancels leaves the dialog open. It is rejected
            // here, so Ask then returns false, as after Cancel.
            if (dlg.isVisible())
                dlg.reject();
            return dlg.result();
        });
        return TService<IQueryParamsDialog>::Get().Call(query, info);
    }

    TFbTestDatabase fb;
    TQueryInfo info;
    TBoxRecorder boxes;
};

}  // namespace

TEST_F(QueryWindowsTest, RowsShowTheDescriptionAndOkWritesValuesBack)
{
    TKQuery q;
    info.PrepareDataSet(&q);
    TFakeHistory history;
    // The history holds 2 while the description proposes 1, so the value in the row tells which of
    // them was used.
    history.Values["BY_ID/FROM_ID"] = {"2"};
    TServiceScope<IQueryParamHistory> historyScope(&history);

    const bool ok = Ask(q, [&](TfmAskParamsDlg& dlg) {
        ASSERT_EQ(dlg.RowCount(), 3) << "FROM_ID twice in the text is one row";
        // The grid is larger than the list of parameters: five filler rows follow the three real
        // ones, so rowCount must not be taken for the number of parameters.
        EXPECT_EQ(dlg.sgParams->rowCount(), 8);
        EXPECT_EQ(dlg.sgParams->item(0, 0)->text(), "С номера");
        EXPECT_EQ(dlg.sgParams->item(2, 0)->text(), "SHIFT") << "the name without a caption";
        EXPECT_EQ(dlg.sgParams->item(0, 1)->text(), "2") << "the latest history value over the proposal";
        EXPECT_EQ(dlg.sgParams->item(1, 1)->text(), "") << "an empty proposal leaves the parameter null";
        EXPECT_EQ(dlg.sgParams->item(2, 1)->text(), "2,5");
        EXPECT_EQ(dlg.lbType->text(), "целый");
        EXPECT_EQ(dlg.lbName->text(), "FROM_ID");
        EXPECT_FALSE(dlg.sgParams->item(5, 1)->flags() & Qt::ItemIsSelectable) << "rows past the parameters";
        EXPECT_TRUE(dlg.btnHistory->isVisible());
        // Moving the current cell is enough to update the type label.
        dlg.sgParams->setCurrentCell(1, 1);
        EXPECT_EQ(dlg.lbType->text(), "символьный");
        dlg.sgParams->item(1, 1)->setText("three");
        SaveScreenshot(&dlg, "query_params");
        dlg.btnOK->click();
    });
    ASSERT_TRUE(ok);
    // OK writes to three places: the query's typed parameters, the texts in the description and
    // the history.
    EXPECT_EQ(q.ParamByName("FROM_ID")->Value(), QVariant(2));
    EXPECT_EQ(q.ParamByName("NAME")->Value(), QVariant("three"));
    EXPECT_EQ(q.ParamByName("SHIFT")->Value().toDouble(), 2.5);
    EXPECT_EQ(info.Params.FindParam("FROM_ID")->Value, "2");
    EXPECT_EQ(info.Params.FindParam("NAME")->Value, "three");
    EXPECT_EQ(history.Values["BY_ID/NAME"], QStringList{"three"});
    q.Open();
    // With FROM_ID 2 and SHIFT 2.5 the condition is ID from 2 to 4.5 and a name other than
    // "three", which leaves only the row with ID 2.
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(QueryWindowsTest, CancelWritesNothingAndARefusedValueKeepsItsRow)
{
    TKQuery q;
    info.PrepareDataSet(&q);
    EXPECT_FALSE(Ask(q, [&](TfmAskParamsDlg& dlg) {
        EXPECT_FALSE(dlg.btnHistory->isVisible()) << "no history lent";
        dlg.sgParams->item(0, 1)->setText("9");
        dlg.btnCancel->click();
    }));
    EXPECT_EQ(info.Params.FindParam("FROM_ID")->Value, "1");
    // The query still has the 1 it was prepared with, so the typed 9 reached neither the query nor
    // the description.
    EXPECT_EQ(q.ParamByName("FROM_ID")->Value(), QVariant(1));

    // OK goes through the rows from the top and stops at the first refused value. The 7 in row 0
    // is already stored when the lone minus in row 2 is refused, and rejecting the dialog
    // afterwards does not take it back.
    EXPECT_FALSE(Ask(q, [&](TfmAskParamsDlg& dlg) {
        dlg.sgParams->item(0, 1)->setText("7");
        dlg.sgParams->item(2, 1)->setText("-");
        dlg.btnOK->click();
        EXPECT_TRUE(dlg.isVisible()) << "a refused value keeps the dialog open";
        EXPECT_EQ(dlg.sgParams->currentRow(), 2);
        SaveScreenshot(&dlg, "query_params_refused");
    }));
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_EQ(boxes.Boxes.back().text, "Значение параметра SHIFT не соответствует его типу.");
    EXPECT_EQ(boxes.Boxes.back().caption, "Ошибка");
    EXPECT_EQ(info.Params.FindParam("FROM_ID")->Value, "7") << "rows before the refused one are written";
    EXPECT_EQ(info.Params.FindParam("SHIFT")->Value, "2,5");
}

TEST_F(QueryWindowsTest, TypingAcceptsWhatCanStillBecomeANumberAndLeavingChecksIt)
{
    // A text passes if more typing could make it a number: "1,5e" may still get an exponent, but
    // in "1,5-" the minus can no longer belong to one. Type 4 takes no comma, as it holds
    // integers. Text and dates are not limited while typing, so "3" passes as the start of a date.
    struct TCase {
        int type;
        QString text;
        bool accepted;
    } cases[] = {
        {0, "-", true}, {0, "-1", true}, {0, "1,", true}, {0, "1,5e", true}, {0, "1,5-", false},
        {0, "x", false}, {4, "-", true}, {4, "-12", true}, {4, "1,", false}, {5, "-0,25", true},
        {5, "1a", false}, {1, "anything", true}, {2, "3", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TfmAskParamsDlg::AcceptsTyping(c.type, c.text), c.accepted) << c.type << " " << c.text.toStdString();

    AddParam(info, "ON_DAY", 2, "", "День");
    AddParam(info, "FLAG", 3, "", "");
    // The new parameters must stand in the SQL text as well as in the description, or the query
    // would not have them.
    info.SQL += " AND D = :ON_DAY AND :FLAG = :FLAG";
    TKQuery q;
    info.PrepareDataSet(&q);
    Ask(q, [&](TfmAskParamsDlg& dlg) {
        const int day = dlg.FindParamRow("ON_DAY");
        const int flag = dlg.FindParamRow("FLAG");
        const int shift = dlg.FindParamRow("SHIFT");
        // A value is checked when the current cell leaves its row. Each move below therefore
        // checks the value typed before it, and the last move, to row 0, checks SHIFT. The boxes
        // come in the same order.
        dlg.sgParams->setCurrentCell(day, 1);
        dlg.sgParams->item(day, 1)->setText("32.13.2004");
        dlg.sgParams->setCurrentCell(flag, 1);
        dlg.sgParams->item(flag, 1)->setText("может быть");
        dlg.sgParams->setCurrentCell(shift, 1);
        dlg.sgParams->item(shift, 1)->setText("-");
        dlg.sgParams->setCurrentCell(0, 1);
    });
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    // The messages give the parameter's name and not its caption: ON_DAY, although the row is
    // captioned День.
    EXPECT_EQ(boxes.Boxes[0].text, "Значение параметра ON_DAY должно быть типа \"дата\"");
    EXPECT_EQ(boxes.Boxes[1].text, "Значение параметра FLAG должно быть логического типa");
    EXPECT_EQ(boxes.Boxes[2].text, "Значение параметра SHIFT должно быть типа \"числовой\"");
}

TEST_F(QueryWindowsTest, ComponentAsksAndAQueryWithoutParametersOnlyCancels)
{
    QTemporaryDir dir;
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath("queries.dat"), 512));
        base.SetVersion(86, "QR");
        info.SaveToBase(base);
        base.Close();
    }
    TQueryCom com;
    {
        // The folder is lent only while the alias is set, which is when the description is read
        // from the file. The later steps work on the component's own copy.
        TQueryDatFolder folder{dir.path()};
        TServiceScope<TQueryDatFolder> scope(&folder);
        com.SetQueryAlias("BY_ID");
    }
    std::unique_ptr<TDataSet> ds = com.CreateDataSet();
    int shown = 0;
    // The component opens the dialog itself, so the test installs a presenter that types a value
    // and presses OK.
    TModalPresenterScope scope([&](QDialog& d) {
        ++shown;
        auto& dlg = dynamic_cast<TfmAskParamsDlg&>(d);
        dlg.show();
        dlg.sgParams->item(0, 1)->setText("2");
        dlg.btnOK->click();
        return dlg.result();
    });
    EXPECT_TRUE(com.AskParams(*ds));
    EXPECT_EQ(shown, 1);
    // The value is stored in the component's description, which was read from the file, and not in
    // the fixture's info.
    EXPECT_EQ(com.Description()->Params.FindParam("FROM_ID")->Value, "2");
    // The cast relies on a description with SQL text giving a TQuery, the class that has named
    // parameters.
    EXPECT_EQ(static_cast<TQuery*>(ds.get())->ParamByName("FROM_ID")->Value(), QVariant(2));

    TKQuery plain;
    plain.SetSQL("SELECT * FROM T");
    TQueryInfo none;
    // Built directly, without the service, to look at its state with nothing to ask. OK is
    // disabled, so the dialog cannot be confirmed.
    TfmAskParamsDlg dlg(&plain, &none);
    dlg.show();
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    EXPECT_EQ(dlg.RowCount(), 0);
}

TEST_F(QueryWindowsTest, TestRunShowsRowsAndEscCloses)
{
    bool closedByEsc = false;
    // Starts at -1, so a window that never opened cannot be taken for one with an empty grid.
    int rows = -1;
    TModalPresenterScope scope([&](QDialog& d) {
        auto& window = dynamic_cast<TfrmTestQuery&>(d);
        window.show();
        QApplication::processEvents();
        rows = window.Grid->model()->rowCount();
        EXPECT_EQ(window.windowTitle(), "Тест запроса");
        // Second row, second column. The query orders by ID, so this is the name of the row with
        // ID 2.
        EXPECT_EQ(window.Grid->model()->data(window.Grid->model()->index(1, 1)).toString(), "two");
        SaveScreenshot(&window, "query_test_window");
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The key goes to the window itself, and the flag is read right after it, before anything
        // else could close the window.
        QApplication::sendEvent(&window, &esc);
        closedByEsc = !window.isVisible();
        return window.result();
    });
    // Any message box during the run is answered Yes, so a question cannot hold up the test or
    // cancel the run.
    boxes.SetAnswer(IDYES);
    TQueryInfo select;
    select.DbAlias = fb.Alias;
    select.SQL = "SELECT * FROM T ORDER BY ID";
    select.TestRun();
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(closedByEsc);
}
