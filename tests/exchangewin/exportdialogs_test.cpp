// The Excel export dialog and the DBF export window offscreen: the file
// rules as the user meets them (quotes, extension, export folder, an
// existing workbook refused or replaced), the report mode, both DBF modes
// over a real embedded Firebird, and their pictures when TALVEK_SCREENSHOTS
// names a folder.
#include "../ConfigParamsDouble.h"
#include "../FileHashes.h"
#include "../HugeClaim.h"
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../ZipBombs.h"
#include "../commonwin/WindowTestUtils.h"
#include "../database/DbfTestUtil.h"
#include "../exchange/CsvFixture.h"
#include "../exchange/ForeignWorkbook.h"
#include "../exchange/XlsxRead.h"
#include "../reports/ReportBuildFixture.h"

#include "commonwin/MessageBoxWindow.h"
#include "commonwin/WaitBox.h"
#include "commonwin/WindowPlacement.h"
#include "common/MessageBox.h"
#include "controls/GetListView.h"
#include "common/Service.h"
#include "database/DbfTable.h"
#include "exchangewin/FrmExp.h"
#include "exchange/ExchangeServices.h"
#include "exchange/FrmSheet.h"
#include "exchange/OfficeConvert.h"
#include "exchange/OleSheet.h"
#include "exchangewin/ExchangeWindows.h"
#include "exchangewin/FrmXLPro.h"
#include "platform/CodePage.h"
#include "tableforms/GridOwner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace {

class XLProTest : public ::testing::Test {
protected:
    TConfigParamsDouble Params;
    TServiceScope<IConfigParams> paramsScope{&Params};
    QStringList Boxes;
    QList<TMessageBoxRequest> Requests;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        Requests << r;
        return IDOK;
    }};
    QTemporaryDir Dir;
    QString Saved = QDir::currentPath();

    XLProTest()
    {
        QDir::setCurrent(Dir.path());
        Params.Values[QStringLiteral("cfg_p_Excel")] = QString();
        Params.Values[QStringLiteral("cfg_ExcExpMode")] = QStringLiteral("0");
    }
    ~XLProTest() override { QDir::setCurrent(Saved); }
    void Touch(const QString& name)
    {
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
};

TEST_F(XLProTest, TheDialogAsItOpens)
{
    TfrmXLPro dialog;
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Экспорт в MS Excel");
    // The design's size, widened where the title would be cut.
    EXPECT_EQ(dialog.size(), QSize(std::max(250, TitleWidthOnScreen(&dialog)), 190));
    EXPECT_EQ(dialog.cbSheets->currentText(), "Страница 1");
    EXPECT_EQ(dialog.eRow->value(), 1);
    EXPECT_EQ(dialog.eRow->maximum(), 1000);
    EXPECT_TRUE(dialog.chbShowColHeads->isChecked());
    EXPECT_FALSE(dialog.chbShowCaption->isChecked());
    EXPECT_TRUE(dialog.chbShowFooter->isHidden());
    EXPECT_EQ(dialog.BitBtn1->text(), QStringLiteral("O") + QChar(0x041A));
    EXPECT_EQ(dialog.property("HelpContext").toInt(), 956);
    SaveScreenshot(&dialog, QStringLiteral("excel-export-dialog"));

    TfrmXLPro report;
    report.SetReportMode(true);
    report.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(report.windowTitle(), "Отчет в формате MS Excel");
    EXPECT_EQ(report.Label1->text(), "Вставить отчет");
    EXPECT_EQ(report.height(), 247);
    EXPECT_GE(report.width(), TitleWidthOnScreen(&report)) << "the title is shown whole";
    EXPECT_EQ(report.BitBtn2->geometry().right(), report.width() - 8);
    EXPECT_EQ(report.chbShowCaption->text(), "заголовок отчета");
    EXPECT_FALSE(report.chbShowPgFooter->isHidden());
    SaveScreenshot(&report, QStringLiteral("excel-export-dialog-report"));
    SaveScreenScreenshot(QStringLiteral("excel-export-dialog-report-framed"));

    TfrmXLPro plain;
    plain.SetReportMode(false);
    EXPECT_TRUE(plain.gbInclude->isHidden());
    EXPECT_EQ(plain.height(), 140);
}

// The file's «...» by the keyboard: Tab from the file name reaches it and
// Space presses it, and Alt+Down in the file name opens the same choice; a
// chosen file becomes the name, and the keyboard stays in the dialog.
TEST_F(XLProTest, TheFileButtonIsReachedByTheKeyboard)
{
    TfrmXLPro dialog;
    QStringList asked;
    QString answer;
    dialog.AskFile = [&](const QString& folder) {
        asked << folder;
        return answer;
    };
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitUntilSettled(&dialog));
    dialog.edFile->setFocus();
    PressUserKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(dialog.edFileButton)) << "Tab from the file name";
    SaveScreenshot(&dialog, QStringLiteral("excel-export-file-button-has-the-keyboard"));
    PressUserKey(Qt::Key_Space);
    EXPECT_EQ(asked.size(), 1) << "Space on «...»";
    PressUserKey(Qt::Key_Tab);
    EXPECT_TRUE(QApplication::focusWidget() == dialog.cbSheets ||
                QApplication::focusWidget() == static_cast<QWidget*>(dialog.cbSheets->lineEdit()))
        << "then the sheet, as before: " << QApplication::focusWidget()->metaObject()->className();

    dialog.edFile->setFocus();
    answer = Dir.filePath(QStringLiteral("chosen.xlsx"));
    PressUserKey(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(asked.size(), 2) << "Alt+Down in the file name";
    EXPECT_EQ(dialog.edFile->text(), answer);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(dialog.edFile));
    SaveScreenshot(&dialog, QStringLiteral("excel-export-file-chosen-by-alt-down"));
}

// The grid's export: while the dialog waits for a file name, no wait window
// (with its "Отмена") stands behind it; it comes with the work.
TEST_F(XLProTest, NoWaitWindowWhileTheDialogAsks)
{
    struct TOwner : IGridOwner {
        QString GridCaption() const override { return QStringLiteral("Товары"); }
        TDataSet* GridDataSet() const override { return nullptr; }
        std::vector<TGridColumnFacts> GridColumns() const override { return {}; }
        QString GridSourceName() const override { return QString(); }
        void PrintStandardReport(const QString&) override {}
    } owner;
    RegisterWaitWindow();
    bool asked = false, waitShown = true;
    OnModal<TfrmXLPro>([&](TfrmXLPro* d) {
        asked = true;
        waitShown = IsWaitWindowShown();
        d->BitBtn2->click();
    });
    ExportToExcel(owner, QString());
    ReleaseWaitWindow();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(waitShown);
    EXPECT_FALSE(IsWaitWindowShown());
}

TEST_F(XLProTest, TypedNamesArePlacedAndExtended)
{
    QDir().mkdir(Dir.filePath("exp"));
    struct Case {
        const char* ExportDir;
        const char* Typed;
        QString Expected;
    };
    const Case cases[] = {
        {"", "\"a\"", Dir.filePath("a.xlsx")},
        {"exp", "a", Dir.filePath("exp/a.xlsx")},
        {"exp", "sub\\a.XLSX", Dir.filePath("sub\\a.XLSX")},
        {"", "", QString()},
    };
    for (const Case& c : cases) {
        Params.Values[QStringLiteral("cfg_p_Excel")] =
            *c.ExportDir ? Dir.filePath(QString::fromUtf8(c.ExportDir)) : QString();
        TfrmXLPro dialog;
        dialog.FormShow();
        dialog.edFile->setText(QString::fromUtf8(c.Typed));
        EXPECT_TRUE(dialog.CanCloseWithOk()) << c.Typed;
        EXPECT_EQ(dialog.FileName, c.Expected) << c.Typed;
    }
    // A folder that does not exist is told once and the current one used.
    Params.Values[QStringLiteral("cfg_p_Excel")] = Dir.filePath("none");
    TfrmXLPro dialog;
    dialog.FormShow();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith("В конфигурации задана неверная папка для выгрузки:\n"));
    EXPECT_TRUE(dialog.ExportDir.isEmpty());

    // A database that declares no export folder exports into the current one.
    Boxes.clear();
    Params.Values.erase(QStringLiteral("cfg_p_Excel"));
    Params.Undeclared << QStringLiteral("cfg_p_Excel");
    TfrmXLPro undeclared;
    undeclared.FormShow();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('|').toStdString();
    EXPECT_TRUE(undeclared.ExportDir.isEmpty());
    undeclared.edFile->setText(QStringLiteral("b"));
    EXPECT_TRUE(undeclared.CanCloseWithOk());
    EXPECT_EQ(undeclared.FileName, Dir.filePath("b.xlsx"));
}

// An existing workbook as the configuration or the user treats it: written
// into (its sheets offered, a name proposed after its first sheet),
// renumbered past the names taken, or replaced when saved.
TEST_F(XLProTest, AnExistingWorkbookIsWrittenIntoRenumberedOrReplaced)
{
    {
        THookScope<IPrinterCount> printers([] { return 0; });
        TOleSheet book;
        book.RenameSheet(1, QStringLiteral("Лист1"));
        book.AddSheets(2, 1);
        book.RenameSheet(2, QStringLiteral("Итоги"));
        ASSERT_TRUE(book.SaveWorkbook(Dir.filePath("a.xlsx")));
    }
    Touch("a1.xlsx");
    const QStringList both{"Лист1", "Итоги"};
    struct Case {
        const char* Mode;
        int Choice;  // the user's answer in mode 3
        const char* Text;
        QStringList Sheets;  // offered in the sheet box
        const char* Sheet;   // the sheet box's text
        bool Replace;
    };
    const Case cases[] = {
        {"0", 0, "a.xlsx", both, "Лист 1", false},  // written into
        {"1", 0, "a2.xlsx", {}, "Страница 1", false},  // renumbered past a1
        {"2", 0, "a.xlsx", {}, "Страница 1", true},    // replaced when saved, not deleted now
        {"3", 0, "a.xlsx", both, "Лист 1", false},
        {"3", 2, "a.xlsx", {}, "Страница 1", true},
        {"3", -1, "a.xlsx", both, "Лист 1", false},  // no answer changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Choice));
        Params.Values[QStringLiteral("cfg_ExcExpMode")] = QString::fromUtf8(c.Mode);
        Boxes.clear();
        TfrmXLPro dialog;
        dialog.AskTreatment = [&](const QString& caption, const QString& question, const QString& choices) {
            EXPECT_EQ(caption, "Экспорт в Excel");
            EXPECT_EQ(question, "Файл для экспорта 'a.xlsx' уже существует");
            EXPECT_EQ(choices, "Использовать существующий файл\nИспользовать другой файл\nУдалить файл и создать новый");
            return c.Choice;
        };
        dialog.edFile->setText(QStringLiteral("a.xlsx"));
        dialog.FormShow();
        EXPECT_EQ(dialog.edFile->text(), QString::fromUtf8(c.Text));
        EXPECT_TRUE(dialog.CanCloseWithOk());
        EXPECT_EQ(Boxes, QStringList());
        QStringList offered;
        for (int i = 0; i < dialog.cbSheets->count(); ++i)
            offered << dialog.cbSheets->itemText(i);
        EXPECT_EQ(offered, c.Sheets);
        EXPECT_EQ(dialog.cbSheets->currentText(), QString::fromUtf8(c.Sheet));
        EXPECT_EQ(dialog.ReplaceFile(), c.Replace);
        EXPECT_TRUE(QFile::exists(Dir.filePath("a.xlsx")));
        if (c.Sheets == both && *c.Mode == '0') {
            dialog.show();
            SaveScreenshot(&dialog, QStringLiteral("excel-export-dialog-existing-book"));
            dialog.cbSheets->showPopup();
            SaveScreenshot(dialog.cbSheets->view()->window(), QStringLiteral("excel-export-dialog-sheet-list"));
            dialog.cbSheets->hidePopup();
        }
    }

    // A file the export may not write into keeps the dialog open with the
    // reason, and is left as it is.
    Params.Values[QStringLiteral("cfg_ExcExpMode")] = QStringLiteral("0");
    Touch("b.xlsx");
    QDir().mkdir(Dir.filePath("c.xlsx"));
    QFile a(Dir.filePath("a.xlsx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray written = a.readAll();
    const QByteArray claiming = WithClaimedSize(written, "xl/workbook.xml", 0xFFFFFFF0u);
    QFile d(Dir.filePath("d.xlsx"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    ASSERT_EQ(d.write(claiming), claiming.size());
    d.close();
    // A sheet that inflates to a gigabyte from a megabyte, a stored workbook
    // of 2 GB (a sparse file), a sheet part twice.
    const std::vector<TRawPart> parts = RawParts(written);
    ASSERT_TRUE(WriteRawZip(Dir.filePath("e.xlsx"),
                            Replaced(parts, DeflatedZeros("xl/worksheets/sheet1.xml", quint64(1) << 30))));
    ASSERT_TRUE(WriteRawZip(Dir.filePath("f.xlsx"),
                            Replaced(parts, StoredZeros("xl/worksheets/sheet1.xml", (quint64(2) << 30) - 4096))));
    std::vector<TRawPart> twice = parts;
    for (const TRawPart& part : parts)
        if (part.Name == "xl/worksheets/sheet1.xml")
            twice.push_back(part);
    ASSERT_TRUE(WriteRawZip(Dir.filePath("g.xlsx"), twice));
    const auto shown = [&](const char* name) { return QDir::toNativeSeparators(Dir.filePath(name)); };
    const struct {
        const char* Name;
        QString Message;  // bounds in megabytes as "N МБ"
        const char* Shot = nullptr;
        bool Bounded = false;  // refused by the bound on the process alone
    } refused[] = {
        {"b.xlsx", QStringLiteral("Файл \"%1\" не является книгой Excel (xlsx).").arg(shown("b.xlsx"))},
        {"c.xlsx", QStringLiteral("Не удалось записать файл \"%1\":\nЭто папка, а не файл.").arg(shown("c.xlsx"))},
        {"d.xlsx", QStringLiteral("Книга Excel \"%1\" повреждена: часть \"xl/workbook.xml\" больше, чем может быть в "
                                  "файле такого размера.")
                       .arg(shown("d.xlsx"))},
        {"e.xlsx",
         QStringLiteral("Книга Excel \"%1\" слишком велика: часть \"xl/worksheets/sheet1.xml\" больше N МБ, которые "
                        "программа может отвести на одну часть.")
             .arg(shown("e.xlsx")),
         "excel-export-dialog-workbook-too-large"},
        {"f.xlsx",
         QStringLiteral("Книга Excel \"%1\" слишком велика: она больше N МБ, которые программа может сейчас отвести "
                        "на книгу.")
             .arg(shown("f.xlsx")),
         nullptr, true},
        {"g.xlsx",
         QStringLiteral("Книга Excel \"%1\" повреждена: часть \"xl/worksheets/sheet1.xml\" в ней повторяется.")
             .arg(shown("g.xlsx"))},
    };
    const QStringList before = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QMap<QString, QByteArray> hashes = FileHashes(Dir.path());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's shadow memory suits no address-space bound.
        if (c.Bounded)
            continue;
#endif
        TfrmXLPro dialog;
        dialog.FormShow();
        dialog.edFile->setText(QString::fromUtf8(c.Name));
        Boxes.clear();
        Requests.clear();
        // The refusal as the user sees it: the program's box over the dialog.
        std::optional<TMessageBoxPresenterScope> onScreen;
        if (c.Shot) {
            dialog.show();
            onScreen.emplace([&](const TMessageBoxRequest& request) {
                Boxes << request.text;
                Requests << request;
                OnModal<QMessageBox>([&](QMessageBox* box) {
                    SaveScreenshot(box, QString::fromUtf8(c.Shot));
                    SaveScreenScreenshot(QString::fromUtf8(c.Shot) + QStringLiteral("-screen"));
                    box->button(QMessageBox::Ok)->click();
                });
                return ShowWindowMessageBox(request);
            });
        }
        {
            // A few kilobytes that claim 4 GB take no more memory than that.
            const TMemoryBound bound(256 << 20);
            EXPECT_FALSE(dialog.CanCloseWithOk());
        }
        QStringList seen = Boxes;
        seen.replaceInStrings(QRegularExpression(QStringLiteral("\\d+ МБ")), QStringLiteral("N МБ"));
        EXPECT_EQ(seen, QStringList{c.Message});
        // Shown as an error, under the program's title.
        ASSERT_EQ(Requests.size(), 1);
        EXPECT_EQ(Requests[0].caption, QCoreApplication::applicationName());
        EXPECT_TRUE(Requests[0].flags & MB_ICONHAND);
        EXPECT_TRUE(dialog.FileChanged);
    }
    QFile b(Dir.filePath("b.xlsx"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "old");
    QFile claimed(Dir.filePath("d.xlsx"));
    ASSERT_TRUE(claimed.open(QIODevice::ReadOnly));
    EXPECT_EQ(claimed.readAll(), claiming);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(FileHashes(Dir.path()), hashes);
}

// The report printer's Excel output as the user meets it, over the export
// services and windows the program lends at start-up: the export dialog in
// its report mode gets the report's sheet as its target, opens an existing
// workbook in it (its "Sheet1" renamed "Страница 1") or names a new file,
// and the report goes into that workbook.
class ReportSheetModeTest : public ReportBuildFixture {
protected:
    TConfigParamsDouble Params;
    TServiceScope<IConfigParams> paramsScope{&Params};
    QStringList Opened;
    THookScope<IWorkbookOpener> opener{[this](const QString& path) {
        Opened << path;
        return true;
    }};
    QString Saved = QDir::currentPath();

    ReportSheetModeTest()
    {
        Params.Values[QStringLiteral("cfg_p_Excel")] = QString();
        Params.Values[QStringLiteral("cfg_ExcExpMode")] = QStringLiteral("0");
        QDir::setCurrent(dir.path());
        RegisterExchangeServices();
        RegisterExchangeWindows();
    }
    ~ReportSheetModeTest() override
    {
        ReleaseExchangeWindows();
        ReleaseExchangeServices();
        QDir::setCurrent(Saved);
    }
    std::unique_ptr<TXReport> SalesReport()
    {
        TXRInfo info;
        SalesTemplate(info, [](TXRInfo& i) { i.BandSwitches = {}; });
        auto report = std::make_unique<TXReport>();
        report->SetTemplate(info);
        report->OutputFormat = 1;
        return report;
    }
    // What the dialog showed once the typed name was left.
    struct TSeen {
        QString Title, Typed, Proposed, TargetFile;
        QStringList Offered;
        bool NewAtStart = false, NewAfter = false, Closes = false;
    };
    // Once the dialog is up: types the name, leaves the box, then takes the
    // sheet and presses OK (or Cancel when no sheet is given).
    std::shared_ptr<TSeen> Answer(const QString& name, const QString& sheet, const QString& shot = QString())
    {
        auto seen = std::make_shared<TSeen>();
        OnModal<TfrmXLPro>([=](TfrmXLPro* d) {
            seen->Title = d->windowTitle();
            seen->Typed = d->edFile->text();
            seen->NewAtStart = d->Sheet && d->Sheet->NewFile;
            QApplication::setActiveWindow(d);
            d->edFile->setFocus();
            d->edFile->setText(name);
            d->cbSheets->setFocus();
            QCoreApplication::processEvents();
            for (int i = 0; i < d->cbSheets->count(); ++i)
                seen->Offered << d->cbSheets->itemText(i);
            seen->Proposed = d->cbSheets->currentText();
            if (d->Sheet) {
                seen->NewAfter = d->Sheet->NewFile;
                seen->TargetFile = d->Sheet->FileName;
            }
            if (!shot.isEmpty()) {
                SaveScreenshot(d, shot);
                d->cbSheets->showPopup();
                SaveScreenshot(d->cbSheets->view()->window(), shot + QStringLiteral("-sheets"));
                d->cbSheets->hidePopup();
            }
            if (sheet.isEmpty()) {
                d->BitBtn2->click();
                return;
            }
            d->cbSheets->setEditText(sheet);
            d->BitBtn1->click();
            seen->Closes = !d->isVisible();
            if (!seen->Closes)
                d->reject();
        });
        return seen;
    }
    static xlsxread::TBook ReadBack(const QString& path) { return xlsxread::TBook::Read(path); }
};

TEST_F(ReportSheetModeTest, AnExistingWorkbookIsOpenedInTheReportsTarget)
{
    const QString path = Path(QStringLiteral("book.xlsx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ForeignWorkbook(QStringLiteral("Sheet1")));
    }
    auto report = SalesReport();
    const auto answered = Answer(path, QStringLiteral("Страница 1"), QStringLiteral("excel-report-dialog-sheet-mode"));
    const bool built = Build(*report);
    const TSeen& seen = *answered;
    EXPECT_EQ(seen.Title, "Отчет в формате MS Excel");
    EXPECT_EQ(seen.Typed, "SALES_REP.xlsx");
    EXPECT_TRUE(seen.NewAtStart);
    // Opened in the target: no longer new, named, its "Sheet1" renamed and
    // offered; the name proposed after its first sheet's.
    EXPECT_FALSE(seen.NewAfter);
    EXPECT_EQ(seen.TargetFile, path);
    EXPECT_EQ(seen.Offered, (QStringList{"Страница 1", "Итоги"}));
    EXPECT_EQ(seen.Proposed, "Sheet 1");
    EXPECT_TRUE(seen.Closes);
    ASSERT_TRUE(built);
    for (const TBox& box : boxes)
        ADD_FAILURE() << box.Text.toStdString();
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    EXPECT_EQ(Opened, QStringList{path});

    // The renamed sheet was cleared and holds the report; the other one
    // refers to it under its new name; the workbook opens on the report.
    const auto book = ReadBack(path);
    ASSERT_EQ(book.Sheets.size(), 2);
    EXPECT_EQ(book.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(book.Sheets[1].Name, "Итоги");
    EXPECT_EQ(book.ActiveSheet, 0);
    EXPECT_EQ(book.Sheets[0].Cells.value("A1").Value, "GRP");
    EXPECT_EQ(book.Sheets[0].Cells.value("C1").Value, "AMOUNT");
    EXPECT_EQ(book.Sheets[0].Cells.value("A3").Value, "A");
    EXPECT_FALSE(QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet1.xml")).contains("<f>"));
    const QString totals = QString::fromUtf8(xlsxread::TBook::Part(path, "xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(totals.contains("<f>'Страница 1'!B1</f>")) << totals.toStdString();
    EXPECT_FALSE(totals.contains("tabSelected")) << totals.toStdString();

    if (SpreadsheetOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString office = Path(QStringLiteral("office.xlsx"));
    QFile out(office);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ConvertWithOffice(file.readAll(), QStringLiteral("xlsx"), QStringLiteral("xlsx")));
    out.close();
    const auto opened = ReadBack(office);
    ASSERT_EQ(opened.Sheets.size(), 2);
    EXPECT_EQ(opened.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(opened.ActiveSheet, 0);
    EXPECT_EQ(opened.Sheets[0].Cells.value("A3").Value, "A");
    EXPECT_EQ(opened.Sheets[1].Cells.value("A1").Value, "1.5");
}

TEST_F(ReportSheetModeTest, ANewFileGetsTheReportsSheetAlone)
{
    auto report = SalesReport();
    const auto answered = Answer(QStringLiteral("new"), QStringLiteral("Страница 1"));
    const bool built = Build(*report);
    const TSeen& seen = *answered;
    const QString path = Path(QStringLiteral("new.xlsx"));
    EXPECT_TRUE(seen.NewAfter);
    EXPECT_EQ(seen.TargetFile, path);
    EXPECT_EQ(seen.Offered, QStringList());
    EXPECT_EQ(seen.Proposed, "Страница 1");
    ASSERT_TRUE(built);
    EXPECT_EQ(report->Print(nullptr, 0), 0);
    // The fresh workbook's own first sheet went once the report's was added.
    const auto book = ReadBack(path);
    ASSERT_EQ(book.Sheets.size(), 1);
    EXPECT_EQ(book.Sheets[0].Name, "Страница 1");
    EXPECT_EQ(book.Sheets[0].Cells.value("A3").Value, "A");
}

// A workbook the report may not go into keeps the dialog open with the
// target's message, and is left byte for byte; cancelling builds nothing.
TEST_F(ReportSheetModeTest, AWorkbookThatMayNotBeWrittenIntoIsRefused)
{
    const QString path = Path(QStringLiteral("book.xlsx"));
    const QByteArray foreign = ForeignWorkbook(QStringLiteral("Sheet1"));
    const QString shown = QDir::toNativeSeparators(path);
    struct Case {
        const char* What;
        QByteArray Bytes;
        const char* Lock;
        bool ReadOnly;
        QString Reason;
    };
    const Case cases[] = {
        {"no workbook", "just text", nullptr, false, QString("Файл \"%1\" не является книгой Excel (xlsx).").arg(shown)},
        {"open in Excel", foreign, "~$book.xlsx", false,
         QString("Книга Excel \"%1\" открыта в другой программе.\nЗакройте её и повторите выгрузку.").arg(shown)},
        {"read-only", foreign, nullptr, true,
         QString("Книга Excel \"%1\" доступна только для чтения: записать в неё нельзя.").arg(shown)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        if (c.Lock) {
            QFile lock(Path(QString::fromUtf8(c.Lock)));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        }
        if (c.ReadOnly)
            QFile::setPermissions(path, QFile::ReadOwner);
        boxes.clear();
        auto report = SalesReport();
        const auto answered = Answer(path, QStringLiteral("Страница 1"));
        const bool built = Build(*report);
        const TSeen& seen = *answered;
        EXPECT_FALSE(seen.Closes);
        EXPECT_TRUE(seen.NewAfter);
        EXPECT_EQ(seen.TargetFile, QString());
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].Text, QStringLiteral("Не удалось открыть файл:\n") + path + QStringLiteral("\n\n") + c.Reason);
        EXPECT_EQ(boxes[0].Caption, QCoreApplication::applicationName()) << "an error, under the program's title";
        EXPECT_FALSE(built);
        EXPECT_EQ(FileBytes(path), c.Bytes);
        if (c.Lock)
            QFile::remove(Path(QString::fromUtf8(c.Lock)));
    }
}

class DbfWindowTest : public TCsvTableFixture {
protected:
    QStringList Boxes;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        return IDOK;
    }};
    QString Saved = QDir::currentPath();
    DbfWindowTest() { QDir::setCurrent(dir.path()); }
    ~DbfWindowTest() override { QDir::setCurrent(Saved); }

    void Open(TfrmExp& w)
    {
        w.Export().SettingsFile = ConfigPath;
        w.PrepareExport(&Table);
        w.show();
        QCoreApplication::processEvents();
    }
};

TEST_F(DbfWindowTest, NewFileNamesAndTheRun)
{
    // A table form's colouring masks are there as in the program: not offered.
    AddColourMaskFields(Table.WorkingTblInfo());
    TfrmExp w;
    Open(w);
    EXPECT_EQ(w.windowTitle(), "Экспорт в DBF");
    EXPECT_EQ(w.deTable->text(), "T_CSV.dbf");
    EXPECT_TRUE(w.OkBtn->isEnabled());
    EXPECT_EQ(w.sbExportNew->currentMessage(), "Полей: 4   Отмечено: 4");
    EXPECT_EQ(w.SrcFieldsList->count(), 4);
    EXPECT_EQ(w.lCodePage->text(), "Кодировка файла: Кириллица DOS (CP866)");
    SaveScreenshot(&w, QStringLiteral("dbf-export-new"));

    // A wrong extension left: the last accepted name comes back.
    w.deTable->setText(QStringLiteral("x.txt"));
    w.deTableExit();
    EXPECT_EQ(w.deTable->text(), "T_CSV.dbf");
    EXPECT_TRUE(w.OkBtn->isEnabled());
    // Entered: told, nothing written.
    w.deTable->setText(QStringLiteral("x.txt"));
    w.deTableKeyEnter();
    EXPECT_EQ(Boxes, QStringList{"Расширение файла должно быть .DBF"});

    w.deTable->setText(QStringLiteral("OUT"));
    w.deTableKeyEnter();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(dir.filePath("OUT.dbf")));
}

// A text the file's code page cannot hold is told in the window, naming
// the field and the row; the window stays open, so no success is reported,
// and the file is not written.
TEST_F(DbfWindowTest, ATextTheCodePageCannotHoldIsToldNotWritten)
{
    Table.Close();
    Db.Exec("UPDATE T_CSV SET NAME = 'Болт «оцинкованный»' WHERE ID = 1");
    Db.Exec("UPDATE T_CSV SET NAME = 'Гайка ± 0,5' WHERE ID = 3");
    Table.Open();
    TfrmExp w;
    Open(w);
    w.deTable->setText(QStringLiteral("OEM"));
    w.deTableKeyEnter();
    EXPECT_EQ(Boxes, QStringList{"Ошибка заполнения поля 'NAME' ('Гайка ± 0,5' содержит знак '±', которого нет в "
                                 "кодировке CP866; запись 3, ID = 3)."});
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.OkBtn->isEnabled()) << "the user may change the rows and try again";
    EXPECT_FALSE(QFile::exists(dir.filePath("OEM.dbf")));

    Table.Close();
    Db.Exec("UPDATE T_CSV SET NAME = 'Гайка' WHERE ID = 3");
    Table.Open();
    Boxes.clear();
    w.OkBtn->click();
    EXPECT_EQ(Boxes, QStringList());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QByteArray written = FileBytes(dir.filePath("OEM.dbf"));
    EXPECT_TRUE(written.contains(ToCp866(u"Болт \"оцинкованный\""))) << written.toHex().toStdString();
    EXPECT_FALSE(DbfRecordBytes(written).contains('\x1A'));
}

// Each column is offered the DBF types that can hold all its values: a
// number or a date one; a date-time with a time of day in one of its rows a
// text column alone, first and chosen, which the run writes with the time.
TEST_F(DbfWindowTest, EachColumnIsOfferedTheTypesThatCanHoldIt)
{
    Table.Close();
    Db.Exec("ALTER TABLE T_CSV ADD D_POST TIMESTAMP");
    Db.Exec("UPDATE T_CSV SET D_POST = '2024-03-05 00:00:00' WHERE ID = 1");
    Db.Exec("UPDATE T_CSV SET D_POST = '2024-03-05 10:30:00' WHERE ID = 3");
    TTblField* post = Info.Fields.Add();
    post->Alias = post->FieldName = QStringLiteral("D_POST");
    post->FieldType = 2;
    post->Show = true;
    Table.SetTblInfo(&Info);
    Table.Open();
    TfrmExp w;
    Open(w);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));

    // The list walked by the keyboard.
    const auto offered = [&w] {
        QStringList texts;
        for (int i = 0; i < w.cbDbfType->count(); ++i)
            texts << w.cbDbfType->itemText(i);
        return texts;
    };
    w.lvExportFields->setFocus();
    QTest::keyClick(w.lvExportFields, Qt::Key_Home);
    ASSERT_EQ(w.lvExportFields->currentItem()->text(), "ID");
    EXPECT_EQ(offered(), QStringList{"Число (N)"});
    EXPECT_FALSE(w.cbDbfType->isEnabled()) << "one type: nothing to choose";
    QTest::keyClick(w.lvExportFields, Qt::Key_End);
    ASSERT_EQ(w.lvExportFields->currentItem()->text(), "D_POST");
    EXPECT_EQ(offered(), QStringList{"Строка (C)"}) << "no date column for a time of day";
    EXPECT_EQ(w.cbDbfType->currentText(), "Строка (C)");
    EXPECT_FALSE(w.cbDbfType->isEnabled());
    {
        // The choice is read whole, the widest of the types too.
        QComboBox whole;
        whole.addItem(QStringLiteral("Логическое (L)"));
        EXPECT_GE(w.cbDbfType->width(), whole.sizeHint().width());
    }
    QTest::keyClick(w.lvExportFields, Qt::Key_Up);
    EXPECT_EQ(offered(), QStringList{"Дата (D)"}) << "a date without a time";
    QTest::keyClick(w.lvExportFields, Qt::Key_End);
    SaveScreenshot(&w, QStringLiteral("dbf-export-offered-types"));

    // Return in the name runs it.
    w.deTable->setText(QStringLiteral("POST"));
    Boxes.clear();
    w.deTableKeyEnter();
    EXPECT_EQ(Boxes, QStringList());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QByteArray written = FileBytes(dir.filePath("POST.dbf"));
    ASSERT_GE(written.size(), 32 * 6);
    const QByteArray column = written.mid(32 * 5, 32);  // after ID, NAME, PRICE and D
    EXPECT_EQ(column.left(6), QByteArray("D_POST"));
    EXPECT_EQ(column[11], 'C');
    EXPECT_EQ(quint8(column[16]), 19);
    EXPECT_TRUE(DbfRecordBytes(written).contains("05.03.2024 10:30:00")) << DbfRecordBytes(written).toStdString();
    // Midnight is written with its time too: one format in the whole column.
    EXPECT_TRUE(DbfRecordBytes(written).contains("05.03.2024 00:00:00")) << DbfRecordBytes(written).toStdString();
}

TEST_F(DbfWindowTest, ExistingFileMappedByHand)
{
    {
        TDBFTable t;
        t.Folder = dir.path() + u'/';
        t.TableName = QStringLiteral("OLD.DBF");
        t.AddFieldDef(DbfColumn("ID", 'N', 10).constData());
        t.AddFieldDef(DbfColumn("NAME", 'C', 20).constData());
        t.AddFieldDef(DbfColumn("X", 'C', 5).constData());
        t.CreateTable();
        t.CloseTable();
    }
    TfrmExp w;
    Open(w);
    w.rbExisting->setChecked(true);
    EXPECT_FALSE(w.FieldsPage->isHidden());
    EXPECT_TRUE(w.lvExportFields->isHidden());
    w.feTable->setText(dir.filePath("OLD.DBF"));
    w.feTableExit();
    EXPECT_EQ(w.DstFieldsList->count(), 3);
    EXPECT_EQ(w.DstStatusBar->currentMessage(), "Полей: 3   Отмечено: 2");
    EXPECT_EQ(w.SrcStatusBar->currentMessage(), "Полей: 4   Отмечено: 2");
    EXPECT_TRUE(w.OkBtn->isEnabled());
    SaveScreenshot(&w, QStringLiteral("dbf-export-existing"));

    // Double click on the mapped source unmaps it; again maps it back.
    w.DstFieldsList->setCurrentRow(1);
    EXPECT_EQ(w.SrcFieldsList->currentRow(), 1);
    w.SelectSrcField();
    EXPECT_EQ(w.DstStatusBar->currentMessage(), "Полей: 3   Отмечено: 1");
    w.SelectSrcField();
    EXPECT_EQ(w.DstStatusBar->currentMessage(), "Полей: 3   Отмечено: 2");

    int asked = 0;
    w.Confirm = [&](const QString& question) {
        EXPECT_EQ(question, "Удалить данные из заполняемой таблицы?");
        ++asked;
        return true;
    };
    w.DbfOkBtnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

}  // namespace
