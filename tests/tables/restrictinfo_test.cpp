// Record restrictions: the SQL condition they make, the counts, merging and
// parameters, and the values that may not go into the condition.
#include "dataset/XTableError.h"
#include "platform/db/DataSet.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

#include <gtest/gtest.h>

namespace {

// Checks how TRestrictInfo turns key fields and values into an SQL condition and how its counts,
// merging and parameters behave, all in memory without a database. AddField gives a description
// the field types by which BuildWhere chooses how to write a value; one test passes no description
// and binds data-set fields instead. The restrictions are filled straight through their public
// members, so the counts must be set by hand or by UpdateCounts before a condition is built.
void AddField(TTblInfo& t, const QString& alias, uint8_t type, uint8_t subType = 0)
{
    TTblField* f = t.Fields.Add();
    f->Alias = f->FieldName = alias;
    f->FieldType = type;
    f->SubType = subType;
}

struct TKey {
    QString Field;
    QString Value;
};

TEST(RestrictInfo, BuildWhere)
{
    TTblInfo table;
    table.Alias = "DOCS";
    AddField(table, "NUM_D", 0);
    AddField(table, "KOD", 1);
    AddField(table, "F", 1);
    AddField(table, "G", 4, 136);
    AddField(table, "DAT", 2);

    struct Case {
        const char* name;
        std::vector<TKey> keys;
        // Kept apart from the number of keys, so that a row can name a key and count no value for
        // it: KOD with 0 values gives an empty condition, or LIKE '%' when the prefix is asked
        // for.
        int numVals;
        // Turns only the last key into a LIKE: 15 and AB give NUM_D=15 and KOD LIKE 'AB%'.
        bool prefix;
        // Given with or without its dot: both "T" and "T." must come out as "T.", and an empty one
        // leaves the bare field name.
        const char* tablePrefix;
        const char* where;
    };
    const Case cases[] = {
        {"a number and a prefix", {{"NUM_D", "15"}, {"KOD", "AB"}}, 2, true, "T", "(T.NUM_D=15 AND T.KOD LIKE 'AB%')"},
        {"no values", {{"KOD", "AB"}}, 0, false, "T", ""},
        {"no values, prefix on the first key", {{"KOD", ""}}, 0, true, "T.", "(T.KOD LIKE '%')"},
        {"an empty text", {{"F", ""}}, 1, false, "T", "(T.F IS NULL OR T.F=' ')"},
        {"a run of blanks", {{"F", "   "}}, 1, false, "T", "(T.F IS NULL OR T.F=' ' OR T.F='   ')"},
        {"an empty text beside another key", {{"NUM_D", "7"}, {"F", ""}}, 2, false, "T",
         "(T.NUM_D=7 AND (T.F IS NULL OR T.F=' '))"},
        {"an empty GUID", {{"G", ""}}, 1, false, "T", "(T.G IS NULL)"},
        {"an apostrophe", {{"F", "O'Neil  "}}, 1, false, "", "(F='O''Neil')"},
        {"a date", {{"DAT", "05.03.2024"}}, 1, false, "", "(DAT='5-MAR-2024')"},
        {"a blank number adds nothing", {{"NUM_D", " "}, {"KOD", "A"}}, 2, false, "T", "(T.KOD='A')"},
        {"the prefix alone after blank numbers", {{"NUM_D", ""}, {"KOD", "A"}}, 2, true, "T", "(T.KOD LIKE 'A%')"},
        {"only the prefix", {{"KOD", "A'B"}}, 1, true, "T", "(T.KOD LIKE 'A''B%')"},
        {"a prefix with the pattern's own characters", {{"KOD", "A_B%\\"}}, 1, true, "T",
         "(T.KOD LIKE 'A\\_B\\%\\\\%' ESCAPE '\\')"},
        {"negative and decimal numbers", {{"NUM_D", "-1.5"}}, 1, false, "", "(NUM_D=-1.5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRestrictInfo r;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            r.KeyFields[i] = c.keys[i].Field;
            r.KeyVals[i] = c.keys[i].Value;
        }
        r.NumKeyFields = int(c.keys.size());
        // Set directly and not through UpdateCounts, which would work from the filled slots and
        // not from the row's number.
        r.NumKeyVals = c.numVals;
        r.CheckPrefix = c.prefix;
        EXPECT_EQ(r.BuildWhere(c.tablePrefix, &table), QString::fromUtf8(c.where));
    }
}

TEST(RestrictInfo, RefusesWhatCannotGoIntoTheCondition)
{
    TTblInfo table;
    table.Alias = "DOCS";
    AddField(table, "NUM_D", 0);
    TRestrictInfo r;
    r.KeyFields[0] = "NUM_D";
    r.NumKeyFields = r.NumKeyVals = 1;
    // A number goes into the SQL without quotes, so the whole text has to be one: a leading 15 or
    // 1 is not enough, and a decimal comma is refused too.
    for (const char* bad : {"1; DELETE FROM DOCS", "15 OR 1=1", "1,5", "abc"}) {
        r.KeyVals[0] = bad;
        try {
            r.BuildWhere("T", &table);
            // Reports a value that got through and lets the loop go on to the next one.
            ADD_FAILURE() << bad;
        } catch (const EXTableError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Таблица:  DOCS\nЗначение '") + bad
                                       + QStringLiteral("' ключевого поля 'NUM_D' не является числом"));
        }
    }
    // A key the description lacks.
    r.KeyFields[0] = "NOPE";
    // A valid number again, so that the error can only come from the unknown field name.
    r.KeyVals[0] = "1";
    try {
        r.BuildWhere("T", &table);
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), "Таблица:  DOCS\nВ описании таблицы нет поля 'NOPE'");
    }
}

// A data set with one field of each kind, for restrictions without a description.
class TKindsDataSet : public TDataSet {
protected:
    void InternalOpen() override { DefineFields({{"S", ftString, 5}, {"D", ftDateTime}, {"N", ftInteger}}); }
};

TEST(RestrictInfo, KindsFromTheBoundFields)
{
    TKindsDataSet ds;
    // The fields are defined in InternalOpen, so the data set is opened before FindField looks for
    // them.
    ds.Open();
    TRestrictInfo r;
    r.KeyFields = {"S", "D", "N", ""};
    r.KeyVals = {"x", "01.02.2023", "7", ""};
    // Slots run in parallel: the field at an index gives the kind for the name and value at the
    // same index. With a null description S is quoted, D becomes a date literal and N stays bare.
    r.Fields = {ds.FindField("S"), ds.FindField("D"), ds.FindField("N"), nullptr};
    r.UpdateCounts();
    EXPECT_EQ(r.BuildWhere("", nullptr), "(S='x' AND D='1-FEB-2023' AND N=7)");
}

TEST(RestrictInfo, CountsMergeAndParameters)
{
    TRestrictInfo r;
    r.KeyFields = {"A", "", "C", ""};
    r.KeyVals = {"1", "2", "3", ""};
    r.UpdateCounts();
    // The empty second name ends the count at 1, although the third slot is filled.
    EXPECT_EQ(r.NumKeyFields, 1);
    EXPECT_EQ(r.NumKeyVals, 1);
    r.KeyFields[1] = "B";
    // The gap is closed and the value count zeroed before the recount; NumKeyFields is left at 1
    // and still has to come out as 3.
    r.NumKeyVals = 0;
    r.UpdateCounts();
    EXPECT_EQ(r.NumKeyFields, 3);
    EXPECT_EQ(r.NumKeyVals, 3);
    r.NumKeyVals = 1;
    EXPECT_TRUE(r.HasKeyValues());
    EXPECT_EQ(r.NumKeyVals, 1); // kept when set
    EXPECT_TRUE(r.IsKeyField("A"));
    // B stands in KeyFields and NumKeyFields is 3, but only one value counts, so B is not taken
    // for a key field. The next check shows that letter case matters.
    EXPECT_FALSE(r.IsKeyField("B"));
    EXPECT_FALSE(r.IsKeyField("a"));
    r.ClearKeyValues();
    EXPECT_FALSE(r.HasKeyValues());
    EXPECT_EQ(r.KeyFields[2], "C");

    // Values without key fields keep the target's fields.
    TRestrictInfo target;
    target.KeyFields = {"X", "Y", "", ""};
    target.NumKeyFields = 2;
    target.HideKeyColumns = false;
    TRestrictInfo values;
    values.KeyVals = {"10", "20", "30", ""};
    values.ValueFlags = {1, 2, 3, 0};
    values.NumKeyVals = 2;
    values.CheckPrefix = true;
    values.Caption = "Документ";
    target.MergeFrom(&values);
    EXPECT_EQ(target.KeyFields[0], "X");
    EXPECT_EQ(target.NumKeyFields, 2);
    EXPECT_FALSE(target.HideKeyColumns);
    EXPECT_EQ(target.NumKeyVals, 2);
    EXPECT_EQ(target.KeyVals[1], "20");
    // Only the counted values are taken over: with NumKeyVals at 2 the "30" in the third slot
    // stays behind.
    EXPECT_EQ(target.KeyVals[2], "");
    EXPECT_EQ(target.ValueFlags[1], 2);
    EXPECT_TRUE(target.CheckPrefix);
    EXPECT_EQ(target.Caption, "Документ");
    target.MergeFrom(nullptr);
    EXPECT_EQ(target.NumKeyVals, 2);

    // Fields override fields; their count and hiding come along.
    TRestrictInfo fields;
    fields.KeyFields = {"P", "Q", "R", ""};
    // Counts one field of the three, so Q and R are not taken, yet the target's old Y is wiped
    // from the second slot.
    fields.NumKeyFields = 1;
    target.MergeFrom(&fields);
    EXPECT_EQ(target.KeyFields[0], "P");
    EXPECT_EQ(target.KeyFields[1], "");
    // The target had false; true comes from the merged object, which never sets it and so holds
    // the default.
    EXPECT_TRUE(target.HideKeyColumns);
    // This source has no values, and bringing fields clears the old 10 and 20 with their prefix
    // flag: they belonged to X and Y.
    EXPECT_EQ(target.NumKeyVals, 0);
    EXPECT_EQ(target.KeyVals[0], "");
    EXPECT_FALSE(target.CheckPrefix);

    TRestrictParam param;
    param.KeyVals = {"a", "b", "c", "d"};
    param.NumKeyVals = 6; // more than four keys: the rest is dropped
    param.CheckPrefix = true;
    TRestrictInfo taken;
    taken.KeyFields = {"K1", "K2", "", ""};
    taken.KeyVals = {"old", "old", "old", "old"};
    taken.TakeParam(&param);
    EXPECT_EQ(taken.NumKeyVals, 4);
    EXPECT_EQ(taken.KeyVals[3], "d");
    EXPECT_TRUE(taken.CheckPrefix);
    // A parameter replaces values and leaves the key fields as they were.
    EXPECT_EQ(taken.KeyFields[0], "K1");
    EXPECT_EQ(taken.Caption, "");
    TRestrictParam captionOnly;
    captionOnly.Caption = "Только заголовок";
    taken.TakeParam(&captionOnly);
    // A parameter without values changes the caption and keeps the four values already taken.
    EXPECT_EQ(taken.NumKeyVals, 4);
    EXPECT_EQ(taken.Caption, "Только заголовок");

    TRestrictInfo copy;
    copy.Assign(taken);
    EXPECT_EQ(copy.KeyVals, taken.KeyVals);
    EXPECT_EQ(copy.Caption, taken.Caption);
}

} // namespace
