/*
 * Builds the heading and the value text for a node of the table master's trees. Both entry points
 * first find the node's table, then switch on the node's role and look up the field, index,
 * trigger or link the node belongs to. Texts of whole elements are put together here, while a
 * property node takes its text from the property list of its kind, at the node's own position
 * among its siblings. A node whose table or element cannot be found gets an empty string.
 */
#include "masters/TblMasterTexts.h"
#include "masters/MasterTexts.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "masters/TblMasterNodes.h"
#include "masters/TblMasterProps.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TblInfo.h"

namespace {

QString TableHeading(const TTblInfo& info)
{
    return QStringLiteral("Таблица - ") + info.Alias;
}

// The flag and the wording run in opposite directions: the text says whether an empty value is
// allowed, so NotNull set gives "Недопустимо".
QString NotNullText(const TTblField& f)
{
    return f.NotNull ? QStringLiteral("Недопустимо") : QStringLiteral("Допустимо");
}

} // namespace

QString TblRefreshModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("не обновлять данные в таблице");
    case 1: return QStringLiteral("обновлять одну текущую (сохраненную) запись");
    case 2: return QStringLiteral("обновлять все записи в таблице");
    // Codes outside 0 to 2 share this one text, so 5 and 9 read the same.
    default: return QStringLiteral("Неизвестное значение");
    }
}

QString TblControlModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Не задан");
    case 1: return QStringLiteral("Строгий контроль");
    case 2: return QStringLiteral("На уровне предупреждения");
    default: return QStringLiteral("Неизвестный тип контроля");
    }
}

// Codes 0 to 4 have their own wording; any other value falls through to the common "unknown" text
// instead of failing.
QString TblLookupLinkText(int link)
{
    switch (link) {
    case 0: return QStringLiteral("Связь отсутствует");
    case 1: return QStringLiteral("Допустим подбор по справочнику");
    case 2: return QStringLiteral("Контроль с возможностью игнорировать");
    case 3: return QStringLiteral("Строгий контроль");
    case 4: return QStringLiteral("Забор значений из справочника");
    default: return QStringLiteral("Неизвестная связь");
    }
}

// Also used below for the summary of an additional link, so a change of wording here changes that
// text too.
QString TblLookupSourceText(int source)
{
    switch (source) {
    case 0: return QStringLiteral("Табличная форма");
    case 1: return QStringLiteral("Реестр документов");
    case 2: return QStringLiteral("Запросная форма");
    default: return QStringLiteral("Неизвестный источник выбора");
    }
}

QString TblFillModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Заполнить поле значением, зависимые без изменений");
    case 1: return QStringLiteral("Заполнить поле значением, очистить зависимые");
    case 2: return QStringLiteral("Не изменять поле, зависимые без изменений");
    case 3: return QStringLiteral("Очистить поле, очистить зависимые");
    // Reached for a negative code or one above 3; the number itself does not appear in the text.
    default: return QStringLiteral("Неизвестный способ");
    }
}

// The workbench may be null: the priority is then not asked for, and only the supervisor setting
// can bring the user name into the heading.
QString TblPrimaryValue(IMasterContext* workbench, TUpgradeNode* node)
{
    const TTblInfo* table = TblOfNode(node);
    if (!table)
        return QString();
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Table:
    case TTblNodeRole::TableProp: {
        QString text = TableHeading(*table);
        // The checks run left to right, so the priority is not looked up for a supervisor. The
        // const_cast is there because GetObjectPriority takes a non-const object, while the table
        // is held as const here.
        const bool showUser =
            (UpgradeSettings() && UpgradeSettings()->IsSupervisor) ||
            (workbench && GetObjectPriority(*workbench, const_cast<TTblInfo*>(table), potTable, node) != 0);
        // With the name shown the heading ends in "(user time)", otherwise in "(time)". An empty
        // user name takes the second form, which avoids a stray space after the bracket.
        if (showUser && !table->ChangedBy.isEmpty())
            text += QStringLiteral(" (") + table->ChangedBy + QLatin1Char(' ') + table->ChangedAt +
                    QLatin1Char(')');
        else
            text += QStringLiteral(" (") + table->ChangedAt + QLatin1Char(')');
        return text;
    }
    // Everything below a field, down to the properties of an additional link, carries the heading
    // of that field, so the heading alone does not tell these nodes apart.
    case TTblNodeRole::Field:
    case TTblNodeRole::FieldProp:
    case TTblNodeRole::ValueItem:
    case TTblNodeRole::LookupProp:
    case TTblNodeRole::ExtraLookup:
    case TTblNodeRole::ExtraLookupProp: {
        const TTblField* field = FieldOfNode(node);
        return field ? TableHeading(*table) + QStringLiteral(". Поле - ") + field->Alias : QString();
    }
    case TTblNodeRole::Index:
    case TTblNodeRole::IndexProp: {
        const TTblIndex* index = IndexOfNode(node);
        return index ? TableHeading(*table) + QStringLiteral(". Индекс - ") + index->IndexName : QString();
    }
    case TTblNodeRole::Trigger:
    case TTblNodeRole::TriggerProp: {
        const TTblTrigger* trigger = TriggerOfNode(node);
        return trigger ? TableHeading(*table) + QStringLiteral(". Триггер - ") + trigger->TriggerName : QString();
    }
    default:
        return QString();
    }
}

QString TblSecondaryValue(TUpgradeNode* node)
{
    const TTblInfo* table = TblOfNode(node);
    if (!table)
        return QString();
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Table:
        // Fields, indexes and triggers enter this text by their number only. If one of three
        // fields changes its type, the table's text stays the same and the difference shows in the
        // field's own text.
        return QStringLiteral("Описание - ") + table->Caption + QStringLiteral("\nФизическое имя - ") +
               table->TableName + QStringLiteral("\nПолей - ") + Num(table->Fields.Count()) +
               QStringLiteral("\nИндексов - ") + Num(table->Indexes.Count()) + QStringLiteral("\nТриггеров - ") +
               Num(table->Triggers.Count());
    case TTblNodeRole::TableProp:
        // The node's index among its siblings selects the list entry: the node with index 2 shows
        // entry 2. The child nodes must therefore stand in the same order as the list, with no
        // other nodes between them.
        return PropertyText(TableNodeProps(), *table, node, node->Index());
    case TTblNodeRole::Field: {
        const TTblField* f = FieldOfNode(node);
        if (!f)
            return QString();
        return QStringLiteral("Описание - ") + f->Caption + QStringLiteral("\nИмя в таблице - ") + f->FieldName +
               QStringLiteral("\nТип - ") + GetFieldTypeName(f->FieldType) + QStringLiteral("\nПодтип - ") +
               GetFieldSubtypeName(f->SubType) + QStringLiteral("\nДлина поля - ") + Num(f->Length) +
               QStringLiteral("\nПустое выражение - ") + NotNullText(*f);
    }
    case TTblNodeRole::Index: {
        const TTblIndex* i = IndexOfNode(node);
        return i ? QStringLiteral("Описание - ") + i->Caption + QStringLiteral("\nСписок полей - ") + i->KeyFields
                 : QString();
    }
    case TTblNodeRole::Trigger: {
        const TTblTrigger* t = TriggerOfNode(node);
        if (!t)
            return QString();
        // The first letters depend on the flag and the rest is shared: "С" or "Не с" followed by
        // "оздается вместе с таблицей".
        return (t->Flag3 ? QStringLiteral("С") : QStringLiteral("Не с")) + QStringLiteral("оздается вместе с таблицей");
    }
    case TTblNodeRole::FieldProp: {
        const TTblField* f = FieldOfNode(node);
        return f ? PropertyText(FieldNodeProps(), *f, node, node->Index()) : QString();
    }
    case TTblNodeRole::IndexProp: {
        const TTblIndex* i = IndexOfNode(node);
        return i ? PropertyText(IndexNodeProps(), *i, node, node->Index()) : QString();
    }
    case TTblNodeRole::TriggerProp: {
        const TTblTrigger* t = TriggerOfNode(node);
        return t ? PropertyText(TriggerNodeProps(), *t, node, node->Index()) : QString();
    }
    // The link properties are stored in the field record itself, so this list is read with the
    // field, unlike the additional links below, which have records of their own.
    case TTblNodeRole::LookupProp: {
        const TTblField* f = FieldOfNode(node);
        return f ? PropertyText(LookupNodeProps(), *f, node, node->Index()) : QString();
    }
    case TTblNodeRole::ExtraLookup: {
        const TImportedLookup* l = ExtraLookupOfNode(node);
        if (!l)
            return QString();
        return QStringLiteral("Источник выбора - ") + TblLookupSourceText(l->Source) +
               QStringLiteral("\nНомер группы - ") + Num(l->GroupNo) + QStringLiteral("\nФорма справочника - ") +
               l->Form + QStringLiteral("\nПоле связи - ") + l->Field;
    }
    case TTblNodeRole::ExtraLookupProp: {
        const TImportedLookup* l = ExtraLookupOfNode(node);
        return l ? PropertyText(ExtraLookupNodeProps(), *l, node, node->Index()) : QString();
    }
    // Roles without a case of their own, a value item among them, have an empty value text.
    default:
        return QString();
    }
}
