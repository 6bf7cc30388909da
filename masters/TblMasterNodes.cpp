/*
 * Builds the table master's trees and finds the objects behind their nodes. AddTableNode puts a
 * table at level 0, and the Build functions work down from it through properties, groups and
 * elements to the value and link nodes of a field. Captions come from the property tables, and
 * TblNodeRole later tells a node's role by the same captions, so building and reading depend on
 * each other. The lookup functions climb from a node to its element and return the object stored
 * there. TblSyncNode pairs nodes by those objects or by text.
 */
#include "masters/TblMasterNodes.h"
#include "masters/MasterTexts.h"

#include "masters/TblMasterProps.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"
#include "tables/TblInfo.h"

namespace TblCaption {
// These texts must equal the captions in the property tables letter for letter. The group nodes
// get their text from there and are compared with these constants; a difference would leave a
// group empty and its nodes without a role.
const QString Fields = QStringLiteral("Поля");
const QString Indexes = QStringLiteral("Индексы");
const QString Triggers = QStringLiteral("Триггеры");
const QString ValueList = QStringLiteral("Список допустимых значений");
const QString Lookup = QStringLiteral("Связь со справочником");
const QString ExtraLookups = QStringLiteral("Дополнительные связи со справочником");
const QString PrevField = QStringLiteral("Предыдущее поле");
} // namespace TblCaption

// The list is made on the first call and then kept, so the returned reference stays valid. The
// index of a caption is the position that the tp constants count.
const QStringList& TblPropertyCaptions()
{
    static const QStringList list = CaptionsOf(TableNodeProps());
    return list;
}

const QStringList& FieldPropertyCaptions()
{
    static const QStringList list = CaptionsOf(FieldNodeProps());
    return list;
}

const QStringList& LookupPropertyCaptions()
{
    static const QStringList list = CaptionsOf(LookupNodeProps());
    return list;
}

const QStringList& ExtraLookupCaptions()
{
    static const QStringList list = CaptionsOf(ExtraLookupNodeProps());
    return list;
}

const QStringList& IndexPropertyCaptions()
{
    static const QStringList list = CaptionsOf(IndexNodeProps());
    return list;
}

const QStringList& TriggerPropertyCaptions()
{
    static const QStringList list = CaptionsOf(TriggerNodeProps());
    return list;
}

namespace {

TUpgradeNode* AddPlain(TUpgradeNode* parent, const QString& text, TObjectHandle data = {})
{
    return parent->Tree()->AddChild(parent, text, data);
}

void AddPlainList(TUpgradeNode* parent, const QStringList& captions)
{
    parent->Tree()->ReserveChildren(parent, parent->Count() + int(captions.size()));
    for (const QString& caption : captions)
        AddPlain(parent, caption);
}

} // namespace

TTblNodeRole TblNodeRole(const TUpgradeNode* node)
{
    if (!node)
        return TTblNodeRole::None;
    // The node's own text plays no part, only its level and the captions above it, so a field
    // whose alias happens to be "Индексы" still gets the role Field.
    switch (node->Level()) {
    case 0:
        return TTblNodeRole::Table;
    case 1:
        return TTblNodeRole::TableProp;
    case 2: {
        const QString& group = ParentText(node);
        if (group == TblCaption::Fields)
            return TTblNodeRole::Field;
        if (group == TblCaption::Indexes)
            return TTblNodeRole::Index;
        if (group == TblCaption::Triggers)
            return TTblNodeRole::Trigger;
        return TTblNodeRole::None;
    }
    case 3: {
        const QString& group = ParentText(node->Parent());
        if (group == TblCaption::Fields)
            return TTblNodeRole::FieldProp;
        if (group == TblCaption::Indexes)
            return TTblNodeRole::IndexProp;
        if (group == TblCaption::Triggers)
            return TTblNodeRole::TriggerProp;
        return TTblNodeRole::None;
    }
    case 4: {
        // The parent is a property node here. These three captions occur among the field
        // properties but not among those of an index or a trigger, so the group above need not be
        // checked.
        const QString& group = ParentText(node);
        if (group == TblCaption::ValueList)
            return TTblNodeRole::ValueItem;
        if (group == TblCaption::Lookup)
            return TTblNodeRole::LookupProp;
        if (group == TblCaption::ExtraLookups)
            return TTblNodeRole::ExtraLookup;
        return TTblNodeRole::None;
    }
    case 5:
        return ParentText(node->Parent()) == TblCaption::ExtraLookups ? TTblNodeRole::ExtraLookupProp
                                                                       : TTblNodeRole::None;
    default:
        return TTblNodeRole::None;
    }
}

TUpgradeNode* AncestorAtLevel(TUpgradeNode* node, int level)
{
    // From level 5 to level 2 this takes three steps. A node that already lies above the wanted
    // level gives null: a level 1 node has no level 2 ancestor.
    while (node && node->Level() > level)
        node = node->Parent();
    return node && node->Level() == level ? node : nullptr;
}

TTblInfo* TblOfNode(const TUpgradeNode* node)
{
    const TUpgradeNode* top = GetObjectNode(const_cast<TUpgradeNode*>(node));
    return top ? top->DataAs<TTblInfo>() : nullptr;
}

namespace {
template <class T>
T* ElementOfNode(const TUpgradeNode* node, TTblNodeRole elementRole)
{
    // The role is compared before the data is read, so an index node asked for a field gives null
    // instead of data read as the wrong type.
    TUpgradeNode* element = AncestorAtLevel(const_cast<TUpgradeNode*>(node), 2);
    if (!element || TblNodeRole(element) != elementRole)
        return nullptr;
    return element->DataAs<T>();
}
} // namespace

TTblField* FieldOfNode(const TUpgradeNode* node)
{
    return ElementOfNode<TTblField>(node, TTblNodeRole::Field);
}

TTblIndex* IndexOfNode(const TUpgradeNode* node)
{
    return ElementOfNode<TTblIndex>(node, TTblNodeRole::Index);
}

TTblTrigger* TriggerOfNode(const TUpgradeNode* node)
{
    return ElementOfNode<TTblTrigger>(node, TTblNodeRole::Trigger);
}

TImportedLookup* ExtraLookupOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* link = AncestorAtLevel(const_cast<TUpgradeNode*>(node), 4);
    if (!link || TblNodeRole(link) != TTblNodeRole::ExtraLookup)
        return nullptr;
    return link->DataAs<TImportedLookup>();
}

QStringList ValueListLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // One pass takes one line. For "a\r\n\r\nb" the passes start at 0, 3 and 5 and give "a", an
    // empty line and "b"; empty text gives no lines.
    while (start < n) {
        qsizetype i = start;
        while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            ++i;
        lines << text.mid(start, i - start);
        // CR LF counts as one break; without this step the LF would add an empty line after the
        // pair. A lone CR or LF also ends a line.
        if (i < n && text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

QString JoinValueListLines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

QString ValueLineDisplay(const QString& line)
{
    if (line.isEmpty())
        return QStringLiteral("<пусто>");
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return line;
    // Just the first tab is replaced: "1\tДа" becomes "1 <Tab> Да". The code is kept whole, since
    // ValueCodeOfDisplay has to get it back from this text.
    return line.left(tab) + QStringLiteral(" <Tab> ") + line.mid(tab + 1, 100);
}

QString ValueCodeOfDisplay(const QString& display)
{
    const qsizetype at = display.indexOf(QStringLiteral(" <Tab> "));
    return at < 0 ? display : display.left(at);
}

QString ExtraLinkText(const TImportedLookup& link)
{
    return QString::number(link.GroupNo) + QLatin1Char(' ') + link.Form + QStringLiteral(" поле - ") + link.Field;
}

TUpgradeNode* AddTableNode(TUpgradeTree& tree, TTblInfo* info, bool markNew, bool deferred)
{
    TUpgradeNode* node = tree.AddChild(nullptr, info->Alias, info);
    if (markNew)
        node->SetState(nsNew);
    // If the tree declines to defer, the children are built now, so the table is not left without
    // them. The new mark above is set either way.
    if (!deferred || !tree.DeferChildren(node))
        BuildTableChildren(node, info, markNew);
    return node;
}

void BuildTableChildren(TUpgradeNode* tableNode, TTblInfo* info, bool markNew)
{
    const QStringList& captions = TblPropertyCaptions();
    // Without the DBMS in the comparison the two DBMS-bound switches are shown
    // but never differ.
    const bool compareDbms = !(UpgradeSettings() && UpgradeSettings()->CompNoTypeBD);
    // One node is added per caption, in order, so a node's place among its siblings equals the
    // property's position. Leaving one out would shift those after it.
    for (int i = 0; i < captions.size(); ++i) {
        if (i == tpServerType || i == tpIndexOnOpen) {
            AddFlaggedNode(tableNode, captions[i], false, compareDbms, true, false);
            continue;
        }
        TUpgradeNode* node = AddPlain(tableNode, captions[i]);
        if (i == tpFields || i == tpIndexes || i == tpTriggers)
            BuildGroupChildren(node, info, markNew);
    }
}

void BuildGroupChildren(TUpgradeNode* groupNode, TTblInfo* info, bool markNew)
{
    TUpgradeTree* tree = groupNode->Tree();
    // The group is told by its caption, so a node with other text gets no children. The element
    // nodes are given pointers to the objects inside info.
    const QString& group = groupNode->Text();
    if (group == TblCaption::Fields) {
        for (const auto& field : info->Fields) {
            TUpgradeNode* node = tree->AddChild(groupNode, field->Alias, field.get());
            if (markNew)
                node->SetState(nsNew);
            BuildFieldChildren(node, field.get(), markNew);
        }
    } else if (group == TblCaption::Indexes) {
        for (const auto& index : info->Indexes) {
            TUpgradeNode* node = tree->AddChild(groupNode, index->IndexName, index.get());
            if (markNew)
                node->SetState(nsNew);
            BuildIndexChildren(node, index.get());
        }
    } else if (group == TblCaption::Triggers) {
        for (const auto& trigger : info->Triggers) {
            TUpgradeNode* node = tree->AddChild(groupNode, trigger->TriggerName, trigger.get());
            if (markNew)
                node->SetState(nsNew);
            BuildTriggerChildren(node, trigger.get());
        }
    }
}

void BuildFieldChildren(TUpgradeNode* fieldNode, TTblField* field, bool markNew)
{
    const QStringList& captions = FieldPropertyCaptions();
    fieldNode->Tree()->ReserveChildren(fieldNode, fieldNode->Count() + int(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        TUpgradeNode* node = AddPlain(fieldNode, captions[i]);
        // These three properties have nodes of their own at level 4. The value lines and the
        // additional links depend on the field's data, while the lookup captions are the same for
        // every field.
        if (i == fpValueList)
            BuildValueListItems(node, field, markNew);
        else if (i == fpLookup)
            AddPlainList(node, LookupPropertyCaptions());
        else if (i == fpExtraLookups)
            BuildExtraLookupNodes(node, field, markNew);
    }
}

void BuildIndexChildren(TUpgradeNode* indexNode, TTblIndex*)
{
    AddPlainList(indexNode, IndexPropertyCaptions());
}

void BuildTriggerChildren(TUpgradeNode* triggerNode, TTblTrigger*)
{
    AddPlainList(triggerNode, TriggerPropertyCaptions());
}

void BuildValueListItems(TUpgradeNode* valueListNode, TTblField* field, bool markNew)
{
    // The flag decides, not the text: a ValueList kept while the list is switched off gives no
    // nodes.
    if (!field->HasValueList)
        return;
    if (!valueListNode->Tree())
        throw Exception(QStringLiteral("Не удалось заполнить список допустимых значений"));
    for (const QString& line : ValueListLines(field->ValueList)) {
        TUpgradeNode* node = AddPlain(valueListNode, ValueLineDisplay(line));
        if (markNew)
            node->SetState(nsNew);
    }
}

void BuildExtraLookupNodes(TUpgradeNode* groupNode, TTblField* field, bool markNew)
{
    for (const auto& link : field->ImportedLookups) {
        TUpgradeNode* node = AddPlain(groupNode, ExtraLinkText(*link), link.get());
        if (markNew)
            node->SetState(nsNew);
        BuildExtraLookupChildren(node);
    }
}

void BuildExtraLookupChildren(TUpgradeNode* linkNode)
{
    AddPlainList(linkNode, ExtraLookupCaptions());
}

void RebuildElementNode(TUpgradeNode* elementNode, bool markNew)
{
    TUpgradeTree* tree = elementNode->Tree();
    // The old children must go first, since the builders append. The element node itself stays,
    // and its role is unaffected because it rests on the nodes above.
    tree->DeleteChildren(elementNode);
    switch (TblNodeRole(elementNode)) {
    case TTblNodeRole::Field:
        BuildFieldChildren(elementNode, elementNode->DataAs<TTblField>(), markNew);
        break;
    case TTblNodeRole::Index:
        BuildIndexChildren(elementNode, elementNode->DataAs<TTblIndex>());
        break;
    case TTblNodeRole::Trigger:
        BuildTriggerChildren(elementNode, elementNode->DataAs<TTblTrigger>());
        break;
    case TTblNodeRole::ExtraLookup:
        BuildExtraLookupChildren(elementNode);
        break;
    default:
        break;
    }
}

bool TblSyncNode(const TUpgradeNode* node, const TUpgradeNode* candidate)
{
    if (!node || !candidate)
        return false;
    switch (node->Level()) {
    case 0: {
        const auto* a = node->DataAs<const TTblInfo>();
        const auto* b = candidate->DataAs<const TTblInfo>();
        // Each side falls back to its text on its own, so a node with an object can be compared
        // with one without. "Goods" and "GOODS" are the same table.
        const QString& aliasA = a ? a->Alias : node->Text();
        const QString& aliasB = b ? b->Alias : candidate->Text();
        return CompareTextNoCase(aliasA, aliasB) == 0;
    }
    case 2: {
        if (ParentText(node) != ParentText(candidate))
            return false;
        switch (TblNodeRole(node)) {
        case TTblNodeRole::Field: {
            const auto* a = node->DataAs<const TTblField>();
            const auto* b = candidate->DataAs<const TTblField>();
            // Here both objects are needed, otherwise both texts are used. Case counts: "Code" and
            // "CODE" are two fields.
            return a && b ? a->Alias == b->Alias : node->Text() == candidate->Text();
        }
        case TTblNodeRole::Index: {
            const auto* a = node->DataAs<const TTblIndex>();
            const auto* b = candidate->DataAs<const TTblIndex>();
            return a && b ? a->IndexName == b->IndexName : node->Text() == candidate->Text();
        }
        case TTblNodeRole::Trigger: {
            const auto* a = node->DataAs<const TTblTrigger>();
            const auto* b = candidate->DataAs<const TTblTrigger>();
            return a && b ? a->TriggerName == b->TriggerName : node->Text() == candidate->Text();
        }
        default:
            return false;
        }
    }
    case 1:
    case 3:
    case 5:
        return node->Text() == candidate->Text();
    case 4:
        // A value is known by its code alone: "1 <Tab> Да" and "1 <Tab> Нет" pair up through the
        // code "1". Additional links and lookup properties are compared by their full text.
        if (ParentText(node) == TblCaption::ValueList)
            return ValueCodeOfDisplay(node->Text()) == ValueCodeOfDisplay(candidate->Text());
        return node->Text() == candidate->Text();
    default:
        return false;
    }
}
