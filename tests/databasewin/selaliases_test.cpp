// The alias chooser of the table-kept kinds: both aliases per kind section
// of "upgr_cfg.ini", its checks, the "dbo." owner on MS SQL, and a version
// selection of such a kind running through it.
#include "workbench/TestKinds.h"
#include "Screenshots.h"
#include "../workbench/WorkbenchTestSupport.h"

#include "commonwin/WindowPlacement.h"
#include "databasewin/SelAliases.h"
#include "masters/AliasChooser.h"
#include "platform/IniFile.h"
#include "platform/db/Database.h"
#include "commonwin/ModalRun.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// Drives the alias chooser through the code that calls it: Choose asks the IAliasChooser service
// for a given kind, and one test gets there from TWorkbench::SelectVersions. Presenters fill in
// the combo boxes and press the real OK button, so the window's own checks decide the outcome. The
// tests then look at the values first shown, the message boxes, UpgradeSettings and the settings
// file. The engine aliases and the chooser are registered outside the fixture, so TearDown has to
// remove them again.
class SelAliasesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        // Only the first entry has to name std::pair; the others take their type from it. The
        // aliases have a driver but no parameters, and the MSSQL driver of MS_NEW is what brings
        // in the "dbo." owner.
        for (const auto& [name, driver] : {std::pair{"FB_NEW", "INTRBASE"}, {"FB_CUR", "INTRBASE"}, {"MS_NEW", "MSSQL"}}) {
            TSession::Default().AddAlias({name, driver, {}});
            m_aliases << name;
        }
        RegisterAliasChooser();
    }
    void TearDown() override
    {
        ReleaseAliasChooser();
        for (const QString& name : m_aliases)
            TSession::Default().DeleteAlias(name);
        AppTest::TearDown();
    }

    // Runs the chooser of a kind; the presenter records what it shows, picks
    // the two aliases (empty: none) and presses OK until a box is seen or
    // the window closes, then cancels.
    bool Choose(MasterKind kind, const QString& newAlias, const QString& curAlias, bool viewDiff = false)
    {
        TModalPresenterScope scope([&](QDialog& d) {
            auto& chooser = dynamic_cast<TSelAliases&>(d);
            // Called by hand before any field is read or set, because the stored pair is expected
            // in the combo boxes from this point on.
            chooser.FormShow();
            ShownNew = chooser.cbNewBDEAlias->currentText();
            ShownCur = chooser.cbCurBDEAlias->currentText();
            ShownViewDiff = chooser.cbViewDiff->isChecked();
            // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) clears
            // the selection. That is how an empty argument leaves a side without an alias.
            chooser.cbNewBDEAlias->setCurrentIndex(chooser.cbNewBDEAlias->findText(newAlias));
            chooser.cbCurBDEAlias->setCurrentIndex(chooser.cbCurBDEAlias->findText(curAlias));
            chooser.cbViewDiff->setChecked(viewDiff);
            chooser.OkBtn->click();
            // A refused choice leaves the window open. The focus is read before reject, as it
            // shows which field the check pointed to; focusWidget also answers for a window that
            // is not active, so this works offscreen.
            if (chooser.result() != QDialog::Accepted) {
                Focused = chooser.focusWidget() ? chooser.focusWidget()->objectName() : QString();
                chooser.reject();
            }
            return chooser.result();
        });
        TWorkbench wb(kind);
        return TService<IAliasChooser>::Get().ChooseAliases(wb, "Блокировки");
    }
    QString ShownNew, ShownCur, Focused;
    bool ShownViewDiff = false;

private:
    QStringList m_aliases;
};

TEST_F(SelAliasesTest, ChoiceIsKeptPerKindSection)
{
    ASSERT_TRUE(Choose(LockOper, "FB_NEW", "FB_CUR", true));
    EXPECT_EQ(UpgradeSettings()->NewBDEAlias, "FB_NEW");
    EXPECT_EQ(UpgradeSettings()->CurBDEAlias, "FB_CUR");
    EXPECT_EQ(UpgradeSettings()->NewTableName, "LOCKOPER");
    EXPECT_EQ(UpgradeSettings()->CurTableName, "LOCKOPER");
    EXPECT_TRUE(UpgradeSettings()->ViewDiff);
    const TIniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadString("LockOper", "NewBDEAlias", ""), "FB_NEW");
    EXPECT_EQ(ini.ReadString("LockOper", "CurBDEAlias", ""), "FB_CUR");
    EXPECT_TRUE(ini.ReadBool("LockOper", "ViewDiff", false));

    // The three lock kinds share their pair; another kind starts empty.
    ASSERT_TRUE(Choose(LockList, "FB_CUR", "FB_NEW"));
    // The shown values are noted before the new picks are made. They are therefore the pair and
    // the ViewDiff flag stored by the LockOper run, not the swapped pair and the false passed in
    // this call.
    EXPECT_EQ(ShownNew, "FB_NEW");
    EXPECT_EQ(ShownCur, "FB_CUR");
    EXPECT_TRUE(ShownViewDiff);
    EXPECT_EQ(UpgradeSettings()->NewTableName, "LOCKLIST");
    ASSERT_TRUE(Choose(Tabtran, "FB_NEW", "FB_CUR"));
    EXPECT_EQ(ShownNew, "");
    EXPECT_EQ(ShownCur, "");
}

TEST_F(SelAliasesTest, OwnerPrefixOnMsSql)
{
    ASSERT_TRUE(Choose(LAct, "MS_NEW", "FB_CUR"));
    // The owner is decided for each side by the driver of its own alias, so one comparison can mix
    // a prefixed and a plain table name.
    EXPECT_EQ(UpgradeSettings()->NewTableName, "dbo.LST_ACT");
    EXPECT_EQ(UpgradeSettings()->CurTableName, "LST_ACT");
}

TEST_F(SelAliasesTest, RefusedChoices)
{
    const struct {
        const char* newAlias;
        const char* curAlias;
        const char* message;
        const char* focus;
    } cases[] = {
        {"", "FB_CUR", "Не указан псевдоним BDE для таблицы новой версии.", "cbNewBDEAlias"},
        {"FB_NEW", "", "Не указан псевдоним BDE для таблицы обновляемой версии.", "cbCurBDEAlias"},
        {"FB_NEW", "FB_NEW", "Сам с собой сравниваться не буду.", "cbCurBDEAlias"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_FALSE(Choose(Mirrors, c.newAlias, c.curAlias)) << c.message;
        ASSERT_EQ(boxes.size(), 1u) << c.message;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(Focused, c.focus) << c.message;
    }
    // This has to hold after all the refusals above, and it must be checked before the next step
    // writes the section itself.
    EXPECT_FALSE(TIniFile(SettingsFilePath()).SectionExists("Mirrors")) << "nothing stored";

    // A stored alias the engine no longer has leaves that side empty.
    TIniFile(SettingsFilePath()).WriteString("Mirrors", "NewBDEAlias", "GONE");
    // GONE is not registered, so the combo box stays empty, and with no new alias picked the
    // choice is refused again. The refusal does not overwrite the setting that was read, which is
    // why it still says GONE.
    boxes.clear();
    EXPECT_FALSE(Choose(Mirrors, "", "FB_CUR"));
    EXPECT_EQ(ShownNew, "");
    EXPECT_EQ(UpgradeSettings()->NewBDEAlias, "GONE") << "read when the chooser was shown";
}

TEST_F(SelAliasesTest, VersionSelectionOfATableKindRunsThroughIt)
{
    TModalPresenterScope scope([](QDialog& d) {
        auto& chooser = dynamic_cast<TSelAliases&>(d);
        chooser.FormShow();
        chooser.cbNewBDEAlias->setCurrentIndex(chooser.cbNewBDEAlias->findText("MS_NEW"));
        chooser.cbCurBDEAlias->setCurrentIndex(chooser.cbCurBDEAlias->findText("FB_CUR"));
        chooser.OkBtn->click();
        return chooser.result();
    });
    // A kind kept in database tables takes the alias chooser.
    TTestKind kind(TKindDescriptor{.Id = LFun, .Traits = {.ObjectLevel = true, .TableKept = true}});
    TWorkbench wb(LFun);
    wb.Caption = "Функции";
    QString newPath, installedPath;
    ASSERT_TRUE(wb.SelectVersions("Выбор", "", newPath, installedPath));
    // For a table kind the two "paths" are not file paths but the table name, with its owner if
    // there is one, followed by the alias in brackets.
    EXPECT_EQ(newPath, "dbo.LST_FUNC (MS_NEW)");
    EXPECT_EQ(installedPath, "LST_FUNC (FB_CUR)");
}

// The title the workbench gives it is read whole: the window widens for a
// long one and keeps its own width for a short one.
TEST_F(SelAliasesTest, TheTitleIsNeverCut)
{
    TAliasChoice choice(SettingsFilePath(), MasterSectionTable().value(LAct), AliasKindTable(LAct));
    for (const char* title : {"Обновление - Мастер монопольных операций", "Обновление - Отражение документов",
                              "Список"}) {
        TSelAliases chooser(nullptr, choice);
        // The title is set after construction and the window is never shown here, so the widening
        // has to follow the change of title itself. For the short title the lower limit of 340 is
        // what counts.
        chooser.setWindowTitle(QString::fromUtf8(title));
        EXPECT_GE(chooser.width(), TitleBarWidth(&chooser)) << title;
        EXPECT_GE(chooser.width(), 340) << title;
    }
}

TEST_F(SelAliasesTest, Screenshot)
{
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    TAliasChoice choice(SettingsFilePath(), MasterSectionTable().value(Mirrors), AliasKindTable(Mirrors));
    TSelAliases chooser(nullptr, choice);
    chooser.setWindowTitle("Обновление - Отражение документов");
    chooser.show();
    QApplication::processEvents();
    chooser.cbNewBDEAlias->setCurrentIndex(chooser.cbNewBDEAlias->findText("MS_NEW"));
    chooser.cbCurBDEAlias->setCurrentIndex(chooser.cbCurBDEAlias->findText("FB_CUR"));
    SaveScreenshot(&chooser, "selaliases");
}

} // namespace
