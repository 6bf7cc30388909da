// Reading a table's columns back from the Firebird catalogue, comparing them
// with the description, and keeping a generator ahead of the stored keys.
#include "../database/OrdersFixture.h"
#include "../database/TestXTable.h"
#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/WindowTestUtils.h"
#include "database/CallRestrCond.h"
#include "database/InterbaseStoredObject.h"
#include "database/KQuery.h"
#include "platform/FbTestDatabase.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Its structure query reads the rows of a table instead of the catalogue,
// so that any column the catalogue could report can be set up.
class TCatalogueObject : public TInterbaseStoredObject {
public:
    using TInterbaseStoredObject::TInterbaseStoredObject;
    // Template 39 is answered here and the other ids fall through to the base class, so the object
    // still creates and queries on the real database. ORDER BY POS makes the fields come out in
    // the order in which the rows were inserted.
    QString GetSqlTemplate(int templateId) const override
    {
        if (templateId == 39)
            return QStringLiteral("SELECT FIELDNAME, DATATYPE, SUBTYPE, LEN, DECI, NOTNULL, DEFAULTVAL "
                                  "FROM CATALOGUE ORDER BY POS");
        return TInterbaseStoredObject::GetSqlTemplate(templateId);
    }
};

class ServerStructure : public TOrdersOnFirebird {
protected:
    TCommonWindowsScope windows;  // the protocol of unconverted fields is a window
    // Takes the values after POS as ready SQL text, string quotes included, and numbers the rows
    // from 1. It creates the table too, so a second call in one test would fail; a test that needs
    // new rows deletes and inserts them itself.
    void Catalogue(std::initializer_list<const char*> rows)
    {
        db->Exec("CREATE TABLE CATALOGUE (POS INTEGER, FIELDNAME VARCHAR(31), DATATYPE VARCHAR(31), "
                 "SUBTYPE VARCHAR(5), LEN INTEGER, DECI INTEGER, NOTNULL INTEGER, DEFAULTVAL VARCHAR(40))");
        int pos = 0;
        for (const char* row : rows)
            db->Exec(QStringLiteral("INSERT INTO CATALOGUE VALUES (%1, %2)").arg(++pos).arg(QString::fromUtf8(row)));
    }
    // The lines of the unconverted-columns window, closed at once.
    static void ExpectProtocol(QStringList* lines)
    {
        // The handler has to be set before the call that opens the window, because that call does
        // not return while the window is up. The list is filled through the pointer at that moment
        // and must still be alive then.
        OnModal<TCashBookProtocolDlg>([lines](TCashBookProtocolDlg* d) {
            *lines = d->Protocol->toPlainText().split(u'\n', Qt::SkipEmptyParts);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Не определён для конвертации тип следующих полей"));
            EXPECT_TRUE(d->CancelBtn->isHidden());
            d->PrintBtn->click();
        });
    }
};

}  // namespace

TEST_F(ServerStructure, CreatedTableReadsBackAsItsDescription)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    // The stale entry shows that the comparison empties the list it is given instead of adding to
    // it.
    QStringList differences{QStringLiteral("old")};
    EXPECT_FALSE(ib->CompareStructure(&differences, TCallRestrCond(), true));
    EXPECT_EQ(differences, QStringList());

    TTblInfoBase read;
    // A field left from earlier use: the count of six below holds only if reading replaces the
    // fields.
    AddField(read, {"LEFTOVER", 1, 0, 5});
    // An empty name stands for the object's own table. The last argument asks for detection of the
    // auto-increment key: with it ID reads as subtype 15, without it as 11.
    ib->ReadTableInfo(read, QString(), true);
    EXPECT_EQ(read.TableName, QStringLiteral("ORDERS"));
    EXPECT_EQ(read.Alias, QStringLiteral("ORDERS"));
    EXPECT_EQ(read.ServerType, skInterbase);
    EXPECT_EQ(read.DbAlias, db->Alias);
    struct TExpected {
        const char* Name;
        int Type, SubType, Length, Decimals;
        bool NotNull;
        const char* Default;
    };
    // Defaults are expected as plain values, without SQL quotes and with the apostrophe single. A
    // null pointer stands for a column without a default, which HasDefault must tell apart from an
    // empty one.
    const TExpected expected[] = {
        {"ID", 0, 15, 0, 0, true, nullptr},         {"NAME", 1, 33, 20, 0, true, "O'Brien"},
        {"SUM", 0, 0, 8, 2, false, "5"},           {"QTY", 0, 11, 0, 0, false, "7"},
        {"D", 2, 65, 0, 0, false, nullptr},         {"NOTE", 4, 133, 0, 0, false, nullptr},
    };
    // A fatal check, since the loop below indexes six fields.
    ASSERT_EQ(read.Fields.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TExpected& e = expected[i];
        const TTblField* f = read.Fields.GetItem(i);
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(f->FieldName, QString::fromUtf8(e.Name));
        EXPECT_EQ(f->Alias, QString::fromUtf8(e.Name));
        EXPECT_EQ(f->FieldType, e.Type);
        EXPECT_EQ(f->SubType, e.SubType);
        EXPECT_EQ(f->Length, e.Length);
        EXPECT_EQ(f->Decimals, e.Decimals);
        EXPECT_EQ(f->NotNull, e.NotNull);
        EXPECT_EQ(f->HasDefault, e.Default != nullptr);
        if (e.Default)
            EXPECT_EQ(f->DefaultValue, QString::fromUtf8(e.Default));
    }
    // Without detection the key column is a plain integer.
    ib->ReadTableInfo(read, QStringLiteral("OTHER_NAME"), false);
    // The name passed in only labels the description. No table OTHER_NAME exists, yet the columns
    // of ORDERS are read again.
    EXPECT_EQ(read.TableName, QStringLiteral("OTHER_NAME"));
    EXPECT_EQ(read.Fields.GetItem(0)->SubType, 11);
}

TEST_F(ServerStructure, DifferencesCountAsTheOptionsSay)
{
    // A plain integer key: the table has no auto-increment trigger.
    info->Fields.GetItem(0)->SubType = 11;
    // Set against the description, NAME is 30 long instead of 20, QTY is text instead of integer,
    // D and NOTE are missing and EXTRA is one too many. ID and SUM match.
    db->Exec("CREATE TABLE ORDERS (ID INTEGER NOT NULL, NAME VARCHAR(30) NOT NULL, \"SUM\" NUMERIC(10,2), "
             "QTY VARCHAR(5), EXTRA INTEGER, CONSTRAINT PK_ORDERS PRIMARY KEY (ID))");
    TCallRestrCond options;
    options.TypeFld = true;
    // The switches decide which differences make the answer true. A size difference with LenFld
    // off is still written to the list.
    options.LenFld = false;
    QStringList list;
    EXPECT_TRUE(ib->CompareStructure(&list, options, true));
    // The lines follow the order of the description's fields. EXTRA is not mentioned as long as
    // MoreFld is off.
    EXPECT_EQ(list, QStringList({"Размер поля 'NAME' не соответствует описанию",
                                 "Тип поля 'QTY' не соответствует описанию", "В таблице нет поля 'D'",
                                 "В таблице нет поля 'NOTE'"}));

    // Only the size differs: listed, but no reason to restructure.
    db->Exec("ALTER TABLE ORDERS DROP QTY");
    // The new columns land behind EXTRA, so their order differs from the description. No
    // difference comes of it: columns are matched by name, not by position.
    db->Exec("ALTER TABLE ORDERS ADD QTY INTEGER, ADD D TIMESTAMP, ADD NOTE BLOB SUB_TYPE TEXT");
    EXPECT_FALSE(ib->CompareStructure(&list, options, true));
    EXPECT_EQ(list, QStringList({"Размер поля 'NAME' не соответствует описанию"}));
    options.LenFld = true;
    // The list may be null when just the answer is wanted. The size of NAME alone now makes it
    // true.
    EXPECT_TRUE(ib->CompareStructure(nullptr, options, true));

    // Columns beyond the description count only when asked for.
    options.LenFld = false;
    options.MoreFld = true;
    EXPECT_TRUE(ib->CompareStructure(&list, options, true));
    // Columns unknown to the description are listed after the differences of the described fields.
    EXPECT_EQ(list.last(), QStringLiteral("В описании таблицы нет поля 'EXTRA'"));
    // MoreFld is still on, but an extra column counts only together with DelFld. With LenFld off
    // too, nothing is left to make the answer true.
    options.DelFld = false;
    EXPECT_FALSE(ib->CompareStructure(&list, options, true));

    // A table that is not there: no difference at all.
    ib->WorkTableName = QStringLiteral("NOPE");
    // WorkTableName points the object at another table while the description stays. The list still
    // held the lines of the previous comparison, so it is emptied for a missing table as well.
    EXPECT_FALSE(ib->CompareStructure(&list, TCallRestrCond(), true));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(ServerStructure, NotNullKeyColumnNullableInTheDescriptionIsNoDifference)
{
    // The object works on this description by pointer and sees the later change to its indexes, so
    // the description is declared first and outlives it.
    TTblInfoBase keyed;
    keyed.TableName = keyed.Alias = QStringLiteral("KEYED");
    keyed.DbAlias = db->Alias;
    keyed.ServerType = skInterbase;
    // Nothing here marks CODE as not null, but the primary key below makes Firebird create the
    // column NOT NULL.
    AddField(keyed, {"CODE", 1, 33, 10});
    AddField(keyed, {"NAME", 1, 33, 20});
    AddIndex(keyed, "PK_KEYED", "CODE", true, true);
    TInterbaseStoredObject object(&keyed, false);
    // Initial modes apply to each later operation of this object: errors are raised instead of
    // shown in a window, and no progress box comes up.
    object.SetInitModes(0x422);
    ASSERT_TRUE(object.CreateTable(true, true, false, 1));
    QStringList list;
    EXPECT_FALSE(object.CompareStructure(&list, TCallRestrCond(), true));
    EXPECT_TRUE(list.isEmpty());
    // Off the key, the same difference counts.
    keyed.Indexes.Clear();
    // The table is unchanged. Without the index entry the description no longer says that CODE is
    // a key, so its NOT NULL counts.
    EXPECT_TRUE(object.CompareStructure(&list, TCallRestrCond(), true));
    EXPECT_EQ(list, QStringList({"Допустимость пустого значения поля 'CODE' не соответствует описанию"}));
}

TEST_F(ServerStructure, CatalogueColumnsFindTheirConversionRows)
{
    // CODE comes twice on purpose. The first row, TEXT of length 12, is kept; the second is passed
    // over and does not appear among the unconverted columns either.
    Catalogue({
        "'PRICE', 'DOUBLE', NULL, 8, 2, NULL, NULL",
        "'RATE', 'DOUBLE', '0', 8, 0, 1, NULL",
        "'MEMO', 'BLOB', '1', 8, 0, NULL, NULL",
        "'PICT', 'BLOB', '0', 8, 0, NULL, NULL",
        "'CODE', 'TEXT', NULL, 12, 0, 1, 'X'",
        "'LONGTEXT', 'VARYING', '0', 300, 0, NULL, NULL",
        "'CODE', 'LONG', NULL, 4, 0, NULL, NULL",
    });
    TCatalogueObject object(info.get(), false);
    object.SetInitModes(0x422);
    TTblInfoBase read;
    QStringList unconverted;
    // Has to come before ReadTableInfo, which would otherwise wait at the open window.
    ExpectProtocol(&unconverted);
    object.ReadTableInfo(read, QString(), false);
    EXPECT_EQ(unconverted, QStringList({"LONGTEXT VARYING"}));
    struct TExpected {
        const char* Name;
        int Type, SubType, Length, Decimals;
    };
    // The catalogue's LEN is kept only where the field type uses a length: CODE keeps 12, while
    // the 8 of RATE, MEMO and PICT becomes 0.
    const TExpected expected[] = {
        {"PRICE", 0, 0, 8, 2}, {"RATE", 0, 10, 0, 0}, {"MEMO", 4, 133, 0, 0},
        {"PICT", 4, 131, 0, 0}, {"CODE", 1, 34, 12, 0},
    };
    ASSERT_EQ(read.Fields.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TExpected& e = expected[i];
        const TTblField* f = read.Fields.GetItem(i);
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(f->FieldName, QString::fromUtf8(e.Name));
        EXPECT_EQ(f->FieldType, e.Type);
        EXPECT_EQ(f->SubType, e.SubType);
        EXPECT_EQ(f->Length, e.Length);
        EXPECT_EQ(f->Decimals, e.Decimals);
    }
    EXPECT_TRUE(read.Fields.GetItem(1)->NotNull);
    EXPECT_EQ(read.Fields.GetItem(4)->DefaultValue, QStringLiteral("X"));

    // Two unknown types: both listed, each as name and type key.
    db->Exec("DELETE FROM CATALOGUE");
    // Inserted directly, because the helper would try to create the table again.
    db->Exec("INSERT INTO CATALOGUE VALUES (1, 'A', 'QUAD', NULL, 8, 0, NULL, NULL)");
    db->Exec("INSERT INTO CATALOGUE VALUES (2, 'B', 'ARRAY', '3', 8, 0, NULL, NULL)");
    ExpectProtocol(&unconverted);
    object.ReadTableInfo(read, QString(), false);
    // The type key is the data type with the subtype appended, as in ARRAY_3. A null subtype adds
    // nothing, and neither did the '0' of LONGTEXT above.
    EXPECT_EQ(unconverted, QStringList({"A QUAD", "B ARRAY_3"}));
    // The five fields of the previous reading are gone even though no column could be converted.
    EXPECT_EQ(read.Fields.Count(), 0);
}

TEST_F(ServerStructure, SyncGeneratorKeepsAheadOfTheStoredKeys)
{
    ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
    // With auto-increment off the row is stored under the given ID 15 and nothing is drawn from
    // the generator, which stays at 0 behind the stored maximum.
    ASSERT_TRUE(ib->DisableAutoInc());
    db->Exec("INSERT INTO ORDERS (ID, NAME) VALUES (15, 'a')");
    ASSERT_TRUE(ib->EnableAutoInc());
    qint64 maximum = 0;
    ASSERT_TRUE(ib->GetMaxAutoInc(maximum, "ID"));
    EXPECT_EQ(maximum, 15);

    // Already ahead: nothing changes.
    ib->SyncGenerator(20, QString());
    // Starts at -1 so that the 0 expected below can only come from the call.
    qint64 current = -1;
    ASSERT_TRUE(ib->GetCurrentAutoInc(current, false));
    // The value passed in, 20, is what is compared with the maximum 15. The generator's own
    // position, still 0, plays no part and is left alone.
    EXPECT_EQ(current, 0);

    // Behind: the next key is the one after the maximum.
    ib->SyncGenerator(10, QString());
    // 10 is below 15, so the generator was moved to the maximum. The trigger then draws 16 for
    // this row, which brings no ID.
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('b')");
    EXPECT_EQ(db->Scalar("SELECT ID FROM ORDERS WHERE NAME = 'b'").toInt(), 16);
}

TEST(CallRestrCond, FormModeByTheDifferenceSwitches)
{
    TCallRestrCond all;
    // A fresh set has the six difference switches on, which gives 0. A single one off is enough
    // for 2, and 1 needs all six off.
    EXPECT_EQ(TCallRestrCond::GetFormMode(all), 0);
    TCallRestrCond some;
    some.LenFld = false;
    EXPECT_EQ(TCallRestrCond::GetFormMode(some), 2);
    TCallRestrCond none;
    none.NoFld = none.DelFld = none.TypeFld = none.LenFld = none.DecFld = none.NotNull = false;
    // The other switches do not count.
    none.Message = true;
    EXPECT_EQ(TCallRestrCond::GetFormMode(none), 1);
}
