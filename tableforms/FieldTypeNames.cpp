/*
 * Translates the numeric codes of field types and subtypes into display names, types by a switch
 * and subtypes through a map built once from the code tables.
 */
#include "tableforms/FieldTypeNames.h"

#include "tables/TblFieldTypes.h"

void AddFieldSubtypeNames(TFieldSubtypeNames& names, const TCodeText* table)
{
    // The row with a null Text ends the table; a null table adds nothing.
    for (const TCodeText* row = table; row && row->Text; ++row)
        names[row->Code] = QString::fromUtf8(row->Text);
}

const TFieldSubtypeNames& FieldSubtypeNames()
{
    // The tables' order matters: were a code in two of them, the name from the later table would
    // stay.
    static const TFieldSubtypeNames names = [] {
        TFieldSubtypeNames made;
        for (const TCodeText* table : {NumericSubtypes, CharSubtypes, DateSubtypes, SpecialSubtypes})
            AddFieldSubtypeNames(made, table);
        return made;
    }();
    return names;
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
    const TFieldSubtypeNames& names = FieldSubtypeNames();
    const auto it = names.find(subType);
    return it == names.end() ? QString() : it->second;
}
