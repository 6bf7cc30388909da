/*
 * Works out the name, type and size of the data-set field for one field of a table description.
 * The server's conversion row selects the type by its DataType, while the size comes from the
 * field, the row or a fixed value, depending on the case. The owner has an effect only for large
 * objects and pictures, and only when it is a TXTable.
 */
#include "tables/PlatformField.h"

#include "common/DbmsKind.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "tables/XTable.h"

#include <cstdlib>

TPlatformFieldDef CreatePlatformField(const TServerStoredObject& server, const TTblField& field,
                                      const TDataSet* owner)
{
    const TTypeConversion& row = server.FindTypeConversion(field);
    const auto* table = dynamic_cast<const TXTable*>(owner);
    const auto noLength = [&field] { return Exception(QStringLiteral("Не задана длина поля ") + field.FieldName); };
    // A large object of a SQL server read through a foreign driver gets a
    // size of 1, so that the driver does not cut it.
    const auto largeObjectSize = [&](int unset) {
        // A length given in the row takes precedence over the foreign-driver size.
        if (row.Length > 0)
            return row.Length;
        if (table && table->GetTblInfo()->ServerType > skDBase2 && IsNonNativeAlias(table->GetDatabaseName()))
            return 1;
        return unset;
    };
    TPlatformFieldDef def;
    switch (row.DataType) {
    case 1:
        def.Type = ftString;
        // Here the size comes from the row with its sign dropped, so a field without length does
        // not raise.
        if (field.SubType == 136) {
            def.Size = std::abs(row.Length);
        } else {
            if (field.Length == 0)
                throw noLength();
            def.Size = field.Length;
            // These subtypes get twice the length, capped at 255: 100 gives 200, 127 gives 254,
            // and 128 would give 256 and so becomes 255.
            if (field.SubType == 35 || field.SubType == 36)
                def.Size = 2 * field.Length >= 256 ? 255 : 2 * field.Length;
        }
        break;
    case 2: def.Type = ftSmallint; break;
    case 3:
    case 4:
    case 14: def.Type = ftInteger; break;
    case 5: def.Type = ftBoolean; break;
    case 6: def.Type = ftFloat; break;
    case 7: def.Type = ftCurrency; break;
    case 8: def.Type = ftBCD; break;
    case 9: def.Type = ftDate; break;
    case 11: def.Type = ftDateTime; break;
    case 13:
        if (field.Length == 0)
            throw noLength();
        def.Type = ftBlob;
        def.Size = field.Length;
        break;
    case 15:
        def.Type = ftBlob;
        def.Size = largeObjectSize(0);
        break;
    case 16:
        def.Type = ftMemo;
        def.Size = largeObjectSize(0);
        break;
    case 17:
        def.Type = ftBlob;
        def.Graphic = table != nullptr;
        def.Size = largeObjectSize(0);
        break;
    default:
        throw Exception(QStringLiteral("Не определён тип поля для конвертации"));
    }
    def.Name = field.FieldName;
    // The row's default fills in only a size still at zero; the 1 set for a foreign driver is
    // kept.
    if (def.Size == 0 && row.DefaultSize != 0)
        def.Size = row.DefaultSize;
    return def;
}
