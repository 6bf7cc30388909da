#pragma once
// Which configuration a user (a role, any user) gets in a program module on
// a computer: the assignment tree of the configuration editor over the rows
// of CFG_APPLICATION.
#include "database/ConfigEditor.h"

#include <functional>
#include <vector>

class TAdmUser;

// The configuration editor's window, modal; true when something was
// changed. Lent by the window library.
class IConfigBaseWindow {
public:
    static QString ServiceName() { return QStringLiteral("Настройка конфигураций метаданных"); }
    virtual ~IConfigBaseWindow() = default;
    virtual bool ShowConfigBaseDBForm() = 0;
};
bool ShowConfigBaseDBForm();
class TDescUser;

// A program module of the installation: the code CFG_APPLICATION stores and
// a caption.
struct TModuleEntry {
    QString Code;
    QString Caption;
};

// This program's modules: its own code and caption.
std::vector<TModuleEntry>& ProgramModules();
const TModuleEntry* FindModuleEntry(const QString& code);

// The pseudo-user of any user.
inline const QString kAnyUserLogin = QStringLiteral("ЛЮБОЙ");

class TUserNode : public TCfgNodeInfo {
public:
    // An owned description is freed with the node.
    TUserNode(TDescUser* user, bool owned) : FUser(user), FOwned(owned) {}
    ~TUserNode() override;
    void Attach(TCfgTreeNode* node) override;
    bool CanEdit() const override { return false; }
    void PreparePopup(TCfgPopup& popup) override;

    TDescUser* FUser;

protected:
    virtual int Image() const { return 2; }

private:
    bool FOwned;
};

class TRoleNode : public TUserNode {
public:
    // The node's own description, whose login is "РОЛЬ:" + the role.
    explicit TRoleNode(const QString& role);

protected:
    int Image() const override { return 4; }
};

class TProgrammNode : public TCfgNodeInfo {
public:
    explicit TProgrammNode(const TModuleEntry& module) : FModule(module) {}
    void Attach(TCfgTreeNode* node) override;
    bool CanEdit() const override { return false; }
    void PreparePopup(TCfgPopup& popup) override;

    TModuleEntry FModule;
};

class TComputerNode : public TCfgNodeInfo {
public:
    explicit TComputerNode(const QString& name) : FName(name.toUpper()) {}
    void Attach(TCfgTreeNode* node) override;
    void SetText(const QString& text) override { Rename(text); }
    void PreparePopup(TCfgPopup& popup) override;
    // Upper case; a name another computer of the module has is refused.
    void Rename(const QString& text);

    QString FName;
};

TComputerNode* FindComputerNode(TCfgTreeNode* root, const QString& name);
TProgrammNode* FindProgrammNode(TCfgTreeNode* root, const QString& moduleCode);

class TConfigAssignmentEditor : public TConfigBaseEditor {
public:
    TConfigAssignmentEditor();

    // The users and roles come from the logon component's user list.
    static bool UsersAvailable();

    void LoadUsersTree() override;
    void TransferUsers() override;

    // The pop-up menu's state for the node; false when there is none.
    bool PreparePopup(TCfgTreeNode* node, TCfgPopup& popup);
    // A new computer under the module node, selected; the window begins its
    // in-place editing when `edit` is set.
    TComputerNode* AddComputer(TCfgTreeNode* moduleNode, bool* edit = nullptr);
    // The edited text of a node, then its assignment's row anew.
    void NodeEdited(TCfgTreeNode* node, const QString& text);
    // Drop of the current configuration onto a node; false when nothing changed.
    bool AssignConfiguration(TCfgTreeNode* target);
    // The row of the node's assignment; -1 when none was written.
    int SaveAssignment(TCfgTreeNode* node);
    // A module or computer node with its subtree and rows.
    void DeleteNode(TCfgTreeNode* node);

    // The users shown; the logon's list unless set.
    TAdmUser* UserList = nullptr;
    std::function<QStringList()> RoleNames;
};
