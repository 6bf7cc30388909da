/*
 * Turns the fields of a data set, a table, a table description or a form's columns into a scope of
 * evaluator identifiers. The four builders share one path: walk the fields, filter them by value
 * type, make up a name, add an identifier and note that something was added; NullWhenEmpty then
 * drops a scope that stayed empty. Two builders store values in TEvIdConst, the other two only
 * names and types in TEvIdMem, through AddTyped.
 */
#include "evaluator/RecordScopes.h"

#include "common/MValue.h"
#include "common/TextUtils.h"
#include "configbase/TfInfoBase.h"
#include "evaluator/EvIds.h"
#include "platform/db/DataSet.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

namespace {

// A mark for integers beside the evaluator's shared ones; the number filters below accept it like
// evNumber.
constexpr int evInteger = 8;

// The types a description field keeps with numbers only: numbers,
// integers and unknown types.
bool KeptType(int type, bool numbersOnly)
{
    // Binary data is dropped even when numbersOnly is false.
    if (type == evBinary)
        return false;
    return !numbersOnly || type == evNumber || type == evInteger || type == evNone;
}

std::unique_ptr<TEvIdsBF> NullWhenEmpty(std::unique_ptr<TEvIdsBF> scope, bool any)
{
    // When nothing was added, the parameter still owns the scope and deletes it on return.
    return any ? std::move(scope) : nullptr;
}

}  // namespace

int ValueTypeOfTblFieldType(int typeCode, bool numbersAsNumber)
{
    // Only the low byte of the code counts, read as signed: 260 becomes 4, while 255 becomes -1
    // and gives evNone.
    switch (qint8(typeCode)) {
    case 0: return evNumber;
    case 1: return evText;
    case 2: return evDate;
    case 3: return evLogical;
    case 4: return numbersAsNumber ? evNumber : evInteger;
    case 5: return evNumber;
    case 6: return evBinary;
    default: return evNone;
    }
}

std::unique_ptr<TEvIdsBF> MakeFieldConstScope(TDataSet& dataSet, const TTblInfo* info, bool numbersOnly)
{
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    bool any = false;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* field = dataSet.Fields(i);
        const int type = FieldTypeToValueType(field->DataType());
        // Stricter than KeptType: with numbersOnly a field of unknown type is left out here.
        if (type == evBinary || (numbersOnly && type != evNumber && type != evInteger))
            continue;
        QString key = field->FieldName();
        // The qualified call runs the base class look-up. A column it does not know gets a second
        // chance through info->FindField and is then named by that field's FieldName; a column
        // unknown to both is skipped.
        if (info && !info->TTblInfoBase::FindField(key)) {
            const TTblField* byAlias = info->FindField(key);
            if (!byAlias)
                continue;
            key = byAlias->FieldName;
        }
        const QString name = info ? info->Alias + u'.' + key : key;
        // The first column of a name wins. The identifier found is given back through Release
        // before the duplicate is skipped.
        if (TEvId* known = scope->FindId(TEvSId(name))) {
            TEvId::Release(known);
            continue;
        }
        scope->Add(new TEvIdConst(TEvSId(name), TEvSId(), Number_Value(TMValue(*field)), field->FieldName(),
                                  TEvGroup(QString(), 4)));
        any = true;
    }
    return NullWhenEmpty(std::move(scope), any);
}

std::unique_ptr<TEvIdsBF> MakeTableFieldConstScope(TXTable& table, bool numbersOnly, int group)
{
    const TTblInfoBase& info = *table.GetTblInfo();
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    bool any = false;
    for (const auto& field : info.Fields) {
        if (!KeptType(TblFieldTypeToEvType(field->FieldType, field->SubType), numbersOnly))
            continue;
        const QString name = field->Alias.isEmpty() ? field->FieldName : field->Alias;
        if (name.isEmpty())
            continue;
        // A field with no bound DataField still gets its name, with a default Number_Value whose
        // type mark is evNone.
        const TField* bound = field->DataField;
        scope->Add(new TEvIdConst(TEvSId(info.Alias + u'.' + name), TEvSId(),
                                  bound ? Number_Value(TMValue(*bound)) : Number_Value(), field->Caption,
                                  TEvGroup(info.Caption, 4, group)));
        any = true;
    }
    return NullWhenEmpty(std::move(scope), any);
}

namespace {
void AddTyped(TEvIdsBF& scope, const QString& name, int type, const QString& caption, const TEvGroup& group)
{
    // An unknown type is declared as a number; an integer keeps mark 8.
    scope.Add(new TEvIdMem(TEvSId(name), TEvSId(), quint8(type == evNone ? evNumber : type), TEvCallback(), caption,
                           group));
}
}  // namespace

std::unique_ptr<TEvIdsBF> MakeTableFieldScope(const TTblInfo& info, bool numbersOnly, int group)
{
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    bool any = false;
    for (const auto& field : info.Fields) {
        const int type = TblFieldTypeToEvType(field->FieldType, field->SubType);
        if (!KeptType(type, numbersOnly))
            continue;
        AddTyped(*scope, info.Alias + u'.' + field->Alias, type, field->Caption, TEvGroup(info.Caption, 4, group));
        any = true;
    }
    return NullWhenEmpty(std::move(scope), any);
}

std::unique_ptr<TEvIdsBF> MakeTfColumnScope(const TTfInfoBase& form, const TTblInfo& info, bool numbersOnly, int group)
{
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    bool any = false;
    int n = 0;
    for (const auto& column : form.Columns) {
        // Counted before any column is skipped, so a calculated third column asks for
        // GetCalcName(3) whatever became of the first two.
        ++n;
        // Kind 1 never takes a table field, even when its FieldName matches one.
        const TTblField* field =
            column->ColumnKind != 1 ? info.TTblInfoBase::FindField(column->FieldName) : nullptr;
        QString name, caption;
        int type;
        if (column->ColumnKind == 0 && field) {
            name = field->Alias;
            caption = field->Caption;
            type = TblFieldTypeToEvType(field->FieldType, field->SubType);
        } else {
            // Columns of other kinds, or of kind 0 with no field found, take their type from the
            // column; name and caption still come from the field when there is one.
            name = field ? field->Alias : column->GetCalcName(n);
            caption = field ? field->Caption : column->Caption;
            type = column->ResultType;
        }
        if (name.isEmpty() || !KeptType(type, numbersOnly))
            continue;
        AddTyped(*scope, info.Alias + u'.' + name, type, caption, TEvGroup(form.Caption, 4, group));
        any = true;
    }
    return NullWhenEmpty(std::move(scope), any);
}
