// The About window: the core module's texts only with the flag, and the
// active MDI child of a window.
#include "Screenshots.h"

#include "commonwin/About.h"
#include "commonwin/ModalRun.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Answers from fields that a test may change between calls. With Fail set the version call throws
// while CoreServersText still answers, so the two texts can be told apart when the module fails.
class TCoreTexts : public ICoreModuleTexts {
public:
    QString CoreModuleVersion() override
    {
        if (Fail)
            throw Exception(QStringLiteral("модуль не отвечает"));
        return Version;
    }
    QString CoreServersText() override { return QStringLiteral("cfs://10.0.0.1; acs://10.0.0.2"); }
    QString Version = QStringLiteral("3.1.7 (28.02.2024)");
    bool Fail = false;
};

// Shows the dialog through a presenter that receives it and supplies its result, so nobody has to
// close it. The labels are read inside the presenter, while the dialog exists; the library line
// comes first in the result, the servers second.
QStringList ShownLabels(bool withLibraries)
{
    QStringList labels;
    TModalPresenterScope presenter{[&labels](QDialog& dialog) {
        auto& about = dynamic_cast<TFormAbout&>(dialog);
        labels << about.LibsLabel->text() << about.ServersLabel->text();
        about.show();
        SaveScreenshot(&about, QStringLiteral("about_core"));
        return int(QDialog::Accepted);
    }};
    ShowAbout(QStringLiteral("ТАЛВЕК"), QStringLiteral("10.86"), withLibraries);
    return labels;
}

}  // namespace

TEST(About, CoreModuleTextsOnlyWithTheFlagAndWhenTheModuleAnswers)
{
    EXPECT_EQ(ShownLabels(true), (QStringList{"", ""}));
    TCoreTexts core;
    TServiceScope<ICoreModuleTexts> scope(&core);
    EXPECT_EQ(ShownLabels(false), (QStringList{"", ""}));
    EXPECT_EQ(ShownLabels(true), (QStringList{"quarnelcore 3.1.7 (28.02.2024)", "cfs://10.0.0.1; acs://10.0.0.2"}));
    core.Version.clear();
    EXPECT_EQ(ShownLabels(true), (QStringList{"", "cfs://10.0.0.1; acs://10.0.0.2"}));
    core.Fail = true;
    // Version is still empty here, so the first label proves nothing new; the empty servers label
    // shows that a throwing version call drops both texts.
    EXPECT_EQ(ShownLabels(true), (QStringList{"", ""}));
}

TEST(About, ActiveMdiChild)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    EXPECT_EQ(ActiveMdiChild(&main), nullptr);
    auto* child = new QWidget;
    QMdiSubWindow* sub = area->addSubWindow(child);
    main.show();
    sub->show();
    area->setActiveSubWindow(sub);
    // The result is the widget put into the area, not the QMdiSubWindow wrapped round it.
    EXPECT_EQ(ActiveMdiChild(&main), child);
    QWidget plain;
    EXPECT_EQ(ActiveMdiChild(&plain), nullptr);
}
