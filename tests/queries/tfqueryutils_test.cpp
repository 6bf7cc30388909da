// Formulas over a table, the value formulas of a stored query, a query
// loaded with saved settings, field captions, and filter texts rewritten
// into SQL conditions.
#include "procedures/CatalogueTestUtil.h"

#include "common/SysUtils.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "filters/CodeFilters.h"
#include "platform/db/DbError.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "queries/TfQueryUtils.h"
#include "tables/TblDescOps.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <tuple>

namespace {

// A marker in the result column, so a table of cases can hold expected errors beside expected
// values.
const char* const Raises = "<raises>";

// Turns a conversion error into the Raises marker and fails the test if that error carries a
// message. Other exceptions are not caught here. The table is null in each call, so a scope given
// here is tried without one.
QString Evaluated(const QString& formula, int kind, TEvIds* scope = nullptr)
{
    try {
        return EvalFormula(formula, kind, nullptr, scope);
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().isEmpty()) << formula.toStdString();
        return QString::fromUtf8(Raises);
    }
}

TEST(TfQueryUtils, EvalFormulaByType)
{
    // The kind is the type the result is asked in: 0, 4 and 5 take numbers, 1 takes text, 2 a date
    // and 3 a logical value. A mismatch raises instead of converting, so 2+3 asked as text fails.
    // A date plus one is the next day: 03.04.2005 gives 04.04.2005.
    struct TCase {
        const char* formula;
        int kind;
        const char* result;
    } cases[] = {
        {"", 3, "0"},  // not evaluated at all
        {"2+3", 0, "5"},
        {"2+3", 4, "5"},
        {"2+3", 5, "5"},
        {"2+3", 1, Raises},
        {"1=1", 0, Raises},  // a logical value asked as a number
        {"\"A\"+\"B\"", 1, "AB"},
        {"\"A\"", 2, Raises},
        {"[03.04.2005]+1", 2, "04.04.2005"},
        {"[03.04.2005]+1", 0, Raises},
        {"2+", 0, Raises},
        {"NOSUCHNAME", 1, Raises},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Evaluated(QString::fromUtf8(c.formula), c.kind), QString::fromUtf8(c.result))
            << c.formula << " kind " << c.kind;
    // Only the absence of an error is checked here, not the text a true logical value is given as.
    EXPECT_NE(Evaluated("1=1", 3), QString::fromUtf8(Raises));
}

TEST(TfQueryUtils, EvalQueryValuesPerTypeCode)
{
    // Each row becomes the parameter at the same index, and evaluation overwrites its Value in
    // place, so results are compared by position.
    struct TCase {
        int kind;
        const char* kept;
        const char* result;
    } cases[] = {
        {2, "05.06.2007", "05.06.2007"},      // a date stays
        {2, "[03.04.2005]+1", "04.04.2005"},  // a formula is evaluated
        {2, "", ""},                          // an empty one stays empty
        {3, "0", "0"},                        // kept
        {3, "15", "15"},                      // a non-zero integer is kept
        {3, "2+", ""},                        // evaluated; a failure empties it
        {4, "0", "0"},
        {4, "2+3", "5"},
        {0, "2+3", "5"},                      // always evaluated
        {1, "\"A\"+\"B\"", "AB"},
        {1, "2+3", ""},                       // the wrong type empties it
        {5, "2*3", "6"},
        {6, "2*3", "2*3"},                    // higher codes are left alone
    };
    // All rows share one description on purpose: a formula that fails must not stop those after
    // it. The kind 3 row with "2+" ends empty, and 2*3 further down still becomes 6.
    TQueryInfo info;
    for (const TCase& c : cases) {
        TQueryParam* p = info.Params.Add();
        p->Type = int8_t(c.kind);
        p->Value = QString::fromUtf8(c.kept);
    }
    // Macro values are evaluated as well, here to the text T1. An empty macro turns into "0",
    // unlike an empty date parameter, which stays empty.
    info.MacroParams.Add()->Value = "\"T\"+\"1\"";
    info.MacroParams.Add()->Value = "";
    EvalQueryValues(info, nullptr, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(info.Params.GetItem(int(i))->Value, QString::fromUtf8(cases[i].result))
            << cases[i].kind << " " << cases[i].kept;
    EXPECT_EQ(info.MacroParams.GetItem(0)->Value, "T1");
    EXPECT_EQ(info.MacroParams.GetItem(1)->Value, "0");

    // A macro's error reaches the caller.
    TQueryInfo bad;
    bad.MacroParams.Add()->Value = "2+";
    // The same broken formula in a parameter of type 3 only empties its value, so callers need to
    // expect exceptions from the macros.
    EXPECT_THROW(EvalQueryValues(bad, nullptr, nullptr), EConvertError);

    // The service the named queries ask for.
    TQueryInfo lent;
    lent.Params.Add()->Type = 0;
    lent.Params.GetItem(0)->Value = "1+1";
    // The service can be called only between registering and releasing. It changes the description
    // passed to it, so the result can still be checked after the release.
    RegisterTfQueryUtils();
    TService<IQueryValueFormulas>::Get().Call(lent);
    ReleaseTfQueryUtils();
    EXPECT_EQ(lent.Params.GetItem(0)->Value, "2");
}

TEST(TfQueryUtils, AnExtraScopeServesOnlyWithATable)
{
    TEvIdsBF scope(QStringLiteral("PARAMS"), QStringLiteral("Параметры"));
    // The constant has a Latin and a Cyrillic spelling and evaluates to the text NAME, which is
    // why adding "!" below gives NAME!.
    scope.AddId(new TEvIdConst(TEvSId("CURFIELD"), TEvSId("ТЕКПОЛЕ"), QStringLiteral("NAME"), QString()));
    EXPECT_EQ(Evaluated("CURFIELD", 1, &scope), QString::fromUtf8(Raises));
    // An empty table without any description is enough for the scope to be searched.
    TXTable table;
    EXPECT_EQ(EvalFormula("CURFIELD+\"!\"", 1, &table, &scope), "NAME!");
    // The scope stays the caller's and leaves the evaluator: usable again.
    EXPECT_EQ(EvalFormula("CURFIELD", 1, &table, &scope), "NAME");
}

// "Тест запроса" in the table editor: the value formulas name the edited
// table's fields, which an unopened data set has only once they are made
// from the description.
TEST(TfQueryUtils, FormulasNameFieldsOfAnUnopenedTable)
{
    TTblInfo info;
    info.Alias = QStringLiteral("SKLAD");
    // The types follow the codes used by the formulas: 0 for a number, 1 for text, 2 for a date.
    // No formula below names DAT.
    for (const auto& [name, type] : {std::pair{"SUMMA", 0}, std::pair{"NAME", 1}, std::pair{"DAT", 2}}) {
        TTblField* f = info.Fields.Add();
        f->FieldName = f->Alias = QString::fromLatin1(name);
        f->FieldType = uint8_t(type);
        f->Length = 20;
    }
    // Builds a new query for each run, because evaluation replaces the formulas with their
    // results. Reusing one query would leave the second run with the values emptied by the first.
    auto run = [&](bool withFields) {
        TQueryInfo query;
        for (const auto& [kind, formula] : {std::pair{0, "SUMMA+5"}, std::pair{1, "NAME+\"!\""}}) {
            TQueryParam* p = query.Params.Add();
            p->Type = int8_t(kind);
            p->Value = QString::fromUtf8(formula);
        }
        // The table is never opened. Attaching the description does not create its fields by
        // itself; CreateFieldsOn does, and the two runs differ only in that call.
        TXTable table;
        table.SetTblInfo(&info);
        if (withFields)
            CreateFieldsOn(table, info);
        EvalQueryValues(query, &table, nullptr);
        return QStringList{query.Params.GetItem(0)->Value, query.Params.GetItem(1)->Value};
    };
    EXPECT_EQ(run(false), (QStringList{QString(), QString()})) << "without fields the formulas fail and empty";
    // With no record to read, SUMMA counts as 0 and NAME as an empty text, so the formulas give
    // 0+5 = 5 and a lone "!".
    EXPECT_EQ(run(true), (QStringList{QStringLiteral("5"), QStringLiteral("!")}));
}

// Gives each test a catalogue file with a single query, Склад.Остатки, which has two text
// parameters and three macros. Their stored values "было" and "м" show afterwards what the saved
// settings left alone.
class TfQuerySettings : public CatalogueFixture {
protected:
    TfQuerySettings()
    {
        man.UseDatabasePaths = false;
        man.AddDatFile(MakeDat("q.dat", "QR", 50,
                               [](TConfigBase& base) {
                                   TQueryInfo info;
                                   info.Group = "Склад";
                                   info.Alias = "Остатки";
                                   for (const char* name : {"DATE1", "KOD"}) {
                                       TQueryParam* p = info.Params.Add();
                                       p->Name = name;
                                       p->Type = 1;
                                       p->Value = "было";
                                   }
                                   for (int i = 0; i < 3; ++i)
                                       info.MacroParams.Add()->Value = "м";
                                   info.SaveToBase(base);
                               }),
                       50);
    }
    TQueryMan man;
};

TEST_F(TfQuerySettings, ParametersByNameMacrosByPosition)
{
    std::unique_ptr<TQueryInfo> holder;
    // Both settings texts alternate a name line and a value line. For parameters the name is
    // matched without regard to case, so "kod" sets KOD to 15, and the unknown NOPE is skipped.
    // For macros the name lines are ignored: A and B go to the first two, and the third keeps its
    // stored value.
    LoadQueryInfoWithSettings(holder, "Склад.Остатки", "kod\n15\nNOPE\n1\n", man, "любое\nA\nимя\nB\n");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Params.FindParam("DATE1")->Value, "было");
    EXPECT_EQ(holder->Params.FindParam("KOD")->Value, "15");
    EXPECT_EQ(holder->MacroParams.GetItem(0)->Value, "A");
    EXPECT_EQ(holder->MacroParams.GetItem(1)->Value, "B");
    EXPECT_EQ(holder->MacroParams.GetItem(2)->Value, "м");

    // A query that is not there leaves an empty description.
    TQueryInfo* before = holder.get();
    // The holder gets a new object even when the query is not found, so pointers taken from it
    // earlier must not be used after a load. Here the old one serves only as an address to
    // compare.
    LoadQueryInfoWithSettings(holder, "Склад.Нет", "KOD\n1\n", man, QString());
    ASSERT_TRUE(holder);
    EXPECT_NE(holder.get(), before);
    EXPECT_EQ(holder->Params.Count(), 0);
    EXPECT_TRUE(holder->Alias.isEmpty());
}

TEST(TfQueryUtils, FieldCaptionSuffix)
{
    TTblInfo table;
    TTblField* f = table.Fields.Add();
    f->FieldName = f->Alias = "NAME";
    f->Caption = "Наименование";
    // The suffix brings its own leading separator, so it can be appended straight to a field name.
    // An unknown field gets question marks instead of an empty suffix.
    EXPECT_EQ(FormatFieldCaptionSuffix(table, "NAME"), " - [Наименование]");
    EXPECT_EQ(FormatFieldCaptionSuffix(table, "NOPE"), " - [???]");
}

TEST(TfQueryUtils, QueryFieldListsAndTypeLetters)
{
    // Codes 0 to 6 have letters of their own. The rows with 7 and -1 check that a code beyond
    // either end gives an asterisk.
    const struct {
        int type;
        const char* letter;
    } letters[] = {{0, "N"}, {1, "C"}, {2, "D"}, {3, "L"}, {4, "I"}, {5, "M"}, {6, "P"}, {7, "*"}, {-1, "*"}};
    for (const auto& l : letters)
        EXPECT_EQ(QueryFieldTypeLetter(l.type), l.letter) << l.type;

    TQueryInfo info;
    for (auto [name, type, caption] : {std::tuple{"KOD", 4, "Код"}, std::tuple{"SUMMA", 0, ""}}) {
        TFieldDesc* f = info.Fields.Add();
        f->Name = name;
        f->Type = type;
        f->Description = QString::fromUtf8(caption);
    }
    TQueryFieldLines list;
    // A leftover line shows that filling replaces the list instead of appending to it.
    list.Add("old", {});
    FillQueryFieldList(list, info, false);
    EXPECT_EQ(list.Lines, (QStringList{"KOD", "SUMMA"}));
    ASSERT_EQ(list.Objects.size(), 2u);
    // Objects runs parallel to Lines: the entry at an index describes the field shown on that
    // line.
    EXPECT_EQ(list.Objects[1].Name, "SUMMA");
    FillQueryFieldList(list, info, true);
    // With the details on, the type letter comes first and the caption after a comma. SUMMA has no
    // caption, so the comma goes too.
    EXPECT_EQ(list.Lines, (QStringList{"KOD - [I, Код]", "SUMMA - [N]"}));
}

TEST(TfQueryUtils, ReservedKeysAndTheirPurposes)
{
    const QStringList keys = ReservedTfKeys().split(u'\n');
    // The order counts, and so do repeats: Ctrl+F4 stands in the list twice, so a comparison as
    // sets would miss a change.
    EXPECT_EQ(keys, (QStringList{"F9",      "Ctrl+X",  "Ctrl+B",  "Ctrl+S",  "Esc",     "Ctrl+N", "F4",
                                 "F2",      "F6",      "F5",      "Alt+F6",  "Alt+F5",  "F7",     "F8",
                                 "Ins",     "Ctrl+W",  "Alt+Ins", "F1",      "Ctrl+F4", "Alt+Tab", "Ctrl+Tab",
                                 "Alt+F4",  "Ctrl+F4", "Ctrl+F6", "Ctrl+I"}));
    // One key=purpose pair to a line, with no line break after the last.
    EXPECT_EQ(TfKeyPurposes(), "F9=вызова экранной формы\nCtrl+N=добавления записи\nCtrl+I=вставки новой записи");
}

TEST(TfQueryUtils, RewriteNullComparisons)
{
    // An equals sign becomes IS NULL, while both <> and > become IS NOT NULL. Blanks around the
    // operator shrink to one, and each rewrite ends in a blank of its own, so "B > NULL AND" comes
    // out with two blanks before AND.
    struct TCase {
        const char* text;
        const char* result;
    } cases[] = {
        {"(A=NULL) Or (B<>NULL)", "(A IS NULL ) Or (B IS NOT NULL )"},
        {"A = null", "A IS NULL "},
        {"B > NULL AND C=1", "B IS NOT NULL  AND C=1"},
        {"A IS NULL", "A IS NULL"},                   // no comparison before it
        {"NULL", "NULL"},
        {"ISNULL", "ISNULL"},                         // the end of a longer name
        {"A=NULLX", "A=NULLX"},                       // the start of a longer name
        {"A='=NULL'", "A='=NULL'"},                   // inside a literal
        {"A=\"x <> NULL\" OR B=NULL", "A=\"x <> NULL\" OR B IS NULL "},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RewriteNullComparisons(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

TEST(TfQueryUtils, QualifyFilterFields)
{
    // Bare names are put in upper case and quotes, so current_date becomes "CURRENT_DATE", while a
    // bracketed name may hold blanks and keeps its case. Literals stay as they are, even 'KOD'
    // beside the field KOD. Outer blanks are trimmed before the NULL comparisons are rewritten, so
    // a filter of blanks gives an empty text and not a lone prefix.
    struct TCase {
        const char* filter;
        const char* prefix;
        const char* result;
    } cases[] = {
        {"  KOD = 1 and NAME <> NULL ", "T", "T.\"KOD\" = 1 and T.\"NAME\" IS NOT NULL "},
        {"KOD = 'KOD'", "T1", "T1.\"KOD\" = 'KOD'"},
        {"(A=1) or (B=2) or (C=NULL)", "X", "(X.\"A\"=1) or (X.\"B\"=2) or (X.\"C\" IS NULL )"},
        {"KOD = NULL", "", "\"KOD\" IS NULL "},
        {"   ", "T", ""},
        // Names that are words of SQL, in any case, bracketed or not.
        {"USER = 'x' AND [ORDER] > 1 OR current_date = NULL", "MAIN",
         "MAIN.\"USER\" = 'x' AND MAIN.\"ORDER\" > 1 OR MAIN.\"CURRENT_DATE\" IS NULL "},
        {"[My Field] = 1", "", "\"My Field\" = 1"},
        // A text of the server's own syntax goes as written without a prefix.
        {"A IS NULL", "", "A IS NULL"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QualifyFilterFields(nullptr, QString::fromUtf8(c.filter), 0, QString::fromUtf8(c.prefix)),
                  QString::fromUtf8(c.result))
            << c.filter;

    // Only an identifier is a prefix; the parser's errors pass on.
    for (const char* prefix : {"T; DROP TABLE X", "1T", "T.U", "\"T\""})
        EXPECT_THROW(QualifyFilterFields(nullptr, "KOD = 1", 0, QString::fromUtf8(prefix)), Exception) << prefix;
    // The prefix is valid here, so the exception can come only from the filter text.
    EXPECT_THROW(QualifyFilterFields(nullptr, "KOD = = 1", 0, "T"), Exception);

    // The table-form filter translation lent to the filters.
    RegisterTfQueryUtils();
    // Spacing inside the filter is kept: "KOD=1" has no blanks and gets none.
    EXPECT_EQ(TService<IFilterTextToSql>::Get().FilterTextToSql(nullptr, "KOD=1", 0, "T"), "T.\"KOD\"=1");
    ReleaseTfQueryUtils();
}

TEST(TfQueryUtils, PopupPosNearCell)
{
    // The pop-up is 200 by 100. Below the first cell it starts at y = 200+20 = 220. From x = 700
    // it would end at 900, past the screen's 800, so it goes to 700-200 = 500. Below y = 580 it
    // would end at 680, past 600, so it goes above, to 560-100 = 460.
    const QRect screen(0, 0, 800, 600);
    const QRect client(100, 50, 400, 300);
    const QSize size(200, 100);
    struct TCase {
        const char* name;
        QRect cell;
        QPoint pos;
    } cases[] = {
        {"below, from the cell's left edge", {300, 200, 80, 20}, {300, 220}},
        {"the last screen column: left of the cell", {700, 200, 100, 20}, {500, 220}},
        {"the first screen column: right of the cell", {0, 200, 80, 20}, {80, 220}},
        {"near the bottom: above the cell", {300, 560, 80, 20}, {300, 460}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PopupPosNearCell(&c.cell, size, screen, client), c.pos) << c.name;
    // A cell starting before the pop-up's width with the screen shifted:
    // it starts right of the cell.
    const QRect cell(850, 200, 80, 20);
    // Counted from the screen's left edge at 800, the cell starts at 50, less than the pop-up's
    // width of 200, so x becomes 850+80 = 930.
    EXPECT_EQ(PopupPosNearCell(&cell, size, QRect(800, 0, 800, 600), client), QPoint(930, 220));
    // Without a cell the pop-up is centred on the client area: 100+(400-200)/2 = 200 and
    // 50+(300-100)/2 = 150.
    EXPECT_EQ(PopupPosNearCell(nullptr, size, screen, client), QPoint(200, 150));
    // With odd sizes the leftover space is halved and rounded down: 199/2 gives 99, so x is 199
    // and y is 149.
    EXPECT_EQ(PopupPosNearCell(nullptr, QSize(201, 101), screen, client), QPoint(199, 149));
}

}  // namespace
