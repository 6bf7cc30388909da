/*
 * Checks month names and periods, lenient integer reading and a flag guard, then how the DBMS kind
 * of an alias or table is worked out. The second test moves from aliases whose driver settles the
 * kind, to ones that need the catalogue, and last to the driver name of the system database. The
 * check for a missing catalogue has to run before the scope registers one. Aliases added to the
 * default session are deleted at the end, so that later tests do not find them.
 */
#include "common/DbmsKind.h"
#include "common/PCBComm.h"

#include "platform/Exception.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

TEST(PCBComm, MonthNamesAndPeriods)
{
    // The flag asks for a capital first letter. A month number outside 1 to 12 gives an empty
    // text, whereas a text that is no number throws.
    EXPECT_EQ(MonthName(5, true), QString::fromUtf8("Май"));
    EXPECT_EQ(MonthName(1, false), QString::fromUtf8("январь"));
    EXPECT_EQ(MonthName(13, true), QString());
    EXPECT_EQ(MonthName(0, false), QString());
    EXPECT_EQ(MonthNameGenitive(9), QString::fromUtf8("сентября"));
    EXPECT_EQ(MonthNameEnglish(12), "December");
    EXPECT_EQ(MonthNameGenitiveOfText("03"), QString::fromUtf8("марта"));
    EXPECT_THROW(MonthNameOfText("x", false), Exception);
    // Four digits of year, then two of month; a text one digit short is refused.
    EXPECT_EQ(MonthYearText("200405", true), QString::fromUtf8("Май 2004 года"));
    EXPECT_THROW(MonthYearText("20045", true), Exception);
    EXPECT_EQ(DateToSqlText(TNullDate(QStringLiteral("31.12.2003"))), "31-DEC-2003");
    EXPECT_EQ(DateToSqlText(TNullDate(QStringLiteral("05.03.2004"))), "5-MAR-2004");
    EXPECT_EQ(FirstDayOfQuarter(TNullDate(QStringLiteral("15.08.2004"))), TNullDate(QStringLiteral("01.07.2004")));
    EXPECT_EQ(FirstDayOfYear(TNullDate(QStringLiteral("15.08.2004"))), TNullDate(QStringLiteral("01.01.2004")));
    EXPECT_EQ(FirstDayOfMonth(TNullDate(QStringLiteral("15.08.2004"))), TNullDate(QStringLiteral("01.08.2004")));
    // Reading stops at the first character that is no digit. Without digits the value is 0, and
    // one too large stops at INT_MAX.
    struct {
        const char* text;
        int value;
    } longs[] = {{"  -12ab", -12}, {"+7", 7}, {"x1", 0}, {"", 0}, {"99999999999", INT_MAX}};
    for (const auto& c : longs)
        EXPECT_EQ(TextToLong(c.text), c.value) << c.text;
    EXPECT_EQ(EQueryFailed("T", "boom").Message(),
              QString::fromUtf8("Ошибка при попытке сделать SQL-запрос по таблице T.\nДиагностика: boom"));
    bool off = false;
    {
        // The inner block ends the guard's life, which is what clears the flag again.
        TValidisabler v(off);
        EXPECT_TRUE(off);
    }
    EXPECT_FALSE(off);
}

TEST(DbmsKind, DriverNamesAndCatalogue)
{
    EXPECT_FALSE(IsNonNativeDriver("MSSQL"));
    EXPECT_TRUE(IsNonNativeDriver("mssql"));  // case-sensitive
    EXPECT_FALSE(IsNonNativeDriver("INTRBASE"));
    EXPECT_FALSE(IsNonNativeAlias(""));
    TSession::Default().AddAlias({"KIND_IB", "INTRBASE", {}});
    TSession::Default().AddAlias({"KIND_ODBC", "SQL Server", {}});
    TSession::Default().AddAlias({"KIND_MS", "mssql ", {}});
    EXPECT_FALSE(IsNonNativeAlias("KIND_IB"));
    EXPECT_TRUE(IsNonNativeAlias("KIND_ODBC"));
    EXPECT_EQ(GetAliasDbmsName("KIND_IB"), "INTERBASE");
    {
        // A logical database goes by its own name, not its engine alias's.
        TDatabase logical;
        // This name is no alias of the session: the kind is found through AliasName, and only
        // while the database object lives.
        logical.DatabaseName = "KIND_LOGICAL";
        logical.AliasName = "KIND_IB";
        EXPECT_FALSE(IsNonNativeAlias("KIND_LOGICAL"));
        EXPECT_EQ(GetAliasDbmsName("KIND_LOGICAL", true), "INTERBASE");
    }

    TDatabase sys;
    sys.DatabaseName = "KIND_ODBC";
    // Leads from an alias to a table and from the table to a server type. Type 3 comes out as
    // MSSQL; type 9 is no known kind and makes GetTableDbmsName throw.
    struct TCatalog : IDbmsCatalog {
        TDatabase* Sys = nullptr;
        TDatabase* SystemDatabase() override { return Sys; }
        bool FindTableServerType(const QString& alias, int& type) override
        {
            if (alias == "ODBC_TABLE") { type = 3; return true; }
            if (alias == "ODD_TABLE") { type = 9; return true; }
            return false;
        }
        QString FindTableOfDbAlias(const QString& db) override
        {
            return db == "KIND_ODBC" || db == "KIND_GONE" ? QString("ODBC_TABLE") : QString();
        }
        bool IsStandardAlias(const QString&) override { return false; }
    } catalog;
    catalog.Sys = &sys;
    // Without the catalogue the kind of a non-native alias is not guessed.
    EXPECT_THROW(GetAliasDbmsName("KIND_ODBC"), EServiceMissing);
    TServiceScope<IDbmsCatalog> scope(&catalog);
    EXPECT_EQ(GetAliasDbmsName("KIND_ODBC"), "MSSQL");
    // An alias the alias file does not know: guessed from the catalogue, or
    // unknown when asked for known ones only.
    EXPECT_EQ(GetAliasDbmsName("KIND_GONE"), "MSSQL");
    // KIND_GONE was never added to the session, so asking for known aliases only skips the guess.
    // KIND_ODBC was added, and the catalogue still settles its kind.
    EXPECT_EQ(GetAliasDbmsName("KIND_GONE", true), "");
    EXPECT_EQ(GetAliasDbmsName("KIND_ODBC", true), "MSSQL");
    EXPECT_EQ(GetTableDbmsName(nullptr, "ODBC_TABLE"), "MSSQL");
    try {
        // An empty table name is looked up as CFG_USERACCS, which this catalogue does not hold, so
        // the error names that table.
        GetTableDbmsName(nullptr, "");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Не найдено описание таблицы с псевдонимом CFG_USERACCS\n"
                                                 "Невозможно определить тип СУБД"));
    }
    EXPECT_THROW(GetTableDbmsName(nullptr, "ODD_TABLE"), Exception);
    // The catalogue knows no table "ANY", so from here on the answer comes from the driver name of
    // the system database.
    sys.DriverName = "mssql ";  // written loosely, still recognised
    EXPECT_EQ(GetTableDbmsName(nullptr, "ANY"), "MSSQL");
    sys.DriverName = "INTRBASE";
    EXPECT_EQ(GetTableDbmsName(nullptr, "ANY"), "INTERBASE");
    for (const char* a : {"KIND_IB", "KIND_ODBC", "KIND_MS"})
        TSession::Default().DeleteAlias(a);
}
