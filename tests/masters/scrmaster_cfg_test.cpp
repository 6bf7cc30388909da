// The screen-form master over a configuration as the installed version: a
// ".cfg" in any letter case reads every "FORMS.DAT" by priority, an added
// form lands in the file of the working priority, and a reload after the
// selection registers the files with the new catalogue again.
#include "ScrMasterFixture.h"
#include "PriorityRefusalChecks.h"



class ScrMasterCfgTest : public ScrMasterTest {
public:
    void SetUp() override
    {
        ScrMasterTest::SetUp();
        cfg.emplace(dir, QStringLiteral("FORMS.DAT"), QStringLiteral("Мастер экранных форм"),
                    QStringLiteral("Main.cfg"));
        // System file: A and B; user file: its own B (read by its higher priority) and C.
        WriteScrForms(cfg->SystemPath, {{"A", "A", nullptr}, {"B", "B системная", nullptr}});
        WriteScrForms(cfg->UserPath, {{"B", "B пользователя", nullptr}, {"C", "C", nullptr}});
        TCfgInstallation::SetPriority(cfg->SystemPath, 40);
        TCfgInstallation::SetPriority(cfg->UserPath, 50);
        newPath = dir.filePath(QStringLiteral("new/FORMS.DAT"));
        WriteScrForms(newPath, {{"A", "A", [](TScrInfo& i) { FillEveryKind(i); }}, {"D", "D", nullptr}});
    }

    void TearDown() override
    {
        ScrMasterTest::TearDown();
        cfg.reset();
    }

    bool Run(const QString& installed) { return RunOverConfiguration(Scr, installed, QStringLiteral("FORMS.DAT")); }

    std::optional<TCfgInstallation> cfg;
};

TEST_F(ScrMasterCfgTest, EveryFileByPriorityAndAddsIntoTheWorkingOne)
{
    const QByteArray systemBefore = TCfgInstallation::FileBytes(cfg->SystemPath);
    // The extension in any letter case makes a configuration.
    QString lower = cfg->CfgPath;
    lower.replace(QStringLiteral("Main.cfg"), QStringLiteral("main.CFG"));
    QFile::rename(cfg->CfgPath, lower);
    ASSERT_TRUE(Run(lower)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"A:A", "B:B пользователя", "C:C"}));
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("D:D")), true, true));
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(cfg->SystemPath), systemBefore);
    EXPECT_TRUE(StoredIn(cfg->UserPath, QStringLiteral("D")));
}

TEST_F(ScrMasterCfgTest, AReloadRegistersTheFilesAgain)
{
    UpgradeSettings()->SelList = true;
    wb = std::make_unique<TWorkbench>(Scr);
    wb->SetVersionPaths(newPath, cfg->CfgPath);
    ASSERT_TRUE(wb->LoadVersions());
    TObjectList* cur = wb->ObjectsOf(true);
    for (int i = cur->Count() - 1; i >= 0; --i)
        if (cur->Object(i).As<TScrInfo>()->GetAlias() == QStringLiteral("A"))
            cur->Delete(i);
    wb->ApplyObjectSelection();
    // B and C read again from both files by priority, with their streams.
    ASSERT_EQ(wb->ObjectsOf(true)->Count(), 2);
    EXPECT_EQ(wb->ObjectsOf(true)->Object(0).As<TScrInfo>()->GetCaption(), QStringLiteral("B пользователя"));
    EXPECT_EQ(wb->ObjectsOf(true)->Object(1).As<TScrInfo>()->GetAlias(), QStringLiteral("C"));
    // A later registration of the program's own reaches no released store.
    ASSERT_TRUE(GetDatFilePaths());
    EXPECT_TRUE(GetDatFilePaths()->RegisterDatFiles());
    UpgradeSettings()->SelList = false;  // the choice is made: no chooser again
    EXPECT_TRUE(wb->PrepareComparison());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"B:B пользователя", "C:C"}));
}

// A writable priority above every form file (the configuration's own file
// raised to 60; the file of the working priority stays 50): the commands
// that would write are not offered, and a write reached past them says why
// by the rules' own numbers.
TEST_F(ScrMasterCfgTest, NoWriteIsOfferedOverFilesThePrioritiesOpenReadOnly)
{
    const QString priorityPath = QFileInfo(cfg->CfgPath).dir().filePath(QStringLiteral("PRIORITY.DAT"));
    TCfgInstallation::SetPriority(priorityPath, 60);
    const QByteArray systemBefore = TCfgInstallation::FileBytes(cfg->SystemPath);
    const QByteArray userBefore = TCfgInstallation::FileBytes(cfg->UserPath);
    ASSERT_TRUE(Run(cfg->CfgPath)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    ASSERT_EQ(NewNode(QStringLiteral("D:D"))->State(), nsNew);
    ASSERT_EQ(NewNode(QStringLiteral("A:A"))->State(), nsDiff);
    ExpectNoWriteOffered(*wb, {QStringLiteral("D:D"), QStringLiteral("A:A")}, QStringLiteral("C:C"));

    ExpectAddRefusedByPriorities(*wb, boxes, QStringLiteral("D:D"), 50, 60);
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(cfg->SystemPath), systemBefore);
    EXPECT_EQ(TCfgInstallation::FileBytes(cfg->UserPath), userBefore);

    TCfgInstallation::SetPriority(priorityPath, 50);
    ASSERT_TRUE(Run(cfg->CfgPath));
    wb->NewTreeEntered();
    wb->NewTree().Select(NewNode(QStringLiteral("D:D")));
    EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Add));
}
