#pragma once
// The shape of the query master's trees: one node per query, its thirty
// property nodes below, five of them groups of elements (parameters, macro
// parameters, fields, columns, buttons), each element with its own property
// nodes. Property nodes are known by their position among their siblings.
#include "workbench/WorkbenchUtils.h"

#include <QString>
#include <QStringList>

class TUpgradeNode;
class TUpgradeTree;
class TQueryInfo;
class TTfColumn;

// Captions of the five groups.
namespace QryCaption {
extern const QString Params;       // "Параметры"
extern const QString MacroParams;  // "Макропараметры"
extern const QString Fields;       // "Поля"
extern const QString Columns;      // "Колонки"
extern const QString Buttons;      // "Кнопки"
extern const QString SqlText;      // "Текст запроса"
extern const QString PrevColumn;   // "Предыдущая колонка"
extern const QString ColumnWidth;  // "Ширина колонки"
} // namespace QryCaption

// Property captions in the order of their positions.
const QStringList& QryPropertyCaptions();     // 30
const QStringList& QryParamCaptions();        // 6
const QStringList& QryMacroParamCaptions();   // 2
const QStringList& QryFieldCaptions();        // 10
const QStringList& QryColumnCaptions();       // 42
const QStringList& QryButtonCaptions();       // 8

// Positions of the query properties that have a role.
enum : int {
    qpAlias = 0,
    qpGroup = 1,
    qpSql = 8,
    qpModifySql = 12,
    qpInsertSql = 13,
    qpDeleteSql = 14,
    qpTreeQuery = 24,
    qpParams = 25,
    qpMacroParams = 26,
    qpFields = 27,
    qpColumns = 28,
    qpButtons = 29,
    qcName = 0,
    qcFieldName = 2,
    qcWidth = 11,
    qcCalcName = 40,
    qcPrevColumn = 41,
    qbHint = 1,
};

enum class TQryGroup { None, Params, MacroParams, Fields, Columns, Buttons };
// The group a group node's caption names.
TQryGroup QryGroupOfCaption(const QString& caption);
// The group of an element node (level 2) or of an element's property node
// (level 3); None for any other node.
TQryGroup QryElementGroup(const TUpgradeNode* node);
// Single parameters, macro parameters and fields travel with the SQL text.
bool QryGroupBoundToText(TQryGroup group);

// The query a node belongs to.
TQueryInfo* QueryOfNode(const TUpgradeNode* node);

TTfColumnTitle QryColumnTitle(const TTfColumn& column);
// What a column node is matched by: its table field for a table-field
// column, its title text for the other kinds.
QString QryColumnKey(const TTfColumn& column);

// A top-level node for the query (state new with markAll); its own nodes
// are built when first asked for when deferred.
TUpgradeNode* AddQueryNode(TUpgradeTree& tree, TQueryInfo* info, bool markAll, bool deferred);
// The thirty property nodes and the five groups of a query node.
void AddPropertyNodesQry(TUpgradeNode* queryNode, TQueryInfo* info, bool markAll);
// The element nodes of one group node, each with its property nodes.
void AddGroupNodesQry(TUpgradeNode* groupNode, TQueryInfo* info, bool markAll);
// The property nodes of one element node (lists A to E).
void AddElementPropertyNodesQry(TUpgradeNode* elementNode);
// The text of an element node of the group, from the element it stands for
// and its place among its group's elements.
QString QryElementNodeText(TQryGroup group, const TUpgradeNode* element);
