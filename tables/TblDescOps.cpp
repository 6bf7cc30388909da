#include "tables/TblDescOps.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/Service.h"
#include "configbase/TblInfoBase.h"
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
    if (resultType && compiled.Type >= 0 && compiled.Type <= 3)
        *resultType = compiled.Type;
    return true;
}

bool EditTblExpression(const TTblInfoBase& info, QString& expression, int* resultType, QObject* owner)
{
    try {
        return TService<IDataSetFormulas>::Get().EditTblExpression(expression, info, owner, resultType);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

std::vector<TDescFieldDef> CreateFields(const TTblInfoBase& info)
{
    std::vector<TDescFieldDef> defs;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* field = info.Fields.GetItem(i);
        if (field->ColumnKind != 0 && field->ColumnKind != 2)
            continue;
        TDescFieldDef def{field->FieldName, ftUnknown, 0};
        switch (field->FieldType) {
        case 0: def.Type = ftFloat; break;
        case 1: def.Type = ftString; def.Size = field->Length; break;
        case 2: def.Type = ftDate; break;
        case 3: def.Type = ftBoolean; break;
        case 4:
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

int MapDataSetFieldType(TFieldType type, int& subType)
{
    struct TMap {
        TFieldType From;
        int Type;
        int SubType;
    };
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
    const QString ending = u';' + primary->KeyFields;
    bool changed = false;
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        TTblIndex* index = info.Indexes.GetItem(i);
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
    if (wanted.isEmpty())
        return -1;
    for (int i = qMax(0, from); i < info.Fields.Count(); ++i) {
        const TTblField* field = info.Fields.GetItem(i);
        if (field->FieldName.toUpper().contains(wanted) || field->Alias.toUpper().contains(wanted) ||
            field->Caption.toUpper().contains(wanted))
            return i;
    }
    return -1;
}
