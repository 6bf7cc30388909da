#pragma once
// What a master sees of the run it serves, in place of the whole workbench:
// the kind, the two versions' object lists and trees, the run's paths, and
// the few frame services a command needs. The workbench lends it; the
// masters move onto it kind by kind.
#include "workbench/MasterKinds.h"

#include <QString>

class QWidget;
class TObjectList;
class TUpgradeNode;
class TUpgradeTree;

class IMasterContext {
public:
    virtual ~IMasterContext() = default;

    virtual MasterKind RunKind() const = 0;
    // A version's object list and tree; null before the run has them.
    virtual TObjectList* ObjectsOf(bool installed) const = 0;
    virtual TUpgradeTree* TreeOf(bool installed) const = 0;
    // The tree the window shows for a side, whatever the swap.
    virtual TUpgradeTree& ShownTree(bool installed) = 0;
    // After a swap the installed version stands on the new side: a command
    // meant for the installed version works on that side's objects.
    virtual bool SidesAreSwapped() const = 0;
    // The paths the version dialog gave, the installed configuration's
    // master file and the menu kind's access-rights file.
    virtual QString VersionPath(bool installed) const = 0;
    virtual QString ConfigurationMasterFile() const = 0;
    virtual QString AccessRightsPath() const = 0;
    // The node standing for node in the other tree, or null.
    virtual TUpgradeNode* Counterpart(TUpgradeTree* other, TUpgradeNode* node) = 0;
    // The same for a child of otherParent (null: a root) in the other tree.
    virtual TUpgradeNode* FindChildCounterpart(TUpgradeTree* other, TUpgradeNode* otherParent,
                                               TUpgradeNode* node) = 0;

    // A command that rebuilt part of a tree marks and compares it again:
    // parent null stands for the whole tree.
    virtual void MarkSubtree(TUpgradeTree* tree, TUpgradeNode* parent, bool markNew) = 0;
    virtual void CompareNodes(TUpgradeTree* walked, TUpgradeNode* parent, bool showProgress, bool stopAtFirst,
                              bool structureOnly, TUpgradeNode* otherParent, TUpgradeTree* other) = 0;
    virtual void RecompareObject(TUpgradeNode* node) = 0;
    // Turns the trees' node events on or off; returns how they were, for
    // the caller to put back.
    virtual bool SetNodeEventsOn(bool on) = 0;

    // The node commands a master's command builds on.
    virtual TUpgradeNode* AddNode(TUpgradeNode* node, bool saveNow, bool refresh) = 0;
    virtual void PositionAddedItem(TUpgradeNode* newProperty, TUpgradeNode*& curProperty, bool keepPointer) = 0;
    virtual QString GetSecondaryValue(TUpgradeNode* node) = 0;

    // The run's caption and the window that owns its messages.
    virtual QString RunCaption() const = 0;
    virtual QWidget* MessageOwner() const = 0;
};

// What a master's entry sees while it sets its run up: the master context
// and the steps of choosing, loading and comparing the two versions, each
// answering false when the user stopped or a version could not be read.
class IMasterRun : public IMasterContext {
public:
    // The version dialog under title (the alias chooser for the table-kept
    // kinds); the paths chosen become the run's.
    virtual bool SelectVersions(const QString& title, const QString& defaultFileName, QString& newPath,
                                QString& installedPath) = 0;
    // The same under the kind's own title and default DAT file.
    virtual bool SelectKindVersions(QString& newPath, QString& installedPath) = 0;
    // Both chosen versions read through the kind's LoadVersion.
    virtual bool LoadVersions() = 0;
    // Chosen, loaded and compared, as a plain DAT-kept kind runs.
    virtual bool PrepareRun(const QString& newPath, const QString& installedPath) = 0;
    // The trees built from the object lists and compared.
    virtual bool PrepareComparison() = 0;
};
