/*
 * Opens the configuration database through ConfigDB() and checks what is registered, which
 * findings refuse the opening and how version records decide it. The fixture's Services hands out
 * table descriptions, query parameters and the administrator's right, and records what was
 * published. A refused Open answers false and leaves its reasons in ConfigCheckText(), while Boxes
 * collects messages shown to the user. ConfigDB() is one shared object and Open does nothing when
 * it is open already, so a test calls Clear() before opening afresh. Generation is 1 after the
 * first opening, rises with each later registration and stays 0 when a first opening is refused.
 */
#include "ConfigDBFixture.h"
#include "common/MessageBox.h"

#include "database/ConfigVersion.h"
#include "database/KQuery.h"

TEST_F(ConfigDBTest, OpeningRegistersIdentifiersOnce)
{
    // Three rows for three outcomes: an alias with type 2 is published, an empty alias is not, and
    // type 7 is not published despite its alias but can still be found as a description.
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS, ADM_ONLY) "
            "VALUES ('kfg_al', 'С псевдонимом', 2, 'T', 'ПСЕВДО', 1)");
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS) "
            "VALUES ('kfg_no', 'Без псевдонима', 0, 'F', '')");
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS) "
            "VALUES ('kfg_odd', 'Тип 7', 7, 'F', 'СТРАННЫЙ')");
    int opened = 0;
    ConfigDB().OnOpened = [&] { ++opened; };
    OpenOrFail();
    EXPECT_EQ(ConfigDB().Generation, 1);
    // Each entry reads designation/alias/name/type, and the system identifiers come last.
    EXPECT_EQ(Services.Published, QStringList({QStringLiteral("kfg_al/ПСЕВДО/С псевдонимом/2"), QStringLiteral("system")}));
    EXPECT_EQ(Services.QueryAsked, QStringLiteral("QUERCOMM.DAT/CFG_BRANCH_GET"));
    TDescript* al = ConfigDB().FindDescript(QStringLiteral("kfg_al"), 0);
    ASSERT_NE(al, nullptr);
    // XAR_PRIV 'T' makes the value one per operator, and ADM_ONLY 1 means it is not open to all.
    EXPECT_TRUE(al->PerOperator);
    EXPECT_FALSE(al->OpenToAll);
    EXPECT_NE(ConfigDB().FindDescript(QStringLiteral("kfg_odd"), 0), nullptr);
    EXPECT_TRUE(ConfigDB().Open(false));  // open already: nothing more
    EXPECT_EQ(opened, 1);

    // Opening again: another scope of the parameters, no second system identifiers.
    Services.Published.clear();
    EXPECT_TRUE(ConfigDB().RegisterDef(nullptr, false));
    EXPECT_EQ(ConfigDB().Generation, 2);
    EXPECT_EQ(Services.Published, QStringList{QStringLiteral("kfg_al/ПСЕВДО/С псевдонимом/2")});
    EXPECT_EQ(opened, 2);
    // The callback holds a reference to the local counter, and ConfigDB() outlives this test, so
    // it has to be taken off before the counter goes.
    ConfigDB().OnOpened = nullptr;
}

TEST_F(ConfigDBTest, FindingsOfTheTables)
{
    const QString db = Db.Alias;
    // The cases keep functions, not descriptions: each call has to hand over a new object that the
    // receiver owns, and a std::function can be copied where a unique_ptr cannot.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TTblInfoBase>()> value;
        std::function<std::unique_ptr<TTblInfoBase>()> descr;
        const char* expected;  // the whole text; null: only that no table is ill-described
    } cases[] = {
        {"COD_OPER 30 wide", [db] { return ValueTable(db, 30); }, [db] { return DescrTable(db); },
         "\nНеверный формат поля X_VALUE.COD_OPER"},
        {"another physical name", [db] { return ValueTable(db, 20, QStringLiteral("X_VALUES")); },
         [db] { return DescrTable(db); }, "\nНеверно описана таблица с псевдонимом CFGDB_VAL"},
        {"no value description", [] { return std::unique_ptr<TTblInfoBase>(); }, [db] { return DescrTable(db); },
         "\nНеверно описана таблица с псевдонимом CFGDB_VAL"},
        {"designation of X_DESCR held to 15 when X_VALUE is wrong",
         [db] { return ValueTable(db, 20, QStringLiteral("X_VALUES")); },
         [db] {
             // The designation's width in X_DESCR is reported in addition to the X_VALUE finding:
             // one bad table does not stop the check of the other.
             auto info = DescrTable(db);
             info->Fields.FindByName(QStringLiteral("XAR_OBOZ"))->Length = 20;
             return info;
         },
         "\nНеверно описана таблица с псевдонимом CFGDB_VAL\nНеверный формат поля X_DESCR.XAR_OBOZ"},
        {"missing and wrong columns",
         [db] {
             // Each column is given as name, type and length. XAR_OBOZ is too short, DAT_END has
             // the wrong type and FIO_OPER is absent, which makes the three findings. DAT_BEG
             // stands after DAT_END and is not reported, so the order of columns does not count.
             return DescribeTable(QStringLiteral("CFGDB_VAL"), QStringLiteral("X_VALUE"), db,
                                  {{"XAR_OBOZ", 1, 10}, {"COD_OPER", 1, 20}, {"DAT_END", 1, 8}, {"DAT_BEG", 2, 0},
                                   {"XVALUE", 1, 250}});
         },
         [db] { return DescrTable(db); },
         "\nНеверный формат поля X_VALUE.XAR_OBOZ\nНеверный формат поля X_VALUE.DAT_END\nНе найдено поле "
         "X_VALUE.FIO_OPER"},
        {"owner prefix", [db] { return ValueTable(db, 20, QStringLiteral("DBO.X_VALUE")); },
         [db] { return DescrTable(db); }, nullptr},
    };
    for (const Case& c : cases) {
        ConfigDB().Clear();
        // A missing description is played by an exception. Opening has to catch it and turn it
        // into the same finding as a wrong physical name.
        Services.Tables[QStringLiteral("CFGDB_VAL")] = [&c]() -> std::unique_ptr<TTblInfoBase> {
            auto info = c.value();
            if (!info)
                throw Exception(QStringLiteral("Нет описания"));
            return info;
        };
        Services.Tables[QStringLiteral("CFGDB_DSC")] = c.descr;
        EXPECT_FALSE(ConfigDB().Open(false)) << c.name;
        // The case with the owner prefix is refused as well, so the answer of Open says nothing
        // about the prefix. What counts is that no text calls the table or a field ill-described.
        if (c.expected)
            EXPECT_EQ(ConfigCheckText(), QString::fromUtf8(c.expected)) << c.name;
        else
            EXPECT_FALSE(ConfigCheckText().contains(QStringLiteral("Неверно"))) << c.name << ": "
                                                                               << ConfigCheckText().toStdString();
        // The checks run before registration: a refused opening publishes nothing and leaves no
        // generation.
        EXPECT_EQ(ConfigDB().Generation, 0) << c.name;
        EXPECT_TRUE(Services.Published.isEmpty()) << c.name;
    }
}

TEST_F(ConfigDBTest, FindingsOfTheBranchTableAndQuery)
{
    const QString db = Db.Alias;
    // The description lacks PR_OPER, which points to an old TBLMAN.DAT. The later findings blame
    // the query file and then the table itself, so each needs the earlier ones cured.
    Services.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
        return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db, {{"COD1", 1, 10}});
    };
    EXPECT_FALSE(ConfigDB().Open(false));
    EXPECT_EQ(ConfigCheckText(),
              QStringLiteral("\nОписание таблицы с псевдонимом CFG_BRANCH устарело.\nПроведите обновление файла TBLMAN.DAT"));

    Services.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
        return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                             {{"COD1", 1, 10}, {"PR_OPER", 1, 20}});
    };
    Services.QueryParams = {QStringLiteral("COD1"), QStringLiteral("XAR_OBOZ")};
    EXPECT_FALSE(ConfigDB().Open(false));
    EXPECT_EQ(ConfigCheckText(), QStringLiteral("\nЗапрос с псевдонимом CFG_BRANCH_GET устарел.\nПроведите обновление "
                                                "файла QUERCOMM.DAT"));

    // Now the description has the column and the table does not. The query parameters are still
    // the short list from above, yet no text mentions the query: the structure is checked first
    // and stops the opening.
    Db.Exec("ALTER TABLE CFG_BRANCH DROP PR_OPER");
    // Without the right, the user is sent to the administrator before the refusal is noted; with
    // it, only the refusal remains.
    Services.Administrator = false;
    EXPECT_FALSE(ConfigDB().Open(false));
    EXPECT_EQ(ConfigCheckText(), QStringLiteral("\nНеверная структура таблицы с конфигурацией.\nОбратитесь к "
                                                "администратору системы\nОтказ от преобразования структуры CFG_BRANCH"));
    Services.Administrator = true;
    EXPECT_FALSE(ConfigDB().Open(false));
    EXPECT_EQ(ConfigCheckText(), QStringLiteral("\nОтказ от преобразования структуры CFG_BRANCH"));
    EXPECT_EQ(ConfigDB().Generation, 0);

    // An administrator who agrees gets the table brought to its description.
    QStringList asked;
    // The lists are declared ahead of the hooks that write to them, so the hooks are removed first
    // when the scope ends.
    THookScope<IMessageBoxPresenter> boxes([&asked](const TMessageBoxRequest& r) {
        asked << r.text + u'|' + r.caption;
        return IDOK;
    });
    QStringList repaired;
    // The hook stands in for the restructuring: it gets the table's alias, adds the column and
    // reports success with true.
    THookScope<ITableStructureHook> repair([&](const QString& alias) {
        repaired << alias;
        Db.Exec("ALTER TABLE CFG_BRANCH ADD PR_OPER VARCHAR(20)");
        return true;
    });
    // The answer is not checked, because the short parameter list is still in place. Only the
    // question, the single repair and the vanished refusal matter here.
    ConfigDB().Open(false);
    EXPECT_EQ(repaired, QStringList{QStringLiteral("CFG_BRANCH")});
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0], QStringLiteral("Неверная структура таблицы CFG_BRANCH.\nПровести реструктуризацию "
                                       "таблицы?|Разграничение доступа по филиалам"));
    EXPECT_FALSE(ConfigCheckText().contains(QStringLiteral("Отказ от преобразования"))) << ConfigCheckText().toStdString();
}

TEST_F(ConfigDBTest, OpeningWithoutAliasColumnAndWithAMissingTable)
{
    const QString db = Db.Alias;
    // The description has no alias column, so the ИКС in the row is ignored and only the system
    // identifiers are published. The opening itself succeeds.
    Services.Tables[QStringLiteral("CFGDB_DSC")] = [db] { return DescrTable(db, false); };
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS) VALUES ('kfg_x', 'X', 0, 'F', 'ИКС')");
    OpenOrFail();
    EXPECT_EQ(Services.Published, QStringList{QStringLiteral("system")});

    ConfigDB().Clear();
    Db.Exec("DROP TABLE X_VALUE");
    EXPECT_FALSE(ConfigDB().Open(false));
    // The rest of the text is not compared, only its leading line break and the table's name.
    EXPECT_TRUE(ConfigCheckText().startsWith(u'\n')) << ConfigCheckText().toStdString();
    EXPECT_TRUE(ConfigCheckText().contains(QStringLiteral("X_VALUE"))) << ConfigCheckText().toStdString();
}

// ---------------------------------------------------------------- versions

TEST(ConfigVersion, ScramblingRoundTripsEveryMinorPart)
{
    for (int minor = 1; minor <= 255; ++minor) {
        // The major part is the high byte: 10.86 is 10 * 256 + 86 = 2646. Scrambling may change
        // only the low byte, so dividing the stored number by 256 still gives 10.
        const int version = 10 * 256 + minor;
        const int stored = ScrambleVersion(version);
        EXPECT_EQ(stored / 256, 10);
        EXPECT_EQ(UnscrambleVersion(stored), version) << minor;
    }
    // The loop alone would also pass if both functions returned their argument, so one value is
    // checked to differ.
    EXPECT_NE(ScrambleVersion(10 * 256 + 86), 10 * 256 + 86);
}

TEST_F(ConfigDBTest, VersionRecordsAndTheVersionCheck)
{
    OpenOrFail();
    // With no record yet, both kinds read as version 0.
    EXPECT_EQ(DecodeVer(1), 0);
    EXPECT_EQ(DecodeVer(2), 0);
    for (int minor : {1, 2, 86, 128, 254, 255}) {
        EncodeVer(10 * 256 + minor, 2);
        EXPECT_EQ(DecodeVer(2), 10 * 256 + minor);
    }
    // The last pass wrote minor 255, and record 2 lies in X_VALUE under kfg_MultyTab as the
    // scrambled number in decimal.
    EXPECT_EQ(Db.Scalar("SELECT XVALUE FROM X_VALUE WHERE XAR_OBOZ = 'kfg_MultyTab'").toString(),
              QString::number(ScrambleVersion(10 * 256 + 255)));
    EncodeVer(10 * 256 + 86, 2);

    // Only 1 and 2 name a record. Any other number shows a message instead of throwing, and
    // DecodeVer then answers 0.
    EncodeVer(10 * 256 + 5, 3);
    EXPECT_EQ(DecodeVer(0), 0);
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("Ошибочное обращение к функции EncodeVer\nНеверно задан номер "
                                                 "конфигурационной переменной."),
                                  QStringLiteral("Ошибочное обращение к функции DecodeVer\nНеверно задан номер "
                                                 "конфигурационной переменной.")}));
    Boxes.clear();

    // The program as old as the database: open, no question.
    ConfigDB().Clear();
    EXPECT_TRUE(ConfigDB().Open(true)) << ConfigCheckText().toStdString();
    EXPECT_TRUE(Boxes.isEmpty());

    // A newer single-table record refuses this program, administrator or not.
    EncodeVer(10 * 256 + 90, 1);
    ConfigDB().Clear();
    EXPECT_FALSE(ConfigDB().Open(true));
    EXPECT_EQ(ConfigCheckText(), QStringLiteral("\nС этой базой данных можно работать только\nиспользуя комплект "
                                                "поставки версии не ниже 10.90"));
    EXPECT_EQ(ConfigDB().Generation, 0);

    // An older whole-database record: the question, and the opening goes on.
    Db.Exec("DELETE FROM X_VALUE");
    ConfigDB().Clear();
    EXPECT_TRUE(ConfigDB().Open(true));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("База данных имеет устаревшую структуру\n")));
    EXPECT_TRUE(Boxes[0].endsWith(QStringLiteral("Провести реструктуризацию прямо сейчас?")));
}

TEST_F(ConfigDBTest, RefusedReopeningShowsTheConfigurationWarning)
{
    OpenOrFail();
    Db.Exec("DROP TABLE X_DESCR");
    // The table vanishes while the database is open, so the failure comes on registering again. It
    // shows one box, and Generation turns negative, unlike the 0 of a first opening that was
    // refused.
    EXPECT_FALSE(ConfigDB().RegisterDef(nullptr, false));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Отсутствует или повреждена база конфигурации!\n")));
    EXPECT_LT(ConfigDB().Generation, 0);  // values cached before count as stale
}
