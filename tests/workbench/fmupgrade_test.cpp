// The workbench window over the test master's loaded trees: panes, commands,
// keys, swapping sides; a picture is left for a look when asked for.
#include "WorkbenchTestSupport.h"
#include "Screenshots.h"
#include "UserKeys.h"
#include "WorkbenchTestMaster.h"

#include "commonwin/CommandActions.h"
#include "HelpTopicsSeen.h"
#include "commonwin/ModalRun.h"
#include "common/Version.h"
#include "platform/Registry.h"
#include "workbench/UpgradeTreeView.h"
#include "workbench/fmUpgrade.h"

#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QScreen>
#include <QSplitter>

namespace {

class FmUpgradeTest : public AppTest {
protected:
    TProgramVersion version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> versionScope{&version};

    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->MasterProt = true;
        kind.emplace(Rep, &master);
        const QString code = MasterTypeCode(Rep);
        WriteFixtureDat(Path("new.dat"), code, 0,
                        {"AAA|Шапка|текст новый", "BBB|Шапка Б|одинаковый", "CCC|Шапка В|только в новой"});
        WriteFixtureDat(Path("cur.dat"), code, 0, {"AAA|Шапка|текст старый", "BBB|Шапка Б|одинаковый", "DDD|Г|своя"});
    }
    void TearDown() override
    {
        kind.reset();
        AppTest::TearDown();
    }
    TTestMaster master;
    std::optional<TTestKind> kind;
};

TEST_F(FmUpgradeTest, WindowShowsTheLoadedTreesAndFollowsTheSelection)
{
    TTestMasterRun run{nullptr, nullptr, &master};
    auto window = std::make_unique<TfmUpgrade>(nullptr, Rep);
    {
        TModalPresenterScope modal([](QDialog& d) {
            d.accept();
            return d.result();
        });
        ASSERT_TRUE(run(window->Bench(), Path("new.dat"), Path("cur.dat")));
    }
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Обновление - Мастер отчетов"));
    // At its design size, centred across the screen with its caption in sight.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->size(), QSize(647, 622));
    EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 2);
    EXPECT_GE(window->y(), area.top());
    if (area.height() >= window->height())
        EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 2);
    EXPECT_EQ(window->edNewPath->text(), Path("new.dat"));
    EXPECT_EQ(window->tvNew->model()->rowCount(), 3);
    EXPECT_EQ(window->tvCur->model()->rowCount(), 3);
    EXPECT_FALSE(window->buMove->isVisible());
    EXPECT_TRUE(window->buProtocol->isEnabled()) << "protocol switch on";

    // Selecting an object shows its pair and moves the other tree along.
    TUpgradeTree& nt = window->Bench().NewTree();
    window->tvNew->setFocus();
    window->tvNew->setCurrentIndex(window->tvNew->Model()->IndexOf(nt.Root(0)));
    EXPECT_EQ(nt.Selected(), nt.Root(0));
    EXPECT_EQ(window->Bench().CurTree().Selected(), window->Bench().CurTree().Root(0));

    // Shift+Down goes to the next marked object.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(window->tvNew, &press);
    EXPECT_EQ(nt.Selected()->Text(), "CCC");
    // Expanding a node expands its counterpart.
    window->tvNew->expand(window->tvNew->Model()->IndexOf(nt.Root(0)));
    EXPECT_TRUE(window->Bench().CurTree().Root(0)->Expanded());

    // Swapping sides leaves the shown trees where they are.
    window->Bench().SwapSides();
    window->Refresh();
    EXPECT_EQ(&window->tvNew->Tree(), &window->Bench().NewTree());
    window->Bench().SwapSides();

    // A configuration's long path and its priority at the design size: the
    // end stays in sight, the whole text is at hand.
    const QString configured = QStringLiteral("/home/ivanov/talvek/release-10.86/CFG/Main.cfg  Текущий приоритет: 50");
    window->Bench().CurPathShown = configured;
    window->Refresh();
    EXPECT_EQ(window->edCurPath->text(), configured);
    EXPECT_EQ(window->edCurPath->toolTip(), configured);
    if (!ScreenshotFolder().isEmpty()) {
        SaveScreenshot(window.get(), "fmupgrade-design-size");
        window->resize(900, 650);
        SaveScreenshot(window.get(), "fmupgrade");
    }
    window->Bench().ChangeList().Clear();
    UpgradeSettings()->MasterProt = false;
    window->close();
    window.reset();
    EXPECT_TRUE(master.Calls.contains("DeleteObj")) << "the kind releases its objects with the window";
}

// The window keeps its place and its tree parts' height from one run of the
// master to the next, through the settings store alone; a kept place the
// screen cannot hold opens on the screen.
TEST_F(FmUpgradeTest, PlacementAndTreeHeightsAreKeptBetweenRuns)
{
    // One run: the window loaded, shown, left by the user as asked, closed;
    // what it showed on opening comes back.
    const auto run = [this](const std::function<void(TfmUpgrade&)>& user) {
        TTestMasterRun masterRun{nullptr, nullptr, &master};
        auto window = std::make_unique<TfmUpgrade>(nullptr, Rep);
        {
            TModalPresenterScope modal([](QDialog& d) {
                d.accept();
                return d.result();
            });
            if (!masterRun(window->Bench(), Path("new.dat"), Path("cur.dat")))
                return QString("not loaded");
        }
        window->show();
        QCoreApplication::processEvents();
        const QRect g = window->geometry();
        const QString seen = QStringLiteral("%1,%2,%3,%4 %5 %6")
                                 .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                 .arg(window->RxSplitter1->sizes().value(0))
                                 .arg(window->RxSplitter2->sizes().value(0));
        user(*window);
        window->Bench().ChangeList().Clear();
        window->close();
        return seen;
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(area.left() + 50, area.top() + 20, std::min(720, area.width() - 60),
                     std::min(560, area.height() - 30));
    const QString designed = run([&](TfmUpgrade& w) {
        w.setGeometry(left);
        QCoreApplication::processEvents();
        const int total = w.RxSplitter1->sizes().value(0) + w.RxSplitter1->sizes().value(1);
        w.RxSplitter1->setSizes({119, total - 119});
        w.RxSplitter1PosChanged();
    });
    EXPECT_TRUE(designed.contains(QStringLiteral(",647,622 "))) << "nothing kept yet: the design size "
                                                                   << designed.toStdString();
    EXPECT_EQ(run([](TfmUpgrade&) {}), QStringLiteral("%1,%2,%3,%4 119 119")
                                           .arg(left.x()).arg(left.y()).arg(left.width()).arg(left.height()));

    // Closed maximised: the next run opens maximised, its normal place kept.
    run([](TfmUpgrade& w) {
        w.showMaximized();
        QCoreApplication::processEvents();
    });
    QRect normal;
    bool maximised = false;
    run([&](TfmUpgrade& w) {
        maximised = w.isMaximized();
        normal = w.normalGeometry();
        w.showNormal();
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(maximised);
    EXPECT_EQ(normal, left);
    EXPECT_TRUE(run([](TfmUpgrade&) {}).startsWith(QStringLiteral("%1,%2,%3,%4 ")
                                                      .arg(left.x()).arg(left.y()).arg(left.width()).arg(left.height())));

    // Kept by a larger screen, off this one: the window opens on it.
    RegWriteString(QStringLiteral("Software\\Talvek\\SQL\\Settings"), QStringLiteral("fmUpgrade"),
                   QStringLiteral("%1,%2,%3,%4")
                       .arg(area.right() + 500).arg(area.bottom() + 400)
                       .arg(area.width() + 300).arg(area.height() + 200));
    const QString away = run([](TfmUpgrade&) {});
    const QStringList numbers = away.section(' ', 0, 0).split(',');
    ASSERT_EQ(numbers.size(), 4) << away.toStdString();
    const QRect shown(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    EXPECT_TRUE(area.contains(shown)) << away.toStdString();
}

// A popup command acts on the node under the popup: a right click selects it,
// and what would act on the other tree's selection is disabled there.
TEST_F(FmUpgradeTest, PopupCommandsActOnTheNodeUnderThePopup)
{
    TTestMasterRun run{nullptr, nullptr, &master};
    auto window = std::make_unique<TfmUpgrade>(nullptr, Rep);
    {
        TModalPresenterScope modal([](QDialog& d) {
            d.accept();
            return d.result();
        });
        ASSERT_TRUE(run(window->Bench(), Path("new.dat"), Path("cur.dat")));
    }
    window->show();
    QCoreApplication::processEvents();
    TWorkbench& wb = window->Bench();
    // "CCC" only in the new version, "DDD" only in the installed one, "AAA" differs.
    const struct {
        bool overNew;
        const char* object;
        bool add, replace, addReplace;
    } cases[] = {
        {true, "CCC", true, false, true},
        {true, "AAA", false, true, true},
        {false, "AAA", false, false, false},
        {false, "DDD", false, false, false},
    };
    for (const auto& c : cases) {
        // The other tree's selection points elsewhere before the click.
        wb.NewTree().Select(wb.NewTree().Root(1));
        TUpgradeTreeView* view = c.overNew ? window->tvNew : window->tvCur;
        TUpgradeTree& tree = c.overNew ? wb.NewTree() : wb.CurTree();
        TUpgradeNode* target = nullptr;
        for (int i = 0; i < tree.RootCount(); ++i)
            if (tree.Root(i)->Text() == c.object)
                target = tree.Root(i);
        ASSERT_NE(target, nullptr) << c.object;
        const QPoint at = view->visualRect(view->Model()->IndexOf(target)).center();
        window->PreparePopup(view, at);
        EXPECT_EQ(tree.Selected(), target) << c.object;
        const std::string where = std::string(c.overNew ? "new " : "installed ") + c.object;
        EXPECT_EQ(window->miAdd->isEnabled(), c.add) << where;
        EXPECT_EQ(window->miReplace->isEnabled(), c.replace) << where;
        // Deleting follows its button over the installed tree only.
        EXPECT_EQ(window->miDelete->isEnabled(), !c.overNew && window->buDelete->isEnabled()) << where;
        EXPECT_EQ(window->miAddReplace->isEnabled(), c.addReplace) << where;
        if (!c.overNew) {
            EXPECT_FALSE(window->miMerge->isEnabled()) << where;
            EXPECT_FALSE(window->miRaise->isEnabled()) << where;
        }
        window->Refresh();
    }
    window->close();
}

// Each button and its pop-up item are one registered command, found by its
// id: the workbench states it once and both follow; the keys are the
// commands' own.
TEST_F(FmUpgradeTest, ButtonsAndItemsAreTheRegisteredCommands)
{
    auto window = std::make_unique<TfmUpgrade>(nullptr, Rep);
    window->show();
    QCoreApplication::processEvents();
    const struct {
        QString id;
        QPushButton* button;
        QAction* item;
        const char* key;
    } cases[] = {
        {WbCmd::Add, window->buAdd, window->miAdd, "Ctrl+A"},
        {WbCmd::Replace, window->buReplace, window->miReplace, "Ctrl+R"},
        {WbCmd::Merge, window->buMerge, window->miMerge, "Ctrl+M"},
        {WbCmd::Raise, window->buRaise, window->miRaise, "Ctrl+S"},
        {WbCmd::Delete, window->buDelete, window->miDelete, "Ctrl+D"},
        {WbCmd::AddReplace, nullptr, window->miAddReplace, "Ctrl+W"},
        {WbCmd::Journal, nullptr, window->miJournal, "Ctrl+J"},
        {WbCmd::External, window->buExternal, nullptr, ""},
        {WbCmd::Move, window->buMove, nullptr, ""},
        {WbCmd::Protocol, window->buProtocol, nullptr, ""},
        {WbCmd::DiffAll, window->buProtDiffAll, nullptr, ""},
        {WbCmd::DiffObject, window->buProtDiffObj, nullptr, ""},
        {WbCmd::HideIdentical, window->buHideIdentical, nullptr, ""},
        {WbCmd::Exit, window->buExit, nullptr, ""},
        {WbCmd::Help, window->buHelp, nullptr, "F1"},
    };
    TCommandContext& commands = window->Bench().Commands;
    for (const auto& c : cases) {
        const std::string id = c.id.toStdString();
        QAction* action = CommandAction(c.id);
        ASSERT_TRUE(action) << id;
        if (c.item) {
            EXPECT_EQ(c.item, action) << id;
            EXPECT_TRUE(window->pmTree->actions().contains(action)) << id;
            EXPECT_TRUE(window->actions().contains(action)) << id << ": its key works in the window";
        }
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.key))) << id;
        commands.SetVisible(c.id, true);
        for (const bool enabled : {false, true, false}) {
            commands.SetEnabled(c.id, enabled);
            EXPECT_EQ(action->isEnabled(), enabled) << id;
            if (c.button)
                EXPECT_EQ(c.button->isEnabled(), enabled) << id;
        }
    }
    // A click on a disabled command's button runs nothing; enabled, it runs
    // the workbench's command ("Выход" closes the window).
    EXPECT_TRUE(window->isVisible());
    window->buExit->click();
    EXPECT_TRUE(window->isVisible());
    commands.SetEnabled(WbCmd::Exit, true);
    window->buExit->click();
    EXPECT_FALSE(window->isVisible());
    // The window's handlers go with it; the command stays registered.
    window.reset();
    EXPECT_TRUE(CommandAction(WbCmd::Exit));
    EXPECT_FALSE(ProgramCommands().Run(WbCmd::Exit));
}

// F1 from the trees opens the help topic that "Справка" opens.
TEST_F(FmUpgradeTest, UnderAWindowManagerF1OpensTheTopicOfTheHelpButton)
{
    THelpTopicsSeen help;
    const QStringList& topics = help.Topics;
    auto window = std::make_unique<TfmUpgrade>(nullptr, Rep);
    window->Bench().Commands.SetEnabled(WbCmd::Help, true);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(WaitUntilSettled(window.get()));
    window->tvNew->setFocus();
    ASSERT_TRUE(TurnUntil([&] { return QApplication::focusWidget() == window->tvNew; }));
    PressUserKey(Qt::Key_F1);
    ASSERT_TRUE(TurnUntil([&] { return !topics.isEmpty(); })) << "F1 opens the help";
    window->buHelp->click();
    ASSERT_EQ(topics.size(), 2);
    EXPECT_EQ(topics[0], topics[1]);
    EXPECT_EQ(topics[0], QStringLiteral("module.chm:9"));
    window->close();
}

}  // namespace
