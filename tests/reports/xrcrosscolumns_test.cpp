// Header items multiplied by stored queries on a real embedded Firebird:
// one item per row in row order with the row's key, an empty query, an
// empty key moved last, query parameters from report parameters and from
// the key of a multiplied item above, and the two error contexts.
#include "../platform/FbTestDatabase.h"
#include "ReportTestUtil.h"

#include "common/DatabaseConnectSave.h"
#include "queries/QueryInfo.h"
#include "reports/XRCrossColumns.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

namespace {

// The fixture stores queries in a configuration file and expands them into header items over the
// source SRC. KINDS is filled in the order 2, 1, 3, so items in ID order show that the query's own
// order is followed.
class XRCrossColumnsTest : public ReportFixture {
protected:
    XRCrossColumnsTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE KINDS (ID INTEGER, NAME VARCHAR(20), GRP VARCHAR(5))");
        Db.Exec("INSERT INTO KINDS VALUES (2, 'второй', 'x')");
        Db.Exec("INSERT INTO KINDS VALUES (1, 'первый', 'x')");
        Db.Exec("INSERT INTO KINDS VALUES (3, 'третий', 'y')");
        Db.Exec("CREATE TABLE SRC (N INTEGER, KIND_ID INTEGER, GRP VARCHAR(5))");
        Db.Exec("INSERT INTO SRC VALUES (1, 1, 'x')");
        Queries = MakeDat("q.dat", "QR", 50);
        TConfigBase base;
        EXPECT_TRUE(base.Open(Queries, false, QString(), 0));
        const auto query = [&](const char* alias, const char* sql, bool withParam) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(alias);
            info.DbAlias = Db.Alias;
            info.SQL = QString::fromUtf8(sql);
            if (withParam) {
                TQueryParam* param = info.Params.Add();
                param->Name = QStringLiteral("GRP");
                param->Type = 1;
            }
            info.SaveToBase(base);
        };
        query("KINDS", "SELECT ID, NAME FROM KINDS ORDER BY ID", false);
        query("NONE", "SELECT ID, NAME FROM KINDS WHERE ID < 0", false);
        // The null key gets O = 0 and comes first in the result, so finding its item at the end
        // proves that it was moved.
        query("WITHNULL",
              "SELECT ID, NAME FROM (SELECT 0 AS O, CAST(NULL AS INTEGER) AS ID, 'пусто' AS NAME FROM RDB$DATABASE "
              "UNION ALL SELECT 1, ID, NAME FROM KINDS) ORDER BY O, ID",
              false);
        query("BYGRP", "SELECT ID, NAME FROM KINDS WHERE GRP = :GRP ORDER BY ID", true);
        query("GROUPS", "SELECT DISTINCT GRP FROM KINDS ORDER BY GRP", false);
        base.Close();
        Source.DatabaseName = Db.Alias;
        Source.SetSQL("SELECT * FROM SRC");
        Source.Open();
    }
    ~XRCrossColumnsTest() override
    {
        Source.Close();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    TXRHeaderItem* Multiplied(TXRHeaderItem* parent, const char* name, const char* alias, const char* key,
                              const char* caption = "NAME")
    {
        TXRHeaderItem* item = parent->AddSubItem();
        item->Name = QString::fromUtf8(name);
        item->CrossQueryAlias = QString::fromUtf8(alias);
        item->CrossQueryPath = Queries;
        item->CrossKeyField = QString::fromUtf8(key);
        item->CaptionFormula = QString::fromUtf8(caption);
        return item;
    }

    // SetTemplate comes first, as the expansion works on the report's own header tree. A failed
    // expansion returns false and leaves its message in a box instead of throwing.
    bool Expand(TXReport& report, const TXRInfo& info)
    {
        report.SetTemplate(info);
        return ExpandQueryColumns(*report.HeaderRoot()->SubLevel, report, &Source, nullptr);
    }

    // Each item of the level: caption, its keys' values and end flags.
    static QStringList Items(const TXRHeaderLevel& level)
    {
        QStringList items;
        for (int i = 0; i < level.Count(); ++i) {
            TXRHeaderItem* item = level.GetItem(i);
            // A + marks an item made by the expansion, and a ! after a key marks a set flag, as
            // left by a query without rows.
            QString text = item->Caption + (item->Generated ? "+" : "");
            if (item->Column)
                for (int k = 0; k < item->Column->Keys.Count(); ++k) {
                    const TXColumnKey* key = item->Column->Keys[k];
                    text += u' ' + key->Name + u'=' + (key->Value.Null ? QString() : key->Value.AsString()) + (key->Flag ? "!" : "");
                }
            items << text;
        }
        return items;
    }

    TFbTestDatabase Db;
    TQuery Source;
    QString Queries;
};

TEST_F(XRCrossColumnsTest, ItemsPerRow)
{
    struct TCase {
        const char* Alias;
        const char* Caption;
        QStringList Items;
    };
    // The first row takes the template's own item and each further row a generated one. In
    // WITHNULL the null row holds the original item, which then moves behind the others, so пусто
    // stands last but has no +. A query without rows leaves one item with the caption (нет) and a
    // flagged empty key.
    const TCase cases[] = {
        {"KINDS", "NAME", {"первый KIND_ID=1", "второй+ KIND_ID=2", "третий+ KIND_ID=3"}},
        {"NONE", "NAME", {"(нет) KIND_ID=!"}},
        {"WITHNULL", "NAME", {"первый+ KIND_ID=1", "второй+ KIND_ID=2", "третий+ KIND_ID=3", "пусто KIND_ID="}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Alias);
        TXRInfo info;
        Multiplied(info.HeaderRoot(), "K", c.Alias, "KIND_ID", c.Caption);
        TXReport report;
        ASSERT_TRUE(Expand(report, info));
        EXPECT_EQ(Items(*report.HeaderRoot()->SubLevel), c.Items);
        // The key is bound to the field of the open source, even when the query gave no rows.
        const TXColumnKey* key = report.HeaderRoot()->SubLevel->First()->Column->Keys[0];
        EXPECT_EQ(key->Field, Source.FieldByName("KIND_ID"));
    }
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].Text.toStdString());
}

TEST_F(XRCrossColumnsTest, ParametersFromTheReportAndFromKeysAbove)
{
    TXRInfo byParam;
    Multiplied(byParam.HeaderRoot(), "K", "BYGRP", "KIND_ID");
    TXRParam* param = byParam.Params.AddParam();
    // The parameter is called grp while the query asks for :GRP, so the names have to match
    // regardless of case.
    param->Name = QStringLiteral("grp");
    param->Type = 1;
    param->Value = QStringLiteral("x");
    TXReport first;
    ASSERT_TRUE(Expand(first, byParam));
    EXPECT_EQ(Items(*first.HeaderRoot()->SubLevel), QStringList({"первый KIND_ID=1", "второй+ KIND_ID=2"}));

    TXRInfo nested;
    // The outer item's key GRP supplies the parameter of the inner query: x gives the kinds 1 and
    // 2, y gives 3. The inner columns carry both keys, the outer one first.
    TXRHeaderItem* outer = Multiplied(nested.HeaderRoot(), "G", "GROUPS", "GRP", "GRP");
    Multiplied(outer, "K", "BYGRP", "KIND_ID");
    TXReport second;
    ASSERT_TRUE(Expand(second, nested));
    const TXRHeaderLevel& top = *second.HeaderRoot()->SubLevel;
    ASSERT_EQ(top.Count(), 2);
    EXPECT_EQ(top.GetItem(0)->Caption, "x");
    EXPECT_EQ(Items(*top.GetItem(0)->SubLevel),
              QStringList({"первый GRP=x KIND_ID=1", "второй+ GRP=x KIND_ID=2"}));
    EXPECT_EQ(Items(*top.GetItem(1)->SubLevel), QStringList({"третий GRP=y KIND_ID=3"}));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].Text.toStdString());

    // The next build removes what this one made.
    second.HeaderRoot()->SubLevel->RemoveGenerated();
    // The x item is the template's own and stays; the y item was generated and goes.
    EXPECT_EQ(top.Count(), 1);
}

TEST_F(XRCrossColumnsTest, ErrorsNameWhatWasBeingDone)
{
    struct TCase {
        const char* Alias;
        const char* Key;
        const char* Message;
    };
    // BYGRP stands alone here, with neither a report parameter nor an item above keyed by GRP, so
    // its parameter finds no value. The message names the query first, then the step that failed:
    // the key field or the parameter.
    const TCase cases[] = {
        {"KINDS", "NO_FIELD", "Ошибка при обработке запроса KINDS,\nключевое поле для выбора колонки:\n"},
        {"BYGRP", "KIND_ID",
         "Ошибка при обработке запроса BYGRP,\nпараметр запроса с именем GRP:\nНе найдено значение для параметра"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Alias);
        // Both cases record into the same list, so it is emptied before each one is counted.
        boxes.clear();
        TXRInfo info;
        Multiplied(info.HeaderRoot(), "K", c.Alias, c.Key);
        TXReport report;
        EXPECT_FALSE(Expand(report, info));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].Text.startsWith(QString::fromUtf8(c.Message))) << boxes[0].Text.toStdString();
    }
}

}  // namespace
