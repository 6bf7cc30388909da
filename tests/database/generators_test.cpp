/*
 * Tests the helpers that look up, read and drop sequences, using a database built anew for each
 * fixture test, and an alias that cannot be opened.
 */
#include "database/IbGenerators.h"

#include "platform/FbTestDatabase.h"

class Generators : public ::testing::Test {
protected:
    void SetUp() override { db = std::make_unique<TFbTestDatabase>(); }
    std::unique_ptr<TFbTestDatabase> db;
};

TEST_F(Generators, CreateReadSetAndDrop)
{
    db->Exec("CREATE SEQUENCE ORDERS_GEN");
    db->Exec("CREATE SEQUENCE \"Mixed_GEN\"");
    EXPECT_TRUE(IbGeneratorExists(db->Alias, " orders_gen "));
    EXPECT_FALSE(IbGeneratorExists(db->Alias, "NOPE_GEN"));
    EXPECT_TRUE(IbGeneratorExists(db->Alias, "\"Mixed_GEN\""));
    EXPECT_FALSE(IbGeneratorExists(db->Alias, "Mixed_GEN"));  // unquoted: MIXED_GEN
    EXPECT_EQ(GetIbGeneratorValue("ORDERS_GEN", db->Alias), 0);
    // A missing sequence reads as -1, which sets it apart from a new one at 0.
    EXPECT_EQ(GetIbGeneratorValue("NOPE_GEN", db->Alias), -1);
    db->Exec("ALTER SEQUENCE ORDERS_GEN RESTART WITH 41");
    // Stepping by 1 takes the value from 41 to the 42 expected below.
    db->Scalar("SELECT GEN_ID(ORDERS_GEN, 1) FROM RDB$DATABASE");
    EXPECT_EQ(GetIbGeneratorValue("orders_gen", db->Alias), 42);
    EXPECT_EQ(GetIbGeneratorValue("\"Mixed_GEN\"", db->Alias), 0);

    DropIbTableGenerator("NOPE", db->Alias, false);  // nothing to drop
    EXPECT_NO_THROW(DropIbTableGenerator("NOPE", db->Alias, true));
    // The table name gets the _GEN suffix and ignores case: orders drops ORDERS_GEN.
    DropIbTableGenerator("orders", db->Alias, false);
    EXPECT_FALSE(IbGeneratorExists(db->Alias, "ORDERS_GEN"));
    // For a quoted table name the suffix goes inside the quotes and case is kept.
    DropIbTableGenerator("\"Mixed\"", db->Alias, false);
    EXPECT_FALSE(IbGeneratorExists(db->Alias, "\"Mixed_GEN\""));
}

TEST(GeneratorsNoDatabase, SystemTableErrorIsReported)
{
    try {
        IbGeneratorExists("NO_SUCH_DB", "X_GEN");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Невозможно открыть системную таблицу\n")));
    }
    // A database that fails to open throws; it does not give the -1 of a missing sequence.
    EXPECT_THROW(GetIbGeneratorValue("X_GEN", "NO_SUCH_DB"), EDatabaseError);
}
