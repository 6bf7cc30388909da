// The table description over a configuration base: the raw copy of its
// properties, the owner of index names, lookups by alias and place, field
// lists and the small name tables.
#include "TblTestUtil.h"

#include "dataset/XTableError.h"


namespace {

class TblInfoTest : public TblFixture {
protected:
    // Each test starts with an empty base of its own, so a part name written by one test cannot be
    // found by another.
    void SetUp() override { ASSERT_TRUE(base.Create(Path("TBLMAN.DAT"), 512)); }
    void TearDown() override { base.Close(); }
    TConfigBase base;
};

// The raw copy serves to tell whether two descriptions have the same properties. It must therefore
// not depend on the alias, but has to differ as soon as a property does.
TEST_F(TblInfoTest, RawPropertyCopyFollowsTheStoredBytes)
{
    TTblInfo a;
    Describe(a, {"ORDERS", "Заказы", {"ID"}});
    a.WriteParts(base, -1, false);
    TTblInfo b;
    Describe(b, {"ORDERS2", "Заказы", {"ID"}});
    // Set back to the name of the first table, so that the alias is the one difference between the
    // two. The physical name is a property and would change the raw bytes.
    b.TableName = "ORDERS";
    b.WriteParts(base, -1, false);
    TTblInfo c;
    Describe(c, {"ORDERS3", "Заказы клиентов", {"ID"}});
    c.TableName = "ORDERS";
    c.WriteParts(base, -1, false);

    TTblInfo ra, rb, rc, plain;
    // The last argument asks for the raw copy; the fourth read below leaves it off and gets none.
    ASSERT_TRUE(ra.ReadParts(base, -1, "ORDERS", 0, true));
    ASSERT_TRUE(rb.ReadParts(base, -1, "ORDERS2", 0, true));
    ASSERT_TRUE(rc.ReadParts(base, -1, "ORDERS3", 0, true));
    ASSERT_TRUE(plain.ReadParts(base, -1, "ORDERS", 0, false));
    EXPECT_FALSE(ra.RawPart.isEmpty());
    EXPECT_EQ(ra.RawPart, rb.RawPart);  // same properties under another name
    EXPECT_NE(ra.RawPart, rc.RawPart);
    EXPECT_EQ(ra.Fields.GetItem(0)->RawData, rb.Fields.GetItem(0)->RawData);
    EXPECT_TRUE(plain.RawPart.isEmpty());
    EXPECT_FALSE(ra.IsNew());

    // Drops the raw bytes of the table and of its fields together.
    ra.FreeRawParts();
    EXPECT_TRUE(ra.RawPart.isEmpty());
    EXPECT_TRUE(ra.Fields.GetItem(0)->RawData.isEmpty());
}

TEST_F(TblInfoTest, MissingPartOrPropertyLeavesAllButTheAlias)
{
    TTblInfo info;
    Describe(info, {"KEEP", "Оставить", {"A"}});
    // The read fails, but the alias is already the one asked for. A caller cannot take a changed
    // alias as proof that the rest was read.
    EXPECT_FALSE(info.ReadParts(base, -1, "ABSENT", 0, true));
    EXPECT_EQ(info.Alias, "ABSENT");
    EXPECT_EQ(info.Caption, "Оставить");
    EXPECT_EQ(info.Fields.Count(), 1);
    EXPECT_TRUE(info.RawPart.isEmpty());

    // Creates a part with nothing in it. A part that exists without properties is treated like one
    // that is absent, and the old description stays.
    const int part = base.OpenPart(-1, "NOPROP", true);
    base.ClosePart(part);
    EXPECT_FALSE(info.ReadParts(base, -1, "NOPROP", 0, false));
    EXPECT_EQ(info.Caption, "Оставить");
}

TEST_F(TblInfoTest, IndexNamesTakeAndLoseTheDatabaseOwner)
{
    struct TOwners : ITblOwnerNames {
        // Only SALES has an owner; other databases get an empty name.
        QString OwnerName(const QString& db) override { return db == "SALES" ? QString("DBO") : QString(); }
    } owners;
    // The stub is in place for as long as this scope lives, so it has to be set up before the
    // first write.
    TServiceScope<ITblOwnerNames> scope(&owners);
    TTblInfo info;
    Describe(info, {"T", "", {"ID"}});
    info.DbAlias = "SALES";
    // One name carries the owner and the other does not. Writing with translation strips "DBO.",
    // so both are stored bare, and a normal read puts the owner in front of both: "IX_T" comes
    // back as "DBO.IX_T".
    info.Indexes.Add()->IndexName = "DBO.PK_T";
    info.Indexes.Add()->IndexName = "IX_T";
    info.WriteParts(base, -1, true);

    struct Case {
        int options;
        QStringList names;
    };
    const Case cases[] = {
        {0, {"DBO.PK_T", "DBO.IX_T"}},
        {TBL_READ_NO_TRANSLATE, {"PK_T", "IX_T"}},
    };
    for (const Case& c : cases) {
        TTblInfo read;
        ASSERT_TRUE(read.ReadParts(base, -1, "T", c.options, false));
        QStringList names;
        for (const auto& index : read.Indexes)
            names << index->IndexName;
        EXPECT_EQ(names, c.names) << c.options;
    }

    // Without translation the names are stored as they are.
    info.Alias = "T2";
    info.WriteParts(base, -1, false);
    TTblInfo raw;
    ASSERT_TRUE(raw.ReadParts(base, -1, "T2", TBL_READ_NO_TRANSLATE, false));
    EXPECT_EQ(raw.Indexes.GetItem(0)->IndexName, "DBO.PK_T");
}

TEST_F(TblInfoTest, PropertiesOnlyReadKeepsTheItems)
{
    TTblInfo stored;
    Describe(stored, {"T", "Новое", {"A", "B"}});
    stored.WriteParts(base, -1, false);

    TTblInfo info;
    Describe(info, {"T", "Старое", {"X"}});
    // The trigger and the field X are not in the stored table, so finding them afterwards proves
    // that the item lists were left alone while the caption changed.
    info.Triggers.Add()->TriggerName = "TR";
    ASSERT_TRUE(info.ReadParts(base, -1, "T", TBL_READ_PROPERTIES, false));
    EXPECT_EQ(info.Caption, "Новое");
    ASSERT_EQ(info.Fields.Count(), 1);
    EXPECT_EQ(info.Fields.GetItem(0)->Alias, "X");
    EXPECT_EQ(info.Triggers.Count(), 1);
}

TEST(TblInfo, AssignAndClear)
{
    TTblInfo source;
    source.Alias = "SRC";
    source.Caption = "Источник";
    source.ServerType = 4;
    source.HistoryMode = 1;
    // Must not travel with a properties-only copy.
    source.RawPart = "raw";
    source.Fields.Add()->Alias = "F";
    source.SetNew(false);

    TTblInfo props;
    props.Fields.Add()->Alias = "MINE";
    // With true the properties and the new mark are copied, and the target keeps its own fields.
    props.Assign(source, true);
    EXPECT_EQ(props.Alias, "SRC");
    EXPECT_EQ(props.ServerType, 4);
    EXPECT_FALSE(props.IsNew());
    EXPECT_EQ(props.Fields.GetItem(0)->Alias, "MINE");
    EXPECT_TRUE(props.RawPart.isEmpty());

    TTblInfo full;
    full.Assign(source);
    ASSERT_EQ(full.Fields.Count(), 1);
    EXPECT_EQ(full.Fields.GetItem(0)->Alias, "F");

    // Moved away from the defaults first, so that Clear is seen to restore them: 3 goes back to 1,
    // and AutoCreate is switched on again, not off.
    full.IndexCreation = 3;
    full.AutoCreate = false;
    full.Clear();
    EXPECT_TRUE(full.Alias.isEmpty());
    EXPECT_EQ(full.IndexCreation, 1);
    EXPECT_TRUE(full.AutoCreate);
    EXPECT_EQ(full.ServerType, 0);
    EXPECT_EQ(full.HistoryMode, 0);
    EXPECT_EQ(full.Fields.Count(), 0);
    EXPECT_FALSE(full.IsNew());  // kept
}

// The physical name of the second field equals the alias of the first, so "SUMMA" leads to
// different fields depending on which lookup is used.
TEST(TblInfo, LookupsByAliasPlaceAndPhysicalName)
{
    TTblInfo info;
    info.Alias = "ORDERS";
    TTblField* summa = info.Fields.Add();
    summa->Alias = "SUMMA";
    summa->FieldName = "SUM_PHYS";
    summa->Place = "DOC@SUMMA";
    TTblField* name = info.Fields.Add();
    name->Alias = "Имя";
    name->FieldName = "SUMMA";

    EXPECT_EQ(info.FindField("summa"), summa);
    EXPECT_EQ(info.FindFieldC("SuMmA"), summa);
    // Ignoring case has to work for Cyrillic letters too, not just for Latin ones.
    EXPECT_EQ(info.FindField("ИМЯ"), name);
    EXPECT_EQ(info.FindFieldByPlace("doc@summa"), summa);
    EXPECT_EQ(info.FindField("NONE"), nullptr);
    // The physical lookup is exact.
    EXPECT_EQ(info.TTblInfoBase::FindField("summa"), nullptr);
    // TTblInfo has its own FindField that searches by alias, so the physical lookup has to be
    // called through the base class.
    EXPECT_EQ(info.TTblInfoBase::FindField("SUMMA"), name);

    EXPECT_EQ(info.GetFieldName("summa"), "SUM_PHYS");
    try {
        // An unknown alias raises an error naming the table, whereas FindField returns null for
        // it.
        info.GetFieldName("NOPE");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Таблица:  ORDERS\nНет поля с псевдонимом 'NOPE'");
    }
}

TEST(TblInfo, FieldListLines)
{
    struct Case {
        int type;
        int length;
        int decimals;
        QString caption;
        QString line;
    };
    // Length and decimals appear only where they mean something. A number of 15 with 2 decimals
    // gives N15.2, zero decimals are dropped, and without a length the decimals go too. Characters
    // ignore decimals, and the other types here show just their letter.
    const Case cases[] = {
        {0, 15, 2, "Сумма", "F - [N15.2, Сумма]"},
        {0, 10, 0, "", "F - [N10]"},
        {0, 0, 2, "", "F - [N]"},
        {1, 0, 0, "", "F - [C]"},
        {1, 30, 4, "", "F - [C30]"},
        {3, 1, 0, "Признак", "F - [L, Признак]"},
        {2, 8, 0, "", "F - [D]"},
        {4, 5, 0, "", "F - [*]"},
    };
    for (const Case& c : cases) {
        TTblInfo info;
        TTblField* field = info.Fields.Add();
        field->FieldName = "F";
        field->FieldType = static_cast<uint8_t>(c.type);
        field->Length = c.length;
        field->Decimals = c.decimals;
        field->Caption = c.caption;
        TTblField* hidden = info.Fields.Add();
        hidden->FieldName = "H";
        // A field with Show off is left out of both kinds of list, which is why one line is
        // expected and not two.
        hidden->Show = false;

        TFieldLines lines;
        info.FillFieldList(lines, true);
        ASSERT_EQ(lines.Count(), 1);
        EXPECT_EQ(lines.Lines[0], c.line);
        // Objects runs parallel to Lines and leads from a chosen line back to its field.
        EXPECT_EQ(lines.Objects[0], field);
        // Filling again replaces the old lines; otherwise two would be found. With false the line
        // is the bare name.
        info.FillFieldList(lines, false);
        EXPECT_EQ(lines.Lines, QStringList{"F"});
    }
}

TEST(TblInfo, NameTables)
{
    // The position is the server type code. The last entry, at 8, stands for a code outside the
    // table, and -1 gives the same text.
    const QStringList servers = {"BDE-Paradox", "BDE-dBASE", "BDE-FoxPro", "Microsoft SQL",
                                 "InterBase SQL", "SyBase SQL", "BDE SQL", "Oracle SQL", "Неизвестный тип БД"};
    for (int i = 0; i < servers.size(); ++i)
        EXPECT_EQ(GetServerTypeName(i), servers[i]);
    EXPECT_EQ(GetServerTypeName(-1), "Неизвестный тип БД");

    const QStringList letters = {"N", "C", "D", "L", "*"};
    for (int i = 0; i < letters.size(); ++i)
        EXPECT_EQ(FieldTypeLetter(i), letters[i]);

    const QString drivers[] = {"PARADOX", "DBASE", "DBASE", QString(), QString(), QString(), QString(), QString()};
    for (int i = 0; i < 8; ++i) {
        TTblInfo info;
        info.ServerType = static_cast<uint8_t>(i);
        EXPECT_EQ(info.GetDesktopDriverName(), drivers[i]) << i;
        // QString treats null and empty as equal when compared, so the null result for types
        // without a desktop driver needs its own check.
        EXPECT_EQ(info.GetDesktopDriverName().isNull(), i >= 3) << i;
    }
}

TEST(XTableError, HeadingOnce)
{
    struct Case {
        QString table;
        QString text;
        QString message;
    };
    // The heading is left out if the text already begins with one for the same table, ignoring
    // case, so an error passed up through several levels does not collect copies. A heading for
    // another table, "U", stays and "T" is put before it. No table means no heading.
    const Case cases[] = {
        {"", "Ошибка", "Ошибка"},
        {"T", "Ошибка", "Таблица:  T\nОшибка"},
        {"t", "ТАБЛИЦА:  T\nОшибка", "ТАБЛИЦА:  T\nОшибка"},
        {"T", "Таблица:  U\nОшибка", "Таблица:  T\nТаблица:  U\nОшибка"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EXTableError(c.table, c.text).Message(), c.message) << c.text.toStdString();
    // The argument itself contains "%s" and must come out unchanged, so inserted text is not
    // formatted a second time.
    EXPECT_EQ(EXTableError::ResFmtPlain(XTS_BadTableInfo, "T%s").Message(), "Ошибка в описании таблицы 'T%s'");
}

} // namespace
