// "Информация об окружении": the settings report gathered by its timer, the
// operations log appended once, the status line, copying and saving (the
// engine configuration copied beside, an existing copy replaced only on
// Yes), and the window reached through the program's one report.
#include "Screenshots.h"

#include "admin/SysReport.h"
#include "adminwin/KsReportWindow.h"
#include "common/MessageBox.h"
#include "commonwin/Clipboard.h"
#include "commonwin/ModalRun.h"
#include "platform/Exception.h"
#include "platform/db/FbClientInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A report of three quick sections.
struct TQuickReport {
    // SetReport receives the address of this member, so the struct must stay alive and in place
    // while a window uses the report.
    TSysReport Report;
    TQuickReport()
    {
        QString error;
        Report.RegisterFunction(TEntityLog::elOSVersion,
                                [](QStringList& l) {
                                    // The trailing line break is deliberate input: the expected
                                    // text has a single break before the next header, so it must
                                    // not produce an empty line.
                                    l << QStringLiteral("Debian GNU/Linux 12 (bookworm) linux 6.1\n");
                                    return true;
                                },
                                error);
        Report.RegisterFunction(TEntityLog::elRAMSize,
                                [](QStringList& l) {
                                    l << QStringLiteral("16000 Mb");
                                    return true;
                                },
                                error);
        // Belongs to the log and not to the settings: its header appears after btnGetLogs and is
        // gone again after btnGetOptions.
        Report.RegisterFunction(TEntityLog::elUserActions,
                                [](QStringList& l) {
                                    // The empty string in the middle must survive as a line of its
                                    // own; in the window it becomes the eight spaces of indent
                                    // alone.
                                    l << QStringLiteral("-------------- Журнал операций  -------------")
                                      << QStringLiteral("CAPTION: Вход в систему") << QString()
                                      << QStringLiteral("-------------- Конец журнала операций -------------");
                                    return true;
                                },
                                error);
    }
};

QString Text(const TfKSReportShow& w) { return w.memReportShow->toPlainText(); }

// Turns the event loop until the condition holds, so that timers can fire. After 30 seconds it
// gives up silently, and the caller's next check is what fails.
void WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(KsReportWindow, SettingsAfterTheTimerThenTheLogOnce)
{
    TQuickReport quick;
    TfKSReportShow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Информация об окружении"));
    EXPECT_EQ(window.sbProgress->currentMessage(), QStringLiteral("Статус:"));
    // The report is set before show(), so that it is there when the timer gathers the settings.
    window.SetReport(&quick.Report);
    window.show();
    WaitFor([&] { return !Text(window).isEmpty(); });
    EXPECT_FALSE(window.tmrOptions->isActive()) << "the timer runs once";
    // The layout in full: a header, then its lines indented by eight spaces, with no break after
    // the last one.
    EXPECT_EQ(Text(window), QStringLiteral("Версия операционной системы\n        Debian GNU/Linux 12 (bookworm) linux 6.1\n"
                                           "Объём оперативной памяти\n        16000 Mb"));
    EXPECT_EQ(window.sbProgress->currentMessage(), QStringLiteral("Статус: 100% Журналирование завершено успешно"));
    EXPECT_TRUE(window.ProposedSaveName().startsWith(QStringLiteral("UserOptions_")));
    SaveScreenshot(&window, QStringLiteral("ksreport_settings"));

    window.btnGetLogs->click();
    // The button switches itself off, which keeps the log from being appended twice.
    EXPECT_FALSE(window.btnGetLogs->isEnabled());
    EXPECT_TRUE(Text(window).startsWith(QStringLiteral("Версия операционной системы")));
    EXPECT_TRUE(Text(window).endsWith(QStringLiteral("Действия пользователя\n        -------------- Журнал операций  "
                                                     "-------------\n        CAPTION: Вход в систему\n        \n"
                                                     "        -------------- Конец журнала операций -------------")))
        << Text(window).toStdString();
    // The proposed name follows the content: "UserOptions_" for the settings alone, "Log_" once
    // the log is in the text.
    EXPECT_TRUE(window.ProposedSaveName().startsWith(QStringLiteral("Log_")));
    SaveScreenshot(&window, QStringLiteral("ksreport_log"));

    // "Настройки" replaces the text and lets the log be asked again.
    window.btnGetOptions->click();
    EXPECT_TRUE(window.btnGetLogs->isEnabled());
    EXPECT_FALSE(Text(window).contains(QStringLiteral("Действия пользователя")));

    window.btnCopy2Buf->click();
    EXPECT_EQ(PasteTextFromClipboard(), Text(window));
}

TEST(KsReportWindow, MisuseIsRefused)
{
    TfKSReportShow window;
    // No report has been set yet, and that alone is enough for a refusal, since ShowLog(1) works
    // in the saving test.
    EXPECT_THROW(window.ShowLog(1), Exception);
    try {
        window.SetReport(nullptr);
        // Reached just when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Отсутствует объект отчета"));
    }
    TQuickReport quick;
    // With a valid report in place, the refusal below can be blamed on the argument 2 alone.
    window.SetReport(&quick.Report);
    try {
        window.ShowLog(2);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TfKSReportShow::FShowLog: FEntityLog is bad"));
    }
    // The status is put together from the number and the text: 8 gives "Статус: 8% " and then the
    // words passed in.
    window.ReportProgress(8, QStringLiteral("Собираются сведения Версия BDE"));
    EXPECT_EQ(window.sbProgress->currentMessage(), QStringLiteral("Статус: 8% Собираются сведения Версия BDE"));
}

TEST(KsReportWindow, SavingWritesTheReportAndCopiesTheEngineConfiguration)
{
    const QString config = FbConfigFileName();
    TQuickReport quick;
    TfKSReportShow window;
    window.SetReport(&quick.Report);
    // Fills the text directly, so this test needs neither a shown window nor the timer.
    window.ShowLog(1);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("UserOptions_20091215_1432.log"));
    int asked = 0;
    int answer = IDNO;
    // Answers the questions in place of the user and counts them. answer is captured by reference,
    // so changing it later changes the next reply.
    TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest&) {
        ++asked;
        return answer;
    });
    // A folder that is not there: the report tells so in a line of its own.
    const QString before = Text(window);
    window.SaveToFile(dir.filePath(QStringLiteral("none/report.log")));
    // The old text stays in front and the failure follows on a new line. The folder is not created
    // for the sake of saving.
    EXPECT_TRUE(Text(window).startsWith(before + u'\n')) << Text(window).toStdString();
    EXPECT_TRUE(Text(window).contains(QStringLiteral("report.log"))) << Text(window).toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    // Shows the settings again before the save that is meant to succeed, since the failure added
    // its line to the text.
    window.ShowLog(1);

    window.SaveToFile(report);
    QFile saved(report);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is UTF-8 and equals the window's text as it stands after saving, so a successful
    // save adds no message to it.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), Text(window));
    // On a machine without the engine configuration the report must be the one file in the folder.
    // The rest of the test needs that configuration and is left out.
    if (!QFileInfo::exists(config)) {
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(report).fileName()});
        return;
    }
    const QString copy = dir.filePath(QFileInfo(config).fileName());
    QFile original(config);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // Reads the copy anew at each call. A file that cannot be opened gives an empty array, which
    // differs from both "mine" and a configuration that has content.
    auto copied = [&] {
        QFile f(copy);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(copied(), bytes);
    // Nothing of that name was there, so the copy was made without a question.
    EXPECT_EQ(asked, 0);

    // A file of that name already there: kept on No, replaced on Yes.
    QFile mine(copy);
    // WriteOnly empties the copy made above, and close() puts the new bytes on disk before the
    // window looks at the file.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    window.SaveToFile(report);
    // The report at this path is overwritten as well, yet one question is counted: it concerns the
    // configuration copy and not the report.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(copied(), QByteArray("mine"));
    answer = IDYES;
    window.SaveToFile(report);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(copied(), bytes);
}

TEST(KsReportWindow, TheProgramReportShowsInTheWindow)
{
    // Drops a program report left over from earlier use, so that the one shown is built from the
    // sources set below.
    FreeKsReport();
    // One network interface of its own, whose facts come one under another.
    QTemporaryDir net;
    // The explicit std::pair gives the list its element type, to which the other braces are
    // converted.
    for (const auto& [file, value] : {std::pair{"address", "00:1a:2b:ff:09:a0\n"}, {"mtu", "1500\n"}, {"speed", "100\n"}}) {
        QDir().mkpath(net.filePath(QStringLiteral("eth0")));
        // The file object ends with each pass, so its content is written out before the report
        // reads the folder.
        QFile f(net.filePath(QStringLiteral("eth0/") + QLatin1String(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(value);
    }
    // A copy of all the sources, put back at the end. The fatal ASSERT in the loop above comes
    // before the change, so its early return cannot leave the temporary folder in place.
    const TSysReportSources saved = SysReportSources();
    SysReportSources().NetFolder = net.path();
    QString title;
    int sections = 0;
    QString text;
    TModalPresenterScope presenter([&](QDialog& d) {
        title = d.windowTitle();
        // GetKsReport(false) may give null; the count is then 0 and the check for 12 fails without
        // a crash.
        sections = GetKsReport(false) ? GetKsReport(false)->SectionCount() : 0;
        auto& window = dynamic_cast<TfKSReportShow&>(d);
        window.show();
        // Gathering runs on the window's timer, so the text is read once the status has reached
        // 100%.
        WaitFor([&] { return window.sbProgress->currentMessage().contains(QStringLiteral("100%")); });
        // Copied while the dialog exists, since the checks run after ShowKsReportWindow has
        // returned.
        text = Text(window);
        SaveScreenshot(&window, QStringLiteral("ksreport_machine"));
        return int(QDialog::Accepted);
    });
    ShowKsReportWindow();
    EXPECT_EQ(title, QStringLiteral("Информация об окружении"));
    // One more than the eleven numbers 3 to 13 whose headers are looked for below.
    EXPECT_EQ(sections, 12);
    // Every settings section has its header; this machine's own lines.
    for (int s = 3; s <= 13; ++s)
        EXPECT_TRUE(text.contains(EntityLog2Human(s))) << s;
    EXPECT_TRUE(text.contains(QStringLiteral("Real CPU Speed (test): "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" Mb"))) << text.toStdString();
    const QString indent(8, u' ');
    // The three small files turn into indented lines under the numbered interface:
    // 00:1a:2b:ff:09:a0 becomes 00-1A-2B-FF-09-A0, 1500 the segment length and 100 the speed.
    EXPECT_TRUE(text.contains(EntityLog2Human(13) + u'\n' + indent + QStringLiteral("0.eth0\n") + indent +
                              QStringLiteral("MAC 00-1A-2B-FF-09-A0\n") + indent +
                              QStringLiteral("Максимальная длина сегмента: 1500\n") + indent +
                              QStringLiteral("Номинальная скорость интерфейса: 100 Mбит/с")))
        << text.toStdString();
    SysReportSources() = saved;
    // Frees the report built on the temporary folder, so that later code does not get it.
    FreeKsReport();
}
