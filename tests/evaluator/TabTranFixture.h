/*
 * Builds, anew for each test, a small database together with the description file that the global
 * table manager reads, so that formulas can gather over real rows. One column list drives both the
 * SQL table and its description, which keeps the two in step. The constructor sets up the
 * evaluator's scopes, writes and closes the description file, loads the catalogue from it and then
 * fills the journals. A test adds its function rows with AddFunction and evaluates formulas with
 * Run. Much of the state is program-wide, so the destructor must release it before the next
 * fixture starts.
 */
#pragma once
// The translator table on a real embedded Firebird: "TABTRAN", the journal
// "G_X" with its archive "ARX_G_X" and an empty table, described in a
// TBLMAN.DAT made for the test, with the evaluator's global scopes and the
// gathering functions registered as start-up does it.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "evaluator/Evaluate.h"
#include "evaluator/Gathering.h"
#include "evaluator/TabTran.h"
#include "tables/TblMan.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <utility>

class TabTranFixture : public ::testing::Test {
protected:
    // Holds bare pointers, so the strings behind Name and Sql must outlive the list. Literals do;
    // generated names need an owner of their own.
    struct TCol {
        const char* Name;
        int Type;  // description type: 0 number, 1 text, 2 date, 3 logical
        const char* Sql;
    };

    TabTranFixture()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        CreateTabTranScope();

        std::vector<TCol> tabtran = {{"N", 0, "INTEGER NOT NULL PRIMARY KEY"},
                                     {"LOCNAME", 1, "VARCHAR(40)"},
                                     {"LATNAME", 1, "VARCHAR(40)"},
                                     {"GRP", 1, "VARCHAR(40)"},
                                     {"DESCR", 1, "VARCHAR(80)"},
                                     {"FORMULA", 1, "VARCHAR(400)"},
                                     {"RETTYPE", 1, "VARCHAR(2)"}};
        static const char* const kNumbered[][2] = {{"ARG%1TYPE", "VARCHAR(2)"}, {"ARG%1DEF", "VARCHAR(80)"},
                                                   {"ARG%1ALL", "SMALLINT"}};
        std::vector<QByteArray> names;  // keeps the generated names alive
        for (const auto& kind : kNumbered)
            for (int k = 1; k <= 5; ++k)
                names.push_back(QString::fromLatin1(kind[0]).arg(k).toLatin1());
        for (const char* kind : {"SBORSQL%1", "SBORJFPK%1", "SBORIND%1"})
            for (int k = 1; k <= 6; ++k)
                names.push_back(QString::fromLatin1(kind).arg(k).toLatin1());
        for (const char* kind : {"SQL_PRM_NAME%1", "SQL_PRM_VALUE%1"})
            for (int k = 1; k <= 5; ++k)
                names.push_back(QString::fromLatin1(kind).arg(k).toLatin1());
        // The ending of a name picks its column: ARG3ALL becomes a logical over SMALLINT, ARG3TYPE
        // a VARCHAR(2), SBORSQL1 a VARCHAR(200). The pointers are taken only once the list of
        // names has stopped growing, and that list lives until the constructor ends, after
        // MakeTable has read them.
        for (const QByteArray& name : names) {
            const bool all = name.endsWith("ALL");
            const bool type = name.endsWith("TYPE");
            tabtran.push_back({name.constData(), all ? 3 : 1, all ? "SMALLINT" : type ? "VARCHAR(2)" : "VARCHAR(200)"});
        }
        for (const char* name : {"SBORTABLE", "SBORFUNC", "SBORINDEX", "OPTIONS", "SQL_NAME", "SQL_DATFILE_NAME",
                                 "SQL_PRM_ISVAL", "SQL_DOSUM"})
            tabtran.push_back({name, 1, "VARCHAR(200)"});
        const std::vector<TCol> journal = {{"ID", 0, "INTEGER NOT NULL PRIMARY KEY"},
                                           {"KOD", 1, "VARCHAR(10)"},
                                           {"SUMMA", 0, "DOUBLE PRECISION"},
                                           {"DAT", 2, "DATE"}};
        QTemporaryDir& dir = m_dir;
        const QString dat = dir.filePath(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        // EXPECT and not ASSERT, since googletest's fatal assertions return from the function and
        // do not compile in a constructor.
        EXPECT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        MakeTable(base, "TABTRAN", tabtran, QString());
        for (const char* name : {"G_X", "ARX_G_X", "EMPTY_X"})
            MakeTable(base, name, journal, QStringLiteral("KOD"));
        base.Close();
        // The file is closed before this point, so the manager reads a finished catalogue. Freeing
        // the manager first keeps tables loaded by an earlier test out of this one.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();

        // The amounts tell ways of matching apart: KOD equal to A1 gives 10 + 5 = 15, KOD
        // beginning with A1 also takes in A10 and gives 35, and all rows give 105.5. The two A1
        // rows are not adjacent by ID. The archive adds 100 for A1 and 200.25 for C, a code the
        // journal lacks; EMPTY_X gets no rows. Changing a row changes these sums.
        const char* rows[] = {"1, 'A1', 10, '2024-01-01'", "2, 'A10', 20, '2024-01-02'",
                              "3, 'A2', 30, '2024-02-01'", "4, 'B1', 40.5, '2024-03-01'",
                              "5, 'A1', 5, '2024-04-01'"};
        for (const char* row : rows)
            Db.Exec(QStringLiteral("INSERT INTO G_X VALUES (%1)").arg(QString::fromUtf8(row)));
        Db.Exec("INSERT INTO ARX_G_X VALUES (1, 'A1', 100, '2023-01-01')");
        Db.Exec("INSERT INTO ARX_G_X VALUES (2, 'C', 200.25, '2023-02-01')");
    }
    // The body runs before the members are destroyed, so the database and the registered services
    // still exist while the global state is released.
    ~TabTranFixture() override
    {
        DestroyTabTranScope();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        FreeGlobalTblMan();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // A table in the database and its description, with an index IX_<name>
    // over the fields when given.
    void MakeTable(TConfigBase& base, const char* name, const std::vector<TCol>& cols, const QString& indexFields)
    {
        // The first column of the list must be the primary key: its name goes into the described
        // key PK_<name>, while the key in the database comes from that column's own SQL.
        TTblInfo info;
        info.Alias = info.TableName = QString::fromLatin1(name);
        info.Caption = info.Alias;
        info.DbAlias = Db.Alias;
        info.ServerType = 4;
        QStringList sql;
        for (const TCol& c : cols) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(c.Name);
            f->FieldType = uint8_t(c.Type);
            f->Length = c.Type == 1 ? 200 : 0;
            f->Caption = QStringLiteral("Поле ") + f->Alias;
            sql << QString::fromLatin1(c.Name) + u' ' + QString::fromLatin1(c.Sql);
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_") + info.Alias;
        key->KeyFields = QString::fromLatin1(cols.front().Name);
        key->Primary = key->Unique = true;
        if (!indexFields.isEmpty()) {
            // This index goes into the description only; the CREATE TABLE statement below lists
            // nothing but columns.
            TTblIndex* index = info.Indexes.Add();
            index->IndexName = QStringLiteral("IX_") + info.Alias;
            index->KeyFields = indexFields;
        }
        info.WriteParts(base, -1, false);
        Db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(info.Alias, sql.join(QStringLiteral(", "))));
    }

    // A row of TABTRAN; the columns not given stay null.
    void AddFunction(const std::map<QString, QString>& columns)
    {
        QStringList names{QStringLiteral("N")};
        // N comes from a counter starting at 1, so it stays unique within a test. A caller must
        // not pass N as well, or the INSERT would name the column twice.
        QStringList values{QString::number(++m_rows)};
        for (const auto& [name, value] : columns) {
            names << name;
            // Every value is sent as a quoted text with inner quotes doubled, so a'b becomes
            // 'a''b'. For the SMALLINT columns the engine converts the text, so '1' will do.
            values << u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
        }
        Db.Exec(QStringLiteral("INSERT INTO TABTRAN (%1) VALUES (%2)").arg(names.join(u','), values.join(u',')));
    }

    // The formula's result as text, or its error's message.
    static QString Run(const QString& formula)
    {
        TEvaluate ev(formula, 0, true);
        const TEvError error = ev.EvaluateSelf();
        if (error.Code != 0)
            return QStringLiteral("error %1: %2").arg(error.Code).arg(error.GetMessage());
        const Number_Value& result = ev.GetResult();
        // Numbers are written with 15 significant digits, so a sum such as 0.1 + 0.2 reads 0.3 and
        // tests can compare plain strings.
        return result.GetType() == evNumber ? QString::number(result.AsFloat(), 'g', 15) : result.AsString();
    }

    // Members are built in this order, before the constructor's body: the users must exist before
    // the scope that registers them, and the database before the body creates tables in it.
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("TTDB")};

private:
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } m_kinds;
    TServiceScope<ITblFieldKinds> m_kindsScope{&m_kinds};
    QTemporaryDir m_dir;
    int m_rows = 0;
};
