// The table-form master over a configuration as the installed version: the
// configuration's system and user "TFMAN.DAT" are read by priority, and
// every change lands in the file of the working priority.
#include "TfMasterFixture.h"
#include "PriorityRefusalChecks.h"

#include "tableforms/TableFormServices.h"

class TfMasterCfgTest : public TfMasterTest {
public:
    void SetUp() override
    {
        TfMasterTest::SetUp();
        // Its name in capitals: a configuration whatever the letter case.
        cfg.emplace(dir, QStringLiteral("TFMAN.DAT"), QStringLiteral("Мастер табличных форм"),
                    QStringLiteral("Main.CFG"));
        RegisterTableFormServices();
        systemPath = cfg->SystemPath;
        userPath = cfg->UserPath;
        cfgPath = cfg->CfgPath;

        // System file: A and B; user file: its own B and C.
        auto userB = MakeForm(QStringLiteral("TF_B"));
        userB->Caption = QStringLiteral("B пользователя");
        WriteFormCatalog(systemPath, {MakeForm(QStringLiteral("TF_A")), MakeForm(QStringLiteral("TF_B"))});
        WriteFormCatalog(userPath, {userB, MakeForm(QStringLiteral("TF_C"))});
        TCfgInstallation::SetPriority(systemPath, 40);
        TCfgInstallation::SetPriority(userPath, 50);

        // The new version: A and C changed, D new.
        auto newA = MakeForm(QStringLiteral("TF_A"));
        newA->HelpId = QStringLiteral("HELP_A");
        auto newC = MakeForm(QStringLiteral("TF_C"));
        newC->HelpId = QStringLiteral("HELP_C");
        WriteFormCatalog(newPath, {newA, newC, MakeForm(QStringLiteral("TF_D"))});
        curPath = cfgPath;
    }

    void TearDown() override
    {
        TfMasterTest::TearDown();
        ReleaseTableFormServices();
        cfg.reset();
    }

    // The master's own run; an administrator also chooses the priority.
    bool Run(int priority = -1) { return RunOverConfiguration(Tf, cfgPath, QStringLiteral("TFMAN.DAT"), priority); }

    std::optional<TCfgInstallation> cfg;
    QString systemPath;
    QString userPath;
    QString cfgPath;
};

TEST_F(TfMasterCfgTest, UserChangesLandInTheFileOfWorkingPriority)
{
    const QByteArray systemBefore = TCfgInstallation::FileBytes(systemPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B", "TF_C"}));
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"TF_A", "TF_C", "TF_D"}));
    // The system description of B counts: a user file never overrides it.
    EXPECT_EQ(TfOfNode(CurNode(QStringLiteral("TF_B")))->Caption, QStringLiteral("Форма TF_B"));
    EXPECT_EQ(CurNode(QStringLiteral("TF_A"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("TF_D"))->State(), nsNew);

    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_C")));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_A/Идентификатор справки")), true, true));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_C/Идентификатор справки")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("TF_D")), true, true), nullptr);
    Close();

    EXPECT_EQ(TCfgInstallation::FileBytes(systemPath), systemBefore);
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_A"))->HelpId, QStringLiteral("HELP_A"));
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_C"))->HelpId, QStringLiteral("HELP_C"));
    EXPECT_TRUE(ReadForm(userPath, QStringLiteral("TF_D")));
    EXPECT_EQ(ReadForm(userPath, QStringLiteral("TF_B"))->Caption, QStringLiteral("B пользователя"));

    ASSERT_TRUE(Run());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B", "TF_C", "TF_D"}));
    EXPECT_EQ(CurNode(QStringLiteral("TF_C"))->State(), nsNone);
    EXPECT_EQ(CurNode(QStringLiteral("TF_D"))->State(), nsNone);
}

// An administrator working at priority 40 changes the system file itself.
TEST_F(TfMasterCfgTest, AdministratorWorksInTheFileOfTheChosenPriority)
{
    UpgradeSettings()->IsSupervisor = true;
    const QByteArray userBefore = TCfgInstallation::FileBytes(userPath);
    ASSERT_TRUE(Run(40)) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"TF_A", "TF_B"}));
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("TF_A/Идентификатор справки")), true, true));
    ASSERT_NE(wb->AddNode(NewNode(QStringLiteral("TF_D")), true, true), nullptr);
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(userPath), userBefore);
    EXPECT_EQ(ReadForm(systemPath, QStringLiteral("TF_A"))->HelpId, QStringLiteral("HELP_A"));
    EXPECT_TRUE(ReadForm(systemPath, QStringLiteral("TF_D")));
}

// Form catalogues all below the writable priority: nothing that writes is
// offered, and a write reached past that says why by the rules' numbers.
TEST_F(TfMasterCfgTest, NoWriteIsOfferedOverFilesThePrioritiesOpenReadOnly)
{
    TCfgInstallation::SetPriority(userPath, 0);
    const QByteArray systemBefore = TCfgInstallation::FileBytes(systemPath);
    const QByteArray userBefore = TCfgInstallation::FileBytes(userPath);
    ASSERT_TRUE(Run()) << (boxes.empty() ? std::string() : boxes.front().toStdString());
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    ExpectNoWriteOffered(*wb, {QStringLiteral("TF_D"), QStringLiteral("TF_A"), QStringLiteral("TF_A/Идентификатор справки")},
                         QStringLiteral("TF_B"));

    ExpectAddRefusedByPriorities(*wb, boxes, QStringLiteral("TF_D"), 40, 50);
    Close();
    EXPECT_EQ(TCfgInstallation::FileBytes(systemPath), systemBefore);
    EXPECT_EQ(TCfgInstallation::FileBytes(userPath), userBefore);

    TCfgInstallation::SetPriority(userPath, 50);
    ASSERT_TRUE(Run());
    wb->NewTreeEntered();
    wb->NewTree().Select(NewNode(QStringLiteral("TF_D")));
    EXPECT_TRUE(wb->Commands.Enabled(WbCmd::Add));
}
