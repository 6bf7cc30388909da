/*
 * Turns a node of the table-form trees into two texts: a heading that names the form and the
 * element the node belongs to, and a value text for the node itself. Both entry points look up the
 * form of the node first and return an empty text when there is none, then branch on the node's
 * role. Element nodes are summarised by small local helpers working on the element's record.
 * Property nodes go through PropText to the shared property lists, with the node's index as the
 * position in the list. Nothing is kept between calls.
 */
#include "masters/TfMasterTexts.h"
#include "masters/MasterTexts.h"

#include "masters/TblMasterNodes.h"
#include "masters/TblMasterProps.h"
#include "masters/TfMasterNodes.h"
#include "masters/TfMasterProps.h"
#include "platform/Exception.h"
#include "tableforms/TfInfo.h"
#include "workbench/CfgUpgrade.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"

namespace {

// Gives an empty caption a visible marker, so its line in the tree text does not simply stop after
// the dash.
QString OrNone(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("<нет>") : text;
}

// Apart from caption and table this holds only counts, so exchanging one column for another leaves
// the text unchanged; such a difference shows in the nodes below. Colours and buttons are counted
// by helpers, not by collection size, and their numbers may differ from the collections'.
QString FormText(const TTfInfo& info)
{
    return QStringLiteral("Заголовок - ") + info.Caption + QStringLiteral("\nТаблица - ") + info.TblAlias +
           QStringLiteral("\nКолонок - ") + Num(info.Columns.Count()) + QStringLiteral("\nСортировок - ") +
           Num(info.Orders.Count()) + QStringLiteral("\nУсловий - ") + Num(info.Conds.Count()) +
           QStringLiteral("\nИтогов - ") + Num(info.Totals.Count()) + QStringLiteral("\nРаскрасок - ") +
           Num(TfUsedColorCount(info)) + QStringLiteral("\nКнопок - ") + Num(TfListedButtonCount(info));
}

QString EventText(const TTfInfo& info, int position)
{
    // Has to come before the cast below, which would turn a position of -1 into a huge index.
    // Valid positions run from 0 to TfEventCount - 1.
    if (position < 0 || position >= TfEventCount)
        throw Exception(QStringLiteral("Не удалось получить событие табличной формы"));
    const TTfEvent& e = info.Events[std::size_t(position)];
    // The events that can stop their action say what an error does.
    const bool withMode = position == 1 || position == 2 || position == 4 || position == 6 || position == 8;
    // Positions 1, 2, 4, 6 and 8 pass their stored mode. For the others, such as position 3, -1 is
    // passed instead, so a mode stored there has no influence on the text.
    return BpBindingText(e.Text, withMode ? e.Mode : -1);
}

QString TreeText(const TTreeInfoItem& t)
{
    QString text = QStringLiteral("Режим дерева - ") + TreeModeText(t.Mode);
    // In mode 0 the text ends with the mode line, so field names and captions still stored in the
    // record do not count as a difference between versions.
    if (t.Mode == 0)
        return text;
    // The group code line has one label but two sources: GroupCodeFields in mode 2, GroupRefField
    // in the other non-zero modes.
    return text + QStringLiteral("\nПоле с собственным кодом - ") + t.CodeField +
           QStringLiteral("\nПоле с кодом группы - ") + (t.Mode == 2 ? t.GroupCodeFields : t.GroupRefField) +
           QStringLiteral("\nПоле с названием группы - ") +
           t.NameField + QStringLiteral("\nЗаголовок \"Все группы\" - ") + OrNone(t.AllGroupsCaption) +
           QStringLiteral("\nЗаголовок \"По группам\" - ") + OrNone(t.ByGroupsCaption);
}

QString ColumnText(const TTfColumn& c)
{
    QString text;
    // The kind decides which fields speak for the column. Kinds 0 and 3 differ only in their first
    // line and are the ones that report ReadOnly. Values left in fields that belong to another
    // kind stay out of the text, and a kind outside 0 to 3 contributes just the title line.
    switch (c.ColumnKind) {
    case 0:
    case 3:
        text = (c.ColumnKind == 0 ? QStringLiteral("Тип поля - поле таблицы")
                                  : QStringLiteral("Тип поля - расшифровка значения поля")) +
               QStringLiteral("\nИмя поля в таблице - ") + c.FieldName + QStringLiteral("\nТолько чтение - ") +
               YesNo(c.ReadOnly);
        break;
    case 1:
        text = QStringLiteral("Тип поля - вычисляемое\nИмя выч. поля - ") + c.CalcName + QStringLiteral("\nВыражение - ") +
               c.Formula;
        break;
    case 2:
        text = QStringLiteral("Тип поля - вычисляемое по таблице\nСправочная таблица - ") + c.LookupTable +
               QStringLiteral("\nПоле - ") + c.LookupResultField;
        break;
    default:
        break;
    }
    return text + QStringLiteral("\nЗаголовок - ") + c.Title;
}

QString OrderText(const TOrder& o)
{
    // The default mark appears only when set, while the substring search is reported either way.
    return QStringLiteral("Имя индекса - ") + o.Name + (o.Default ? QStringLiteral("\n(устанавливается по умолчанию)") : QString()) +
           (o.IncSearch ? QStringLiteral("\n(нужен подстрочный поиск)") : QStringLiteral("\n(подстрочный поиск не нужен)"));
}

QString ButtonText(const TTfToolItem& b)
{
    // A line break in Action is what tells a program text from a procedure name; there is no
    // separate flag. An action of two lines is therefore shown under the program heading.
    return QStringLiteral("Подсказка - ") + b.Hint +
           (b.Action.contains(QLatin1Char('\n')) ? QStringLiteral("\nТекст программы\n")
                                                 : QStringLiteral("\nИмя бизнес-процедуры ")) +
           b.Action;
}

// Takes the record as a pointer so that callers can pass a lookup result straight on: a null
// record gives an empty text. The node's index selects the property, so the nodes must stand in
// the order of the list.
template <class R>
QString PropText(const TTblNodeProps<R>& props, const R* record, const TUpgradeNode* node)
{
    return record ? PropertyText(props, *record, node, node->Index()) : QString();
}

} // namespace

QString TfPrimaryValue(IMasterContext* workbench, TUpgradeNode* node)
{
    TTfInfo* info = TfOfNode(node);
    if (!info)
        return QString();
    QString text = QStringLiteral("Табл.форма - ") + info->Alias;
    const TTfNodeRole role = TfNodeRole(node);
    // The form and its direct children, as well as print forms and reports at any level, show who
    // changed the form and when, and name no element.
    if (node->Level() <= 1 || role == TTfNodeRole::PrintForm || role == TTfNodeRole::Report) {
        const bool supervisor = UpgradeSettings() && UpgradeSettings()->IsSupervisor;
        // The author is left out when none is recorded. Otherwise a supervisor sees the author,
        // and anyone else only if the object's priority is not 0. The workbench test must stand
        // before GetObjectPriority, because the pointer is dereferenced there.
        const bool timeOnly =
            info->ChangedBy.isEmpty() ||
            (!supervisor && (!workbench || GetObjectPriority(*workbench, info, potTableForm, node) == 0));
        return text + QStringLiteral(" (") + (timeOnly ? QString() : info->ChangedBy + QLatin1Char(' ')) +
               info->ChangedAt + QLatin1Char(')');
    }
    // The level 2 ancestor decides the element, so a property node deeper in the tree gets the
    // same heading as the element above it.
    switch (TfElementRoleOf(TfNodeRole(TfAncestorAtLevel(node, 2)))) {
    case TTfNodeRole::Tree:
        if (const TTreeInfoItem* t = TfTreeOfNode(node))
            text += QStringLiteral(" Дерево - ") + t->TreeName;
        break;
    case TTfNodeRole::Column:
        if (const TTfColumn* c = TfColumnOfNode(node))
            text += QStringLiteral(" Колонка - ") + c->Caption;
        break;
    case TTfNodeRole::Cond:
        if (const TCondItem* c = TfCondOfNode(node))
            text += QStringLiteral(" Условие - ") + c->Caption;
        break;
    case TTfNodeRole::Total:
        if (const TXTotal* t = TfTotalOfNode(node))
            text += QStringLiteral(" Итог - ") + t->Name;
        break;
    case TTfNodeRole::Order:
        if (const TOrder* o = TfOrderOfNode(node))
            text += QStringLiteral(" Сорт. - ") + o->Caption;
        break;
    case TTfNodeRole::Button:
        if (const TTfToolItem* b = TfButtonOfNode(node))
            text += QStringLiteral(" Кнопка - ") + b->ButtonId;
        break;
    case TTfNodeRole::Color:
        if (const TCondGroup* g = TfColorOfNode(node))
            text += QStringLiteral(" Раскраска - ") + g->Name;
        break;
    default:
        break;
    }
    return text;
}

QString TfSecondaryValue(TUpgradeNode* node)
{
    const TTfInfo* info = node ? TfOfNode(node) : nullptr;
    if (!info)
        return QString();
    switch (TfNodeRole(node)) {
    case TTfNodeRole::Form: return FormText(*info);
    case TTfNodeRole::FormProp: return PropText(TfFormNodeProps(), info, node);
    case TTfNodeRole::PrintForm:
    // These nodes have no record to summarise here; their own caption serves as the value.
    case TTfNodeRole::Report: return node->Text();
    case TTfNodeRole::Tree: return TreeText(*TfTreeOfNode(node));
    case TTfNodeRole::Event: return EventText(*info, node->Index());
    case TTfNodeRole::Column: return ColumnText(*TfColumnOfNode(node));
    case TTfNodeRole::Cond: return QStringLiteral("Список полей - ") + TfCondOfNode(node)->FieldNames;
    case TTfNodeRole::Total: return QStringLiteral("Вычисляемое выражение\n   - ") + TfTotalOfNode(node)->Expression;
    case TTfNodeRole::Order: return OrderText(*TfOrderOfNode(node));
    case TTfNodeRole::Button: return ButtonText(*TfButtonOfNode(node));
    case TTfNodeRole::Color: return QStringLiteral("Имя - ") + TfColorOfNode(node)->Name;
    case TTfNodeRole::TreeProp: return PropText(TfTreeNodeProps(), TfTreeOfNode(node), node);
    case TTfNodeRole::ColumnProp: return PropText(TfColumnNodeProps(), TfColumnOfNode(node), node);
    case TTfNodeRole::CondProp: return PropText(TfCondNodeProps(), TfCondOfNode(node), node);
    case TTfNodeRole::TotalProp: return PropText(TfTotalNodeProps(), TfTotalOfNode(node), node);
    case TTfNodeRole::OrderProp: return PropText(TfOrderNodeProps(), TfOrderOfNode(node), node);
    case TTfNodeRole::ButtonProp: return PropText(TfButtonNodeProps(), TfButtonOfNode(node), node);
    case TTfNodeRole::ColorProp: return PropText(TfColorNodeProps(), TfColorOfNode(node), node);
    case TTfNodeRole::ColumnLookupProp: return PropText(TfColumnLookupNodeProps(), TfColumnOfNode(node), node);
    case TTfNodeRole::CondLookupProp: return PropText(TfCondLookupNodeProps(), TfCondOfNode(node), node);
    case TTfNodeRole::ExtraLookup: {
        const TImportedLookup* l = TfExtraLookupOfNode(node);
        // Checked here because this case reads the record directly, unlike the property case
        // below, where PropText handles a null record.
        if (!l)
            return QString();
        return QStringLiteral("Источник выбора - ") + LookupSourceText(l->Source) + QStringLiteral("\nНомер группы - ") +
               Num(l->GroupNo) + QStringLiteral("\nФорма справочника - ") + l->Form + QStringLiteral("\nПоле связи - ") +
               l->Field;
    }
    case TTfNodeRole::ExtraLookupProp: return PropText(ExtraLookupNodeProps(), TfExtraLookupOfNode(node), node);
    default: return QString();
    }
}
