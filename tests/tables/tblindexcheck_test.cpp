// The index check over a small table catalogue: shared index names, tables
// without a primary index, other databases left out, cancelling.
#include "TblTestUtil.h"

#include "tables/TblIndexCheck.h"
#include "tables/TblInfo.h"

namespace {

struct TIx {
    QString name;
    bool primary;
};
struct TTable {
    QString alias, db;
    std::vector<TIx> indexes;
    // On by default, so a row spells it out only when the remark about the creation flag is
    // wanted.
    bool autoCreate = true;
};

class TblIndexCheck : public TblFixture {
protected:
    // Writes the tables to a fresh file and has the manager read them back, so the check works on
    // a stored catalogue. Calling it again replaces the catalogue of the previous row.
    void Load(const std::vector<TTable>& tables)
    {
        const QString path = Path("tables.dat");
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (const TTable& t : tables) {
            TTblInfo info;
            Describe(info, {t.alias, t.alias, {"A", "B"}});
            info.DbAlias = t.db;
            info.AutoCreate = t.autoCreate;
            for (const TIx& x : t.indexes) {
                TTblIndex* index = info.Indexes.Add();
                index->IndexName = x.name;
                index->KeyFields = "A";
                index->Primary = x.primary;
                // Unique follows the primary flag, so the descriptions agree with themselves and
                // cause no further remarks.
                index->Unique = x.primary;
            }
            info.WriteParts(base, -1, false);
        }
        // The base must be closed before the manager opens the same file.
        base.Close();
        man.SetDatFiles({{path, 50}});
        man.LoadCatalog();
    }
    // "NOM table index" per row.
    QStringList Check(const QString& db)
    {
        std::vector<TIndexRemark> rows;
        // Without a callback the walk cannot be cancelled, so true is expected even when remarks
        // were found.
        EXPECT_TRUE(CheckIndexDescriptions(man, db, rows));
        QStringList out;
        // Empty columns still leave their blanks, which is why the expected rows end in a space.
        for (const TIndexRemark& r : rows)
            out << QString::number(r.Nom) + " " + r.Description + " " + r.IndexName + " " + r.IndexKey + " " +
                       r.IsPrimary + " " + r.UniqViolMsg;
        return out;
    }
    TTblMan man;
};

TEST_F(TblIndexCheck, Findings)
{
    struct Case {
        const char* what;
        std::vector<TTable> tables;
        QStringList rows;
    };
    // Tables that share an index name get a common NOM, counted from 1, while a missing primary
    // index is reported under 0. In the last case " talvek " still counts as TALVEK, and T4
    // repeats the name PK_T3 without a remark because its database is not checked.
    const Case cases[] = {
        {"no remarks, no rows",
         {{"T1", "TALVEK", {{"PK_T1", true}}}, {"T2", "TALVEK", {{"PK_T2", true}}}},
         {}},
        {"a shared name, in any case, gives rows of one NOM, the later table first",
         {{"T1", "TALVEK", {{"PK_T1", true}, {"IX_SHARED", false}}},
          {"T2", "TALVEK", {{"PK_T2", true}, {"ix_shared", false}}},
          {"T3", "TALVEK", {{"PK_T3", true}, {"IX_SHARED", false}}}},
         {"1 Таблица T2 ix_shared A Нет ", "1 Таблица T1 IX_SHARED A Нет ", "1 Таблица T3 IX_SHARED A Нет "}},
        {"no primary index gives NOM 0, with the creation flag",
         {{"T1", "TALVEK", {}}, {"T2", "TALVEK", {{"IX", false}}, false}},
         {"0 Таблица T1 - Нет первичного индекса  ", "0 Таблица T2 - Нет первичного индекса  Флаг автоматического создания снят"}},
        {"other databases and NAKLAD2 are left out",
         {{"T1", "OTHER", {}}, {"NAKLAD2", "talvek", {}}, {"T3", " talvek ", {{"PK_T3", true}}},
          {"T4", "OTHER", {{"PK_T3", true}}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.tables);
        EXPECT_EQ(Check("TALVEK"), c.rows);
    }
}

TEST_F(TblIndexCheck, CancelStopsTheWalkAndKeepsTheRows)
{
    Load({{"T1", "TALVEK", {}}, {"T2", "TALVEK", {}}, {"T3", "TALVEK", {}}});
    std::vector<TIndexRemark> rows;
    // The callback stops the walk once i reaches 2. Three tables without a primary index would
    // give three rows; two are found by then and must survive the cancel.
    EXPECT_FALSE(CheckIndexDescriptions(man, "TALVEK", rows, [](int i, int count) {
        EXPECT_EQ(count, 3);
        return i < 2;
    }));
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
