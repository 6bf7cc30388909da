// The embedded table-form control showing its table at a past date, end to
// end on Firebird: the date set in the configuration database, the change
// history in a table of its own, the installation's stored query in a
// "QUERIES.DAT" made here. The view is the rows of that date and view-only;
// the faults of the descriptions are told and leave an empty view.
#include "../database/ConfigDBFixture.h"
#include "../tableforms/TfOpenFixture.h"

#include "common/ConfigAccess.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "tableforms/TfHistory.h"
#include "tableformswin/TfCtl.h"

namespace {

using namespace tfopen;

class TfCtlHistory_ : public TfOpenFixture {
protected:
    TfCtlHistory_()
    {
        ConfigDB().Clear();
        CreateConfigTables(Db);
        const QString db = Db.Alias;
        Config.Code.clear();
        Config.Tables[QStringLiteral("CFGDB_VAL")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_VAL"), QStringLiteral("X_VALUE"), db,
                                 {{"XAR_OBOZ", 1, 15},
                                  {"COD_OPER", 1, 20},
                                  {"DAT_BEG", 2, 0},
                                  {"DAT_END", 2, 0},
                                  {"XVALUE", 1, 250},
                                  {"FIO_OPER", 1, 25}});
        };
        Config.Tables[QStringLiteral("CFGDB_DSC")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_DSC"), QStringLiteral("X_DESCR"), db,
                                 {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                                 QStringLiteral("XAR_OBOZ"));
        };
        Config.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
            return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                                 {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
        };
        EXPECT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
        Db.Exec("INSERT INTO X_VALUE (XAR_OBOZ, XVALUE, FIO_OPER) VALUES ('kfg_actd_hist', ' ', ' ')");

        // Each version of a row holds from the moment in CHANGED on.
        Db.Exec("CREATE TABLE GOODS_H (ID INTEGER, NAME VARCHAR(30), GRP INTEGER, CHANGED TIMESTAMP)");
        const char* versions[] = {"1, 'Болт старый', 1, '2026-01-01 00:00:00'",
                                  "1, 'Болт', 1, '2026-06-01 00:00:00'",
                                  "2, 'Гайка', 2, '2026-03-01 00:00:00'",
                                  "2, 'Гайка новая', 2, '2026-05-01 10:30:00'",
                                  "15, 'Шайба', 2, '2026-09-01 00:00:00'"};
        for (const char* row : versions)
            Db.Exec(QStringLiteral("INSERT INTO GOODS_H VALUES (%1)").arg(QString::fromUtf8(row)));
        TTblInfo history;
        Describe(history, "GOODS_H", {{"ID", 0}, {"NAME", 1}, {"GRP", 0}, {"CHANGED", 2}});
        AddTable(history);

        // The latest version of each row at the date: common fields, table,
        // restriction, history table, date field, key list, join.
        const QString queries = Dir.filePath("QUERIES.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(queries, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        base.SetPriority(50);
        TQueryInfo query;
        query.Group = QStringLiteral("История_изменений");
        query.Alias = QStringLiteral("TBL_CHILD_HIST");
        query.DbAlias = Db.Alias;
        query.SQL = QStringLiteral(
            "SELECT %0:s FROM %3:s H WHERE %2:s AND H.%4:s = (SELECT MAX(D.%4:s) FROM %3:s D WHERE %6:s AND "
            "D.%4:s <= CAST(CAST(:Date AS VARCHAR(10)) AS DATE) + CAST(CAST(:Time AS VARCHAR(5)) AS TIME)) "
            "ORDER BY %5:s");
        for (int i = 0; i < 7; ++i)
            query.MacroParams.Add();
        query.SaveToBase(base);
        base.Close();
        QueryFolder.QueryDatFolder = Dir.path();
    }
    ~TfCtlHistory_() override { ConfigDB().Clear(); }

    // GOODS with its history as the case describes it, then the date.
    void Configure(const QString& historyAlias, const QString& keys, const QString& date)
    {
        TTblInfo goods;
        Describe(goods, "GOODS",
                 {{"ID", 0, nullptr, false, "Код"}, {"NAME", 1, nullptr, false, "Наименование"},
                  {"GRP", 0, nullptr, false, "Группа"}, {"X_BRANCH_OFFICE", 0, nullptr, false, "Филиал"}});
        goods.HistoryAlias = historyAlias;
        goods.HistoryKeyFields = keys;
        goods.HistoryDateField = QStringLiteral("CHANGED");
        AddTable(goods);
        Db.Exec(QStringLiteral("UPDATE X_VALUE SET XVALUE = '%1' WHERE XAR_OBOZ = 'kfg_actd_hist'").arg(date));
        ConfigDB().Invalidate();
    }
    static QStringList Rows(TXTable* d)
    {
        QStringList rows;
        for (d->First(); !d->Eof(); d->Next())
            rows << d->FieldByName("ID")->AsString() + ' ' + d->FieldByName("NAME")->AsString().trimmed();
        return rows;
    }

    TTestConfigServices Config;
    // The grid's own settings at their defaults.
    struct TDefaults : IConfigParams {
        bool GetInteger(const QString&, int&) override { return false; }
        bool GetString(const QString&, QString&) override { return false; }
    } Defaults;
    TServiceScope<IConfigParams> defaultsScope{&Defaults};
    TQueryDatFolder QueryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&QueryFolder};
};

TEST_F(TfCtlHistory_, TheTableAtAPastDate)
{
    Form("F1", "GOODS");
    struct Case {
        const char* History;
        const char* Keys;
        const char* Date;
        const char* Group;  // the history view's key restriction, empty: none
        QStringList Rows;
        bool ViewOnly;
        const char* Box;  // part of the one message shown, empty: none
    };
    const Case cases[] = {
        {"GOODS_H", "ID", "01.05.2026 12:00", "", {"1 Болт старый", "2 Гайка новая"}, true, ""},
        {"GOODS_H", "ID", "01.05.2026 10:29", "", {"1 Болт старый", "2 Гайка"}, true, ""},
        {"GOODS_H", "ID", "01.10.2026 00:00", "", {"1 Болт", "2 Гайка новая", "15 Шайба"}, true, ""},
        {"GOODS_H", "ID", "01.10.2026 00:00", "2", {"2 Гайка новая", "15 Шайба"}, true, ""},
        // The date has no effect for a table without a history table.
        {"", "ID", "01.05.2026 12:00", "", {"1 Болт", "2 Гайка", "15 Шайба"}, false, ""},
        {"GOODS_H", "ID;X_BRANCH_OFFICE", "01.05.2026 12:00", "", {}, true,
         "В таблице с псевдонимом <GOODS_H> отсутствует\nполе с псевдонимом <X_BRANCH_OFFICE>"},
        {"GOODS_H", "", "01.05.2026 12:00", "", {}, true,
         "В таблице с псевдонимом <GOODS> не указаны \nключи, идентифицирующие запись, как уникальную"},
        {"GOODS_H", "ID", "вчера", "", {}, true, "не является датой и временем вида ДД.ММ.ГГГГ ЧЧ:ММ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Keys) + " " + c.Date + " " + c.Group);
        Configure(QString::fromUtf8(c.History), QString::fromUtf8(c.Keys), QString::fromUtf8(c.Date));
        boxes.clear();
        TTfCtl ctl;
        ctl.Catalogue = &Man;
        ctl.SetTfAlias("F1");
        if (*c.Group) {
            ctl.HRestrictInfo.KeyFields[0] = "GRP";
            ctl.HRestrictInfo.KeyVals[0] = QString::fromUtf8(c.Group);
            ctl.HRestrictInfo.NumKeyFields = ctl.HRestrictInfo.NumKeyVals = 1;
        }
        ctl.SetActive(true);
        ASSERT_TRUE(ctl.Active());
        EXPECT_EQ(Rows(ctl.DataSet()), c.Rows);
        EXPECT_EQ(ctl.DataSet()->ReadOnly, c.ViewOnly);
        if (*c.Box) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.Box))) << boxes[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        }
    }
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS_H").toInt(), 5) << "the history is only read";
}

}  // namespace
