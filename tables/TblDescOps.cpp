/*
 * Checks and edits expressions against a table description, and derives other things from that
 * description, such as data-set fields. The overloads that take a form or a second table first
 * assemble a temporary description holding the fields in scope, then pass it to the overload over
 * TTblInfoBase, which calls the formula service. The caller's description is read but not changed
 * on that path. The other functions stand alone; of them, RemovePrimaryKeyFromIndexes edits the
 * description it is given.
 */
#include "tables/TblDescOps.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfInfoBase.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTableChecks.h"

#include <exception>


bool CheckTblExpression(const TTblInfoBase& info, const QString& expression, int* resultType, QString* errorText)
{
    IDataSetFormulas& formulas = TService<IDataSetFormulas>::Get();
    const IDataSetFormulas::TCompiledExpression compiled = formulas.CompileTblExpression(expression, info);
    if (!compiled.Ok) {
        const QString text = QStringLiteral("Сообщение:  ") + compiled.Message + u'\n' +
                             QStringLiteral("Позиция ошибки:  ") + QString::number(compiled.Position);
        if (errorText) {
            *errorText = text;
        } else {
            ShowErrorBox(text, QStringLiteral("Ошибка"), true);
        }
        return false;
    }
    // A successful check may still leave resultType unwritten, so a caller that needs the type has
    // to preset the variable to tell the two outcomes apart.
    if (resultType && compiled.Type >= 0 && compiled.Type <= 3)
        *resultType = compiled.Type;
    return true;
}

bool EditTblExpression(const TTblInfoBase& info, QString& expression, int* resultType, QObject* owner,
                       int requiredType)
{
    // The try also covers fetching the service, so a failure there is shown like one from the
    // builder. Exceptions not derived from std::exception pass through.
    try {
        return TService<IDataSetFormulas>::Get().EditTblExpressionOfType(expression, info, owner, resultType,
                                                                          requiredType);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

QString FormColumnFieldName(const TTblInfoBase& info, const TTfColumn& column, int position)
{
    const QString& own = column.CalcName;
    // FindField sees the description as it stands now, so a name taken by a form column added
    // earlier counts as taken too. A kind 3 column at position 2 without a usable name becomes
    // "_DICT_3".
    if (own.isEmpty() || info.FindField(own))
        return (column.ColumnKind == 3 ? QStringLiteral("_DICT_") : QStringLiteral("X_CALC")) +
               QString::number(position + 1);
    return own;
}

void AddFormColumnFields(TTblInfo& info, const TTfInfoBase& form, TTblMan* tables)
{
    int k = -1;
    for (const auto& columnPtr : form.Columns) {
        // Counted before the kind test, so skipped columns use up numbers as well. With unnamed
        // columns of kinds 0, 2, 0 and 1 the added fields are X_CALC2 and X_CALC4.
        ++k;
        const TTfColumn& column = *columnPtr;
        if (column.ColumnKind < 1 || column.ColumnKind > 3)
            continue;
        const QString name = FormColumnFieldName(info, column, k);
        TTblField* field = info.Fields.Add();
        field->FieldName = field->Alias = name;
        field->Caption = column.Title;
        field->Described = false;
        field->ColumnKind = column.ColumnKind;
        // Text is the starting type. Kind 3 keeps it, kind 1 replaces it below, and kind 2
        // replaces it if the other table and its result field are found.
        field->FieldType = 1;
        if (column.ColumnKind == 1) {
            field->FieldType = column.ResultType;
            field->Length = column.ResultLength;
        } else if (column.ColumnKind == 2) {
            try {
                TTblInfo other;
                (tables ? *tables : GlobalTblMan()).LoadTblInfo(column.LookupTable, other, 0);
                // A result field missing from the loaded table raises nothing and also leaves the
                // column a text. The qualified call selects the base class's search, whatever
                // TTblInfo declares under that name.
                if (const TTblField* result = other.TTblInfoBase::FindField(column.LookupResultField)) {
                    field->FieldType = result->FieldType;
                    field->SubType = result->SubType;
                }
            } catch (const std::exception&) {
                // An unknown other table leaves the column a text; its own check reports it.
            }
        }
    }
}

namespace {

// The table's description with the form's columns added.
void WithFormColumns(TTblInfo& work, const TTblInfo& info, const TTfInfoBase& form, TTblMan* tables)
{
    // The table's own fields must be in place first, because the column names are chosen by
    // looking for clashes with them.
    work.Assign(info);
    AddFormColumnFields(work, form, tables);
}

// The identifiers a formula may name: the own table's fields when asked,
// then those of the second table that the own ones do not already name.
void ExpressionScope(TTblInfo& work, const TTblInfo& info, const TTblInfo* second, bool ownFields,
                     const TTfInfoBase* form, TTblMan* tables)
{
    // The form counts only together with ownFields; without that flag its columns stay out of the
    // scope.
    if (ownFields && form) {
        WithFormColumns(work, info, *form, tables);
    } else if (ownFields) {
        work.Assign(info);
    } else {
        // Here work gets an alias but no fields, so it must come in fresh. With no second table
        // either, the expression has no fields to name.
        work.Alias = second ? second->Alias : info.Alias;
    }
    if (!second)
        return;
    // On a name clash the field already in work wins. The search also covers fields added by this
    // loop, so a repeated name in the second table is added once.
    for (const auto& field : second->Fields)
        if (!work.TTblInfoBase::FindField(field->FieldName))
            work.Fields.Add()->Assign(*field);
}

} // namespace

bool CheckTblExpression(const TTblInfo& info, const QString& expression, int* resultType, QString* errorText,
                        const TTblInfo* second, bool ownFields, const TTfInfoBase* form, TTblMan* tables)
{
    TTblInfo work;
    ExpressionScope(work, info, second, ownFields, form, tables);
    return CheckTblExpression(work, expression, resultType, errorText);
}

bool EditTblExpression(const TTblInfo& info, QString& expression, int* resultType, QObject* owner,
                       const TTblInfo* second, bool ownFields, const TTfInfoBase* form, TTblMan* tables,
                       int requiredType)
{
    TTblInfo work;
    ExpressionScope(work, info, second, ownFields, form, tables);
    // The int in fifth place leads to the overload over TTblInfoBase, not to one that takes a
    // form. The builder works on the temporary description, while the edited text goes straight to
    // the caller's expression.
    return EditTblExpression(work, expression, resultType, owner, requiredType);
}

bool CheckTblExpression(const TTblInfo& info, const QString& expression, int* resultType, QString* errorText,
                        const TTfInfoBase& form, TTblMan* tables)
{
    TTblInfo work;
    WithFormColumns(work, info, form, tables);
    return CheckTblExpression(work, expression, resultType, errorText);
}

bool EditTblExpression(const TTblInfo& info, QString& expression, int* resultType, QObject* owner,
                       const TTfInfoBase& form, TTblMan* tables, int requiredType)
{
    TTblInfo work;
    WithFormColumns(work, info, form, tables);
    return EditTblExpression(work, expression, resultType, owner, requiredType);
}

std::vector<TDescFieldDef> CreateFields(const TTblInfoBase& info)
{
    std::vector<TDescFieldDef> defs;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* field = info.Fields.GetItem(i);
        // Kinds 1 and 3, the calculated and decoding columns, get no definition; kind 2 is kept
        // beside the table's own fields.
        if (field->ColumnKind != 0 && field->ColumnKind != 2)
            continue;
        TDescFieldDef def{field->FieldName, ftUnknown, 0};
        switch (field->FieldType) {
        case 0: def.Type = ftFloat; break;
        case 1: def.Type = ftString; def.Size = field->Length; break;
        case 2: def.Type = ftDate; break;
        case 3: def.Type = ftBoolean; break;
        case 4:
            // The description's Length is ignored here: 136 has the fixed 36 characters of a
            // GUID's text form, and 133 keeps size 0. Another subtype, such as 134, stays
            // ftUnknown and is dropped below.
            if (field->SubType == 136) {
                def.Type = ftString;
                def.Size = 36;
            } else if (field->SubType == 133) {
                def.Type = ftString;
            }
            break;
        default: break;
        }
        if (def.Type != ftUnknown)
            defs.push_back(def);
    }
    return defs;
}

void CreateFieldsOn(TDataSet& dataSet, const TTblInfoBase& info)
{
    std::vector<TDataSet::TCalcFieldDef> defs;
    // Fields that CreateFields leaves out do not reach the data set either.
    for (const TDescFieldDef& d : CreateFields(info))
        defs.push_back({d.Name, d.Type, d.Size});
    dataSet.DefineCalculatedFields(defs);
}

int MapDataSetFieldType(TFieldType type, int& subType)
{
    struct TMap {
        TFieldType From;
        int Type;
        int SubType;
    };
    // Several engine types share one description type, for example date, time and date-time all
    // give 2 with subtype 0, so the mapping cannot be reversed.
    static const TMap kMap[] = {
        {ftString, 1, 0},   {ftSmallint, 0, 12}, {ftInteger, 0, 11}, {ftBoolean, 3, 97},  {ftFloat, 0, 10},
        {ftCurrency, 0, 14}, {ftBCD, 0, 16},      {ftDate, 2, 0},     {ftTime, 2, 0},      {ftDateTime, 2, 0},
        {ftBlob, 4, 134},    {ftMemo, 4, 133},
    };
    for (const TMap& m : kMap)
        if (m.From == type) {
            subType = m.SubType;
            return m.Type;
        }
    subType = 0;
    return 255;
}

bool RemovePrimaryKeyFromIndexes(TTblInfoBase& info)
{
    const TTblIndex* primary = info.Indexes.FindPrimary();
    if (!primary || primary->KeyFields.isEmpty())
        return false;
    // The leading separator makes the match start at a whole field name. With primary key "ID",
    // "NAME;ID" becomes "NAME", while "NAME;GRID" and a plain "ID" stay as they are.
    const QString ending = u';' + primary->KeyFields;
    bool changed = false;
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        TTblIndex* index = info.Indexes.GetItem(i);
        // The comparison is case-sensitive and one ending is removed per call, so "A;ID;ID"
        // becomes "A;ID".
        if (index != primary && index->KeyFields.endsWith(ending)) {
            index->KeyFields.chop(ending.size());
            changed = true;
        }
    }
    return changed;
}

int FindTblField(const TTblInfoBase& info, const QString& text, int from)
{
    const QString wanted = text.trimmed().toUpper();
    // Every string contains the empty one, so without this test a blank search would stop at the
    // first field.
    if (wanted.isEmpty())
        return -1;
    // A negative start means the first field, and a start past the end finds nothing. Passing the
    // last hit plus 1 continues the search.
    for (int i = qMax(0, from); i < info.Fields.Count(); ++i) {
        const TTblField* field = info.Fields.GetItem(i);
        if (field->FieldName.toUpper().contains(wanted) || field->Alias.toUpper().contains(wanted) ||
            field->Caption.toUpper().contains(wanted))
            return i;
    }
    return -1;
}
