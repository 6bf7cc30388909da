// Suggestions: which fields get them, and the source that reads a
// reference book through the stored query "AUTO_COMPLETE" on Firebird.
#include "procedures/CatalogueTestUtil.h"

#include "platform/FbTestDatabase.h"

#include "common/PCBComm.h"
#include "database/XTableRecord.h"
#include "queries/AutoComplete.h"
#include "queries/QueryMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <map>

namespace {

// The kinds of fields a test says, 0 for the others.
class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override
    {
        const auto it = Kinds.find(&field);
        return it == Kinds.end() ? 0 : it->second;
    }
    // Keyed by the field's address, so an entry must go before its field does, or a later field at
    // the same address would inherit the kind.
    std::map<const TTblField*, int> Kinds;
};

// Type 0 is a number and 1 a text in these tests. The column name starts out equal to the alias; a
// test that needs them to differ changes FieldName afterwards.
TTblField* AddField(TTblInfoBase& info, const QString& alias, int type, int length)
{
    TTblField* f = info.Fields.Add();
    f->Alias = alias;
    f->FieldName = alias;
    f->FieldType = uint8_t(type);
    f->Length = length;
    return f;
}

// Holds the description of one reference book, city, for direct use. The two helper methods add
// what only some tests need: the book and its form in the global catalogues, or the stored query
// in a file. Each test calls just the one it depends on.
class AutoCompleteTest : public CatalogueFixture {
protected:
    AutoCompleteTest()
    {
        city.Alias = "SPR_CITY_T";
        city.TableName = "SPR_CITY";
        AddField(city, "KOD", 0, 10);
        // The lengths surround the limit of 8: NAME is above it, SHORT exactly on it, and NUM is
        // long enough but a number, so it can fail only by its type.
        AddField(city, "NAME", 1, 40);
        AddField(city, "SHORT", 1, 8);
        AddField(city, "NUM", 0, 20);
        AddField(city, "STATUS_KOD", 0, 4);
    }
    ~AutoCompleteTest() override
    {
        // Set only by CatalogueTheReferenceBook. The form list is global, so an item left there
        // would be found by later tests.
        if (form)
            GlobalTfMan().GetItems().RemoveItem(form);
    }

    // Builds the chain a linked field is followed through: its LookupForm names the form, the
    // form's TblAlias names the table, and the table holds the looked-up field.
    void CatalogueTheReferenceBook()
    {
        const QString dat = MakeDat("tblman.dat", "TB", -1, [&](TConfigBase& base) { city.WriteParts(base, -1, false); });
        // Empties the file list first, so that this test's file is the only one loaded.
        GlobalTblMan().SetDatFiles({});
        GlobalTblMan().AddDatFile(dat, 0);
        GlobalTblMan().LoadCatalog();
        // No form file is read here: the catalogue is marked as loaded and its one form is added
        // by hand.
        GlobalTfMan().SetLoaded(true);
        form = GlobalTfMan().GetItems().AddItem(QString());
        form->Alias = "SPR_CITY_F";
        form->TblAlias = "SPR_CITY_T";
    }

    // The SQL has four places to fill, one for each macro parameter added below: %0 the column, %1
    // the table, %2 the number of rows and %3 the further conditions. The service is pointed at
    // the folder once the file is written.
    void StoreAutoCompleteQuery(const QString& sql)
    {
        MakeDat("quercomm.dat", "QR", 50, [&](TConfigBase& base) {
            TQueryInfo info;
            info.Alias = "AUTO_COMPLETE";
            info.SQL = sql;
            for (int i = 0; i < 4; ++i)
                info.MacroParams.Add();
            info.SaveToBase(base);
        });
        queryFolder.QueryDatFolder = dir.path();
    }

    // Declared before the scope that takes its address, so it is destroyed after it; kinds and
    // kindScope below follow the same order.
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TTblInfo city;
    TTfItemPtr form;
    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindScope{&kinds};
};

}  // namespace

TEST_F(AutoCompleteTest, WhichFieldsGetSuggestions)
{
    CatalogueTheReferenceBook();
    // The rows rest on this limit: a text must be longer than it, so 9 passes and 8 does not. With
    // another setting they would prove nothing.
    ASSERT_EQ(SuggestSettings().MinLength, 8);
    struct TCase {
        const char* what;
        std::function<void(TTblField&)> change;
        int kind;
        bool result;
    } cases[] = {
        {"text of length 9 linked to the form", [](TTblField&) {}, 0, true},
        {"length 8", [](TTblField& f) { f.Length = 8; }, 0, false},
        {"values taken from the reference book", [](TTblField& f) { f.LookupLink = 4; }, 0, false},
        {"no link", [](TTblField& f) { f.LookupLink = 0; }, 0, false},
        {"a number", [](TTblField& f) { f.FieldType = 0; }, 0, false},
        {"looked up by the data set, any length", [](TTblField& f) { f.Length = 0; }, 2, true},
        {"looked up without a link", [](TTblField& f) { f.LookupLink = 0; }, 2, false},
        {"calculated", [](TTblField&) {}, 1, false},
        {"a query as source", [](TTblField& f) { f.LookupSource = 2; }, 0, false},
        {"a filter honoured in checks", [](TTblField& f) { f.LookupFilter = "KOD > 0"; f.LookupFilterCheck = true; }, 0, false},
        {"a filter not checked", [](TTblField& f) { f.LookupFilter = "KOD > 0"; }, 0, true},
        {"missing form", [](TTblField& f) { f.LookupForm = "NO_FORM"; }, 0, false},
        {"missing looked-up field", [](TTblField& f) { f.LookupField = "NOPE"; }, 0, false},
        {"looked-up field of length 8", [](TTblField& f) { f.LookupField = "SHORT"; }, 0, false},
        {"looked-up field a number", [](TTblField& f) { f.LookupField = "NUM"; }, 0, false},
    };
    for (const TCase& c : cases) {
        // Every row starts from a new field that qualifies, and its change then touches only what
        // the row is about, so a refusal has one cause. Kind 2 is excused from the length test, as
        // Length 0 passes, but not from having a link.
        TTblField field;
        field.FieldType = 1;
        field.Length = 9;
        field.LookupLink = 1;
        field.LookupSource = 0;
        field.LookupForm = "SPR_CITY_F";
        field.LookupField = "NAME";
        c.change(field);
        kinds.Kinds[&field] = c.kind;
        EXPECT_EQ(CanAutoComplete(&field), c.result) << c.what;
        // The next row's field may lie at the same address and must not find this entry.
        kinds.Kinds.erase(&field);
    }
    EXPECT_FALSE(CanAutoComplete(nullptr));

    // The looked-up field must be a field of the table itself.
    kinds.Kinds[city.FindField("NAME")] = 2;
    // The catalogue built its own description from the file, so its NAME is another object than
    // city's and needs an entry of its own.
    kinds.Kinds[GlobalTblMan().GetTblInfo("SPR_CITY_T")->FindField("NAME")] = 2;
    TTblField field;
    field.Length = 9;
    field.LookupLink = 1;
    field.LookupForm = "SPR_CITY_F";
    field.LookupField = "NAME";
    EXPECT_FALSE(CanAutoComplete(&field));
}

TEST_F(AutoCompleteTest, ArchiveConditionOnlyForANumericStatus)
{
    // The condition brings its own leading " and ", so it can be appended to a WHERE clause, and
    // an empty one changes nothing. A NULL status counts as not archived.
    EXPECT_EQ(ArchiveStatusCondition(city), " and (MAIN.STATUS_KOD IS NULL OR MAIN.STATUS_KOD = 0)");
    // The field is found by its alias, but the condition uses the column name. Firebird folds
    // unquoted names to upper case, so "St" has to be quoted while STATUS_KOD does not.
    city.FindField("STATUS_KOD")->FieldName = "St";
    EXPECT_EQ(ArchiveStatusCondition(city), " and (MAIN.\"St\" IS NULL OR MAIN.\"St\" = 0)");
    city.FindField("STATUS_KOD")->FieldType = 1;
    EXPECT_EQ(ArchiveStatusCondition(city), "");
    TTblInfo none;
    EXPECT_EQ(ArchiveStatusCondition(none), "");
}

TEST_F(AutoCompleteTest, SourceReadsTheReferenceBookThroughTheStoredQuery)
{
    TFbTestDatabase fb;
    fb.Exec("CREATE TABLE SPR_CITY (KOD INTEGER, NAME VARCHAR(40), STATUS_KOD INTEGER)");
    // Moscow, Mostar and Mosul all hold "mos"; they differ in status, 0, NULL and 1, so each
    // branch of the archive condition has its row.
    fb.Exec("INSERT INTO SPR_CITY VALUES (1, 'Moscow', 0)");
    fb.Exec("INSERT INTO SPR_CITY VALUES (2, 'Mostar', NULL)");
    fb.Exec("INSERT INTO SPR_CITY VALUES (3, 'Mosul', 1)");
    fb.Exec("INSERT INTO SPR_CITY VALUES (4, 'Omsk', 0)");
    StoreAutoCompleteQuery("SELECT FIRST %2:s MAIN.%0:s FROM %1:s MAIN WHERE MAIN.%0:s CONTAINING :txt%3:s "
                           "ORDER BY MAIN.%0:s");

    TLookupAutoComplete uninitialised;
    // EXPECT_THROW checks only the type, so the inner catch compares the message and then throws
    // the same exception on.
    EXPECT_THROW(
        {
            try {
                uninitialised.CompleteText("x");
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Объект TLookupAutoComplete не инициализирован");
                throw;
            }
        },
        Exception);

    TLookupAutoComplete ac;
    // Set before Init, because the SQL that Init prepares already contains the status condition
    // drawn from this description.
    ac.TblInfo = &city;
    ac.Init("TESTDB", "SPR_CITY", "NAME");
    ASSERT_NE(ac.Query(), nullptr);
    EXPECT_EQ(ac.Query()->SQLText(),
              "SELECT FIRST 10 MAIN.NAME FROM SPR_CITY MAIN WHERE MAIN.NAME CONTAINING :txt and "
              "(MAIN.STATUS_KOD IS NULL OR MAIN.STATUS_KOD = 0) ORDER BY MAIN.NAME");

    // The old entry shows that filling replaces the list instead of adding to it.
    QStringList list{"old"};
    ac.FillSuggestions("mos", list);
    EXPECT_EQ(list, QStringList({"Moscow", "Mostar"})) << "archived rows stay out";
    EXPECT_EQ(ac.CompleteText("MOS"), "Moscow") << "the beginning, whatever its case";
    EXPECT_EQ(ac.CompleteText("sk"), "") << "Omsk holds the text but does not begin with it";
    EXPECT_EQ(ac.CompleteText("zzz"), "");

    // The same text again asks nothing of the database.
    ac.FillSuggestions("om", list);
    fb.Exec("INSERT INTO SPR_CITY VALUES (5, 'Omega', 0)");
    // Omega sorts before Omsk and would head the list if the query had run again. The longer text
    // "ome" below is a new one, so it does reach the database and finds the row.
    ac.FillSuggestions("om", list);
    EXPECT_EQ(list, QStringList({"Omsk"}));
    ac.FillSuggestions("ome", list);
    EXPECT_EQ(list, QStringList({"Omega"}));

    // A failed fetch keeps the last text, so the failed one runs again.
    const QString tooLong(60, u'x');
    EXPECT_THROW(ac.FillSuggestions(tooLong, list), EDatabaseError);
    EXPECT_EQ(ac.LastText, "ome");
    // Throwing a second time is the proof: had LastText taken the failed text, this call would
    // have been skipped as a repeat and raised nothing.
    EXPECT_THROW(ac.FillSuggestions(tooLong, list), EDatabaseError);
    EXPECT_EQ(ac.CompleteText("ome"), "Omega");

    // The copy has a query of its own.
    TLookupAutoComplete copy(ac);
    // Works without an Init of its own, and ac's last text stays "ome", so the two share no search
    // state.
    EXPECT_EQ(copy.CompleteText("mosc"), "Moscow");
    EXPECT_EQ(ac.LastText, "ome");
}

TEST_F(AutoCompleteTest, GivenConditionKeptAndNamesNeverSplitTheText)
{
    TFbTestDatabase fb;
    fb.Exec("CREATE TABLE SPR_CITY (KOD INTEGER, NAME VARCHAR(40), STATUS_KOD INTEGER)");
    fb.Exec("INSERT INTO SPR_CITY VALUES (1, 'Moscow', 0)");
    fb.Exec("INSERT INTO SPR_CITY VALUES (2, 'Mostar', 0)");
    // Firebird's STARTING WITH minds letter case, unlike CONTAINING, so the text completed below
    // is typed as stored.
    StoreAutoCompleteQuery("SELECT FIRST %2:s MAIN.%0:s FROM %1:s MAIN WHERE MAIN.%0:s STARTING WITH :txt%3:s");

    TLookupAutoComplete ac;
    ac.TblInfo = &city;
    ac.ExtraCondition = "MAIN.KOD > 1";
    // Init runs twice on one object. If it added the status condition to ExtraCondition itself,
    // the second pass would carry it over and the count would be 2.
    for (int i = 0; i < 2; ++i) {
        ac.Init("TESTDB", "SPR_CITY", "NAME");
        EXPECT_EQ(ac.ExtraCondition, "MAIN.KOD > 1");
        EXPECT_EQ(ac.Query()->SQLText().count("STATUS_KOD IS NULL"), 1) << "init " << i;
        EXPECT_TRUE(ac.Query()->SQLText().contains(" and MAIN.KOD > 1 and (MAIN.STATUS_KOD"));
    }
    // Moscow also begins with "Mo", but its KOD is 1 and the given condition keeps only rows above
    // 1.
    EXPECT_EQ(ac.CompleteText("Mo"), "Mostar");

    // The text typed is only ever bound.
    EXPECT_EQ(ac.CompleteText("' OR 1=1 --"), "");

    // A name that is no identifier is quoted, so it cannot add a statement.
    TLookupAutoComplete bad;
    try {
        bad.Init("TESTDB", "SPR_CITY MAIN; DELETE FROM SPR_CITY", "NAME");
        ADD_FAILURE() << "a name with a statement in it was taken";
    } catch (const EDatQueryFailed& e) {
        // Quoted as a whole, the text is the name of a table that does not exist, so Init fails,
        // and the error names the stored query and its file.
        EXPECT_TRUE(e.Message().contains("Псевдоним запроса AUTO_COMPLETE, файл quercomm.dat"));
    }
    // Both rows are still there, so the DELETE inside the name never ran.
    EXPECT_EQ(fb.Scalar("SELECT COUNT(*) FROM SPR_CITY").toInt(), 2);
}
