// The wait box over a stored query's result window, run modally as the
// program runs it, while its server does not answer (SIGSTOP): «Обновить
// запрос» (Ctrl+R) ended by Esc at the box, as the user presses it, and
// the window reads again once the server goes on. The case runs in a child of its own on a server
// of the test's own, with a bound on the child's time; under a window
// manager (the "/wm" entry) the keys go through the X server.
#include "../FbOwnServer.h"
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "ConfigParamsDouble.h"
#include "platform/FbTestDatabase.h"

#include "common/RequestTestUtils.h"
#include "commonwin/FrmWait.h"
#include "commonwin/ModalRun.h"
#include "commonwin/ServerWaitBox.h"
#include "configbase/ConfigBase.h"
#include "queries/QueryMan.h"
#include "querieswin/QueryForm.h"
#include "querieswin/QueryWindowServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace stallquery {

constexpr char kCaseVariable[] = "TALVEK_STALLQUERY_CASE";

class FbStalledQuery_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (fbown::SharedServer().Server.isEmpty())
            GTEST_SKIP() << "TALVEK_TEST_FB_SERVER is not set: no Firebird server (scripts/test starts one)";
        Own.Start();
    }
    fbown::TOwnServer Own;
};

TEST_F(FbStalledQuery_, UnderAWindowManagerTheQueryWindowsRefreshEndsByEsc)
{
    fbown::RunChild(Own, QStringLiteral("FbStalledQueryChild_.DISABLED_Runs"), kCaseVariable, QStringLiteral("refresh"));
}


class FbStalledQueryChild_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kCaseVariable))
            GTEST_SKIP() << "run by FbStalledQuery_ in a child of its own";
    }
    [[noreturn]] void End() { fbown::EndChild(HasFailure()); }

    TFbTestDatabase fb{QStringLiteral("QFDB"), fbown::HandedOnPlace(kCaseVariable)};
    QTemporaryDir dir;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TTempUserSettings settings;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TBoxRecorder boxes;
};

TEST_F(FbStalledQueryChild_, DISABLED_Runs)
{
    fb.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))");
    fb.Exec("INSERT INTO T VALUES (1, 'Иванов')");
    fb.Exec("INSERT INTO T VALUES (2, 'Петров')");
    folder.QueryDatFolder = dir.path() + u'/';
    TQueryInfo info;
    info.Alias = QStringLiteral("ROWS");
    info.Caption = QStringLiteral("Строки");
    info.DbAlias = fb.Alias;
    info.SQL = QStringLiteral("SELECT ID, NAME FROM T");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath(QStringLiteral("queries.dat")), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        info.SaveToBase(base);
        base.Close();
    }
    GlobalQueryMan().Reload();
    RegisterQueryWindows();
    RegisterServerWaitBox();
    TQueryForm w(GlobalQueryMan().FindQueryInfo(QStringLiteral("ROWS"), 0));
    w.Create();
    w.resize(900, 400);
    ASSERT_EQ(w.Query()->RecordCount(), 2);
    const ServerLane::TLimitsScope limits(ServerLane::ShowDelayMs(), 600000);
    fbown::TCountedWaitBox counted;

    bool pressed = false;
    QStringList dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmWait* box = ShownServerWaitBox();
        if (!pressed && box && box->isActiveWindow()) {
            pressed = true;
            EXPECT_EQ(box->Lcaption->text(), QStringLiteral("Сервер не отвечает… База данных: QFDB"));
            EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
            EXPECT_TRUE(w.frameGeometry().contains(box->frameGeometry().center()));
            EXPECT_EQ(QApplication::activeModalWidget(), box) << "in front of the modal query window";
            SaveScreenScreenshot(QStringLiteral("stall_query_box"));
            PressUserKey(Qt::Key_Escape);
        }
        // A window the program puts up after the call is told and closed.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog != &w && !box) {
            dialogs << dialog->metaObject()->className();
            dialog->reject();
        }
    });
    watch.start(20);
    bool refreshed = false;
    int shownForIt = 0;
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(WaitUntilSettled(&w));
        w.Grid->setFocus();
        EXPECT_EQ(::kill(fbown::HandedOnPid(), SIGSTOP), 0);
        PressUserKey(Qt::Key_R, Qt::ControlModifier);
        refreshed = true;
        shownForIt = counted.Shown;
        SaveScreenScreenshot(QStringLiteral("stall_query_after"));
        // The server goes on: the window reads again, on a new attachment.
        EXPECT_EQ(::kill(fbown::HandedOnPid(), SIGCONT), 0);
        if (!UnderAWindowManager())
            w.activateWindow();  // offscreen no window manager gives it back
        EXPECT_TRUE(WaitUntilSettled(&w)) << "the keyboard is back in the query window";
        const size_t toldBefore = boxes.Boxes.size();
        PressUserKey(Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(boxes.Boxes.size(), toldBefore) << boxes.Boxes.back().text.toStdString();
        EXPECT_EQ(w.Query()->RecordCount(), 2);
        w.reject();
    });
    ExecModal(w);
    watch.stop();
    EXPECT_TRUE(refreshed);

    EXPECT_TRUE(pressed) << "the wait box came up over the query window and took the keyboard";
    EXPECT_EQ(shownForIt, 1) << "the box came back for the same refresh";
    EXPECT_EQ(ShownServerWaitBox(), nullptr);
    QStringList told;
    for (const TMessageBoxRequest& r : boxes.Boxes)
        told << r.text;
    EXPECT_TRUE(told.join(u'\n').contains(QStringLiteral("Сервер не отвечает: база данных QFDB. Данные не прочитаны.")))
        << told.join(u"\n|").toStdString() << " / " << dialogs.join(u',').toStdString();
    ReleaseServerWaitBox();
    End();
}

}  // namespace stallquery
