// The sort-order list and the quick totals window over a table data set on
// a real embedded Firebird, opened the way a table form opens them: by the
// data set's ChooseOrder and ShowQuickTotals.
#include "../QtPrinters.h"
#include "../Screenshots.h"
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "commonwin/WindowTestUtils.h"

#include "common/DatabaseConnectSave.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "commonwin/EdPrnPrew.h"
#include "commonwin/TextPrint.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "evaluator/DataSetFormulas.h"
#include "platform/CodePage.h"
#include "tableformswin/OrdersWindow.h"
#include "tableformswin/TableFormWindows.h"
#include "tableformswin/XTotCalc.h"
#include "tables/XTable.h"
#include "tables/XTableServices.h"
#include "tableswin/CondForms.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Hands back the ColumnKind already set in the field description, so the tests need no further
// source for field kinds.
class TRowsKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Gets the text of a PDF by running pdftotext with "-" as the output name, which sends the text to
// standard output. If the tool is absent, fails or prints nothing within 30 seconds, the result is
// empty, and the checks on the printed text then fail.
QString RowsPdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds a described table S with two orders and four totals, and opens it before a test body
// starts. The tests then call ChooseOrder or ShowQuickTotals on the table and drive the window
// from a handler that was set up beforehand.
class RowsWindows_ : public ::testing::Test {
protected:
    RowsWindows_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterDataSetFormulas();
        RegisterTableFormWindows();
        Db.Exec("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION)");
        // The amounts are exact in binary, so sums can be compared with EXPECT_EQ: 1250.5 + 20 +
        // 300.25 = 1570.75 for the whole table, 1550.75 for group a and 20 for group b.
        Db.Exec("INSERT INTO S VALUES (1, 'a', 1250.5)");
        Db.Exec("INSERT INTO S VALUES (2, 'b', 20)");
        Db.Exec("INSERT INTO S VALUES (3, 'a', 300.25)");
        info.Alias = info.TableName = "S";
        info.DbAlias = "WDB";
        info.ServerType = 4;
        const char* captions[] = {"Номер", "Группа", "Сумма"};
        int n = 0;
        for (const char* name : {"ID", "GRP", "AMOUNT"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->Caption = QString::fromUtf8(captions[n]);
            // GRP alone gets type 1 and a length, the 5 of its VARCHAR(5); the two numeric columns
            // get type 0 and length 0.
            f->FieldType = n == 1 ? 1 : 0;
            f->Length = n == 1 ? 5 : 0;
            ++n;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_S";
        key->KeyFields = "ID";
        key->Primary = true;
        table.SetTblInfo(&info);
        // The two orders must sort the three rows differently, or a change of order would not show
        // in Ids(). The first test expects the first of them to be in force right after Open.
        for (const auto& [caption, text] : {std::pair{"По группе и сумме", "GRP;AMOUNT DESC"},
                                            std::pair{"По сумме", "AMOUNT"}}) {
            TOrder* order = table.Orders.Add();
            order->Caption = QString::fromUtf8(caption);
            order->SetOrderText(QString::fromUtf8(text));
        }
        table.Orders.Recount(false);
        auto total = [this](const char* name, const char* expression, const char* format) {
            TXTotal* t = table.Totals.Add();
            t->Name = QString::fromUtf8(name);
            t->Expression = QString::fromUtf8(expression);
            t->MainFormat = QString::fromUtf8(format);
        };
        // The four totals cover the kinds of line in the result: an entry without an expression is
        // a heading, "-" draws a rule, AMOUNT is summed, and the constant 1 adds one for a record
        // and so counts them.
        total("Суммы", "", "");
        total("Всего", "AMOUNT", "0.00");
        total("-", "", "");
        total("Записей", "1", "");
        table.Open();
    }
    // The body runs before the members are destroyed, so the table is closed while its database,
    // description and services still exist. Registrations made in the constructor are taken back
    // here.
    ~RowsWindows_() override
    {
        table.Close();
        ReleaseTableFormWindows();
        ReleaseDataSetFormulas();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Walks the whole data set in its present order and joins the keys with commas, which makes
    // the sort order a string to compare. The cursor is left at the end.
    QString Ids()
    {
        QStringList ids;
        for (table.First(); !table.Eof(); table.Next())
            ids << table.FieldByName("ID")->AsString();
        return ids.join(u',');
    }

    // The order of these members matters. A service object stands before the scope that lends it,
    // so the scope ends first; info stands before table, which gets its address, so the
    // description outlives the table.
    TTempUserSettings settings;
    TRowsKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("WDB")};
    TTblInfo info;
    TXTable table;
};

// A handler is set before the call that opens the window, because ChooseOrder returns only when
// the window is closed. What the handler sees goes into locals, which are checked after the call.
TEST_F(RowsWindows_, TheOrderListPreselectsShowsDetailsAndChooses)
{
    ASSERT_EQ(table.GetOrderFieldsText(), "GRP;AMOUNT DESC");
    // Group a comes first with its amounts descending, 1250.5 (ID 1) before 300.25 (ID 3), and
    // then group b with ID 2.
    EXPECT_EQ(Ids(), "1,3,2");
    QStringList listed, details;
    int current = -1;
    int fixedHeight = 0, expandedHeight = 0;
    OnModal<TfrmOrders>([&](TfrmOrders* w) {
        EXPECT_EQ(w->windowTitle(), "Список сортировок");
        for (int i = 0; i < w->lstOrders->count(); ++i)
            listed << w->lstOrders->item(i)->text();
        current = w->lstOrders->currentRow();
        // The height is taken on both sides of the trigger, so the later comparison shows that the
        // window grows for the details instead of squeezing the list.
        fixedHeight = w->height();
        EXPECT_FALSE(w->panPullDown->isVisible());
        w->fBottomExpanded->trigger();
        expandedHeight = w->height();
        EXPECT_TRUE(w->fBottomExpanded->isChecked());
        // The field list only shows what the order consists of; it stays disabled even when it is
        // unfolded.
        EXPECT_FALSE(w->lstFields->isEnabled());
        for (int i = 0; i < w->lstFields->count(); ++i)
            details << w->lstFields->item(i)->text();
        SaveScreenshot(w, QStringLiteral("orders_list_details"));
        // The handler has to close the window itself, otherwise ChooseOrder would not return.
        w->CancelBtn->click();
    });
    EXPECT_FALSE(table.ChooseOrder(nullptr)) << "Cancel changes nothing";
    EXPECT_EQ(listed, QStringList({"По группе и сумме", "По сумме"}));
    EXPECT_EQ(current, 0) << "the current order is preselected";
    // The details are the captions of the order's fields, GRP as "Группа" and AMOUNT as "Сумма";
    // the DESC of the second one does not appear in the text.
    EXPECT_EQ(details, QStringList({"Группа", "Сумма"}));
    EXPECT_GT(expandedHeight, fixedHeight);
    EXPECT_EQ(table.GetOrderFieldsText(), "GRP;AMOUNT DESC");

    OnModal<TfrmOrders>([&](TfrmOrders* w) {
        w->lstOrders->setCurrentRow(1);
        SaveScreenshot(w, QStringLiteral("orders_list"));
        w->OkBtn->click();
    });
    EXPECT_TRUE(table.ChooseOrder(nullptr));
    EXPECT_EQ(table.GetOrderFieldsText(), "AMOUNT");
    // Amounts ascending are 20 (ID 2), 300.25 (ID 3) and 1250.5 (ID 1).
    EXPECT_EQ(Ids(), "2,3,1") << "re-queried in the chosen order";

    // A grid's temporary order is not listed: the first order is chosen.
    table.Orders.Previous = table.Orders.Current;
    TOrder* temp = table.Orders.Add();
    temp->Name = temp->Caption = OrderTempSort;
    temp->SetOrderText("ID DESC");
    table.Orders.Current = temp;
    listed.clear();
    OnModal<TfrmOrders>([&](TfrmOrders* w) {
        for (int i = 0; i < w->lstOrders->count(); ++i)
            listed << w->lstOrders->item(i)->text();
        current = w->lstOrders->currentRow();
        w->N1->trigger();
    });
    EXPECT_TRUE(table.ChooseOrder(nullptr));
    EXPECT_EQ(listed.size(), 2);
    // The order in force before the temporary one was "AMOUNT" in row 1, so row 0 shows that the
    // list falls back to the first order and not to Previous.
    EXPECT_EQ(current, 0);
    EXPECT_EQ(table.Orders.FindByName(OrderTempSort, false), nullptr) << "the temporary order is gone";
    EXPECT_EQ(table.Orders.Previous, nullptr);
}

// Goes through one opening of the window in sequence: save with no results, calculate, save,
// print, calculate again with an abort. The sequence matters, because the text and the files must
// come from the full run and not from the aborted one.
TEST_F(RowsWindows_, QuickTotalsCalculatedAbortedSavedAndPrinted)
{
    QTemporaryDir dir;
    const QString textFile = dir.filePath("totals.txt");
    const QString pdf = dir.filePath("totals.pdf");
    // Stands in for the file dialog: it checks the proposed name and extension, puts the temporary
    // path in their place and returns true, as if the operator had confirmed.
    THookScope<IFileDialogPresenter> fileDialog([&](TFileDialogRequest& r) {
        EXPECT_EQ(r.FileName, "TotlCalc.txt");
        EXPECT_EQ(r.DefaultExt, "txt");
        r.FileName = textFile;
        return true;
    });
    // Turns the print job into a PDF file, so that the printed page can be read back without a
    // printer.
    THookScope<IPrintDialogPresenter> printDialog([&](QPrintDialog& d) {
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(pdf);
        return true;
    });
    table.Totals.SetNoData(0, false);  // an earlier run's results are never shown
    table.Totals.FilterKind = TotalsCurrentFilter;  // not offered: falls back to none
    QStringList firstItems, lines;
    QString status, abortedStatus, savedWithoutResults;
    // Starts as true, the opposite of what is expected, so the check cannot pass merely because
    // the handler did not run.
    bool currentOffered = true;
    OnModal<TfrmXTotCalc>([&](TfrmXTotCalc* w) {
        EXPECT_EQ(w->windowTitle(), "Быстрый подсчет итогов");
        currentOffered = w->rbtnCurFlt->isEnabled();
        EXPECT_TRUE(w->rbtnNoFlt->isChecked());
        EXPECT_EQ(table.Totals.FilterKind, TotalsNoFilter);
        EXPECT_FALSE(w->AbortBtn->isEnabled());
        EXPECT_EQ(w->ResultList->count(), 1) << "(Данных нет)";
        SaveScreenshot(w, QStringLiteral("quick_totals_empty"));
        w->SaveBtn->click();
        // The state is noted at once, because the second click on the save button creates the same
        // file.
        savedWithoutResults = QFile::exists(textFile) ? "saved" : "";

        w->CalcBtn->click();
        status = w->StatusBar->text();
        EXPECT_EQ(w->ResultList->count(), 4);
        // Collects the result lines after the full run; they are compared with the expected text
        // below, and the saved file is compared with that same text.
        w->BuildResultText(lines, nullptr);
        SaveScreenshot(w, QStringLiteral("quick_totals_calculated"));
        w->SaveBtn->click();

        // The print button opens the preview as a further modal window, so its handler must be in
        // place before the click. It prints and then leaves, which lets the click return.
        OnModal<TFEdPrnPrew>([](TFEdPrnPrew* preview) {
            preview->sbPrint->click();
            preview->sbExit->click();
        });
        w->PrnBtn->click();

        // Aborted after the first record.
        table.Totals.OnProgress = [w](TXTotals*) {
            w->AbortBtnClick();
            w->OnProgress();
        };
        w->CalcBtn->click();
        abortedStatus = w->StatusBar->text();
        SaveScreenshot(w, QStringLiteral("quick_totals_aborted"));
        w->CloseBtn->click();
    });
    table.ShowQuickTotals();
    EXPECT_FALSE(currentOffered) << "the data set has no filter conditions";
    EXPECT_EQ(savedWithoutResults, "") << "nothing to save before a calculation";
    EXPECT_EQ(status, "Количество обработанных записей: 3");
    EXPECT_EQ(abortedStatus, "Расчет прерван");
    // The count belongs to the aborted run: one record of three was taken before the calculation
    // stopped.
    EXPECT_EQ(table.Totals.GetCount(0), 1);
    // Names and values padded to the longest of each, a heading centred.
    const QStringList expected = {"     Суммы", "Всего:   1570,75", "----------------", "Записей:       3"};
    EXPECT_EQ(lines, expected);

    QFile saved(textFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), (expected.join('\n') + '\n').toUtf8()) << "UTF-8 with LF, as the protocols";
    // Just fragments are looked for in the print, since the spacing in this text is decided by
    // pdftotext and not by the window.
    const QString printed = RowsPdfText(pdf);
    EXPECT_TRUE(printed.contains("Всего:")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1570,75")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("---")) << printed.toStdString();
}

// The calculation comes first because saving without results does nothing, as the test above
// shows, and then the failure would not be reached.
TEST_F(RowsWindows_, AFailedSaveIsToldAndWritesNothing)
{
    QTemporaryDir dir;
    // A folder that is not there: the text cannot be written.
    const QString lost = dir.filePath("gone/totals.txt");
    THookScope<IFileDialogPresenter> fileDialog([&](TFileDialogRequest& r) {
        r.FileName = lost;
        return true;
    });
    QStringList boxes;
    // Notes the text of a message box and answers OK, so no real box waits for a click. Exactly
    // one box is expected for one failed save.
    TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    });
    OnModal<TfrmXTotCalc>([&](TfrmXTotCalc* w) {
        w->CalcBtn->click();
        w->SaveBtn->click();
        w->CloseBtn->click();
    });
    table.ShowQuickTotals();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Не удалось создать файл")) << boxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(lost));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "no partial file is left";
}

// A condition on the table makes the current filter available. The other filter has no conditions
// of its own and no dialog to enter them, so choosing it ends at "none"; the current filter can
// still be picked afterwards.
TEST_F(RowsWindows_, TheOtherFilterGoesBackToNoneWithoutConditions)
{
    TCondItem* item = table.FilterGroup.Add();
    item->FieldNames = "GRP";
    item->Operator = coEqual;
    item->Values.SetFromText("a", true);
    table.SetConditionFilter(true);
    bool currentOffered = false, noneChecked = false;
    QString status;
    OnModal<TfrmXTotCalc>([&](TfrmXTotCalc* w) {
        currentOffered = w->rbtnCurFlt->isEnabled();
        w->rbtnAltFlt->click();
        noneChecked = w->rbtnNoFlt->isChecked();
        w->rbtnCurFlt->click();
        w->CalcBtn->click();
        status = w->StatusBar->text();
        w->CloseBtn->click();
    });
    table.ShowQuickTotals();
    EXPECT_TRUE(currentOffered);
    EXPECT_TRUE(noneChecked) << "no condition dialog gave the own filter conditions";
    // The condition GRP = a leaves IDs 1 and 3, so two records are processed and the sum is 1250.5
    // + 300.25 = 1550.75.
    EXPECT_EQ(status, "Количество обработанных записей: 2");
    // Item 1 is the sum "Всего", as item 0 is the heading. The value is asked for by filter kind,
    // here the one that was calculated.
    EXPECT_EQ(table.Totals.GetItem(1)->GetValue(TotalsCurrentFilter), 1550.75);
}

}  // namespace

namespace {

// The condition dialog in code: it gives the own filter a condition on the
// group, or is cancelled.
TEST_F(RowsWindows_, TheOtherFilterIsEditedInTheConditionDialog)
{
    {
        bool confirm = false;
        QString path;
        // Replaces the condition dialog for this block only; the block ends the scope before the
        // real dialog is registered further down. The variable confirm is captured by reference,
        // so the window handler can switch from cancelling to confirming between two clicks.
        THookScope<ICondGroupEdit> dialog([&](TCondGroup& group, const QString&, const QString& settingsPath, TDataSet*,
                                              bool, bool) {
            path = settingsPath;
            if (!confirm)
                return false;
            TCondItem* item = group.Add();
            item->FieldNames = "GRP";
            item->Operator = coEqual;
            item->Values.SetFromText("b", true);
            return true;
        });
        // The dialog is expected to receive this section with "TOTALS_FILTER\" added, so the
        // trailing backslash is needed to keep the two parts separate.
        table.SettingsSection = "TFORMS\\S\\";
        bool cancelledToNone = false, alternative = false, editEnabled = false;
        QString status;
        OnModal<TfrmXTotCalc>([&](TfrmXTotCalc* w) {
            w->rbtnAltFlt->click();
            // Cancelling with no own conditions puts the choice back to "none", and the button for
            // editing the filter is then disabled.
            cancelledToNone = w->rbtnNoFlt->isChecked() && !w->AltFltBtn->isEnabled();
            confirm = true;
            w->rbtnAltFlt->click();
            alternative = w->rbtnAltFlt->isChecked();
            editEnabled = w->AltFltBtn->isEnabled();
            w->CalcBtn->click();
            status = w->StatusBar->text();
            w->CloseBtn->click();
        });
        table.ShowQuickTotals();
        EXPECT_EQ(path, "TFORMS\\S\\TOTALS_FILTER\\");
        EXPECT_TRUE(cancelledToNone);
        EXPECT_TRUE(alternative);
        EXPECT_TRUE(editEnabled);
        // GRP = b matches ID 2 alone, hence one record and a sum of 20.
        EXPECT_EQ(status, "Количество обработанных записей: 1");
        EXPECT_EQ(table.Totals.GetItem(1)->GetValue(TotalsOwnFilter), 20.0);
    }

    // The program's own lender: the condition dialog itself, confirmed
    // with "Группа = a", then cancelled, which keeps the own filter.
    table.Totals.OwnFilter.Clear();
    TCondItem* own = table.Totals.OwnFilter.Add();
    own->FieldNames = "GRP";
    own->Caption = "Группа";
    table.Totals.OwnFilter.BindFields(&table);
    RegisterXTableServices();
    RegisterCondDialogWindows();
    QString title, status;
    bool chosen = false, kept = false;
    OnModal<TfrmXTotCalc>([&](TfrmXTotCalc* w) {
        // This handler is set inside the one for the totals window, directly before the click that
        // opens the condition dialog over it.
        OnModal<TCondForm>([&](TCondForm* f) {
            title = f->windowTitle();
            f->CondList->setCurrentRow(0);
            f->Radios[coEqual]->click();
            // The text goes into the first line edit that is visible; hidden ones are passed over,
            // so that "a" lands in a field the operator could use.
            for (QLineEdit* edit : f->ScrollBox1->widget()->findChildren<QLineEdit*>())
                if (edit->isVisible()) {
                    edit->setText("a");
                    break;
                }
            SaveScreenshot(f, QStringLiteral("totals_own_filter"));
            f->OkBtn->click();
        });
        w->rbtnAltFlt->click();
        chosen = w->rbtnAltFlt->isChecked() && w->AltFltBtn->isEnabled();
        // The second opening is cancelled. Unlike the cancel in the first part, the filter has a
        // condition by now, so the choice must stay on it.
        OnModal<TCondForm>([](TCondForm* f) { f->CancelBtn->click(); });
        w->AltFltBtn->click();
        kept = w->rbtnAltFlt->isChecked();
        w->CalcBtn->click();
        status = w->StatusBar->text();
        w->CloseBtn->click();
    });
    table.ShowQuickTotals();
    ReleaseCondDialogWindows();
    ReleaseXTableServices();
    EXPECT_EQ(title, "Фильтр для подсчета итогов");
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(kept) << "a cancelled edit leaves the conditions";
    // Two records show that GRP = a survived the cancelled edit; with the old condition b it would
    // be one.
    EXPECT_EQ(status, "Количество обработанных записей: 2");
    EXPECT_EQ(table.Totals.GetItem(1)->GetValue(TotalsOwnFilter), 1550.75);
}

}  // namespace
