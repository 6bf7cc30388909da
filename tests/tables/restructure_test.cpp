// Rebuilding a described table on Firebird through a temporary table: the
// rows carried over with their keys, defaults, indexes and triggers back,
// and nothing lost when a step fails.
#include "StructureFixture.h"

#include "database/CallRestrCond.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"

namespace {

class Restructure : public TStructureFixture {
protected:
    // Options that rebuild without the dialog and without questions.
    static TCallRestrCond Automatic()
    {
        TCallRestrCond options;
        options.NoFld = options.DelFld = options.TypeFld = options.LenFld = options.DecFld = options.NotNull = false;
        options.Message = false;
        options.Result = false;
        return options;
    }
    // The indexes and triggers of GOODS, by name.
    QStringList GoodsIndexes() const
    {
        return Column("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'GOODS' AND "
                      "RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1");
    }
    QStringList GoodsTriggers() const
    {
        return Column("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'GOODS' AND "
                      "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    }
    std::string Raised(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message().toStdString();
        }
        return {};
    }
};

}  // namespace

TEST_F(Restructure, AddedAndWidenedColumnsKeepTheRowsTheirKeysIndexesAndTriggers)
{
    MakeOldTable();
    TXTable table;
    table.SetTblInfo(&New);
    TCallRestrCond options = Automatic();
    EXPECT_TRUE(CheckTableStructure(table, &options));
    EXPECT_TRUE(Boxes.empty());

    EXPECT_EQ(Column("SELECT ID || ':' || NAME || ':' || QTY || ':' || COALESCE(NOTE, '-') FROM GOODS ORDER BY ID"),
              (QStringList{"1:товар 1:7:-", "2:товар 2:7:-", "3:товар 3:7:-"}));
    EXPECT_EQ(Db.Scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                        "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'GOODS' AND "
                        "R.RDB$FIELD_NAME = 'NAME'")
                  .toInt(),
              30);
    // The deferred default came after the load, the generator goes on after the rows.
    Db.Exec("INSERT INTO GOODS (NAME) VALUES ('новый')");
    EXPECT_EQ(Column("SELECT ID || ':' || NOTE FROM GOODS WHERE NAME = 'новый'"), QStringList{"4:x"});
    EXPECT_EQ(GoodsIndexes(),
              (QStringList{"IX_GOODS_NAME", "PK_GOODS"}));
    EXPECT_EQ(GoodsTriggers(),
              (QStringList{"GOODS_ATRG", "GOODS_BU"}));
    EXPECT_FALSE(Exists("GOODS__"));
    EXPECT_EQ(table.Server()->GetTableName(), QStringLiteral("GOODS"));

    // The table now fits: nothing more to do.
    EXPECT_FALSE(CheckTableStructure(table, &options));
}

TEST_F(Restructure, ANotNullFieldWithoutDefaultStopsBeforeAnythingIsDropped)
{
    New.Fields.FindByName(QStringLiteral("QTY"))->HasDefault = false;
    MakeOldTable();
    TXTable table;
    table.SetTblInfo(&New);
    TCallRestrCond options = Automatic();
    EXPECT_NE(Raised([&] { CheckTableStructure(table, &options); })
                  .find("Для поля QTY указано, что оно не может быть пустым"),
              std::string::npos);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 3);
    EXPECT_FALSE(Exists("GOODS__"));
    EXPECT_EQ(Column("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_GOODS_NAME'"),
              QStringList{"IX_GOODS_NAME"});

    // Without rows there is nothing to carry: the rebuild goes on. The
    // deleted rows are read once, so that this connection sweeps them: left
    // to the engine's garbage collector, the table is held by it for a
    // while, longer on a loaded machine, and no drop of it goes through.
    Db.Exec("DELETE FROM GOODS");
    Release();
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 0);
    Release();
    EXPECT_TRUE(CheckTableStructure(table, &options));
    EXPECT_FALSE(Exists("GOODS__"));
}

TEST_F(Restructure, AMissingSourceGivesTheTableEmptyWithItsIndexesAndTriggers)
{
    TXTable table;
    table.SetTblInfo(&New);
    TCallRestrCond options = Automatic();
    EXPECT_TRUE(RunTableRestructure(table, &options, true, false, 0));
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 0);
    EXPECT_EQ(GoodsTriggers(),
              (QStringList{"GOODS_ATRG", "GOODS_BU"}));
    EXPECT_EQ(Column("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_GOODS_NAME'"),
              QStringList{"IX_GOODS_NAME"});

    // The dialog belongs to the table editor: without it the run is refused.
    EXPECT_NE(Raised([&] { RunTableRestructure(table, &options, false, false, 0); })
                  .find("Диалог изменения структуры таблицы в этой программе недоступен"),
              std::string::npos);
}

TEST_F(Restructure, AFailedCopyKeepsTheRowsInTheTemporaryTable)
{
    MakeOldTable();
    Db.Exec("UPDATE GOODS SET NAME = 'абвгдежзик' WHERE ID = 2");
    Release();
    TTblInfo narrow;
    narrow.Assign(New);
    narrow.Fields.FindByName(QStringLiteral("NAME"))->Length = 8;
    TXTable table;
    table.SetTblInfo(&narrow);
    TCallRestrCond options = Automatic();
    const std::string message = Raised([&] { CheckTableStructure(table, &options); });
    EXPECT_NE(message.find("Не удалось загрузить данные в таблицу GOODS"), std::string::npos) << message;
    EXPECT_NE(message.find("Данные таблицы сохранены во временной таблице GOODS__"), std::string::npos) << message;
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS__").toInt(), 3);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 0);

    // The next check finds the leftover and, told to, takes its rows.
    Db.Exec("UPDATE GOODS__ SET NAME = 'коротко' WHERE ID = 2");
    Release();
    options.TmpTblExist = 2;
    EXPECT_TRUE(CheckTableStructure(table, &options));
    EXPECT_EQ(Column("SELECT NAME FROM GOODS ORDER BY ID"), (QStringList{"товар 1", "коротко", "товар 3"}));
    EXPECT_FALSE(Exists("GOODS__"));
}

TEST_F(Restructure, ATableThatCannotBeCreatedPutsTheOldOneBack)
{
    MakeOldTable();
    TTblInfo broken;
    broken.Assign(Old);
    TTblField* odd = broken.Fields.Add();
    odd->Alias = odd->FieldName = QStringLiteral("ODD");
    odd->FieldType = 9;  // no server type serves it
    TTblIndex* byOdd = broken.Indexes.Add();
    byOdd->IndexName = QStringLiteral("IX_GOODS_ODD");
    byOdd->KeyFields = QStringLiteral("ODD");
    TXTable table;
    table.SetTblInfo(&broken);
    TCallRestrCond options = Automatic();
    const std::string message = Raised([&] { RunTableRestructure(table, &options, true, false, 0); });
    EXPECT_NE(message.find("Не удалось создать таблицу GOODS"), std::string::npos) << message;
    EXPECT_NE(message.find("Прежняя таблица восстановлена.\nНе удалось создать заново: индекс IX_GOODS_ODD."),
              std::string::npos)
        << "only what the old table cannot have is named: " << message;
    EXPECT_EQ(Column("SELECT NAME FROM GOODS ORDER BY ID"), (QStringList{"товар 1", "товар 2", "товар 3"}));
    EXPECT_FALSE(Exists("GOODS__"));
    // Its key, index and triggers are back, and the generator goes on after its rows.
    EXPECT_EQ(GoodsIndexes(),
              (QStringList{"IX_GOODS_NAME", "PK_GOODS"}));
    EXPECT_EQ(GoodsTriggers(),
              (QStringList{"GOODS_ATRG", "GOODS_BU"}));
    Release();
    Db.Exec("INSERT INTO GOODS (NAME) VALUES ('новый')");
    EXPECT_EQ(Column("SELECT ID FROM GOODS WHERE NAME = 'новый'"), QStringList{"4"});
}

TEST_F(Restructure, PairingBySourceColumnNames)
{
    MakeOldTable();
    TXTable table;
    table.SetTblInfo(&New);
    TTblRestruct restruct;
    ASSERT_TRUE(restruct.Prepare(table, 0));
    EXPECT_EQ(restruct.SourceTable, QStringLiteral("GOODS"));
    EXPECT_EQ(restruct.DestFields, (QStringList{"ID", "NAME", "QTY", "NOTE"}));
    EXPECT_EQ(restruct.FieldMap, (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(restruct.SourceUsage, (std::vector<int>{1, 1}));
    EXPECT_NO_THROW(CheckAllSourceFieldsUsed(restruct.SourceFields, restruct.SourceUsage, false));

    // A source column no field takes: refused without asking, asked otherwise.
    restruct.SourceUsage[1] = 0;
    EXPECT_EQ(Raised([&] { CheckAllSourceFieldsUsed(restruct.SourceFields, restruct.SourceUsage, false); }),
              "Не все поля отмечены");
    Answers = {IDNO, IDYES};
    EXPECT_EQ(Raised([&] { CheckAllSourceFieldsUsed(restruct.SourceFields, restruct.SourceUsage, true); }),
              "Отказ от изменений");
    EXPECT_NO_THROW(CheckAllSourceFieldsUsed(restruct.SourceFields, restruct.SourceUsage, true));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].flags & MB_DEFBUTTON2, MB_DEFBUTTON2);
}

TEST_F(Restructure, MissingTableWithOptions)
{
    TXTable table;
    table.SetTblInfo(&New);
    TCallRestrCond options = Automatic();
    New.AutoCreate = false;
    {
        TXTable manual;
        manual.SetTblInfo(&New);
        EXPECT_FALSE(CheckTableStructure(manual, &options)) << "not of automatic creation: nothing done";
    }
    EXPECT_TRUE(Boxes.empty());
    Answers = {IDNO, IDYES};
    EXPECT_NE(Raised([&] { CheckTableStructure(table, &options); }).find("Отказ от создания"), std::string::npos);
    EXPECT_TRUE(CheckTableStructure(table, &options));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Таблица GOODS не найдена. Создать таблицу?"));
    EXPECT_EQ(Boxes[0].caption, QStringLiteral("Мастер таблиц"));
    EXPECT_TRUE(Exists("GOODS"));
    EXPECT_TRUE(table.DropServerTable(false));
    options.CrQuestion = false;
    EXPECT_NE(Raised([&] { CheckTableStructure(table, &options); }).find("Таблица GOODS не найдена."),
              std::string::npos);
}

// A table is the one its description spells: created, filled through the
// data set, rebuilt and dropped under that name, with its index, generator
// and triggers named after it, whatever the case of its letters.
TEST_F(Restructure, ATableOfAnyCaseGoesThroughItsWholeLifeUnderItsOwnName)
{
    for (const char* spelled : {"Goods", "goods", "GOODS"}) {
        const QString name = QString::fromUtf8(spelled);
        SCOPED_TRACE(spelled);
        const QString sql = name == name.toUpper() ? name : u'"' + name + u'"';
        Old.TableName = New.TableName = name;
        auto catalogue = [&](const char* query) {
            return Column(QString::fromUtf8(query).arg(name));
        };
        const char* triggers = "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = '%1' AND "
                               "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1";
        const char* indexes = "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = '%1' AND "
                              "RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1";
        const char* generator = "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1_GEN'";

        {
            TInterbaseStoredObject object(&Old, false);
            object.SetInitModes(0x422);
            ASSERT_TRUE(object.CreateTable(true, true, true, 1));
            EXPECT_TRUE(object.TableExists(name));
        }
        EXPECT_TRUE(Exists(spelled));
        EXPECT_EQ(Exists("GOODS"), name == u"GOODS") << "no other table took the name";
        EXPECT_EQ(catalogue(indexes), (QStringList{"IX_GOODS_NAME", "PK_GOODS"}));
        EXPECT_EQ(catalogue(triggers), (QStringList{name + "_ATRG", name + "_BU"}));
        EXPECT_EQ(catalogue(generator), QStringList{name + "_GEN"});
        Release();

        // Insert, update and delete through the data set, each written out
        // as the table window's cache does; the keys come from the table's
        // generator through its trigger.
        {
            TXTable t;
            t.SetTblInfo(&Old);
            t.Open();
            for (const char* value : {"один", "два", "три"}) {
                t.Append();
                t.FieldByName("NAME")->SetValue(QString::fromUtf8(value));
                t.Post();
                t.ApplyUpdates();
            t.CommitUpdates();
            }
            ASSERT_TRUE(t.Locate(QStringLiteral("NAME"), {QStringLiteral("два")}));
            t.Edit();
            t.FieldByName("NAME")->SetValue(QStringLiteral("второй"));
            t.Post();
            t.ApplyUpdates();
            t.CommitUpdates();
            ASSERT_TRUE(t.Locate(QStringLiteral("NAME"), {QStringLiteral("три")}));
            t.Delete();
            t.ApplyUpdates();
            t.CommitUpdates();
            t.Close();
        }
        EXPECT_EQ(Column("SELECT ID || ':' || NAME FROM " + sql + " ORDER BY ID"), (QStringList{"1:один", "2:второй"}));
        Release();

        // Rebuilt with the new columns: the rows, index and triggers stay.
        {
            TXTable table;
            table.SetTblInfo(&New);
            TCallRestrCond options = Automatic();
            EXPECT_TRUE(CheckTableStructure(table, &options));
            EXPECT_FALSE(CheckTableStructure(table, &options)) << "the table fits now";
        }
        EXPECT_EQ(Column("SELECT ID || ':' || NAME || ':' || QTY FROM " + sql + " ORDER BY ID"),
                  (QStringList{"1:один:7", "2:второй:7"}));
        EXPECT_EQ(catalogue(indexes), (QStringList{"IX_GOODS_NAME", "PK_GOODS"}));
        EXPECT_EQ(catalogue(triggers), (QStringList{name + "_ATRG", name + "_BU"}));
        EXPECT_FALSE(Exists(QString(name + "__").toUtf8().constData()));
        Release();
        Db.Exec("INSERT INTO " + sql + " (NAME) VALUES ('новый')");
        EXPECT_EQ(Column("SELECT ID FROM " + sql + " WHERE NAME = 'новый'"), QStringList{"3"});
        Release();

        // Dropped with its generator and triggers.
        {
            TXTable table;
            table.SetTblInfo(&New);
            EXPECT_TRUE(table.DropServerTable(false));
        }
        EXPECT_FALSE(Exists(spelled));
        EXPECT_EQ(catalogue(generator), QStringList());
        EXPECT_EQ(catalogue(triggers), QStringList());
        Release();
    }
}

// Rows a new unique index or primary key of the description does not take
// (equal names): the engine refuses them while the old rows are kept aside,
// the message names the key, and once the names differ the kept rows come
// in with the key.
TEST_F(Restructure, RowsANewUniqueKeyRefusesStayInTheTemporaryTableAndTheKeyIsNamed)
{
    const struct {
        const char* what;
        bool primary;
        const char* key;
    } cases[] = {{"a new unique index", false, "IX_GOODS_NAME"}, {"a new primary key", true, "PK_GOODS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (Exists("GOODS")) {
            Db.Exec("DROP TABLE GOODS");
            Db.Exec("DROP SEQUENCE GOODS_GEN");
            Release();
        }
        MakeOldTable();
        Db.Exec("UPDATE GOODS SET NAME = 'товар 1' WHERE ID = 2");
        Release();
        TTblInfo keyed;
        keyed.Assign(New);
        if (c.primary) {
            keyed.Fields.FindByName(QStringLiteral("NAME"))->NotNull = true;
            keyed.Indexes.GetItem(0)->KeyFields = QStringLiteral("NAME");
            keyed.Indexes.GetItem(1)->KeyFields = QStringLiteral("ID");
        } else {
            keyed.Indexes.GetItem(1)->Unique = true;
        }
        TXTable table;
        table.SetTblInfo(&keyed);
        TCallRestrCond options = Automatic();
        const std::string message = Raised([&] { CheckTableStructure(table, &options); });
        EXPECT_NE(message.find("Не удалось загрузить данные в таблицу GOODS"), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("Нарушение уникальности ключа ") + c.key), std::string::npos) << message;
        EXPECT_NE(message.find("Данные таблицы сохранены во временной таблице GOODS__"), std::string::npos)
            << message;
        Release();
        EXPECT_EQ(Column("SELECT ID || ':' || NAME FROM GOODS__ ORDER BY ID"),
                  (QStringList{"1:товар 1", "2:товар 1", "3:товар 3"}));

        Db.Exec("UPDATE GOODS__ SET NAME = 'товар 2' WHERE ID = 2");
        Release();
        options.TmpTblExist = 2;
        EXPECT_TRUE(CheckTableStructure(table, &options));
        table.ReleaseServerTable();
        Release();
        EXPECT_EQ(Column("SELECT ID || ':' || NAME FROM GOODS ORDER BY ID"),
                  (QStringList{"1:товар 1", "2:товар 2", "3:товар 3"}));
        EXPECT_FALSE(Exists("GOODS__"));
        EXPECT_EQ(Column("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'GOODS' AND "
                         "RDB$UNIQUE_FLAG = 1 AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$' ORDER BY 1"),
                  c.primary ? QStringList{"PK_GOODS"} : (QStringList{"IX_GOODS_NAME", "PK_GOODS"}));
    }
}
