// The configuration base kept in the database tables: the table of cases
// every store passes, reached through the facade by "~" names, and what
// only this store does with its rows.
#include "CfgTablesFixture.h"
#include "configbase/StoreCases.h"

// Tests of rows go past the store with Stored, because a value read through TConfigBaseDB may come
// from its cache or be converted on the way. Comparing both sides shows which of the two is being
// held to.
class ConfigBaseDBTest : public CfgTablesFixture {
protected:
    // The value and type of a property as stored.
    QString Stored(int collection, int number, const char* column = "\"VALUE\"") const
    {
        // The column name goes in as text, so a caller passes its own quotes where they are
        // needed: VALUE is a reserved word in Firebird, TYPE is not quoted. A null and an empty
        // text both compare equal to QString() here, so use isNull on the scalar where the
        // difference matters.
        return Db.Scalar(QStringLiteral("select %1 from CFG_PROPERTY where COLLECTION_ID = %2 and ID = %3")
                             .arg(QString::fromLatin1(column))
                             .arg(collection)
                             .arg(number))
            .toString();
    }
};

class DBStoreCases : public CfgTablesFixture, public ::testing::WithParamInterface<TStoreCase> {};

TEST_P(DBStoreCases, Case)
{
    // Through the facade, with the store lent as at start-up.
    RegisterConfigBaseDBStores();
    // The cases know only this context. They make stores and names through it, so the same table
    // of cases can run against any store that fills it in.
    TStoreContext ctx;
    // The facade, not TConfigBaseDB: the table store has to be chosen by the name at opening,
    // which is why the registration comes first.
    ctx.NewStore = [] { return std::make_unique<TConfigBase>(); };
    ctx.BaseName = [](const QString& name) { return Name(name.toUpper() + QStringLiteral(".DAT")); };
    // An Exception becomes a failure with its message, and control still reaches the release
    // below, so the registration does not last into the next case.
    try {
        GetParam().Run(ctx);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    ReleaseConfigBaseDBStores();
}

// The generator gives each case its own Name in the test list. GoogleTest takes only unique names
// of letters, digits and underscores there, which binds whoever adds a case.
INSTANTIATE_TEST_SUITE_P(Table, DBStoreCases, ::testing::ValuesIn(StoreCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ConfigBaseDBNames, PiecesAreTakenByTheFirstColonAndBackslash)
{
    // The alias is what stands between "~" and the first colon. With no colon, or with nothing
    // before it, it is TALVEK, and with no colon the configuration keeps its "~". Only the first
    // backslash splits, so "~DB:Cfg\sub\A.DAT" leaves "sub\A.DAT" as the metadata name. With no
    // backslash at all the metadata name is the whole input, "~" and alias included.
    struct {
        const char* Name;
        const char* Alias;
        const char* Configuration;
        const char* Metadata;
    } cases[] = {
        {"~BASE:Основная\\TBLMAN.DAT", "BASE", "Основная", "TBLMAN.DAT"},
        {"~Основная\\TBLMAN.DAT", "TALVEK", "~Основная", "TBLMAN.DAT"},
        {"~:Cfg\\A.DAT", "TALVEK", "Cfg", "A.DAT"},
        {"~DB:Cfg\\sub\\A.DAT", "DB", "Cfg", "sub\\A.DAT"},
        {"~DB:Cfg", "DB", "Cfg", "~DB:Cfg"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        EXPECT_EQ(TConfigBaseDB::ParseAlias(name), QString::fromUtf8(c.Alias)) << c.Name;
        EXPECT_EQ(TConfigBaseDB::ParseConfigurationName(name), QString::fromUtf8(c.Configuration)) << c.Name;
        EXPECT_EQ(TConfigBaseDB::ParseMetadataName(name), QString::fromUtf8(c.Metadata)) << c.Name;
    }
}

TEST_F(ConfigBaseDBTest, CreateAndOpenWriteTheMetadataRows)
{
    TConfigBaseDB base;
    // A created base gets its row at once, with a fixed description, version 2 and the sign CB,
    // and is linked to configuration 1 by name in CFG_CONFIGDATA.
    ASSERT_TRUE(base.Create(Name("A.DAT"), 128));
    EXPECT_EQ(base.ConfigurationId(), 1);
    const QString row = QStringLiteral("ID = %1").arg(base.MetadataId());
    EXPECT_EQ(Db.Scalar("select DESCRIPTION from CFG_METADATA where " + row).toString(),
              QStringLiteral("Создан автоматически"));
    EXPECT_EQ(Db.Scalar("select VERSION from CFG_METADATA where " + row).toInt(), 2);
    EXPECT_EQ(Db.Scalar("select SIGN from CFG_METADATA where " + row).toString(), QStringLiteral("CB"));
    EXPECT_TRUE(Db.Scalar("select PRIORITY from CFG_METADATA where " + row).isNull());
    // The priority column is null in a new row. GetPriority then answers false and must leave the
    // argument alone, which the 5 set beforehand shows.
    uint8_t priority = 5;
    EXPECT_FALSE(base.GetPriority(priority));
    EXPECT_EQ(priority, 5);
    EXPECT_EQ(Count("CFG_CONFIGDATA", "NAME = 'A.DAT' and ID = 1"), 1);

    TConfigBaseDB other;
    // Opening a missing base without the create flag is a plain false, not an exception, and adds
    // no row. With the flag the same call makes the row and stores the given sign in place of CB.
    EXPECT_FALSE(other.Open(Name("B.DAT"), false, QString(), 0));
    EXPECT_EQ(Count("CFG_METADATA"), 1);
    ASSERT_TRUE(other.Open(Name("B.DAT"), true, QStringLiteral("TB"), 0));
    EXPECT_EQ(Db.Scalar(QStringLiteral("select SIGN from CFG_METADATA where ID = %1").arg(other.MetadataId())).toString(),
              QStringLiteral("TB"));
    // The object moves from B.DAT to A.DAT with no Close between, so opening must replace the
    // earlier state. Close then resets both the read-only flag and the number, 0 meaning that no
    // base is open.
    ASSERT_TRUE(other.OpenReadOnly(true, Name("A.DAT"), false, QString(), 0));
    EXPECT_EQ(other.MetadataId(), base.MetadataId());
    EXPECT_TRUE(other.IsReadOnly());
    other.Close();
    EXPECT_FALSE(other.IsReadOnly());
    EXPECT_EQ(other.MetadataId(), 0);
}

TEST_F(ConfigBaseDBTest, MissingNamesGiveTheirMessages)
{
    TConfigBaseDB base;
    // A missing configuration throws with either value of the flag: creating makes a base inside a
    // configuration, never the configuration itself. The count at the end confirms that no
    // metadata row was left by the attempts.
    for (bool create : {false, true}) {
        try {
            base.Open(Name("A.DAT", QStringLiteral("Нет такой")), create, QString(), 0);
            ADD_FAILURE() << "no exception";
        } catch (const EConfigBaseDB& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Конфигурация с именем 'Нет такой' не найдена"));
        }
    }
    try {
        // Unlike Open, which answers false for an unknown base, FindMetadataId throws its own
        // exception type, so callers have to be ready for both.
        base.FindMetadataId(1, QStringLiteral("X.DAT"));
        ADD_FAILURE() << "no exception";
    } catch (const EMetadataNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Метаданные с именем 'X.DAT' не найдены"));
    }
    EXPECT_EQ(base.GetHandleInfo(0), nullptr);
    EXPECT_EQ(Count("CFG_METADATA"), 0);
}

TEST_F(ConfigBaseDBTest, TextsUpTo255StayInValueLongerOnesGoToTheBlobTable)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("T.DAT"), 0));
    const int c = base.OpenCollection(-1, "C", true);
    // The limit counts characters, not bytes: 255 Cyrillic letters would take 510 bytes in UTF-8
    // and still stay in VALUE. One more letter changes the stored type from 4 to 100, empties
    // VALUE and adds a blob row.
    const QString s255(255, u'я'), s256(256, u'я');
    base.WriteString(c, 1, s255);
    EXPECT_EQ(Stored(c, 1, "TYPE"), "4");
    EXPECT_EQ(Stored(c, 1), s255);
    base.WriteString(c, 2, s256);
    EXPECT_EQ(Stored(c, 2, "TYPE"), "100");
    EXPECT_EQ(Stored(c, 2), QString());
    EXPECT_EQ(Count("CFG_BLB_PROPERTY", QStringLiteral("COLLECTION_ID = %1 and ID = 2").arg(c)), 1);
    QString text;
    EXPECT_TRUE(base.ReadString(c, 2, text));
    EXPECT_EQ(text, s256);
    // Walking the properties must hide the stored type 100: the caller sees cptStr for a long text
    // too. The size is reported as 0, so the record cannot be used to size a buffer for it.
    TCfgPropertyRec rec;
    ASSERT_TRUE(base.FirstProperty(c, rec));
    ASSERT_TRUE(base.NextProperty(c, rec));
    EXPECT_EQ(rec.Number, 2);
    EXPECT_EQ(rec.Type, cptStr);
    EXPECT_EQ(rec.Size, 0);
    // Short again: the blob row goes and the type is a text again.
    base.WriteString(c, 2, QStringLiteral("коротко"));
    EXPECT_EQ(Stored(c, 2, "TYPE"), "4");
    EXPECT_EQ(Count("CFG_BLB_PROPERTY"), 0);
    // Blank texts go as literals and read back unchanged.
    base.WriteString(c, 3, QStringLiteral("   "));
    EXPECT_TRUE(base.ReadString(c, 3, text));
    EXPECT_EQ(text, QStringLiteral("   "));
    base.Close();
}

// Long texts go to the blob table in code page 1251: a character it lacks
// as its nearest one, as every file writer takes it; one with no nearest
// character is refused, naming the text and the property, with the rows as
// they were.
TEST_F(ConfigBaseDBTest, LongTextsTakeTheNearestCharacterOrAreRefused)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("L.DAT"), 0));
    // Part and collection both get names because the refusal message below quotes them.
    const int p = base.OpenPart(-1, "P", true);
    const int c = base.OpenCollection(p, "C", true);
    // Three kinds of replacement in one text: é becomes e, the arrow becomes ">" and the
    // full-width letters become plain AB. The 300 letters in front push it over 255 and so into
    // the blob table.
    const QString fitted = QString(300, u'я') + QStringLiteral(" Café → ＡＢ");
    base.WriteString(c, 1, fitted);
    EXPECT_EQ(Stored(c, 1, "TYPE"), "100");
    QString text;
    ASSERT_TRUE(base.ReadString(c, 1, text));
    EXPECT_EQ(text, QString(300, u'я') + QStringLiteral(" Cafe > AB"));
    // The raw bytes show what was really kept, one byte a character: 300 letters and the 10
    // characters of " Cafe > AB" make 310. 0xFF is the letter я in code page 1251.
    QByteArray blob(base.GetBinarySize(c, 1), '\0');
    ASSERT_TRUE(base.ReadBinary(c, 1, blob.data(), int(blob.size())));
    EXPECT_EQ(blob, QByteArray(300, '\xFF') + " Cafe > AB");

    const QString kept = QString(256, u'ж');
    base.WriteString(c, 2, kept);
    // The second text has 250 letters and 8 more UTF-16 units, the emoji taking two, so its 258
    // are over the limit. It holds two characters the code page lacks, and the message must name
    // the first, ß.
    const struct {
        int Number;
        QString Text;
        const char* Missing;
    } cases[] = {
        {2, QString(256, u'я') + QStringLiteral("中"), "中"},        // over a long text
        {3, QString(250, u'я') + QStringLiteral("ß 😀 ..."), "ß"},   // a new property
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Number);
        try {
            base.WriteString(c, t.Number, t.Text);
            ADD_FAILURE() << "no exception";
        } catch (const EConfigBaseDB& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Коллекция 'C' раздела 'P', свойство %1: '%2' содержит знак '%3', "
                                                  "которого нет в кодировке CP1251")
                                       .arg(t.Number)
                                       .arg(t.Text, QString::fromUtf8(t.Missing)));
        }
    }
    // The refusal came before anything was changed: property 2 still reads as its old long text,
    // property 3 has no row, and the two blob rows are those of properties 1 and 2.
    ASSERT_TRUE(base.ReadString(c, 2, text));
    EXPECT_EQ(text, kept);
    EXPECT_EQ(Count("CFG_PROPERTY", QStringLiteral("COLLECTION_ID = %1").arg(c)), 2);
    EXPECT_EQ(Count("CFG_BLB_PROPERTY"), 2);
    base.Close();
}

TEST_F(ConfigBaseDBTest, StoredTextsOfNumbers)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("N.DAT"), 0));
    const int c = base.OpenCollection(-1, "C", true);
    // A short is stored as its unsigned 16 bits, so -1 becomes 65535. The sign returns only when
    // it is read as a short; read as a long, the same row gives 65535.
    base.WriteShort(c, 1, -1);
    EXPECT_EQ(Stored(c, 1), "65535");
    int16_t s = 0;
    int32_t l = 0;
    EXPECT_TRUE(base.ReadShort(c, 1, s));
    EXPECT_EQ(s, -1);
    EXPECT_TRUE(base.ReadLong(c, 1, l));
    EXPECT_EQ(l, 65535);
    // Doubles are written with "." whatever the workstation uses, and a
    // comma written elsewhere reads as well.
    base.WriteFloat(c, 2, 2.5);
    EXPECT_EQ(Stored(c, 2), "2.5");
    // The row is changed behind the store. Closing the collection makes the next read fetch it
    // again, and the number c stays usable for reads after that.
    Db.Exec(QStringLiteral("update CFG_PROPERTY set \"VALUE\" = '3,25' where COLLECTION_ID = %1 and ID = 2").arg(c));
    base.CloseCollection(c);
    double d = 0;
    EXPECT_TRUE(base.ReadFloat(c, 2, d));
    EXPECT_EQ(d, 3.25);
    // An integer over a double keeps the double's type.
    base.WriteInt(c, 2, 7);
    EXPECT_EQ(Stored(c, 2, "TYPE"), "3");
    EXPECT_TRUE(base.ReadFloat(c, 2, d));
    EXPECT_EQ(d, 7.0);
    base.WriteBool(c, 3, true);
    base.WriteByte(c, 4, 255);
    EXPECT_EQ(Stored(c, 3) + "/" + Stored(c, 3, "TYPE"), "1/7");
    EXPECT_EQ(Stored(c, 4) + "/" + Stored(c, 4, "TYPE"), "255/6");
    // Binary over a text: the type stays a text with an empty value.
    base.WriteString(c, 5, "abc");
    base.WriteBinary(c, 5, "\x01\x02", 2);
    QString text = "x";
    EXPECT_TRUE(base.ReadString(c, 5, text));
    EXPECT_EQ(text, QString());
    EXPECT_EQ(base.GetBinarySize(c, 5), 2);
    EXPECT_EQ(base.GetBinarySize(c, 9), 0);
    // A property first written as binary has no text type to keep, and reading it as a string
    // throws instead of answering false.
    base.WriteBinary(c, 6, "\x01", 1);
    EXPECT_THROW(base.ReadString(c, 6, text), EConfigBaseDB);
    base.Close();
}

TEST_F(ConfigBaseDBTest, AscendingReadsCostOneQueryAndWritesAreSeen)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("R.DAT"), 0));
    const int c = base.OpenCollection(-1, "C", true);
    for (int n = 1; n <= 3; ++n)
        base.WriteInt(c, n, n * 10);
    // Closing drops what the writes may have left in the cache, so the counter taken next starts
    // from a cold collection.
    base.CloseCollection(c);
    const int before = base.CacheQueries();
    int32_t v = 0;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(base.ReadInt(c, n, v));
        EXPECT_EQ(v, n * 10);
    }
    // One query for three reads: the first one must bring in the following properties as well. A
    // change that fetches row by row would show here as before + 3.
    EXPECT_EQ(base.CacheQueries(), before + 1);
    // A write drops what the cache holds of its collection.
    base.WriteInt(c, 2, 99);
    EXPECT_TRUE(base.ReadInt(c, 2, v));
    EXPECT_EQ(v, 99);
    // Property 4 did not exist when the last read filled the cache, so a remembered end of the
    // collection would make it look missing.
    base.WriteInt(c, 4, 40);
    EXPECT_TRUE(base.ReadInt(c, 4, v));
    EXPECT_EQ(v, 40);
    base.Close();
}

TEST_F(ConfigBaseDBTest, TheCacheKnowsItsAlias)
{
    // A second database with a collection of the same number.
    TFbTestDatabase other(QStringLiteral("ДРУГАЯ"));
    // The same tables by hand, with the same collection number c but the value 2 where the first
    // database has 1. PART_ID 0 is the root, which OpenCollection reaches with -1.
    for (const char* sql : kCfgTables)
        other.Exec(QString::fromUtf8(sql));
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("A.DAT"), 0));
    const int c = base.OpenCollection(-1, "C", true);
    base.WriteInt(c, 1, 1);
    other.Exec("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Основная')");
    other.Exec("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (1, 'x', 2, 'CB')");
    other.Exec("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (1, 1, 'A.DAT')");
    other.Exec(QStringLiteral("INSERT INTO CFG_COLLECTION (ID, PART_ID, NAME, METADATA_ID) VALUES (%1, 0, 'C', 1)").arg(c));
    other.Exec(QStringLiteral("INSERT INTO CFG_PROPERTY (ID, COLLECTION_ID, TYPE, \"VALUE\") VALUES (1, %1, 2, '2')").arg(c));
    int32_t v = 0;
    // This read puts the 1 into the cache under c. The base is then opened in the other database
    // without a Close, and a cache keyed by collection number alone would answer 1 again.
    EXPECT_TRUE(base.ReadInt(c, 1, v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(base.Open(QStringLiteral("~ДРУГАЯ:Основная\\A.DAT"), false, QString(), 0));
    EXPECT_EQ(base.OpenCollection(-1, "C", false), c);
    EXPECT_TRUE(base.ReadInt(c, 1, v));
    EXPECT_EQ(v, 2);
    base.Close();
}

TEST_F(ConfigBaseDBTest, SearchesEndAndAForgottenCursorIsRefused)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("S.DAT"), 0));
    const int p = base.OpenPart(-1, "P", true);
    base.OpenCollection(p, "C1", true);
    base.OpenCollection(p, "C2", true);
    base.OpenPart(p, "Sub", true);
    QString name;
    TCfgSearchRec rec;
    QStringList seen;
    // Each name is joined to its kind: "C11" is the collection C1 with kind 1, "Sub0" the part Sub
    // with kind 0. Collections come before parts in the walk.
    for (bool f = base.FindFirst(p, name, rec); f; f = base.FindNext(p, name, rec))
        seen << QStringLiteral("%1%2").arg(name).arg(rec.Kind);
    EXPECT_EQ(seen, QStringList({"C11", "C21", "Sub0"}));
    // Deleting what is not there is no failure here.
    EXPECT_TRUE(base.DeletePart(p, "Нет"));
    EXPECT_TRUE(base.DeleteCollection(p, "Нет"));
    // A search run to its end frees itself: the cursor is set to -1 and no search stays open, so
    // no closing call is needed.
    EXPECT_EQ(rec.Cursor, -1);
    EXPECT_EQ(base.OpenSearches(), 0);
    // A cursor number the store no longer holds is an error, not the end of a search; answering
    // false would hide a caller that mixes up its records.
    rec.Cursor = 1;
    try {
        base.FindNext(p, name, rec);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Кеш не содержит требуемых данных"));
    }
    base.Close();
}

TEST_F(ConfigBaseDBTest, CreateOverASharedBaseTakesItOutOfThisConfigurationOnly)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("T.DAT"), 0));
    const int shared = base.MetadataId();
    const int c = base.OpenCollection(-1, "C", true);
    base.WriteString(c, 1, QString(300, u'a'));
    // The second configuration is linked to the same metadata row, so the base now has two
    // holders.
    Db.Exec(QStringLiteral("INSERT INTO CFG_CONFIGDATA (ID, METADATA_ID, NAME) VALUES (2, %1, 'T.DAT')").arg(shared));
    // Made anew in the first configuration: the second keeps the old base.
    ASSERT_TRUE(base.Create(Name("T.DAT"), 0));
    // Create gives the first configuration a new number and removes only its link. The long text
    // of the old base must survive, since the second configuration still reads it.
    EXPECT_NE(base.MetadataId(), shared);
    EXPECT_EQ(Count("CFG_CONFIGDATA", QStringLiteral("METADATA_ID = %1").arg(shared)), 1);
    EXPECT_EQ(Count("CFG_PROPERTY"), 1);
    TConfigBaseDB second;
    ASSERT_TRUE(second.Open(Name("T.DAT", QStringLiteral("Вторая")), false, QString(), 0));
    EXPECT_EQ(second.MetadataId(), shared);
    // The last configuration that held it: every row of it goes.
    ASSERT_TRUE(second.Create(Name("T.DAT", QStringLiteral("Вторая")), 0));
    EXPECT_EQ(Count("CFG_METADATA", QStringLiteral("ID = %1").arg(shared)), 0);
    EXPECT_EQ(Count("CFG_COLLECTION", QStringLiteral("METADATA_ID = %1").arg(shared)), 0);
    EXPECT_EQ(Count("CFG_PROPERTY"), 0);
    EXPECT_EQ(Count("CFG_BLB_PROPERTY"), 0);
    // One link for each configuration, each now to its own empty base.
    EXPECT_EQ(Count("CFG_CONFIGDATA"), 2);
}

TEST_F(ConfigBaseDBTest, AFailedWriteLeavesTheBaseAsItWas)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("F.DAT"), 0));
    const int c = base.OpenCollection(-1, "C", true);
    base.WriteString(c, 1, QStringLiteral("было"));
    // The constraint refuses type 100, so the 400-character write fails at its property row. An
    // empty blob table and the old text afterwards show that both tables change together or not at
    // all.
    Db.Exec("ALTER TABLE CFG_PROPERTY ADD CONSTRAINT CHK_SHORT CHECK (TYPE <> 100)");
    EXPECT_THROW(base.WriteString(c, 1, QString(400, u'x')), EDatabaseError);
    EXPECT_EQ(Count("CFG_BLB_PROPERTY"), 0);
    QString text;
    EXPECT_TRUE(base.ReadString(c, 1, text));
    EXPECT_EQ(text, QStringLiteral("было"));
    base.Close();
}

TEST_F(ConfigBaseDBTest, BlobTableIsDescribedForTheAliasOwnServer)
{
    TConfigBaseDB base;
    ASSERT_TRUE(base.Create(Name("B.DAT"), 0));
    // The description is checked against the server of the alias, since column types differ
    // between servers. The index count is asserted before item 0 is taken from it.
    const TTblInfoBase& blob = base.BlobTable();
    EXPECT_EQ(DbmsNameOfServerType(blob.ServerType), GetAliasDbmsName(QStringLiteral("TALVEK")));
    EXPECT_EQ(blob.TableName, QStringLiteral("CFG_BLB_PROPERTY"));
    EXPECT_EQ(blob.Fields.Count(), 3);
    ASSERT_EQ(blob.Indexes.Count(), 1);
    EXPECT_EQ(blob.Indexes.GetItem(0)->KeyFields, QStringLiteral("ID;COLLECTION_ID"));
}

TEST_F(ConfigBaseDBTest, CopyFromClosesTheSourceAlsoWhenItFails)
{
    TConfigBaseDB source;
    ASSERT_TRUE(source.Create(Name("S.DAT"), 0));
    FillStore(source);
    TConfigBaseDB dest;
    ASSERT_TRUE(dest.Create(Name("D.DAT"), 0));
    dest.CopyFrom(source);
    // The source is closed by a successful copy, so it has to be opened again before the two can
    // be compared.
    EXPECT_EQ(source.MetadataId(), 0);
    ASSERT_TRUE(source.Open(Name("S.DAT"), false, QString(), 0));
    EXPECT_EQ(StoreValues(dest), StoreValues(source));
    // A source that fails half way: the copy is undone.
    const QStringList before = StoreValues(dest);
    // Rows of type 5 are now refused, so the second copy breaks off on the way. The destination
    // was already filled, and it must come back to those values, while the source is closed just
    // as after a success.
    Db.Exec("ALTER TABLE CFG_PROPERTY ADD CONSTRAINT CHK_NO_BLOB CHECK (TYPE <> 5)");
    EXPECT_THROW(dest.CopyFrom(source), EDatabaseError);
    EXPECT_EQ(source.MetadataId(), 0);
    EXPECT_EQ(StoreValues(dest), before);
}

TEST_F(ConfigBaseDBTest, TheFacadeOpensRedirectedNamesInTheTables)
{
    RegisterConfigBaseDBStores();
    ClearDatFilePaths();
    // The plain file name is mapped to a "~" name, so callers that know only QUERIES.DAT reach the
    // tables without a change.
    RegisterDatFilePath(QStringLiteral("QUERIES.DAT"), Name("QUERIES.DAT"));
    {
        // The inner block destroys the facade, and the store it holds, before the stores are
        // released below.
        TConfigBase base;
        ASSERT_TRUE(base.Open(QStringLiteral("QUERIES.DAT"), true, QStringLiteral("QR"), 0));
        EXPECT_TRUE(dynamic_cast<TConfigBaseDB*>(base.GetStore()));
        const int c = base.OpenCollection(-1, "C", true);
        base.WriteInt(c, 1, 42);
        base.Close();
    }
    EXPECT_EQ(Count("CFG_CONFIGDATA", "NAME = 'QUERIES.DAT'"), 1);
    EXPECT_EQ(Db.Scalar("select SIGN from CFG_METADATA").toString(), QStringLiteral("QR"));
    ClearDatFilePaths();
    ReleaseConfigBaseDBStores();
}
