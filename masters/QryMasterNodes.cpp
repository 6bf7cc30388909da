/*
 * Builds the tree nodes of a query and leads back from a node to its query, group or element text.
 * AddQueryNode makes the top node, AddPropertyNodesQry hangs the property nodes below it,
 * AddGroupNodesQry fills the five groups, and AddElementPropertyNodesQry gives each element its
 * own rows. Captions come from the property tables, so the index of a property node among its
 * siblings is also its row in the matching table. Groups are recognised by caption and elements by
 * their level, so a node must hang under its parent before its children are built.
 */
#include "masters/QryMasterNodes.h"
#include "masters/QryMasterProps.h"

#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "queries/QueryInfo.h"

namespace QryCaption {
// The query's property table uses these same constants for its group rows, so the caption on a
// group node and the one QryGroupOfCaption compares with cannot drift apart. The five group
// captions must stay distinct.
const QString Params = QStringLiteral("Параметры");
const QString MacroParams = QStringLiteral("Макропараметры");
const QString Fields = QStringLiteral("Поля");
const QString Columns = QStringLiteral("Колонки");
const QString Buttons = QStringLiteral("Кнопки");
const QString SqlText = QStringLiteral("Текст запроса");
const QString PrevColumn = QStringLiteral("Предыдущая колонка");
const QString ColumnWidth = QStringLiteral("Ширина колонки");
} // namespace QryCaption

const QStringList& QryPropertyCaptions()
{
    // Built on the first call and handed out by reference afterwards, so callers may keep the
    // reference.
    static const QStringList captions = CaptionsOf(QueryNodeProps());
    return captions;
}

const QStringList& QryParamCaptions()
{
    static const QStringList captions = CaptionsOf(QryParamNodeProps());
    return captions;
}

const QStringList& QryMacroParamCaptions()
{
    static const QStringList captions = CaptionsOf(QryMacroParamNodeProps());
    return captions;
}

const QStringList& QryFieldCaptions()
{
    static const QStringList captions = CaptionsOf(QryFieldNodeProps());
    return captions;
}

const QStringList& QryColumnCaptions()
{
    static const QStringList captions = CaptionsOf(QryColumnNodeProps());
    return captions;
}

const QStringList& QryButtonCaptions()
{
    static const QStringList captions = CaptionsOf(QryButtonNodeProps());
    return captions;
}

TQryGroup QryGroupOfCaption(const QString& caption)
{
    if (caption == QryCaption::Params)
        return TQryGroup::Params;
    if (caption == QryCaption::MacroParams)
        return TQryGroup::MacroParams;
    if (caption == QryCaption::Fields)
        return TQryGroup::Fields;
    if (caption == QryCaption::Columns)
        return TQryGroup::Columns;
    if (caption == QryCaption::Buttons)
        return TQryGroup::Buttons;
    return TQryGroup::None;
}

TQryGroup QryElementGroup(const TUpgradeNode* node)
{
    if (!node)
        return TQryGroup::None;
    // With the query at level 0 a group is at level 1: an element at level 2 finds it one step up,
    // a property node at level 3 two steps up. If that ancestor is not a group, the caption test
    // still yields None.
    const TUpgradeNode* group = node->Level() == 2 ? node->Parent() : node->Level() == 3 ? node->Parent()->Parent()
                                                                                       : nullptr;
    return group ? QryGroupOfCaption(group->Text()) : TQryGroup::None;
}

bool QryGroupBoundToText(TQryGroup group)
{
    return group == TQryGroup::Params || group == TQryGroup::MacroParams || group == TQryGroup::Fields;
}

TQueryInfo* QueryOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* object = GetObjectNode(const_cast<TUpgradeNode*>(node));
    return object ? object->DataAs<TQueryInfo>() : nullptr;
}

TTfColumnTitle QryColumnTitle(const TTfColumn& column)
{
    return TTfColumnTitle{column.ColumnKind, column.FieldName, column.CalcName, column.Caption};
}

QString QryColumnKey(const TTfColumn& column)
{
    return column.ColumnKind == 0 ? column.FieldName : TfColumnTitleText(QryColumnTitle(column));
}

namespace {

// An element's node text by the element's own type; a macro parameter is
// named by its position.
QString QryElementName(const TQueryParam& param, int) { return param.Name; }
QString QryElementName(const TMacroParam&, int position)
{
    // Positions start at 0, so the first macro parameter reads "Параметр 1".
    return QStringLiteral("Параметр ") + QString::number(position + 1);
}
QString QryElementName(const TFieldDesc& field, int) { return field.Name; }
QString QryElementName(const TTfColumn& column, int) { return TfColumnTitleText(QryColumnTitle(column)); }
QString QryElementName(const TTfToolItem& button, int) { return button.Hint; }

} // namespace

QString QryElementNodeText(TQryGroup group, const TUpgradeNode* element)
{
    // The index matches the position AddElements counted, so the text of a macro parameter follows
    // its current place. The group alone decides which type the node's data is read as, so it must
    // be the group the element hangs under.
    const int position = element->Index();
    switch (group) {
    case TQryGroup::Params:
        return QryElementName(*element->DataAs<TQueryParam>(), position);
    case TQryGroup::MacroParams:
        return QryElementName(*element->DataAs<TMacroParam>(), position);
    case TQryGroup::Fields:
        return QryElementName(*element->DataAs<TFieldDesc>(), position);
    case TQryGroup::Columns:
        return QryElementName(*element->DataAs<TTfColumn>(), position);
    case TQryGroup::Buttons:
        return QryElementName(*element->DataAs<TTfToolItem>(), position);
    case TQryGroup::None:
        break;
    }
    return QString();
}

namespace {

void AddPlainNodes(TUpgradeNode* parent, const QStringList& captions)
{
    TUpgradeTree* tree = parent->Tree();
    tree->ReserveChildren(parent, static_cast<int>(captions.size()));
    for (const QString& c : captions)
        tree->AddChild(parent, c);
}

template <class C>
void AddElements(TUpgradeNode* groupNode, const C& items, bool markAll)
{
    TUpgradeTree* tree = groupNode->Tree();
    int position = 0;
    for (const auto& item : items) {
        // The node receives the element's bare pointer, so the element must stay alive for as long
        // as the node's data is read.
        TUpgradeNode* node = tree->AddChild(groupNode, QryElementName(*item, position), item.get());
        if (markAll)
            node->SetState(nsNew);
        // Must come after AddChild: the kind of element is found through the parent group's
        // caption.
        AddElementPropertyNodesQry(node);
        ++position;
    }
}

bool IsTextProperty(int position)
{
    return position == qpSql || position == qpModifySql || position == qpInsertSql || position == qpDeleteSql ||
           position == qpTreeQuery;
}

} // namespace

TUpgradeNode* AddQueryNode(TUpgradeTree& tree, TQueryInfo* info, bool markAll, bool deferred)
{
    // Group "Stock" and alias "Items" give the text "Stock.Items".
    TUpgradeNode* node = tree.AddChild(nullptr, info->Group + QLatin1Char('.') + info->Alias, info);
    if (markAll)
        node->SetState(nsNew);
    // DeferChildren is asked only when deferral is wanted; if it returns false, the property nodes
    // are built at once.
    if (!deferred || !tree.DeferChildren(node))
        AddPropertyNodesQry(node, info, markAll);
    return node;
}

void AddPropertyNodesQry(TUpgradeNode* queryNode, TQueryInfo* info, bool markAll)
{
    const QStringList& captions = QryPropertyCaptions();
    TUpgradeTree* tree = queryNode->Tree();
    tree->ReserveChildren(queryNode, static_cast<int>(captions.size()));
    // The nodes must be added in table order without gaps, because the qp constants address them
    // by index.
    for (int i = 0; i < captions.size(); ++i) {
        if (IsTextProperty(i))
            AddFlaggedNode(queryNode, captions.at(i), true, true, true, true);
        else
            tree->AddChild(queryNode, captions.at(i));
    }
    // Runs after all the property nodes exist, since the groups are fetched by position. The range
    // relies on qpParams to qpButtons being consecutive, 25 to 29.
    for (int i = qpParams; i <= qpButtons; ++i)
        AddGroupNodesQry(queryNode->Child(i), info, markAll);
}

void AddGroupNodesQry(TUpgradeNode* groupNode, TQueryInfo* info, bool markAll)
{
    if (!groupNode || !info)
        return;
    // The caption picks the element list, so a group node can also be filled on its own, apart
    // from AddPropertyNodesQry. A node with any other caption gets no children.
    const TQryGroup group = QryGroupOfCaption(groupNode->Text());
    switch (group) {
    case TQryGroup::Params:
        AddElements(groupNode, info->Params, markAll);
        break;
    case TQryGroup::MacroParams:
        AddElements(groupNode, info->MacroParams, markAll);
        break;
    case TQryGroup::Fields:
        AddElements(groupNode, info->Fields, markAll);
        break;
    case TQryGroup::Columns:
        AddElements(groupNode, info->Columns, markAll);
        break;
    case TQryGroup::Buttons:
        AddElements(groupNode, info->ToolBar, markAll);
        break;
    case TQryGroup::None:
        break;
    }
}

void AddElementPropertyNodesQry(TUpgradeNode* elementNode)
{
    switch (QryElementGroup(elementNode)) {
    case TQryGroup::Params:
        AddPlainNodes(elementNode, QryParamCaptions());
        break;
    case TQryGroup::MacroParams:
        AddPlainNodes(elementNode, QryMacroParamCaptions());
        break;
    case TQryGroup::Fields:
        AddPlainNodes(elementNode, QryFieldCaptions());
        break;
    case TQryGroup::Columns:
        AddPlainNodes(elementNode, QryColumnCaptions());
        break;
    case TQryGroup::Buttons: {
        const QStringList& captions = QryButtonCaptions();
        elementNode->Tree()->ReserveChildren(elementNode, static_cast<int>(captions.size()));
        for (int i = 0; i < captions.size(); ++i) {
            // Index 2 is the third row of QryButtonNodeProps, the business procedure; moving rows
            // there means changing this number too. Its last flag differs from that of the query's
            // text properties.
            if (i == 2)
                AddFlaggedNode(elementNode, captions.at(i), true, true, true, false);
            else
                elementNode->Tree()->AddChild(elementNode, captions.at(i));
        }
        break;
    }
    case TQryGroup::None:
        break;
    }
}
