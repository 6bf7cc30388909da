// The import of the address classifier on a real embedded Firebird: the four
// classifier files written with our DBF module, the stored queries of the
// group in a "quercomm.dat" of the test, the levels loaded all at once or
// region by region in their transactions, the indexes of the unfiltered
// loads, the header bytes, the cancel, the refused region codes and the work
// tables that never stay behind.
#include "../tables/StructureFixture.h"

#include "configbase/ConfigBase.h"
#include "database/DbfTable.h"
#include "exchange/ImportKladr.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "queries/QueryInfo.h"
#include "tables/TblMan.h"

#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

struct TDbfColumnDef {
    const char* Name;
    int Width;
};

// The stored queries of the group, as a system would keep them: the work
// table's name is the first macro value.
const std::vector<std::pair<const char*, const char*>> kQueries = {
    {"KLADR_REGIONS", "SELECT SUBSTRING(CODE FROM 1 FOR 2) AS CODE_REG, NAME AS NAME_REG, SOCR AS SOCR_REG FROM %s "
                      "WHERE SUBSTRING(CODE FROM 3 FOR 9) = '000000000' ORDER BY 1"},
    {"KLAD_DEL", "DELETE FROM KLAD_ %s"},
    {"KLADR2KLAD_", "INSERT INTO KLAD_ (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                    "WHERE SUBSTRING(KLADR.CODE FROM 3 FOR 9) = '000000000' %s"},
    {"KLAD_R_DEL", "DELETE FROM KLAD_R %s"},
    {"KLADR2KLAD_R", "INSERT INTO KLAD_R (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 3 FOR 3) <> '000' AND SUBSTRING(KLADR.CODE FROM 6 FOR 6) = "
                     "'000000' %s"},
    {"KLAD_G_DEL", "DELETE FROM KLAD_G %s"},
    {"KLADR2KLAD_G", "INSERT INTO KLAD_G (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 6 FOR 3) <> '000' AND SUBSTRING(KLADR.CODE FROM 9 FOR 3) = "
                     "'000' %s"},
    {"KLAD_N_DEL", "DELETE FROM KLAD_N %s"},
    {"KLAD_N_TRUNC", "DELETE FROM KLAD_N"},
    {"KLADR2KLAD_N", "INSERT INTO KLAD_N (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s KLADR "
                     "WHERE SUBSTRING(KLADR.CODE FROM 9 FOR 3) <> '000' %s"},
    {"STREET_DEL", "DELETE FROM STREET %s"},
    {"STREET_TRUNC", "DELETE FROM STREET"},
    {"STREET2STREET", "INSERT INTO STREET (CODE, NAME, SOCR) SELECT CODE, NAME, SOCR FROM %s STREET %s"},
    {"DOMA_DEL", "DELETE FROM DOMA %s"},
    {"DOMA_TRUNC", "DELETE FROM DOMA"},
    {"DOMA2DOMA", "INSERT INTO DOMA (CODE, NAME) SELECT CODE, NAME FROM %s DOMA %s"},
    {"SOCR_DEL", "DELETE FROM SOCR"},
    {"SOCR2SOCR", "INSERT INTO SOCR (SCNAME, SOCRNAME) SELECT SCNAME, SOCRNAME FROM %s"},
};

class ImportKladrTest : public TStructureFixture {
protected:
    ImportKladrTest()
    {
        for (const char* table : {"KLAD_", "KLAD_R", "KLAD_G", "KLAD_N"})
            Db.Exec(QStringLiteral("CREATE TABLE %1 (CODE VARCHAR(13), NAME VARCHAR(40), SOCR VARCHAR(10))")
                        .arg(QString::fromUtf8(table)));
        Db.Exec("CREATE TABLE STREET (CODE VARCHAR(17), NAME VARCHAR(40), SOCR VARCHAR(10))");
        Db.Exec("CREATE TABLE DOMA (CODE VARCHAR(19), NAME VARCHAR(40))");
        Db.Exec("CREATE TABLE SOCR (SCNAME VARCHAR(10), SOCRNAME VARCHAR(29))");
        for (const char* table : {"KLAD_N", "STREET", "DOMA"})
            Db.Exec(QStringLiteral("CREATE INDEX IX_%1 ON %1 (CODE)").arg(QString::fromUtf8(table)));
        MakeCatalogue();
        MakeQueries();
        Kladr = WriteDbf("kladr.dbf", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 13}},
                         {{"Москва", "г", "7700000000000"},
                          {"Внуково", "п", "7700000000100"},
                          {"Санкт-Петербург", "г", "7800000000000"},
                          {"Колпинский", "р-н", "7800100000000"},
                          {"Московская", "обл", "5000000000000"},
                          {"Балашихинский", "р-н", "5000100000000"},
                          {"Балашиха", "г", "5000000100000"},
                          {"Пестово", "д", "5000100000100"}});
        Street = WriteDbf("street.dbf", {{"NAME", 40}, {"SOCR", 10}, {"CODE", 17}},
                          {{"Тверская", "ул", "77000000000000100"},
                           {"Невский", "пр-кт", "78000000000000100"},
                           {"Ленина", "ул", "50000001000000100"}});
        Doma = WriteDbf("doma.dbf", {{"NAME", 40}, {"CODE", 19}},
                        {{"1,2,3", "7700000000000010001"}, {"5", "5000000100000010001"}});
        Socr = WriteDbf("socrbase.dbf", {{"LEVEL", 5}, {"SCNAME", 10}, {"SOCRNAME", 29}},
                        {{"1", "г", "Город"}, {"1", "обл", "Область"}});
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QString WriteDbf(const QString& name, std::initializer_list<TDbfColumnDef> columns,
                     std::initializer_list<std::initializer_list<const char*>> rows)
    {
        TDBFTable table;
        table.Folder = dir.path() + u'/';
        table.TableName = name;
        for (const TDbfColumnDef& c : columns) {
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(c.Name)), c.Name);
            d[11] = 'C';
            d[16] = char(c.Width);
            table.AddFieldDef(d.constData());
        }
        table.CreateTable();
        table.Append();
        for (const auto& row : rows) {
            auto value = row.begin();
            for (const TDbfColumnDef& c : columns) {
                TDBFField* field = table.FieldByName(QString::fromUtf8(c.Name));
                field->Text = ToCp866(QString::fromUtf8(*value++)).leftJustified(c.Width, ' ', true);
            }
            table.Post();
        }
        table.CloseTable();
        return Path(name);
    }

    void MakeCatalogue()
    {
        const QString path = Path("TBLMAN.DAT");
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (const char* name : {"KLAD_N", "STREET", "DOMA"}) {
            TTblInfo info;
            info.Alias = info.TableName = QString::fromUtf8(name);
            info.DbAlias = Db.Alias;
            info.ServerType = 4;
            for (const char* f : {"CODE", "NAME"}) {
                TTblField* field = info.Fields.Add();
                field->Alias = field->FieldName = QString::fromUtf8(f);
                field->FieldType = 1;
                field->Length = 40;
            }
            TTblIndex* index = info.Indexes.Add();
            index->IndexName = QStringLiteral("IX_") + info.TableName;
            index->KeyFields = QStringLiteral("CODE");
            info.WriteParts(base, -1, false);
        }
        base.Close();
        Catalogue.SetUsePriorities(false);
        Catalogue.SetDatFiles({{path, 0}});
        Catalogue.LoadCatalog();
    }

    void MakeQueries()
    {
        QueryFile = Path("quercomm.dat");
        TConfigBase base;
        ASSERT_TRUE(base.Create(QueryFile, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        for (const auto& [name, sql] : kQueries) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(name);
            info.Group = QStringLiteral("Импорт КЛАДР");
            info.DbAlias = Db.Alias;
            info.SQL = QString::fromUtf8(sql);
            const int macros = int(info.SQL.count(QStringLiteral("%s")));
            for (int i = 0; i < macros; ++i)
                info.MacroParams.Add()->Value = i == 0 ? QStringLiteral("KLADR") : QStringLiteral(" ");
            info.SaveToBase(base);
        }
        base.Close();
    }

    // An import object as the dialog makes one, its status lines recorded.
    std::unique_ptr<TImportKladr> NewImport()
    {
        auto import = std::make_unique<TImportKladr>(Db.Alias);
        import->QueryFile = QueryFile;
        import->Catalogue = &Catalogue;
        import->BatchRows = 3;
        import->ResetCancel = [this] { Stop = false; };
        import->IsCancelled = [this] { return Stop; };
        import->OnStatus = [this](const QString& line) {
            Statuses << line;
            if (OnStatus)
                OnStatus(line);
        };
        return import;
    }

    bool ImportAll(TImportKladr& import, const QStringList& regions, const QStringList& full, bool all,
                   bool allFull, const QString& street = QString())
    {
        return import.Import(Kladr, 0, street.isNull() ? Street : street, 0, Doma, 0, Socr, 0, regions, full, all,
                             allFull);
    }

    QStringList Codes(const char* table) const
    {
        return Column(QStringLiteral("SELECT CODE FROM %1 ORDER BY CODE").arg(QString::fromUtf8(table)));
    }
    int Indexes(const char* table) const
    {
        return Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = '%1'")
                             .arg(QString::fromUtf8(table)))
            .toInt();
    }
    int WorkTablesLeft() const
    {
        return Db.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'ZZX'").toInt();
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes)
            texts << box.text;
        return texts;
    }

    QTemporaryDir dir;
    TTblMan Catalogue;
    QString QueryFile, Kladr, Street, Doma, Socr;
    bool Stop = false;
    QStringList Statuses;
    std::function<void(const QString&)> OnStatus;
};

}  // namespace

TEST(KladrProgress, LinesOfTheReports)
{
    struct TCase {
        int Percent;
        const char* Message;
        const char* Line;
    } cases[] = {
        {45, "Записано: 1200", "Улицы РФ\n45%загружено 1200 записей"},
        {-1, "Записано: 7", "Улицы РФ\nзагружено 7 записей"},
        {0, "без двоеточия", "Улицы РФ\n0%загруженобез двоеточия записей"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TImportKladr::ProgressLine("Улицы РФ", c.Percent, QString::fromUtf8(c.Message)),
                  QString::fromUtf8(c.Line));
}

TEST_F(ImportKladrTest, RegionListFromTheMainFile)
{
    auto import = NewImport();
    QStringList codes{"old"}, items{"old"};
    import->LoadRegions(Kladr, 0, &codes, &items);
    EXPECT_EQ(codes, (QStringList{"50", "77", "78"}));
    EXPECT_EQ(items, (QStringList{"50 Московская обл", "77 Москва г", "78 Санкт-Петербург г"}));
    EXPECT_EQ(WorkTablesLeft(), 0);
    EXPECT_TRUE(Statuses.last().startsWith("Регионы РФ\n100%загружено 8 записей")) << Statuses.last().toStdString();
}

TEST_F(ImportKladrTest, NoRegionListLoadsEverythingWithoutIndexesMeanwhile)
{
    Db.Exec("INSERT INTO KLAD_N (CODE, NAME) VALUES ('9900000000100', 'stale')");
    std::vector<int> indexesWhileLoading;
    OnStatus = [&](const QString& line) {
        if (line == "Населенные пункты РФ")
            indexesWhileLoading.push_back(Indexes("KLAD_N"));
        if (line == "Улицы РФ")
            indexesWhileLoading.push_back(Indexes("STREET"));
        if (line == "Дома РФ")
            indexesWhileLoading.push_back(Indexes("DOMA"));
    };
    auto import = NewImport();
    ASSERT_TRUE(ImportAll(*import, {}, {}, true, true));
    EXPECT_EQ(Codes("KLAD_"), (QStringList{"5000000000000", "7700000000000", "7800000000000"}));
    EXPECT_EQ(Codes("KLAD_R"), (QStringList{"5000100000000", "7800100000000"}));
    EXPECT_EQ(Codes("KLAD_G"), (QStringList{"5000000100000"}));
    EXPECT_EQ(Codes("KLAD_N"), (QStringList{"5000100000100", "7700000000100"})) << "emptied first";
    EXPECT_EQ(Codes("STREET").size(), 3);
    EXPECT_EQ(Codes("DOMA").size(), 2);
    EXPECT_EQ(Column("SELECT SOCRNAME FROM SOCR ORDER BY 1"), (QStringList{"Город", "Область"}));
    EXPECT_EQ(Column("SELECT NAME FROM KLAD_ WHERE CODE = '7700000000000'"), QStringList{"Москва"});
    EXPECT_EQ(indexesWhileLoading, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Indexes("KLAD_N"), 1);
    EXPECT_EQ(Indexes("STREET"), 1);
    EXPECT_EQ(Indexes("DOMA"), 1);
    EXPECT_TRUE(Statuses.contains("Населенные пункты РФ\nиндексация"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, LocalitiesOnlyWithAStreetsFileStopsAtTheStreets)
{
    auto import = NewImport();
    EXPECT_FALSE(ImportAll(*import, {"50", "77", "78"}, {}, true, false));
    EXPECT_EQ(BoxTexts(), QStringList{"Нет данных для загрузки улиц"});
    EXPECT_EQ(Codes("KLAD_").size(), 3);
    EXPECT_TRUE(Codes("STREET").isEmpty());
    EXPECT_TRUE(Codes("DOMA").isEmpty());
    EXPECT_TRUE(Column("SELECT SCNAME FROM SOCR").isEmpty()) << "no step after the streets";

    // Without a streets file the houses load nothing and say nothing.
    Boxes.clear();
    auto again = NewImport();
    EXPECT_TRUE(ImportAll(*again, {"50", "77", "78"}, {}, true, false, QStringLiteral("")));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Codes("DOMA").isEmpty());
    EXPECT_EQ(Column("SELECT SCNAME FROM SOCR").size(), 2);
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, OneRegionExcludedTwoChosenRegionByRegion)
{
    Db.Exec("INSERT INTO KLAD_ (CODE, NAME) VALUES ('7800000000000', 'прежний')");
    Db.Exec("INSERT INTO KLAD_ (CODE, NAME) VALUES ('7700000000000', 'прежний')");
    auto import = NewImport();
    ASSERT_TRUE(ImportAll(*import, {"50", "77"}, {"77"}, false, false));
    EXPECT_EQ(Column("SELECT CODE || ' ' || NAME FROM KLAD_ ORDER BY CODE"),
              (QStringList{"5000000000000 Московская", "7700000000000 Москва", "7800000000000 прежний"}));
    EXPECT_EQ(Codes("KLAD_R"), QStringList{"5000100000000"});
    EXPECT_EQ(Codes("KLAD_N"), (QStringList{"5000100000100", "7700000000100"}));
    EXPECT_EQ(Codes("STREET"), QStringList{"77000000000000100"});
    EXPECT_EQ(Codes("DOMA"), QStringList{"7700000000000010001"});
    EXPECT_FALSE(Statuses.join('|').contains("индексация")) << "per region the indexes stay";
    // Every level of the first region, then of the second.
    QStringList deletes;
    for (const QString& s : Statuses)
        if (s.endsWith("\nудаление"))
            deletes << s.section('\n', 0, 0);
    EXPECT_EQ(deletes, (QStringList{"Регионы РФ", "Районы РФ", "Города РФ", "Населенные пункты РФ", "Регионы РФ",
                                    "Районы РФ", "Города РФ", "Населенные пункты РФ", "Улицы РФ", "Дома РФ",
                                    "Справочник сокращений"}));
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, EveryRegionExcludedLoadsNothing)
{
    auto import = NewImport();
    EXPECT_FALSE(ImportAll(*import, {}, {}, false, false));
    EXPECT_EQ(BoxTexts(), QStringList{"Нет данных для загрузки регоинов, районов,городов и населенных пунктов"});
    EXPECT_TRUE(Codes("KLAD_").isEmpty());
}

TEST_F(ImportKladrTest, ACancelBetweenTheDistrictsDeleteAndLoadLeavesThemAsTheyWere)
{
    Db.Exec("INSERT INTO KLAD_R (CODE, NAME) VALUES ('7700100000000', 'прежний')");
    int districts = 0;
    OnStatus = [&](const QString& line) {
        if (line == "Районы РФ" && ++districts == 2)
            Stop = true;
    };
    auto import = NewImport();
    EXPECT_FALSE(ImportAll(*import, {"50", "77"}, {"50", "77"}, false, true));
    EXPECT_EQ(Codes("KLAD_R"), (QStringList{"5000100000000", "7700100000000"})) << "the delete rolled back";
    EXPECT_EQ(Codes("KLAD_"), (QStringList{"5000000000000", "7700000000000"}));
    EXPECT_EQ(Codes("KLAD_G"), QStringList{"5000000100000"}) << "nothing after the cancel";
    EXPECT_TRUE(Codes("STREET").isEmpty());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, ARegionCodeIsTwoDigitsOrRefused)
{
    for (const char* code : {"7'", "777", "7", "7%", "ab"}) {
        SCOPED_TRACE(code);
        auto import = NewImport();
        try {
            ImportAll(*import, {QString::fromUtf8(code)}, {}, false, false);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("Неверный код региона")) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(Codes("KLAD_").isEmpty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, HeaderBytesAreRewritten)
{
    auto setBytes = [](const QString& path, char b28, char b29) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(28);
        f.write(&b28, 1);
        f.write(&b29, 1);
    };
    auto bytes = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        return std::make_pair(int(quint8(b[28])), int(quint8(b[29])));
    };
    setBytes(Socr, 1, 0x65);
    auto import = NewImport();
    import->PrepareDbfHeader(Socr, 0x57);
    EXPECT_EQ(bytes(Socr), std::make_pair(0, 0x57));
    EXPECT_EQ(ReadDbfCodePage(Socr), 0x57);
    import->PrepareDbfHeader(Socr, 0);
    EXPECT_EQ(bytes(Socr), std::make_pair(0, 0));
    EXPECT_EQ(ReadDbfCodePage(Path("none.dbf")), 0);
    // A file read in code page 1251 when its byte says so.
    setBytes(Socr, 0, 0x26);
    EXPECT_TRUE(import->Import(QString(), 0, QString(), 0, QString(), 0, Socr, 0x57, {}, {}, true, true));
    EXPECT_NE(Column("SELECT SOCRNAME FROM SOCR ORDER BY 1"), (QStringList{"Город", "Область"}))
        << "866 bytes read as 1251";
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ImportKladrTest, MissingAndDamagedFiles)
{
    auto import = NewImport();
    EXPECT_FALSE(import->Import(Path("nope.dbf"), 0, QString(), 0, QString(), 0, QString(), 0, {}, {}, true, true));
    EXPECT_EQ(BoxTexts(), QStringList{"Файл " + Path("nope.dbf") + " не найден"});

    QFile damaged(Path("kladr.dbf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(40, '\x03'));
    damaged.close();
    auto again = NewImport();
    try {
        again->Import(Kladr, 0, QString(), 0, QString(), 0, QString(), 0, {}, {}, true, true);
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("kladr.dbf")) << e.Message().toStdString();
    }
    EXPECT_EQ(WorkTablesLeft(), 0);

    // A query missing from the container is named with its full alias.
    QFile::remove(QueryFile);
    ASSERT_TRUE(TConfigBase().Create(QueryFile, 512));
    auto third = NewImport();
    try {
        third->Import(QString(), 0, QString(), 0, QString(), 0, Socr, 0, {}, {}, true, true);
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при выполнении запроса Импорт КЛАДР.SOCR_DEL\nДиагностика: "))
            << e.Message().toStdString();
    }
    EXPECT_EQ(WorkTablesLeft(), 0);
}
