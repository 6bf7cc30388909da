// The assignment tree of the configuration editor over CFG_APPLICATION:
// loading, computers, drops, renames and deletions, every row read back.
#include "../database/ConfigEditorFixture.h"

#include "admin/AdmUser.h"
#include "admin/ConfigAssignments.h"

namespace {

// Drives TConfigAssignmentEditor directly against a test database and checks its changes twice, in
// the tree nodes and in the rows of CFG_APPLICATION. SetUp supplies two configurations and two
// users; a test puts in its rows with Row and then calls Open, which does the loading. The helpers
// walk the tree by text, from a root through the module to the computer, and Assignment takes the
// configuration node below a computer. Rows reads the table with a query of its own, so a change
// that stayed in the editor's memory shows up as a difference.
class ConfigAssignmentsTest : public ::testing::Test, public TConfigEditorDb {
protected:
    void SetUp() override
    {
        // The IDs are fixed so that tests can name a configuration in Row and in Select. 99 is not
        // among them and serves as the unknown one.
        Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Первая')");
        Db.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (2, 'Вторая')");
        // One user has a full name and the other has none, so both forms of a root's text occur:
        // "ivanov /Иванов И.И./" and plain "petrov".
        auto user = std::make_unique<TDescUser>();
        user->Login = "ivanov";
        user->FullName = "Иванов И.И.";
        UserList.Users.push_back(std::move(user));
        auto plain = std::make_unique<TDescUser>();
        plain->Login = "petrov";
        UserList.Users.push_back(std::move(plain));
    }
    void Row(int id, const char* computer, const char* module, const char* user, int cfg)
    {
        // The texts are placed between quotes as they are, so none of them may contain an
        // apostrophe.
        Db.Exec(QStringLiteral("INSERT INTO CFG_APPLICATION (ID, COMPUTER, MODULE, USER_NAME, CFG_ID) VALUES "
                               "(%1, '%2', '%3', '%4', %5)")
                    .arg(id)
                    .arg(QString::fromUtf8(computer), QString::fromUtf8(module), QString::fromUtf8(user))
                    .arg(cfg));
    }
    // "ID COMPUTER MODULE USER_NAME CFG_ID" of every row, by ID.
    QStringList Rows() const
    {
        // Ordering by ID lets a test compare the list as a whole, and trimming keeps column
        // padding out of it. An empty table gives an empty list.
        QStringList rows;
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL("select ID, COMPUTER, MODULE, USER_NAME, CFG_ID from CFG_APPLICATION order by ID");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringList{q.Fields(0)->AsString(), q.Fields(1)->AsString().trimmed(),
                                q.Fields(2)->AsString().trimmed(), q.Fields(3)->AsString().trimmed(),
                                q.Fields(4)->AsString()}
                        .join(u' ');
        return rows;
    }
    std::unique_ptr<TConfigAssignmentEditor> Open()
    {
        // Users and roles have to be in place before LoadUsersTree, because the roots are made
        // from them. The editor holds a pointer to the fixture's list; that list outlives it,
        // since each test keeps the editor in a local variable.
        auto editor = std::make_unique<TConfigAssignmentEditor>();
        editor->UserList = &UserList;
        editor->RoleNames = [] { return QStringList{"Бухгалтер"}; };
        editor->Load();
        editor->LoadUsersTree();
        return editor;
    }
    static TCfgTreeNode* Child(TCfgTreeNode* node, const QString& text)
    {
        // The null check is part of the loop condition, so a missing parent simply gives null and
        // calls can be nested as Child(RootOf(...), Module). Among children of equal text the
        // first one wins.
        for (int i = 0; node && i < node->Count(); ++i)
            if (node->Item(i)->Text == text)
                return node->Item(i);
        return nullptr;
    }
    static TCfgTreeNode* RootOf(TCfgTree& tree, const QString& text)
    {
        for (int i = 0; i < tree.RootCount(); ++i)
            if (tree.Root(i)->Text == text)
                return tree.Root(i);
        return nullptr;
    }
    static TUConfigurationNode* Assignment(TCfgTreeNode* computer)
    {
        // Null means either that the computer has no child or that the child carries data of
        // another type.
        return computer && computer->GetFirstChild()
                   ? dynamic_cast<TUConfigurationNode*>(computer->GetFirstChild()->Data)
                   : nullptr;
    }
    void Select(TConfigAssignmentEditor& e, int id)
    {
        e.SelectConfiguration(FindConfigurationNode(e.Configurations.GetFirstNode(), id));
    }

    TAdmUser UserList;
    // The text that module nodes show for the code UPGR. Rows hold the code, the tree holds this
    // caption.
    const QString Module = QStringLiteral("ТАЛВЕК: Обновление");
};

}  // namespace

TEST_F(ConfigAssignmentsTest, LoadsRootsRowsAndReportsUnknownModulesAndConfigurations)
{
    // One row for a role, two that differ only in ID, one with an unknown module code and one with
    // an unknown configuration.
    Row(1, "PC", "UPGR", "РОЛЬ:Бухгалтер", 2);
    Row(2, "PC", "UPGR", "ivanov", 1);
    Row(3, "PC", "UPGR", "ivanov", 1);
    Row(4, "PC", "NOPE", "ivanov", 1);
    Row(5, "PC9", "UPGR", "ЛЮБОЙ", 99);
    auto e = Open();
    QStringList roots;
    for (int i = 0; i < e->Users.RootCount(); ++i)
        roots << e->Users.Root(i)->Text;
    EXPECT_EQ(roots, QStringList({"ЛЮБОЙ", "ivanov /Иванов И.И./", "petrov", "РОЛЬ:Бухгалтер"}));
    EXPECT_EQ(e->Users.Root(0)->Image, 2);
    EXPECT_EQ(e->Users.Root(3)->Image, 4);

    TCfgTreeNode* role = Child(RootOf(e->Users, "РОЛЬ:Бухгалтер"), Module);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->Image, 3);
    ASSERT_EQ(role->Count(), 1);
    EXPECT_EQ(role->Item(0)->Text, "PC");
    ASSERT_NE(Assignment(role->Item(0)), nullptr);
    // FRowId ties the node to its row, while the text below is the name of configuration 2, found
    // through the row's CFG_ID.
    EXPECT_EQ(Assignment(role->Item(0))->FRowId, 1);
    EXPECT_EQ(role->Item(0)->GetFirstChild()->Text, "Вторая");

    // Two rows of one computer load as two nodes of the same name.
    TCfgTreeNode* ivanov = Child(RootOf(e->Users, "ivanov /Иванов И.И./"), Module);
    ASSERT_EQ(ivanov->Count(), 2);
    EXPECT_EQ(ivanov->Item(0)->Text, "PC");
    EXPECT_EQ(ivanov->Item(1)->Text, "PC");

    EXPECT_TRUE(Boxes.contains("Модуль с кодом 'NOPE' не существует."));
    EXPECT_TRUE(Boxes.contains("Конфигурация с идентификатором 99 не существует."));
    // The row with configuration 99 still gives its computer a node, but nothing hangs below it.
    TCfgTreeNode* any = Child(e->Users.Root(0), Module);
    ASSERT_EQ(any->Count(), 1);
    EXPECT_EQ(any->Item(0)->Count(), 0);

    // Closing touches no row.
    e.reset();
    // The two rows that were reported are among the five: a bad row is told about, not cleaned up.
    EXPECT_EQ(Rows().size(), 5);
}

TEST_F(ConfigAssignmentsTest, ComputersAreNamedUpperCaseAndUniquePerModule)
{
    auto e = Open();
    TCfgTreeNode* module = Child(RootOf(e->Users, "petrov"), Module);
    TCfgPopup popup;
    // What the popup offers depends on the level: a module has both entries on, a user root
    // neither, a computer only Delete. Without a node the call returns false.
    ASSERT_TRUE(e->PreparePopup(module, popup));
    EXPECT_TRUE(popup.Workplace);
    EXPECT_TRUE(popup.Delete);
    EXPECT_FALSE(e->PreparePopup(nullptr, popup));
    ASSERT_TRUE(e->PreparePopup(module->Parent(), popup));
    EXPECT_FALSE(popup.Workplace);
    EXPECT_FALSE(popup.Delete);

    bool edit = false;
    // The first computer takes the general name ЛЮБОЙ. With that name used up, the second is
    // called COMPUTER plus its absolute index, becomes the selected node and comes back with edit
    // set.
    TComputerNode* first = e->AddComputer(module, &edit);
    EXPECT_EQ(first->FName, "ЛЮБОЙ");
    TComputerNode* second = e->AddComputer(module, &edit);
    EXPECT_TRUE(edit);
    EXPECT_EQ(second->FName, "COMPUTER" + QString::number(second->FNode->AbsoluteIndex()));
    EXPECT_EQ(e->Users.Selected, second->FNode);
    ASSERT_TRUE(e->PreparePopup(second->FNode, popup));
    EXPECT_FALSE(popup.Workplace);
    EXPECT_TRUE(popup.Delete);

    e->NodeEdited(second->FNode, "pc-buh");
    EXPECT_EQ(second->FName, "PC-BUH");
    EXPECT_EQ(second->FNode->Text, "PC-BUH");
    // Uniqueness ignores letter case: "любой" collides with the first computer's ЛЮБОЙ. The
    // exception leaves the node under its former name.
    try {
        e->NodeEdited(second->FNode, "любой");
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Для данного компьютера и модуля уже задана конфигурация");
    }
    EXPECT_EQ(second->FNode->Text, "PC-BUH");
    // Computers without an assignment write nothing.
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(ConfigAssignmentsTest, DropsReplaceRenamesRewriteAndDeletesRemoveRows)
{
    auto e = Open();
    TCfgTreeNode* module = Child(RootOf(e->Users, "РОЛЬ:Бухгалтер"), Module);
    TComputerNode* computer = e->AddComputer(module);
    Select(*e, 1);
    // Only a computer node accepts a configuration; a drop on the module is refused.
    EXPECT_FALSE(e->AssignConfiguration(module));
    ASSERT_TRUE(e->AssignConfiguration(computer->FNode));
    TUConfigurationNode* assignment = Assignment(computer->FNode);
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(Rows(), QStringList({"0 ЛЮБОЙ UPGR РОЛЬ:Бухгалтер 1"}));
    // The first row of an empty table gets ID 0, so 0 in FRowId names a real row and must not be
    // read as "none".
    EXPECT_EQ(assignment->FRowId, 0);

    // The same configuration again: nothing, no question.
    const int boxes = Boxes.size();
    EXPECT_FALSE(e->AssignConfiguration(computer->FNode));
    EXPECT_EQ(Boxes.size(), boxes);

    // Another one: asked; No keeps, Yes replaces the row.
    Select(*e, 2);
    // Only one answer is queued. The next call finds none and still goes through, so the fixture's
    // default counts as consent.
    Answer({IDNO});
    EXPECT_FALSE(e->AssignConfiguration(computer->FNode));
    EXPECT_EQ(Boxes.last(), "Заменить конфигурацию на новую?");
    EXPECT_EQ(Rows(), QStringList({"0 ЛЮБОЙ UPGR РОЛЬ:Бухгалтер 1"}));
    EXPECT_TRUE(e->AssignConfiguration(computer->FNode));
    // Fetched again, because the earlier node need not survive a replacement.
    assignment = Assignment(computer->FNode);
    ASSERT_EQ(computer->FNode->Count(), 1);
    EXPECT_EQ(assignment->FName, "Вторая");
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_TRUE(Rows()[0].endsWith("ЛЮБОЙ UPGR РОЛЬ:Бухгалтер 2"));
    // The new ID is not prescribed; what matters is that node and table agree on it.
    const int replaced = assignment->FRowId;
    EXPECT_EQ(Rows()[0].section(u' ', 0, 0).toInt(), replaced);

    // A rename writes a new row; a later deletion removes that one.
    e->NodeEdited(computer->FNode, "buh1");
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_TRUE(Rows()[0].endsWith("BUH1 UPGR РОЛЬ:Бухгалтер 2"));
    // The assignment pointer from before the rename is still in use: the node stays and only its
    // FRowId moves on.
    EXPECT_EQ(Rows()[0].section(u' ', 0, 0).toInt(), assignment->FRowId);
    // A bystander put in after loading. DeleteNode must remove its own row and leave this one.
    Row(50, "OTHER", "UPGR", "petrov", 1);
    e->DeleteNode(computer->FNode);
    EXPECT_EQ(Rows(), QStringList({"50 OTHER UPGR petrov 1"}));
    EXPECT_TRUE(e->FModified);
}

TEST_F(ConfigAssignmentsTest, AnUpdatedRowIsTheOneTheNodeKeeps)
{
    // The rows differ only in ID. Replacing through the first node removes row 7; row 8 matches
    // the same computer, module and user, so it receives configuration 2.
    Row(7, "PC", "UPGR", "petrov", 1);
    Row(8, "PC", "UPGR", "petrov", 1);
    auto e = Open();
    TCfgTreeNode* module = Child(RootOf(e->Users, "petrov"), Module);
    ASSERT_EQ(module->Count(), 2);
    Select(*e, 2);
    ASSERT_TRUE(e->AssignConfiguration(module->Item(0)));
    // Its own row went, and the other row of that computer took the
    // configuration: the node now names that row, not -1.
    EXPECT_EQ(Rows(), QStringList({"8 PC UPGR petrov 2"}));
    EXPECT_EQ(Assignment(module->Item(0))->FRowId, 8);
}

TEST_F(ConfigAssignmentsTest, DeletingAConfigurationTakesItsAssignmentNodesAndRows)
{
    // Rows 1 and 3 share configuration 1 under different roots, so the deletion has to search the
    // whole tree. Row 2 is the control.
    Row(1, "PC", "UPGR", "ivanov", 1);
    Row(2, "PC", "UPGR", "petrov", 2);
    Row(3, "PC2", "UPGR", "ЛЮБОЙ", 1);
    auto e = Open();
    Select(*e, 1);
    EXPECT_TRUE(e->DeleteConfiguration());
    EXPECT_EQ(Rows(), QStringList({"2 PC UPGR petrov 2"}));
    EXPECT_EQ(FindConfigurationNode(e->Users.GetFirstNode(), 1), nullptr);
    EXPECT_NE(FindConfigurationNode(e->Users.GetFirstNode(), 2), nullptr);
    // The computers stay, without an assignment.
    EXPECT_EQ(Child(RootOf(e->Users, "ivanov /Иванов И.И./"), Module)->Item(0)->Count(), 0);
}

TEST_F(ConfigAssignmentsTest, AnUnreadableAssignmentOpensTheConfigurationEditor)
{
    class TEditorWindow : public IConfigBaseWindow {
    public:
        // Counts the openings and answers false. ApplyRoleConfiguration is then expected to give
        // up with false and not to open the editor a second time.
        bool ShowConfigBaseDBForm() override
        {
            ++Opened;
            return false;
        }
        int Opened = 0;
    } window;
    // Declared after the window, so the service is withdrawn before the window itself is
    // destroyed.
    TServiceScope<IConfigBaseWindow> windowScope(&window);
    AdmUser().Current.Login = "ivanov";
    Db.Exec("DROP TABLE CFG_APPLICATION");
    EXPECT_FALSE(AdmUser().ApplyRoleConfiguration());
    EXPECT_EQ(window.Opened, 1);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes.first().startsWith("Ошибка при считывании путей к метаданным:\n")) << Boxes.first().toStdString();
}
