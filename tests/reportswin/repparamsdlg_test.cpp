// The two report parameter dialogs: defining parameters (new, rename,
// delete the last and the only one) and asking their values before a build
// over a real embedded Firebird query: hidden parameters, a query parameter
// merged with a template one, an unknown type, a refused number and the
// value history.
#include "../platform/FbTestDatabase.h"
#include "../printforms/PrintFormsTestUtil.h"
#include "Screenshots.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "printforms/ParamHistory.h"
#include "queries/QueryInfo.h"
#include "reports/XRInfo.h"
#include "reports/XRParams.h"
#include "reports/XReport.h"
#include "reportswin/RepParamsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Drives the two parameter dialogs over a real embedded Firebird table and a stored query "Q" that
// reads it through two placeholders. The tests set the widgets and call the dialogs' handlers or
// done() directly, then check the parameters, the report and the message boxes. No box is shown:
// the presenter logs it as "caption|text" and returns the current answer, so a test sets that
// before the step that asks. Values accepted in the asking dialog reach both the report's template
// and the data set Source, which Rows then opens to prove they were bound.
class RepParamsDlgTest : public ::testing::Test {
protected:
    RepParamsDlgTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE SRC (N INTEGER, GRP VARCHAR(10))");
        Db.Exec("INSERT INTO SRC VALUES (1, 'x')");
        // The doubled quote is SQL escaping: the stored text is O'x. A later test enters that
        // value to show that a quote passes through the dialog and the binding unchanged.
        Db.Exec("INSERT INTO SRC VALUES (2, 'O''x')");
        Queries = store.Dir.filePath("q.dat");
        TConfigBase base;
        EXPECT_TRUE(base.Create(Queries, 512));
        base.SetVersion(86, "QR");
        TQueryInfo info;
        info.Alias = "Q";
        info.DbAlias = Db.Alias;
        info.SQL = "SELECT N FROM SRC WHERE GRP = :GRP AND N < :AMT";
        // GRP is declared as type 1, which the dialog calls "символьный". AMT's type 5 is one it
        // has no name for, so its row reads "неизвестный" although its value is still checked as a
        // number.
        for (auto [name, type] : {std::pair{"GRP", 1}, std::pair{"AMT", 5}}) {
            TQueryParam* param = info.Params.Add();
            param->Name = QString::fromUtf8(name);
            param->Type = int8_t(type);
            // Only AMT gets a description, so one row can show that a description replaces the
            // name as the row's heading.
            param->Description = name == QStringLiteral("AMT") ? QStringLiteral("Сумма до") : QString();
        }
        info.SaveToBase(base);
        base.Close();
    }
    ~RepParamsDlgTest() override { DATABASE_CONNECT_SAVE::FreeLogonMap(); }

    TXRParam* AddParam(TXRInfo& info, const char* name, int type, const char* value, bool visible)
    {
        TXRParam* param = info.Params.AddParam();
        param->Name = QString::fromUtf8(name);
        param->Type = uint8_t(type);
        param->Value = QString::fromUtf8(value);
        param->Visible = visible;
        return param;
    }

    // A report over the stored query "Q", its data set the report's source.
    void OverQuery(TXReport& report, TXRInfo& info)
    {
        info.Alias = "REP";
        info.SourceKind = 1;
        info.QueryAlias = "Q";
        info.QueryPath = Queries;
        report.SetTemplate(info);
        // The template names the query only by alias and file; this call loads its stored text and
        // parameters, which the dialog merges with the template's own.
        report.Template().MainQuery.GetQueryInfo("Q", Queries);
        Source.DatabaseName = Db.Alias;
        Source.SetSQL("SELECT N FROM SRC WHERE GRP = :GRP AND N < :AMT");
        report.SetSourceDataSet(&Source, false);
    }

    QStringList Rows()
    {
        QStringList rows;
        // Each call opens the data set anew with the parameter values it holds at that moment, and
        // the close below leaves it ready for the next call.
        for (Source.Open(); !Source.Eof(); Source.Next())
            rows << Source.FieldByName("N")->AsString();
        Source.Close();
        return rows;
    }

    THistoryStore store;
    QStringList boxes;
    int answer = IDYES;
    // The handler captures this and uses boxes and answer, so both are declared before it: members
    // are destroyed in reverse order, and the handler goes first.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + u'|' + r.text;
        return answer;
    }};
    TFbTestDatabase Db;
    // Declared after Db so that it is destroyed before the database it reads.
    TQuery Source;
    QString Queries;
};

TEST_F(RepParamsDlgTest, DefiningParameters)
{
    TXRParams params;
    TfmRepPrmsDlg dialog(nullptr, false, &params);
    dialog.show();
    EXPECT_FALSE(dialog.edParamName->isEnabled());
    EXPECT_TRUE(dialog.bnNew->isEnabled());
    SaveScreenshot(&dialog, "repprmsdlg-empty");

    // New names are numbered from 0, and the parameter just added becomes the selected row, so the
    // edits below go to NewParam1.
    dialog.bnNewClick();
    dialog.bnNewClick();
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.GetItem(0)->Name, "NewParam0");
    EXPECT_EQ(params.GetItem(1)->Name, "NewParam1");
    EXPECT_EQ(dialog.lbParamList->currentRow(), 1);

    dialog.edParamName->setText("SUMMA");
    // Setting a widget from code does not send the signals Qt reserves for user actions, such as
    // clicked or textEdited, so the handlers are called by hand after each change.
    dialog.edParamNameChange();
    dialog.edParamNameExit();
    dialog.cbParamType->setCurrentIndex(2);
    dialog.cbParamTypeChange();
    // The box works the opposite way to the field: checking it makes Visible false.
    dialog.cbVisible->setChecked(true);
    dialog.cbVisibleClick();
    EXPECT_EQ(params.GetItem(1)->Name, "SUMMA");
    EXPECT_EQ(dialog.lbParamList->item(1)->text(), "SUMMA");
    EXPECT_EQ(params.GetItem(1)->Type, 2);
    EXPECT_FALSE(params.GetItem(1)->Visible);
    EXPECT_TRUE(dialog.Modified());
    SaveScreenshot(&dialog, "repprmsdlg");

    answer = IDNO;
    dialog.bnDeleteClick();
    EXPECT_EQ(params.Count(), 2) << "No keeps the parameter";
    EXPECT_EQ(boxes.last(), "Внимание|Удалить параметр SUMMA?");

    answer = IDYES;
    dialog.bnDeleteClick();  // the last row: the new last one is selected
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(dialog.lbParamList->currentRow(), 0);
    EXPECT_EQ(dialog.edParamName->text(), "NewParam0");
    EXPECT_TRUE(dialog.edParamName->isEnabled());

    dialog.bnDeleteClick();  // the only one
    EXPECT_EQ(params.Count(), 0);
    EXPECT_EQ(dialog.lbParamList->count(), 0);
    EXPECT_FALSE(dialog.edParamName->isEnabled());
    EXPECT_EQ(dialog.edParamName->text(), "");
    // With no parameter left the fields are emptied as well as disabled; index -1 means that no
    // type is chosen.
    EXPECT_EQ(dialog.cbParamType->currentIndex(), -1);
}

TEST_F(RepParamsDlgTest, HiddenParameters)
{
    // Hidden and valid: applied in their normal form, nothing asked.
    TXRInfo valid;
    valid.Alias = "REP";
    // Normal form uses a decimal comma and drops trailing zeros, so "2.50" becomes "2,5". The date
    // below is padded to two digits for day and month.
    AddParam(valid, "N", 0, "2.50", false);
    AddParam(valid, "D", 2, "5.1.2024", false);
    TXReport report;
    report.SetTemplate(valid);
    EXPECT_TRUE(AskReportParams(report));
    EXPECT_EQ(report.Template().Params.GetItem(0)->Value, "2,5");
    EXPECT_EQ(report.Template().Params.GetItem(1)->Value, "05.01.2024");
    EXPECT_TRUE(boxes.isEmpty());

    // The only parameter hidden and not of its type: the error, then its row.
    TXRInfo invalid;
    invalid.Alias = "REP";
    AddParam(invalid, "N", 0, "много", false);
    TXReport second;
    second.SetTemplate(invalid);
    // The hidden values are checked while the dialog is constructed: the error box is there before
    // anything is shown. The failure clears AllHidden, so the hidden parameter gets a row that
    // keeps the wrong text for correction.
    TfmAskRepParams dialog(nullptr, second);
    EXPECT_EQ(boxes, QStringList({"Ошибка|Значение параметра N не соответствует его типу."}));
    EXPECT_FALSE(dialog.Ask.AllHidden);
    ASSERT_EQ(dialog.RowsInUse(), 1);
    EXPECT_EQ(dialog.ValueAt(0), "много");

    // A template whose source is a table and that has no parameters asks nothing.
    TXReport plain;
    plain.Template().SourceKind = 0;
    EXPECT_TRUE(AskReportParams(plain));
}

TEST_F(RepParamsDlgTest, AskingOverAQuery)
{
    TXRInfo info;
    // The lower-case name tests that merging ignores letter case. The merged row keeps the
    // template's spelling and carries both origin flags, and AMT, known only to the query, makes
    // the second row.
    AddParam(info, "grp", 1, "x", true);
    TXReport report;
    OverQuery(report, info);
    TfmAskRepParams dialog(nullptr, report);
    dialog.show();
    ASSERT_EQ(dialog.RowsInUse(), 2) << "the query's GRP merged with the template's grp";
    EXPECT_EQ(dialog.sgParams->item(0, 0)->text(), "grp");
    EXPECT_EQ(dialog.sgParams->item(1, 0)->text(), "Сумма до");
    EXPECT_EQ(dialog.Ask.Rows[0].Object->Flags, cpTemplate | cpMainQuery);
    EXPECT_EQ(dialog.lbType->text(), "символьный");
    dialog.sgParams->setCurrentCell(1, 1);
    EXPECT_EQ(dialog.lbType->text(), "неизвестный");
    EXPECT_EQ(dialog.lbName->text(), "AMT");
    {
        // One header shows the headings, at its own widths whatever the
        // grid's columns are.
        dialog.sgParams->setColumnWidth(0, 150);
        QList<QHeaderView*> shown;
        for (QHeaderView* header : dialog.findChildren<QHeaderView*>())
            if (header->orientation() == Qt::Horizontal && header->isVisibleTo(&dialog))
                shown << header;
        ASSERT_EQ(shown.size(), 1);
        const QHeaderView* header = shown[0];
        ASSERT_EQ(header->count(), 2);
        EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), "Параметр");
        EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), "Значение");
        // The grid's first column was set to 150 above, so a heading that followed the grid would
        // fail here.
        EXPECT_EQ(header->sectionSize(0), 202);
        EXPECT_EQ(header->sectionSize(1), 240);
        EXPECT_FALSE(header->isEnabled());
        dialog.sgParams->setColumnWidth(0, 200);
    }
    SaveScreenshot(&dialog, "askrepparams");

    // A refused number keeps the dialog open.
    dialog.sgParams->item(0, 1)->setText("O'x");
    // Row 0 is valid and row 1 is not. One bad row is enough to stop the acceptance, and the box
    // names the parameter AMT by its name and not by its description.
    dialog.sgParams->item(1, 1)->setText("сто");
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.last(), "Ошибка|Значение параметра AMT не соответствует его типу.");

    // Both places take the value; the query binds it as it stands.
    dialog.sgParams->item(1, 1)->setText("10,5");
    dialog.chbToExcel->setChecked(true);
    dialog.done(QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(report.OutputFormat, 1);
    EXPECT_EQ(report.Template().Params.GetItem(0)->Value, "O'x");
    // The comma in "10,5" is read as a decimal separator, so the query gets the number 10.5.
    EXPECT_EQ(Source.Params().FindParam("AMT")->Value().toDouble(), 10.5);
    // Only the second row has the group O'x, and its N of 2 is below 10.5.
    EXPECT_EQ(Rows(), QStringList({"2"}));

    // The history gives the last entered values.
    TfmAskRepParams again(nullptr, report);
    EXPECT_TRUE(again.HistoryOn);
    EXPECT_FALSE(again.btnHistory->isHidden());
    EXPECT_EQ(again.ValueAt(0), "O'x");
    EXPECT_EQ(again.ValueAt(1), "10,5");
}

}  // namespace
