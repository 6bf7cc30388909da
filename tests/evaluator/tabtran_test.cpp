// The translator table on a real embedded Firebird: functions found by
// either name, their declared arguments and result types, hidden rows, the
// kind each row computes by, and an edit seen after the table is re-read.
#include "TabTranFixture.h"

#include "evaluator/EvIdsDB.h"
#include "evaluator/TabTranQuery.h"

#include <QStringList>

namespace {

// Writes rows into the translator table with AddFunction and checks what comes out of them from
// two sides. Run evaluates a formula that calls the new function, while Scope() gives the
// identifier itself, so that its arguments, types and flags can be read. Rows go in before the
// lookups that need them. A change made after a lookup is followed by RefreshTabTran, except where
// the table failed to open and the next lookup tries it again.
class TabTran_ : public TabTranFixture {};

// Releases a found identifier at the end of the scope.
struct TFound {
    // Null when FindId finds nothing, and operator-> does not check, so test Id first where a miss
    // is possible. The wrapper holds one reference: a copy would release the same identifier a
    // second time.
    TEvId* Id;
    explicit TFound(TEvId* id) : Id(id) {}
    ~TFound() { TEvId::Release(Id); }
    // The cast is unchecked, so wrap only identifiers that came from the translator table's scope.
    TEvIdTabTran* operator->() const { return static_cast<TEvIdTabTran*>(Id); }
};

TEvIdsTabTran& Scope()
{
    return *static_cast<TEvIdsTabTran*>(GetTabTranScope());
}

}  // namespace

TEST_F(TabTran_, FunctionsAreFoundByEitherNameInAnyCaseAndTheFirstRowWins)
{
    AddFunction({{"LOCNAME", "СУММАДОК"}, {"LATNAME", "SUMDOC"}, {"RETTYPE", "N"}, {"FORMULA", "@1 + 1"},
                 {"ARG1TYPE", "N"}, {"GRP", "Документы"}, {"DESCR", "Сумма документа"}});
    // Shares its LATNAME with the row above but computes something else, so the result tells which
    // row was found: 1 + 1 = 2 from the first, 1 + 100 = 101 from this one.
    AddFunction({{"LOCNAME", "Дубль"}, {"LATNAME", "SUMDOC"}, {"RETTYPE", "N"}, {"FORMULA", "@1 + 100"},
                 {"ARG1TYPE", "N"}});
    for (const char* call : {"SUMDOC(1)", "sumdoc(1)", "СуммаДок(1)", "суммадок(1)"})
        EXPECT_EQ(Run(QString::fromUtf8(call)), "2") << call;
    EXPECT_EQ(Run("ДУБЛЬ(1)"), "101") << "its own localised name still finds the second row";
    TFound id(Scope().FindId(TEvSId("sumdoc")));
    ASSERT_NE(id.Id, nullptr);
    EXPECT_EQ(id->GetDescription(), "Сумма документа");
    EXPECT_EQ(id->GetGroup().Name, "Документы");
    EXPECT_EQ(id->GetOwner(), &Scope());
    // The scope answers a miss with null; the evaluator turns the same miss into error 1013.
    EXPECT_EQ(Scope().FindId(TEvSId("NOSUCH")), nullptr);
    EXPECT_TRUE(Run("NOSUCH(1)").startsWith("error 1013")) << Run("NOSUCH(1)").toStdString();
}

TEST_F(TabTran_, ArgumentsResultTypesAndHiddenRows)
{
    struct TCase {
        std::map<QString, QString> Row;
        int Args;
        QString ArgTypes;  // evaluator type marks, one digit per argument
        int Result;
        bool Hidden;
    };
    const TCase cases[] = {
        {{{"LATNAME", "GAP"}, {"RETTYPE", "N"}, {"ARG2TYPE", "N"}}, 1, "0", 0, false},
        {{{"LATNAME", "ALLKINDS"}, {"RETTYPE", "C"}, {"ARG1TYPE", "C"}, {"ARG2TYPE", "M"}, {"ARG3TYPE", "D"},
          {"ARG4TYPE", "I"}, {"ARG5TYPE", "L"}},
         5, "11203", 1, false},
        {{{"LATNAME", "LOWER"}, {"RETTYPE", "n"}}, 0, "", 7, false},
        {{{"LATNAME", "DATED"}, {"RETTYPE", "D"}, {"ARG1TYPE", "x"}}, 1, "7", 2, false},
        {{{"LATNAME", "LOGIC"}, {"RETTYPE", "L"}}, 0, "", 3, false},
        {{{"LATNAME", "NOTYPE"}}, 0, "", 7, false},
        {{{"LATNAME", "HIDDEN"}, {"RETTYPE", "N"}, {"OPTIONS", "1"}}, 0, "", 0, true},
        {{{"LATNAME", "SHOWN"}, {"RETTYPE", "N"}, {"OPTIONS", "0 1"}}, 0, "", 0, false},
    };
    // The rows are added in array order, which the enumeration at the end relies on.
    for (const TCase& c : cases)
        AddFunction(c.Row);
    for (const TCase& c : cases) {
        const QString name = c.Row.at("LATNAME");
        TFound id(Scope().FindId(TEvSId(name)));
        ASSERT_NE(id.Id, nullptr) << name.toStdString();
        EXPECT_EQ(id->GetArgCount(), c.Args) << name.toStdString();
        QString types;
        for (int i = 0; i < id->GetArgCount(); ++i)
            types += QString::number(id->GetArg(i).GetType());
        EXPECT_EQ(types, c.ArgTypes) << name.toStdString();
        EXPECT_EQ(id->GetType(), c.Result) << name.toStdString();
        EXPECT_EQ(id->IsHidden(), c.Hidden) << name.toStdString();
    }
    // Enumeration gives every row in table order, the hidden one included.
    QStringList listed;
    // Used here only to rewind: the identifier it returns is released at once, and NextId still
    // starts with the first row, GAP. Each identifier that NextId returns has to be released too.
    TEvId::Release(Scope().FirstId());
    while (TEvId* id = Scope().NextId()) {
        listed << id->GetName().GetText() + (id->IsHidden() ? "*" : "");
        TEvId::Release(id);
    }
    EXPECT_EQ(listed.join(u' '), "GAP ALLKINDS LOWER DATED LOGIC NOTYPE HIDDEN* SHOWN");
}

TEST_F(TabTran_, StarArgumentsDefaultsAndTheFormulaKind)
{
    AddFunction({{"LATNAME", "PLUS"}, {"RETTYPE", "N"}, {"FORMULA", "@1 + @2"}, {"ARG1TYPE", "N"},
                 {"ARG2TYPE", "N"}, {"ARG2DEF", "5"}});
    // ARG1ALL is what lets the caller write a star for the first argument. The formula ignores the
    // argument, so the call needs no value for it.
    AddFunction({{"LATNAME", "STARRED"}, {"RETTYPE", "C"}, {"FORMULA", "\"x\""}, {"ARG1TYPE", "C"},
                 {"ARG1ALL", "1"}});
    EXPECT_EQ(Run("PLUS(1, 2)"), "3");
    TFound plus(Scope().FindId(TEvSId("PLUS")));
    // GetArg counts from 0 while the columns and the @ marks count from 1, so GetArg(1) is the
    // argument described by ARG2TYPE and ARG2DEF.
    EXPECT_EQ(plus->GetArg(1).GetDefaultText(), "5");
    EXPECT_EQ(plus->GetArg(0).GetFlags(), 0);
    TFound starred(Scope().FindId(TEvSId("STARRED")));
    EXPECT_EQ(starred->GetArg(0).GetFlags(), TEvCallArg::AcceptsStar);
    EXPECT_EQ(Run("STARRED(*)"), "x");
    // PLUS has no ARG1ALL, so its first argument refuses the star.
    EXPECT_TRUE(Run("PLUS(*, 1)").startsWith("error 1078")) << Run("PLUS(*, 1)").toStdString();
}

namespace {
// Records which stored query a query function asked for, and refuses it.
class TRecordingQueries : public ITabTranQueries {
public:
    std::unique_ptr<ITabTranStoredQuery> Load(const QString& datFile, const QString& alias) override
    {
        // Noted before the throw, so the request is on record although no query is ever returned.
        // The exception text comes back to the caller as error -1.
        Asked << datFile + u'/' + alias;
        throw Exception(QStringLiteral("нет запроса"));
    }
    QStringList Asked;
};
}  // namespace

TEST_F(TabTran_, TheRowsColumnsChooseTheKind)
{
    TRecordingQueries queries;
    // Declared after the recorder, so it is destroyed first and never outlives the object it
    // points to.
    TServiceScope<ITabTranQueries> scope(&queries);
    // Both filled: a query function; the query kind wins over gathering.
    AddFunction({{"LATNAME", "BOTH"}, {"RETTYPE", "N"}, {"FORMULA", "1"}, {"SQL_NAME", "Q1"},
                 {"SBORTABLE", "G_X"}, {"SBORFUNC", "SBOR_OB"}});
    AddFunction({{"LATNAME", "QRY"}, {"RETTYPE", "N"}, {"FORMULA", "1"}, {"SQL_NAME", "Q2"},
                 {"SQL_DATFILE_NAME", "other.dat"}});
    AddFunction({{"LATNAME", "GATHER"}, {"RETTYPE", "N"}, {"FORMULA", "SUMMA"}, {"SBORTABLE", "G_X"},
                 {"SBORFUNC", "SBOR_OB"}});
    AddFunction({{"LATNAME", "PLAIN"}, {"RETTYPE", "N"}, {"FORMULA", "2 * 21"}});
    EXPECT_EQ(Run("BOTH"), "error -1: нет запроса");
    EXPECT_EQ(Run("QRY"), "error -1: нет запроса");
    // BOTH names no file and falls back to QUERTRAN.DAT; QRY names its own.
    EXPECT_EQ(queries.Asked.join(u' '), "QUERTRAN.DAT/Q1 other.dat/Q2");
    // The SUMMA values of the five G_X records, 105.5 in all, written by the same number
    // formatting as the result.
    EXPECT_EQ(Run("GATHER"), QString::number(10 + 20 + 30 + 40.5 + 5));
    EXPECT_EQ(Run("PLAIN"), "42");
}

TEST_F(TabTran_, AnEditIsSeenAfterTheTableIsReRead)
{
    AddFunction({{"LATNAME", "RATE"}, {"RETTYPE", "N"}, {"FORMULA", "7"}});
    EXPECT_EQ(Run("RATE"), "7");
    // Changes the row behind a table that has already been read, so the new formula is expected
    // only after RefreshTabTran.
    Db.Exec("UPDATE TABTRAN SET FORMULA = '8' WHERE LATNAME = 'RATE'");
    AddFunction({{"LATNAME", "LATER"}, {"RETTYPE", "N"}, {"FORMULA", "1"}});
    RefreshTabTran();
    EXPECT_EQ(Run("RATE"), "8");
    EXPECT_EQ(Run("LATER"), "1") << "a row added since is found too";
}

TEST_F(TabTran_, OptionCharacters)
{
    struct TCase {
        QString Text;
        int Position;
        QString Value;
        QString Read;     // GetOptionChar before
        QString Written;  // SetOptionChar's text
    };
    // Positions count from 1, and reading past the end gives an empty string. The written text is
    // always ten characters here: short ones are padded with blanks, and "abcdefghijkl" loses its
    // last two. Only the first character of the value is used, so "xyz" writes x. An empty value
    // or "0" writes a blank, while a "0" already standing elsewhere is kept.
    const TCase cases[] = {
        {"", 3, "1", "", "  1       "},
        {"1", 1, "0", "1", "          "},
        {"0 1", 2, "", " ", "0 1       "},
        {"abcdefghijkl", 2, "xyz", "b", "axcdefghij"},
        {"12", 10, "7", "", "12       7"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(GetOptionChar(c.Text, c.Position), c.Read) << c.Text.toStdString();
        EXPECT_EQ(SetOptionChar(c.Text, c.Position, c.Value), c.Written) << c.Text.toStdString();
    }
}

TEST_F(TabTran_, AKeptFormulaCallsAFunctionPerRecordAndRecursionStops)
{
    AddFunction({{"LATNAME", "TWICE"}, {"RETTYPE", "N"}, {"FORMULA", "@1 * 2"}, {"ARG1TYPE", "N"}});
    AddFunction({{"LATNAME", "NEST"}, {"RETTYPE", "N"}, {"FORMULA", "TWICE(@1) + @2"}, {"ARG1TYPE", "N"},
                 {"ARG2TYPE", "N"}});
    // Calls itself with the argument unchanged, so only the evaluator's own limit, error 1045, can
    // end it.
    AddFunction({{"LATNAME", "REC"}, {"RETTYPE", "N"}, {"FORMULA", "REC(@1)"}, {"ARG1TYPE", "N"}});
    TQuery rows;
    rows.DatabaseName = Db.Alias;
    rows.SetSQL("SELECT ID, SUMMA FROM G_X ORDER BY ID");
    rows.Open();
    // TWICE is called both inside NEST and directly, with different arguments, so neither call may
    // disturb the other's. One evaluator serves the whole loop, and CalculateSelf picks up the
    // current record each time.
    TEvaluate ev("NEST(ID, SUMMA) + TWICE(1)", TEvaluate::efKeepProgram, true);
    ev.AddIds(new TEvIdsDB(&rows, "G_X", QString(), false), true, true);
    QStringList values;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ev.CalculateSelf();
        values << QString::number(ev.GetResult().AsFloat());
    }
    // Each value is ID * 2 + SUMMA + 2: the first record gives 2 + 10 + 2 = 14, the fourth 8 +
    // 40.5 + 2 = 50.5.
    EXPECT_EQ(values.join(u' '), "14 26 38 50.5 17") << "each record's own arguments";
    EXPECT_TRUE(Run("REC(1)").startsWith("error 1045")) << Run("REC(1)").toStdString();
}

TEST_F(TabTran_, ATableThatFailsToOpenIsTriedAgainAtTheNextLookup)
{
    AddFunction({{"LATNAME", "ONE"}, {"RETTYPE", "N"}, {"FORMULA", "1"}});
    Db.Exec("ALTER TABLE TABTRAN DROP GRP");
    // Kept in a variable so that both checks read the same attempt; another Run would try to open
    // the table again.
    const QString failed = Run("ONE");
    EXPECT_TRUE(failed.startsWith("error -1: ")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("TABTRAN")) << "the data set's own error: " << failed.toStdString();
    EXPECT_EQ(Scope().TabTable(), nullptr) << "a table that failed is not kept";
    Db.Exec("ALTER TABLE TABTRAN ADD GRP VARCHAR(40)");
    // No RefreshTabTran is needed, because the failed table was not kept.
    EXPECT_EQ(Run("ONE"), "1");
}
