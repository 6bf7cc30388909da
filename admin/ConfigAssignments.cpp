/*
 * Shows and edits which configuration applies to which user, program module and computer. The
 * Users tree has four levels: user or role, module, computer, and the assigned configuration as
 * the computer's child. LoadUsersTree builds it from the stored assignment rows, and the payload
 * of each node sets its text, its picture and what its menu allows. Editing a computer or
 * assigning a configuration ends in SaveAssignment, which climbs from the configuration node to
 * the user to gather the key of the row. The configurations tree must be filled before the users
 * tree, because the rows refer to it.
 */
#include "admin/ConfigAssignments.h"

#include "admin/AdmUser.h"
#include "admin/RoleMan.h"
#include "admin/UserReg.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "common/WaitBox.h"
#include "database/AppConfiguration.h"
#include "database/KQuery.h"
#include "database/ServerHistory.h"

#include <algorithm>

bool ShowConfigBaseDBForm()
{
    return TService<IConfigBaseWindow>::Get().ShowConfigBaseDBForm();
}

std::vector<TModuleEntry>& ProgramModules()
{
    // Made on the first call and returned by reference, so callers can add modules to this one
    // shared list.
    static std::vector<TModuleEntry> modules{{QStringLiteral("UPGR"), QStringLiteral("ТАЛВЕК: Обновление")}};
    return modules;
}

const TModuleEntry* FindModuleEntry(const QString& code)
{
    const auto& modules = ProgramModules();
    auto it = std::find_if(modules.begin(), modules.end(), [&](const TModuleEntry& m) { return m.Code == code; });
    // The pointer leads into the vector, so it must not be kept while modules may still be added.
    // The code is compared exactly, case included.
    return it == modules.end() ? nullptr : &*it;
}

// ---------------------------------------------------------------------------
// Payloads

TUserNode::~TUserNode()
{
    // Only a user made for this node is deleted. Users taken from the user list remain the list's
    // property, so that list has to outlive their nodes.
    if (FOwned)
        delete FUser;
    FUser = nullptr;
}

void TUserNode::Attach(TCfgTreeNode* node)
{
    TCfgNodeInfo::Attach(node);
    if (!node || !FUser)
        return;
    // Login "IVAN" with full name "Ivan P." is shown as "IVAN /Ivan P./"; without a full name the
    // login stands alone.
    node->Text = FUser->FullName.isEmpty()
                     ? FUser->Login
                     : FUser->Login + QStringLiteral(" /") + FUser->FullName + QStringLiteral("/");
    node->Image = Image();
}

void TUserNode::PreparePopup(TCfgPopup& popup)
{
    // DeleteNode asks for these same permissions, so users and roles cannot be removed through
    // this tree. TRoleNode inherits the rule.
    popup.Workplace = false;
    popup.Delete = false;
}

TRoleNode::TRoleNode(const QString& role) : TUserNode(new TDescUser, true)
{
    // A role is presented as an owned user whose login is the prefix plus the role name.
    // LoadUsersTree and SaveAssignment can then treat it like any other user, and its rows carry
    // this prefixed login.
    FUser->Login = QStringLiteral("РОЛЬ:") + role;
}

void TProgrammNode::Attach(TCfgTreeNode* node)
{
    TCfgNodeInfo::Attach(node);
    if (!node)
        return;
    node->Text = FModule.Caption;
    node->Image = 3;
}

void TProgrammNode::PreparePopup(TCfgPopup& popup)
{
    popup.Workplace = true;
    popup.Delete = true;
}

void TComputerNode::Attach(TCfgTreeNode* node)
{
    TCfgNodeInfo::Attach(node);
    if (!node)
        return;
    node->Text = FName;
    node->Image = 1;
}

void TComputerNode::PreparePopup(TCfgPopup& popup)
{
    popup.Workplace = false;
    popup.Delete = true;
}

void TComputerNode::Rename(const QString& text)
{
    // Names are held in capitals, so "pc1" and "PC1" typed by the operator mean the same computer.
    const QString name = text.toUpper();
    if (name == FName)
        return;
    // The search covers the parent module's subtree only, so one computer may appear under several
    // modules or users. It runs before FName changes: after the exception the node still has its
    // old name. The node cannot find itself, as an equal name has already returned.
    if (FNode && FNode->Parent() && FindComputerNode(FNode->Parent(), name))
        throw Exception(QStringLiteral("Для данного компьютера и модуля уже задана конфигурация"));
    FName = name;
    // Attaching again to the same node rewrites its text from the new name.
    Attach(FNode);
    if (FNode)
        FNode->Owner()->Changed();
}

namespace {

// Depth first from the root, the root included.
template <class Match>
TCfgTreeNode* FindInSubtree(TCfgTreeNode* root, Match match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    // The search stops at the first match, so among equal nodes the one highest in tree order is
    // returned.
    for (int i = 0; i < root->Count(); ++i)
        if (TCfgTreeNode* found = FindInSubtree(root->Item(i), match))
            return found;
    return nullptr;
}

}  // namespace

TComputerNode* FindComputerNode(TCfgTreeNode* root, const QString& name)
{
    TCfgTreeNode* node = FindInSubtree(root, [&](TCfgTreeNode* n) {
        auto* computer = dynamic_cast<TComputerNode*>(n->Data);
        return computer && computer->FName == name;
    });
    // The plain cast is enough, because the match has already proved the type of this node's
    // payload.
    return node ? static_cast<TComputerNode*>(node->Data) : nullptr;
}

// Callers pass a user's root here, which limits the answer to that user's modules.
TProgrammNode* FindProgrammNode(TCfgTreeNode* root, const QString& moduleCode)
{
    TCfgTreeNode* node = FindInSubtree(root, [&](TCfgTreeNode* n) {
        auto* module = dynamic_cast<TProgrammNode*>(n->Data);
        return module && module->FModule.Code == moduleCode;
    });
    return node ? static_cast<TProgrammNode*>(node->Data) : nullptr;
}

// ---------------------------------------------------------------------------
// Editor

TConfigAssignmentEditor::TConfigAssignmentEditor()
{
    // A replaceable function: LoadUsersTree calls whatever is set, and takes an empty function to
    // mean that there are no roles.
    RoleNames = [] {
        TRoleList roles;
        GlobalRoleMan().FillRoleList(&roles, false);
        QStringList names;
        for (const TRoleListEntry& entry : roles)
            names << entry.Text;
        return names;
    };
}

bool TConfigAssignmentEditor::UsersAvailable()
{
    return CurrentUserReg() != nullptr;
}

void TConfigAssignmentEditor::LoadUsersTree()
{
    // A tree that already has nodes is not read again, so repeated calls cost nothing and keep the
    // nodes the operator is working with.
    if (Users.GetFirstNode())
        return;
    const QStringList roles = RoleNames ? RoleNames() : QStringList();
    TStorData& store = ApplicationStore();
    const TTblInfoBase& info = store.GetTblInfo();
    // Gives the alias as the table description spells it, or the requested name when the
    // description has no such field.
    auto column = [&](const char* alias) {
        const TTblField* field = FindFieldByAlias(info, QString::fromLatin1(alias));
        return field ? field->Alias : QString::fromLatin1(alias);
    };
    const QString userCol = column("USER_NAME"), moduleCol = column("MODULE"), computerCol = column("COMPUTER"),
                  cfgCol = column("CFG_ID"), idCol = column("ID");
    TKQuery q;
    q.DatabaseName = info.DbAlias;
    q.SetSQL(store.BuildSelect(false));
    q.Open();

    // Builds one user's branch of the tree. The single query result is walked again from the start
    // for each root, so rows of a login that has no root are never shown.
    auto addRoot = [&](TUserNode* payload) {
        TCfgTreeNode* root = payload->AddToTree(Users, nullptr);
        const QString login = payload->FUser->Login;
        for (q.First(); !q.Eof(); q.Next()) {
            // The stored value is trimmed before the comparison, but its case must agree with the
            // login.
            if (q.FieldByName(userCol)->AsString().trimmed() != login)
                continue;
            const QString code = q.FieldByName(moduleCol)->AsString().trimmed();
            // A row with an unknown module code is reported and skipped, and the remaining rows
            // are still loaded.
            const TModuleEntry* module = FindModuleEntry(code);
            if (!module) {
                ShowMessageBox(QStringLiteral("Модуль с кодом '") + code + QStringLiteral("' не существует."),
                               QString(), MB_OK | MB_ICONHAND);
                continue;
            }
            // Several rows of one module share its node: two computers stored for "UPGR" become
            // two children of a single module node.
            TProgrammNode* moduleNode = FindProgrammNode(root, code);
            if (!moduleNode) {
                moduleNode = new TProgrammNode(*module);
                moduleNode->AddToTree(Users, root);
            }
            auto* computer = new TComputerNode(q.FieldByName(computerCol)->AsString().trimmed());
            TCfgTreeNode* computerNode = computer->AddToTree(Users, moduleNode->FNode);
            // When the configuration is not found, the computer node made above remains, without a
            // child, so it can be given another configuration.
            const int cfgId = q.FieldByName(cfgCol)->AsInteger();
            if (TConfigurationNode* configuration = FindConfigurationNode(Configurations.GetFirstNode(), cfgId))
                (new TUConfigurationNode(q.FieldByName(idCol)->AsInteger(), *configuration))
                    ->AddToTree(Users, computerNode);
            else
                ShowMessageBox(QStringLiteral("Конфигурация с идентификатором ") + QString::number(cfgId) +
                                   QStringLiteral(" не существует."),
                               QString(), MB_OK | MB_ICONHAND);
        }
        // Every module can be given a computer, also where no row is yet.
        for (const TModuleEntry& module : ProgramModules())
            if (!FindProgrammNode(root, module.Code))
                (new TProgrammNode(module))->AddToTree(Users, root);
    };

    // The entry for any user comes first and is not in the user list, so its node owns the object
    // made here.
    auto* anyUser = new TDescUser;
    anyUser->Login = kAnyUserLogin;
    addRoot(new TUserNode(anyUser, true));
    // A list supplied from outside takes precedence over the common one.
    TAdmUser& list = UserList ? *UserList : AdmUser();
    // The false flag marks the user as borrowed: the pointer comes from the list, which goes on
    // owning it.
    for (const auto& user : list.Users)
        addRoot(new TUserNode(user.get(), false));
    for (const QString& role : roles)
        addRoot(new TRoleNode(role));
    Users.Changed();
}

void TConfigAssignmentEditor::TransferUsers()
{
    // Collects the problems that did not stop the synchronisation; those that did arrive as
    // exceptions and are passed on under a common heading.
    QString errors;
    try {
        TWaitBox wait(QStringLiteral("Обработка списка пользователей..."));
        // A separate list is loaded for this work, so the users shown in the tree are not touched
        // by it.
        TAdmUser users;
        users.ReloadUsers();
        users.SyncUsersToDatabase(errors);
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ошибка при обработке пользователей:\n") + QString::fromUtf8(e.what()));
    }
    // The wait box has already closed at the end of the try block, so it does not stand over the
    // list of errors.
    if (errors.isEmpty())
        return;
    const QStringList lines = errors.split(u'\n', Qt::SkipEmptyParts);
    TProtocolView view(&lines, QStringLiteral("Ошибки обработки пользователей"));
    view.Execute(PROT_SINGLE_CLOSE);
}

bool TConfigAssignmentEditor::PreparePopup(TCfgTreeNode* node, TCfgPopup& popup)
{
    if (!node)
        return false;
    if (node->Data)
        node->Data->PreparePopup(popup);
    // True means that there is a node to show a menu for, even if it has no payload to adjust the
    // menu.
    return true;
}

TComputerNode* TConfigAssignmentEditor::AddComputer(TCfgTreeNode* moduleNode, bool* edit)
{
    // A computer can be added only directly under a module, since SaveAssignment expects to find
    // the module as its parent.
    if (!moduleNode || !dynamic_cast<TProgrammNode*>(moduleNode->Data))
        return nullptr;
    // The first computer of a module stands for any computer, under the same constant that names
    // any user. Once that entry exists, later ones get a name of their own.
    const QString name = FindComputerNode(moduleNode, kAnyUserLogin) ? QString() : kAnyUserLogin;
    auto* computer = new TComputerNode(name);
    TCfgTreeNode* node = computer->AddToTree(Users, moduleNode);
    // The number is the node's position in the tree, so the node has to be added before it can be
    // named: position 7 gives "COMPUTER7".
    if (name.isEmpty())
        computer->Rename(QStringLiteral("COMPUTER") + QString::number(node->AbsoluteIndex()));
    Users.Selected = node;
    if (edit)
        *edit = true;
    Users.Changed();
    return computer;
}

void TConfigAssignmentEditor::NodeEdited(TCfgTreeNode* node, const QString& text)
{
    if (!node || !node->Data)
        return;
    // The text is set first because saving reads the names back from the payloads. If SetText
    // throws, nothing is saved.
    node->Data->SetText(text);
    SaveAssignment(node);
}

bool TConfigAssignmentEditor::AssignConfiguration(TCfgTreeNode* target)
{
    if (!target || !dynamic_cast<TComputerNode*>(target->Data) || !FCurrentConfiguration)
        return false;
    // A computer holds one configuration at most. Choosing the same one again changes nothing, and
    // a different one replaces it only after the operator agrees.
    if (TCfgTreeNode* first = target->GetFirstChild()) {
        auto* old = dynamic_cast<TUConfigurationNode*>(first->Data);
        if (!old || old->FId == FCurrentConfiguration->FId)
            return false;
        if (ShowMessageBox(QStringLiteral("Заменить конфигурацию на новую?"), QString(), MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return false;
        Users.Delete(first);
    }
    // The row id is -1 until the assignment is stored. The node must be in the tree before saving,
    // because the user, module and computer are found through its parents.
    auto* assignment = new TUConfigurationNode(-1, *FCurrentConfiguration);
    TCfgTreeNode* node = assignment->AddToTree(Users, target);
    assignment->FRowId = SaveAssignment(node);
    Users.Selected = node;
    Users.Changed();
    return true;
}

// Accepts either a computer node or its configuration node. A computer without a configuration has
// nothing to store and gives -1, so renaming it changes the tree alone.
int TConfigAssignmentEditor::SaveAssignment(TCfgTreeNode* node)
{
    if (!node)
        return -1;
    TCfgTreeNode* assignmentNode = node;
    if (dynamic_cast<TComputerNode*>(node->Data))
        assignmentNode = node->GetFirstChild();
    auto* assignment = assignmentNode ? dynamic_cast<TUConfigurationNode*>(assignmentNode->Data) : nullptr;
    if (!assignment)
        return -1;
    // The climb goes from configuration to computer, module and user. If a level is absent or of
    // another type, the method leaves before anything is deleted or written.
    TCfgTreeNode* computerNode = assignmentNode->Parent();
    TCfgTreeNode* moduleNode = computerNode ? computerNode->Parent() : nullptr;
    TCfgTreeNode* userNode = moduleNode ? moduleNode->Parent() : nullptr;
    auto* computer = computerNode ? dynamic_cast<TComputerNode*>(computerNode->Data) : nullptr;
    auto* module = moduleNode ? dynamic_cast<TProgrammNode*>(moduleNode->Data) : nullptr;
    auto* user = userNode ? dynamic_cast<TUserNode*>(userNode->Data) : nullptr;
    if (!computer || !module || !user || !user->FUser)
        return -1;
    // This must stay after the checks above: an incomplete path then leaves the earlier assignment
    // as it was.
    DeleteAssignment(assignment);
    TAppConfiguration configuration(computer->FName, module->FModule.Code, user->FUser->Login);
    configuration.DatabaseName = ApplicationAlias();
    int rowId = configuration.Assign(assignment->FId);
    if (rowId < 0) {
        // Another row of that computer, module and user took the
        // configuration: the node follows that row.
        TKQuery q;
        q.DatabaseName = configuration.DatabaseName;
        // Should several rows fit, the ordering makes the choice definite: of ids 12 and 15, the
        // node takes 12. If none fits, the id stays negative.
        q.SetSQL(QStringLiteral("select ID from CFG_APPLICATION where COMPUTER = :COMPUTER and MODULE = :MODULE and "
                                "USER_NAME = :USER_NAME order by ID"));
        q.ParamByName(QStringLiteral("COMPUTER"))->SetTyped(ftString, configuration.Computer);
        q.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, configuration.Module);
        q.ParamByName(QStringLiteral("USER_NAME"))->SetTyped(ftString, configuration.UserName);
        q.Open();
        if (!q.IsEmpty())
            rowId = q.Fields(0)->AsInteger();
    }
    SetModified();
    // The node keeps the id of the row that now stands for it, so a later save or deletion does
    // not work with the old one.
    assignment->FRowId = rowId;
    return rowId;
}

void TConfigAssignmentEditor::DeleteNode(TCfgTreeNode* node)
{
    if (!node || !node->Data)
        return;
    // The payload's menu rules are asked again here, so a deletion that comes by another way than
    // the menu is held to the same limits.
    TCfgPopup popup;
    node->Data->PreparePopup(popup);
    if (!popup.Delete)
        return;
    Users.Delete(node);
}
