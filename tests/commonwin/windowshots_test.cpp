// Pictures of the common windows for a person to look at: written only when
// TALVEK_SCREENSHOTS names a folder (run under a real X server for true looks).
#include "commonwin/ProtocolWindow.h"
#include "Screenshots.h"
#include "commonwin/WindowTestUtils.h"
#include "commonwin/AskChoice.h"
#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/CashProtocol.h"
#include "commonwin/EdPrnPrew.h"
#include "commonwin/FAskChoice.h"
#include "commonwin/FrmWait.h"
#include "commonwin/PreviewPrinter.h"
#include "commonwin/ProgresControlForm.h"
#include "commonwin/ProgresSimpleForm.h"
#include "commonwin/Progress.h"
#include "common/ProtocolView.h"
#include "commonwin/S_Menu.h"
#include "commonwin/TextPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

void Shot(QWidget* w, const QString& name)
{
    SaveScreenshot(w, name);
}

} // namespace

TEST(WindowShots, CommonWindows)
{
    // Skipping returns from the test at once, so an ordinary run builds none of these windows.
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TTempUserSettings settings;
    {
        // Each box sits in a block of its own, because boxes share one wait window and this one
        // has to be closed before the next picture.
        TWaitBox box(QStringLiteral("Подготовка к обновлению..."), QStringLiteral("Чтение TBLMAN.DAT"),
                     WaitClick().GetCancelHandler(1));
        Shot(WaitWindow(), QStringLiteral("wait_cancel"));
    }
    {
        TWaitBox box(QStringLiteral("Завершение операции"));
        Shot(WaitWindow(), QStringLiteral("wait_plain"));
    }
    {
        QWidget form;
        form.resize(600, 400);
        form.setWindowTitle(QStringLiteral("Форма"));
        auto* edit = new QLineEdit(&form);
        edit->move(10, 10);
        form.show();
        TWaitBox box(QStringLiteral("Открытие формы..."), [](QObject*) {}, &form);
        // The form is photographed and not the wait window, which is embedded in it here; the
        // picture shows both together.
        Shot(&form, QStringLiteral("wait_embedded"));
    }
    {
        TProgressDialog p;
        p.SetCaption(QStringLiteral("Печать отчета"));
        p.SetText(QStringLiteral("Страница 3 из 10"));
        // The maximum comes before the position, so the bar stands at 3 of 10, in step with the
        // text.
        p.SetMax(10);
        p.SetShown(true);
        p.SetPosition(3);
        Shot(p.Form, QStringLiteral("progress"));
    }
    ShowSimpleProgress(0, 100, 1, QStringLiteral("Формирование отчета..."));
    UpdateSimpleProgress(40, QString());
    Shot(SimpleProgressForm(), QStringLiteral("progress_simple"));
    // Closed by hand, as this form is run by free functions and no object in scope would take it
    // away.
    HideSimpleProgress();

    // The callback has to be in place before AskChoice, which does not return while its dialog is
    // open. It takes the picture and then rejects the dialog, which ends the call. The other
    // OnModal pairs below work the same way.
    OnModal<TFAskChoice>([](TFAskChoice* d) {
        Shot(d, QStringLiteral("askchoice"));
        d->reject();
    });
    AskChoice(QStringLiteral("Мастер таблиц"), QStringLiteral("Таблица CLIENTS уже есть в установленной версии."),
              QStringLiteral("Добавить как новую\nЗаменить установленную\nПропустить"), 1, 9);
    OnModal<TFAskPrintChoice>([](TFAskPrintChoice* d) {
        Shot(d, QStringLiteral("askprintchoice"));
        d->reject();
    });
    // Needed only to fill the last argument; the dialogs are rejected, so no choice is looked at.
    bool excel = false;
    AskPrintChoice(QStringLiteral("Печать"), QStringLiteral("Выберите форму"), QStringLiteral("Список\nКарточка"), excel);
    // The window widens to its longest alternative.
    OnModal<TFAskPrintChoice>([](TFAskPrintChoice* d) {
        Shot(d, QStringLiteral("askprintchoice_long"));
        d->reject();
    });
    AskPrintChoice(QStringLiteral("Печать"), QString(),
                   QStringLiteral("Текущий документ\nСчета-фактуры отмеченных записей за выбранный период "
                                  "с расшифровкой по контрагентам и договорам\nСтандартный отчет"),
                   excel);
    OnModal<TS_Menu>([](TS_Menu* d) {
        Shot(d, QStringLiteral("selectfromlist"));
        d->reject();
    });
    SelectFromList({QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Третья")});

    QStringList lines;
    // arg() replaces both marks at once: i = 12 gives "12. Таблица T12: ...". With 40 lines, the
    // search for "T12" further down finds exactly that one.
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("%1. Таблица T%1: добавлено поле NAME VARCHAR(40)").arg(i);
    // The lines are handed over by address and are declared first, so they outlive the view and
    // the windows filled from it.
    TProtocolView view(&lines, QStringLiteral("Протокол обновления"));
    // A fixed text in place of the current time keeps the pictures the same from run to run.
    view.DateText = QStringLiteral("13.12.2026 14:30");
    {
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, PROT_DATE, -1);
        dlg.show();
        Shot(&dlg, QStringLiteral("protocol"));
        // The search is opened first, then given its text and started, so the second picture shows
        // the window with its search in use.
        dlg.FindButtonClick();
        dlg.eTexToFind->setText(QStringLiteral("T12"));
        dlg.bFindClick();
        Shot(&dlg, QStringLiteral("protocol_find"));
    }
    {
        TCashBookProtocolDlg dlg;
        // The same view prepared with other flags and with 800 in place of -1, for comparison with
        // the pictures above.
        PrepareProtocolWindow(dlg, view, PROT_FIXED_PITCH | PROT_SINGLE_CLOSE, 800);
        dlg.show();
        Shot(&dlg, QStringLiteral("protocol_wide_fixed"));
    }
    {
        TCashProtocol prot;
        prot.SetProtocol(lines, QStringLiteral("Протокол изменений"), QString());
        prot.show();
        Shot(&prot, QStringLiteral("cashprotocol"));
    }
    {
        TEditPrn job;
        job.Lines = lines;
        // Records the pages before the window that shows them is built. The job is declared first
        // because the window works on it until it closes.
        job.PrintLines(true, 1, 0);
        TFEdPrnPrew w(&job, job.PreviewPrinter.get());
        // Clears a maximized state, in which the size set on the next line would not decide how
        // the window looks.
        w.setWindowState(Qt::WindowNoState);
        w.resize(1000, 760);
        w.show();
        Shot(&w, QStringLiteral("preview"));
    }
}
