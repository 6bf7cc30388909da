// The rules of the query parameter-value dialog and the stored queries as the
// table-form editor sees them: rows, plain values per type, values taken up
// to a refused one, the check button, and the editor's query lookups over a
// "queries.dat" made here.
#include "configbase/ConfigBase.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryParamValues.h"
#include "queries/TfQueryUtils.h"
#include "tableforms/TfLinkEdit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Checks how parameter values of a query are shown, stored and tested against their type, and how
// the table-form editor looks queries up. The first tests build descriptions in memory with
// Described and pass a stub compiler that knows a few formula names, so no real formula engine
// takes part. The fixture at the end writes a real "queries.dat", lets the global catalogue read
// it and goes through the registered lookup service. There the file has to be complete and closed
// before the catalogue is reloaded.
TQueryInfo Described(std::initializer_list<std::pair<const char*, int>> params)
{
    TQueryInfo info;
    for (const auto& [name, type] : params) {
        TQueryParam* p = info.Params.Add();
        p->Name = name;
        p->Type = int8_t(type);
    }
    return info;
}

// Formulas the stub compiler knows: text → result type; others do not compile.
TParamCompile Compiler(std::map<QString, int> known, QStringList* asked = nullptr)
{
    // The map is captured by value, so a temporary may be passed in; asked is a bare pointer and
    // must outlive the returned function.
    return [known, asked](const QString& text, int& type) {
        // Noted before the lookup, so a text that does not compile also counts as asked.
        if (asked)
            *asked << text;
        const auto at = known.find(text);
        if (at == known.end())
            return false;
        // Set on success alone; for an unknown text the caller's type stays as it was.
        type = at->second;
        return true;
    };
}

} // namespace

TEST(QueryParamValues, RowsShowEmptyValuesAsZero)
{
    // Covers an empty number, an empty text and a filled date. An empty value is shown as 0, in
    // quotes for a text, while a value that is there is shown as it stands.
    TQueryInfo info = Described({{"N", 0}, {"T", 1}, {"D", 2}});
    info.Params.GetItem(2)->Value = "01.02.2003";
    const auto rows = QueryParamRows(info, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Value, "0");
    EXPECT_EQ(rows[1].Value, "\"0\"");
    EXPECT_EQ(rows[2].Value, "01.02.2003");
    // A macro row takes its name from the description. The second macro has none and gets a name
    // from its position counted from 1, hence "Параметр 2".
    info.MacroParams.Add()->Description = "Склад";
    info.MacroParams.Add()->Value = "X";
    const auto macros = QueryParamRows(info, true);
    ASSERT_EQ(macros.size(), 2u);
    EXPECT_EQ(macros[0].Name, "Склад");
    EXPECT_EQ(macros[0].Value, "\"0\"");
    EXPECT_EQ(macros[1].Name, "Параметр 2");
    EXPECT_EQ(macros[1].Value, "X");
    // The known types run from 0 to 4; the numbers on both sides get the name for unknown.
    EXPECT_EQ(QueryParamTypeName(-1), "неизвестный");
    EXPECT_EQ(QueryParamTypeName(4), "целый");
    EXPECT_EQ(QueryParamTypeName(5), "неизвестный");
}

TEST(QueryParamValues, EachTypeWithPlainValuesAndFormulas)
{
    // A value passes if it is plain for its type or compiles to a fitting result. "7.5" is no
    // integer and no known formula, so type 4 refuses it, while NUMF passes there with a number
    // result. Type 5 takes "15" but not NUMF, and an empty value passes for a number.
    struct Case {
        int type;
        const char* value;
        bool taken;
    } const cases[] = {
        {-1, "что угодно", true},
        {0, "12", true},        {0, "abc", false},       {0, "NUMF", true},  {0, "TEXTF", false},
        {1, "любой текст", true},
        {2, "01.02.2003", true}, {2, "30.12.1899", false}, {2, "DATEF", true},
        {3, "0", true},         {3, "1", true},          {3, "2", false},     {3, "LOGF", true},
        {4, "7", true},         {4, "7.5", false},       {4, "NUMF", true},
        {5, "15", true},       {5, "NUMF", false},
        {0, "", true},
    };
    const TParamCompile compile = Compiler({{"NUMF", 0}, {"TEXTF", 1}, {"DATEF", 2}, {"LOGF", 3}});
    for (const Case& c : cases) {
        TQueryInfo info = Described({{"P", c.type}});
        // The result is the index of the refused value, 0 with a single parameter, or -1 when all
        // were taken.
        EXPECT_EQ(StoreQueryParamValues(info, false, {QString::fromUtf8(c.value)}, compile), c.taken ? -1 : 0)
            << c.type << ' ' << c.value;
        // Holds for refused values too: the text is stored before the refusal is returned.
        EXPECT_EQ(info.Params.GetItem(0)->Value, QString::fromUtf8(c.value));
    }
}

TEST(QueryParamValues, ARefusedValueStopsAfterTakingItself)
{
    TQueryInfo info = Described({{"A", 0}, {"B", 0}, {"C", 0}});
    info.Params.GetItem(2)->Value = "old";
    // "abc" at index 1 is stored and ends the run, so "3" never reaches C. Nothing is rolled back:
    // A and B keep the new texts, and a caller that wants the old values must work on a copy.
    EXPECT_EQ(StoreQueryParamValues(info, false, {"1", "abc", "3"}, Compiler({})), 1);
    EXPECT_EQ(info.Params.GetItem(0)->Value, "1");
    EXPECT_EQ(info.Params.GetItem(1)->Value, "abc");
    EXPECT_EQ(info.Params.GetItem(2)->Value, "old");
    EXPECT_EQ(RefusedParamText("B"), "Значение параметра B не соответствует его типу.");
    // Macro parameters take any text.
    info.MacroParams.Add();
    info.MacroParams.Add();
    // The compiler knows no formula at all, yet "2+" is taken, so macro values are not checked.
    EXPECT_EQ(StoreQueryParamValues(info, true, {"X", "2+"}, Compiler({})), -1);
    EXPECT_EQ(info.MacroParams.GetItem(1)->Value, "2+");
}

TEST(QueryParamValues, CheckButton)
{
    // A plain date fits without the compiler. For the rest the compiled result type decides: TEXTF
    // gives 1 where 0 is wanted, and the error names the wanted type. A macro wants a text
    // whatever its type column says, and -1 accepts any result. A text that does not compile
    // leaves Error empty.
    struct Case {
        int type;
        bool macro;
        const char* text;
        bool fits, compiled;
        const char* error;
        bool askedCompiler;
    } const cases[] = {
        {2, false, "01.02.2003", true, true, "", false},
        {2, false, "30.12.1899", true, true, "", true}, // day number 0: compiled
        {2, false, "DATEF", true, true, "", true},
        {0, false, "TEXTF", false, true, "Формула должна возвращать результат типа: число", true},
        {4, false, "NUMF", true, true, "", true},
        {3, false, "NUMF", false, true, "Формула должна возвращать результат типа: логический", true},
        {0, true, "NUMF", false, true, "Формула должна возвращать результат типа: строка", true},
        {1, false, "2+", false, false, "", true},
        {-1, false, "TEXTF", true, true, "", true},
    };
    for (const Case& c : cases) {
        QStringList asked;
        const TParamCheck check = CheckQueryParamValue(
            c.type, c.macro, QString::fromUtf8(c.text),
            Compiler({{"NUMF", 0}, {"TEXTF", 1}, {"DATEF", 2}, {"30.12.1899", 2}}, &asked));
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(check.Checked);
        EXPECT_EQ(check.Fits, c.fits && check.Compiled);
        EXPECT_EQ(check.Error, QString::fromUtf8(c.error));
        // Shows whether the text was settled as a plain value or had to be compiled.
        EXPECT_EQ(!asked.isEmpty(), c.askedCompiler);
    }
    // Blanks alone count as nothing to check, which Checked tells apart from a failed check.
    EXPECT_FALSE(CheckQueryParamValue(0, false, "   ", Compiler({})).Checked);
}

class TfQueryLookupsTest : public ::testing::Test {
protected:
    // The folder is set before Reload, since the catalogue finds "queries.dat" through it, and the
    // base is closed before that file is read.
    TfQueryLookupsTest()
    {
        folder.QueryDatFolder = dir.path() + u'/';
        TConfigBase base;
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(base.Create(dir.filePath("queries.dat"), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        // One lookup query per group and one query that is no lookup, for the IsLookupQuery
        // checks.
        for (const auto& [group, alias, lookup] :
             {std::tuple{"Основная", "GOODS", true}, std::tuple{"Склад", "STOCK", true},
              std::tuple{"Склад", "PLAIN", false}}) {
            TQueryInfo info;
            info.Group = group;
            info.Alias = alias;
            info.Caption = QStringLiteral("Запрос ") + alias;
            info.ReferenceBook = lookup;
            for (const auto& [name, type] : {std::pair{"KOD", 0}, std::pair{"NAME", 1}}) {
                TQueryParam* p = info.Params.Add();
                p->Name = name;
                p->Type = int8_t(type);
            }
            info.MacroParams.Add()->Description = "M1";
            TFieldDesc* f = info.Fields.Add();
            f->Name = "ID";
            f->Description = "Код";
            info.SaveToBase(base);
        }
        base.Close();
        GlobalQueryMan().Reload();
        RegisterTfQueryUtils();
    }
    // Lets go of the service and then of the global catalogue while the folder object and the
    // temporary directory still exist; the members are destroyed after this body.
    ~TfQueryLookupsTest() override
    {
        ReleaseTfQueryUtils();
        DoneQueryMan();
    }
    QTemporaryDir dir;
    TQueryDatFolder folder;
    // Has to stay below folder, whose address it registers: members are built in order and
    // destroyed in reverse.
    TServiceScope<TQueryDatFolder> folderScope{&folder};
};

TEST_F(TfQueryLookupsTest, ValueTextsAndTheLookupFilter)
{
    ITfQueryLookups& q = TService<ITfQueryLookups>::Get();
    // Values come as pairs of lines, name then value. They are matched by name whatever the case
    // and order: "name" comes first here but belongs to the second parameter.
    auto info = q.Load("Склад.STOCK", "name\nабв\nKOD\n0\n", "M1\nX\n");
    ASSERT_TRUE(info);
    const TTfQueryView view = q.View(*info);
    EXPECT_EQ(view.Alias, "STOCK");
    EXPECT_EQ(view.Caption, "Запрос STOCK");
    EXPECT_EQ(view.Params, 2);
    EXPECT_EQ(view.Macros, 1);
    // A numeric "0" stays "0"; a text parameter's "0" is a blank.
    info->Params.GetItem(1)->Value = "0";
    // Written in the order of the parameters, not of the text given to Load.
    EXPECT_EQ(q.ValueText(*info, false), "KOD\n0\nNAME\n \n");
    EXPECT_EQ(q.ValueText(*info, true), "M1\nX\n");
    QString caption;
    EXPECT_TRUE(q.ResultFieldCaption(*info, "ID", caption));
    EXPECT_EQ(caption, "Код");
    EXPECT_FALSE(q.ResultFieldCaption(*info, "NOPE", caption));
    // Found without naming its group "Основная"; the queries of "Склад" are asked for with theirs.
    EXPECT_EQ(q.CaptionOf("GOODS"), "Запрос GOODS");
    EXPECT_EQ(q.CaptionOf("Склад.NONE"), "???");
    // An unknown query still gives an object, so the failure has to be read from the empty alias,
    // not from a null result.
    EXPECT_TRUE(q.View(*q.Load("Склад.NONE", "KOD\n1\n", QString())).Alias.isEmpty());
    EXPECT_TRUE(IsLookupQuery("GOODS"));
    EXPECT_TRUE(IsLookupQuery("Склад.STOCK"));
    EXPECT_FALSE(IsLookupQuery("Склад.PLAIN"));
    EXPECT_FALSE(IsLookupQuery("Склад.NONE"));
}
