// The paths window offscreen over INI path stores: what it shows, a cell
// edit and a store switch reaching the stores, and closing from the logon.
#include "Screenshots.h"
#include "../database/ConfigDBFixture.h"
#include "../database/DatPathTestUtil.h"

#include "admin/MainMenu.h"
#include "admin/MenuAdmin.h"
#include "database/DatPathsEditor.h"
#include "database/Logon.h"
#include "databasewin/PathsWindow.h"
#include "reports/FRWrapper.h"

#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Runs the paths window over two INI stores that Main.cfg lists, which SetUp writes afresh with
// the DAT files they name before each test. Two tests build a TDatPathsEditor and a TfrmPath over
// it and drive the widgets directly; the third goes through EditDatFilePaths, so that the
// registered lender opens the window. Message boxes are answered by presenter scopes, and each
// scope has to live as long as its box can appear.
class PathsWindowTest : public DatPathFixture {
protected:
    void SetUp() override
    {
        DatPathFixture::SetUp();
        Operator.Administrator = true;
        // The order DB1, DB2 is the order of the window's file list: Sys.ini is expected in row 0,
        // and row 1 must bring up QUERIES.DAT from User.ini.
        WriteText("c/Main.cfg", "[DATPATH]\r\nDB1=Sys.ini\r\nDB2=User.ini\r\n");
        WriteText("c/Sys.ini", "[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\nBP.DAT=Мастер процедур\r\n"
                               "[PATH]\r\nTBLMAN.DAT=..\\SYSDAT\\TBLMAN.DAT\r\nBP.DAT=..\\SYSDAT\\BP.DAT\r\n");
        WriteText("c/User.ini", "[NAME]\r\nQUERIES.DAT=Мастер запросов\r\n[PATH]\r\nQUERIES.DAT=..\\USER\\Q.DAT\r\n");
        MakeDat("sysdat/tblman.dat", "TB", 40);
        MakeDat("sysdat/bp.dat", "BP", 40);
        MakeDat("user/q.dat", "QR", 60);
        MakePriorityFile("prog/PRIORITY.DAT", -1, -1, -1);
        SetDatFolder(Path("c/"));
        // The file was written as Main.cfg. With the other case here, a case-sensitive file system
        // finds the stores only if the lookup ignores case.
        DatPathLogon().CfgFile = QStringLiteral("MAIN.CFG");
    }
    TTestConfigServices Operator;
};

// The main window and the report engine's bridge, noting what ending the
// program does to them.
class TEndingView : public IMainMenuView {
public:
    explicit TEndingView(QStringList& steps) : m_steps(steps) {}
    bool HasMainMenu() const override { return true; }
    int ToolButtonCount(int) const override { return 0; }
    void ShowMainMenu(const TMainMenuModel&) override {}
    int ChildWindowCount() const override { return 0; }
    void ArrangeChildWindows(TChildArrangement) override {}
    void CloseAllChildWindows() override { m_steps << "children closed"; }
    void CloseMainWindow() override {}

private:
    // Refers to the test's own list, shared with TEndingBridge so that both write into one ordered
    // record. The list must outlive both, as the bridge still appends from its destructor.
    QStringList& m_steps;
};

class TEndingBridge : public TFRWrapper {
public:
    explicit TEndingBridge(QStringList& steps) : m_steps(steps) {}
    ~TEndingBridge() override { m_steps << "report engine released"; }

private:
    QStringList& m_steps;
};

}  // namespace

TEST_F(PathsWindowTest, ShowsStoresEditsACellAndWritesOnSwitching)
{
    TDatPathsEditor editor(*GetDatFilePaths());
    editor.Fill(false, false);
    TfrmPath window(editor);
    window.show();
    EXPECT_EQ(window.lbFiles->count(), 2);
    EXPECT_EQ(window.lbFiles->item(0)->text(), "Sys.ini");
    EXPECT_EQ(window.GroupBox1->title(), " Файл настройки ");
    EXPECT_EQ(window.GroupBox2->title(), " Пути к DAT-файлам ");
    EXPECT_EQ(window.SG->horizontalHeaderItem(2)->text(), "Местонахождение dat-файла");
    EXPECT_EQ(window.SG->columnWidth(2), 311);
    ASSERT_EQ(window.SG->rowCount(), 3);
    EXPECT_EQ(window.SG->item(0, 1)->text(), "TBLMAN.DAT");
    EXPECT_FALSE(window.SG->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(window.btnConvert->isVisibleTo(&window));
    EXPECT_FALSE(window.btnUpRow->isEnabled());
    EXPECT_TRUE(window.btnDownRow->isEnabled());
    EXPECT_TRUE(window.windowTitle().endsWith("c/Sys.ini]")) << window.windowTitle().toStdString();
    SaveScreenshot(&window, "paths_window");

    // Setting an item's text emits the table's change signal just as typing does, so the edit
    // reaches the editor without keyboard input. Column 0 holds the value from [NAME].
    window.SG->item(0, 0)->setText("Таблицы");
    EXPECT_TRUE(editor.Modified);
    // setCurrentRow emits no click, so the click handler is called by hand. Leaving Sys.ini this
    // way is what writes the edited name to it; nothing is saved explicitly.
    window.lbFiles->setCurrentRow(1);
    window.ClickFileName();
    EXPECT_EQ(window.SG->item(0, 1)->text(), "QUERIES.DAT");
    EXPECT_TRUE(ReadText("c/Sys.ini").contains("TBLMAN.DAT=Таблицы"));
    EXPECT_TRUE(window.btnUpRow->isEnabled());
}

TEST_F(PathsWindowTest, ClosingFromTheLogonEndsTheProgramOrStays)
{
    TDatPathsEditor editor(*GetDatFilePaths());
    editor.Fill(true, false);
    TfrmPath window(editor);
    window.show();
    {
        // The inner block ends this presenter before the one answering OK is installed.
        TMessageBoxPresenterScope cancel{[](const TMessageBoxRequest&) { return IDCANCEL; }};
        window.reject();
        EXPECT_TRUE(window.isVisible());
    }
    TMessageBoxPresenterScope ok{[](const TMessageBoxRequest&) { return IDOK; }};
    window.BitBtn1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.EndProgram);
}

TEST_F(PathsWindowTest, TheLogonReachesTheWindowThroughItsLender)
{
    RegisterPathsWindow();
    QStringList steps;
    TEndingView view(steps);
    // The global keeps a plain pointer and view lives on the stack, so the former value is put
    // back before the test ends.
    IMainMenuView* keptView = GlobalMenuAdmin().MainForm;
    GlobalMenuAdmin().MainForm = &view;
    InstallFRWrapper(std::make_unique<TEndingBridge>(steps));
    int quits = 0;
    TTerminateActionScope quit([&] {
        ++quits;
        steps << "quit";
    });
    QStringList boxes;
    TMessageBoxPresenterScope ok{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    // EditDatFilePaths returns only after the window has closed, so the click has to come from a
    // timer started beforehand. It fires every 10 ms until a visible TfrmPath turns up; hidden
    // ones are passed over.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TfrmPath*>(w); window && window->isVisible())
                window->BitBtn1->click();
    });
    closer.start(10);
    EditDatFilePaths(true, false, true);
    ReleasePathsWindow();
    GlobalMenuAdmin().MainForm = keptView;
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(steps, QStringList({"children closed", "report engine released", "quit"}));
    EXPECT_EQ(boxes, QStringList({"Вы не изменили настройку путей к DAT-файлам.\nНа этом сеанс работы программы будет "
                                  "завершен"}));
}
