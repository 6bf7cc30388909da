#pragma once
// What the comparison engine and the node commands ask of a kind beyond its
// sixteen operations: every rule that a kind decides by its node captions or
// by what its objects hold. A master registers its implementation for its
// kinds at start-up; an unregistered kind answers "no special rule", so the
// frame takes its plain way.
#include "workbench/MasterKinds.h"

#include <QString>

#include <optional>

class IMasterContext;
class TUpgradeNode;
class TPositionedCollection;

// The commands the window offers for a selected node of the new tree.
struct TNodeCommandStates {
    bool Add = false;
    bool Replace = false;
    bool Merge = false;
};

// Where an added collection item is placed: by position in an ordered
// collection of the object, in a plain list the kind keeps (print-form
// parameters), or in a list of bands of the kind's band types.
enum class TItemPlacement { None, Collection, List, Bands };

class TCompareServices {
public:
    virtual ~TCompareServices() = default;

    // ---- matching and comparing ----
    // A key such that two nodes of one level stand for the same element
    // exactly when their keys are equal (as SyncNode decides); lets the
    // counterpart search use an index instead of scanning. nullopt: none.
    virtual std::optional<QString> MatchKey(IMasterContext&, TUpgradeNode* /*node*/) { return std::nullopt; }
    // Childless children of this parent are matched by occurrence (a list
    // of lines) rather than by position (a list of properties).
    virtual bool MatchedByOccurrence(const TUpgradeNode* /*parent*/) { return false; }
    // The kind's own equality of two leaves; nullopt: their texts decide.
    virtual std::optional<bool> ValuesEqual(IMasterContext&, TUpgradeNode* /*newNode*/, TUpgradeNode* /*curNode*/)
    {
        return std::nullopt;
    }

    // ---- commands ----
    // The kind's own command states of a node; nullopt: the frame's rules.
    virtual std::optional<TNodeCommandStates> NodeCommands(IMasterContext&, const TUpgradeNode* /*node*/)
    {
        return std::nullopt;
    }
    // Why a change of this node could not be written into the installed
    // version, empty when it could (the installed file opens read-only).
    // The node is the new tree's for the commands that carry it over, the
    // installed tree's with deleting.
    virtual QString WriteRefusal(IMasterContext&, const TUpgradeNode* /*node*/, bool /*deleting*/) { return QString(); }
    // Add and merge are never offered on this node (a group whose parts are
    // carried with their element).
    virtual bool BlocksAddMerge(const TUpgradeNode* /*node*/) { return false; }
    // "Дополнить" also carries differences of this leaf (a length that may
    // grow), when AllowsGrowth agrees for the pair.
    virtual bool IsGrowthNode(const TUpgradeNode* /*node*/) { return false; }
    virtual bool AllowsGrowth(const TUpgradeNode* /*newNode*/, const TUpgradeNode* /*curNode*/) { return true; }
    // Whether an installed node marked new may be deleted; nullopt: when it
    // has children.
    virtual std::optional<bool> DeleteAllowed(const TUpgradeNode* /*node*/) { return std::nullopt; }
    // A replaced node with children keeps its installed children.
    virtual bool KeepsChildrenOnReplace(const TUpgradeNode* /*node*/) { return false; }

    // ---- positions of added items ----
    virtual TItemPlacement ItemPlacement(const TUpgradeNode* /*property*/) { return TItemPlacement::None; }
    // The ordered collection that holds the element of an item node (the
    // property's parent), with the element's index in it; null when none.
    virtual TPositionedCollection* ItemCollection(IMasterContext&, TUpgradeNode* /*curProperty*/, int& /*index*/)
    {
        return nullptr;
    }
    // Plain lists and bands: the element's position in its list (the kind
    // finds the list from the item node), and the move inside that list.
    virtual std::optional<int> ListIndex(IMasterContext&, TUpgradeNode* /*item*/) { return std::nullopt; }
    virtual void MoveListItem(IMasterContext&, TUpgradeNode* /*item*/, int /*from*/, int /*to*/) {}
    // Band type an item node carries (items of one type keep together).
    virtual std::optional<int> BandType(IMasterContext&, TUpgradeNode* /*band*/) { return std::nullopt; }
    // Section and item loaders; the node is filled unmarked. False when the
    // kind has no loader for the section of that property.
    virtual bool LoadSection(IMasterContext&, TUpgradeNode* /*section*/, TUpgradeNode* /*newProperty*/) { return false; }
    virtual bool LoadItemNode(IMasterContext&, TUpgradeNode* /*item*/, TUpgradeNode* /*newProperty*/) { return false; }

    // ---- the differences report ----
    // A leaf that the report names by its own text (a line of a list).
    virtual bool ReportsOwnText(const TUpgradeNode* /*node*/) { return false; }
    // Leaves of a section whose rest the report leaves out once a switch
    // node says it is off (no link, no tree), and that switch itself.
    virtual bool InSkippableSection(const TUpgradeNode* /*node*/) { return false; }
    virtual bool StartsSkip(const TUpgradeNode* /*node*/, const QString& /*curValue*/, const QString& /*newValue*/)
    {
        return false;
    }
    // Text after an object's name in the report (a menu item's parents).
    virtual QString ReportObjectSuffix(IMasterContext&, TUpgradeNode* /*object*/) { return QString(); }

    // ---- content built on demand ----
    // The node that holds an object's content built on demand (the "Форма"
    // of a screen form), and its loader; control nodes marked new with markNew.
    virtual TUpgradeNode* LazyContentNode(IMasterContext&, TUpgradeNode* /*object*/) { return nullptr; }
    virtual void LoadLazyContent(IMasterContext&, TUpgradeNode* /*contentNode*/, bool /*markNew*/) {}

    // ---- objects ----
    // Releases the object an object node carries (hiding identical rows
    // of the table-kept kinds).
    virtual void ReleaseObject(IMasterContext&, TUpgradeNode* /*object*/) {}
    // After a command failed half way: the installed object is read again
    // from the installed version, dropping what was changed but not saved.
    virtual void RevertObject(IMasterContext&, TUpgradeNode* /*curObject*/) {}
};

// The registered kind's rules (KindRegistry.h). Never null: an unregistered kind gets an implementation that knows nothing.
TCompareServices& CompareServices(int kind);

// Rules of the comparison shared by the workbench's modules.
struct TCompareRules {
    static bool MasterProt();
    static bool IsSupervisor();
    static bool IsSpecProps();
    static bool CompNoTypeBD();
};
