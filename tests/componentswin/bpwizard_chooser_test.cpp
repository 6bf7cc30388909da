// The procedure chosen in "Бизнес-процедуры" goes to the wizard through the
// host start-up lends, over the project's test wizard library: the
// description the library hands back, a missing library, a cancelled edit.
#include "../procedures/CatalogueTestUtil.h"

#include "commonwin/ModalRun.h"
#include "components/WizHost.h"
#include "platform/DllFunc.h"
#include "procedures/BPMan.h"
#include "procedureswin/SelBPForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

// The library is built beside the components tests; the host loads only
// from this program's plugin folder. Copied under a private name, then
// renamed, so that parallel test processes never see half a file.
void InstallTestWizard()
{
    ASSERT_TRUE(QDir().mkpath(PluginFolder()));
    const QString target = QDir(PluginFolder()).filePath(u"libTalvekWIZ.so"_s);
    const QString part = target + u".%1"_s.arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    const QString from = QStringLiteral(TALVEK_WIZARD_DIR "/libTalvekWIZ.so");
    ASSERT_TRUE(QFile::copy(from, part)) << from.toStdString();
    ASSERT_EQ(std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()), 0);
}

class ChooserWizard : public CatalogueFixture {
protected:
    ChooserWizard()
    {
        RegisterProcedureWindows();
        TalvekComponent::RegisterWizardHost();
        man.UsePriorities = false;
        man.AddDatFile(MakeDat(u"BP.DAT"_s, u"BP"_s, 50,
                               [](TConfigBase& base) {
                                   for (const auto& [group, alias, caption] :
                                        {std::tuple{"Касса", "ЗАКРЫТИЕ", "Закрытие дня"},
                                         std::tuple{"Склад", "ПЕРЕСЧЕТ", "Пересчёт остатков"}}) {
                                       TBPInfo info;
                                       info.Group = QString::fromUtf8(group);
                                       info.Alias = QString::fromUtf8(alias);
                                       info.Caption = QString::fromUtf8(caption);
                                       info.SaveToBase(base);
                                   }
                               }),
                       50);
        man.Refresh();
    }
    ~ChooserWizard() override
    {
        TalvekComponent::SetWizardLibraryFile(u"TalvekWIZ.dll"_s);
        TalvekComponent::ReleaseWizardHost();
        ReleaseProcedureWindows();
    }
    void SetUp() override { InstallTestWizard(); }

    // The row of the alias chosen in the window.
    QString ChooseInWindow(const QString& row)
    {
        TModalPresenterScope presenter([&](QDialog& d) {
            auto& form = dynamic_cast<TSelBPForm&>(d);
            form.show();
            QApplication::processEvents();
            const auto found = form.ListBox->findItems(row, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << row.toStdString();
            if (!found.isEmpty())
                form.ListBox->setCurrentItem(found.first());
            form.OkBtn->click();
            return form.result();
        });
        std::shared_ptr<TBPInfo> chosen = SelectBusinessProc(man);
        return chosen ? chosen->GetFullAlias() : QString();
    }
    TBPMan man;
};

TEST_F(ChooserWizard, TheChosenProcedureComesBackFromTheLibrary)
{
    const QString alias = ChooseInWindow(u"Касса.ЗАКРЫТИЕ"_s);
    ASSERT_EQ(alias, u"Касса.ЗАКРЫТИЕ"_s);
    std::shared_ptr<TBPInfo> edited = man.EditInWizard(alias.toLower());
    ASSERT_NE(edited, nullptr) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(edited->GetFullAlias(), u"Касса.ЗАКРЫТИЕ"_s);
    EXPECT_EQ(edited->Caption, u"Закрытие дня"_s);
    // The catalogue's own description, read again after the wizard.
    EXPECT_EQ(edited, man.FindInfo(u"Касса.ЗАКРЫТИЕ"_s));
    EXPECT_TRUE(man.RunWizard());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// The library hands back nothing for a procedure it does not know: no
// description, no message.
TEST_F(ChooserWizard, ACancelledEditGivesNone)
{
    EXPECT_EQ(man.EditInWizard(u"Нет.Такой"_s), nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    ASSERT_NE(man.FindInfo(u"Склад.ПЕРЕСЧЕТ"_s), nullptr) << "the catalogue stays whole";
}

// Without the library both calls show the host's message once and answer
// their failure; nothing leaves as an exception.
TEST_F(ChooserWizard, WithoutTheLibraryTheHostsMessageIsShown)
{
    TalvekComponent::SetWizardLibraryFile(u"NoSuchWIZ.dll"_s);
    const QString alias = ChooseInWindow(u"Склад.ПЕРЕСЧЕТ"_s);
    ASSERT_EQ(alias, u"Склад.ПЕРЕСЧЕТ"_s);
    EXPECT_EQ(man.EditInWizard(alias), nullptr);
    EXPECT_FALSE(man.RunWizard());
    ASSERT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
    for (const QString& box : boxes)
        EXPECT_TRUE(box.startsWith(u"Не могу загрузить 'NoSuchWIZ.dll'.\n"_s)) << box.toStdString();
    EXPECT_NE(man.FindInfo(u"Склад.ПЕРЕСЧЕТ"_s), nullptr);
}

}  // namespace
