// The audit log's table forms on a real Firebird file: the period asked
// before "CFG_SYSLOG" opens (its clause run against rows at the day's
// edges, its caption), and the event names offered in "CFG_SYSLOGSPR".
#include "EventLogFixture.h"
#include "../database/CheckedLogonUsers.h"

#include "admin/EventLogForms.h"
#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "database/AliasMan.h"
#include "common/PeriodRequest.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "tables/XTableServices.h"

#include <optional>

namespace {

TNullDate March(int d) { return TNullDate(EncodeDate(2024, 3, d)); }

}  // namespace

// Describes two tables to the form code by hand: the log itself in LogInfo and the two-column list
// of names in Names, both on the fixture's Firebird database. The tests hand these descriptions to
// a TXTable, attach it to a TTfCom and call the form's functions directly, without a window.
class EventLogFormsTest : public EventLogDbTest {
protected:
    EventLogFormsTest()
    {
        // The logon map and the alias list belong to the process, not to the fixture. They are set
        // up before any table is opened and taken down in the destructor in the reverse order.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterXTableServices();
        Db.Exec("CREATE TABLE CFG_SYSLOGSPR (CAPTION VARCHAR(100), CAPTION1 VARCHAR(100))");
        LogInfo.Alias = LogInfo.TableName = QStringLiteral("CFG_SYSLOG");
        LogInfo.DbAlias = Db.Alias;
        LogInfo.ServerType = 4;
        // Takes the columns from the log's own list, so the description follows it when a column
        // is added. Their order matters to AFieldNameThatIsNoIdentifierIsRefused, which picks a
        // field by index.
        for (const TSysLogColumn& c : SysLogColumns()) {
            TTblField* f = LogInfo.Fields.Add();
            f->Alias = QString::fromLatin1(c.Alias);
            f->FieldName = QString::fromLatin1(c.Name);
            f->FieldType = c.Type;
            f->Length = c.Length;
        }
        Names.Alias = Names.TableName = QStringLiteral("CFG_SYSLOGSPR");
        Names.DbAlias = Db.Alias;
        Names.ServerType = 4;
        for (const char* name : {"CAPTION", "CAPTION1"}) {
            TTblField* f = Names.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(name);
            f->FieldType = 1;
            f->Length = 100;
        }
    }
    ~EventLogFormsTest() override
    {
        ReleaseXTableServices();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Runs a condition as plain SQL, past the table classes, so the clause text is checked on the
    // server independently of how TXTable applies it.
    int CountWhere(const QString& clause)
    {
        return Db.Scalar("SELECT COUNT(*) FROM CFG_SYSLOG WHERE " + clause).toInt();
    }
    TTblInfo LogInfo;
    TTblInfo Names;
    TCheckedUsers Users;
    // Declared after Users on purpose: members are destroyed in reverse order, so the scope ends
    // while the object it points to still exists.
    TServiceScope<ILogonUsers> UsersScope{&Users};
};

TEST_F(EventLogFormsTest, TheLogOpensOnlyForTheChosenPeriod)
{
    // Rows sit on both sides of midnight. For 5 March the rows at 00:00:00 and 23:59:59 count,
    // which makes 2; for 5 to 7 March those of the 6th at midnight and the 7th at noon join them,
    // which makes 4. The last second of the 4th and midnight of the 8th stay out both times.
    for (const char* at : {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 23:59:59", "2024-03-06 00:00:00",
                           "2024-03-07 12:00:00", "2024-03-08 00:00:00"})
        Db.Exec(QStringLiteral("INSERT INTO CFG_SYSLOG (CAPTION, TIME_EVENT) VALUES ('e', '%1')").arg(at));
    const struct {
        const char* Name;
        std::optional<std::pair<TNullDate, TNullDate>> Answer;  // none: cancelled
        // The -1 of the cancelled case is not compared with anything, as the loop moves on before
        // rows are counted.
        int Rows;
        QString Caption;
    } cases[] = {
        {"one day", std::pair{::March(5), ::March(5)}, 2, QStringLiteral("Журнал за 05.03.2024")},
        {"a range", std::pair{::March(5), ::March(7)}, 4,
         QStringLiteral("Журнал за период с 05.03.2024 по 07.03.2024")},
        {"cancelled", std::nullopt, -1, QStringLiteral("Журнал")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPeriodQuestion asked;
        // Stands in for the dialog. The question is copied before the answer is written into it,
        // so the checks on asked see the dates that were offered, not those chosen. Returning
        // false means the user cancelled.
        THookScope<IPeriodRequest> answer([&](TPeriodQuestion& q) {
            asked = q;
            if (!c.Answer)
                return false;
            q.Begin = c.Answer->first;
            q.End = c.Answer->second;
            return true;
        });
        // A fresh table and component for each case: AskSysLogPeriod adds a filter to the one and
        // rewrites the caption of the other, "Журнал" becoming "Журнал за 05.03.2024".
        TXTable table;
        table.SetTblInfo(&LogInfo);
        TTfCom component;
        component.Table = &table;
        component.SetCaption(QStringLiteral("Журнал"));
        AskSysLogPeriod(&component);

        EXPECT_EQ(asked.Caption, QStringLiteral("Журнал"));
        EXPECT_EQ(asked.Description,
                  QStringLiteral("Работа с этой табличной формой допускается только за ограниченный период времени"));
        EXPECT_EQ(asked.GroupCaption, QStringLiteral(" Период времени "));
        EXPECT_EQ(asked.Begin, TodayDate());
        EXPECT_EQ(asked.End, TodayDate());
        EXPECT_EQ(component.AbortOpen, !c.Answer);
        EXPECT_EQ(component.Caption(), c.Caption);
        if (!c.Answer) {
            EXPECT_EQ(table.ServFilters.Count(), 0);
            continue;
        }
        ASSERT_EQ(table.ServFilters.Count(), 1);
        const QString clause = table.ServFilters.GetItem(0)->Condition;
        EXPECT_TRUE(clause.startsWith(QStringLiteral("TIME_EVENT >= '"))) << clause.toStdString();
        EXPECT_EQ(CountWhere(clause), c.Rows) << clause.toStdString();
        // Read over the session's connection, not one of its own.
        EXPECT_TRUE(table.SharedDatabase);
        EXPECT_EQ(table.DatabaseName, Db.Alias);
        // Counts again through the table itself: the filter must give the same rows when TXTable
        // builds the query as it did in plain SQL.
        table.Open();
        int read = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++read;
        EXPECT_EQ(read, c.Rows);
        table.Close();
    }
}

TEST_F(EventLogFormsTest, AFieldNameThatIsNoIdentifierIsRefused)
{
    // Item 2 is the field the period's condition is built on. Pasted into SQL, this name would
    // close a bracket and add a condition that is true for any row, so the form must give up
    // opening and leave no filter.
    LogInfo.Fields.GetItem(2)->FieldName = QStringLiteral("TIME_EVENT) OR (1=1");
    // Accepts the offered dates unchanged, so the abort below cannot come from a cancelled
    // question.
    THookScope<IPeriodRequest> answer([](TPeriodQuestion&) { return true; });
    Boxes.clear();
    TXTable table;
    table.SetTblInfo(&LogInfo);
    TTfCom component;
    component.Table = &table;
    AskSysLogPeriod(&component);
    EXPECT_TRUE(component.AbortOpen);
    EXPECT_EQ(table.ServFilters.Count(), 0);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("TIME_EVENT) OR (1=1"))) << Boxes[0].toStdString();
}

TEST_F(EventLogFormsTest, EventNamesOfferedAndCopied)
{
    OpenOrFail();
    const struct {
        const char* Name;
        std::function<void(EventLogDbTest&)> Arrange;
        bool ValueList;
    } cases[] = {
        {"enabled events", [](EventLogDbTest& t) { t.EnableStandard({1, 7}); }, true},
        {"nothing enabled", [](EventLogDbTest& t) { t.SetParam("kfg_SysLogCfg", "-"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The global log holds a loaded catalogue. It is dropped and the reload mark set before
        // Arrange changes the parameters, so that Log() starts from this case's settings.
        SetGlobalEventLog(nullptr);
        MarkEventCatalogueForReload();
        c.Arrange(*this);
        TXTable table;
        table.SetTblInfo(&Names);
        TTfCom component;
        component.Table = &table;
        InitSysLogSprForm(&component);
        const TTblField* caption = table.WorkingTblInfo().FindField(QStringLiteral("CAPTION"));
        EXPECT_EQ(caption->HasValueList, c.ValueList);
        const QStringList names = Log().Catalogue.Names();
        // With nothing enabled there is no name to pick, so a text of the user's own is taken; the
        // copying must work without a value list too.
        const QString chosen = names.isEmpty() ? QStringLiteral("Своё событие") : names.last();
        if (c.ValueList) {
            ASSERT_EQ(names.size(), 2);
            // A tab closes the first name and a newline parts the entries; the last name carries
            // neither.
            EXPECT_EQ(caption->ValueList, names[0] + u'\t' + u'\n' + names[1]);
        }
        ASSERT_TRUE(component.OnFieldChange);

        // CAPTION1 follows CAPTION, and not the other way round.
        table.DatabaseName = Db.Alias;
        table.SetSQL(QStringLiteral("SELECT CAPTION, CAPTION1 FROM CFG_SYSLOGSPR"));
        table.Open();
        // The new row exists only so that its fields can be set. Cancel() below throws it away,
        // and the table is as empty for the next case.
        table.Append();
        TField* first = table.FieldByName(QStringLiteral("CAPTION"));
        TField* second = table.FieldByName(QStringLiteral("CAPTION1"));
        first->SetAsString(chosen);
        component.OnFieldChange(first, QVariant());
        EXPECT_EQ(second->AsString(), chosen);
        second->SetAsString(QStringLiteral("Другое"));
        component.OnFieldChange(second, QVariant());
        EXPECT_EQ(first->AsString(), chosen);
        table.Cancel();
        table.Close();
    }
}

TEST_F(EventLogFormsTest, ServerTimeOnlyForServersThatTellIt)
{
    // Firebird and local tables are not asked: the workstation's clock.
    for (int type : {0, 4}) {
        LogInfo.ServerType = uint8_t(type);
        // Two readings of the local clock enclose the result, which a server's differing time
        // would not fit.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = GetServerNow(LogInfo);
        EXPECT_GE(now, before);
        EXPECT_LE(now, QDateTime::currentDateTime());
    }
    // An MS SQL description over the Firebird file: the query fails, is
    // shown, and the workstation's time stands.
    LogInfo.ServerType = 3;
    Boxes.clear();
    const QDateTime before = QDateTime::currentDateTime();
    // Just one box shows that the query was tried and its failure reported once.
    EXPECT_GE(GetServerNow(LogInfo), before);
    EXPECT_EQ(Boxes.size(), 1);
}

// The two forms take their events from components of the program's
// catalogue while the administration services are up.
TEST(EventLogFormsRegistration, BothFormsServedOnlyWhileRegistered)
{
    RegisterEventLogForms();
    TTfCom* log = GlobalTfMan().FindTfCom(QStringLiteral("CFG_SYSLOG"), QString(), false);
    TTfCom* names = GlobalTfMan().FindTfCom(QStringLiteral("CFG_SYSLOGSPR"), QString(), false);
    ASSERT_NE(log, nullptr);
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(log->MultiForm && names->MultiForm);
    EXPECT_TRUE(log->OnInit && names->OnInit);
    EXPECT_FALSE(log->OnFieldChange) << "set only when the names' form starts";
    // The pointers log and names are not used after this call, since the catalogue no longer gives
    // these components out.
    ReleaseEventLogForms();
    EXPECT_EQ(GlobalTfMan().FindTfCom(QStringLiteral("CFG_SYSLOG"), QString(), false), nullptr);
    EXPECT_EQ(GlobalTfMan().FindTfCom(QStringLiteral("CFG_SYSLOGSPR"), QString(), false), nullptr);
}
