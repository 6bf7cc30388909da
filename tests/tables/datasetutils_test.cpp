// The helpers of the table data set: texts, value lists, conditions and the
// upkeep of descriptions.
#include "common/MessageBox.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"
#include "filters/CondText.h"
#include "tables/DataSetUtils.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "TblTestUtil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// SplitTrimmedText returns the number of pieces and trims each one. The separators alone decide
// the count, so " a ; b ;" gives three pieces, the last empty because of the closing separator,
// and an empty text still counts as one empty piece.
TEST(DataSetUtils, SplitTrimmedText)
{
    struct TCase {
        const char* Text;
        int Count;
        QStringList Pieces;
    };
    for (const TCase& c : {TCase{" a ; b ;", 3, {"a", "b", ""}}, TCase{"", 1, {""}}, TCase{"a", 1, {"a"}}}) {
        QStringList list;
        EXPECT_EQ(SplitTrimmedText(&list, c.Text, ";"), c.Count) << c.Text;
        EXPECT_EQ(list, c.Pieces) << c.Text;
        // A null list asks for the count alone, and it must be the same as when the list is
        // filled.
        EXPECT_EQ(SplitTrimmedText(nullptr, c.Text, ";"), c.Count);
    }
}

TEST(DataSetUtils, ValueListAcceptsTheValueNotTheCaption)
{
    // Each line of a value list holds a value, a tab and a caption. The second line is padded with
    // blanks on purpose: " 02" must be accepted against " 02 ".
    TTblField field;
    field.HasValueList = true;
    field.ValueList = "01\tПервый\n 02 \tВторой";
    EXPECT_TRUE(HasValueList(&field));
    struct TCase {
        const char* Text;
        bool Accepted;
    };
    // Values are compared as texts and not as numbers, so "1" does not match "01". A caption does
    // not count as a value, and an empty text is refused while the field has a list.
    for (const TCase& c : {TCase{"01", true}, TCase{" 02", true}, TCase{"Первый", false}, TCase{"1", false},
                           TCase{"", false}})
        EXPECT_EQ(IsInValueList(field, QString::fromUtf8(c.Text)), c.Accepted) << c.Text;
    // The flag alone is not enough: lines without a tab carry no captions, so the field is treated
    // as having no value list.
    field.ValueList = "01\n02";
    EXPECT_FALSE(HasValueList(&field)) << "no captions";
    // With the flag off nothing restricts the input, and "x" passes although the text of the list
    // is still there.
    field.HasValueList = false;
    EXPECT_TRUE(IsInValueList(field, "x"));
    EXPECT_FALSE(IsInValueList(nullptr));
}

TEST(DataSetUtils, ValueListDefaultIsTheLineOfTheDefaultValue)
{
    // The result is the value part of the matching line, trimmed, and not the default as it was
    // typed: " 01 " comes back as "01".
    struct TCase {
        const char* List;
        bool HasList;
        bool HasDefault;
        const char* Default;
        const char* Expected;
    };
    // Besides padded lines and \r\n line ends, the cases cover the ways to get nothing: the
    // default is a caption, is not in the list, or one of the two flags is off.
    for (const TCase& c : {TCase{"01\tПервый\n 02 \tВторой", true, true, "02", "02"},
                           TCase{"01\tПервый\r\n02\tВторой", true, true, " 01 ", "01"},
                           TCase{"01\tПервый\n02\tВторой", true, true, "Второй", ""},
                           TCase{"01\tПервый\n02\tВторой", true, true, "03", ""},
                           TCase{"01\tПервый\n02\tВторой", true, false, "02", ""},
                           TCase{"01\tПервый\n02\tВторой", false, true, "02", ""},
                           TCase{"01\tПервый\n\tПусто", true, true, "", ""}}) {
        TTblField field;
        field.ValueList = QString::fromUtf8(c.List);
        field.HasValueList = c.HasList;
        field.HasDefault = c.HasDefault;
        field.DefaultValue = QString::fromUtf8(c.Default);
        EXPECT_EQ(ValueListDefaultText(field), QString::fromUtf8(c.Expected)) << c.List << " / " << c.Default;
    }
}

TEST(DataSetUtils, ValuesCondition)
{
    // Names and values are paired by position, numbers going in bare and texts in quotes.
    EXPECT_EQ(BuildValuesCondition("A;B", QVariantList{1, "x"}), "A=1 AND B='x'");
    // A single field takes a plain value instead of a list. The quote inside the text is doubled,
    // otherwise it would end the literal after "it".
    EXPECT_EQ(BuildValuesCondition("A", QVariant("it's")), "A='it''s'");
    try {
        // Three names against one value cannot be paired, so the call has to throw. Only the
        // opening of the message is compared, and the failure on the next line is reached when
        // nothing was thrown.
        BuildValuesCondition("A;B;C", QVariantList{1});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при формировании условия фильтрации:\n")) << e.Message().toStdString();
    }
}

TEST(DataSetUtils, MessageCaption)
{
    // The application name stands in when the caption is empty, and it is global to the process,
    // so the test sets it itself. A null table leaves the part before the dot empty.
    QCoreApplication::setApplicationName("Талвек");
    EXPECT_EQ(TableMessageCaption(nullptr, ""), ". Талвек");
    TXTable t;
    t.TableName = "T";
    EXPECT_EQ(TableMessageCaption(&t, "Ошибка"), "Таблица T. Ошибка");
}

// Stands in for the service that tells kinds of fields apart: CALC gets kind 1, other fields kind
// 0, which is what keeps CALC out of the quoted lists below.
class TUtilPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& f) override { return f.Alias == "CALC" ? 1 : 0; }
};

TEST(DataSetUtils, DescriptionUpkeepAndFieldList)
{
    TUtilPlainKinds kinds;
    TServiceScope<ITblFieldKinds> scope(&kinds);
    TTblInfo info;
    info.ServerType = stInterbase;
    info.TableName = "T";
    for (const char* name : {"ID", "CODE", "CALC"}) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = name;
    }
    // ID is the one field given this subtype, and the checks below depend on it: the field list
    // leaves ID out when its last argument is false.
    info.Fields.GetItem(0)->SubType = 15;
    // Adds a unique index and hands back its address, so that the test can look at the same index
    // after the upkeep has changed it.
    auto index = [&](const char* keys, bool primary) {
        TTblIndex* i = info.Indexes.Add();
        i->KeyFields = keys;
        i->Primary = primary;
        i->Unique = true;
        return i;
    };
    index("ID", true);
    TTblIndex* tail = index("CODE;ID", false);
    TTblIndex* middle = index("ID;CODE", false);
    auto server = CreateStoredObject(&info, false);
    // CALC is missing from both lists. Without a description there are no fields to name, so the
    // null case gives an empty text.
    EXPECT_EQ(BuildQuotedFieldList(*server, &info, false), R"("CODE")");
    EXPECT_EQ(BuildQuotedFieldList(*server, &info, true), R"("ID","CODE")");
    EXPECT_EQ(BuildQuotedFieldList(*server, nullptr, true), "");

    // Uniqueness is dropped where ID closes the key, as in "CODE;ID", and kept where ID comes
    // first, as in "ID;CODE".
    EXPECT_TRUE(DropUniqueOverAutoInc(info));
    EXPECT_FALSE(tail->Unique);
    EXPECT_TRUE(middle->Unique);
    // The primary key is cut only from the end of another index: "CODE;ID" becomes "CODE", while
    // "ID;CODE" stays whole.
    EXPECT_TRUE(TrimPrimaryKeyFromIndexes(info));
    EXPECT_EQ(tail->KeyFields, "CODE");
    EXPECT_EQ(middle->KeyFields, "ID;CODE");
    // A second pass finds nothing to cut and reports no change.
    EXPECT_FALSE(TrimPrimaryKeyFromIndexes(info));
}

class RenamePrimaryKeys_ : public TblFixture {
protected:
    // A description whose primary index has the name given.
    static void AddTable(TConfigBase& base, const QString& alias, const QString& table, int serverType,
                         const QString& primaryName, bool primary = true)
    {
        TTblInfo info;
        // Describe fills in the alias and the field ID; the table name is set afterwards because
        // it differs from the alias in these tests.
        Describe(info, {alias, QString(), {"ID"}});
        info.TableName = table;
        info.ServerType = uint8_t(serverType);
        TTblIndex* index = info.Indexes.Add();
        index->IndexName = primaryName;
        index->KeyFields = "ID";
        index->Primary = primary;
        info.WriteParts(base, -1, false);
    }
    static QString IndexNameOf(const QString& alias)
    {
        // Takes the first index, so it suits descriptions with a single one, as AddTable makes
        // them.
        return (*GlobalTblMan().GetTblInfo(alias)->Indexes.begin())->IndexName;
    }
};

TEST_F(RenamePrimaryKeys_, PrimaryIndexesNamedLikeTheirTableGetThePrefix)
{
    const QString dat = Path("tbl.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        // A differs from its table only in letter case and B only by the schema before the dot,
        // and both count as named like the table. C already has another name, and the index of D
        // is not primary.
        AddTable(base, "A", "ORDERS", 4, "orders");
        AddTable(base, "B", "dbo.GOODS", 3, "GOODS");
        AddTable(base, "C", "PEOPLE", 4, "PK_PEOPLE");
        AddTable(base, "D", "ITEMS", 4, "ITEMS", false);
        // The file is complete and closed before the global manager is pointed at it.
        base.Close();
    }
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    RenameTablePrimaryKeys();
    // Dropping the manager makes the next one load the catalogue from the file, so the names
    // checked below are the saved ones and not those left in memory.
    FreeGlobalTblMan();
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();
    struct TCase {
        const char* Alias;
        const char* Name;
    };
    // The prefix goes before the index's own name, whose spelling is kept: "orders" becomes
    // "PK_orders" although the table is ORDERS.
    for (const TCase& c : {TCase{"A", "PK_orders"}, TCase{"B", "PK_GOODS"}, TCase{"C", "PK_PEOPLE"},
                           TCase{"D", "ITEMS"}}) {
        EXPECT_EQ(IndexNameOf(c.Alias), c.Name) << c.Alias;
    }
    // Only A and B were renamed, hence two entries for four descriptions.
    EXPECT_EQ(audit.size(), 2) << "only changed descriptions are saved";
    FreeGlobalTblMan();
}

}  // namespace
