// The opening checks of the table data set on Firebird: the missing table
// offered for creation to an administrator as the parameters allow, the
// structure checked once per opening, the server-error answer.
#include "StructureFixture.h"

#include "common/StruErrRequest.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "dataset/XTableError.h"
#include "platform/Exception.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"
#include "tables/TblMan.h"
#include "configbase/ConfigBase.h"

#include <QTemporaryDir>

namespace {

// Checks what a table data set does while it opens on Firebird: offering to create a missing
// table, comparing the structure, answering server errors, and reading columns made outside the
// program. A test sets parameters and the administrator flag in services, queues answers for the
// message boxes and the server-error handler, and opens the table. It then compares the boxes and
// errors recorded on the way with the table's flags and with what the server really holds.
// Creation on the server and the edit buttons of grid cells are tested on the same fixture.
class XTableOpen : public TStructureFixture {
protected:
    XTableOpen() { Table.SetTblInfo(&New); }

    // The server-error answers in turn (0 once they run out), with the
    // messages that were shown.
    void AnswerServerErrors(std::initializer_list<int> answers)
    {
        // Drops what an earlier call left in the queue. With {esAnswerRetry, esAnswerNone} the
        // first error is answered by a retry, the second by none, and later ones by none too
        // because the queue is empty.
        m_errorAnswers.assign(answers.begin(), answers.end());
        Table.OnOpenServerError = [this](TXTable*, const std::exception& e, int& answer) {
            // An error of another type is recorded as "?", so it shows up in the comparison of
            // ServerErrors instead of passing unnoticed.
            const auto* error = dynamic_cast<const EServerError*>(&e);
            ServerErrors << (error ? error->Message() : QStringLiteral("?"));
            answer = m_errorAnswers.empty() ? esAnswerNone : m_errorAnswers.front();
            if (!m_errorAnswers.empty())
                m_errorAnswers.pop_front();
        };
    }

    TXTable Table;
    QStringList ServerErrors;

private:
    std::deque<int> m_errorAnswers;
};

// The common start of both boxes; the question about creating the table is appended only where
// creation is offered.
const QString kMissingText =
    QStringLiteral("Невозможно открыть таблицу 'GOODS'.\nВозможно, таблица отсутствует или повреждена");

}  // namespace

TEST_F(XTableOpen, AnEmptyAliasFailsWithoutAnyWindow)
{
    TXTable table;
    AnswerServerErrors({});
    // The handler is copied from the fixture's table so that a call made for this one would also
    // land in ServerErrors; its emptiness then shows that the missing alias is refused before the
    // server-error step.
    table.OnOpenServerError = Table.OnOpenServerError;
    try {
        table.Open();
        ADD_FAILURE();
    } catch (const EXTableError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не задан псевдоним таблицы"));
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(ServerErrors.isEmpty());
}

TEST_F(XTableOpen, AMissingTableIsOfferedOnlyAsTheParametersAndTheUserAllow)
{
    struct TCase {
        const char* What;
        int AutoCreate;
        bool Administrator;
        bool Offered;
    } cases[] = {
        {"never", 0, true, false},
        {"always, administrator", 2, true, true},
        {"always, another user", 2, false, false},
        {"with the logon, administrator", 1, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        services.Params[QStringLiteral("kfg_AutoCreate")] = c.AutoCreate;
        services.Administrator = c.Administrator;
        Boxes.clear();
        ServerErrors.clear();
        // Declining the offer does not swallow the failure: the opening still goes on to the
        // server-error handler and throws. TableNotCreated is set whether the offer was declined
        // or not made.
        Answers = {IDNO};
        AnswerServerErrors({});
        EXPECT_THROW(Table.Open(), EServerError);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].caption, QStringLiteral("Менеджер таблиц"));
        if (c.Offered) {
            EXPECT_EQ(Boxes[0].text, kMissingText + QStringLiteral("\n\nСоздать новую таблицу?"));
            // The mask keeps the button and icon bits. MB_YESNO with MB_ICONEXCLAMATION is 0x34,
            // MB_OK with MB_ICONHAND is 0x10, so other flags in the higher bits do not disturb the
            // comparison.
            EXPECT_EQ(Boxes[0].flags & 0xFF, MB_YESNO | MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(Boxes[0].text, kMissingText);
            EXPECT_EQ(Boxes[0].flags & 0xFF, MB_OK | MB_ICONHAND);
        }
        // Then the server-error dialog.
        EXPECT_EQ(ServerErrors, QStringList{QStringLiteral("Невозможно открыть таблицу 'GOODS'")});
        EXPECT_FALSE(Exists("GOODS"));
        EXPECT_TRUE(Table.TableNotCreated);
    }

    // Yes makes the table, and the opening goes on.
    services.Params[QStringLiteral("kfg_AutoCreate")] = 2;
    services.Administrator = true;
    // The refused cases left no GOODS behind, so this opening meets the same missing table with
    // another answer. The index is looked up as well, because creating the table has to bring its
    // indexes along.
    Answers = {IDYES};
    Table.Open();
    EXPECT_TRUE(Table.Active());
    EXPECT_TRUE(Exists("GOODS"));
    EXPECT_FALSE(Table.TableNotCreated);
    EXPECT_EQ(Column("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_GOODS_NAME'"),
              QStringList{"IX_GOODS_NAME"});
}

TEST_F(XTableOpen, TheStructureIsCheckedOncePerOpening)
{
    // The table made here fits Old but not New, which describes Table, so opening Table raises the
    // structure question while a table described by Old opens without one.
    MakeOldTable();
    QStringList questions;
    // Returning false refuses the restructuring. The question is flattened to caption, permission
    // and differences with bars between, so a prefix check covers the first two without depending
    // on the wording of the differences.
    TStruErrRequestScope window([&questions](const TStruErrQuestion& q) {
        questions << q.Caption + u'|' + QString::number(q.AllowRestructure) + u'|' + q.Differences.join(u';');
        return false;
    });
    services.Params[QStringLiteral("kfg_AutoStruct")] = 1;

    // Refused: the check raised, so the retry runs it again.
    AnswerServerErrors({esAnswerRetry, esAnswerNone});
    EXPECT_THROW(Table.Open(), EServerError);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Ошибка открытия таблицы 'GOODS'|1|")));
    EXPECT_EQ(ServerErrors.size(), 2);

    // Not an administrator: the window's button is off.
    services.Administrator = false;
    questions.clear();
    AnswerServerErrors({});
    EXPECT_THROW(Table.Open(), EServerError);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Ошибка открытия таблицы 'GOODS'|0|")));

    // A table that fits is compared once; closing asks for the check again.
    TXTable fits;
    fits.SetTblInfo(&Old);
    fits.Open();
    EXPECT_TRUE(fits.DatabaseChecked);
    fits.Close();
    EXPECT_FALSE(fits.DatabaseChecked);
    // With the checks switched off the opening succeeds but leaves DatabaseChecked false: the flag
    // tells that a comparison was made, not that the table is open.
    fits.NoOpenChecks = true;
    fits.Open();
    EXPECT_FALSE(fits.DatabaseChecked) << "no check asked for";
}

TEST_F(XTableOpen, AnOpenTransactionMeansTheSharedConnection)
{
    MakeOldTable();
    TXTable table;
    table.SetTblInfo(&Old);
    ASSERT_NE(table.GetDatabase(), nullptr);
    // The transaction is started on the table's own connection before Open, which is what makes
    // the opening mark the connection as shared. The test started it, so the test also ends it
    // after closing the table.
    table.GetDatabase()->StartTransaction();
    table.Open();
    EXPECT_TRUE(table.SharedDatabase);
    table.Close();
    table.GetDatabase()->Rollback();
}

TEST_F(XTableOpen, CreatingTheTableOnTheServer)
{
    MakeOldTable();
    TXTable table;
    table.SetTblInfo(&Old);
    EXPECT_TRUE(table.ServerObjectExists(2));

    // Without replace nothing is asked and nothing dropped.
    EXPECT_THROW(table.CreateServerTable(false, true, false), Exception);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 3);
    EXPECT_TRUE(Boxes.empty());
    Release();

    // Replace asks; No leaves the table.
    Answers = {IDNO, IDYES};
    EXPECT_FALSE(table.CreateServerTable(true, true, true));
    EXPECT_TRUE(table.TableNotCreated);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 3);
    Release();
    EXPECT_TRUE(table.CreateServerTable(true, true, true));
    EXPECT_FALSE(table.TableNotCreated);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 0);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Таблица 'GOODS' уже есть в базе.\nСоздать новую таблицу?"));
}

TEST_F(XTableOpen, EditButtonOfAGridCell)
{
    TTblInfo info;
    info.Alias = info.TableName = QStringLiteral("E");
    info.DbAlias = Db.Alias;
    info.ServerType = 4;
    // The same type can go either way: N0D2 with two decimals has a button and N0D0 with none has
    // not; C gains one with link 1 but not with link 4.
    struct TCase {
        const char* Name;
        uint8_t Type;
        uint8_t SubType;
        int Decimals;
        uint8_t Link;
        bool Button;
    } cases[] = {
        {"N0D2", 0, 0, 2, 0, true},  {"N0D0", 0, 0, 0, 0, false}, {"N11", 0, 11, 0, 0, false},
        {"N2", 0, 2, 0, 0, true},    {"N14", 0, 14, 0, 0, true},  {"D", 2, 0, 0, 0, true},
        {"C", 1, 0, 0, 0, false},    {"CL", 1, 0, 0, 1, true},    {"CI", 1, 0, 0, 4, false},
    };
    QStringList columns;
    for (const TCase& c : cases) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(c.Name);
        f->FieldType = c.Type;
        f->SubType = c.SubType;
        // Character columns get length 5, plain numbers (type 0, subtype 0) get 10, and the rest
        // get 0. So CL has 5, N0D2 has 10 and N14 has 0.
        f->Length = c.Type == 1 ? 5 : c.Type == 0 && c.SubType == 0 ? 10 : 0;
        f->Decimals = c.Decimals;
        f->LookupLink = c.Link;
    }
    TInterbaseStoredObject object(&info, false);
    object.SetInitModes(0x422);
    ASSERT_TRUE(object.CreateTable(false, true, false, 1));
    TXTable table;
    table.SetTblInfo(&info);
    // The description has no index at all, so the demand for a primary key is lifted before
    // opening.
    table.SetPrimaryKeyRequired(false);
    table.Open();
    for (const TCase& c : cases)
        EXPECT_EQ(table.HasEditButton(table.FieldByName(QString::fromUtf8(c.Name))), c.Button) << c.Name;
    EXPECT_FALSE(table.HasEditButton(nullptr));
}

TEST_F(XTableOpen, TheTablesOfTheLookupColumnsAreCreatedFirst)
{
    TTblInfo units;
    units.Alias = units.TableName = QStringLiteral("UNITS");
    units.DbAlias = Db.Alias;
    units.ServerType = 4;
    TTblField* code = units.Fields.Add();
    code->Alias = code->FieldName = QStringLiteral("CODE");
    code->FieldType = 0;
    code->SubType = 11;
    TTblIndex* key = units.Indexes.Add();
    key->IndexName = QStringLiteral("PK_UNITS");
    key->KeyFields = QStringLiteral("CODE");
    key->Primary = key->Unique = true;
    QTemporaryDir dir;
    // LookupTables holds only the name UNITS, so its description has to come from the global
    // catalog. It is written to a temporary file, which is closed before the table manager loads
    // it.
    const QString dat = dir.filePath(QStringLiteral("tbl.dat"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        units.WriteParts(base, -1, false);
        base.Close();
    }
    // The table manager is global. It is freed here to start from an empty catalog, and again at
    // the end so that later tests do not find one built from a file whose directory is gone.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();

    services.Params[QStringLiteral("kfg_AutoCreate")] = 2;
    Table.LookupTables = QStringList{QStringLiteral("UNITS")};
    // Each missing table asks for itself, UNITS before GOODS, so two answers are needed.
    Answers = {IDYES, IDYES};
    Table.Open();
    EXPECT_TRUE(Table.Active());
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[0].text.startsWith(QStringLiteral("Невозможно открыть таблицу 'UNITS'")));
    EXPECT_TRUE(Boxes[1].text.startsWith(QStringLiteral("Невозможно открыть таблицу 'GOODS'")));
    EXPECT_TRUE(Exists("UNITS"));
    EXPECT_TRUE(Exists("GOODS"));
    Table.Close();
    FreeGlobalTblMan();
}

// Tables made outside the program keep dates in DATE and times in TIME
// columns (dialect 3): they open without a word, read as the data set's date
// fields and take dates back.
TEST_F(XTableOpen, DateAndTimeColumnsOpenAsDateFields)
{
    services.Params[QStringLiteral("kfg_AutoStruct")] = 1;
    Db.Exec("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), D_IN DATE, T_AT TIME)");
    Db.Exec("INSERT INTO GOODS VALUES (1, 'товар', '2024-03-05', '10:20:30')");
    Release();
    TTblInfo info;
    info.Alias = info.TableName = QStringLiteral("GOODS");
    info.DbAlias = Db.Alias;
    info.ServerType = 4;
    auto field = [&info](const char* name, uint8_t type, uint8_t subType, int length) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(name);
        f->FieldType = type;
        f->SubType = subType;
        f->Length = length;
    };
    field("ID", 0, 11, 0);
    field("NAME", 1, 33, 30);
    field("D_IN", 2, 65, 0);
    field("T_AT", 2, 0, 0);
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_GOODS");
    key->KeyFields = QStringLiteral("ID");
    key->Primary = key->Unique = true;

    // The server's own columns read back as date fields of the description.
    TInterbaseStoredObject object(&info, false);
    TTblInfoBase read;
    object.ReadTableInfo(read, QStringLiteral("GOODS"), false);
    ASSERT_EQ(read.Fields.Count(), 4);
    // Both the DATE and the TIME column come back as type 2, the same type the description above
    // gives them, so the comparison at opening finds no difference.
    EXPECT_EQ(read.Fields.GetItem(2)->FieldType, 2);
    EXPECT_EQ(read.Fields.GetItem(3)->FieldType, 2);

    TXTable table;
    table.SetTblInfo(&info);
    AnswerServerErrors({});
    table.Open();
    ASSERT_TRUE(table.Active());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(ServerErrors.isEmpty());
    EXPECT_EQ(table.FieldByName(QStringLiteral("D_IN"))->AsDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(table.FieldByName(QStringLiteral("T_AT"))->Value().toTime(), QTime(10, 20, 30));

    table.Edit();
    table.FieldByName(QStringLiteral("D_IN"))->SetValue(QDateTime(QDate(2024, 2, 29), QTime()));
    table.FieldByName(QStringLiteral("T_AT"))->SetValue(QTime(23, 59, 1));
    table.Post();
    table.Close();
    // The server itself turns the values into text, so the check does not lean on the data set's
    // own conversion. Firebird writes a time with four fractional digits, hence the ending .0000.
    EXPECT_EQ(Column("SELECT CAST(D_IN AS VARCHAR(10)) || ' ' || CAST(T_AT AS VARCHAR(13)) FROM GOODS"),
              QStringList{"2024-02-29 23:59:01.0000"});
}
