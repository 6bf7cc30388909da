// RunQuery from procedure text on screen (offscreen): a stored query run as
// a script, "Параметры запроса" when values are missing, silent on Cancel.
#include "platform/FbTestDatabase.h"
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "configbase/ConfigBase.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPMan.h"
#include "queries/DataLibrary.h"
#include "queries/QueryMan.h"
#include "querieswin/AskParams.h"
#include "querieswin/QueryWindowServices.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Puts one stored query, FILL, over a two-row table in front of the procedure interpreter. The
// constructor creates the table, writes the query to a file in a temporary folder, reloads the
// global catalogue from it and registers the windows. A test then installs its own dialog
// presenter where one may be needed, runs text through Run and compares the table through Rows,
// while message box texts gather in boxes.
class RunQueryOnScreen : public ::testing::Test {
protected:
    RunQueryOnScreen()
    {
        // NOTE starts as NULL and is filled by the second statement of FILL alone, so a dash in
        // Rows shows that this statement did not reach the row.
        fb.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), NOTE VARCHAR(20))");
        fb.Exec("INSERT INTO T VALUES (1, 'one', NULL)");
        fb.Exec("INSERT INTO T VALUES (2, 'two', NULL)");
        folder.QueryDatFolder = dir.path() + u'/';
        TConfigBase base;
        EXPECT_TRUE(base.Create(dir.filePath("queries.dat"), 512));
        base.SetVersion(86, "QR");
        TQueryInfo info;
        info.Alias = "FILL";
        info.DbAlias = fb.Alias;
        info.ReturnsDataSet = false;
        // Two statements share the same two named parameters, so a value given once has to reach
        // both of them.
        info.SQL = "UPDATE T SET NAME = :NAME WHERE ID = :ID;\nUPDATE T SET NOTE = 'by ' || :NAME WHERE ID = :ID";
        // The order of adding matters twice: arguments after the query name fill parameters by
        // position, and the dialog lists them in the same order, NAME in row 0 and ID in row 1.
        for (auto [name, type, caption] : {std::tuple{"NAME", 1, "Новое имя"}, std::tuple{"ID", 4, "Номер записи"}}) {
            TQueryParam* p = info.Params.Add();
            p->Name = QString::fromUtf8(name);
            p->Type = int8_t(type);
            p->Description = QString::fromUtf8(caption);
        }
        info.SaveToBase(base);
        base.Close();
        // The catalogue is global while the folder belongs to one test, so it is read again once
        // the new file is complete and closed.
        GlobalQueryMan().Reload();
        // The class table is global too and can already hold the library from an earlier test,
        // hence the check before registering.
        if (!BPGlobalTables().Classes.Get("SQL"))
            RegisterDataLibrary();
        RegisterQueryWindows();
    }
    ~RunQueryOnScreen() override { ReleaseQueryWindows(); }

    int Run(const QString& text)
    {
        // Texts of an earlier run are dropped, so a test with several runs checks the messages of
        // the latest one.
        boxes.clear();
        return GlobalBPMan().RunProcedureText(text, "T");
    }
    QString Rows() const
    {
        // Gives "1:one:-,2:two:-" for the untouched table. Without COALESCE a NULL note would make
        // the whole concatenation NULL, and LIST would leave that row out.
        return fb.Scalar("SELECT LIST(ID || ':' || NAME || ':' || COALESCE(NOTE, '-')) FROM "
                         "(SELECT * FROM T ORDER BY ID)")
            .toString();
    }

    TFbTestDatabase fb{QStringLiteral("RQDB")};
    QTemporaryDir dir;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    QStringList boxes;
    // Answers at once, so a message box cannot stop the test waiting for a user.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

}  // namespace

TEST_F(RunQueryOnScreen, AllValuesGivenRunsTheScriptWithoutAsking)
{
    int shown = 0;
    // Expected to stay unused; if a dialog did come up, it would be counted and closed instead of
    // blocking the run.
    TModalPresenterScope scope([&](QDialog& d) {
        ++shown;
        d.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(Run("RunQuery \"FILL\", \"новое\", 2"), 0) << boxes.join("\n").toStdString();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Rows(), "1:one:-,2:новое:by новое");
}

TEST_F(RunQueryOnScreen, MissingValuesAreAskedAndCancelRunsNothing)
{
    bool pictured = false;
    TModalPresenterScope cancel([&](QDialog& d) {
        auto& dlg = dynamic_cast<TfmAskParamsDlg&>(d);
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.windowTitle(), "Параметры запроса");
        EXPECT_EQ(dlg.sgParams->item(0, 1)->text(), "x") << "the value given";
        if (!pictured) {
            SaveScreenshot(&dlg, "runquery_params");
            pictured = true;
        }
        dlg.reject();
        return dlg.result();
    });
    // The first call lacks ID and is cancelled, the second is complete. A result of 0 together
    // with row 1 reading "after" shows that Cancel neither fails the procedure nor ends it.
    EXPECT_EQ(Run("RunQuery \"FILL\", \"x\"\nRunQuery \"FILL\", \"after\", 1"), 0)
        << boxes.join("\n").toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_EQ(Rows(), "1:after:by after,2:two:-") << "nothing ran, and the procedure went on";
}

TEST_F(RunQueryOnScreen, ValuesEnteredInTheDialogAreUsed)
{
    TModalPresenterScope ok([&](QDialog& d) {
        auto& dlg = dynamic_cast<TfmAskParamsDlg&>(d);
        dlg.show();
        QApplication::processEvents();
        // Row 1 is ID, the value the call left out; NAME keeps the "x" from the procedure text.
        dlg.sgParams->item(1, 1)->setText("1");
        dlg.btnOK->click();
        return dlg.result();
    });
    EXPECT_EQ(Run("RunQuery \"FILL\", \"x\""), 0) << boxes.join("\n").toStdString();
    EXPECT_EQ(Rows(), "1:x:by x,2:two:-");
}

TEST_F(RunQueryOnScreen, FailuresNameTheQuery)
{
    // Three ways to fail: an unknown query, a value that does not fit the type of ID, and no
    // arguments at all. The rows are compared at the end to show that none of them changed the
    // table.
    EXPECT_NE(Run("RunQuery \"NOPE\", 1, 2"), 0);
    EXPECT_TRUE(boxes.join("\n").contains("Ошибка при попытке выполнить запрос NOPE: ")) << boxes.join("\n").toStdString();
    EXPECT_NE(Run("RunQuery \"FILL\", \"x\", \"not a number\""), 0);
    EXPECT_TRUE(boxes.join("\n").contains("Ошибка при попытке выполнить запрос FILL: ")) << boxes.join("\n").toStdString();
    EXPECT_NE(Run("RunQuery"), 0);
    EXPECT_TRUE(boxes.join("\n").contains("Ошибка в параметрах функции"));
    EXPECT_EQ(Rows(), "1:one:-,2:two:-");
}
