// The wait box over the windows while a server does not answer (SIGSTOP):
// the table form's post and refresh, pressed as the user presses. Each case
// runs in a child of its own, on a server of the test's own, with a bound
// on the child's time.
#include "../ChildAnswer.h"
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../tableforms/FbServerFixture.h"
#include "../tableforms/TfOpenFixture.h"
#include "CellTyping.h"

#include "common/ConfigAccess.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/FrmWait.h"
#include "commonwin/ServerWaitBox.h"
#include "commonwin/WaitBox.h"
#include "databasewin/DatabaseWindows.h"
#include "databasewin/FrmEServ.h"
#include "platform/db/ServerLane.h"
#include "tableformswin/TfWndForm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace stallwin {

constexpr char kCaseVariable[] = "TALVEK_STALLWIN_CASE";
const QString kChildCase = QStringLiteral("FbStalledWindowsChild_.DISABLED_Runs");
constexpr int kChildBoundMs = 180000;

class FbStalledWindows_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fbserver::SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    void RunChild(const char* scenario)
    {
        qputenv("TALVEK_STALLWIN_SERVER", Own.Address.Server.toUtf8());
        qputenv("TALVEK_STALLWIN_USER", Own.Address.User.toUtf8());
        qputenv("TALVEK_STALLWIN_PASSWORD", Own.Address.Password.toUtf8());
        qputenv("TALVEK_STALLWIN_PID", QByteArray::number(Own.Pid()));
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        StartOwnCase(child, kChildCase, kCaseVariable, QString::fromLatin1(scenario));
        const bool ended = child.waitForFinished(kChildBoundMs);
        Own.Continue();
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromUtf8(child.readAll());
        std::printf("%s\n", output.toUtf8().constData());
        ASSERT_TRUE(ended) << scenario << ": the child did not end within its bound";
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(output.contains(QStringLiteral("STALL-CASE-DONE")));
    }
    fbserver::TOwnServer Own;
};

TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsPost) { RunChild("post"); }
TEST_F(FbStalledWindows_, UnderAWindowManagerTheTableFormsPostAlone) { RunChild("alone"); }

TFbServerPlace ChildServer()
{
    return {qEnvironmentVariable("TALVEK_STALLWIN_SERVER"), qEnvironmentVariable("TALVEK_STALLWIN_USER"),
            qEnvironmentVariable("TALVEK_STALLWIN_PASSWORD")};
}

const TFbServerPlace* ChildPlace()
{
    static const TFbServerPlace place = ChildServer();
    return qEnvironmentVariableIsEmpty(kCaseVariable) ? nullptr : &place;
}

// Every parameter at 0.
class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

class FbStalledWindowsChild_ : public tfopen::TfOpenFixture {
protected:
    FbStalledWindowsChild_() : TfOpenFixture(ChildPlace()) {}
    void SetUp() override
    {
        Scenario = qEnvironmentVariable(kCaseVariable);
        if (Scenario.isEmpty())
            GTEST_SKIP() << "run by FbStalledWindows_ in a child of its own";
        Pid = pid_t(qEnvironmentVariableIntValue("TALVEK_STALLWIN_PID"));
    }
    [[noreturn]] void End()
    {
        std::printf("%s\n", HasFailure() ? "STALL-CASE-FAILED" : "STALL-CASE-DONE");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(HasFailure() ? 1 : 0);
    }
    void Pause() const { ASSERT_EQ(::kill(Pid, SIGSTOP), 0); }
    QString Scenario;
    pid_t Pid = 0;
    TNoParams noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
};

TEST_F(FbStalledWindowsChild_, DISABLED_Runs)
{
    TCommonWindowsScope windows;
    TDatabaseWindowsScope databaseWindows;
    RegisterWaitWindow();
    RegisterServerWaitBox();
    RegisterTfWindows();
    Db.Db->Close();
    const TTfItemPtr item = Form("F1", "GOODS");
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
    auto* w = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_NE(w, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(WaitUntilSettled(w));
    ServerLane::TLimitsScope limits(ServerLane::ShowDelayMs(), Scenario == u"alone" ? 30000 : 600000);
    TypeInto(w, 0, "NAME", QStringLiteral("Шуруп"));
    Pause();
    QElapsedTimer clock;
    clock.start();
    int step = 0;
    QTimer watch;
    QStringList told;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmWait* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<TfrmWait*>(top); b && b->isVisible())
                box = b;
        if (step == 0 && box && box->isVisible() && Scenario == u"alone") {
            std::printf("box at %lld ms\n", clock.elapsed());
            step = 1;
        }
        if (step == 0 && box && box->isVisible()) {
            std::printf("box at %lld ms: enabled %d, form enabled %d, parent %s, window %s active %s\n",
                        clock.elapsed(), int(box->isEnabled()), int(w->isEnabled()),
                        box->parentWidget() ? box->parentWidget()->metaObject()->className() : "-",
                        box->isWindow() ? "yes" : "no",
                        QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "-");
            std::fflush(stdout);
            SaveScreenScreenshot(QStringLiteral("stall_post_box"));
            step = 1;
            PressUserKey(Qt::Key_Escape);
            std::printf("esc sent at %lld\n", clock.elapsed());
            std::fflush(stdout);
        }
        if (auto* server = qobject_cast<TfrmEServ*>(QApplication::activeModalWidget())) {
            told << server->lbMessage->text();
            std::printf("error box at %lld ms: %s\n", clock.elapsed(), server->lbMessage->text().toUtf8().constData());
            std::fflush(stdout);
            SaveScreenScreenshot(QStringLiteral("stall_post_error%1").arg(told.size()));
            server->btnCancel->click();
        }
        if (clock.elapsed() > 100000) {
            std::printf("still waiting at %lld ms, step %d\n", clock.elapsed(), step);
            SaveScreenScreenshot(QStringLiteral("stall_post_stuck"));
            End();
        }
    });
    watch.start(20);
    PressUserKey(Qt::Key_Down);
    std::printf("post returned at %lld ms\n", clock.elapsed());
    TurnUntil([&] { return clock.elapsed() > 5000; });
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TfrmWait*>(top); b && b->isVisible())
            std::printf("box shown after\n");
    SaveScreenScreenshot(QStringLiteral("stall_post_after"));
    End();
}

}  // namespace stallwin
