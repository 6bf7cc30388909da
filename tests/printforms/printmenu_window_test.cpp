// The print menu run for a window with a grid over a real embedded Firebird
// configuration database: the last choice kept per operator and form, the
// roads of the standard report and of MS Excel (refused without the form's
// export right), caller's entries, an empty list and a foreign owner; and
// the standard report's settings window offscreen with its picture.
#include "../Screenshots.h"
#include "../database/ConfigDBFixture.h"

#include "configbase/ConfigBase.h"
#include "printforms/FTfReportForm.h"
#include "printforms/PrintMenuRun.h"
#include "printforms/RepSelForm.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "tables/TfEventProcedures.h"
#include "reports/ReportOutput.h"
#include "reports/XReport.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfInfo.h"

#include "commonwin/FAskChoice.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class TStubOwner : public QWidget, public IGridOwner {
public:
    TTfInfo* Info = nullptr;
    TDataSet* Data = nullptr;
    std::vector<TGridColumnFacts> Columns;
    QStringList Printed;
    bool Control = false;

    QString GridCaption() const override { return windowTitle(); }
    TTfInfo* GridInfo() const override { return Info; }
    TDataSet* GridDataSet() const override { return Data; }
    std::vector<TGridColumnFacts> GridColumns() const override { return Columns; }
    QString GridSourceName() const override { return Info ? Info->Alias : QString(); }
    void PrintStandardReport(const QString& caption) override { Printed << caption; }
    bool GridIsControl() const override { return Control; }
};

// The procedures the menu runs: each with the control it was given.
class TProcedureRecorder : public ITfEventProcedures {
public:
    std::vector<std::pair<QString, QObject*>> Runs;
    int WithFormat = 0;
    bool RunTfEventProcedure(const QString&, TXTable&, bool) override { return true; }
    bool RunTfEventProcedure(const QString& procedure, TDataSet*, const TTfEventRun& run) override
    {
        Runs.emplace_back(procedure, run.Control);
        WithFormat += run.Scope != nullptr;
        return true;
    }
    bool RunFieldEventProcedure(const QString&, const QString&, TXTable&, const QString&) override { return true; }
};

class PrintMenuWindowTest : public ConfigDBTest {
protected:
    TTfInfo Form;
    TStubOwner Owner;
    TQuery Query;
    QStringList Exported;
    THookScope<IGridExcelExport> excelScope{[this](IGridOwner&, const QString& title) { Exported << title; }};
    TPrintMenuAsk LastAsk;
    int Answer = 0;
    TPrintOutput Output = TPrintOutput::Printer;

    PrintMenuWindowTest()
    {
        OpenOrFail();
        Db.Exec("CREATE TABLE G (NAME VARCHAR(10), QTY INTEGER)");
        Db.Exec("INSERT INTO G VALUES ('один', 1)");
        Db.Exec("INSERT INTO G VALUES ('два', 2)");
        Query.DatabaseName = Db.Alias;
        Query.SetSQL(QStringLiteral("SELECT * FROM G"));
        Query.Open();
        Form.Alias = QStringLiteral("GOODS");
        Owner.Info = &Form;
        Owner.Data = &Query;
        Owner.setWindowTitle(QStringLiteral("Товары"));
        for (const char* name : {"NAME", "QTY"}) {
            TGridColumnFacts f;
            f.Field = Query.FieldByName(QString::fromUtf8(name));
            f.TfColumn = Form.Columns.Add();
            f.Title = QString::fromUtf8(name);
            Owner.Columns.push_back(f);
        }
        SetPrintMenuDialog([this](const TPrintMenuAsk& ask, TPrintOutput& output) {
            LastAsk = ask;
            output = Output;
            return Answer;
        });
    }
    ~PrintMenuWindowTest() override { SetPrintMenuDialog({}); }
};

TEST_F(PrintMenuWindowTest, CallersEntriesAndTheLastChoice)
{
    const QString items = QStringLiteral("Свой отчет;Первый=S1*;Второй=L!");
    Answer = 1;
    Output = TPrintOutput::Excel;
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, items, true), 103);
    EXPECT_EQ(LastAsk.Caption, "Товары");
    EXPECT_TRUE(LastAsk.PrintChoice);
    EXPECT_EQ(LastAsk.Alternatives, (QStringList{"Свой отчет", "Первый", "Второй"}));
    EXPECT_EQ(PrintMenuLastChoice(Form.Alias), "S1*");

    // Preselected next time; the standard report then empties the choice.
    Answer = 0;
    Output = TPrintOutput::Printer;
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, items, true), 0);
    EXPECT_EQ(LastAsk.Preselected, 1);
    EXPECT_EQ(Owner.Printed, QStringList{"Товары"});
    EXPECT_EQ(PrintMenuLastChoice(Form.Alias), "");
    ShowPrintMenu(&Owner, 1, items, true);
    EXPECT_EQ(LastAsk.Preselected, 0);
    // Another form keeps its own.
    EXPECT_EQ(PrintMenuLastChoice(QStringLiteral("OTHER")), "");
}

TEST_F(PrintMenuWindowTest, TheStandardReportIntoExcelAsksTheExportRight)
{
    Answer = 0;
    Output = TPrintOutput::Excel;
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, QStringLiteral("Т;Другой"), true), 0);
    EXPECT_EQ(Exported, QStringList{"Товары"});

    Form.ExcelAccess = 1;  // only the listed users; the session's is ivanov
    Form.ExcelAccessList = QStringLiteral("petrov");
    Boxes.clear();
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, QStringLiteral("Т;Другой"), true), -1);
    EXPECT_EQ(Exported.size(), 1);
    EXPECT_EQ(Boxes, QStringList{"Выгрузка данных табличной формы в MS Excel Вам запрещена"});
}

TEST_F(PrintMenuWindowTest, OneEntryNoEntryAndForeignOwners)
{
    // One entry runs at once, without a dialog.
    LastAsk = {};
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, TPrintMenu::StandardTitle(), true), 0);
    EXPECT_TRUE(LastAsk.Alternatives.isEmpty());
    EXPECT_EQ(Owner.Printed.size(), 1);
    // None: the form's message.
    Boxes.clear();
    EXPECT_EQ(ShowPrintMenu(&Owner, 4, QString(), true), -1);
    EXPECT_EQ(Boxes, QStringList{"В описании табличной формы GOODS\nне указано ни одного шаблона отчета"});
    // Not a window with a grid.
    QWidget other;
    EXPECT_EQ(ShowPrintMenu(&other, 1, TPrintMenu::StandardTitle(), true), -1);
}

TEST_F(PrintMenuWindowTest, TheSettingsWindowAndTheReport)
{
    QTemporaryDir dir;
    TTfReportForm form(Owner, Form.Alias, QString());
    form.Setup().StoreFile = dir.filePath(QStringLiteral("CONFIG.DAT"));
    form.setWindowTitle(QStringLiteral("Распечатка формы:  Товары"));
    form.ShowForm();
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.ColCountLabel->text(), "2");
    EXPECT_EQ(form.SelCountLabel->text(), "2");
    EXPECT_FALSE(form.SaveBtn->isEnabled());
    // Both are "Все": what tells including all from excluding all apart is the picture.
    EXPECT_EQ(form.InclAllBtn->text(), "Все");
    EXPECT_EQ(form.ExclAllBtn->text(), "Все");
    EXPECT_FALSE(form.InclAllBtn->icon().isNull());
    EXPECT_FALSE(form.ExclAllBtn->icon().isNull());
    EXPECT_NE(form.InclAllBtn->icon().pixmap(16).toImage(), form.ExclAllBtn->icon().pixmap(16).toImage());
    form.ToggleTotal(1);
    form.cbNumber->setChecked(true);
    EXPECT_TRUE(form.SaveBtn->isEnabled());
    SaveScreenshot(&form, QStringLiteral("grid-print-settings"));

    QStringList lines;
    form.PrintReport = [&](TXReport& report) {
        for (report.First();; report.MoveBy(1)) {
            report.ReadRecord();
            QStringList cells;
            for (int c = 0; c < report.Columns().Count(); ++c)
                cells << report.Columns().GetItem(c)->Cell.Text;
            lines << cells.join(u'|');
            if (report.IsLastRecord())
                break;
        }
    };
    EXPECT_TRUE(form.PrintBtnClick());
    EXPECT_EQ(lines, (QStringList{"1|один|1", "2|два|2", "||3"}));

    // Printed as the program prints it: the window owns the report, and the
    // audit event names its table form.
    struct TPrintDialog : IReportPrintDialog {
        QObject* Owner = nullptr;
        uint8_t Show(TXReport&, QObject* owner, uint8_t) override
        {
            Owner = owner;
            return 0;
        }
    } dialog;
    TServiceScope<IReportPrintDialog> dialogScope{&dialog};
    form.PrintReport = nullptr;
    Services.Events.clear();
    EXPECT_TRUE(form.PrintBtnClick());
    EXPECT_EQ(dialog.Owner, &form);
    EXPECT_EQ(Services.Events, QStringList{"Печать отчета|Стандартный отчет по табличной форме GOODS"});
    // A query's grid has no table form: no event.
    Owner.Info = nullptr;
    Services.Events.clear();
    EXPECT_TRUE(form.PrintBtnClick());
    EXPECT_TRUE(Services.Events.isEmpty()) << Services.Events.join(u'\n').toStdString();
    Owner.Info = &Form;

    form.ExclAllBtnClick();
    form.cbNumber->setChecked(false);
    Boxes.clear();
    EXPECT_FALSE(form.PrintBtnClick());
    EXPECT_EQ(Boxes, QStringList{"Не выбрано ни одной колонки для печати"});
}

// The menu's own dialog, as the window's print command shows it: printer
// and MS Excel, the MS Excel button off for a caller's entry without "*".
TEST_F(PrintMenuWindowTest, TheMenuDialogAsShown)
{
    SetPrintMenuDialog({});
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFAskPrintChoice*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Товары");
        EXPECT_TRUE(dialog->ExcelButton->isEnabled());  // the standard report, preselected
        SaveScreenshot(dialog, QStringLiteral("print-menu"));
        dialog->reject();
    });
    EXPECT_EQ(ShowPrintMenu(&Owner, 1, QStringLiteral("Стандартный отчет по табличной форме;Реестр=R"), true), -1);
    EXPECT_TRUE(seen);
}

// A procedure of the menu runs with the window as its control, but without
// one for an embedded control's menu or a detached menu.
TEST_F(PrintMenuWindowTest, AProcedureRunsWithTheWindowButNotForAControl)
{
    QTemporaryDir dir;
    const QString dat = dir.filePath(QStringLiteral("BP.DAT"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, "BP");
        base.SetPriority(50);
        TBPInfo info;
        info.Group = QStringLiteral("Отчеты");
        info.Alias = QStringLiteral("Печать");
        info.Text = QStringLiteral("// reportformat decides");
        info.SaveToBase(base);
        base.Close();
    }
    DoneBPMan();
    InitBPMan();
    GlobalBPMan().AddDatFile(dat, 50);
    GlobalBPMan().Refresh();
    TProcedureRecorder procedures;
    TServiceScope<ITfEventProcedures> procedureScope{&procedures};
    Form.ReportTemplates = QStringLiteral("@Отчеты.Печать");

    // Mode 4: only the procedure, run at once.
    EXPECT_EQ(ShowPrintMenu(&Owner, 4, QString(), true), 2);
    Owner.Control = true;
    EXPECT_EQ(ShowPrintMenu(&Owner, 4, QString(), true), 2);
    Owner.Control = false;
    EXPECT_EQ(ShowPrintMenu(&Owner, 12, QString(), true), 2);  // detached
    ASSERT_EQ(procedures.Runs.size(), 3u);
    EXPECT_EQ(procedures.Runs[0], std::make_pair(QStringLiteral("Отчеты.Печать"), static_cast<QObject*>(&Owner)));
    EXPECT_EQ(procedures.Runs[1].second, nullptr);
    EXPECT_EQ(procedures.Runs[2].second, nullptr);
    EXPECT_EQ(procedures.WithFormat, 3) << "REPORTFORMAT in small letters still counts";
    EXPECT_EQ(PrintMenuLastChoice(Form.Alias), "Отчеты.Печать");
    DoneBPMan();
}

// The report selection form is an owner of its own: its alias, its
// template list and its message; no standard report without a grid.
TEST_F(PrintMenuWindowTest, TheReportSelectionFormOwnsItsMenu)
{
    TRepSelForm form;
    form.setWindowTitle(QStringLiteral("Выбор отчета"));
    form.DataSet = nullptr;
    form.Alias = QStringLiteral("СЧЕТА");
    form.TemplateList = QStringLiteral("НЕТ_ТАКОГО;;нет_такого");
    form.NoTemplateMessage = QStringLiteral("Нет шаблонов для счетов");
    Boxes.clear();
    EXPECT_EQ(ShowPrintMenu(&form, 1, TPrintMenu::StandardTitle(), true), -1);
    EXPECT_EQ(Boxes, QStringList{"Нет шаблонов для счетов"});
    // A caller's entry is its one entry: run at once and kept under its alias.
    EXPECT_EQ(ShowPrintMenu(&form, 1, QStringLiteral("Отчет;Свой=M"), true), 3);
    EXPECT_EQ(PrintMenuLastChoice(form.Alias), "M");
    EXPECT_EQ(static_cast<IGridOwner&>(form).GridTable(), nullptr);
}

}  // namespace
