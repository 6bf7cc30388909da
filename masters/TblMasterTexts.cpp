#include "masters/TblMasterTexts.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "masters/TblMasterNodes.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TblInfo.h"

namespace {

const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
const QString Undefined = QStringLiteral("<не определено>");

QString YesNo(bool value)
{
    return value ? Yes : No;
}

QString Num(qint64 value)
{
    return QString::number(value);
}

QString TableHeading(const TTblInfo& info)
{
    return QStringLiteral("Таблица - ") + info.Alias;
}

QString TableProperty(const TTblInfo& t, int position)
{
    switch (position) {
    case 0: return t.Alias;
    case 1: return t.Caption;
    case 2: return t.TableType;
    case 3: return t.DbAlias;
    case 4: return t.TableName;
    case 5: return GetServerTypeName(t.ServerType);
    case 6: return YesNo(t.IndexCreation == 1 || t.IndexCreation == 2);
    case 7: return YesNo(t.IndexCreation == 1 || t.IndexCreation == 3);
    case 8: return YesNo(t.AutoCreate);
    case 9: return YesNo(t.RefreshBeforeEdit);
    case 10: return TblRefreshModeText(t.RefreshAfterSave);
    case 11: return QStringLiteral("Полей - ") + Num(t.Fields.Count());
    case 12: return QStringLiteral("Индексов - ") + Num(t.Indexes.Count());
    case 13: return QStringLiteral("Триггеров - ") + Num(t.Triggers.Count());
    case 14: return t.HistoryAlias;
    case 15: return t.HistoryMode != 0 ? QStringLiteral("С точностью до даты") : QStringLiteral("Дополнять всегда");
    case 16: return t.HistoryKeyFields;
    case 17: return t.HistoryDateField;
    default: return QString();
    }
}

QString NotNullText(const TTblField& f)
{
    return f.NotNull ? QStringLiteral("Недопустимо") : QStringLiteral("Допустимо");
}

QString FieldProperty(const TTblField& f, TUpgradeNode* node, int position)
{
    switch (position) {
    case 0: return f.Alias;
    case 1: return f.Caption;
    case 2: return f.FieldName;
    case 3: return f.AccountGroup;
    case 4: return f.Place;
    case 5: return GetFieldTypeName(f.FieldType);
    case 6: return GetFieldSubtypeName(f.SubType);
    case 7: return Num(f.Length);
    case 8: return Num(f.Decimals);
    case 9: return NotNullText(f);
    case 10: return YesNo(f.IsMemo());
    case 11: return f.HasValueList ? QStringLiteral("Задан") : QStringLiteral("Не задан");
    case 12:
        return f.HasDefault ? QStringLiteral("Задано\n") + f.DefaultValue : QStringLiteral("Не задано\n");
    case 13: return f.HasDefault ? YesNo(f.DefaultOnChange) : Undefined;
    case 14:
        return TblControlModeText(f.UniqueCheck) + IgnoreBlanksSuffix(f.UniqueCheck, f.UniqueTrim ? 1 : 0) +
               QLatin1Char('\n') + f.UniqueMessage;
    case 15:
        return f.RangeCheck ? QStringLiteral("Задан\n") + f.RangeFrom + QStringLiteral(" - ") + f.RangeTo +
                                  QLatin1Char('\n') + f.RangeMessage
                            : QStringLiteral("Не задан\n");
    case 16:
        return f.VerifyCheck ? QStringLiteral("Задан\n") + f.VerifyExpr + QLatin1Char('\n') + f.VerifyMessage
                             : QStringLiteral("Не задан\n");
    case 17: {
        QString text = QStringLiteral("Тип связи со справочником - ") + TblLookupLinkText(f.LookupLink);
        if (f.LookupLink != 0)
            text += QStringLiteral("\nИсточник выбора - ") + TblLookupSourceText(f.LookupSource) +
                    QStringLiteral("\nФорма справочника - ") + f.LookupForm +
                    QStringLiteral("\nСвязь в справочнике - ") + f.LookupField +
                    QStringLiteral("\nНомер группы полей - ") + Num(f.LookupGroup);
        return text;
    }
    case 18: return QStringLiteral("Дополнительных связей - ") + Num(f.ImportedLookups.Count());
    case 19: return YesNo(f.NoRename);
    case 20: return YesNo(f.NoRetype);
    case 21: return YesNo(f.NoResize);
    case 22: return YesNo(f.MayBeAbsent);
    case 23: return YesNo(f.NoHistory);
    case 24: return GetPrecedingItemText(node);
    default: return QString();
    }
}

QString LookupProperty(const TTblField& f, int position)
{
    if (position != 0 && f.LookupLink == 0)
        return Undefined;
    const bool tableForm = f.LookupSource == 0;
    const bool registry = f.LookupSource == 1;
    const bool query = f.LookupSource == 2;
    switch (position) {
    case 0: return TblLookupLinkText(f.LookupLink);
    case 1: return TblLookupSourceText(f.LookupSource);
    case 2: return f.LookupForm;
    case 3: return f.LookupField;
    case 4: return Num(f.LookupGroup);
    case 5:
        return f.LookupLink >= 1 && f.LookupLink <= 3 ? YesNo(f.LookupAutoFill) : Undefined;
    case 6:
        return tableForm ? f.LookupRestrict + (f.LookupPrefix ? QStringLiteral("(по префиксу)") : QString())
                         : QString();
    case 7: return tableForm ? f.LookupFilter : QString();
    case 8: return tableForm ? f.LookupMessage : QString();
    case 9: return tableForm ? f.LookupServerFilter : QString();
    case 10: return YesNo(f.LookupHideEdit);
    case 11: return registry ? f.LookupRestrict : QString();
    case 12: return registry ? f.LookupFilter : QString();
    case 13: return query ? Undefined : f.LookupCaption;
    case 14: return query ? f.LookupRestrict : QString();
    case 15: return query ? f.LookupFilter : QString();
    case 16: return YesNo(f.LookupRestrictCheck);
    case 17: return YesNo(f.LookupFilterCheck);
    case 18: return YesNo(f.LookupServerFilterCheck);
    default: return QString();
    }
}

QString ExtraLookupProperty(const TImportedLookup& l, int position)
{
    switch (position) {
    case 0: return TblLookupSourceText(l.Source);
    case 1: return Num(l.GroupNo);
    case 2: return l.Form;
    case 3: return l.Field;
    case 4: return YesNo(l.UseOwnLink);
    case 5: return TblFillModeText(l.OnAbsent);
    default: return QString();
    }
}

QString IndexProperty(const TTblIndex& i, int position)
{
    switch (position) {
    case 0: return i.IndexName;
    case 1: return i.Caption;
    case 2: return i.KeyFields;
    case 3: return YesNo(i.Primary);
    case 4: return YesNo(i.Unique);
    case 5: return i.UniqueMessage;
    case 6: return YesNo(i.CaseInsensitive);
    case 7: return i.IndexFile;
    // The stored flag says the key is an expression; the caption asks
    // whether it is a list of fields.
    case 8: return YesNo(!i.KeyIsExpression);
    case 9: return YesNo(i.NoOpenWithout);
    default: return QString();
    }
}

QString TriggerProperty(const TTblTrigger& t, int position)
{
    switch (position) {
    case 0: return t.TriggerName;
    case 1: return YesNo(t.Flag3);
    case 2: return YesNo(t.Flag2);
    default: return QString();
    }
}

} // namespace

QString TblRefreshModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("не обновлять данные в таблице");
    case 1: return QStringLiteral("обновлять одну текущую (сохраненную) запись");
    case 2: return QStringLiteral("обновлять все записи в таблице");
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
    default: return QStringLiteral("Неизвестный способ");
    }
}

QString TblPrimaryValue(TWorkbench* workbench, TUpgradeNode* node)
{
    const TTblInfo* table = TblOfNode(node);
    if (!table)
        return QString();
    switch (TblNodeRole(node)) {
    case TTblNodeRole::Table:
    case TTblNodeRole::TableProp: {
        QString text = TableHeading(*table);
        const bool showUser =
            (UpgradeSettings && UpgradeSettings->IsSupervisor) ||
            (workbench && GetObjectPriority(*workbench, const_cast<TTblInfo*>(table), potTable, node) != 0);
        if (showUser && !table->ChangedBy.isEmpty())
            text += QStringLiteral(" (") + table->ChangedBy + QLatin1Char(' ') + table->ChangedAt +
                    QLatin1Char(')');
        else
            text += QStringLiteral(" (") + table->ChangedAt + QLatin1Char(')');
        return text;
    }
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
        return QStringLiteral("Описание - ") + table->Caption + QStringLiteral("\nФизическое имя - ") +
               table->TableName + QStringLiteral("\nПолей - ") + Num(table->Fields.Count()) +
               QStringLiteral("\nИндексов - ") + Num(table->Indexes.Count()) + QStringLiteral("\nТриггеров - ") +
               Num(table->Triggers.Count());
    case TTblNodeRole::TableProp:
        return TableProperty(*table, node->Index());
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
        return (t->Flag3 ? QStringLiteral("С") : QStringLiteral("Не с")) + QStringLiteral("оздается вместе с таблицей");
    }
    case TTblNodeRole::FieldProp: {
        const TTblField* f = FieldOfNode(node);
        return f ? FieldProperty(*f, node, node->Index()) : QString();
    }
    case TTblNodeRole::IndexProp: {
        const TTblIndex* i = IndexOfNode(node);
        return i ? IndexProperty(*i, node->Index()) : QString();
    }
    case TTblNodeRole::TriggerProp: {
        const TTblTrigger* t = TriggerOfNode(node);
        return t ? TriggerProperty(*t, node->Index()) : QString();
    }
    case TTblNodeRole::LookupProp: {
        const TTblField* f = FieldOfNode(node);
        return f ? LookupProperty(*f, node->Index()) : QString();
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
        return l ? ExtraLookupProperty(*l, node->Index()) : QString();
    }
    default:
        return QString();
    }
}
