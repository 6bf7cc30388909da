// The standard report's column choice kept per form in CONFIG.DAT of the
// test's folder, over a query on a real embedded Firebird.
#include "../platform/FbTestDatabase.h"

#include "configbase/ConfigBase.h"
#include "printforms/GridPrintSetup.h"
#include "tableforms/TfInfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class TGridPrintSetupTest : public ::testing::Test {
protected:
    TFbTestDatabase Db{QStringLiteral("GRIDPRN")};
    QTemporaryDir Dir;
    TTfInfo Form;
    TQuery Query;

    TGridPrintSetupTest()
    {
        Db.Exec("CREATE TABLE P (A VARCHAR(10), B DOUBLE PRECISION, C INTEGER, D DATE)");
        Query.DatabaseName = Db.Alias;
        Query.SetSQL(QStringLiteral("SELECT * FROM P"));
        Query.Open();
    }
    std::vector<TGridColumnFacts> Columns()
    {
        std::vector<TGridColumnFacts> list;
        for (const char* name : {"A", "B", "C", "D"}) {
            TGridColumnFacts f;
            f.Field = Query.FieldByName(QString::fromUtf8(name));
            f.TfColumn = Form.Columns.Add();
            f.Title = QString::fromUtf8(name);
            list.push_back(f);
        }
        return list;
    }
    TGridPrintSetup Choice()
    {
        TGridPrintSetup s(Columns(), QStringLiteral("GOODS"), QString());
        s.StoreFile = Dir.filePath(QStringLiteral("CONFIG.DAT"));
        return s;
    }
    static QString Listed(const TGridPrintSetup& s)
    {
        QStringList l;
        for (const TGridPrintEntry& e : s.Entries)
            l << e.Column.Title + (e.Include ? "+" : "-") + (e.Total ? "T" : "") + (e.Numeric ? "#" : "");
        return l.join(u' ');
    }
};

TEST_F(TGridPrintSetupTest, NothingSavedIncludesEveryColumnInGridOrder)
{
    TGridPrintSetup s = Choice();
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(Listed(s), "A+ B+# C+# D+");
    EXPECT_EQ(s.IncludedCount(), 4);
    EXPECT_FALSE(s.Numbering);
    EXPECT_EQ(s.StorePath(), "TFORMS\\GOODS\\PRINT_SETUP");
}

TEST_F(TGridPrintSetupTest, SavedColumnsComeFirstInTheirOrder)
{
    TGridPrintSetup s = Choice();
    s.Load();
    s.SetAll(false);
    s.Entries[0].Include = true;           // A
    s.Entries[1].Include = true;           // B with its total
    s.Entries[1].Total = true;
    s.Move(1, -1);                         // B, then A
    s.Numbering = true;
    s.Save();

    TGridPrintSetup again = Choice();
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(Listed(again), "B+T# A+ C-# D-");
    EXPECT_TRUE(again.Numbering);

    // A name no grid column has is skipped; a query section is its own.
    TGridPrintSetup query(Columns(), QStringLiteral("GOODS"), QStringLiteral("QFORMS"));
    query.StoreFile = s.StoreFile;
    EXPECT_FALSE(query.Load());
    EXPECT_EQ(query.IncludedCount(), 4);
}

TEST_F(TGridPrintSetupTest, EditingTheChoice)
{
    TGridPrintSetup s = Choice();
    s.Load();
    s.SetInclude(1, false);
    s.ToggleTotal(1);  // a total includes an excluded column
    EXPECT_EQ(Listed(s), "A+ B+T# C+# D+");
    s.Toggle(1);       // excluding clears it
    EXPECT_EQ(Listed(s), "A+ B-# C+# D+");
    s.ToggleTotal(0);  // a text column has none
    s.TotalAllIncluded();
    EXPECT_EQ(Listed(s), "A+ B-# C+T# D+");
    s.SetAll(false);
    EXPECT_EQ(Listed(s), "A- B-# C-# D-");
    EXPECT_EQ(s.Move(0, -1), 0);  // not past the ends
    EXPECT_EQ(s.Move(3, 1), 3);
    EXPECT_EQ(s.Move(2, 1), 3);
}

}  // namespace
