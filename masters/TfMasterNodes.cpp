/*
 * Builds the node tree of table forms and reads it back. Building runs downwards from AddFormNode
 * through the group and element builders, which hang captions and object pointers on the nodes.
 * Reading runs upwards: a node's role is worked out from its level and the captions above it, and
 * that role decides which type its data pointer is read as. Captions are therefore both display
 * text and structure, and a node must be attached below its group before its role can be asked
 * for. The functions at the end reduce nodes to keys so that counterparts can be paired level by
 * level.
 */
#include "masters/TfMasterNodes.h"
#include "masters/MasterTexts.h"

#include "masters/TblMasterNodes.h"
#include "masters/TfMasterProps.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "common/TextUtils.h"
#include "filters/CondText.h"
#include "tableforms/TfInfo.h"

namespace TfCaption {
// These texts are compared as well as shown. A group whose caption differs from its constant by a
// single character gets the role None, and BuildTfGroupChildren then leaves it empty.
const QString PrintForms = QStringLiteral("Псевдоним печатной формы");
const QString Reports = QStringLiteral("Шаблоны отчетов");
const QString Trees = QStringLiteral("Дерево групп");
const QString Events = QStringLiteral("События");
const QString Columns = QStringLiteral("Колонки");
const QString Conds = QStringLiteral("Условия");
const QString Totals = QStringLiteral("Итоги");
const QString Orders = QStringLiteral("Сортировки");
const QString Buttons = QStringLiteral("Кнопки");
const QString Colors = QStringLiteral("Раскраски");
const QString Lookup = QStringLiteral("Связь со справочником");
const QString ExtraLookups = QStringLiteral("Дополнительные связи со справочником");
const QString ColorConds = QStringLiteral("Условия раскраски");
} // namespace TfCaption

// Each list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Builders add nodes in list order, which makes an index into a list the same as the
// position of the node among its siblings.
#define TF_CAPTIONS(Name, Props)                             \
    const QStringList& Name()                                \
    {                                                        \
        static const QStringList list = CaptionsOf(Props()); \
        return list;                                         \
    }
TF_CAPTIONS(TfPropertyCaptions, TfFormNodeProps)
TF_CAPTIONS(TfTreePropertyCaptions, TfTreeNodeProps)
TF_CAPTIONS(TfColumnPropertyCaptions, TfColumnNodeProps)
TF_CAPTIONS(TfColumnLookupCaptions, TfColumnLookupNodeProps)
TF_CAPTIONS(TfCondPropertyCaptions, TfCondNodeProps)
TF_CAPTIONS(TfCondLookupCaptions, TfCondLookupNodeProps)
TF_CAPTIONS(TfTotalPropertyCaptions, TfTotalNodeProps)
TF_CAPTIONS(TfOrderPropertyCaptions, TfOrderNodeProps)
TF_CAPTIONS(TfButtonPropertyCaptions, TfButtonNodeProps)
TF_CAPTIONS(TfColorPropertyCaptions, TfColorNodeProps)
#undef TF_CAPTIONS

const QStringList& TfEventCaptions()
{
    // The tree spells one of the events with "ё".
    static const QStringList list = [] {
        QStringList names = TfEventNames();
        // The replacement is by position in a local copy, so TfEventNames must keep this event at
        // index 11 and hold at least twelve names.
        names[11] = QStringLiteral("проверка введённого значения");
        return names;
    }();
    return list;
}

namespace {

// Maps a level-1 caption to the role of the elements below it, not to a role of the group node
// itself. Ordinary form properties match nothing and give None.
TTfNodeRole ElementRoleOfGroup(const QString& group)
{
    if (group == TfCaption::PrintForms)
        return TTfNodeRole::PrintForm;
    if (group == TfCaption::Reports)
        return TTfNodeRole::Report;
    if (group == TfCaption::Trees)
        return TTfNodeRole::Tree;
    if (group == TfCaption::Events)
        return TTfNodeRole::Event;
    if (group == TfCaption::Columns)
        return TTfNodeRole::Column;
    if (group == TfCaption::Conds)
        return TTfNodeRole::Cond;
    if (group == TfCaption::Totals)
        return TTfNodeRole::Total;
    if (group == TfCaption::Orders)
        return TTfNodeRole::Order;
    if (group == TfCaption::Buttons)
        return TTfNodeRole::Button;
    if (group == TfCaption::Colors)
        return TTfNodeRole::Color;
    return TTfNodeRole::None;
}

// Print forms, reports and events have no property nodes, so they fall to None along with roles
// that are not elements.
TTfNodeRole PropertyRoleOf(TTfNodeRole element)
{
    switch (element) {
    case TTfNodeRole::Tree: return TTfNodeRole::TreeProp;
    case TTfNodeRole::Column: return TTfNodeRole::ColumnProp;
    case TTfNodeRole::Cond: return TTfNodeRole::CondProp;
    case TTfNodeRole::Total: return TTfNodeRole::TotalProp;
    case TTfNodeRole::Order: return TTfNodeRole::OrderProp;
    case TTfNodeRole::Button: return TTfNodeRole::ButtonProp;
    case TTfNodeRole::Color: return TTfNodeRole::ColorProp;
    default: return TTfNodeRole::None;
    }
}

TUpgradeNode* AddTfPlain(TUpgradeNode* parent, const QString& text, TObjectHandle data = {})
{
    return parent->Tree()->AddChild(parent, text, data);
}

void AddTfPlainList(TUpgradeNode* parent, const QStringList& captions)
{
    // The reserve size is a total, so children that are already there are counted in.
    parent->Tree()->ReserveChildren(parent, parent->Count() + int(captions.size()));
    for (const QString& caption : captions)
        AddTfPlain(parent, caption);
}

TUpgradeNode* AddTfElement(TUpgradeNode* group, const QString& caption, TObjectHandle data, bool markNew)
{
    TUpgradeNode* node = AddTfPlain(group, caption, data);
    if (markNew)
        node->SetState(nsNew);
    return node;
}

// Finds the object of the level-2 element that holds the node, which may be the element node
// itself. The role test must come before DataAs, because the role is the only thing here that
// tells which type the pointer has. A node above level 2, or inside another kind of element, gives
// null.
template <class T>
T* TfElementOfNode(const TUpgradeNode* node, TTfNodeRole elementRole)
{
    TUpgradeNode* element = TfAncestorAtLevel(const_cast<TUpgradeNode*>(node), 2);
    if (!element || TfNodeRole(element) != elementRole)
        return nullptr;
    return element->DataAs<T>();
}

} // namespace

TTfNodeRole TfNodeRole(const TUpgradeNode* node)
{
    if (!node)
        return TTfNodeRole::None;
    switch (node->Level()) {
    case 0:
        return TTfNodeRole::Form;
    case 1:
        return TTfNodeRole::FormProp;
    case 2:
        return ElementRoleOfGroup(ParentText(node));
    case 3:
        // The text two levels up names the group. A level-3 node below a column element below
        // "Колонки" gives Column first, and PropertyRoleOf turns that into ColumnProp.
        return PropertyRoleOf(ElementRoleOfGroup(ParentText(node->Parent())));
    case 4: {
        // The parent caption alone is not enough at this level: "Связь со справочником" occurs
        // under both columns and conditions. The group three levels up settles which of the two it
        // is.
        const QString& group = ParentText(node);
        const TTfNodeRole element = ElementRoleOfGroup(ParentText(node->Parent()->Parent()));
        if (element == TTfNodeRole::Column && group == TfCaption::Lookup)
            return TTfNodeRole::ColumnLookupProp;
        if (element == TTfNodeRole::Column && group == TfCaption::ExtraLookups)
            return TTfNodeRole::ExtraLookup;
        if (element == TTfNodeRole::Cond && group == TfCaption::Lookup)
            return TTfNodeRole::CondLookupProp;
        if (element == TTfNodeRole::Color && group == TfCaption::ColorConds)
            return TTfNodeRole::ColorCond;
        return TTfNodeRole::None;
    }
    case 5:
        // The recursion goes one step only, since the parent is at level 4 and that case does not
        // call back.
        return TfNodeRole(node->Parent()) == TTfNodeRole::ExtraLookup ? TTfNodeRole::ExtraLookupProp
                                                                       : TTfNodeRole::None;
    default:
        return TTfNodeRole::None;
    }
}

TTfNodeRole TfElementRoleOf(TTfNodeRole role)
{
    switch (role) {
    case TTfNodeRole::TreeProp: return TTfNodeRole::Tree;
    case TTfNodeRole::ColumnProp:
    case TTfNodeRole::ColumnLookupProp:
    case TTfNodeRole::ExtraLookup:
    case TTfNodeRole::ExtraLookupProp: return TTfNodeRole::Column;
    case TTfNodeRole::CondProp:
    case TTfNodeRole::CondLookupProp: return TTfNodeRole::Cond;
    case TTfNodeRole::TotalProp: return TTfNodeRole::Total;
    case TTfNodeRole::OrderProp: return TTfNodeRole::Order;
    case TTfNodeRole::ButtonProp: return TTfNodeRole::Button;
    case TTfNodeRole::ColorProp:
    case TTfNodeRole::ColorCond: return TTfNodeRole::Color;
    // Roles that are already elements come back unchanged, so a caller can pass either kind. Form,
    // FormProp and None pass through as well.
    default: return role;
    }
}

// Climbs to the wanted level and returns the node itself when it is already there. A null node, or
// one that starts above the wanted level, gives null.
TUpgradeNode* TfAncestorAtLevel(TUpgradeNode* node, int level)
{
    while (node && node->Level() > level)
        node = node->Parent();
    return node && node->Level() == level ? node : nullptr;
}

TTfInfo* TfOfNode(const TUpgradeNode* node)
{
    const TUpgradeNode* top = GetObjectNode(const_cast<TUpgradeNode*>(node));
    return top ? top->DataAs<TTfInfo>() : nullptr;
}

TTreeInfoItem* TfTreeOfNode(const TUpgradeNode* n) { return TfElementOfNode<TTreeInfoItem>(n, TTfNodeRole::Tree); }
TTfColumn* TfColumnOfNode(const TUpgradeNode* n) { return TfElementOfNode<TTfColumn>(n, TTfNodeRole::Column); }
TCondItem* TfCondOfNode(const TUpgradeNode* n) { return TfElementOfNode<TCondItem>(n, TTfNodeRole::Cond); }
TXTotal* TfTotalOfNode(const TUpgradeNode* n) { return TfElementOfNode<TXTotal>(n, TTfNodeRole::Total); }
TOrder* TfOrderOfNode(const TUpgradeNode* n) { return TfElementOfNode<TOrder>(n, TTfNodeRole::Order); }
TTfToolItem* TfButtonOfNode(const TUpgradeNode* n) { return TfElementOfNode<TTfToolItem>(n, TTfNodeRole::Button); }
TCondGroup* TfColorOfNode(const TUpgradeNode* n) { return TfElementOfNode<TCondGroup>(n, TTfNodeRole::Color); }

int TfElementIndex(const TTfInfo& info, const TUpgradeNode* element)
{
    if (!element || element->Level() != 2)
        return -1;
    // The lookup goes by object and not by the node's position in its group, because unlisted
    // buttons get no node and positions would drift from the collection's indexes.
    switch (TfNodeRole(element)) {
    case TTfNodeRole::Tree: return info.Trees.IndexOf(TfTreeOfNode(element));
    case TTfNodeRole::Column: return info.Columns.IndexOf(TfColumnOfNode(element));
    case TTfNodeRole::Cond: return info.Conds.IndexOf(TfCondOfNode(element));
    case TTfNodeRole::Total: return info.Totals.IndexOf(TfTotalOfNode(element));
    case TTfNodeRole::Order: return info.Orders.IndexOf(TfOrderOfNode(element));
    case TTfNodeRole::Button: return info.ToolBar.IndexOf(TfButtonOfNode(element));
    default: return -1;
    }
}

// Works like TfElementOfNode but stops at level 4, where additional links live, so it also answers
// for the link's own level-5 properties.
TImportedLookup* TfExtraLookupOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* link = TfAncestorAtLevel(const_cast<TUpgradeNode*>(node), 4);
    if (!link || TfNodeRole(link) != TTfNodeRole::ExtraLookup)
        return nullptr;
    return link->DataAs<TImportedLookup>();
}

QStringList TfListPieces(const QString& text)
{
    // Splitting keeps empty parts and yields at least one piece, so last() is valid even for empty
    // text, whose single empty piece is then removed. "a;;b" gives "a", "" and "b"; "a;" gives
    // just "a"; "a;;" gives "a" and "".
    QStringList pieces = TrimTrailingBlanks(text).split(QLatin1Char(';'));
    if (pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

QString TfColumnCaption(const TTfColumn& column)
{
    return TfColumnTitleText({column.ColumnKind, column.FieldName, column.CalcName, column.Caption});
}

// Columns of kind 0 are identified by their field, so a new caption does not break the match.
// Other kinds are identified by the title text shown in the tree.
QString TfColumnKey(const TTfColumn& column)
{
    return column.ColumnKind == 0 ? column.FieldName : TfColumnCaption(column);
}

QString TfCondCaption(const TCondItem& cond)
{
    return cond.Caption + QLatin1Char(':') + cond.FieldNames;
}

QString TfButtonCaption(const TTfToolItem& button)
{
    return button.Hint.isEmpty() ? button.ButtonId : button.ButtonId + QLatin1Char(':') + button.Hint;
}

bool TfButtonListed(const TTfToolItem& button)
{
    // Any button with a nonzero Origin is listed. For Origin 0 the setting decides, and when no
    // settings object exists the button is listed too.
    return button.Origin != 0 || !UpgradeSettings() || UpgradeSettings()->IsInheritingButton;
}

// Uses the same test as BuildTfGroupChildren, so the count agrees with the button nodes that get
// built as long as the setting does not change in between.
int TfListedButtonCount(const TTfInfo& info)
{
    int n = 0;
    for (const auto& button : info.ToolBar)
        n += TfButtonListed(*button) ? 1 : 0;
    return n;
}

int TfUsedColorCount(const TTfInfo& info)
{
    int n = 0;
    // RowColors may hold empty slots. They are skipped here and in BuildTfGroupChildren, so the
    // count can be lower than the collection's size.
    for (const auto& color : info.RowColors)
        n += color ? 1 : 0;
    return n;
}

// ---- building -------------------------------------------------------------------

TUpgradeNode* AddFormNode(TUpgradeTree& tree, TTfInfo* info, bool markNew, bool deferred)
{
    TUpgradeNode* node = tree.AddChild(nullptr, info->Alias, info);
    if (markNew)
        node->SetState(nsNew);
    // DeferChildren is asked only when deferral was requested. If it returns false the children
    // are built at once, so the node is never left without them by a refused deferral.
    if (!deferred || !tree.DeferChildren(node))
        BuildFormChildren(node, info, markNew);
    return node;
}

void BuildFormChildren(TUpgradeNode* formNode, TTfInfo* info, bool markNew)
{
    const QStringList& captions = TfPropertyCaptions();
    formNode->Tree()->ReserveChildren(formNode, formNode->Count() + int(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        TUpgradeNode* node = AddTfPlain(formNode, captions[i]);
        // Positions 11, 12 and 18 to 25 are the groups; the rest stay leaves. The position only
        // decides whether to descend, while BuildTfGroupChildren picks the kind by caption, so the
        // enum and the caption list have to agree.
        if (i == tfpPrintForms || i == tfpReports || i >= tfpTrees)
            BuildTfGroupChildren(node, info, markNew);
    }
}

// Appends to whatever the group already holds, so a caller that refills a group must empty it
// first. Element nodes carry plain pointers to objects held by info; they do not keep those
// objects alive, and a node must not be read after its element is destroyed.
void BuildTfGroupChildren(TUpgradeNode* groupNode, TTfInfo* info, bool markNew)
{
    const TTfNodeRole role = ElementRoleOfGroup(groupNode->Text());
    auto build = [&](const QString& caption, TObjectHandle data) {
        // The node is attached first because BuildTfElementChildren derives its role from the
        // parent's caption.
        TUpgradeNode* node = AddTfElement(groupNode, caption, data, markNew);
        BuildTfElementChildren(node, markNew);
    };
    switch (role) {
    case TTfNodeRole::PrintForm:
    case TTfNodeRole::Report:
        for (const QString& piece : TfListPieces(role == TTfNodeRole::PrintForm ? info->PrintForms
                                                                                : info->ReportTemplates))
            AddTfElement(groupNode, piece, nullptr, markNew);
        break;
    case TTfNodeRole::Tree:
        for (const auto& tree : info->Trees)
            build(tree->TreeName, tree.get());
        break;
    case TTfNodeRole::Event:
        // Events are a fixed list of captions rather than objects of the form, so they are added
        // without the new mark even when markNew is set.
        AddTfPlainList(groupNode, TfEventCaptions());
        break;
    case TTfNodeRole::Column:
        for (const auto& column : info->Columns)
            build(TfColumnCaption(*column), column.get());
        break;
    case TTfNodeRole::Cond:
        for (const auto& cond : info->Conds)
            build(TfCondCaption(*cond), cond.get());
        break;
    case TTfNodeRole::Total:
        for (const auto& total : info->Totals)
            build(total->Name, total.get());
        break;
    case TTfNodeRole::Order:
        for (const auto& order : info->Orders)
            build(order->Caption, order.get());
        break;
    case TTfNodeRole::Button:
        for (const auto& button : info->ToolBar)
            if (TfButtonListed(*button))
                build(TfButtonCaption(*button), button.get());
        break;
    case TTfNodeRole::Color:
        for (const auto& color : info->RowColors)
            if (color)
                build(color->Name, color.get());
        break;
    default:
        break;
    }
}

// Link nodes sit at level 4 and their properties at level 5. Only the link node takes the new
// mark; its property nodes stay unmarked.
void BuildTfExtraLookupNodes(TUpgradeNode* groupNode, TTfColumn* column, bool markNew)
{
    for (const auto& link : column->ImportedLookups) {
        TUpgradeNode* node = AddTfElement(groupNode, ExtraLinkText(*link), link.get(), markNew);
        AddTfPlainList(node, ExtraLookupCaptions());
    }
}

// Expects an element node without children, already in its place in the tree. For columns and
// colours it must also carry its object, which is read without a null test. Passing markNew
// matters only for a column's additional links, as other nodes added here are not marked.
void BuildTfElementChildren(TUpgradeNode* elementNode, bool markNew)
{
    switch (TfNodeRole(elementNode)) {
    case TTfNodeRole::Tree:
        AddTfPlainList(elementNode, TfTreePropertyCaptions());
        break;
    case TTfNodeRole::Column: {
        const QStringList& captions = TfColumnPropertyCaptions();
        elementNode->Tree()->ReserveChildren(elementNode, int(captions.size()));
        for (int i = 0; i < captions.size(); ++i) {
            TUpgradeNode* node = AddTfPlain(elementNode, captions[i]);
            // Every caption gets its node before any nested rows are added below it, so the
            // sibling positions stay equal to the list indexes that tcpLookup (25) and
            // tcpExtraLookups (26) refer to.
            if (i == tcpLookup)
                AddTfPlainList(node, TfColumnLookupCaptions());
            else if (i == tcpExtraLookups)
                BuildTfExtraLookupNodes(node, elementNode->DataAs<TTfColumn>(), markNew);
        }
        break;
    }
    case TTfNodeRole::Cond: {
        const QStringList& captions = TfCondPropertyCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            TUpgradeNode* node = AddTfPlain(elementNode, captions[i]);
            if (i == tcdLookup)
                AddTfPlainList(node, TfCondLookupCaptions());
        }
        break;
    }
    case TTfNodeRole::Total:
        AddTfPlainList(elementNode, TfTotalPropertyCaptions());
        break;
    case TTfNodeRole::Order:
        AddTfPlainList(elementNode, TfOrderPropertyCaptions());
        break;
    // The procedure row needs flags and so goes through AddFlaggedNode, but it is added in its
    // turn to keep the order of the properties.
    case TTfNodeRole::Button: {
        const QStringList& captions = TfButtonPropertyCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            if (i == tbtProcedure)
                AddFlaggedNode(elementNode, captions[i], true, true, true, false);
            else
                AddTfPlain(elementNode, captions[i]);
        }
        break;
    }
    case TTfNodeRole::Color: {
        const QStringList& captions = TfColorPropertyCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            TUpgradeNode* node = AddTfPlain(elementNode, captions[i]);
            if (i == tclConds)
                for (const auto& cond : *elementNode->DataAs<TCondGroup>())
                    if (cond->Operator != coNone)
                        AddTfPlain(node, BuildDescription(*cond, cond->Caption), cond.get());
        }
        break;
    }
    // Reached when a single link node is built or rebuilt on its own; BuildTfExtraLookupNodes adds
    // the same captions itself.
    case TTfNodeRole::ExtraLookup:
        AddTfPlainList(elementNode, ExtraLookupCaptions());
        break;
    default:
        break;
    }
}

// Replaces only what lies below the element. Its own caption and state are left as they are, and
// pointers to its former child nodes are no longer valid.
void RebuildTfElementNode(TUpgradeNode* elementNode, bool markNew)
{
    elementNode->Tree()->DeleteChildren(elementNode);
    BuildTfElementChildren(elementNode, markNew);
}

// ---- matching ---------------------------------------------------------------------

namespace {

// The key of a level-2 element within its group; the caption for the plain ones.
QString TfNodeElementKey(const TUpgradeNode* node)
{
    const bool data = node->Data() != nullptr;
    // Nodes without an object are keyed by text, and this test also guards the dereferences below.
    if (!data)
        return node->Text();
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Tree: return node->DataAs<const TTreeInfoItem>()->TreeName;
    case TTfNodeRole::Column: return TfColumnKey(*node->DataAs<const TTfColumn>());
    // The key leaves out the condition's caption, although the tree shows it as "caption:fields".
    // A renamed condition still matches, and two conditions over the same fields share one key.
    case TTfNodeRole::Cond: return node->DataAs<const TCondItem>()->FieldNames;
    case TTfNodeRole::Total: return node->DataAs<const TXTotal>()->Name;
    // The tree shows the order's Caption, but the key is its Name, so the visible text may differ
    // between matching nodes.
    case TTfNodeRole::Order: return node->DataAs<const TOrder>()->Name;
    case TTfNodeRole::Button: return node->DataAs<const TTfToolItem>()->ButtonId;
    case TTfNodeRole::Color: return node->DataAs<const TCondGroup>()->Name;
    default: return node->Text();
    }
}

} // namespace

// Tests one level only. Outside level 2 the parents are not compared, so the caller has to have
// paired them already. Both nodes must be at the same level, since the candidate's level is not
// checked and its data is read by the level of the first node.
bool TfSyncNode(const TUpgradeNode* node, const TUpgradeNode* candidate)
{
    if (!node || !candidate)
        return false;
    switch (node->Level()) {
    case 0: {
        const auto* a = node->DataAs<const TTfInfo>();
        const auto* b = candidate->DataAs<const TTfInfo>();
        return CompareTextNoCase(a ? a->Alias : node->Text(), b ? b->Alias : candidate->Text()) == 0;
    }
    case 2:
        return ParentText(node) == ParentText(candidate) && TfNodeElementKey(node) == TfNodeElementKey(candidate);
    default:
        return node->Text() == candidate->Text();
    }
}

QString TfMatchKey(const TUpgradeNode* node)
{
    switch (node->Level()) {
    case 0: {
        const auto* info = node->DataAs<const TTfInfo>();
        return (info ? info->Alias : node->Text()).toUpper();
    }
    case 2:
        // The control character separates group from key. Without it "ab" with "c" and "a" with
        // "bc" would both give "abc".
        return ParentText(node) + QChar(1) + TfNodeElementKey(node);
    default:
        // The level is not part of the key, so keys should be compared only among nodes of one
        // level and, below the form, under paired parents.
        return node->Text();
    }
}
