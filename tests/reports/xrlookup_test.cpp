// The reference-table lookup of report columns on a real embedded Firebird:
// every refusal of Open as its own message with the lookup left closed, one
// key and two keys, rows that do not match, and names that are no
// identifiers kept out of the statement.
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "configbase/ConfigBase.h"
#include "reports/ReportMan.h"
#include "reports/XRHeader.h"
#include "reports/XRLookup.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <vector>

namespace {

// The fixture fills a REF table and a SRC table in a test database, describes REF in a catalogue
// file and leaves Source open over SRC. A lookup takes its key from the row Source stands on, so
// each test moves Source and compares what comes back.
class XRLookupTest : public ::testing::Test {
protected:
    XRLookupTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE REF (CODE INTEGER, KIND VARCHAR(5), NAME VARCHAR(20), PRICE DOUBLE PRECISION)");
        Db.Exec("INSERT INTO REF VALUES (1, 'A', 'первый', 1.5)");
        Db.Exec("INSERT INTO REF VALUES (1, 'B', 'первый-б', 2.5)");
        // This row and the next share CODE 2 and KIND 'A', so even the two-key lookup meets a
        // duplicate, and the tests can show that the first row is taken.
        Db.Exec("INSERT INTO REF VALUES (2, 'A', 'второй', 3.5)");
        Db.Exec("INSERT INTO REF VALUES (2, 'A', 'второй-дубль', 4.5)");
        Db.Exec("CREATE TABLE SRC (N INTEGER, CODE INTEGER, KIND VARCHAR(5))");
        // Each SRC row stands for one case: 1 needs both keys to reach REF's second row, 2 hits
        // the duplicated key, 3 has a code REF lacks, and 4 differs from REF's KIND only in letter
        // case.
        Db.Exec("INSERT INTO SRC VALUES (1, 1, 'B')");
        Db.Exec("INSERT INTO SRC VALUES (2, 2, 'A')");
        Db.Exec("INSERT INTO SRC VALUES (3, 9, 'A')");
        Db.Exec("INSERT INTO SRC VALUES (4, 1, 'a')");

        const QString dat = Dir.filePath("tbl.dat");
        TConfigBase base;
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        // GONE is described in the catalogue but has no table in the database, so it passes the
        // search for a description and fails later, when the table is opened.
        for (auto [alias, table] : {std::pair{"REF", "REF"}, std::pair{"GONE", "NO_SUCH_TABLE"}}) {
            TTblInfo info;
            Describe(info, alias, table);
            info.WriteParts(base, -1, false);
        }
        base.Close();
        // The catalogue file must be written and closed before a fresh table manager is pointed at
        // it and loads it.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();

        Source.DatabaseName = Db.Alias;
        // The order by N is needed because the tests compare looked-up values by position.
        Source.SetSQL("SELECT * FROM SRC ORDER BY N");
        Source.Open();
    }
    ~XRLookupTest() override
    {
        // This body runs before the members are destroyed, so Source is closed while Db and the
        // logon map are still there.
        Source.Close();
        FreeGlobalTblMan();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // Both aliases get the same field list. ODD NAME is described although REF has no such column,
    // so its refusal cannot come from a missing description.
    void Describe(TTblInfo& info, const char* alias, const char* table)
    {
        info.Alias = QString::fromUtf8(alias);
        info.TableName = QString::fromUtf8(table);
        info.DbAlias = Db.Alias;
        info.ServerType = 4;
        for (auto [name, type] : {std::pair{"CODE", 0}, std::pair{"KIND", 1}, std::pair{"NAME", 1},
                                  std::pair{"PRICE", 0}, std::pair{"ODD NAME", 1}}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
        }
    }

    // The looked-up value of every source row, "-" for an empty one.
    QStringList Values(TXRColumnLookup& lookup)
    {
        QStringList values;
        for (Source.First(); !Source.Eof(); Source.Next()) {
            // The value starts as "stale", so a Lookup that left its argument untouched on a miss
            // would show up in the list instead of "-".
            QVariant v = QStringLiteral("stale");
            lookup.Lookup(v);
            values << (v.isValid() ? v.toString() : QStringLiteral("-"));
        }
        return values;
    }

    QTemporaryDir Dir;
    TFbTestDatabase Db{QStringLiteral("LKDB")};
    TQuery Source;
};

// Every case opens a fresh lookup on the shared source. Besides the error, it checks the state
// left behind: not open, no rows counted, and an empty value from Lookup.
TEST_F(XRLookupTest, EveryRefusalOfOpenHasItsMessageAndLeavesTheLookupClosed)
{
    struct TCase {
        const char* Table;
        const char* Sources;
        uint8_t Type;
        const char* Result;
        const char* Keys;
        int Ident;  // 0: the source data set's own error
    };
    // In "CODE;" against "CODE;KIND" the trailing separator counts as a second, empty name, so the
    // case expects the source's own error and not 13025, the refusal of unequal key counts. The
    // type check works both ways: NAME asked for as a number and PRICE asked for as text both give
    // 15033.
    const std::vector<TCase> cases = {
        {"", "CODE", xvtText, "NAME", "CODE", 13022},
        {"REF", "", xvtText, "NAME", "CODE", 13023},
        {"REF", "CODE", xvtText, "NAME", "", 13023},
        {"REF", "CODE", xvtText, "", "CODE", 13024},
        {"NOPE", "CODE", xvtText, "NAME", "CODE", 13026},
        {"REF", "CODE", xvtText, "NOSUCH", "CODE", 13017},
        {"REF", "CODE;KIND", xvtText, "NAME", "CODE", 13025},
        {"REF", "CODE", xvtText, "NAME", "CODE;KIND", 13025},
        {"REF", "CODE;", xvtText, "NAME", "CODE;KIND", 0},
        {"REF", "NOSUCH", xvtText, "NAME", "CODE", 0},
        {"GONE", "CODE", xvtText, "NAME", "CODE", 13016},
        {"REF", "CODE", xvtNumber, "NAME", "CODE", 15033},
        {"REF", "CODE", xvtText, "PRICE", "CODE", 15033},
        // Names from a template reach the statement only as identifiers.
        {"REF", "CODE", xvtText, "ODD NAME", "CODE", 13017},
        {"REF", "CODE", xvtText, "NAME", "CODE FROM REF --", 13017},
        {"REF", "CODE;KIND", xvtText, "NAME", "CODE;KIND,NAME", 13017},
    };
    for (const TCase& c : cases) {
        TXRColumnLookup lookup;
        try {
            lookup.Open(QString::fromUtf8(c.Table), QString::fromUtf8(c.Sources), c.Type, &Source,
                        QString::fromUtf8(c.Result), QString::fromUtf8(c.Keys));
            ADD_FAILURE() << c.Table << " " << c.Result << " " << c.Keys;
        } catch (const EXReportError& e) {
            EXPECT_EQ(e.Ident(), c.Ident) << e.Message().toStdString();
            // Only the start of the message is compared, because the field it names may be the
            // result or one of the keys.
            if (c.Ident == 13017)
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("В справочной таблице '") + c.Table + "' нет поля '"));
            if (c.Ident == 13026)
                EXPECT_EQ(e.Message(), "Не найдено описание справочной таблицы 'NOPE'");
            if (c.Ident == 13016)
                EXPECT_EQ(e.Message(), "Невозможно открыть справочную таблицу 'GONE'");
            if (c.Ident == 15033)
                EXPECT_EQ(e.Message(), QStringLiteral("Тип поля '") + c.Result + "' отличается от ожидавшегося");
        } catch (const Exception& e) {
            // Any other exception is right only for cases marked 0, so a refusal that lost its own
            // error class fails here.
            EXPECT_EQ(c.Ident, 0) << e.Message().toStdString();
        }
        EXPECT_FALSE(lookup.IsOpen()) << c.Result;
        EXPECT_EQ(lookup.Count(), 0) << c.Result;
        // The value starts valid, which proves that a closed lookup empties it and does not just
        // return.
        QVariant v = 5;
        lookup.Lookup(v);
        EXPECT_FALSE(v.isValid());
    }
}

TEST_F(XRLookupTest, OneKeyPassesAValueTwoKeysAnArray)
{
    TXRColumnLookup one;
    one.Open("REF", "CODE", xvtText, &Source, "NAME", "CODE");
    Source.First();
    // A single key travels as the plain value, not as a list of one item.
    EXPECT_NE(one.CurrentKey().typeId(), QMetaType::QVariantList);
    EXPECT_EQ(one.CurrentKey().toInt(), 1);
    // The first row of a key wins; a missing row gives an empty value, not
    // the previous row's.
    EXPECT_EQ(Values(one), (QStringList{"первый", "второй", "-", "первый"}));

    TXRColumnLookup two;
    two.Open("REF", "CODE;KIND", xvtText, &Source, "NAME", "CODE;KIND");
    // Values(one) ran Source to its end, so it must go back to the first row before the key is
    // read.
    Source.First();
    const QVariant key = two.CurrentKey();
    ASSERT_EQ(key.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(key.toList().size(), 2);
    EXPECT_EQ(key.toList().at(1).toString(), "B");
    // Texts match case-sensitively.
    EXPECT_EQ(Values(two), (QStringList{"первый-б", "второй", "-", "-"}));

    TXRColumnLookup number;
    number.Open("REF", "CODE", xvtNumber, &Source, "PRICE", "CODE");
    // PRICE follows the same first-row rule: code 2 gives 3.5 and not the duplicate's 4.5.
    EXPECT_EQ(Values(number), (QStringList{"1.5", "3.5", "-", "1.5"}));
    number.Close();
    EXPECT_FALSE(number.IsOpen());
    // After Close a lookup still answers without an error, with an empty value for each row.
    EXPECT_EQ(Values(number), (QStringList{"-", "-", "-", "-"}));
}

// CALC copies CODE until the flag is set, so the first row finds its name and the second fails
// while its key is being computed. The lookup must pass on the cause's text below a line naming
// the table.
TEST_F(XRLookupTest, AFailingSourceValueIsReportedWithTheTable)
{
    // A source column computed for each record, whose computation fails.
    Source.AddCalculatedField({QStringLiteral("CALC"), ftInteger, 0});
    bool fail = false;
    Source.OnCalcFields = [&](TDataSet* ds) {
        if (fail)
            throw Exception(QStringLiteral("нет значения"));
        ds->FieldByName("CALC")->SetValue(ds->FieldByName("CODE")->Value());
    };
    TXRColumnLookup lookup;
    lookup.Open("REF", "CALC", xvtText, &Source, "NAME", "CODE");
    Source.First();
    QVariant v;
    lookup.Lookup(v);
    EXPECT_EQ(v.toString(), "первый");
    fail = true;
    // Next stands outside the try: the computation is expected to fail when Lookup asks for CALC,
    // not on the move itself.
    Source.Next();
    try {
        lookup.Lookup(v);
        ADD_FAILURE();
    } catch (const EXReportError& e) {
        EXPECT_EQ(e.Ident(), 13027);
        EXPECT_EQ(e.Message(), "Ошибка вычисления по справочной таблице 'REF':\nнет значения");
    }
    // The handler holds a reference to the local flag, while Source belongs to the fixture and
    // outlives this function, so it must be taken off before the test ends.
    Source.OnCalcFields = nullptr;
}

}  // namespace
