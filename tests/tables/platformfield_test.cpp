// The data-set field a description field becomes, by its server's
// conversion row.
#include "configbase/TblInfoBase.h"
#include "database/InterbaseStoredObject.h"
#include "database/MssqlStoredObject.h"
#include "platform/Exception.h"
#include "tables/PlatformField.h"

#include <gtest/gtest.h>

// Runs a table of description fields through CreatePlatformField and compares the name, type and
// size it returns, or the text of the Exception it throws. A row picks the InterBase or the MSSQL
// stored object, since the call takes the server along with the field. The field is built anew for
// each row, so no row leans on the one before.
TEST(PlatformField, TypeAndSizeByTheConversionRow)
{
    TTblInfoBase ib;
    ib.ServerType = 4;
    TTblInfoBase ms;
    ms.ServerType = 3;
    TInterbaseStoredObject interbase(&ib, false);
    TMssqlStoredObject mssql(&ms, false);
    struct TCase {
        const char* What;
        TServerStoredObject* Server;
        uint8_t Type;
        uint8_t SubType;
        int Length;
        TFieldType Expected;
        // Not always Length: with subtype 36 a length of 100 gives 200, while 200 with subtype 35
        // gives 255 and not 400. The GUID row gives no length and still expects 36.
        int Size;
        const char* Error;
    } cases[] = {
        {"text", &interbase, 1, 33, 20, ftString, 20, nullptr},
        {"text without length", &interbase, 1, 33, 0, ftUnknown, 0, "Не задана длина поля F"},
        {"Unicode of 200", &mssql, 1, 35, 200, ftString, 255, nullptr},
        {"Unicode of 100", &mssql, 1, 36, 100, ftString, 200, nullptr},
        {"GUID", &mssql, 4, 136, 0, ftString, 36, nullptr},
        {"bytes", &mssql, 4, 132, 16, ftBlob, 16, nullptr},
        {"bytes without length", &mssql, 4, 131, 0, ftUnknown, 0, "Не задана длина поля F"},
        {"memo", &interbase, 4, 133, 0, ftMemo, 0, nullptr},
        {"money", &interbase, 0, 14, 0, ftCurrency, 0, nullptr},
        {"short integer", &interbase, 0, 12, 0, ftSmallint, 0, nullptr},
        {"auto-increment", &interbase, 0, 15, 0, ftInteger, 0, nullptr},
        {"logical", &interbase, 3, 0, 0, ftBoolean, 0, nullptr},
        {"date", &interbase, 2, 0, 0, ftDateTime, 0, nullptr},
        {"no row", &interbase, 9, 0, 0, ftUnknown, 0, "Неопределённый для конвертации тип поля"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTblField field;
        field.FieldName = QStringLiteral("F");
        field.FieldType = c.Type;
        field.SubType = c.SubType;
        field.Length = c.Length;
        try {
            const TPlatformFieldDef def = CreatePlatformField(*c.Server, field, nullptr);
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            EXPECT_EQ(c.Error, nullptr);
            EXPECT_EQ(def.Name, QStringLiteral("F"));
            EXPECT_EQ(def.Type, c.Expected);
            EXPECT_EQ(def.Size, c.Size);
            EXPECT_FALSE(def.Graphic);
        } catch (const Exception& e) {
            // An unexpected exception ends the whole test here, with its message shown; the rows
            // after it don't run.
            ASSERT_NE(c.Error, nullptr) << e.Message().toStdString();
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error));
        }
    }
}
