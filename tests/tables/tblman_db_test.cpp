// The table catalogue over a TBLMAN.DAT kept in the configuration tables of
// the database: loaded and saved through the same facade as a DAT file.
#include "TblTestUtil.h"
#include "database/CfgTablesFixture.h"

// The fixture registers the database-backed stores for its lifetime, and its test writes a
// catalogue with TConfigBase, edits it through one TTblMan and reads it back with another. The
// first manager gets there by the bare file name, the second by the name TCfgTablesDb gives, so
// both ways must end at the same stored file.
class TblManDbTest : public TblFixture {
protected:
    TCfgTablesDb Tables;

    // Tables is built before this body and destroyed after the destructor's body, so it is alive
    // as long as the stores are registered.
    TblManDbTest() { RegisterConfigBaseDBStores(); }
    ~TblManDbTest() override { ReleaseConfigBaseDBStores(); }
};

TEST_F(TblManDbTest, LoadsAndSavesATblmanDatInTheTables)
{
    const QString name = TCfgTablesDb::Name(QStringLiteral("TBLMAN.DAT"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(name, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (const TTestTable& table : {TTestTable{"ORDERS", "Заказы", {"ID", "NAME"}}, TTestTable{"ITEMS", "", {"ID"}}}) {
            TTblInfo info;
            Describe(info, table);
            info.WriteParts(base, -1, false);
        }
        base.Close();
    }
    // The configuration's redirection: the bare name reaches the tables.
    RegisterDatFilePath(QStringLiteral("TBLMAN.DAT"), name);
    TTblMan man;
    man.SetDatFiles({{QStringLiteral("TBLMAN.DAT"), 0}});
    man.LoadCatalog();
    ASSERT_TRUE(man.FindItem(QStringLiteral("ORDERS")));
    EXPECT_EQ(man.FindItem(QStringLiteral("ORDERS"))->TblInfo->Caption, QStringLiteral("Заказы"));
    EXPECT_TRUE(man.FindItem(QStringLiteral("ITEMS")));
    std::shared_ptr<TTblInfo> orders = man.GetTblInfo(QStringLiteral("ORDERS"));
    EXPECT_EQ(orders->Fields.Count(), 2);

    TTblInfo changed;
    man.LoadTblInfo(QStringLiteral("ORDERS"), changed, 0);
    changed.Caption = QStringLiteral("Заказы покупателей");
    changed.Fields.Add()->Alias = QStringLiteral("QTY");
    // Index 2 is the field just added, after ID and NAME.
    changed.Fields.GetItem(2)->FieldName = QStringLiteral("QTY");
    man.SaveTblInfo(changed, false);

    TTblMan again;
    again.SetDatFiles({{name, 0}});
    again.LoadCatalog();
    EXPECT_EQ(again.FindItem(QStringLiteral("ORDERS"))->TblInfo->Caption, QStringLiteral("Заказы покупателей"));
    EXPECT_EQ(again.GetTblInfo(QStringLiteral("ORDERS"))->Fields.Count(), 3);
    // The save must rewrite the stored entry: a count of 2 would mean it had added another.
    EXPECT_EQ(Tables.Count(QStringLiteral("CFG_METADATA")), 1);
}
