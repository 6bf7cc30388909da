#pragma once
// What the comparison engine and the node commands need to know of a kind
// beyond its sixteen operations: the sizes behind the administrator's
// special comparisons, the screen-form contents, the ordered collections of
// an object and their loaders. A master registers its implementation for
// its kinds at start-up; an unregistered kind answers "nothing known".
#include "workbench/MasterKinds.h"

#include <QString>

#include <optional>

class TWorkbench;
class TUpgradeNode;
class TPositionedCollection;

// The ordered collections of an object that an added item is placed in.
enum class TItemCollectionId {
    TblFields,
    TfGroupTrees,
    TfButtons,
    TfColumns,
    TfConds,
    TfTotals,
    TfSorts,
    QryColumns,
    RepParams,
    RepGroups,
};

class TCompareServices {
public:
    virtual ~TCompareServices() = default;

    // A key such that two nodes of one level stand for the same element
    // exactly when their keys are equal (as SyncNode decides); lets the
    // counterpart search use an index instead of scanning. nullopt: none.
    virtual std::optional<QString> MatchKey(TWorkbench&, TUpgradeNode* /*node*/) { return std::nullopt; }
    // Size of the element an item node carries: the field length of a
    // table, the width of a query column, the width of the report column of
    // a report header item.
    virtual std::optional<int> ElementSize(TWorkbench&, TUpgradeNode* /*item*/) { return std::nullopt; }
    // Alias of the table description an object node carries.
    virtual std::optional<QString> TableAlias(TWorkbench&, TUpgradeNode* /*object*/) { return std::nullopt; }
    // Text of the list of allowed values of the field a field node carries.
    virtual std::optional<QString> ValueListText(TWorkbench&, TUpgradeNode* /*field*/) { return std::nullopt; }
    // Structural equality of the screen-form descriptions two nodes carry.
    virtual std::optional<bool> ScrFormsEqual(TWorkbench&, TUpgradeNode* /*newNode*/, TUpgradeNode* /*curNode*/)
    {
        return std::nullopt;
    }
    // The "Форма" child of a screen-form object; may raise when absent.
    virtual TUpgradeNode* ScrFormContentNode(TWorkbench&, TUpgradeNode* /*object*/) { return nullptr; }
    // Fills an empty "Форма" node; control nodes marked new with markNew.
    virtual void LoadScrFormContent(TWorkbench&, TUpgradeNode* /*formNode*/, bool /*markNew*/) {}
    // Captions of a menu item's ancestors joined by "\".
    virtual QString MenuItemParentPath(TWorkbench&, TUpgradeNode* /*object*/) { return QString(); }

    // The collection of the object (objectNode carries the description) and
    // the index of element in it; null when there is none.
    virtual TPositionedCollection* ItemCollection(TWorkbench&, TUpgradeNode* /*objectNode*/, TItemCollectionId,
                                                  void* /*element*/, int& /*index*/)
    {
        return nullptr;
    }
    // Report bands and print-form parameters: the element's position in
    // its plain list (the kind finds the list from the item node), and the
    // move inside that list.
    virtual std::optional<int> ListIndex(TWorkbench&, TUpgradeNode* /*item*/) { return std::nullopt; }
    virtual void MoveListItem(TWorkbench&, TUpgradeNode* /*item*/, int /*from*/, int /*to*/) {}
    // Header (0) or footer (1) band an item node carries.
    virtual std::optional<int> BandType(TWorkbench&, TUpgradeNode* /*band*/) { return std::nullopt; }
    // Section and item loaders; the node is filled unmarked.
    virtual void LoadSection(TWorkbench&, TUpgradeNode* /*section*/, const QString& /*sectionText*/) {}
    virtual void LoadItemNode(TWorkbench&, TUpgradeNode* /*item*/, const QString& /*sectionText*/) {}

    // Releases the object an object node carries (hiding identical rows
    // of the table-kept kinds).
    virtual void ReleaseObject(TWorkbench&, TUpgradeNode* /*object*/) {}
    // After a command failed half way: the installed object is read again
    // from the installed version, dropping what was changed but not saved.
    virtual void RevertObject(TWorkbench&, TUpgradeNode* /*curObject*/) {}
};

// Registration by kind; the registry does not own the implementations.
void RegisterCompareServices(MasterKind kind, TCompareServices* services);
void UnregisterCompareServices(MasterKind kind);
// Never null: an unregistered kind gets an implementation that knows nothing.
TCompareServices& CompareServices(int kind);

// Rules of the comparison shared by the workbench's modules.
struct TCompareRules {
    // Compared object by object, with the full comparison deferred.
    static bool ObjectLevelKind(int kind);
    // Keep the author and date of the last change of an object.
    static bool StampedKind(int kind);
    // Kept in database tables.
    static bool TableKind(int kind) { return kind >= 15 && kind <= 21; }
    // A childless node matched by occurrence rather than by position.
    static bool MatchedByOccurrence(int kind, const TUpgradeNode* parent);
    static bool MasterProt();
    static bool IsSupervisor();
    static bool IsSpecProps();
    static bool CompNoTypeBD();
};
