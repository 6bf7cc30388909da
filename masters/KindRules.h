#pragma once
// What the frame asks of the kinds whose masters are not built yet: the rules
// their node captions carry (which nodes take add and merge, which lines
// match by occurrence, where added items go, what the report leaves out).
// Each master takes its kind's class over when it is built.
#include "masters/MasterRegistration.h"
#include "workbench/CompareServices.h"
#include "workbench/MasterDispatch.h"

// Table forms.
class TTfRules : public TCompareServices {
public:
    bool MatchedByOccurrence(const TUpgradeNode* parent) override;
    bool BlocksAddMerge(const TUpgradeNode* node) override;
    std::optional<bool> DeleteAllowed(const TUpgradeNode* node) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
    bool InSkippableSection(const TUpgradeNode* node) override;
    bool StartsSkip(const TUpgradeNode* node, const QString& curValue, const QString& newValue) override;
};

// Workplace settings.
class TConfRules : public TCompareServices {
public:
    bool BlocksAddMerge(const TUpgradeNode* node) override;
};

// Print forms (the print-form master's rules).
class TPrnRules : public TCompareServices {
public:
    std::optional<bool> ValuesEqual(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode) override;
    bool KeepsChildrenOnReplace(const TUpgradeNode* node) override;
    TItemPlacement ItemPlacement(const TUpgradeNode* property) override;
};

// Screen forms: only the object and its first property groups are replaced
// whole; below them single properties and fonts.
class TScrRules : public TCompareServices {
public:
    std::optional<TNodeCommandStates> NodeCommands(IMasterContext& wb, const TUpgradeNode* node) override;
    std::optional<bool> DeleteAllowed(const TUpgradeNode* node) override;
};

// The main menu: the report names an item's parents (the menu master's rules).
class TMenuRules : public TCompareServices {
public:
    QString ReportObjectSuffix(IMasterContext& wb, TUpgradeNode* object) override;

protected:
    // Captions of a menu item's ancestors joined by "\"; the menu master
    // knows them.
    virtual QString ParentPath(IMasterContext&, TUpgradeNode*) { return QString(); }
};
