// The numbering's register statements as MS SQL Server and Oracle receive
// them, through the recording connection; the types and counters stay on
// the embedded Firebird.
#include "NumberingFixture.h"

#include "../platform/RecordingSqlDriver.h"

#include "documents/DocNumberAssign.h"
#include "documents/DocNumbers.h"
#include "filters/CondText.h"
#include "platform/db/Database.h"

namespace {

// Compares, character for character, the register SQL sent to MS SQL Server and to Oracle when a
// document number is checked. Both tests take the same path for each server: Connect opens a
// recorded database and points masOb at it, canned answers are queued, the document type is read,
// and the check runs. Recorder.Log must then hold exactly the expected statements, so reading the
// type must leave no trace there. Connect resets the recorder, which is why answers are queued
// after it.
class NumberingServers : public RegisterDocDb {
protected:
    NumberingServers() { AddType(22, QStringLiteral("000041"), 1, "М", "2021-03-10", "", "3"); }
    ~NumberingServers() override
    {
        // The database goes before the alias it was opened through. The alias lives in the shared
        // default session and would outlast the test; it is empty if Connect never ran.
        m_db.reset();
        if (!m_alias.isEmpty())
            TSession::Default().DeleteAlias(m_alias);
    }
    // The register on a recorded server of the driver.
    void Connect(const char* driver, int serverType)
    {
        m_db.reset();
        if (!m_alias.isEmpty())
            TSession::Default().DeleteAlias(m_alias);
        m_alias = QStringLiteral("REC_") + QLatin1String(driver);
        TSession::Default().AddAlias({m_alias, QLatin1String(driver), {QStringLiteral("ODBC DSN=recorded")}});
        m_db = std::make_unique<TDatabase>();
        m_db->DatabaseName = m_alias;
        m_db->AliasName = m_alias;
        m_db->Open();
        Remote.Assign(Register);
        Remote.DbAlias = m_alias;
        Remote.ServerType = uint8_t(serverType);
        masOb.SetTable(Remote);
        // Drops whatever opening the database has logged, so the log later holds the check's
        // statements alone.
        Recorder.Clear();
        Recorder.Log.clear();
    }
    TRecordingSqlDriver Recorder;
    TTblInfo Remote;

private:
    std::unique_ptr<TDatabase> m_db;
    QString m_alias;
};

// Number 00030_B1 of 10 March leads to two questions: how many earlier documents have a greater
// number, and what is the greatest smaller one. Both look back no further than 1 March. Rows whose
// NUM is null or 0 are compared by the text of NOM instead.
TEST_F(NumberingServers, ReleasedNumberQuestions)
{
    // %1 is the server's null replacement, with its leading blank.
    const QStringList statements{
        QStringLiteral("Select Count(*) From REG Where TIP=22 And DAT<'2021-03-10T00:00:00' and ( %1(NUM, 0)>30 or "
                       "(NOM LIKE '%' ESCAPE '\\' and %1(NUM, 0)=0 and NOM>'000030') or (NOM LIKE '%\\_B1' ESCAPE "
                       "'\\' and %1(NUM, 0)=0 and NOM>'00030_B1')) \n And DAT>='2021-03-01T00:00:00'"),
        QStringLiteral("Select Max(NOM) From REG Where TIP=22 And DAT<='2021-03-10T00:00:00' and ( ( %1(NUM, 0)>0 and "
                       "%1(NUM, 0)<30) or (NOM LIKE '%' ESCAPE '\\' and %1(NUM, 0)=0 and NOM<'000030')) \n And "
                       "DAT>='2021-03-01T00:00:00'\nunion\nselect Max(NOM) From REG Where TIP=22 And "
                       "DAT<='2021-03-10T00:00:00'\n and ( NOM LIKE '%\\_B1' ESCAPE '\\' and \n%2(NUM, 0)=0 and "
                       "NOM<'00030_B1') \n And DAT>='2021-03-01T00:00:00'")};
    struct TCase {
        const char* Driver;
        int Server;
        const char* NullAs;
    };
    const TCase cases[] = {{"MSSQL", stMssql, "ISNULL"}, {"ORACLE", stOracle, "NVL"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Driver);
        Connect(c.Driver, c.Server);
        // No earlier document above 30 and a greatest smaller number of 000029 leave 30 in
        // sequence, so the check passes.
        Recorder.Answer(QStringLiteral("^Select Count"), {QStringLiteral("C")}, {{0}});
        Recorder.Answer(QStringLiteral("^Select Max"), {QStringLiteral("M")}, {{QStringLiteral("000029")}});
        Place("TYP_D", TMValue(22));
        Place("NUM", TMValue(30));
        Answers = {IDNO};
        TReeInfo info;
        int tip = 22;
        ASSERT_TRUE(ReadDocType(tip, 1, info));
        EXPECT_TRUE(CheckReleasedDocNumber(QStringLiteral("00030_B1"), masOb, info, 1, true));
        const QString nullAs = QLatin1String(c.NullAs);
        QStringList expected;
        // The comparison counts blanks: for Oracle %1 becomes " NVL" and %2 becomes "NVL". The
        // replacement works on a copy because the next server needs the markers again.
        for (const QString& statement : statements)
            expected << QString(statement).replace(QStringLiteral("%1"), u' ' + nullAs).replace(QStringLiteral("%2"), nullAs);
        EXPECT_EQ(Recorder.Log, expected) << Recorder.Log.join(QStringLiteral("\n--\n")).toStdString();
    }
}

TEST_F(NumberingServers, FreeNumberCheck)
{
    for (const auto& [driver, server] : {std::pair{"MSSQL", int(stMssql)}, std::pair{"ORACLE", int(stOracle)}}) {
        SCOPED_TRACE(driver);
        Connect(driver, server);
        Recorder.Answer(QStringLiteral("^Select"), {QStringLiteral("NOM")}, {});
        // Without this place the expected condition rests on the text of NOM, although 15 is
        // passed as well.
        masOb.DeleteMesto(QStringLiteral("DOC@NUM"));
        TReeInfo info;
        int tip = 22;
        ASSERT_TRUE(ReadDocType(tip, 1, info));
        QString message;
        EXPECT_TRUE(IsDocNumberFree(info, masOb.FindMesto(QStringLiteral("DOC@NOM_D")),
                                    masOb.FindMesto(QStringLiteral("DOC@DATA_D")),
                                    masOb.FindMesto(QStringLiteral("DOC@TYP_D")), masOb, message,
                                    QStringLiteral("O'15 "), 15));
        // The entered O'15 loses its trailing blank and has its quote doubled. The month is
        // half-open, from 1 March up to but not including 1 April.
        EXPECT_EQ(Recorder.Log, QStringList{QStringLiteral(
                                    "Select NOM\nFrom REG\n Where TIP=22\n And ID<>1000\n And DAT>='2021-03-01T00:00:00'\n "
                                    "And DAT<'2021-04-01T00:00:00'\n And (RTRIM(NOM)='O''15'\n)")})
            << Recorder.Log.join(u'\n').toStdString();
    }
}

}  // namespace
