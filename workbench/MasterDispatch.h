#pragma once
// The operations through which the workbench reaches a metadata kind. Each
// master registers its implementation for its kinds at start-up; an empty
// answer (std::nullopt, or false from the void-like operations) means the
// kind has no implementation of that operation, and the workbench then
// takes the operation's default branch.
#include "workbench/MasterKinds.h"
#include "workbench/ObjectHandle.h"

#include "platform/Exception.h"

#include <QString>

#include <cstdint>
#include <optional>

// A version the master could not read; the run ends with its message.
class EVersionNotLoaded : public Exception {
public:
    using Exception::Exception;
};

class IMasterContext;
class TUpgradeTree;
class TUpgradeNode;
class TObjectList;

class TMasterOperations {
public:
    virtual ~TMasterOperations() = default;

    // Reads one version (a DAT file, or every DAT file of an installed
    // configuration by its priorities) into the object list of its side.
    // A version that cannot be read raises EVersionNotLoaded with the
    // master's message; nullopt: the kind loads its versions itself.
    virtual std::optional<bool> LoadVersion(IMasterContext&, bool /*installed*/, const QString& /*path*/,
                                            bool /*configuration*/)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& /*tree*/, TObjectList& /*objects*/,
                                         bool /*installed*/)
    {
        return std::nullopt;
    }
    virtual std::optional<QString> GetAlias(IMasterContext&, TUpgradeNode*) { return std::nullopt; }
    virtual std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode*) { return std::nullopt; }
    virtual std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode*) { return std::nullopt; }
    virtual std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* /*node*/, TUpgradeNode* /*other*/)
    {
        return std::nullopt;
    }
    // saveNow: false only in the middle of a merge of a kind that defers saving.
    virtual std::optional<bool> AddNodeData(IMasterContext&, TUpgradeNode* /*node*/, bool /*saveNow*/)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* /*newNode*/, TUpgradeNode* /*curNode*/,
                                                bool /*saveNow*/, bool /*whole*/)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> DeleteNodeData(IMasterContext&, TUpgradeNode*) { return std::nullopt; }
    // 0: the new object sorts before the installed one, 1: same, 2: after.
    virtual std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& /*newObj*/,
                                       const TObjectHandle& /*curObj*/, const QString& /*curName*/,
                                       const QString& /*newName*/)
    {
        return std::nullopt;
    }
    virtual bool DeleteObj(IMasterContext&) { return false; }
    virtual std::optional<bool> ObjIsEqu(IMasterContext&, const TObjectHandle& /*newObj*/,
                                         const TObjectHandle& /*curObj*/, const QString& /*curName*/,
                                         const QString& /*newName*/)
    {
        return std::nullopt;
    }
    virtual std::optional<QString> AddText(IMasterContext&, const TObjectHandle& /*newObj*/, const QString& /*newName*/)
    {
        return std::nullopt;
    }
    virtual bool DeleteDopObj(IMasterContext&) { return false; }
    virtual bool GetLoginData(IMasterContext&, TUpgradeNode*, QString& /*author*/, QString& /*changed*/) { return false; }
    virtual bool SetLoginData(IMasterContext&, TUpgradeNode*, const QString& /*author*/, const QString& /*changed*/)
    {
        return false;
    }
    // name + ";" + "dd.mm.yyyy hh:nn:ss" (the date may be empty).
    virtual std::optional<QString> GetValueSort(IMasterContext&, TObjectList& /*objects*/, int /*index*/,
                                                bool /*isNewVersion*/)
    {
        return std::nullopt;
    }

    // Naming of an object in the object chooser.
    virtual std::optional<QString> NaimComp(IMasterContext&, const QString& /*alias*/, const TObjectHandle& /*object*/)
    {
        return std::nullopt;
    }
    // Display text of an action item; pairs the chosen preparatory and final
    // actions with the other version's.
    virtual std::optional<QString> ActionText(IMasterContext&, const TObjectHandle& /*object*/) { return std::nullopt; }
    // The kind's part of narrowing the lists after the object chooser (the
    // screen-form master rebuilds its installed catalogue).
    virtual void AfterObjectSelection(IMasterContext&) {}
    // Database type caption of the catalogue's "CFGDB_VAL" description
    // (table kind); nullopt when there is none.
    virtual std::optional<QString> DatabaseTypeCaption(IMasterContext&, bool /*newVersion*/) { return std::nullopt; }
    // Stores a text edited in the external comparer into the installed
    // object of objectNode; nodeText is the compared node's text.
    virtual void ApplyComparerText(IMasterContext&, TUpgradeNode* /*objectNode*/, const QString& /*nodeText*/,
                                   const QString& /*text*/)
    {
    }
    // Stored priority of an object by object type (see GetObjectPriority);
    // installedSelection: look the object up again in the installed catalogue.
    virtual std::optional<int> StoredPriority(IMasterContext&, const TObjectHandle& /*object*/, int /*type*/,
                                              bool /*installedSelection*/)
    {
        return std::nullopt;
    }
};

// The registered kind's operations (KindRegistry.h), or null.
TMasterOperations* MasterOperations(int kind);
