// The windows a procedure opens through "ListBox" and "BP_Period": the
// check list, the choice, the protocol and the period dialog, each put on
// screen by the window library, looked at and answered as a user would.
#include "Screenshots.h"

#include "commonwin/AskChoice.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/ModalRun.h"
#include "common/ChoiceRequest.h"
#include "common/MessageBox.h"
#include "controls/GetButton.h"
#include "documentswin/FCheckItems.h"
#include "documentswin/InpPeriod.h"
#include "procedures/BPGlobals.h"
#include "procedures/BPPeriod.h"
#include "procedures/BPPrg.h"
#include "procedures/BPStringList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

// The variable "r" of a procedure after its run.
class TKeep : public TFunction {
public:
    TKeep() : TFunction(u"Keep"_s, 1) {}
    // Stores the argument as text, so a logical result is recorded as "да" or "нет" and can be
    // compared in one list with the strings.
    void Execute(TValueList& args, TClsObject*) override
    {
        xVar v;
        args.Item(0).GetValue(v);
        Kept() << v.AsString();
    }
    // One list shared by all instances, so a test can read it without holding the object
    // registered in the function table. It outlives each test and has to be emptied between them.
    static QStringList& Kept()
    {
        static QStringList kept;
        return kept;
    }
};

// Each test gives Run a procedure's text and a script that answers its window; Keep carries the
// procedure's results back out to the test.
class ProcedureWindows : public ::testing::Test {
protected:
    ProcedureWindows()
    {
        // The tables are global and outlast a fixture, while this constructor runs for every test,
        // so a class or function is added only when it is not there yet.
        if (!BPGlobalTables().Classes.Get(u"ListBox"_s))
            RegisterListBoxClass();
        if (!BPGlobalTables().Classes.Get(u"BP_Period"_s))
            RegisterPeriodClass();
        if (!BPGlobalTables().Functions.Get(u"Keep"_s))
            AddMethod(nullptr, u"Keep"_s, new TKeep);
        TKeep::Kept().clear();
        // Unlike the classes above, these two are registered anew for each test and released by
        // the destructor.
        RegisterPeriodRequest();
        RegisterCheckItemsRequest();
    }
    ~ProcedureWindows() override
    {
        ReleasePeriodRequest();
        ReleaseCheckItemsRequest();
    }
    // Runs the text; each modal window goes to the script, which answers it.
    void Run(const QString& text, const std::function<int(QDialog&)>& script)
    {
        // Windows that run their own modal loop are answered from inside it.
        QTimer timer;
        timer.setInterval(10);
        // Polls every 10 ms for a window that did not come through the presenter below. It stops
        // before the script runs, so events handled inside the script cannot answer the same
        // window twice.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                timer.stop();
                // Ends the window's own modal loop with the script's answer; without it the
                // procedure would never go on.
                dialog->done(script(*dialog));
            }
        });
        // The other route: a window run through the library is handed over here, and the timer is
        // stopped so that it cannot answer as well.
        TModalPresenterScope presenter([&](QDialog& dialog) {
            timer.stop();
            dialog.show();
            QApplication::processEvents();
            return script(dialog);
        });
        timer.start();
        BPPrg program(text, nullptr, true, nullptr);
        program.Name = u"T"_s;
        // Any boxes shown during the run are added to the failure text, which usually tells why
        // the procedure stopped.
        EXPECT_EQ(program.RunProgram(), 0) << boxes.join(u'\n').toStdString();
    }

    TCommonWindowsScope common;
    // Passes the procedure's question on to the real choice window, with the items joined by line
    // feeds. It is declared before choiceScope, which keeps its address, and so is destroyed after
    // it.
    TFunctionHook<IChoiceRequest> choice{[](const TChoiceQuestion& q) {
        return AskChoice(q.Caption, q.Question, q.Items.join(u'\n'), q.Selected, q.HelpContext, q.GroupCaption,
                         q.OkCaption, q.DisabledMask, true, false, true);
    }};
    TServiceScope<IChoiceRequest> choiceScope{&choice};
    // Declared before boxScope, whose function writes to it, so the list is still alive while that
    // scope can be called.
    QStringList boxes;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(ProcedureWindows, CheckListOfMonths)
{
    QStringList items;
    // The number after the last "=" is the line's flag: "a=b=3" has the text "a=b" and flag 3. A
    // line without one, like "Март", starts unticked.
    Run(u"l = ListBox\nl.Add \"Январь=1\", \"Февраль=2\", \"Март\", \"a=b=3\"\n"
        u"r = l.CheckItems(\"Месяцы\", \"Отметьте месяцы для печати\", \"Печать\")\n"
        u"Keep r\nKeep l.String(0)\nKeep l.String(1)\nKeep l.String(2)\nKeep l.String(3)"_s,
        [&](QDialog& d) {
            auto& w = dynamic_cast<TFCheckItems&>(d);
            EXPECT_EQ(w.windowTitle(), u"Месяцы"_s);
            EXPECT_EQ(w.BitBtn1->text(), u"Печать"_s);
            EXPECT_FALSE(w.BitBtn1->icon().isNull());
            for (int i = 0; i < w.RChLst->count(); ++i)
                items << w.RChLst->item(i)->text();
            EXPECT_FALSE(w.RChLst->item(1)->flags() & Qt::ItemIsEnabled) << "flag 2: disabled";
            w.RChLst->item(2)->setCheckState(Qt::Checked);
            SaveScreenshot(&w, u"checkitems_procedure"_s);
            // The button closes the window, and its result is handed on, so the answer is the one
            // a user's click produces.
            w.BitBtn1->click();
            return int(w.result());
        });
    EXPECT_EQ(items, QStringList({u"Январь"_s, u"Февраль"_s, u"Март"_s, u"a=b"_s}));
    // Flags come back as plain ticks: 2 on "Февраль" returns as 0, the newly ticked "Март" as 1,
    // and 3 on the last line as 1.
    EXPECT_EQ(TKeep::Kept(), QStringList({u"да"_s, u"Январь=1"_s, u"Февраль=0"_s, u"Март=1"_s, u"a=b=1"_s}));
}

TEST_F(ProcedureWindows, ALongCheckListGrowsAndCancelKeepsTheLines)
{
    int height = 0, designed = 0;
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << u"\"Строка %1\""_s.arg(i);
    Run(u"l = ListBox\nl.Add "_s + lines.join(u", "_s) + u"\nKeep l.CheckItems\nKeep l.String(0)"_s,
        [&](QDialog& d) {
            auto& w = dynamic_cast<TFCheckItems&>(d);
            // A second, untouched dialog gives the height to measure against.
            TFCheckItems plain;
            designed = plain.height();
            height = w.height();
            EXPECT_TRUE(w.TopPanel->isHidden()) << "no explanation";
            EXPECT_EQ(w.windowTitle(), u"Отметка элементов"_s);
            w.BitBtn2->click();
            return int(w.result());
        });
    EXPECT_GT(height, designed - 45);
    // After cancelling, the first line is still "Строка 1" with no "=0" added, whereas confirming
    // writes a flag to each line.
    EXPECT_EQ(TKeep::Kept(), QStringList({u"нет"_s, u"Строка 1"_s}));
}

TEST_F(ProcedureWindows, ChoiceWithADisabledLine)
{
    QStringList shown;
    // The final 1 is a mask whose lowest bit disables the first line. The 0 asks for that same
    // line to be preselected, so the selection moves on to "Просмотр".
    Run(u"l = ListBox\nl.Add \"Печать\", \"Просмотр\", \"Экспорт\"\n"
        u"Keep l.AskChoice(\"Отчет\", \"Что сделать с отчетом?\", 0, \"Вывод\", \"Выполнить\", 1)"_s,
        [&](QDialog& d) {
            const auto radios = d.findChildren<QRadioButton*>();
            for (QRadioButton* r : radios)
                shown << r->text() + (r->isEnabled() ? u""_s : u" (нет)"_s) + (r->isChecked() ? u" *"_s : u""_s);
            SaveScreenshot(&d, u"askchoice_procedure"_s);
            // Accepts without touching a radio button, so the kept "1" is the zero-based index of
            // the preselected line.
            return int(QDialog::Accepted);
        });
    EXPECT_EQ(shown, QStringList({u"Печать (нет)"_s, u"Просмотр *"_s, u"Экспорт"_s}));
    EXPECT_EQ(TKeep::Kept(), QStringList({u"1"_s}));
}

// ProtocolView is called without using a result, and the window must then offer exactly one
// visible button.
TEST_F(ProcedureWindows, ProtocolAsAStatement)
{
    QStringList visible;
    Run(u"l = ListBox\nl.Add \"Документов проведено: 12\", \"Ошибок: 0\"\nl.ProtocolView \"Итоги дня\", 1, 0, "
        u"\"01.03.2024\""_s,
        [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), u"Итоги дня"_s);
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->isVisible())
                    visible << b->text();
            SaveScreenshot(&d, u"protocol_procedure"_s);
            return int(QDialog::Accepted);
        });
    EXPECT_EQ(visible.size(), 1) << visible.join(u',').toStdString();
}

TEST_F(ProcedureWindows, PeriodDialogBareAndWithFiveTexts)
{
    int bare = 0;
    Run(u"p = BP_Period\nKeep p.Input"_s, [&](QDialog& d) {
        auto& w = dynamic_cast<TInpPeriod&>(d);
        EXPECT_EQ(w.windowTitle(), u"Ввод периода времени"_s);
        EXPECT_EQ(w.InputBox->title(), u" Период времени "_s);
        EXPECT_TRUE(w.cbFlag->isHidden());
        EXPECT_TRUE(w.HelpButton->isHidden());
        bare = w.height();
        SaveScreenshot(&w, u"period_procedure_bare"_s);
        return int(mrCancel);
    });
    // The five texts are, in order, the window title, the description, the group title, the OK
    // button and the check box.
    Run(u"p = BP_Period\np.BegDate = \"01.03.2024\"\np.EndDate = \"31.03.2024\"\n"
        u"Keep p.Input(\"Оборотная ведомость\", \"Укажите период, за который строится ведомость оборотов по "
        u"счетам.\", \"  Период отчета  \", \"Печать\", \"С нулевыми оборотами\")\nKeep p.flag"_s,
        [&](QDialog& d) {
            auto& w = dynamic_cast<TInpPeriod&>(d);
            EXPECT_EQ(w.InputBox->title(), u" Период отчета "_s);
            EXPECT_EQ(w.OkButton->text(), u"Печать"_s);
            EXPECT_FALSE(w.cbFlag->isHidden());
            EXPECT_GT(w.height(), bare);
            w.cbFlag->setChecked(true);
            SaveScreenshot(&w, u"period_procedure_five_texts"_s);
            w.OkButton->ClickEx(true);
            return w.result();
        });
    // The list is not cleared between the two runs: the first "нет" is the cancelled bare dialog,
    // then come the confirmed one and its flag.
    EXPECT_EQ(TKeep::Kept(), QStringList({u"нет"_s, u"да"_s, u"да"_s}));
}

}  // namespace
