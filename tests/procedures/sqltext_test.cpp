// Procedure variables written into SQL text, and the keyword test that tells
// SQL text from a stored query's alias.
#include "procedures/BPError.h"
#include "procedures/BPObject.h"
#include "procedures/SqlText.h"

#include <gtest/gtest.h>

namespace {

// Checks how %name% references in an SQL text are replaced by a program's values, and how a text
// is recognised as SQL. The first test writes values from one TProgram into each text and compares
// either the result or the exact FuncError message. TProgram's constructor fills those values, and
// TFixedProp serves a constant so that a property can bear the same name as a variable. The second
// test needs no program: it puts each text through two keyword checks, one for SQL anywhere in the
// text and one for its beginning.
class TFixedProp : public TProperty {
public:
    explicit TFixedProp(const xVar& value) : m_value(value) {}
    void GetValue(TClsObject*, xVar& result) override { result.Assign(m_value); }

private:
    xVar m_value;
};

struct TProgram : TClsObject {
    TProgram()
    {
        SetVariable(this, "Name", xVar("O'Neil"));
        SetVariable(this, "Id", xVar(42));
        SetVariable(this, "Yes", xVar(true));
        SetVariable(this, "No", xVar(false));
        SetVariable(this, "Cols", xVar("ID, NAME"));
        // Outside quotes the rows expect this value and the "Comment" one to be refused, while the
        // comma-separated names in "Cols" go in unchanged.
        SetVariable(this, "Attack", xVar("1 or 1=1"));
        SetVariable(this, "Comment", xVar("x -- y"));
        SetVariable(this, "Both", xVar("variable"));
        // The same name is now both a variable and a property; the '%both%' row expects
        // "property", so the property wins.
        AddProperty(this, "Both", new TFixedProp(xVar("property")));
        SetVariable(this, "Quoted", xVar("a\"b"));
    }
};

}  // namespace

TEST(SqlText, VariablesAreWrittenIntoTheText)
{
    TProgram program;
    struct TCase {
        const char* Text;
        const char* Expected;  // null: the error below
        // The default lets rows that succeed leave it out. A row with a null Expected has to give
        // it, or the message would be compared with an empty string.
        const char* Error = nullptr;
    };
    // A name is taken exactly as it stands between the percent signs: "% Id%" keeps its leading
    // blank, which is why it is not found and why its message has two blanks before Id.
    const TCase cases[] = {
        {"select '100%%' from T", "select '100%' from T"},
        {"no references", "no references"},
        {"where N = '%name%'", "where N = 'O''Neil'"},  // a literal gets its apostrophe doubled
        {"where ID = %ID%", "where ID = 42"},          // letter case of the name does not matter
        {"where B = '%yes%' or B = '%no%'", "where B = 'да' or B = 'нет'"},
        {"select %cols% from T", "select ID, NAME from T"},
        {"select '%both%'", "select 'property'"},
        {"select \"%quoted%\"", "select \"a\"\"b\""},
        {"select 'a''%id%' , %id%", "select 'a''42' , 42"},  // a doubled quote keeps the literal open
        {"where X = %yes%", "where X = да"},
        {"select 50% from T", nullptr, "Ошибка в параметрах функции"},
        {"where ID = %attack%", nullptr, "Значение переменной attack нельзя вставить в SQL-запрос вне кавычек"},
        {"where ID = %comment%", nullptr, "Значение переменной comment нельзя вставить в SQL-запрос вне кавычек"},
        {"where ID = % Id%", nullptr, "Указанная в SQL-запросе переменная  Id не существует!"},
        {"where ID = %missing%", nullptr, "Указанная в SQL-запросе переменная missing не существует!"},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        if (c.Expected) {
            EXPECT_EQ(SubstituteSqlVariables(text, &program), QString::fromUtf8(c.Expected)) << c.Text;
            continue;
        }
        try {
            SubstituteSqlVariables(text, &program);
            // Reached only when nothing was thrown; without it an error row would pass silently.
            ADD_FAILURE() << c.Text << ": no error";
        } catch (const FuncError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error)) << c.Text;
        }
    }
}

TEST(SqlText, StatementKeywords)
{
    struct TCase {
        const char* Text;
        bool Listed;    // IsSqlStatementText
        bool Runnable;  // what RunSQL sends to the server
    };
    const TCase cases[] = {
        {"update T set A = 1", true, true},
        {"  \tUpdate T set A = 1", true, true},
        {"Отчёт SELECT * from T", true, false},
        {"select", false, false},
        {"SELECT   ", false, false},
        {"select\n*\nfrom\nT", false, false},
        {"Список for всех", true, false},
        {"RAISEERROR x", true, true},
        {"RAISERROR x", false, false},
        {"REVERCE(x)", true, true},
        {"REVERSE(x)", false, false},
        {"DATALENGTH", true, false},
        {"execute procedure P", true, true},
        {"commit\n", false, false},
        {"commit\nwork", false, false},
        {"ОСТАТКИ", false, false},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        EXPECT_EQ(IsSqlStatementText(text), c.Listed) << c.Text;
        // The beginning is tested only for a listed text, so a row of two false values says
        // nothing about StartsWithSqlStatement by itself. "Отчёт SELECT * from T" is listed for
        // the word inside it but is not runnable, as it begins with another word.
        EXPECT_EQ(IsSqlStatementText(text) && StartsWithSqlStatement(text), c.Runnable) << c.Text;
    }
}
