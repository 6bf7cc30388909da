// Report template formulas: the constants of parameters, columns and group
// totals by formula kind, the checks with their error texts, the builder
// behind its service, caption formulas over a real Firebird query, and the
// query sources read once per alias and path.
#include "../platform/FbTestDatabase.h"

#include "common/ConfigAccess.h"
#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "configbase/ConfigBase.h"
#include "evaluator/Evaluate.h"
#include "queries/QueryInfo.h"
#include "reports/EvConstMan.h"
#include "evaluator/FormulaBuilder.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// Shared ground for the formula tests: a template with parameters, a column tree and one group in
// Info, a separate source description in Table, and a presenter that collects message boxes in
// Boxes. The other fixtures in this file derive from it, so a change to a name, type or value set
// up here moves the expected results of their tests too.
class XRFormulas : public ::testing::Test {
protected:
    XRFormulas()
    {
        // The function scopes must exist before any test compiles a formula. The destructor
        // releases them in reverse order, and its body runs before the members are destroyed, so
        // Info and Table outlive the scopes.
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        Table.Alias = "SALES_T";
        Table.TableName = "SALES";
        // These numbers come back as result types in the check test: SUMMA yields 0, NAME yields 1
        // and DT yields 2.
        for (auto [name, type] : {std::pair{"SUMMA", 0}, std::pair{"NAME", 1}, std::pair{"DT", 2}}) {
            TTblField* f = Table.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
        }
        auto param = [this](const char* name, uint8_t type, const char* value) {
            TXRParam* p = Info.Params.AddParam();
            p->Name = QString::fromUtf8(name);
            p->Type = type;
            p->Value = QString::fromUtf8(value);
        };
        param("P_INT", 4, "7");
        param("P_TEXT", 1, "abc");
        param("P_DATE", 2, "01.02.2024");
        param("P_BOOL", 3, "True");
        // Type 9 stands for a type with no matching constant kind. The constant is still created,
        // but as evNone, which ParameterConstantsByTypeAndOnlyOnce relies on.
        param("P_ODD", 9, "x");
        TXRHeaderItem* top = Info.HeaderRoot()->AddSubItem();
        top->Name = "ITEM1";
        Column(top, "ITEM2", "SUMCOL", xvtNumber);
        // ITEM3 has an empty alias, so the cases reach it by item name, while ITEM2 is reached
        // both as REPCOLS.ITEM2 and as REPCOLS.SUMCOL.
        Column(top, "ITEM3", "", xvtText);
        Column(top, "ITEM4", "FLAG", xvtLogical);
        Column(top, "ITEM5", "ODD", xvtUnknown);
        TXRGroup* group = Info.Groups.AddGroup();
        group->Identifier = "GROUP1";
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        // The raw pointer stays good after push_back because the vector holds unique_ptrs: the
        // line itself does not move even if the vector grows.
        TXRTotalLine* line = group->Lines.back().get();
        line->Identifier = "TLINE1";
        line->AddItem(nullptr, nullptr)->Identifier = "TITEM1";
        line->GetItem(0)->ValueType = xvtNumber;
        // A plain pointer to a group living in Info.Groups, handed to CheckFormula when a case
        // wants the group's total lines to be visible.
        Group = group;
    }
    ~XRFormulas() override
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
    // Adds one item under the parent and splits its two names: the item name goes to the header
    // item, the alias and the value type to its column. Formulas can use either name after
    // REPCOLS.
    void Column(TXRHeaderItem* parent, const char* name, const char* alias, uint8_t type)
    {
        TXRHeaderItem* item = parent->AddSubItem();
        item->Name = QString::fromUtf8(name);
        TXRColumn* column = item->GetColumn();
        column->Alias = QString::fromUtf8(alias);
        column->ValueType = type;
    }

    struct TRounding : IRoundingSwitch {
        bool UseRoundN() override { return false; }
    } Rounding;
    // Has to follow Rounding: members are built in declaration order and destroyed in reverse, so
    // the service is registered after the object exists and withdrawn before it goes.
    TServiceScope<IRoundingSwitch> RoundingScope{&Rounding};
    std::vector<TMessageBoxRequest> Boxes;
    // Answers every request with IDOK at once, so no test waits for a user. The handler writes to
    // Boxes, which is therefore declared before it and outlives it.
    THookScope<IMessageBoxPresenter> Presenter{[this](const TMessageBoxRequest& r) {
        Boxes.push_back(r);
        return IDOK;
    }};
    TXRInfo Info;
    TTblInfo Table;
    TXRGroup* Group = nullptr;
};

TEST_F(XRFormulas, CheckByKindWithTypesAndPositions)
{
    struct TCase {
        const char* Formula;
        // Decides which names a formula may use. In the cases below kind 0 resolves source fields,
        // kind 3 resolves REPCOLS, and kind 4 resolves the total lines of the group that is passed
        // in.
        int Kind;
        // True passes Table to the check, false passes null. Formulas built on parameters or
        // columns alone must compile without a source description.
        bool Described;
        bool WithGroup;
        int Expected;  // -1: no result type asked
        bool Ok;
        int Type;      // the type written back
        const char* Error;
    };
    const std::vector<TCase> cases = {
        {"SUMMA * 2", 0, true, false, 1, true, 0, ""},
        {"NAME", 0, true, false, 0, true, 1, ""},
        {"DT", 0, true, false, 0, true, 2, ""},
        {"SUMMA > P_INT", 0, true, false, 3, true, 3, ""},
        {"P_TEXT + \"x\"", 0, false, false, 0, true, 1, ""},
        {"P_DATE", 0, false, false, 0, true, 2, ""},
        {"P_BOOL", 0, false, false, 0, true, 3, ""},
        // A logical asked of a number: compiles, but fails.
        {"SUMMA", 0, true, false, 3, false, 0, "Формула:\n'SUMMA'\nдолжна возвращать логический тип!"},
        {"SUMMA +", 0, true, false, -1, false, 0, "Позиция ошибки:  "},
        {"NOSUCH", 0, true, false, -1, false, 0, "Позиция ошибки:  "},
        // Columns exist for kind 3 only, by item name and by alias.
        {"REPCOLS.ITEM2", 0, true, false, -1, false, 0, "Сообщение:  "},
        {"REPCOLS.ITEM2 * 2", 3, true, false, 0, true, 0, ""},
        {"REPCOLS.SUMCOL", 3, true, false, 0, true, 0, ""},
        {"REPCOLS.ITEM3", 3, true, false, 0, true, 1, ""},
        {"REPCOLS.FLAG", 3, false, false, 3, true, 3, ""},
        {"REPCOLS.ITEM5", 3, true, false, -1, false, 0, "Сообщение:  "},
        // Kinds 3 and 4 see no fields of the source.
        {"SUMMA", 3, true, false, -1, false, 0, "Сообщение:  "},
        {"TLINE1.TITEM1 * 2", 4, true, true, 0, true, 0, ""},
        {"TLINE1.TITEM1", 4, true, false, -1, false, 0, "Сообщение:  "},
        {"TLINE1.TITEM1", 0, true, true, -1, false, 0, "Сообщение:  "},
    };
    for (const TCase& c : cases) {
        // Goes in as the wanted type and comes out as the actual one. "SUMMA * 2" asks for 1,
        // succeeds and leaves 0, so a different type is normally corrected and not refused; asking
        // SUMMA for 3, the logical type, is the mismatch that fails.
        int type = c.Expected;
        QString error;
        const bool ok = Info.CheckFormula(c.Described ? &Table : nullptr, QString::fromUtf8(c.Formula),
                                          c.Expected < 0 ? nullptr : &type, &error, c.Kind,
                                          c.WithGroup ? Group : nullptr);
        EXPECT_EQ(ok, c.Ok) << c.Formula << " " << error.toStdString();
        if (c.Ok) {
            EXPECT_TRUE(error.isEmpty()) << c.Formula;
            // With a negative Expected a null pointer was passed and type still holds -1, so there
            // is nothing to compare.
            if (c.Expected >= 0)
                EXPECT_EQ(type, c.Type) << c.Formula;
        } else {
            // The expected text may sit anywhere in the error. That is needed for the position
            // line, which follows the message line, and an error prefix is covered by the same
            // test.
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Error)) || error.contains(QString::fromUtf8(c.Error)))
                << c.Formula << " " << error.toStdString();
        }
    }
    // Every call above passed an error string, so even the failing formulas must report through it
    // and show no box.
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(XRFormulas, ErrorPositionIsTheEvaluatorsAndBoxesWithoutATarget)
{
    QString error;
    ASSERT_FALSE(Info.CheckFormula(&Table, "SUMMA + ", nullptr, &error, 0, nullptr));
    // A bare evaluator is given a formula broken in the same way, with an operator and no right
    // operand. Its message is then the expected text, so the test does not repeat the evaluator's
    // wording. The comparison stops before the position number.
    TEvaluate probe(QString(), 0x11, false);
    const TEvError e = probe.Evaluate("1 + ");
    EXPECT_TRUE(error.startsWith("Сообщение:  " + e.GetMessage() + "\nПозиция ошибки:  ")) << error.toStdString();

    // With a null error pointer the outcome goes to a message box, and that includes success.
    EXPECT_TRUE(Info.CheckFormula(&Table, "SUMMA", nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Ошибок нет");
    EXPECT_EQ(Boxes[0].caption, "Проверка формулы");
    // The mask 0xF0 keeps the icon bits of the message box flags, so the button choice does not
    // affect the comparison.
    EXPECT_EQ(Boxes[0].flags & 0xF0, MB_ICONINFORMATION);
    EXPECT_FALSE(Info.CheckFormula(&Table, "SUMMA +", nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].caption, "Ошибка в формуле");
    EXPECT_EQ(Boxes[1].flags & 0xF0, MB_ICONEXCLAMATION);
}

TEST_F(XRFormulas, ParameterConstantsByTypeAndOnlyOnce)
{
    TEvaluate ev(QString(), 0x11, false);
    {
        // Lives in an inner block so that it is destroyed while ev still exists; the lookup after
        // the block depends on that.
        TEvConstMan constants(&ev, true);
        AddParamConstants(constants, Info.Params);
        TXRParam* again = Info.Params.AddParam();
        again->Name = "P_INT";
        // The duplicate carries another type on purpose. Had it replaced the first P_INT, the
        // table below would find evText in place of evNumber.
        again->Type = 1;
        AddParamConstants(constants, Info.Params);  // an existing name is not added again
        struct TCase {
            const char* Name;
            quint8 Type;
        };
        for (const TCase& c : {TCase{"P_INT", evNumber}, TCase{"P_TEXT", evText}, TCase{"P_DATE", evDate},
                               TCase{"P_BOOL", evLogical}, TCase{"P_ODD", evNone}}) {
            TEvId* id = ev.FindId(QString::fromUtf8(c.Name));
            ASSERT_NE(id, nullptr) << c.Name;
            EXPECT_EQ(id->GetType(), c.Type) << c.Name;
            EXPECT_EQ(id->GetGroup().Name, "Параметры отчета");
            // An id obtained from FindId is given back with Release once its type and group have
            // been read.
            TEvId::Release(id);
        }
        ev.SetFlags(0);
        ASSERT_EQ(ev.Evaluate("P_INT * 2").Code, 0);
        // P_INT was stored as the text "7" and takes part as a number: 7 * 2 = 14. After SetValue
        // puts 5 in its place, the same formula gives 10.
        EXPECT_EQ(ev.GetResult().AsFloat(), 14.0);
        EXPECT_TRUE(constants.SetValue("P_INT", TMValue(5.0)));
        // Setting an unknown name reports failure and does not create a constant.
        EXPECT_FALSE(constants.SetValue("NOPE", TMValue(5.0)));
        ASSERT_EQ(ev.Evaluate("P_INT * 2").Code, 0);
        EXPECT_EQ(ev.GetResult().AsFloat(), 10.0);
    }
    // The owning manager took its scopes away.
    EXPECT_EQ(ev.FindId("P_INT"), nullptr);
}

TEST_F(XRFormulas, EditFormulaGoesThroughTheBuilderService)
{
    QString formula = "SUMMA";
    // No builder is registered yet, so the call shows one box, returns false and leaves the
    // formula as it was.
    EXPECT_FALSE(Info.EditFormula(&Table, formula, nullptr, 0, nullptr));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(formula, "SUMMA");

    struct TBuilder : IFormulaBuilder {
        bool Answer = true;
        QString Seen;
        bool EditFormula(TEvaluate& ev, QObject*, const QString&) override
        {
            Seen = ev.GetText();
            // The builder sees the template's names.
            TEvId* id = ev.FindId("P_INT");
            // Noted before the release, so the pointer is not looked at afterwards.
            const bool known = id != nullptr;
            TEvId::Release(id);
            ev.SetText(known ? "SUMMA * P_INT" : "unknown");
            return Answer;
        }
    } builder;
    // Registers the builder until the end of the test; the same EditFormula call that failed above
    // now succeeds.
    TServiceScope<IFormulaBuilder> scope(&builder);
    EXPECT_TRUE(Info.EditFormula(&Table, formula, nullptr, 0, nullptr));
    EXPECT_EQ(builder.Seen, "SUMMA");
    EXPECT_EQ(formula, "SUMMA * P_INT");
    builder.Answer = false;
    EXPECT_FALSE(Info.EditFormula(&Table, formula, nullptr, 0, nullptr));
    EXPECT_EQ(formula, "SUMMA * P_INT");
}

// Adds a real Firebird table with exactly one row, so the first row is also the last and the
// end-of-data case can be reached with one step.
class XRCaptions : public XRFormulas {
protected:
    XRCaptions()
    {
        Db.Exec("CREATE TABLE CROSS_T (NAME VARCHAR(20))");
        Db.Exec("INSERT INTO CROSS_T VALUES ('январь')");
    }
    TFbTestDatabase Db{QStringLiteral("CAPDB")};
};

TEST_F(XRCaptions, ValueEmptyValueAtTheEndAndError)
{
    TQuery q;
    q.DatabaseName = Db.Alias;
    q.SetSQL("SELECT * FROM CROSS_T");
    TXRHeaderItem* item = Info.HeaderRoot()->AddSubItem();
    item->Caption = "старый";

    item->CaptionFormula = QString();
    Info.EvaluateCaptionFormula(*item, nullptr, &q);
    EXPECT_EQ(item->Caption, "старый");
    // Checking Active matters because the caption alone would also stay unchanged if the query had
    // been opened needlessly.
    EXPECT_FALSE(q.Active());  // no formula: nothing is opened

    item->CaptionFormula = "NAME + \" \" + P_TEXT";
    Info.EvaluateCaptionFormula(*item, nullptr, &q);
    // The evaluation opened the query itself. NAME comes from its row and P_TEXT from the
    // template's parameters, joined in one expression.
    EXPECT_EQ(item->Caption, "январь abc");

    item->CaptionFormula = "NAME";
    // Last stays on the single row and Next then runs into the end, so Eof is set although a row
    // exists. An implementation that took Eof to mean "no rows" would write "(нет)" here.
    q.Last();
    q.Next();
    ASSERT_TRUE(q.Eof());
    Info.EvaluateCaptionFormula(*item, nullptr, &q);
    EXPECT_EQ(item->Caption, "январь") << "the last row is still current";
    q.Close();
    // The same formula over a result with no rows at all: here the placeholder replaces the
    // caption.
    q.SetSQL("SELECT * FROM CROSS_T WHERE 1 = 0");
    Info.EvaluateCaptionFormula(*item, nullptr, &q);
    EXPECT_EQ(item->Caption, "(нет)");

    // The caption is put back first, so that an unchanged value after the failing formula can be
    // told from the placeholder of the previous step.
    item->Caption = "старый";
    item->CaptionFormula = "NAME +";
    Info.EvaluateCaptionFormula(*item, nullptr, &q);
    EXPECT_EQ(item->Caption, "старый");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.startsWith("Ошибка при расчете заголовка колонки отчета.\nФормула: NAME +\nОшибка: "))
        << Boxes[0].text.toStdString();

    // A data set that does not open is reported and the formula goes on.
    TQuery broken;
    broken.DatabaseName = Db.Alias;
    broken.SetSQL("SELECT * FROM NO_SUCH_TABLE");
    // Uses a parameter and no field, so it can still be computed when the data set stays closed.
    item->CaptionFormula = "P_TEXT";
    Info.EvaluateCaptionFormula(*item, nullptr, &broken);
    EXPECT_EQ(item->Caption, "abc");
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[1].text.startsWith("Ошибка при выполнении запроса .\nСообщение:  "));
    EXPECT_EQ(Boxes[1].caption, "Ошибка");
}

// Puts query descriptions in a store file and a matching table in a real database, so the tests
// cover both reading a description and running its SQL.
class RepQuerySources : public XRFormulas {
protected:
    RepQuerySources()
    {
        // Created before any test works with the stored queries and freed in the destructor body,
        // which runs before Db and the other members are destroyed.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE T (A INTEGER)");
        Db.Exec("INSERT INTO T VALUES (3)");
        Path = Dir.filePath("q.dat");
        TConfigBase base;
        // An EXPECT because a constructor cannot contain gtest's fatal ASSERT macros.
        EXPECT_TRUE(base.Create(Path, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        base.SetPriority(50);
        Query(base, "Q_ROWS", true, "SELECT A FROM T WHERE A > :LIMIT");
        Query(base, "Q_EXEC", false, "UPDATE T SET A = 1");
        // Its description reads without trouble; the missing table would matter when the SQL is
        // run. The tests create this data set without opening it.
        Query(base, "Q_BAD", true, "SELECT NOPE FROM NO_TABLE");
        base.Close();
    }
    ~RepQuerySources() override { DATABASE_CONNECT_SAVE::FreeLogonMap(); }
    // Gives every stored query a LIMIT parameter of "1", used by its SQL or not. The table holds
    // 3, so the stored limit lets the row through and a limit of 5 shuts it out.
    void Query(TConfigBase& base, const char* alias, bool rows, const char* sql)
    {
        TQueryInfo info;
        info.Alias = QString::fromUtf8(alias);
        info.DbAlias = Db.Alias;
        info.ReturnsDataSet = rows;
        info.SQL = QString::fromUtf8(sql);
        TQueryParam* p = info.Params.Add();
        p->Name = "LIMIT";
        p->Type = 4;
        p->Value = "1";
        info.SaveToBase(base);
    }
    QTemporaryDir Dir;
    QString Path;
    TFbTestDatabase Db{QStringLiteral("QSDB")};
};

TEST_F(RepQuerySources, ReadOncePerAliasAndPathAndTheirErrors)
{
    TRepQueryInfo source;
    TQueryInfo* first = source.GetQueryInfo("Q_ROWS", Path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(source.OwnsDescription());
    // The file goes: the same alias and path are not read again.
    const QString moved = Path + ".moved";
    // With the file gone a second read would fail, so getting the same pointer back proves the
    // description was kept.
    ASSERT_TRUE(QFile::rename(Path, moved));
    EXPECT_EQ(source.GetQueryInfo("Q_ROWS", Path), first);
    // Another path is read, and its failure is shown as 13018.
    EXPECT_EQ(source.GetQueryInfo("Q_ROWS", Path + ".none"), nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.startsWith("Ошибка чтения шаблона SQL-запроса 'Q_ROWS'.\n")) << Boxes[0].text.toStdString();
    EXPECT_EQ(Boxes[0].caption, "Менеджер отчетов");
    // The file returns before the original path is asked for again, because another path was
    // requested in between. The result is checked for not being null, not against first.
    ASSERT_TRUE(QFile::rename(moved, Path));
    EXPECT_NE(source.GetQueryInfo("Q_ROWS", Path), nullptr);

    EXPECT_EQ(source.GetQueryInfo("Q_EXEC", Path), nullptr);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].text, "Запрос 'Q_EXEC' не возвращает набор данных!");
    // An empty alias gives null quietly: the box count stays at 2.
    EXPECT_EQ(source.GetQueryInfo("", Path), nullptr);
    EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(RepQuerySources, DataSetsWithAndWithoutAReport)
{
    TRepQueryInfo source;
    std::unique_ptr<TDataSet> plain = source.CreateDataSet("Q_ROWS", Path, nullptr, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Active());

    TReportQueryContext report;
    report.SourceKind = 1;
    // Written in lower case on purpose: the handler must still run for Q_ROWS, so the aliases are
    // compared without regard to case.
    report.QueryAlias = "q_rows";
    int handled = 0;
    report.QueryHandler = [&](TReportQueryCom&) { ++handled; };
    // Receives the list given to CreateDataSet and overwrites the stored limit "1" with "5".
    // QStringList::value returns an empty string for a missing index, so a short list would not
    // fail here.
    report.FillQueryParams = [](const QStringList& values, TQueryInfo& info) {
        info.Params.FindParam("LIMIT")->Value = values.value(0);
    };
    const QStringList values{"5"};
    std::unique_ptr<TDataSet> built = source.CreateDataSet("Q_ROWS", Path, &report, &values);
    ASSERT_TRUE(built);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(source.OwnsDescription());
    EXPECT_EQ(source.Description()->Params.FindParam("LIMIT")->Value, "5");
    built->Open();
    // The handed-in limit reached the SQL: 3 > 5 is false and the set is empty, while the stored 1
    // would have returned the row.
    EXPECT_TRUE(built->Eof()) << "3 is not above 5";

    // Another query gets the handler only when every query asks for it.
    source.CreateDataSet("Q_BAD", Path, &report, nullptr);
    EXPECT_EQ(handled, 1);
    report.HandlerForEveryQuery = true;
    source.CreateDataSet("Q_BAD", Path, &report, nullptr);
    EXPECT_EQ(handled, 2);
    report.SourceKind = 0;  // records not from a query: no handler at all
    // HandlerForEveryQuery is still true at this point, so the unchanged count shows that
    // SourceKind outweighs it.
    source.CreateDataSet("Q_ROWS", Path, &report, nullptr);
    EXPECT_EQ(handled, 2);

    EXPECT_EQ(source.CreateDataSet("Q_EXEC", Path, &report, nullptr), nullptr);
    EXPECT_EQ(Boxes.back().text, "Запрос 'Q_EXEC' не возвращает набор данных!");
    EXPECT_EQ(source.CreateDataSet("Q_NONE", Path, &report, nullptr), nullptr);
    EXPECT_TRUE(Boxes.back().text.startsWith("Ошибка чтения шаблона SQL-запроса 'Q_NONE'.\n"));

    // The query's parameters become constants of their own group.
    TEvaluate ev(QString(), 0, false);
    // Declared after ev and so destroyed before it, which matters because it works on that
    // evaluator.
    TEvConstMan constants(&ev, false);
    // The refused Q_EXEC and the failed read of Q_NONE came just before, so the source has no
    // description to take parameters from.
    source.AddParamConstants(constants);  // no description held: nothing
    EXPECT_EQ(ev.FindId("LIMIT"), nullptr);
    ASSERT_NE(source.GetQueryInfo("Q_ROWS", Path), nullptr);
    source.AddParamConstants(constants);
    TEvId* limit = ev.FindId("LIMIT");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetType(), evNumber);
    // The group name contains the query alias, unlike the fixed name used for report parameters.
    EXPECT_EQ(limit->GetGroup().Name, "Параметры запроса Q_ROWS");
    TEvId::Release(limit);
}

}  // namespace
