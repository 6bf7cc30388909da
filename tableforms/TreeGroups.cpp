/*
 * Keeps the group codes of a tree's records in order while rows are added, recoded, dragged or
 * deleted. Two sources feed it: the loaded TGroupTree, walked upwards through Parent for as long
 * as NodePlace answers 2, and the table's database, asked through one bound count. The checks only
 * answer a text, so the caller has to hold the change back when it is not empty. Codes written
 * into other trees' fields go through SetFieldFromText, which converts by the field's description.
 */
#include "tableforms/TreeGroups.h"

#include "common/SysUtils.h"
#include "configbase/TfInfoBase.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfGridLayout.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

namespace {

// The kind is kept in Text3 of the node's record. A node without a record answers an empty kind,
// which fits any field.
QString KindOf(const TGroupTree& tree, const TGroupNode* node)
{
    const TCodes* r = tree.NodeRecord(node);
    return r ? r->Text3.trimmed() : QString();
}

// One bound count over the table: "SELECT COUNT(f) FROM t WHERE w=:cod".
int CountWhere(TXTable& table, const TCodeCheck& check, const QString& where, const QString& code)
{
    TKQuery query;
    query.DatabaseName = table.GetDatabaseName();
    // Names cannot be bound, so each passes CheckedFieldName, which throws on anything but an
    // identifier; only the code travels as a parameter.
    query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(") + CheckedFieldName(check.GroupField) + u')',
                             QStringLiteral("FROM ") + CheckedFieldName(check.Table),
                             QStringLiteral("WHERE ") + CheckedFieldName(where) + QStringLiteral("=:cod")});
    TParam* param = query.ParamByName(QStringLiteral("cod"));
    // A numeric code is trimmed and bound as an integer; a text code is bound exactly as given,
    // blanks included.
    if (check.NumericCode)
        param->SetTyped(ftInteger, code.trimmed().toLongLong());
    else
        param->SetTyped(ftString, code);
    query.Open();
    const int count = query.Fields(0)->AsInteger();
    query.Close();
    return count;
}

QString InGroupText(const TCodeCheck& check, const QString& code)
{
    return QStringLiteral("В группе с кодом ") + code.trimmed() + u' ' + check.GroupMessage.trimmed();
}

}  // namespace

std::vector<TGroupCodeAssignment> NewRecordGroupCodes(const TGroupTree& tree, const TGroupNode* selected,
                                                      const TTreeGroupFields& fields, const QString& topGroupCode)
{
    std::vector<TGroupCodeAssignment> out;
    const auto& top = tree.TopNodes();
    const TGroupNode* reference = selected;
    // No selection and the first top node name no particular group, so the second top node stands
    // in for them.
    if (!reference || (!top.empty() && reference == top[0]))
        reference = top.size() > 1 ? top[1] : nullptr;
    const TCodes* record = tree.NodeRecord(reference);
    const QString code = record && !record->Key.isEmpty() ? record->Key : topGroupCode;
    const QString kind = KindOf(tree, reference);
    const TGroupNode* walk = reference;
    // With field kinds A and B and a selected group of kind A under group 7 of kind B, field 1
    // gets 7 from the walk, then field 0 gets the selected code and ends the loop. Fields before
    // that one get no entry.
    for (int i = fields.Count() - 1; i >= 0; --i) {
        const QString own = fields.Kinds.value(i);
        if (kind.isEmpty() || own.isEmpty() || own == kind) {
            out.push_back({i, code});
            break;
        }
        // The nearest group above of the field's kind; a later field walks on from here.
        std::optional<QString> found;
        while (walk && (walk = walk->Parent) != nullptr && NodePlace(tree, walk) == 2) {
            const QString k = KindOf(tree, walk);
            if (k.isEmpty() || k == own) {
                found = tree.NodeRecord(walk)->Key;
                break;
            }
        }
        // An empty result is recorded too, so the caller can tell a field without a fitting group
        // from one that was not visited.
        out.push_back({i, found});
    }
    return out;
}

int CountGroupMembers(TXTable& table, const TCodeCheck& check, const QString& code)
{
    return CountWhere(table, check, check.GroupField, code);
}

QString CheckCodeChange(TXTable& table, const TCodeCheck& check, const QString& remembered, const QString& code,
                        bool inserting)
{
    // For a numeric code zero counts as empty, and so does text that is no number, because
    // toLongLong answers 0 for it.
    const bool empty = code.trimmed().isEmpty() || (check.NumericCode && code.trimmed().toLongLong() == 0);
    if (empty)
        return QStringLiteral("Какой-то код должен быть задан");
    // Must come before the duplicate count, which could find the record's own row under an
    // unchanged code.
    if (code == remembered)
        return QString();
    if (!inserting && !remembered.trimmed().isEmpty() && CountGroupMembers(table, check, remembered) > 0)
        return InGroupText(check, remembered) + QStringLiteral("\nКод группы менять нельзя");
    if (CountWhere(table, check, check.CodeField, code) > 0)
        return check.DupCodeMessage + QStringLiteral(" уже есть такой код");
    return QString();
}

QString CheckGroupDelete(TXTable& table, const TCodeCheck& check, const QString& code)
{
    if (CountGroupMembers(table, check, code) > 0)
        return InGroupText(check, code);
    return QString();
}

QString CheckGroupRemoval(TXTable& table, const TCodeCheck& check, const QString& code)
{
    if (CountGroupMembers(table, check, code) > 0)
        return InGroupText(check, code) + QStringLiteral("\nЭту группу нельзя исключать из списка");
    return QString();
}

// Record 12 in group 5 under group 3 gives 3, 5, 12 joined by the separator; a group code not
// found in the tree leaves the record's code alone.
QString RecordPath(const TGroupTree& tree, const QString& groupCode, const QString& code, const QString& separator)
{
    QStringList chain{code.trimmed()};
    for (const TGroupNode* group = tree.FindNode(groupCode); group && NodePlace(tree, group) == 2;
         group = group->Parent)
        chain.prepend(group->Record->Key.trimmed());
    return chain.join(separator);
}

QString ReplacePathTail(const QString& path, const QString& code, const QString& separator)
{
    // An empty separator is kept out of the search, since Qt finds an empty string in any text.
    // With "." the path 3.5.12 and code 14 give 3.5.14.
    const qsizetype at = separator.isEmpty() ? -1 : path.lastIndexOf(separator);
    if (at < 0)
        return code.trimmed();
    return path.left(at + separator.size()) + code.trimmed();
}

void SetFieldFromText(TXTable& table, TField& field, const QString& text)
{
    // Only 0 to 9 count as digits; a sign, a blank or an empty text goes on to the choice by type.
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        field.SetAsString(text);
        return;
    }
    const TTblField* described = table.GetTblField(&field);
    // A field without a description is treated as type 1 and takes the text whole.
    switch (described ? described->FieldType : 1) {
    case 1:
    case 4:
        field.SetAsString(text);
        break;
    case 2:
        if (text.trimmed().isEmpty())
            field.Clear();
        else
            field.SetValue(QVariant::fromValue(DateTimeToQDateTime(StrToDateTime(text.trimmed()))));
        break;
    case 3:
        field.SetAsString(text.left(1));
        break;
    default:
        break;  // a number keeps its value
    }
}

void SetOtherTreesTopGroups(TXTable& table, const TTreeInfoItems& trees, const TTreeInfoItem* shown)
{
    const auto* described = static_cast<const TTblInfo*>(table.GetTblInfo());
    for (int i = 0; described && i < trees.Count(); ++i) {
        const TTreeInfoItem* tree = trees.GetItem(i);
        if (tree == shown || tree->Off || tree->Mode == 0)
            continue;
        const TTblField* f = described->FindField(tree->Mode == 1 ? tree->GroupRefField : tree->GroupCodeFields);
        TField* field = f ? table.FindField(f->FieldName) : nullptr;
        if (!field)
            continue;
        QString code = tree->TopGroupCode;
        // Type 0 is exempt from the length test. A code of four characters for a field of length 3
        // becomes one blank.
        if (f->FieldType != 0 && f->Length > 0 && code.size() > f->Length)
            code = QStringLiteral(" ");
        SetFieldFromText(table, *field, code);
    }
}

int DropTargetField(const TTreeGroupFields& fields, const QStringList& currentCodes, const QString& code,
                    const QString& kind)
{
    int target = -1;
    for (int i = fields.Count() - 1; i >= 0; --i) {
        // The scan goes on after a target is found, because -2 outranks it: with codes 7 and 3 and
        // a dropped 7, field 1 may be the target first, yet field 0 ends the search.
        if (currentCodes.value(i) == code)
            return -2;
        if (target < 0 && fields.Serves(i, kind))
            target = i;
    }
    return target;
}

int NewRecordColumn(const TTfColumns& columns, const QStringList& treeFields)
{
    int hidden = 0;
    for (int i = 0; i < columns.Count(); ++i) {
        const TTfColumn& column = *columns.GetItem(i);
        if (!TfColumnShown(column, false, true)) {
            ++hidden;
            continue;
        }
        const bool writable = !column.ReadOnly && column.ColumnKind != 1 && column.ColumnKind != 3;
        // Hidden columns are subtracted to get the grid's position: a hidden, a read-only and then
        // a writable column answer 2 - 1 = 1.
        if (writable && !treeFields.contains(column.FieldName.trimmed(), Qt::CaseInsensitive))
            return i - hidden;
    }
    return 0;
}

TDescript& MoveToDescript()
{
    static TDescript descript(QStringLiteral("kfg_MoveTo"),
                              QStringLiteral("Перетаскивание групп в дереве \"в себе\""), cfgInteger, false,
                              QStringLiteral("1"));
    return descript;
}

bool TreeDragOff(bool moveToOffered)
{
    // A read that answers false and one that throws both end as 1, so moveToOffered alone then
    // decides.
    int value = 1;
    try {
        if (!ConfigDB().GetDescriptInteger(MoveToDescript(), value))
            value = 1;
    } catch (const std::exception&) {
        value = 1;  // no parameters to read: the default
    }
    return value != 0 && !moveToOffered;
}
