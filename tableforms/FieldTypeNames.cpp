#include "tableforms/FieldTypeNames.h"

#include "tables/TblFieldTypes.h"

TFieldSubtypeNames* FieldSubtypeNames = nullptr;

void AddFieldSubtypeNames(TFieldSubtypeNames& names, const TCodeText* table)
{
    for (const TCodeText* row = table; row && row->Text; ++row)
        names[row->Code] = QString::fromUtf8(row->Text);
}

void CreateFieldSubtypeNames()
{
    if (FieldSubtypeNames)
        return;
    auto* names = new TFieldSubtypeNames;
    for (const TCodeText* table : {NumericSubtypes, CharSubtypes, DateSubtypes, SpecialSubtypes})
        AddFieldSubtypeNames(*names, table);
    FieldSubtypeNames = names;
}

void DestroyFieldSubtypeNames()
{
    delete FieldSubtypeNames;
    FieldSubtypeNames = nullptr;
}

QString GetFieldTypeName(int fieldType)
{
    switch (fieldType) {
    case 0: return QStringLiteral("Числовой");
    case 1: return QStringLiteral("Символьный");
    case 2: return QStringLiteral("Дата");
    case 3: return QStringLiteral("Логический");
    case 4: return QStringLiteral("Специальный");
    case 255: return QStringLiteral("????");
    default: return QString();
    }
}

QString GetFieldSubtypeName(int subType)
{
    // A call before start-up made the map would otherwise read nothing.
    CreateFieldSubtypeNames();
    const auto it = FieldSubtypeNames->find(subType);
    return it == FieldSubtypeNames->end() ? QString() : it->second;
}
