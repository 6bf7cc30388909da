// The wait box over the windows while their server does not answer
// (SIGSTOP), met as the user meets it: the table form's post (Down) and
// refresh (Ctrl+R) and the tree window's move to another group, ended by Esc
// or a click on «Прервать» at the box, or left to the program's limit. The
// box comes up whole on the screen in front of the waiting window, the
// windows paint meanwhile, the box comes up once, leaves nothing drawn, and
// the form keeps what the user typed; once the server goes on, the window
// works again. Each case runs in a child of its own
// on a server of the test's own, with a bound on the child's time; under a
// window manager (the "/wm" entry) the keys and the click go through the X
// server.
#include "../ConfigParamsDouble.h"
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../tableforms/FbServerFixture.h"
#include "../tableforms/TfOpenFixture.h"
#include "CellTyping.h"

#include "commonwin/CommonWindows.h"
#include "commonwin/FrmWait.h"
#include "commonwin/ServerWaitBox.h"
#include "controls/DBTreeView.h"
#include "databasewin/DatabaseWindows.h"
#include "databasewin/FrmEServ.h"
#include "platform/db/ServerLane.h"
#include "tableforms/GroupTree.h"
#include "tableformswin/GroupTreePane.h"
#include "tableformswin/TfTreeForm.h"
#include "tableformswin/TfWndForm.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace stallwin {

constexpr char kCaseVariable[] = "TALVEK_STALLWIN_CASE";
const QString kChildCase = QStringLiteral("FbStalledWindowsChild_.DISABLED_Runs");

class FbStalledWindows_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fbserver::SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    void RunChild(const char* scenario) { fbown::RunChild(Own, kChildCase, kCaseVariable, QString::fromLatin1(scenario)); }
    fbserver::TOwnServer Own;
};

TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsPostEndsByEsc) { RunChild("post-esc"); }
TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsPostEndsByTheBoxsButton) { RunChild("post-button"); }
TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsPostEndsAtTheLimit) { RunChild("post-limit"); }
TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsRefreshEndsByEsc) { RunChild("refresh-esc"); }
TEST_F(FbStalledWindows_, UnderAWindowManagerTheTreeWindowsReadEndsByEsc) { RunChild("tree-esc"); }

// Counts what the widget paints.
class TPaints : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// Pixels of the screen, in the rectangle, that differ from what the window
// paints there itself.
int Leftovers(QWidget* window, const QRect& global)
{
    QGuiApplication::sync();
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QImage own = window->grab().toImage();
    const QRect local = QRect(window->mapFromGlobal(global.topLeft()), global.size()) & window->rect();
    int differ = 0;
    for (int y = local.top(); y <= local.bottom(); ++y)
        for (int x = local.left(); x <= local.right(); ++x) {
            const QPoint at = window->mapToGlobal(QPoint(x, y));
            if (screen.pixel(at) != own.pixel(x, y))
                ++differ;
        }
    return differ;
}

class FbStalledWindowsChild_ : public tfopen::TfOpenFixture {
protected:
    FbStalledWindowsChild_() : TfOpenFixture(fbown::HandedOnPlace(kCaseVariable)) {}
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by FbStalledWindows_ in a child of its own";
        Pid = fbown::HandedOnPid();
    }
    [[noreturn]] void End() { fbown::EndChild(HasFailure()); }
    void Pause() const { ASSERT_EQ(::kill(Pid, SIGSTOP), 0); }

    // The form's window, shown and active as the user has it.
    TTfWndForm* OpenWindow(const TTfItemPtr& item)
    {
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        auto* w = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        if (!w)
            return nullptr;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 520);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(WaitUntilSettled(w));
        return w;
    }

    QString Scenario;
    pid_t Pid = 0;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
};

TEST_F(FbStalledWindowsChild_, DISABLED_Runs)
{
    TCommonWindowsScope windows;
    TDatabaseWindowsScope databaseWindows;
    RegisterServerWaitBox();
    RegisterTfWindows();
    const bool tree = Scenario.startsWith(u"tree");
    if (tree)
        AddItems();
    const TTfItemPtr item = tree ? Form("IT", "ITEMS", [](TTfInfo& info) { OwnGroupsTree(info, "CODE"); })
                                 : Form("F1", "GOODS");
    TTfWndForm* w = OpenWindow(item);
    ASSERT_NE(w, nullptr);
    TXTable* d = w->DataSet();
    // Only the user can end the call, except where it is left to the limit.
    const bool byLimit = Scenario == u"post-limit";
    ServerLane::TLimitsScope limits(ServerLane::ShowDelayMs(), byLimit ? 3000 : 600000);
    fbserver::TCountedWaitBox counted;
    TPaints paints;
    w->Grid()->viewport()->installEventFilter(&paints);
    // What the user does, and does again once the server goes on.
    std::function<void()> act, again;
    if (Scenario.startsWith(u"post")) {
        TypeInto(w, 0, "NAME", QStringLiteral("Шуруп"));
        act = again = [] { PressUserKey(Qt::Key_Down); };
    } else if (Scenario.startsWith(u"refresh")) {
        w->Grid()->setFocus();
        act = again = [] { PressUserKey(Qt::Key_R, Qt::ControlModifier); };
    } else {
        auto* t = qobject_cast<TTfTreeForm*>(w);
        ASSERT_NE(t, nullptr);
        TDBTreeView* view = t->Pane()->Tree();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0));
        QApplication::processEvents();
        act = [] { PressUserKey(Qt::Key_Down); };
        again = [] { PressUserKey(Qt::Key_Up); };
    }

    // What the user sees and does while the call waits, step by step.
    enum class TStep { Waiting, Seen, Pressed } step = TStep::Waiting;
    int paintsWhenSeen = 0;
    QRect boxArea;
    QStringList told;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmWait* box = ShownServerWaitBox();
        if (step == TStep::Waiting && box && box->isActiveWindow()) {
            step = TStep::Seen;
            boxArea = box->frameGeometry();
            EXPECT_EQ(box->Lcaption->text(), QStringLiteral("Сервер не отвечает… База данных: TFODB"));
            EXPECT_EQ(box->BitBtn1->text(), QStringLiteral("Прервать"));
            EXPECT_TRUE(box->BitBtn1->isEnabled() && box->BitBtn1->isVisible());
            EXPECT_TRUE(box->isEnabled());
            // Whole on the screen, in front of the window that waits.
            EXPECT_TRUE(box->screen()->availableGeometry().contains(boxArea));
            EXPECT_TRUE(w->frameGeometry().contains(boxArea.center()));
            EXPECT_EQ(box->windowHandle()->transientParent(), w->windowHandle());
            EXPECT_EQ(QApplication::activeModalWidget(), box);
            SaveScreenScreenshot(QStringLiteral("stall_%1_box").arg(Scenario));
            paintsWhenSeen = paints.Count;
            w->Grid()->viewport()->update();
        } else if (step == TStep::Seen && paints.Count > paintsWhenSeen && !byLimit) {
            // The form has painted under the box: the user presses.
            step = TStep::Pressed;
            if (Scenario.endsWith(u"button"))
                ClickUser(box->BitBtn1, box->BitBtn1->rect().center());
            else
                PressUserKey(Qt::Key_Escape);
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* server = qobject_cast<TfrmEServ*>(modal)) {
            told << server->lbMessage->text();
            EXPECT_EQ(ShownServerWaitBox(), nullptr) << "the wait box is gone before the error is told";
            SaveScreenScreenshot(QStringLiteral("stall_%1_error").arg(Scenario));
            server->btnCancel->click();
        } else if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            told << message->text();
            EXPECT_EQ(ShownServerWaitBox(), nullptr) << "the wait box is gone before the error is told";
            SaveScreenScreenshot(QStringLiteral("stall_%1_error").arg(Scenario));
            message->done(QMessageBox::Ok);
        }
    });
    watch.start(20);
    Pause();
    act();
    watch.stop();

    EXPECT_NE(step, TStep::Waiting) << "the wait box came up and took the keyboard";
    EXPECT_TRUE(byLimit || step == TStep::Pressed) << "the windows painted while the box waited";
    EXPECT_EQ(counted.Shown, 1) << "the box came back for the same call";
    EXPECT_EQ(ShownServerWaitBox(), nullptr);
    ASSERT_EQ(told.size(), 1) << told.join(u"\n|").toStdString();
    if (Scenario.startsWith(u"post")) {
        EXPECT_EQ(told[0], QStringLiteral("Ошибка при модификации данных в таблице 'GOODS'\nТаблица GOODS\n"
                                          "Сервер не отвечает: база данных TFODB. Изменения не записаны."));
        // The edit stays as typed: Esc reached the box, not the form.
        EXPECT_NE(d->State(), dsBrowse);
        EXPECT_EQ(d->FieldByName("NAME")->AsString(), QStringLiteral("Шуруп"));
    } else {
        EXPECT_TRUE(told[0].contains(QStringLiteral("Сервер не отвечает: база данных TFODB. Данные не прочитаны.")))
            << told[0].toStdString();
    }
    // Nothing of the box is left on the screen, once the window manager has
    // taken the boxes' frames away.
    if (UnderAWindowManager() && !boxArea.isEmpty())
        EXPECT_TRUE(TurnUntil([&] { return Leftovers(w, boxArea) == 0; })) << Leftovers(w, boxArea);
    SaveScreenScreenshot(QStringLiteral("stall_%1_after").arg(Scenario));

    // The server goes on: the window works again, on a new attachment.
    ASSERT_EQ(::kill(Pid, SIGCONT), 0);
    // Offscreen no window manager gives the window its activation back.
    if (!UnderAWindowManager())
        w->activateWindow();
    EXPECT_TRUE(WaitUntilSettled(w)) << "the keyboard is back in the form";
    told.clear();
    watch.start(20);
    again();
    watch.stop();
    EXPECT_TRUE(told.isEmpty()) << told.join(u"\n|").toStdString();
    if (Scenario.startsWith(u"post")) {
        EXPECT_EQ(d->State(), dsBrowse);
        EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE ID = 1")).toString(), QStringLiteral("Шуруп"));
    } else if (Scenario.startsWith(u"refresh")) {
        EXPECT_EQ(d->RecordCount(), 3);
    } else {
        EXPECT_TRUE(d->Active());
        EXPECT_GT(d->RecordCount(), 0);
    }
    End();
}

}  // namespace stallwin
