/*
 * Sets up an audit log whose table and description come from one column list, so the two agree
 * except where a test leaves aliases out. The constructor creates the table in the database of the
 * base fixture, writes the description and then drops any global log and event catalogue state of
 * an earlier test. A test switches events on through a row of X_VALUE, writes through Log() and
 * reads the result with LogRows(), which queries the table directly. Everything registered
 * globally is released in the destructor.
 */
#pragma once
// The audit log on a real Firebird file: "CFG_SYSLOG" and the parameter
// tables, described in a TBLMAN.DAT written here, the parameter store open,
// a fresh program log, and every box and ending of the program seen.
#include "../database/ConfigDBFixture.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "configbase/ConfigBase.h"
#include "database/Logon.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Alias and Name both go into the description, but CREATE TABLE uses only Name.
struct TSysLogColumn {
    const char* Alias;
    const char* Name;
    uint8_t Type;  // 0 numeric, 1 text, 2 date
    // Sizes the VARCHAR columns only: CAPTION becomes VARCHAR(100), while EVENT_CLASS with 10 is a
    // plain INTEGER. The description gets the number for every type.
    int Length;
};

// The log table with some physical names unlike their aliases.
inline const std::vector<TSysLogColumn>& SysLogColumns()
{
    // MODUL is stored as MODULE_NAME and EXE_FILE as EXE_PATH, so SQL built from aliases instead
    // of field names fails on this table.
    static const std::vector<TSysLogColumn> columns = {
        {"CAPTION", "CAPTION", 1, 100},      {"USER_NAME", "USER_NAME", 1, 30},
        {"TIME_EVENT", "TIME_EVENT", 2, 0},  {"MODUL", "MODULE_NAME", 1, 40},
        {"USER_ROLE", "USER_ROLE", 1, 40},   {"WORKSTATION", "WORKSTATION", 1, 60},
        {"EXE_FILE", "EXE_PATH", 1, 80},     {"MESSAGE", "MESSAGE", 1, 255},
        {"MESSAGE1", "MESSAGE1", 1, 255},    {"MESSAGE2", "MESSAGE2", 1, 255},
        {"EVENT_CLASS", "EVENT_CLASS", 0, 10}};
    return columns;
}

class EventLogDbTest : public ConfigDBTest {
public:
    EventLogDbTest()
    {
        ClearDatFilePaths();
        RegisterEventLogServices();
        QString columns;
        // Builds "CAPTION VARCHAR(100), USER_NAME VARCHAR(30), TIME_EVENT TIMESTAMP, ..."; the
        // separator is left out while the string is still empty.
        for (const TSysLogColumn& c : SysLogColumns())
            columns += (columns.isEmpty() ? "" : ", ") + QString::fromLatin1(c.Name) + ' ' +
                       (c.Type == 1 ? QStringLiteral("VARCHAR(%1)").arg(c.Length)
                                    : c.Type == 2 ? QStringLiteral("TIMESTAMP") : QStringLiteral("INTEGER"));
        Db.Exec("CREATE TABLE CFG_SYSLOG (" + columns + ")");
        WriteTblMan({});
        SetGlobalEventLog(nullptr);
        MarkEventCatalogueForReload();
    }
    ~EventLogDbTest() override
    {
        // The body runs before the members and the base are destroyed, so the globals go while the
        // database and the folder with the DAT files still exist.
        ReleaseEventLogServices();
        SetGlobalEventLog(nullptr);
        FreeGlobalTblMan();
        FreeAdmUser();
        ClearDatFilePaths();
    }

    // TBLMAN.DAT with CFG_SYSLOG (without the aliases left out; with a class
    // list) and CFGDB_VAL over X_VALUE.
    void WriteTblMan(const QStringList& leftOut, const QString& classes = QStringLiteral("1\tДобавление\n7\t"))
    {
        // A test may call this again to change the description, so the manager holding the former
        // one goes first.
        FreeGlobalTblMan();
        // The counter gives each call its own file, TBLMAN1.DAT, then TBLMAN2.DAT, so no
        // description is written over an earlier one.
        const QString path = m_dir.filePath(QStringLiteral("TBLMAN%1.DAT").arg(++m_files));
        TConfigBase base;
        EXPECT_TRUE(base.Create(path, 256));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        TTblInfo log;
        log.Alias = log.TableName = QStringLiteral("CFG_SYSLOG");
        log.DbAlias = Db.Alias;
        log.ServerType = 4;
        for (const TSysLogColumn& c : SysLogColumns()) {
            // Only the description loses the field; the column stays in the database table.
            if (leftOut.contains(QString::fromLatin1(c.Alias)))
                continue;
            TTblField* f = log.Fields.Add();
            f->Alias = QString::fromLatin1(c.Alias);
            f->FieldName = QString::fromLatin1(c.Name);
            f->FieldType = c.Type;
            f->Length = c.Length;
            if (f->Alias == QLatin1String("EVENT_CLASS")) {
                // The default list holds one class per line, number and caption parted by a tab;
                // class 7 has an empty caption.
                f->HasValueList = true;
                f->ValueList = classes;
            }
        }
        log.WriteParts(base, -1, false);
        TTblInfo values;
        values.Alias = QStringLiteral("CFGDB_VAL");
        values.TableName = QStringLiteral("X_VALUE");
        values.DbAlias = Db.Alias;
        values.ServerType = 4;
        for (const char* name : {"XAR_OBOZ", "COD_OPER", "DAT_BEG", "DAT_END", "XVALUE", "FIO_OPER"}) {
            TTblField* f = values.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(name);
        }
        values.WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{path, 0}});
    }

    // The mask with "+" at the positions.
    static QString Mask(std::initializer_list<int> positions)
    {
        // Positions count from 1 and may come in any order: {1, 3} and {3, 1} both give "+-+". A
        // position below 1 has no place in the string.
        QString mask;
        for (int p : positions) {
            while (mask.size() < p)
                mask += u'-';
            mask[p - 1] = u'+';
        }
        return mask;
    }
    void SetParam(const QString& designation, const QString& value)
    {
        // The old row goes first, so a parameter set twice in a test has one value, not two for
        // the same period.
        Db.Exec("DELETE FROM X_VALUE WHERE XAR_OBOZ = '" + designation + "'");
        AddRow(designation, value, "1900-01-01", "2095-12-07");
    }
    // The standard events of the numbers enabled.
    void EnableStandard(std::initializer_list<int> numbers)
    {
        QString mask;
        for (int n : numbers) {
            // Numbers count from 0 here, unlike the positions of Mask(): {0, 2} gives "+-+" and
            // {2} gives "--+".
            while (mask.size() <= n)
                mask += u'-';
            mask[n] = u'+';
        }
        SetParam("kfg_SysLogCfg", mask);
    }

    // The rows in the order written: "CAPTION|USER_NAME|MESSAGE|EVENT_CLASS".
    QStringList LogRows(const QString& columns = QStringLiteral("CAPTION, USER_NAME, MESSAGE, EVENT_CLASS"))
    {
        TQuery q;
        q.DatabaseName = Db.Alias;
        // RDB$DB_KEY is Firebird's physical record key; no column of the table holds a running
        // number to sort by.
        q.SetSQL("SELECT " + columns + " FROM CFG_SYSLOG ORDER BY RDB$DB_KEY");
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Fields(i)->AsString();
            rows << values.join('|');
        }
        return rows;
    }

    TDBEventLog& Log() { return *GlobalDBEventLog(); }

    int Terminated = 0;
    // Declared after the counter it raises, so it is destroyed first and cannot touch a counter
    // that is gone.
    TTerminateActionScope Ending{[this] { ++Terminated; }};

private:
    QTemporaryDir m_dir;
    int m_files = 0;
};
