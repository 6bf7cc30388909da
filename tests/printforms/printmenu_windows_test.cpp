// The print menu of the real windows over an embedded Firebird: the
// table-form window's print command and an embedded table-form control show
// the menu's own dialog (pictures taken), and a print form asked for a form
// without visible rows is refused in the system's words.
#include "../Screenshots.h"
#include "../database/ConfigDBFixture.h"
#include "../tableforms/TfOpenFixture.h"

#include "commonwin/FAskChoice.h"
#include "commonwin/WindowPlacement.h"
#include "printforms/FTfReportForm.h"
#include "printforms/PrintMenuRun.h"
#include "queries/QueryForm.h"
#include "queries/QueryInfo.h"
#include "querieswin/QueryForm.h"
#include "tableformswin/TfCtl.h"
#include "tableformswin/TfWndForm.h"
#include "tableforms/TfWindowCommands.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TableTypeButtons.h"
#include "tableforms/TfButton.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <tuple>

namespace {

// Drives the print menu and the grid's print settings through live table-form and query windows,
// with the modal dialogs answered from code. The fixture's constructor opens a configuration on a
// test database of its own, then registers the windows, the menu and the grid report; the
// destructor releases them in reverse. A test prepares the answer before it makes the call that
// shows the dialog, because that call blocks until the dialog closes. The answer is either a zero
// timer that finds the active modal widget, or a function given to SetPrintMenuDialog that takes
// the dialog's place. What the answer recorded is checked once the call has returned.
class PrintMenuWindowsTest : public tfopen::TfOpenFixture {
protected:
    // Built before the constructor body uses its alias and destroyed after the destructor body has
    // cleared the configuration that names it.
    TFbTestDatabase CfgDb{QStringLiteral("CFGTEST")};
    TTestConfigServices Config;
    TProgramVersion version{QStringLiteral("10.86")};
    // Points at version and so has to be declared after it: members are destroyed in reverse
    // order, and the scope ends while the object still exists.
    TServiceScope<TProgramVersion> versionScope{&version};

    PrintMenuWindowsTest()
    {
        // The configuration is reached through a global accessor and can outlive a test, so
        // whatever an earlier one left is dropped before the tables are described.
        ConfigDB().Clear();
        CreateConfigTables(CfgDb);
        // The lambdas below take the alias by value, since they are stored in Config and may be
        // called after this local is gone.
        const QString db = CfgDb.Alias;
        Config.Tables[QStringLiteral("CFGDB_VAL")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_VAL"), QStringLiteral("X_VALUE"), db,
                                 {{"XAR_OBOZ", 1, 15}, {"COD_OPER", 1, 20}, {"DAT_BEG", 2, 0}, {"DAT_END", 2, 0},
                                  {"XVALUE", 1, 250}, {"FIO_OPER", 1, 25}});
        };
        Config.Tables[QStringLiteral("CFGDB_DSC")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_DSC"), QStringLiteral("X_DESCR"), db,
                                 {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1},
                                  {"XAR_ALIAS", 1, 30}, {"ADM_ONLY", 0, 10}},
                                 QStringLiteral("XAR_OBOZ"));
        };
        Config.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
            return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                                 {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
        };
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which does not
        // compile in a constructor.
        EXPECT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
        RegisterTfWindows();
        RegisterPrintMenu();
        RegisterGridReport();
    }
    ~PrintMenuWindowsTest() override
    {
        // Tests set lambdas that refer to their own locals; an empty function takes their place
        // before a later test can reach them.
        SetPrintMenuDialog({});
        ReleaseGridReport();
        ReleasePrintMenu();
        ReleaseTfWindows();
        ConfigDB().Clear();
    }

    // The menu's dialog when it shows: its picture taken, then cancelled.
    void PictureOfTheDialog(const QString& name, const QString& caption, bool& seen)
    {
        // The timer fires when an event loop next runs, which is the dialog's own, so this has to
        // be queued before the call that opens the dialog. The copies in [=] are needed because
        // name and caption may refer to temporaries of the caller's statement. seen stays a
        // reference and must outlive the dialog.
        QTimer::singleShot(0, [=, &seen] {
            auto* dialog = qobject_cast<TFAskPrintChoice*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves the lambda alone, not the test; seen then stays false, and
            // the caller's check reports it too.
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), caption);
            SaveScreenshot(dialog, name);
            // Ends the modal loop; without it the call under test would wait for a user.
            dialog->reject();
        });
    }
};

// Starts from RunCommand instead of ShowPrintMenu, so the way from the window's command to the
// menu is covered as well.
TEST_F(PrintMenuWindowsTest, TheWindowsPrintCommandShowsTheMenu)
{
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) { info.PrintForms = QStringLiteral("НАКЛАДНАЯ"); });
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any));
    auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_TRUE(window);
    // With this attribute Qt deletes the widget when it is closed. Cleared, the window stays with
    // the test, which deletes it at the end.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    bool seen = false;
    PictureOfTheDialog(QStringLiteral("print-menu-window"), window->windowTitle(), seen);
    window->RunCommand(TfCmd::Report);
    EXPECT_TRUE(seen);
    delete window;
}

// The control sits in a plain QWidget, so the caption expected on the dialog is the title of that
// holder and not a form's.
TEST_F(PrintMenuWindowsTest, AnEmbeddedControlShowsTheMenuUnderItsWindowsCaption)
{
    Form("F1", "GOODS");
    QWidget holder;
    holder.setWindowTitle(QStringLiteral("Окно с таблицей"));
    holder.resize(520, 260);
    // Owned by holder through the parent link, so the test doesn't delete it.
    auto* ctl = new TTfCtl(&holder);
    ctl->Catalogue = &Man;
    ctl->setGeometry(10, 10, 500, 240);
    ctl->SetTfAlias(QStringLiteral("F1"));
    holder.show();
    // The 30000 ms are a limit, not a delay: the wait ends as soon as the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, 30000));
    bool seen = false;
    PictureOfTheDialog(QStringLiteral("print-menu-control"), QStringLiteral("Окно с таблицей"), seen);
    EXPECT_EQ(ShowPrintMenu(ctl, 1, QStringLiteral("Стандартный отчет по табличной форме;Реестр=R*"), true), -1);
    EXPECT_TRUE(seen);
}

// A print form for a form whose rows are all filtered away.
TEST_F(PrintMenuWindowsTest, NoVisibleRowsRefusesThePrintForm)
{
    // The table itself is emptied before the form opens, so the form has no row to print from the
    // start.
    Db.Exec("DELETE FROM EVENTS");
    const TTfItemPtr item = Form("EV", "EVENTS", [](TTfInfo& info) { info.PrintForms = QStringLiteral("АКТ"); });
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any));
    auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList entries;
    // Answers in place of the dialog: index 0 picks the first entry offered, which is checked
    // below to be the print form by template.
    SetPrintMenuDialog([&](const TPrintMenuAsk& ask, TPrintOutput& output) {
        entries = ask.Alternatives;
        output = TPrintOutput::Printer;
        return 0;  // the row's print form
    });
    // Cleared so that the size of 1 below counts just what ShowPrintMenu reports.
    boxes.clear();
    // A choice that was made and then refused returns -1, the same value as a cancelled menu; the
    // message box tells the two apart.
    EXPECT_EQ(ShowPrintMenu(window, -1, QStringLiteral("Стандартный отчет по табличной форме"), true), -1);
    EXPECT_EQ(entries.value(0), QStringLiteral("Печатную форму документа по шаблону"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(
        QStringLiteral("В табличной форме нет ни одной видимой строки.\nПечатную форму для строки сформировать нельзя")))
        << boxes[0].toStdString();
    delete window;
}

// A table whose type prints its own documents: the menu offers the type's
// caption even without print forms, and the type's function prints the row
// instead of the document print; without the type-print permission the
// document print runs as for any table.
TEST_F(PrintMenuWindowsTest, ATableTypesPrintFunctionReplacesTheDocumentPrint)
{
    const QString types = Dir.filePath(QStringLiteral("TBLTYPES.DAT"));
    {
        // The file is written and closed in a block of its own, before the type catalogue is given
        // the same path.
        TConfigBase base;
        ASSERT_TRUE(base.Create(types, 512));
        base.SetVersion(86, QStringLiteral("TT"));
        const int part = base.OpenPart(-1, QStringLiteral("TblTypes"), true);
        TTTypeInfo type;
        type.Name = QStringLiteral("НАКЛ");
        type.Write(base, part);
        base.ClosePart(part);
        base.Close();
    }
    // The type catalogue is global. It is dropped here so that types loaded earlier don't stay,
    // and again at the end, because the hook set below refers to this test's printed.
    FreeGlobalTTypeMan();
    GlobalTTypeMan().AddDatFile(types, 50);
    struct : ITableTypeButtons {
        void ReadTypeButtons(const QString&, TTfToolBar& buttons) override { buttons.Clear(); }
    } noButtons;
    TServiceScope<ITableTypeButtons> buttonsScope{&noButtons};
    std::vector<int> printed;
    // The type is spelled in lower case here, in capitals in the file and with one capital in the
    // table description; the test passes only if all three meet regardless of case.
    GlobalTTypeMan().SetPrintHooks(QStringLiteral("накл"),
                                   {QStringLiteral("Накладную по строке"),
                                    [&](TTfInfo&, TDataSet* data, int rowScope) {
                                        EXPECT_TRUE(data);
                                        printed.push_back(rowScope);
                                    },
                                    {}});
    TTblInfo goods;
    // The existing description is taken as it is, given the type and put back before the form
    // opens, so the form is opened on a typed table.
    ASSERT_TRUE(GlobalTblMan().FillTblInfo(QStringLiteral("GOODS"), goods, 0));
    goods.TableType = QStringLiteral("Накл");
    AddTable(goods);
    const TTfItemPtr item = Form("GT", "GOODS");
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join(u'\n').toStdString();
    auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QStringList entries;
    SetPrintMenuDialog([&](const TPrintMenuAsk& ask, TPrintOutput& output) {
        entries = ask.Alternatives;
        output = TPrintOutput::Printer;
        return 0;
    });
    EXPECT_EQ(ShowPrintMenu(window, -1, QStringLiteral("Стандартный отчет по табличной форме"), true), 1);
    EXPECT_EQ(entries.value(0), QStringLiteral("Накладную по строке"));
    // The braces make one element of value 1: the type's function ran once, with a row scope of 1.
    EXPECT_EQ(printed, std::vector<int>{1});

    // Not allowed to replace it: the document print is asked for, not the type.
    boxes.clear();
    // Same call with the last argument false. printed must keep its single entry, which shows that
    // the type's function was not called again.
    ShowPrintMenu(window, -1, QStringLiteral("Стандартный отчет по табличной форме"), false);
    EXPECT_EQ(printed, std::vector<int>{1});
    delete window;
    FreeGlobalTTypeMan();
}

// The query window's print command without templates opens the grid's
// print settings for the query's columns, kept under "QFORMS"; the window is
// wide enough for its whole title.
TEST_F(PrintMenuWindowsTest, TheQueryWindowsPrintCommandOpensItsPrintSettings)
{
    auto info = std::make_shared<TQueryInfo>();
    // The alias becomes the middle part of the storage path checked below, QFORMS\GQ\PRINT_SETUP.
    info->Alias = QStringLiteral("GQ");
    info->Caption = QStringLiteral("Замечания по индексам TALVEK");
    info->DbAlias = Db.Alias;
    info->SQL = QStringLiteral("SELECT ID, NAME FROM GOODS");
    // Each pass adds a field and the column showing it, tied together by FieldName; two passes
    // give the count of 2 expected in the settings.
    for (auto [name, caption, type] : {std::tuple{"ID", "Код", 4}, {"NAME", "Наименование", 1}}) {
        TFieldDesc* f = info->Fields.Add();
        f->Name = QString::fromUtf8(name);
        f->Description = QString::fromUtf8(caption);
        f->Type = int8_t(type);
        TTfColumn* c = info->Columns.Add();
        c->FieldName = f->Name;
        c->Caption = f->Description;
    }
    TQueryForm window(info);
    window.Create();
    window.resize(600, 300);
    window.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* settings = qobject_cast<TTfReportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(settings, nullptr);
        seen = true;
        EXPECT_EQ(settings->windowTitle(), QStringLiteral("Распечатка формы:  ") + window.windowTitle());
        // The title sets the least width, but the screen caps it: a title needing 900 pixels on a
        // screen 800 wide asks for 800.
        EXPECT_GE(settings->width(), std::min(TitleBarWidth(settings), settings->screen()->availableGeometry().width()));
        EXPECT_EQ(settings->Setup().StorePath(), "QFORMS\\GQ\\PRINT_SETUP");
        EXPECT_EQ(settings->ColumnList->count(), 2);
        EXPECT_EQ(settings->SelCountLabel->text(), "2");
        SaveScreenshot(settings, QStringLiteral("query-print-settings"));
        SaveScreenScreenshot(QStringLiteral("query-print-settings-screen"));
        settings->reject();
    });
    window.RunCommand(QfCmd::Print);
    EXPECT_TRUE(seen);
}

}  // namespace
