#pragma once
// The flag word a master stores in a property leaf of a workbench tree, the
// leaf helpers of the tree loaders, and the priority of a node's object.
#include "workbench/ObjectHandle.h"

#include <QString>

#include <cstdint>

class TUpgradeNode;
class IMasterContext;

constexpr std::uintptr_t nfTextBody = 1;
constexpr std::uintptr_t nfCompared = 2;
constexpr std::uintptr_t nfReplaceable = 4;
constexpr std::uintptr_t nfExternalText = 8;

void AddFlaggedNode(TUpgradeNode* parent, const QString& text, bool textBody, bool compared, bool replaceable,
                    bool externalText);
TUpgradeNode* AddChildNode(TUpgradeNode* parent, const QString& text);

bool IsTextBodyNode(const TUpgradeNode* node);
bool IsComparedNode(const TUpgradeNode* node);
bool IsReplaceableNode(const TUpgradeNode* node);
bool IsExternalTextNode(const TUpgradeNode* node);

// Object types of GetObjectPriority.
enum TPriorityObjectType : int {
    potProcedure = 0,
    potPrintForm = 1,
    potQuery = 2,
    potReport = 3,
    potRole = 4,
    potScreenForm = 5,
    potTable = 6,
    potTableForm = 7,
    potTableType = 8,
    potAction = 9,
};

std::uint8_t GetObjectPriority(IMasterContext& workbench, const TObjectHandle& object, int type, TUpgradeNode* node);
