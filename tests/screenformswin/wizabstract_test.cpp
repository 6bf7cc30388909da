// The window base of the template wizards: closing a modified template
// (Yes, No, Cancel, a save that fails), the save buttons following the
// modified state, the properties menu and the help button.
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "commonwin/FrameworkHelpFile.h"
#include "screenformswin/WizAbstract.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

namespace {

// The smallest wizard that can be shown: it answers the base's calls from plain members and
// records what it was asked, so a test can set SaveWorks and read Saves, Info and Properties
// afterwards.
class TWordWizard : public TWizAbstract {
public:
    // The 12000 is the number under which the tests register their owner.
    TWordWizard() : Info(11000, 12000, "Счёт", "DOC", "Печать", 5, "SCHET.DOT", 1)
    {
        setCentralWidget(new QLabel(QStringLiteral("Шаблон SCHET.DOT"), this));
    }
    TWizardInfo GetInfo(bool) override
    {
        TWizardInfo info;
        info = Info;
        return info;
    }
    bool DoSave() override
    {
        // Counted before the outcome is decided, so a failing save counts too: the case "Yes with
        // a failing save" expects one save and a window still open.
        ++Saves;
        if (!SaveWorks)
            return false;
        ++Info.Counter;
        // Clearing the state belongs to the save itself. On the failing path it is left set, so
        // the template still counts as modified.
        SetModified(false);
        return true;
    }
    void ShowProperties(int argument) override { Properties << argument; }

    TWizardInfo Info;
    bool SaveWorks = true;
    int Saves = 0;
    QList<int> Properties;
};

class WizAbstractTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so no registration is left pointing at owner. It is
    // also run for the help test, which registers none.
    void TearDown() override { UnregisterWizardOwner(12000, &owner); }

    QStringList boxes;
    std::deque<int> answers;
    // Each box is kept as "caption|text" and takes the next queued answer; with the queue empty
    // the answer is IDOK.
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + u'|' + r.text;
        const int a = answers.empty() ? IDOK : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return a;
    }};
    QList<QStringList> saved;
    // The first callback keeps the strings the owner is given after a save; the second ignores its
    // own.
    TWizardOwner owner{[this](const QStringList& t) { saved << t; }, [](const QStringList&) {}};
};

}  // namespace

// Each case queues one answer and expects one question. With IDYES and a working save the window
// closes, Saves is 1, the modified state is cleared and the owner hears of it once. With IDNO the
// window closes too, but the state stays modified and the owner hears nothing.
TEST_F(WizAbstractTest, ClosingAModifiedTemplate)
{
    RegisterWizardOwner(12000, &owner);
    const struct {
        const char* name;
        int answer;
        bool saveWorks;
        bool closed;
        int saves;
    } cases[] = {
        {"Cancel keeps it open", IDCANCEL, true, false, 0},
        {"No closes unsaved", IDNO, true, true, 0},
        {"Yes saves and closes", IDYES, true, true, 1},
        {"Yes with a failing save keeps it", IDYES, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWordWizard wizard;
        wizard.SaveWorks = c.saveWorks;
        wizard.show();
        wizard.SetModified(true);
        boxes.clear();
        saved.clear();
        answers = {c.answer};
        EXPECT_EQ(wizard.close(), c.closed);
        // The whole list is compared, so a second box, for instance after the failed save, would
        // fail the case.
        EXPECT_EQ(boxes, QStringList{"Мастер шаблонов|Сохранить изменения в шаблоне?"});
        EXPECT_EQ(wizard.isVisible(), !c.closed);
        EXPECT_EQ(wizard.Saves, c.saves);
        EXPECT_EQ(wizard.IsModified(), !(c.answer == IDYES && c.saveWorks));
        EXPECT_EQ(saved.size(), c.answer == IDYES && c.saveWorks ? 1 : 0);
    }
    // An unmodified template closes without a question.
    TWordWizard wizard;
    wizard.show();
    boxes.clear();
    EXPECT_TRUE(wizard.close());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WizAbstractTest, WindowButtonsAndMenu)
{
    RegisterWizardOwner(12000, &owner);
    TWordWizard wizard;
    wizard.show();
    // Lets the events of showing the window run before its size and buttons are read.
    QApplication::processEvents();
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Мастер шаблонов"));
    EXPECT_EQ(wizard.size(), QSize(584, 263));
    EXPECT_FALSE(wizard.SpeedPanel->isVisible());
    EXPECT_EQ(wizard.sbSave->toolTip(), QStringLiteral("Сохранить"));
    EXPECT_EQ(wizard.SBexit->toolTip(), QStringLiteral("Закрыть"));
    EXPECT_EQ(wizard.btHelp->toolTip(), QStringLiteral("Справка"));
    EXPECT_FALSE(wizard.sbSave->isEnabled());
    EXPECT_FALSE(wizard.sbSave1->isEnabled());
    EXPECT_EQ(FindWizardOfKind(1), &wizard);

    wizard.SetModified(true);
    EXPECT_TRUE(wizard.sbSave->isEnabled());
    EXPECT_TRUE(wizard.sbSave1->isEnabled());
    SaveScreenshot(&wizard, QStringLiteral("wizard_base"));
    // The click has to pass through DoSave, which raises Saves, and then reach the registered
    // owner with the template's strings.
    wizard.sbSave->click();
    EXPECT_EQ(wizard.Saves, 1);
    // An ASSERT, since the next line reads the first element.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], (QStringList{"Счёт", "DOC", "Печать", "SCHET.DOT", "1"}));
    EXPECT_FALSE(wizard.sbSave->isEnabled());

    wizard.miProperties->trigger();
    EXPECT_EQ(wizard.Properties, QList<int>{0});
    EXPECT_EQ(wizard.miProperties->text(), QStringLiteral("Свойства..."));

    // The save above cleared the modified state, so this closes an unmodified template.
    wizard.SBexit->click();
    EXPECT_FALSE(wizard.isVisible());
}

// The first click comes while WizHelpContext is untouched and asks for the default topic with data
// 0. The second comes after it is set to 4711 and asks for that context. The calls are compared in
// order, along with the path of the help file.
TEST_F(WizAbstractTest, HelpAtTheWizardsTopicOrTheFilesDefault)
{
    TFrameworkHelpFile help;
    TWordWizard wizard;
    wizard.btHelp->click();
    wizard.WizHelpContext = 4711;
    wizard.btHelp->click();
    QList<std::pair<int, qint64>> calls;
    for (const THelpCall& call : help.Calls) {
        EXPECT_EQ(call.Path, help.Path());
        calls << std::pair{call.Command, call.Data};
    }
    EXPECT_EQ(calls, (QList<std::pair<int, qint64>>{{HH_DISPLAY_TOPIC, 0}, {HH_HELP_CONTEXT, 4711}}));
    EXPECT_TRUE(boxes.isEmpty());
}
