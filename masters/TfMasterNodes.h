#pragma once
// The shape of the table-form master's trees: one node per table form with
// its 26 properties and groups below, each element of a group with its own
// property nodes. Property nodes are known by their position among their
// siblings; a node's role follows from its level and the captions of its
// parent and grandparent.
#include <QString>
#include <QStringList>

class TUpgradeNode;
class TUpgradeTree;
class TTfInfo;
class TTfColumn;
class TTfToolItem;
class TTreeInfoItem;
class TCondItem;
class TCondGroup;
class TXTotal;
class TOrder;
class TImportedLookup;

namespace TfCaption {
extern const QString PrintForms;   // "Псевдоним печатной формы"
extern const QString Reports;      // "Шаблоны отчетов"
extern const QString Trees;        // "Дерево групп"
extern const QString Events;       // "События"
extern const QString Columns;      // "Колонки"
extern const QString Conds;        // "Условия"
extern const QString Totals;       // "Итоги"
extern const QString Orders;       // "Сортировки"
extern const QString Buttons;      // "Кнопки"
extern const QString Colors;       // "Раскраски"
extern const QString Lookup;       // "Связь со справочником"
extern const QString ExtraLookups; // "Дополнительные связи со справочником"
extern const QString ColorConds;   // "Условия раскраски"
} // namespace TfCaption

// Positions of the level-1 nodes and of the element properties that have a role.
enum : int {
    tfpAlias = 0,
    tfpPrintForms = 11,
    tfpReports = 12,
    tfpTotalsByLoop = 17,
    tfpTrees = 18,
    tfpEvents = 19,
    tfpColumns = 20,
    tfpConds = 21,
    tfpTotals = 22,
    tfpOrders = 23,
    tfpButtons = 24,
    tfpColors = 25,
    tfpCount = 26,
    tcpLookup = 25,
    tcpExtraLookups = 26,
    tcpPrev = 35,
    tcdLookup = 2,
    tcdPrev = 4,
    ttrPrev = 25,
    ttoPrev = 5,
    torPrev = 4,
    tbtProcedure = 2,
    tbtPrev = 15,
    tclConds = 4,
};

const QStringList& TfPropertyCaptions();       // 26, level 1
const QStringList& TfEventCaptions();          // 14
const QStringList& TfTreePropertyCaptions();   // 26
const QStringList& TfColumnPropertyCaptions(); // 37
const QStringList& TfColumnLookupCaptions();   // 19
const QStringList& TfCondPropertyCaptions();   // 5
const QStringList& TfCondLookupCaptions();     // 9
const QStringList& TfTotalPropertyCaptions();  // 6
const QStringList& TfOrderPropertyCaptions();  // 5
const QStringList& TfButtonPropertyCaptions(); // 16
const QStringList& TfColorPropertyCaptions();  // 5

enum class TTfNodeRole {
    None,
    Form,          // level 0
    FormProp,      // level 1
    PrintForm,     // level 2 under "Псевдоним печатной формы"
    Report,        // level 2 under "Шаблоны отчетов"
    Tree,          // level 2 elements ...
    Event,
    Column,
    Cond,
    Total,
    Order,
    Button,
    Color,
    TreeProp,      // level 3 properties of the elements
    ColumnProp,
    CondProp,
    TotalProp,
    OrderProp,
    ButtonProp,
    ColorProp,
    ColumnLookupProp, // level 4 under a column's "Связь со справочником"
    ExtraLookup,      // level 4 under "Дополнительные связи со справочником"
    CondLookupProp,   // level 4 under a condition's "Связь со справочником"
    ColorCond,        // level 4 under "Условия раскраски"
    ExtraLookupProp,  // level 5
};

TTfNodeRole TfNodeRole(const TUpgradeNode* node);
// The element role a property role belongs to (ColumnProp -> Column ...).
TTfNodeRole TfElementRoleOf(TTfNodeRole propertyRole);

// The objects a node stands for, from the node or its nearest ancestor
// that carries one; null when the node is not inside such an element.
TTfInfo* TfOfNode(const TUpgradeNode* node);
TTreeInfoItem* TfTreeOfNode(const TUpgradeNode* node);
TTfColumn* TfColumnOfNode(const TUpgradeNode* node);
TCondItem* TfCondOfNode(const TUpgradeNode* node);
TXTotal* TfTotalOfNode(const TUpgradeNode* node);
TOrder* TfOrderOfNode(const TUpgradeNode* node);
TTfToolItem* TfButtonOfNode(const TUpgradeNode* node);
TCondGroup* TfColorOfNode(const TUpgradeNode* node);
TImportedLookup* TfExtraLookupOfNode(const TUpgradeNode* node);
TUpgradeNode* TfAncestorAtLevel(TUpgradeNode* node, int level);
// The index in its form's collection of the element an element node
// stands for; -1 for other nodes and for an element the form does not hold.
int TfElementIndex(const TTfInfo& info, const TUpgradeNode* element);

// The pieces of a print-form or report-template list text as the tree
// shows them: every piece before a ";" (an empty one too), the piece after
// the last ";" only when it is not empty.
QStringList TfListPieces(const QString& text);
// Captions and sync keys of the elements.
QString TfColumnCaption(const TTfColumn& column);
QString TfColumnKey(const TTfColumn& column);
QString TfCondCaption(const TCondItem& cond);
QString TfButtonCaption(const TTfToolItem& button);
// Whether the tree lists the button: an inherited, unchanged one only while
// the tool's setting "IsInheritingButton" is on.
bool TfButtonListed(const TTfToolItem& button);
int TfListedButtonCount(const TTfInfo& info);
int TfUsedColorCount(const TTfInfo& info);

// Tree building. Installed trees mark every element node new (the
// comparison clears the marks of the ones that find a counterpart); the
// change operations pass markNew false. deferred leaves the form's
// children to the tree's child builder.
TUpgradeNode* AddFormNode(TUpgradeTree& tree, TTfInfo* info, bool markNew, bool deferred = false);
void BuildFormChildren(TUpgradeNode* formNode, TTfInfo* info, bool markNew);
// The element nodes of a level-1 group (or the list items of the two lists).
void BuildTfGroupChildren(TUpgradeNode* groupNode, TTfInfo* info, bool markNew);
// The property nodes of an element node (level 2) or of an additional
// link (level 4), from the element the node carries.
void BuildTfElementChildren(TUpgradeNode* elementNode, bool markNew);
void RebuildTfElementNode(TUpgradeNode* elementNode, bool markNew);
void BuildTfExtraLookupNodes(TUpgradeNode* groupNode, TTfColumn* column, bool markNew);

// Whether candidate stands for the same thing as node; and a key that is
// equal for exactly the pairs the sync accepts (level by level).
bool TfSyncNode(const TUpgradeNode* node, const TUpgradeNode* candidate);
QString TfMatchKey(const TUpgradeNode* node);
