#pragma once
// The shape of the table master's trees: one node per table with its
// properties, fields, indexes and triggers below, each element with its own
// property nodes. Property nodes are known by their position among their
// siblings; a node's role follows from its level and the caption of its
// parent or grandparent.
#include <QString>
#include <QStringList>

class TUpgradeNode;
class TUpgradeTree;
class TTblInfo;
class TTblField;
class TTblIndex;
class TTblTrigger;
class TImportedLookup;

// Captions of the groups, which are also the keys of the node roles.
namespace TblCaption {
extern const QString Fields;        // "Поля"
extern const QString Indexes;       // "Индексы"
extern const QString Triggers;      // "Триггеры"
extern const QString ValueList;     // "Список допустимых значений"
extern const QString Lookup;        // "Связь со справочником"
extern const QString ExtraLookups;  // "Дополнительные связи со справочником"
extern const QString PrevField;     // "Предыдущее поле"
} // namespace TblCaption

// Property captions in the order of their positions.
const QStringList& TblPropertyCaptions();      // 18
const QStringList& FieldPropertyCaptions();    // 25
const QStringList& LookupPropertyCaptions();   // 19
const QStringList& ExtraLookupCaptions();      // 6
const QStringList& IndexPropertyCaptions();    // 10
const QStringList& TriggerPropertyCaptions();  // 3

// Positions of the table properties and field properties that have a role.
enum : int {
    tpTableName = 4,
    tpServerType = 5,
    tpIndexOnOpen = 7,
    tpFields = 11,
    tpIndexes = 12,
    tpTriggers = 13,
    fpLength = 7,
    fpDecimals = 8,
    fpValueList = 11,
    fpLookup = 17,
    fpExtraLookups = 18,
    fpPrevField = 24,
};

enum class TTblNodeRole {
    None,
    Table,         // level 0
    TableProp,     // level 1
    Field,         // level 2 under "Поля"
    Index,         // level 2 under "Индексы"
    Trigger,       // level 2 under "Триггеры"
    FieldProp,     // level 3 under a field
    IndexProp,     // level 3 under an index
    TriggerProp,   // level 3 under a trigger
    ValueItem,     // level 4 under "Список допустимых значений"
    LookupProp,    // level 4 under "Связь со справочником"
    ExtraLookup,   // level 4 under "Дополнительные связи со справочником"
    ExtraLookupProp, // level 5
};

TTblNodeRole TblNodeRole(const TUpgradeNode* node);

// The objects a node stands for, from the node or its nearest ancestor
// that carries one; null when the node is not inside such an element.
TTblInfo* TblOfNode(const TUpgradeNode* node);
TTblField* FieldOfNode(const TUpgradeNode* node);
TTblIndex* IndexOfNode(const TUpgradeNode* node);
TTblTrigger* TriggerOfNode(const TUpgradeNode* node);
TImportedLookup* ExtraLookupOfNode(const TUpgradeNode* node);
// The element node (level 2) or additional-link node (level 4) above or at node.
TUpgradeNode* AncestorAtLevel(TUpgradeNode* node, int level);

// Value lists: lines separated by line breaks (a final break ends the last
// line, it does not start an empty one).
QStringList ValueListLines(const QString& text);
QString JoinValueListLines(const QStringList& lines);
// A line as its node shows it: "code <Tab> caption" (caption cut to 100),
// "<пусто>" for an empty line.
QString ValueLineDisplay(const QString& line);
// The value code of a displayed line: the text up to " <Tab> ".
QString ValueCodeOfDisplay(const QString& display);
// "group form поле - field" of an additional link.
QString ExtraLinkText(const TImportedLookup& link);

// Tree building. Installed trees mark every element node new (the
// comparison clears the marks of the ones that find a counterpart); the
// added subtrees of the change operations pass markNew false.
// deferred leaves the table's children to the tree's child builder.
TUpgradeNode* AddTableNode(TUpgradeTree& tree, TTblInfo* info, bool markNew, bool deferred = false);
void BuildTableChildren(TUpgradeNode* tableNode, TTblInfo* info, bool markNew);
void BuildGroupChildren(TUpgradeNode* groupNode, TTblInfo* info, bool markNew);
void BuildFieldChildren(TUpgradeNode* fieldNode, TTblField* field, bool markNew);
void BuildIndexChildren(TUpgradeNode* indexNode, TTblIndex* index);
void BuildTriggerChildren(TUpgradeNode* triggerNode, TTblTrigger* trigger);
void BuildValueListItems(TUpgradeNode* valueListNode, TTblField* field, bool markNew);
void BuildExtraLookupNodes(TUpgradeNode* groupNode, TTblField* field, bool markNew);
void BuildExtraLookupChildren(TUpgradeNode* linkNode);
// Rebuilds the property nodes of an element node (level 2) or of an
// additional link (level 4) from the element the node carries.
void RebuildElementNode(TUpgradeNode* elementNode, bool markNew);

// Whether candidate stands for the same element as node (case rules of the
// table master: table aliases without regard to case, element names with).
bool TblSyncNode(const TUpgradeNode* node, const TUpgradeNode* candidate);
