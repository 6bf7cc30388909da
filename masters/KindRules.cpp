/*
 * Answers the compare frame's questions about several object kinds, mostly from a node's level in
 * the tree, its own caption and the captions of its parent and grandparent. The rules store
 * nothing between calls. Captions are compared whole and with regard to case, so a caption renamed
 * in a tree makes its rule stop applying without an error. A std::nullopt result means that the
 * kind has no answer of its own for that node.
 */
#include "masters/KindRules.h"
#include "masters/MasterTexts.h"

#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/MasterContext.h"

namespace {

bool IsOneOf(const QString& text, std::initializer_list<const char16_t*> captions)
{
    for (const char16_t* c : captions)
        if (text == QStringView(c))
            return true;
    return false;
}

const char16_t* const PrnAlias = u"Псевдоним печатной формы";
const char16_t* const ReportTemplates = u"Шаблоны отчетов";
const char16_t* const Lookup = u"Связь со справочником";
const char16_t* const GroupTree = u"Дерево групп";
const char16_t* const Events = u"События";
const char16_t* const PrintSettings = u"Настройки для печати табл. формы";

} // namespace

// ---- table forms ----

bool TTfRules::MatchedByOccurrence(const TUpgradeNode* parent)
{
    return parent && IsOneOf(parent->Text(), {PrnAlias, ReportTemplates});
}

// Odd levels are judged by their own caption, even ones by the parent's. A level 3 node captioned
// Lookup is blocked by its own text and its level 4 children through it, while level 2 children of
// GroupTree stay open, since only Events is tested there.
bool TTfRules::BlocksAddMerge(const TUpgradeNode* node)
{
    const int level = node->Level();
    if (level % 2 == 0)
        return (level == 4 && ParentText(node) == QStringView(Lookup)) ||
               (level == 2 && ParentText(node) == QStringView(Events));
    return IsOneOf(node->Text(), {GroupTree, Lookup, Events});
}

// Says yes for entries directly under the two sections whose lines match by occurrence. Other
// nodes get no answer, which is not the same as a refusal.
std::optional<bool> TTfRules::DeleteAllowed(const TUpgradeNode* node)
{
    if (node->Level() == 2 && IsOneOf(ParentText(node), {PrnAlias, ReportTemplates}))
        return true;
    return std::nullopt;
}

bool TTfRules::KeepsChildrenOnReplace(const TUpgradeNode* node)
{
    return node->Text() == QStringView(Lookup) || node->Level() == 2;
}

// A property lies two levels below its section, with the item between them, so the section is the
// grandparent.
TItemPlacement TTfRules::ItemPlacement(const TUpgradeNode* property)
{
    if (IsOneOf(GrandparentText(property), {GroupTree, u"Кнопки", u"Колонки", u"Условия", u"Итоги", u"Сортировки"}))
        return TItemPlacement::Collection;
    return TItemPlacement::None;
}

bool TTfRules::InSkippableSection(const TUpgradeNode* node)
{
    return (node->Level() == 4 && ParentText(node) == QStringView(Lookup)) ||
           (node->Level() == 3 && GrandparentText(node) == QStringView(GroupTree));
}

// Either side is enough: a change from no tree to some tree starts a skip just as the reverse
// does. Both tested nodes lie in places that InSkippableSection accepts.
bool TTfRules::StartsSkip(const TUpgradeNode* node, const QString& curValue, const QString& newValue)
{
    auto either = [&](const char16_t* value) { return curValue == QStringView(value) || newValue == QStringView(value); };
    if (node->Level() == 4 && ParentText(node) == QStringView(Lookup) &&
        node->Text() == QStringView(u"Тип связи со справочником"))
        return either(u"Связь отсутствует");
    if (node->Level() == 3 && GrandparentText(node) == QStringView(GroupTree) &&
        node->Text() == QStringView(u"Режим дерева"))
        return either(u"Нет дерева");
    return false;
}

// ---- workplace settings ----

bool TConfRules::BlocksAddMerge(const TUpgradeNode* node)
{
    if (node->Level() % 2 == 0)
        return node->Level() == 2 && ParentText(node) == QStringView(PrintSettings);
    return node->Text() == QStringView(PrintSettings);
}

// ---- print forms ----

std::optional<bool> TPrnRules::ValuesEqual(IMasterContext& wb, TUpgradeNode* n, TUpgradeNode* c)
{
    // Document names are compared without regard to case.
    if (n->Level() == 1 && n->Text() == QStringView(u"Имя документа"))
        return wb.GetSecondaryValue(n).toUpper() == wb.GetSecondaryValue(c).toUpper();
    return std::nullopt;
}

bool TPrnRules::KeepsChildrenOnReplace(const TUpgradeNode*)
{
    // The kind rebuilds the branches itself once the document-path question
    // is answered: until then the installed form stays on screen as it is.
    return true;
}

TItemPlacement TPrnRules::ItemPlacement(const TUpgradeNode*)
{
    return TItemPlacement::List;
}

// ---- screen forms ----

std::optional<TNodeCommandStates> TScrRules::NodeCommands(IMasterContext&, const TUpgradeNode* n)
{
    TNodeCommandStates states;
    const bool isDiff = n->State() == nsDiff;
    const int level = n->Level();
    if (level == 2) {
        // The positions are child indexes, so reordering the property groups of a form would move
        // the replace command to other groups.
        states.Replace = isDiff && (n->Index() == 0 || n->Index() == 1 || n->Index() == 4);
    } else if (level >= 3) {
        // A changed leaf also needs the consent of IsReplaceableNode; the font node is taken
        // whole, with or without children.
        states.Replace = isDiff && ((!n->HasChildren() && IsReplaceableNode(n)) || n->Text() == QStringView(u"Шрифт"));
    } else {
        states.Replace = isDiff;
        if (level == 0)
            states.Add = n->State() == nsNew;
    }
    return states;
}

std::optional<bool> TScrRules::DeleteAllowed(const TUpgradeNode* node)
{
    // Only whole forms are deleted; controls go with a replace.
    return node->Level() == 0 && node->HasChildren();
}

// ---- menu ----

QString TMenuRules::ReportObjectSuffix(IMasterContext& wb, TUpgradeNode* object)
{
    return QStringLiteral(" (Родитель - ") + ParentPath(wb, object) + QLatin1Char(')');
}
