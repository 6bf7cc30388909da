/*
 * Turns a node of a query tree into its heading and its comparable value text, and tells which
 * nodes of two trees stand for the same thing. The node's level picks the path: 0 is the query, 1
 * a node directly under it, 2 an element such as a parameter or a column, 3 a property of that
 * element. At levels 2 and 3 the element's group decides which type its data is read as.
 * QrySyncNode judges a pair of nodes while QryMatchKey gives a single node a key, so a change to
 * one matching rule has to be made in both.
 */
#include "masters/QryMasterTexts.h"
#include "masters/MasterTexts.h"

#include "masters/ObjectNodes.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "common/TextUtils.h"
#include "masters/MasterCommon.h"
#include "masters/QryMasterNodes.h"
#include "masters/QryMasterProps.h"
#include "platform/ShortCut.h"
#include "queries/QueryInfo.h"
#include "tableforms/FieldTypeNames.h"

namespace {

// Collections enter as counts: two queries with three fields each give the same text here even
// when the fields differ, and that difference is left to the texts of the element nodes.
QString QueryText(const TQueryInfo& q)
{
    return q.Caption + QStringLiteral("\nГруппа - ") + q.Group + QStringLiteral("\nПараметров - ") +
           Num(q.Params.Count()) + QStringLiteral(", макропараметров - ") + Num(q.MacroParams.Count()) +
           QLatin1Char('\n') + QryResultText(q.ReturnsDataSet) +
           (q.Editable ? QStringLiteral("\nРедактируемый запрос") : QString()) + QStringLiteral("\nПолей - ") +
           Num(q.Fields.Count()) + QStringLiteral("\nКолонок - ") + Num(q.Columns.Count());
}

// The element must carry data, which QrySecondaryValue checks before calling. The group has to be
// the element's own, since it alone decides the type the data pointer is read as.
QString ElementText(TQryGroup group, const TUpgradeNode* element)
{
    switch (group) {
    case TQryGroup::Params: {
        const auto* p = element->DataAs<const TQueryParam>();
        return QStringLiteral("Описание - ") + p->Description + QStringLiteral("\nТип параметра - ") +
               QryValueTypeText(p->Type) + QStringLiteral("\nЗначение - ") + p->Value;
    }
    case TQryGroup::MacroParams: {
        const auto* m = element->DataAs<const TMacroParam>();
        return QStringLiteral("Описание - ") + m->Description + QStringLiteral("\nЗначение - ") + m->Value;
    }
    case TQryGroup::Fields: {
        const auto* f = element->DataAs<const TFieldDesc>();
        return QStringLiteral("Описание - ") + f->Description + QStringLiteral("\nТип поля - ") + QryValueTypeText(f->Type);
    }
    case TQryGroup::Columns: {
        const auto* c = element->DataAs<const TTfColumn>();
        QString text;
        // Just the settings that belong to the column's kind enter the text. A changed formula on
        // a column of kind 0 therefore makes no difference here, and a kind outside 0 to 2 leaves
        // the title alone.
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
        const auto* b = element->DataAs<const TTfToolItem>();
        return QStringLiteral("Подсказка - ") + b->Hint + QStringLiteral("\nИмя бизнес-процедуры") + b->Action;
    }
    case TQryGroup::None:
        break;
    }
    return QString();
}

// The position is the property node's index under its element and picks the entry in the property
// list, so the nodes must stand in the order of that list.
QString ElementPropertyText(TQryGroup group, const TUpgradeNode* element, int position, TUpgradeNode* node)
{
    switch (group) {
    case TQryGroup::Params:
        return PropertyText(QryParamNodeProps(), *element->DataAs<const TQueryParam>(), node, position);
    case TQryGroup::MacroParams:
        return PropertyText(QryMacroParamNodeProps(), *element->DataAs<const TMacroParam>(), node, position);
    case TQryGroup::Fields:
        return PropertyText(QryFieldNodeProps(), *element->DataAs<const TFieldDesc>(), node, position);
    case TQryGroup::Columns:
        return PropertyText(QryColumnNodeProps(), *element->DataAs<const TTfColumn>(), node, position);
    case TQryGroup::Buttons:
        return PropertyText(QryButtonNodeProps(), *element->DataAs<const TTfToolItem>(), node, position);
    case TQryGroup::None:
        break;
    }
    return QString();
}

// The element's key within its group, as its nodes are matched.
QString QryElementKey(TUpgradeNode* node)
{
    const TQryGroup group = QryGroupOfCaption(node->Parent()->Text());
    // An element node without data can still be matched, by its caption.
    if (!node->Data())
        return node->Text();
    switch (group) {
    case TQryGroup::Params:
        return node->DataAs<TQueryParam>()->Name;
    case TQryGroup::MacroParams:
        // Macro parameters are matched by position, not by name: the third one has the key 2 in
        // both trees, and one inserted before it shifts it to 3.
        return QString::number(node->Index());
    case TQryGroup::Fields:
        return node->DataAs<TFieldDesc>()->Name;
    case TQryGroup::Columns:
        return QryColumnKey(*node->DataAs<TTfColumn>());
    case TQryGroup::Buttons:
        return node->DataAs<TTfToolItem>()->ButtonId;
    case TQryGroup::None:
        break;
    }
    return node->Text();
}

// Used for the captions of level 1 in both QrySyncNode and QryMatchKey, which keeps the two in
// agreement there.
QString QryTrimmedLines(const QString& text)
{
    return NormalizeText(text, true, false, false, false);
}

int CompareNoCase(const QString& a, const QString& b)
{
    // The lower-case forms decide equality, as they do in QryMatchKey. Where CompareTextNoCase
    // finds no difference between forms that are not identical, the plain comparison at the end
    // still gives them an order, so 0 is returned for identical forms alone.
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
    // ObjectOrder turns the comparison result into the codes 0, 1 and 2; QrySyncNode tests for 1.
    return ObjectOrder(c);
}

QString QryPrimaryValue(IMasterContext* workbench, TUpgradeNode* node)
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
    // A property node is headed by its element, so both levels share the code below.
    TUpgradeNode* element = level == 2 ? node : node->Parent();
    const bool data = element->Data() != nullptr;
    QString rest;
    switch (QryElementGroup(element)) {
    case TQryGroup::Params:
        rest = QStringLiteral(" Параметр - ") + (data ? element->DataAs<TQueryParam>()->Name : QString());
        break;
    case TQryGroup::MacroParams:
        // Counted from 1 for the reader, while the matching key of the same node counts from 0.
        rest = QStringLiteral(" Макропараметр ") + Num(element->Index() + 1);
        break;
    case TQryGroup::Fields:
        rest = QStringLiteral(" Поле - ") + (data ? element->DataAs<TFieldDesc>()->Name : QString());
        break;
    case TQryGroup::Columns:
        rest = QStringLiteral(" Колонка - ") + (data ? element->DataAs<TTfColumn>()->Caption : QString());
        break;
    case TQryGroup::Buttons:
        rest = QStringLiteral(" Кнопка - ") + (data ? element->DataAs<TTfToolItem>()->ButtonId : QString());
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
        const auto* q = node->DataAs<const TQueryInfo>();
        return q ? QueryText(*q) : QString();
    }
    case 1: {
        const TQueryInfo* q = QueryOfNode(node);
        return q ? PropertyText(QueryNodeProps(), *q, node, node->Index()) : QString();
    }
    case 2:
        return node->Data() ? ElementText(QryElementGroup(node), node) : QString();
    case 3: {
        const TUpgradeNode* element = node->Parent();
        return element->Data() ? ElementPropertyText(QryElementGroup(node), element, node->Index(), node) : QString();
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
        const auto* a = node->DataAs<const TQueryInfo>();
        const auto* b = other->DataAs<const TQueryInfo>();
        return a && b && CompareQueryNames(*a, *b) == 1;
    }
    case 1:
        return QryTrimmedLines(node->Text()) == QryTrimmedLines(other->Text());
    case 2:
        // The group's caption is part of the test because names are compared within one group: a
        // parameter and a field both named Sum do not match.
        return node->Parent()->Text() == other->Parent()->Text() && QryElementKey(node) == QryElementKey(other);
    case 3:
        // Captions alone are compared, so the same property of two different elements matches too;
        // their elements have to be paired first.
        return node->Text() == other->Text();
    default:
        return false;
    }
}

QString QryMatchKey(TUpgradeNode* node)
{
    switch (node->Level()) {
    case 0: {
        const auto* q = node->DataAs<const TQueryInfo>();
        // The character with code 1 keeps the border between the parts: group X with alias YZ and
        // group XY with alias Z would otherwise both give xyz.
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
