/*
 * Checks the declared defaults that the common library reads through the IConfigParams service.
 * The single test goes from no service, through registration and typed reads, to release. The
 * order matters because the service is shared by the whole process: the first checks need it
 * absent, and the release at the end leaves it absent for other tests.
 */
#include "database/ConfigParams.h"

#include "database/ConfigDB.h"

#include "common/NullDate.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(ConfigParams, DefaultsReachTheCommonLibrary)
{
    EXPECT_EQ(TService<IConfigParams>::Find(), nullptr);
    // Without the service this throws rather than falling back to a default pivot.
    EXPECT_THROW(GetYearPivot(), EServiceMissing);
    RegisterConfigParams();
    ASSERT_NE(TService<IConfigParams>::Find(), nullptr);
    int v = -1;
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("cfg_inp_year"), v));
    EXPECT_EQ(v, 50);
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("KFG_USEROUNDN"), v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(GetYearPivot(), 50);
    // With the pivot at 50 the two-digit year 51 lies above it and becomes 1951, not 2051.
    EXPECT_EQ(StrToNullDate(QStringLiteral("1.1.51")).GetValue().Val, EncodeDate(1951, 1, 1).Val);
    v = 7;
    // A logical read as an integer converts as a variant does: true is -1.
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("cfg_SaveHist"), v));
    EXPECT_EQ(v, -1);
    QString s;
    EXPECT_TRUE(ReadConfigString(QStringLiteral("cfg_autorefresh"), s));
    EXPECT_EQ(s, QStringLiteral("060"));
    EXPECT_TRUE(ReadConfigString(QStringLiteral("kfg_even"), s));
    EXPECT_EQ(s, QStringLiteral("only"));
    // The print dialog's automatic preview is declared, off by default.
    v = 7;
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("cfg_APreview"), v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ConfigDatabaseActive());
    try {
        ReadConfigInteger(QStringLiteral("cfg_nowhere"), v);
        FAIL() << "no error";
    } catch (const EUnknownConfigParam& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный конфигурационный параметр: cfg_nowhere"));
    }
    // A reader with a documented default takes it for an undeclared one.
    v = 7;
    EXPECT_TRUE(ReadConfigIntegerOr(QStringLiteral("cfg_nowhere"), v, 0));
    EXPECT_EQ(v, 0);
    // Starts non-empty, so the empty result below proves that the default was really written.
    QString folder = QStringLiteral("x");
    EXPECT_TRUE(ReadConfigStringOr(QStringLiteral("cfg_nowhere"), folder, QString()));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_TRUE(ReadConfigStringOr(QStringLiteral("kfg_even"), folder, QString()));
    EXPECT_EQ(folder, QStringLiteral("only"));
    ReleaseConfigParams();
    EXPECT_EQ(TService<IConfigParams>::Find(), nullptr);
    ConfigDB().Clear();
}
