// "Настройка протоколирования", opened by the log's ShowSettings, over the
// log on a real embedded Firebird; the event dialog and the text window.
#include "../admin/EventLogFixture.h"
#include "Screenshots.h"

#include "adminwin/NewEvent.h"
#include "commonwin/SimpMemo.h"
#include "adminwin/SysLogConfig.h"
#include "commonwin/ModalRun.h"
#include "controls/GetButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <deque>
#include <functional>

namespace {

// Works the logging settings window against parameters and log rows in a database. The fixture's
// constructor stores the starting marks, and Show opens the window under a presenter that runs a
// test's script on it and then confirms or cancels. Dialogs for new events opened by the script
// pass through the same presenter, which feeds them from Answers and notes the offered classes in
// Classes. Tests then compare the stored parameters, the log rows and the message boxes.
const QString kExit = QStringLiteral("Выход из системы");

class SysLogConfigTest : public EventLogDbTest {
protected:
    SysLogConfigTest()
    {
        OpenOrFail();
        // "Изменения в конфигурации" and "Выход из системы" enabled; the
        // additional events 1 and 3 stored, 1 enabled.
        EnableStandard({1, 8});
        // kfg_SysLogDop lists the numbers of the additional events, and each has its own parameter
        // with name and class separated by a tab. The mask set next is a single "+", so event 3
        // has no mark and counts as off.
        SetParam("kfg_SysLogDop", "1;3");
        SetParam("kfg_SysLogCfd", "+");
        SetParam("kfg_SysLog1", "Первое\t1");
        SetParam("kfg_SysLog3", "Третье\t7");
    }

    // Runs ShowSettings; the script works the window, which is then
    // confirmed (or cancelled). Each new-event dialog takes the next answer
    // ("" cancels).
    void Show(const std::function<void(TSysLogConfig&)>& script, bool confirm = true)
    {
        // Called for the settings window and again, nested, for each new-event dialog, so the
        // dialog's type decides what happens. The returned value stands for the dialog's result.
        TModalPresenterScope presenter([&](QDialog& d) {
            if (auto* ask = dynamic_cast<TFNewEvent*>(&d)) {
                Classes << QString::number(ask->cbClass->count()) + ":" + ask->cbClass->currentText();
                // Answers are used up from the front; once they run out, further dialogs are
                // cancelled like those given an empty answer.
                const QString answer = Answers.empty() ? QString() : Answers.front();
                if (!Answers.empty())
                    Answers.pop_front();
                if (answer.isEmpty())
                    return int(QDialog::Rejected);
                ask->edDescription->setText(answer);
                ask->btnOk->click();
                return d.result();
            }
            // The cast to a reference throws on any other kind of dialog, so an unexpected window
            // cannot pass unnoticed.
            auto& window = dynamic_cast<TSysLogConfig&>(d);
            window.show();
            script(window);
            (confirm ? window.GetButton1 : window.GetButton2)->click();
            window.hide();
            return d.result();
        });
        Log().ShowSettings();
    }
    // Texts of the ticked lines in display order, which need not be the order of the event
    // numbers.
    static QStringList Checked(QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                names << list->item(i)->text();
        return names;
    }
    // Reads the parameter table directly as "name=value" rows, so a test sees what was stored and
    // not what the window holds.
    QStringList Params()
    {
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL("SELECT XAR_OBOZ, XVALUE FROM X_VALUE ORDER BY XAR_OBOZ, DAT_BEG");
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + "=" + q.Fields(1)->AsString();
        return rows;
    }

    std::deque<QString> Answers;
    QStringList Classes;
};

TEST_F(SysLogConfigTest, ShowsTheCatalogueWithItsMarks)
{
    Show([](TSysLogConfig& w) {
        EXPECT_EQ(w.windowTitle(), "Настройка протоколирования");
        EXPECT_EQ(w.pcEventList->currentWidget(), w.tsStandard);
        EXPECT_EQ(w.StdEventList->count(), 58);
        EXPECT_EQ(Checked(w.StdEventList), (QStringList{kExit, "Изменения в конфигурации"}));
        EXPECT_EQ(Checked(w.UserEventList), QStringList{"Первое"});
        EXPECT_FALSE(w.geDel->isEnabled());
        SaveScreenshot(&w, "syslogconfig_standard");
        w.pcEventList->setCurrentWidget(w.tsUser);
        w.UserEventList->setCurrentRow(1);
        EXPECT_TRUE(w.geDel->isEnabled());
        // Row 1 is "Третье", stored with class 7.
        EXPECT_EQ(w.lbTypeDesc->text(), "событие типа 7");
        SaveScreenshot(&w, "syslogconfig_user");
        // The search starts after the current row 1, runs past the end and finds "Первое" at row
        // 0; the lower-case letter matches the capital.
        w.JumpTo(u'п');
        EXPECT_EQ(w.UserEventList->currentRow(), 0) << "wraps round to the first";
        // This run is cancelled, yet the next one opens with the size set here: the size is kept
        // without confirming, while no log row is written.
        w.setGeometry(40, 50, 500, 460);
    }, false);
    EXPECT_TRUE(LogRows().isEmpty());
    Show([](TSysLogConfig& w) { EXPECT_EQ(w.size(), QSize(500, 460)) << "the kept size"; }, false);
}

TEST_F(SysLogConfigTest, AddTakesTheSmallestFreeNumberAndRefusesDuplicates)
{
    // One answer for each of the three clicks on the add button. The first has blanks around it
    // that must be trimmed.
    Answers = {"  Второе  ", "первое", ""};
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    Show([](TSysLogConfig& w) {
        w.pcEventList->setCurrentWidget(w.tsUser);
        w.geAdd->click();
        ASSERT_EQ(w.UserEventList->count(), 3);
        EXPECT_EQ(w.UserEventList->currentItem()->text(), "Второе");
        // Numbers 1 and 3 are taken, so the new event gets 2, though it is appended as the third
        // entry.
        EXPECT_EQ(w.Settings().UserEvents.Entries[2].Info->Id, 2);
        EXPECT_EQ(w.Settings().UserEvents.Entries[2].Info->EventClass, 7) << "the last class offered";
        w.geAdd->click();  // a duplicate in other letter case
        w.geAdd->click();  // cancelled
        EXPECT_EQ(w.UserEventList->count(), 3);
        // A full list: every number taken.
        for (int n = 4; n <= 255; ++n)
            w.Settings().Add(TDefEvent("Событие " + QString::number(n), 1));
        // The three events and the 252 added above use up the numbers 1 to 255, so Add answers -1
        // and raises the second of the expected boxes.
        EXPECT_EQ(w.Settings().Add(TDefEvent("Лишнее", 1)), -1);
        for (int n = 255; n >= 4; --n)
            w.Settings().Remove(w.Settings().UserEvents.Count() - 1);
    }, false);
    EXPECT_EQ(boxes, (QStringList{"В списке уже имеется событие с таким названием:\nпервое.",
                                  "В списке слишком много событий.\nДобавление невозможно"}));
    // The refused duplicate and the cancelled dialog are counted too, since the class list is
    // noted before the answer is taken.
    EXPECT_EQ(Classes, (QStringList(3, "2:событие типа 7")));
}

TEST_F(SysLogConfigTest, SaveWritesPaddedMasksAndOneEventPerChange)
{
    Answers = {"Новое"};
    Show([](TSysLogConfig& w) {
        w.StdEventList->item(2)->setCheckState(Qt::Unchecked);  // "Выход из системы"
        w.pcEventList->setCurrentWidget(w.tsUser);
        w.geAdd->click();
        w.UserEventList->item(2)->setCheckState(Qt::Checked);
        // Deleting works on the current line, so "Третье" has to be made current first. Afterwards
        // "Новое" moves up from row 2 and row 1 stays current.
        w.UserEventList->setCurrentRow(1);  // "Третье", stored
        w.geDel->click();
        EXPECT_EQ(w.UserEventList->currentRow(), 1);
    });
    // Adding and ticking "Новое" gives one row with its final state, and deleting "Третье" gives a
    // row with 0 although it was not enabled before.
    EXPECT_EQ(LogRows("CAPTION, MESSAGE"),
              (QStringList{"Изменения в конфигурации|kfg_SysLogStd2 \"" + kExit + "\"=0",
                           "Изменения в конфигурации|kfg_SysLog2 \"Новое\"=1",
                           "Изменения в конфигурации|kfg_SysLog3 \"Третье\"=0"}));
    // The mask has 59 places counted from 0 and is padded with "-". Event 8 keeps its "+" at place
    // 8, and the one for event 1 is gone.
    QString standard(59, u'-');
    standard[8] = u'+';
    // The deleted event's own parameter kfg_SysLog3 stays in the table; what drops it is its
    // number missing from kfg_SysLogDop, now "1;2".
    EXPECT_EQ(Params(), (QStringList{"kfg_SysLog1=Первое\t1", "kfg_SysLog2=Новое\t7", "kfg_SysLog3=Третье\t7",
                                     "kfg_SysLogCfd=++", "kfg_SysLogCfg=" + standard, "kfg_SysLogDop=1;2"}));
    // The open log already uses the new settings: its catalogue names only the enabled events,
    // without reopening.
    EXPECT_EQ(Log().Catalogue.Names(), (QStringList{"Изменения в конфигурации", "Первое", "Новое"}));

    // Nothing changed: nothing written.
    Db.Exec("DELETE FROM CFG_SYSLOG");
    // The log was emptied just before, so any row found after the next confirmed run would come
    // from that run.
    const QStringList before = Params();
    Show([](TSysLogConfig&) {});
    EXPECT_EQ(Params(), before);
    EXPECT_TRUE(LogRows().isEmpty());
}

TEST_F(SysLogConfigTest, EventDialogAndTextWindow)
{
    TFNewEvent ask;
    EXPECT_EQ(ask.windowTitle(), "Новое событие");
    EXPECT_EQ(ask.cbClass->count(), 2);
    EXPECT_EQ(ask.SelectedClass(), 7);
    ask.cbClass->setCurrentIndex(-1);
    // With no class selected the answer is 99 and not an index or the last class.
    EXPECT_EQ(ask.SelectedClass(), 99);
    QStringList boxes;
    {
        TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
            boxes << r.caption + "|" + r.text;
            return IDOK;
        }};
        // A name made only of blanks counts as empty, so OK shows the message and leaves the
        // dialog open.
        ask.edDescription->setText("   ");
        ask.show();
        ask.btnOk->click();
        EXPECT_TRUE(ask.isVisible()) << "kept open";
    }
    EXPECT_EQ(boxes, QStringList{"Ввод нового события|Название события не должно быть пустым"});
    ask.edDescription->setText("С\tтабуляцией");
    ask.cbClass->setCurrentIndex(0);
    SaveScreenshot(&ask, "newevent");
    // The tab becomes a space, since a tab separates name and class in the stored parameter.
    EXPECT_EQ(ask.EventName(), "С табуляцией");

    TSimpleMemoEdit memo;
    memo.Memo->setPlainText("строка 1\nстрока 2");
    memo.show();
    EXPECT_EQ(memo.windowTitle(), "Редактирование текста");
    SaveScreenshot(&memo, "simplememo");
}

}  // namespace
