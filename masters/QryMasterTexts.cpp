#include "masters/QryMasterTexts.h"
#include "masters/MasterTexts.h"

#include "masters/ObjectNodes.h"
#include "workbench/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "common/TextUtils.h"
#include "masters/MasterCommon.h"
#include "masters/QryMasterNodes.h"
#include "platform/ShortCut.h"
#include "queries/QueryInfo.h"
#include "tableforms/FieldTypeNames.h"

namespace {

// Query value types count from "number" = 0 with -1 for unknown; the
// display table counts from "unknown" = 0.
QString ValueTypeText(std::int8_t code)
{
    return FieldTypeText(static_cast<std::int8_t>(code + 1));
}

QString ResultText(bool returnsDataSet)
{
    return returnsDataSet ? QStringLiteral("Возвращает множество значений") : QStringLiteral("Не возвращает значений");
}

QString QrySpecial(bool value, bool masculine)
{
    if (masculine)
        return value ? QStringLiteral("Специальный") : QStringLiteral("Обычный");
    return value ? QStringLiteral("Специальная") : QStringLiteral("Обычная");
}

QString QueryText(const TQueryInfo& q)
{
    return q.Caption + QStringLiteral("\nГруппа - ") + q.Group + QStringLiteral("\nПараметров - ") +
           Num(q.Params.Count()) + QStringLiteral(", макропараметров - ") + Num(q.MacroParams.Count()) +
           QLatin1Char('\n') + ResultText(q.ReturnsDataSet) +
           (q.Editable ? QStringLiteral("\nРедактируемый запрос") : QString()) + QStringLiteral("\nПолей - ") +
           Num(q.Fields.Count()) + QStringLiteral("\nКолонок - ") + Num(q.Columns.Count());
}

QString QueryPropertyText(const TQueryInfo& q, int position)
{
    switch (position) {
    case 0: return q.Alias;
    case 1: return q.Group;
    case 2: return q.DbAlias;
    case 3: return q.Caption;
    case 4: return q.Kind != 0 ? QStringLiteral("Хранимая процедура") : QStringLiteral("Простой запрос");
    case 5: return q.ProcName;
    case 6: return ResultText(q.ReturnsDataSet);
    case 7: return q.EditForm;
    case 8: return QryNormalizedText(q.SQL);
    case 9: return YesNo(q.Editable);
    case 10: return YesNo(q.CachedUpdates);
    case 11: return YesNo(q.ReferenceBook);
    case 12: return QryNormalizedText(q.ModifySQL);
    case 13: return QryNormalizedText(q.InsertSQL);
    case 14: return QryNormalizedText(q.DeleteSQL);
    case 15: return Num(q.FixedColumns);
    case 16: return YesNo(q.DrawTree);
    case 17: return Num(q.KeyField);
    case 18: return Num(q.DisplayField);
    case 19: return Num(q.GroupField);
    case 20: return q.TopGroupCode;
    case 21: return q.DesignationSeparator;
    case 22: return q.Heading1;
    case 23: return q.Heading2;
    // The tree query is compared exactly as stored.
    case 24: return q.TreeQuery;
    case 25: return QStringLiteral("Параметров - ") + Num(q.Params.Count());
    case 26: return QStringLiteral("Макропараметров - ") + Num(q.MacroParams.Count());
    case 27: return QStringLiteral("Полей - ") + Num(q.Fields.Count());
    case 28: return QStringLiteral("Колонок - ") + Num(q.Columns.Count());
    case 29: return QStringLiteral("Кнопок - ") + Num(q.ToolBar.Count());
    default: return QString();
    }
}

QString ElementText(TQryGroup group, const void* element)
{
    switch (group) {
    case TQryGroup::Params: {
        const auto* p = static_cast<const TQueryParam*>(element);
        return QStringLiteral("Описание - ") + p->Description + QStringLiteral("\nТип параметра - ") +
               ValueTypeText(p->Type) + QStringLiteral("\nЗначение - ") + p->Value;
    }
    case TQryGroup::MacroParams: {
        const auto* m = static_cast<const TMacroParam*>(element);
        return QStringLiteral("Описание - ") + m->Description + QStringLiteral("\nЗначение - ") + m->Value;
    }
    case TQryGroup::Fields: {
        const auto* f = static_cast<const TFieldDesc*>(element);
        return QStringLiteral("Описание - ") + f->Description + QStringLiteral("\nТип поля - ") + ValueTypeText(f->Type);
    }
    case TQryGroup::Columns: {
        const auto* c = static_cast<const TTfColumn*>(element);
        QString text;
        switch (c->ColumnKind) {
        case 0:
            text = QStringLiteral("Тип поля - поле таблицы\nИмя поля в таблице - ") + c->FieldName +
                   QStringLiteral("\nТолько чтение - ") + YesNo(c->ReadOnly);
            break;
        case 1:
            text = QStringLiteral("Тип поля - вычисляемое\nИмя выч. поля - ") + c->CalcName +
                   QStringLiteral("\nВыражение - ") + c->Formula;
            break;
        case 2:
            text = QStringLiteral("Тип поля - вычисляемое по таблице\nСправочная таблица - ") + c->LookupTable +
                   QStringLiteral("\nПоле - ") + c->LookupResultField;
            break;
        default:
            break;
        }
        return text + QStringLiteral("\nЗаголовок - ") + c->Title;
    }
    case TQryGroup::Buttons: {
        const auto* b = static_cast<const TTfToolItem*>(element);
        return QStringLiteral("Подсказка - ") + b->Hint + QStringLiteral("\nИмя бизнес-процедуры") + b->Action;
    }
    case TQryGroup::None:
        break;
    }
    return QString();
}

QString Check(bool set, const QString& body)
{
    return set ? QStringLiteral("Задан\n") + body : QStringLiteral("Не задан\n");
}

QString ColumnPropertyText(const TTfColumn& c, int position, TUpgradeNode* node)
{
    const bool source0 = c.LookupSource == 0, source1 = c.LookupSource == 1, source2 = c.LookupSource == 2;
    switch (position) {
    case 0: return c.Caption;
    case 1: return TfColumnKindText(c.ColumnKind);
    case 2: return c.FieldName;
    case 3: return YesNo(c.ReadOnly);
    case 4: return c.Formula;
    case 5: return Num(c.ResultLength);
    case 6: return GetFieldTypeName(c.ResultType);
    case 7: return c.LookupTable;
    case 8: return c.KeyFields;
    case 9: return c.LookupKeyFields;
    case 10: return c.LookupResultField;
    case 11: return Num(c.Width);
    case 12: return ColumnAlignmentText(c.Alignment);
    case 13: return c.Title;
    case 14: return AlignmentText(c.TitleAlignment);
    case 15: return c.DisplayFormat;
    case 16: return c.NullFormat;
    case 17: return c.NegativeFormat;
    case 18: return c.EditFormat;
    case 19: return YesNo(c.LookupVisible);
    case 20: return YesNo(c.HiddenInEdit);
    case 21: return ControlModeText(c.UniqueCheck) + QLatin1Char('\n') + c.UniqueMessage;
    case 22: return Check(c.RangeCheck, c.RangeFrom + QStringLiteral(" - ") + c.RangeTo + QLatin1Char('\n') + c.RangeMessage);
    case 23: return Check(c.VerifyCheck, c.VerifyExpr + QLatin1Char('\n') + c.VerifyMessage);
    case 24: return LookupSourceText(c.LookupSource);
    case 25: return LookupLinkText(static_cast<std::int8_t>(c.LookupLink));
    case 26: return c.LookupForm;
    case 27: return c.LookupField;
    case 28: return Num(c.LookupGroup);
    case 29: return YesNo(c.LookupAutoFill);
    case 30: return source0 ? c.LookupRestrict + (c.LookupPrefix ? QStringLiteral("(по префиксу)") : QString()) : QString();
    case 31: return source0 ? c.LookupFilter : QString();
    case 32: return source1 ? c.LookupRestrict : QString();
    case 33: return source1 ? c.LookupFilter : QString();
    case 34: return source2 ? c.LookupRestrict : QString();
    case 35: return source2 ? c.LookupFilter : QString();
    case 36: return QrySpecial(c.LookupEvent, false);
    case 37: return QrySpecial(c.ChangeEvent, false);
    case 38: return QrySpecial(c.ValidateEvent, true);
    case 39: return QrySpecial(c.CalcEvent, false);
    case 40: return c.CalcName;
    case 41: return GetPrecedingItemText(node);
    default: return QString();
    }
}

QString ElementPropertyText(TQryGroup group, const void* element, int position, TUpgradeNode* node)
{
    switch (group) {
    case TQryGroup::Params: {
        const auto* p = static_cast<const TQueryParam*>(element);
        switch (position) {
        case 0: return p->Name;
        case 1: return ValueTypeText(p->Type);
        case 2: return Num(p->Length);
        case 3: return p->Direction == 1 ? QStringLiteral("Выходной") : QStringLiteral("Входной");
        case 4: return TrimTrailingBlanks(p->Value);
        case 5: return p->Description;
        default: return QString();
        }
    }
    case TQryGroup::MacroParams: {
        const auto* m = static_cast<const TMacroParam*>(element);
        switch (position) {
        case 0: return TrimTrailingBlanks(m->Value);
        case 1: return m->Description;
        default: return QString();
        }
    }
    case TQryGroup::Fields: {
        const auto* f = static_cast<const TFieldDesc*>(element);
        switch (position) {
        case 0: return f->Name;
        case 1: return ValueTypeText(f->Type);
        case 2: return Num(f->Precision);
        case 3: return f->Description;
        case 4: return YesNo(f->Unique);
        case 5: return YesNo(f->Totals);
        case 6: return YesNo(f->Required);
        case 7: return f->DefaultValue;
        case 8: return f->Place;
        case 9: return YesNo(f->Searchable);
        default: return QString();
        }
    }
    case TQryGroup::Columns:
        return ColumnPropertyText(*static_cast<const TTfColumn*>(element), position, node);
    case TQryGroup::Buttons: {
        const auto* b = static_cast<const TTfToolItem*>(element);
        switch (position) {
        case 0: return b->ButtonId;
        case 1: return b->Hint;
        case 2: return TrimTrailingBlanks(BpBindingText(b->Action, -1));
        case 3: return YesNo(b->Hidden);
        case 4: return Num(b->GlyphCount);
        case 5: return b->LocalMenu ? QStringLiteral("Да\n") + ShortCutToText(b->HotKey) : QStringLiteral("Нет");
        case 6: return InheritanceText(b->Origin);
        case 7: return QStringLiteral("CRC = ") + Num(b->Glyph.isEmpty() ? 0 : ComputeStreamCrc(b->Glyph));
        default: return QString();
        }
    }
    case TQryGroup::None:
        break;
    }
    return QString();
}

// The element's key within its group, as its nodes are matched.
QString QryElementKey(TUpgradeNode* node)
{
    const TQryGroup group = QryGroupOfCaption(node->Parent()->Text());
    void* data = node->Data();
    if (!data)
        return node->Text();
    switch (group) {
    case TQryGroup::Params:
        return static_cast<TQueryParam*>(data)->Name;
    case TQryGroup::MacroParams:
        return QString::number(node->Index());
    case TQryGroup::Fields:
        return static_cast<TFieldDesc*>(data)->Name;
    case TQryGroup::Columns:
        return QryColumnKey(*static_cast<TTfColumn*>(data));
    case TQryGroup::Buttons:
        return static_cast<TTfToolItem*>(data)->ButtonId;
    case TQryGroup::None:
        break;
    }
    return node->Text();
}

QString QryTrimmedLines(const QString& text)
{
    return NormalizeText(text, true, false, false, false);
}

int CompareNoCase(const QString& a, const QString& b)
{
    const QString la = a.toLower();
    const QString lb = b.toLower();
    if (la == lb)
        return 0;
    const int c = CompareTextNoCase(la, lb);
    // The same query exactly when both names agree apart from letter case.
    return c != 0 ? c : QString::compare(la, lb);
}

} // namespace

QString QryNormalizedText(const QString& text)
{
    return NormalizeText(text, true, false, true, false);
}

int CompareQueryNames(const TQueryInfoBase& a, const TQueryInfoBase& b)
{
    // Group and alias as a pair: group AB with alias C is another query
    // than group A with alias BC.
    int c = CompareNoCase(a.Group, b.Group);
    if (c == 0)
        c = CompareNoCase(a.Alias, b.Alias);
    return ObjectOrder(c);
}

QString QryPrimaryValue(TWorkbench* workbench, TUpgradeNode* node)
{
    TQueryInfo* q = QueryOfNode(node);
    if (!q)
        return QString();
    const QString head = QStringLiteral("Запрос - ") + q->Alias;
    const int level = node->Level();
    if (level == 0 || level == 1)
        return head + ChangeStampText(workbench, q, potQuery, node, q->ChangedBy, q->ChangedAt);
    if (level > 3)
        return QString();
    TUpgradeNode* element = level == 2 ? node : node->Parent();
    void* data = element->Data();
    QString rest;
    switch (QryElementGroup(element)) {
    case TQryGroup::Params:
        rest = QStringLiteral(" Параметр - ") + (data ? static_cast<TQueryParam*>(data)->Name : QString());
        break;
    case TQryGroup::MacroParams:
        rest = QStringLiteral(" Макропараметр ") + Num(element->Index() + 1);
        break;
    case TQryGroup::Fields:
        rest = QStringLiteral(" Поле - ") + (data ? static_cast<TFieldDesc*>(data)->Name : QString());
        break;
    case TQryGroup::Columns:
        rest = QStringLiteral(" Колонка - ") + (data ? static_cast<TTfColumn*>(data)->Caption : QString());
        break;
    case TQryGroup::Buttons:
        rest = QStringLiteral(" Кнопка - ") + (data ? static_cast<TTfToolItem*>(data)->ButtonId : QString());
        break;
    case TQryGroup::None:
        break;
    }
    return head + QLatin1Char('.') + rest;
}

QString QrySecondaryValue(TUpgradeNode* node)
{
    if (!node)
        return QString();
    switch (node->Level()) {
    case 0: {
        const auto* q = static_cast<const TQueryInfo*>(node->Data());
        return q ? QueryText(*q) : QString();
    }
    case 1: {
        const TQueryInfo* q = QueryOfNode(node);
        return q ? QueryPropertyText(*q, node->Index()) : QString();
    }
    case 2:
        return node->Data() ? ElementText(QryElementGroup(node), node->Data()) : QString();
    case 3: {
        const void* element = node->Parent()->Data();
        return element ? ElementPropertyText(QryElementGroup(node), element, node->Index(), node) : QString();
    }
    default:
        return QString();
    }
}

bool QrySyncNode(TUpgradeNode* node, TUpgradeNode* other)
{
    if (!node || !other)
        return false;
    switch (node->Level()) {
    case 0: {
        const auto* a = static_cast<const TQueryInfo*>(node->Data());
        const auto* b = static_cast<const TQueryInfo*>(other->Data());
        return a && b && CompareQueryNames(*a, *b) == 1;
    }
    case 1:
        return QryTrimmedLines(node->Text()) == QryTrimmedLines(other->Text());
    case 2:
        return node->Parent()->Text() == other->Parent()->Text() && QryElementKey(node) == QryElementKey(other);
    case 3:
        return node->Text() == other->Text();
    default:
        return false;
    }
}

QString QryMatchKey(TUpgradeNode* node)
{
    switch (node->Level()) {
    case 0: {
        const auto* q = static_cast<const TQueryInfo*>(node->Data());
        return q ? q->Group.toLower() + QChar(1) + q->Alias.toLower() : QString();
    }
    case 1:
        return QryTrimmedLines(node->Text());
    case 2:
        return node->Parent()->Text() + QChar(1) + QryElementKey(node);
    default:
        return node->Text();
    }
}
