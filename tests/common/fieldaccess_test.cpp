/*
 * Checks reading and writing data set fields, query parameters and variants against a real
 * Firebird table, along with the action context records and the value prompt. The fixture opens
 * one query over three rows: a filled one, one with nulls apart from its key, and one with a blank
 * name and a zero. TTestAccess stands in for the table description: through g_table it tells the
 * code under test which columns are not-null or unknown, so a test steers a write by filling the
 * sets of TXTable beforehand. Edits to the fixture's query are cancelled rather than posted.
 */
#include "common/FieldAccess.h"
#include "common/FieldValue.h"
#include "common/MValue.h"
#include "platform/FbTestDatabase.h"


#include <cmath>
#include <set>

// The table data set of the tests: a data set and the not-null flags of the
// description fields behind its fields.
class TXTable {
public:
    // Not owned: SetUp points it at the query of the fixture, which outlives its use here.
    TDataSet* DataSet = nullptr;
    // Being in the set is the flag. Names are compared exactly with FieldName(), so they have to
    // be spelled as the query reports them, in upper case here.
    std::set<QString> NotNull;
    std::set<QString> Outside;  // fields that are none of the description's
};

namespace {

// The table of the running test. DescriptionNotNull receives just a field, so this pointer is its
// one way to the sets; it is null between tests.
TXTable* g_table = nullptr;

class TTestAccess : public IXTableAccess {
public:
    // Raises for an unknown alias instead of returning null, so callers get a usable field or an
    // exception.
    TField* FieldByAlias(TXTable& table, const QString& alias) override
    {
        TField* f = table.DataSet->FindField(alias);
        if (!f)
            throw Exception(QStringLiteral("10022"));
        return f;
    }
    // Has three outcomes. A field of another data set gives false and leaves notNull unset, a name
    // in Outside raises, and the rest give true with the flag filled in. With NotNull holding
    // "NUM", the field NUM yields true and notNull = true, while NAME yields true and notNull =
    // false.
    bool DescriptionNotNull(const TField& field, bool& notNull) override
    {
        if (!g_table || field.DataSet() != g_table->DataSet)
            return false;
        if (g_table->Outside.count(field.FieldName()))
            throw Exception(QStringLiteral("10021"));
        notNull = g_table->NotNull.count(field.FieldName()) > 0;
        return true;
    }
    TDataSource* OwnerControlSource(TDataSet&) override { return nullptr; }
};
TTestAccess g_access;

// A date-time counts days, with the time of day as the fraction, so the two parts can be added:
// 12:00 would add 0.5 to the number of the date.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime(EncodeDate(y, mo, d).Val + EncodeTime(h, mi, s, ms).Val);
}

}  // namespace

class FieldAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        // The declared length 5 of NAME is what the padding and width checks below count on, and
        // the four decimals of AMT let 12.3456 be stored exactly.
        db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(5), NUM DOUBLE PRECISION, "
                 "D DATE, TS TIMESTAMP, AMT NUMERIC(15,4), FLAG SMALLINT, BIN BLOB SUB_TYPE 0)");
        db->Exec("INSERT INTO T VALUES (1, 'AB', 2.5, '2004-03-01', '2004-03-01 10:20:30', 12.3456, 1, x'00FF')");
        db->Exec("INSERT INTO T (ID) VALUES (2)");
        db->Exec("INSERT INTO T (ID, NAME, NUM) VALUES (3, '   ', 0)");
        q.DatabaseName = db->Alias;
        q.SetSQL("SELECT ID, NAME, NUM, D, TS, AMT, FLAG, BIN FROM T ORDER BY ID");
        q.Open();
        table.DataSet = &q;
        // The description answers for this table from here on. Both this pointer and the service
        // registration are undone in TearDown, because the fixture object they lead to is gone
        // after the test.
        g_table = &table;
        TService<IXTableAccess>::Register(&g_access);
    }
    void TearDown() override
    {
        TService<IXTableAccess>::Register(nullptr);
        g_table = nullptr;
    }
    // The assertion inside ends this helper and not the calling test; a missing row is reported as
    // a failure, but the caller goes on with the row it stands on.
    void Row(int id)
    {
        ASSERT_TRUE(q.Locate("ID", {id}));
    }

    // Declared ahead of the query so that it is destroyed after it: the query goes away while its
    // database still exists.
    std::unique_ptr<TFbTestDatabase> db;
    TQuery q;
    TXTable table;
};

TEST(VariantReaders, EmptyValuesReadAsTheEmptyValueOfTheirType)
{
    const Variant empty;
    const Variant null = VarNull();
    const Variant blanks(QStringLiteral("   "));
    // Rows hold typed nulls for their columns' types.
    const Variant nullText(QMetaType::fromType<QString>()), nullNumber(QMetaType::fromType<double>()),
        nullInt(QMetaType::fromType<int>()), nullLong(QMetaType::fromType<qlonglong>());
    // Seven forms of "nothing" must read alike. Blank text belongs to them: three spaces give an
    // empty text, and also 0 and false instead of a conversion error.
    for (const Variant& v : {empty, null, blanks, nullText, nullNumber, nullInt, nullLong}) {
        EXPECT_EQ(VariantAsText(v), QString());
        EXPECT_EQ(VariantAsFloat(v), 0.0);
        EXPECT_FALSE(VariantAsBool(v));
        EXPECT_EQ(VariantAsInteger(v), 0);
        EXPECT_EQ(VariantAsCurrency(v), Currency());
    }
    // The expected text takes the separator in force, so the check holds under a comma locale and
    // a point locale alike.
    EXPECT_EQ(VariantAsText(Variant(2.5)), QStringLiteral("2,5").replace(u',', FormatSettings().DecimalSeparator));
    EXPECT_EQ(VariantAsInteger(Variant(QStringLiteral("42"))), 42);
    // Currency keeps four decimals as a whole number scaled by 10000: 1.23456 becomes 12345.6,
    // which rounds to 12346.
    EXPECT_EQ(VariantAsCurrency(Variant(1.23456)).Val, 12346);
    EXPECT_TRUE(VariantAsBool(Variant(1)));
    // Text that is neither blank nor a number raises; it does not fall back to 0.
    EXPECT_THROW(VariantAsFloat(Variant(QStringLiteral("abc"))), EVariantError);
    EXPECT_EQ(VariantAsFloat(Variant(-7)), -7.0);
    // 2 to the power of 40 does not fit into 32 bits, so a reader that went through int would fail
    // here.
    EXPECT_EQ(VariantAsFloat(Variant(qlonglong(1) << 40)), double(qlonglong(1) << 40));
    EXPECT_EQ(VariantAsFloat(Variant(QStringLiteral(" 2"))), 2.0);
    // Blanks around other characters are kept in text; just a text made of blanks alone collapses
    // to the empty one.
    EXPECT_EQ(VariantAsText(Variant(QStringLiteral(" a "))), QStringLiteral(" a "));
}

TEST(VariantReaders, BlobOfEmptyIsEmptyAndOfNullRaises)
{
    // Blobs tell empty and null apart, unlike the readers above: an unset variant is an empty
    // blob, a null one is an error.
    EXPECT_TRUE(VariantAsBlob(Variant()).IsEmpty());
    EXPECT_THROW(VariantAsBlob(VarNull()), EVariantError);
    EXPECT_EQ(VariantAsBlob(Variant(QByteArray("\x01\x02", 2))).Data(), QByteArray("\x01\x02", 2));
}

TEST_F(FieldAccess, FieldReadersOfAFilledAndANullRow)
{
    Row(1);
    EXPECT_EQ(FieldAsText(q.FieldByName("NAME")), "AB");
    // The second argument pads to the declared length of the column: "AB" plus three blanks makes
    // five characters.
    EXPECT_EQ(FieldAsText(q.FieldByName("NAME"), true), "AB   ");
    EXPECT_DOUBLE_EQ(FieldAsFloat(q.FieldByName("NUM")), 2.5);
    EXPECT_EQ(FieldAsInteger(q.FieldByName("FLAG")), 1);
    EXPECT_TRUE(FieldAsBool(q.FieldByName("FLAG")));
    EXPECT_EQ(FieldAsCurrency(q.FieldByName("AMT")).Val, 123456);
    EXPECT_EQ(FieldAsDate(q.FieldByName("D")), TNullDate(EncodeDate(2004, 3, 1)));
    // The tolerance is in days: 1e-8 of a day is about 0.9 milliseconds, room for the rounding of
    // the fraction but not for a wrong second.
    EXPECT_NEAR(FieldAsDate(q.FieldByName("TS")).GetValue().Val, At(2004, 3, 1, 10, 20, 30).Val, 1e-8);
    // The length is given explicitly because the first byte is zero and would otherwise end the
    // string at once.
    EXPECT_EQ(FieldAsBlob(q.FieldByName("BIN")).Data(), QByteArray("\x00\xff", 2));

    Row(2);
    // Padding applies to a null too, which gives five blanks, while the blob reader below raises
    // for a null.
    EXPECT_EQ(FieldAsText(q.FieldByName("NAME"), true), "     ");
    EXPECT_EQ(FieldAsFloat(q.FieldByName("NUM")), 0.0);
    EXPECT_FALSE(FieldAsBool(q.FieldByName("FLAG")));
    EXPECT_TRUE(FieldAsDate(q.FieldByName("D")).IsNull());
    EXPECT_THROW(FieldAsBlob(q.FieldByName("BIN")), EVariantError);
    EXPECT_TRUE(VarIsNull(FieldAsVariant(q.FieldByName("NAME"))));

    Row(3);
    // A blank text reads as the empty text, also as a variant.
    EXPECT_EQ(FieldAsVariant(q.FieldByName("NAME")), Variant(QString()));
    EXPECT_EQ(FieldAsText(q.FieldByName("NAME")), QString());
}

// Places and formulas take a field into the value they hold, row after row:
// the result is the value made from the field, whatever was held before, and
// a copy of the old value keeps it.
TEST_F(FieldAccess, ValueAssignedFromAFieldIsTheValueMadeFromIt)
{
    // Works on its own copy and sets just the null flag, so the type stays: a null number is still
    // a number and not an undefined value.
    const auto nulled = [](TMValue v) {
        v.Null = true;
        return v;
    };
    const struct {
        int Row;
        const char* Field;
        TMValue Expected;
    } cases[] = {
        {1, "NAME", TMValue(QStringLiteral("AB"))},
        {1, "ID", TMValue(1.0)},
        {1, "NUM", TMValue(2.5)},
        {1, "D", TMValue(TNullDate(EncodeDate(2004, 3, 1)))},
        {1, "AMT", TMValue(12.3456)},  // a scaled NUMERIC column is a number
        {2, "NAME", nulled(TMValue(QString()))},
        {2, "AMT", nulled(TMValue(0.0))},
        {2, "NUM", nulled(TMValue(0.0))},
        {2, "D", nulled(TMValue(TNullDate()))},
        {3, "NAME", TMValue(QString())},
        {3, "NUM", TMValue(0.0)},
    };
    for (const auto& c : cases) {
        Row(c.Row);
        const TField& field = *q.FieldByName(c.Field);
        // The earlier contents cover an undefined value, a text, a number and a boolean, so
        // leftovers of another type would show up in the result.
        for (const TMValue& before : {TMValue(), TMValue(QStringLiteral("old")), TMValue(7.0), TMValue(true)}) {
            // Both routes, the assignment operator and AssignValueOfField, have to end in the same
            // state, and the constructor from a field is compared with them further down.
            for (const bool inPlace : {false, true}) {
                TMValue held = before;
                // Taken before the field is assigned. If the two shared storage that is
                // overwritten in place, the last check of the loop would see the old value change.
                const TMValue copy = held;
                if (inPlace)
                    AssignValueOfField(held, field);
                else
                    held = field;
                const std::string where = std::to_string(c.Row) + " " + c.Field + " over type " +
                                          std::to_string(before.GetType()) + (inPlace ? " in place" : "");
                EXPECT_EQ(held.GetType(), c.Expected.GetType()) << where;
                EXPECT_EQ(held.Null, c.Expected.Null) << where;
                EXPECT_TRUE(held.Defined) << where;
                // The type of the inner variant is compared separately from the equality check, so
                // a right value held in another representation still fails.
                EXPECT_EQ(held.Value.typeId(), c.Expected.Value.typeId()) << where;
                EXPECT_TRUE(held == c.Expected) << where;
                EXPECT_TRUE(held == TMValue(field)) << where;
                EXPECT_TRUE(copy == before && copy.AsString() == before.AsString()) << where;
            }
        }
    }
}

TEST_F(FieldAccess, PaddedTextIsCutToTheDeclaredLength)
{
    Row(1);
    TField* name = q.FieldByName("NAME");
    q.Edit();
    // Seven characters for a column of five. The edit buffer accepts them, and since the edit is
    // cancelled the server never has to judge the length.
    name->SetValue(QStringLiteral("ABCDEFG"));
    // Without padding the text comes back whole; with it the result is exactly five characters,
    // whether that means filling up or cutting.
    EXPECT_EQ(FieldAsText(name), "ABCDEFG");
    EXPECT_EQ(FieldAsText(name, true), "ABCDE");
    q.Cancel();
    EXPECT_EQ(FieldTextWidth(name), 5);
    EXPECT_EQ(FieldTextWidth(q.FieldByName("ID")), 4);
}

TEST_F(FieldAccess, ByNameReadersRaiseOrGiveTheDefault)
{
    Row(1);
    // The names are given in varying case on purpose, as the lookup ignores it.
    EXPECT_EQ(FieldByNameAsText(&q, "name"), "AB");
    EXPECT_EQ(FieldByNameAsInteger(&q, "Flag"), 1);
    EXPECT_DOUBLE_EQ(FieldByNameAsFloat(&q, QStringLiteral("num")), 2.5);
    EXPECT_FALSE(FieldByNameAsDate(&q, "D").IsNull());
    EXPECT_EQ(FieldByNameAsValue(&q, "NAME").AsString(), "AB");
    // The default replaces a missing field. Where the field exists, as in the next check, its
    // value wins.
    EXPECT_EQ(FieldByNameAsTextDef(&q, "NOSUCH", "def"), "def");
    EXPECT_EQ(FieldByNameAsTextDef(&q, "name", "def", true), "AB   ");
    EXPECT_EQ(FieldByNameAsIntegerDef(&q, "NOSUCH", 7), 7);
    EXPECT_EQ(FieldByNameTextWidth(&q, "NAME"), 5);
    // Indexes start at 0, so 1 is the second column of the SELECT.
    EXPECT_EQ(GetDataSetField(&q, 1)->FieldName(), "NAME");
    EXPECT_THROW(GetDataSetField(&q, 99), Exception);
    EXPECT_THROW(FieldByNameAsText(&q, "NOSUCH"), EDatabaseError);
    EXPECT_THROW(FieldByNameAsFloat(&q, "NOSUCH"), EDatabaseError);
    EXPECT_THROW(FieldByNameAsDate(&q, "NOSUCH"), EDatabaseError);
    // By alias through the registered table access.
    EXPECT_EQ(AliasFieldAsText(&table, "NAME", true), "AB   ");
    EXPECT_EQ(AliasFieldAsInteger(&table, "ID"), 1);
    // The exception comes from FieldByAlias of TTestAccess, which raises a plain Exception.
    EXPECT_THROW(AliasFieldAsText(&table, "NOSUCH"), Exception);
}

TEST_F(FieldAccess, SetFieldValueDecidesBetweenWritingAndClearing)
{
    TMValue zeroNull;
    // Makes a value that has the number type, reads as zero and carries the null flag. Whether it
    // is written as 0 or clears the column depends on the not-null flag of the description.
    zeroNull.Clear(vtNumber);
    ASSERT_TRUE(zeroNull.Null);
    struct Case {
        const char* What;
        const char* Field;
        bool NotNull;
        TMValue Value;
        bool ExpectNull;
        Variant Expect;
    };
    // Two rules meet here. An undefined value, an empty date and an empty blob clear the column,
    // the date even when it is not-null; an empty text is written as text. The null zero is the
    // one input listed under both settings of the flag.
    const Case cases[] = {
        {"default value clears", "NAME", false, TMValue(), true, {}},
        {"empty date clears", "D", false, TMValue(TNullDate()), true, {}},
        {"empty date clears even not-null", "D", true, TMValue(TNullDate()), true, {}},
        {"empty text not null is written", "NAME", false, TMValue(QString()), false, Variant(QString())},
        {"null zero clears a nullable column", "NUM", false, zeroNull, true, {}},
        {"null zero writes 0 into a not-null column", "NUM", true, zeroNull, false, Variant(0.0)},
        {"number", "NUM", false, TMValue(1.5), false, Variant(1.5)},
        {"date", "D", false, TMValue(TNullDate(EncodeDate(2005, 1, 2))), false, Variant(QDate(2005, 1, 2))},
        {"empty blob clears", "BIN", false, TMValue(TBlobValue()), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Row 1 has a value in each column used by the cases, so a null afterwards is the result
        // of the write and was not there before.
        Row(1);
        // The set outlives a pass of the loop, so the flag of the previous case has to go first.
        table.NotNull.clear();
        if (c.NotNull)
            table.NotNull.insert(c.Field);
        q.Edit();
        TField* f = q.FieldByName(c.Field);
        SetFieldValue(f, c.Value);
        EXPECT_EQ(f->IsNull(), c.ExpectNull);
        if (!c.ExpectNull)
            EXPECT_EQ(f->Value(), c.Expect);
        // Drops the edit, which leaves the stored row unchanged for the next case.
        q.Cancel();
    }
}

TEST_F(FieldAccess, ClearingANullFieldTouchesNothingAndSilentWritesRestoreTheSettings)
{
    // NAME is null in this row, so clearing it has nothing to do: no change event fires and the
    // record does not become modified.
    Row(2);
    int changes = 0, dataChanges = 0;
    TDataSource master;
    master.OnDataChange = [&](TDataSource*, TField*) { ++dataChanges; };
    q.MasterSource = &master;
    TField* name = q.FieldByName("NAME");
    name->OnChange = [&](TField*) { ++changes; };
    q.Edit();
    SetFieldValue(name, TMValue());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(q.Modified());

    // Silent: handlers and read-only are set aside, also when the write fails.
    name->ReadOnly = true;
    SetFieldValue(name, TMValue(QStringLiteral("XY")), true);
    EXPECT_EQ(name->AsString(), "XY");
    EXPECT_EQ(changes, 0);
    TField* num = q.FieldByName("NUM");
    num->ReadOnly = true;
    // Does nothing when called; it is there so that the test can see the handler put back after
    // the failed write.
    num->OnValidate = [](TField*) {};
    // A text that is no number cannot go into NUM. The write fails in the middle of a silent call,
    // and the next checks prove that the settings came back on that path as well.
    EXPECT_ANY_THROW(SetFieldValue(num, TMValue(QStringLiteral("не число")), true));
    EXPECT_TRUE(num->ReadOnly);
    EXPECT_TRUE(bool(num->OnValidate));
    EXPECT_TRUE(name->ReadOnly);
    EXPECT_TRUE(bool(name->OnChange));
    ASSERT_TRUE(bool(master.OnDataChange));
    // Called by hand. A total of exactly 1 shows both that the handler was put back and that none
    // of the writes before had reached it.
    master.OnDataChange(&master, nullptr);
    EXPECT_EQ(dataChanges, 1);
    // Not silent: the field's own errors pass on.
    EXPECT_THROW(SetFieldValue(name, TMValue(QStringLiteral("Z"))), EDatabaseError);
    q.Cancel();
    // The data source is a local and ends with this test, while the query lives on in the fixture,
    // so the link has to be cut here.
    q.MasterSource = nullptr;
}

TEST_F(FieldAccess, FieldOutsideTheDescriptionRaisesBeforeAnyChange)
{
    Row(1);
    // Makes DescriptionNotNull raise for NAME. The description is asked before the field is
    // touched, so the old text and the unmodified state must survive the exception.
    table.Outside.insert("NAME");
    q.Edit();
    EXPECT_THROW(SetAliasFieldValue(&table, "NAME", TMValue(QStringLiteral("Q"))), Exception);
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), "AB");
    EXPECT_FALSE(q.Modified());
    q.Cancel();
}

TEST_F(FieldAccess, ParameterSettersBindAndRoundDatesToTheSecond)
{
    struct Case {
        TNullDate In;
        QDateTime Expect;
    };
    // Halves round up: 10:20:30.499 stays at 30 seconds, 10:59:59.500 becomes 11:00:00, and
    // 23:59:59.600 on the last day of 2004 carries into the next day, month and year.
    const Case cases[] = {
        {TNullDate(At(2004, 12, 31, 23, 59, 59, 600)), QDateTime(QDate(2005, 1, 1), QTime(0, 0))},
        {TNullDate(At(2004, 3, 1, 10, 20, 30, 499)), QDateTime(QDate(2004, 3, 1), QTime(10, 20, 30))},
        {TNullDate(At(2004, 3, 1, 10, 59, 59, 500)), QDateTime(QDate(2004, 3, 1), QTime(11, 0, 0))},
        {TNullDate(), QDateTime()},
    };
    TQuery ins;
    ins.DatabaseName = db->Alias;
    ins.SetSQL("INSERT INTO T (ID, NAME, TS, AMT, FLAG, NUM) VALUES (:ID, :NAME, :TS, :AMT, :FLAG, :NUM)");
    // Starts above the keys 1 to 3 that SetUp has already used, as ID is the primary key.
    int id = 10;
    for (const Case& c : cases) {
        SetParamInteger(ins.ParamByName("ID"), id);
        SetParamText(ins.ParamByName("NAME"), QString::fromUtf8("Ёж"));
        SetParamDate(ins.ParamByName("TS"), c.In);
        // The type is set for the empty date as well, so a null is still bound as a date-time.
        EXPECT_EQ(ins.ParamByName("TS")->DataType, ftDateTime);
        EXPECT_EQ(ParamAsDate(ins.ParamByName("TS")).IsNull(), c.In.IsNull());
        SetParamCurrency(ins.ParamByName("AMT"), Currency(123456));
        SetParamBool(ins.ParamByName("FLAG"), true);
        // 25000 is the scaled form of 2.5, which is what the DOUBLE PRECISION column must return
        // below.
        SetParamVariant(ins.ParamByName("NUM"), VarFromCurrency(Currency(25000)));
        ins.ExecSQL();
        TQuery r;
        r.DatabaseName = db->Alias;
        r.SetSQL(QStringLiteral("SELECT NAME, TS, AMT, FLAG, NUM FROM T WHERE ID = %1").arg(id));
        r.Open();
        EXPECT_EQ(FieldByNameAsText(&r, "NAME"), QString::fromUtf8("Ёж"));
        if (c.In.IsNull())
            EXPECT_TRUE(r.FieldByName("TS")->IsNull());
        else
            EXPECT_EQ(r.FieldByName("TS")->AsDateTime(), c.Expect);
        EXPECT_EQ(FieldByNameAsCurrency(&r, "AMT").Val, 123456);
        EXPECT_EQ(FieldByNameAsInteger(&r, "FLAG"), 1);
        EXPECT_DOUBLE_EQ(FieldByNameAsFloat(&r, "NUM"), 2.5);
        ++id;
    }
    // Belongs to no query, so the readers are tried on a parameter that has not been given a value
    // yet.
    TParam p("P");
    EXPECT_EQ(ParamAsText(&p), QString());
    EXPECT_EQ(ParamAsInteger(&p), 0);
    SetParamText(&p, "  ");
    // Blank text in a parameter reads as the empty text, the same rule as for fields.
    EXPECT_EQ(ParamAsVariant(&p), Variant(QString()));
    SetParamFloat(&p, 1.25);
    EXPECT_DOUBLE_EQ(ParamAsFloat(&p), 1.25);
    EXPECT_TRUE(ParamAsBlob(&p).Size() > 0);
}

TEST(ActionContexts, InitialValuesAndTexts)
{
    // The constructor argument becomes the old value; the new value starts undefined, and Apply
    // starts true here but false in TF7Info.
    TValidInfo v(TMValue(5));
    EXPECT_TRUE(v.Apply);
    EXPECT_EQ(v.EditOpen, mrOk);
    EXPECT_FALSE(v.FromLookup);
    EXPECT_EQ(v.OldValue.AsInteger(), 5);
    EXPECT_EQ(v.Value.GetType(), vtUnknown);
    TF7Info f;
    EXPECT_FALSE(f.Apply);
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_TRUE(f.F7Only());
    f.Keys = 3;
    EXPECT_TRUE(f.F7Ctrl());
    for (qint16 code : {mrNone, mrOk, mrCancel, mrYes, mrNo}) {
        // Starts at a number that is none of the codes, so a conversion that reports success
        // without filling it in is noticed.
        qint16 back = -1;
        ASSERT_TRUE(EditOpenFromText(EditOpenText(code), back));
        EXPECT_EQ(back, code);
    }
    EXPECT_EQ(EditOpenText(mrOk), "mrOk");
}

TEST(InputValueWithoutWindows, AsksNothingAndKeepsTheValue)
{
    // With a null presenter there is nobody to ask, so InputValue has to return false and leave
    // its argument as it was.
    TServiceScope<IValueInputPresenter> nobody(nullptr);
    TMValue value(QStringLiteral("было"));
    EXPECT_FALSE(InputValue("Текст", value, "", false));
    EXPECT_EQ(value.AsString(), QStringLiteral("было"));
}
