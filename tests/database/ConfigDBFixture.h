/*
 * ConfigDBTest joins a real Firebird file to test doubles for everything else that opening the
 * configuration database asks for. Table descriptions are not read from disk: the services double
 * looks up a factory by alias, and a test can swap that factory to describe a table differently
 * from the one created. A test normally adds rows with AddRow, registers its declarations, calls
 * OpenOrFail and compares the result through Rows, Boxes or Services. The registry behind
 * ConfigDB() and the check text are global, so they are cleared both before and after each test.
 */
#pragma once
// Ground of the configuration-database tests: a Firebird file with
// "X_VALUE", "X_DESCR" and "CFG_BRANCH", their descriptions written in code,
// an operator and the opening's other needs lent by the test, and every
// message box seen and answered with No.
#include "OperatorDouble.h"
#include "TestXTable.h"
#include "common/MessageBox.h"
#include "common/Version.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigDB.h"
#include "platform/FbTestDatabase.h"

#include <QDate>
#include <QScopeGuard>

#include <functional>
#include <map>

// "X_VALUE", "X_DESCR" and "CFG_BRANCH" as the system creates them.
inline void CreateConfigTables(const TFbTestDatabase& db)
{
    db.Exec("CREATE TABLE X_VALUE (XAR_OBOZ VARCHAR(15), COD_OPER VARCHAR(20), DAT_BEG DATE, DAT_END DATE, "
            "XVALUE VARCHAR(250), FIO_OPER VARCHAR(25))");
    db.Exec("CREATE TABLE X_DESCR (XAR_OBOZ VARCHAR(15) NOT NULL PRIMARY KEY, XAR_NAIM VARCHAR(80), "
            "XAR_TYPE NUMERIC(1), XAR_PRIV CHAR(1), XAR_ALIAS VARCHAR(30), ADM_ONLY INTEGER)");
    db.Exec("CREATE TABLE CFG_BRANCH (COD1 VARCHAR(10), XAR_OBOZ VARCHAR(15), PR_OPER VARCHAR(20), "
            "XVALUE VARCHAR(250))");
}

struct TColumnDef {
    const char* Name;
    uint8_t Type;  // 0 numeric, 1 text, 2 date
    int Length;
};

// Builds a description in memory and never touches the database, so nothing here checks it against
// the real table. Field aliases equal the column names. An empty key leaves the table without an
// index; otherwise one primary, unique index named "PK_" plus the table name is added, with
// several key columns separated by semicolons, as in "ID;METADATA_ID".
inline std::unique_ptr<TTblInfoBase> DescribeTable(const QString& alias, const QString& table, const QString& db,
                                                   std::initializer_list<TColumnDef> columns,
                                                   const QString& key = QString())
{
    auto info = std::make_unique<TTblInfoBase>();
    info->Alias = alias;
    info->TableName = table;
    info->DbAlias = db;
    info->ServerType = 4;
    for (const TColumnDef& c : columns) {
        TTblField* f = info->Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(c.Name);
        f->FieldType = c.Type;
        f->Length = c.Length;
    }
    if (!key.isEmpty()) {
        TTblIndex* ix = info->Indexes.Add();
        ix->IndexName = QStringLiteral("PK_") + table;
        ix->KeyFields = key;
        ix->Primary = ix->Unique = true;
    }
    return info;
}

// One object plays both the operator and the support service, and is registered as each through
// its own scope. Calls are written down as slash-separated text for tests to compare.
class TTestConfigServices : public TTestOperator, public IConfigDBSupport {
public:
    TTestConfigServices() : TTestOperator(true), m_operator(this), m_support(this)
    {
        Code = QStringLiteral("OPER1");
        Name = QStringLiteral("Иванов И.И.");
    }

    // IConfigDBSupport
    std::unique_ptr<TTblInfoBase> TableDescription(const QString& alias) override
    {
        auto it = Tables.find(alias);
        if (it == Tables.end())
            throw Exception(QStringLiteral("Нет описания таблицы ") + alias);
        // The factory runs on every request, so each caller owns a fresh description and changes
        // to it do not reach the next one.
        return it->second();
    }
    QStringList StoredQueryParams(const QString& datFile, const QString& query, const QString&) override
    {
        QueryAsked = datFile + u'/' + query;
        return QueryParams;
    }
    void BeginIdentifiers() override { Pending.clear(); }
    void AddParameterIdentifier(const QString& designation, const QString& alias, const QString& name,
                                int valueType) override
    {
        // Designation "A", alias "B", name "C" and type 1 are recorded as "A/B/C/1".
        Pending << designation + u'/' + alias + u'/' + name + u'/' + QString::number(valueType);
    }
    void AddSystemIdentifiers() override { Pending << QStringLiteral("system"); }
    void PublishIdentifiers() override
    {
        // Only published identifiers reach this list. It grows over successive rounds, since
        // beginning a new round clears Pending alone.
        Published << Pending;
        Pending.clear();
    }
    void DropIdentifiers() override { Pending.clear(); }

    std::map<QString, std::function<std::unique_ptr<TTblInfoBase>()>> Tables;
    QStringList QueryParams{QStringLiteral("COD1"), QStringLiteral("XAR_OBOZ"), QStringLiteral("PR_OPER")};
    QString QueryAsked;
    QStringList Pending;
    QStringList Published;

private:
    TServiceScope<IConfigOperator> m_operator;
    TServiceScope<IConfigDBSupport> m_support;
};

class ConfigDBTest : public ::testing::Test {
protected:
    // Members are already built when this body runs, so the database, the services and the version
    // are in place before the tables and factories are set up.
    ConfigDBTest()
    {
        ConfigDB().Clear();
        ConfigCheckText().clear();
        CreateConfigTables(Db);
        const QString db = Db.Alias;
        // The factories are keyed by alias, not by table name: "CFGDB_VAL" leads to X_VALUE and
        // "CFGDB_DSC" to X_DESCR. The lambdas hold their own copy of the database alias.
        Services.Tables[QStringLiteral("CFGDB_VAL")] = [db] { return ValueTable(db); };
        Services.Tables[QStringLiteral("CFGDB_DSC")] = [db] { return DescrTable(db); };
        Services.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
            return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                                 {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
        };
    }
    // Declarations made in a test body are let go of before they go out of
    // scope: the registry reads them when it is cleared.
    [[nodiscard]] static auto RegisterLocal(const std::vector<TDescript*>& descripts)
    {
        ConfigDB().RegisterDescripts(descripts);
        // The caller must keep the guard in a variable declared after the descriptors, because
        // locals are destroyed in reverse order. A discarded guard would clear the registry at
        // once, hence the nodiscard.
        return qScopeGuard([] { ConfigDB().Clear(); });
    }
    ~ConfigDBTest() override
    {
        // Runs while Services and Db are still alive, as members are destroyed only after this
        // body.
        ConfigDB().Clear();
        ConfigCheckText().clear();
    }

    // The created COD_OPER column is 20 wide; passing another width, or another table name, gives
    // a description that disagrees with the database.
    static std::unique_ptr<TTblInfoBase> ValueTable(const QString& db, int codOperWidth = 20,
                                                    const QString& table = QStringLiteral("X_VALUE"))
    {
        return DescribeTable(QStringLiteral("CFGDB_VAL"), table, db,
                             {{"XAR_OBOZ", 1, 15},
                              {"COD_OPER", 1, codOperWidth},
                              {"DAT_BEG", 2, 0},
                              {"DAT_END", 2, 0},
                              {"XVALUE", 1, 250},
                              {"FIO_OPER", 1, 25}});
    }
    static std::unique_ptr<TTblInfoBase> DescrTable(const QString& db, bool withAlias = true)
    {
        auto info = DescribeTable(QStringLiteral("CFGDB_DSC"), QStringLiteral("X_DESCR"), db,
                                  {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                                  QStringLiteral("XAR_OBOZ"));
        // Without these two fields the description is narrower than the X_DESCR table, which still
        // has both columns.
        if (withAlias) {
            TTblField* f = info->Fields.Add();
            f->Alias = f->FieldName = QStringLiteral("XAR_ALIAS");
            f->FieldType = 1;
            f->Length = 30;
            TTblField* adm = info->Fields.Add();
            adm->Alias = adm->FieldName = QStringLiteral("ADM_ONLY");
            adm->FieldType = 0;
            adm->Length = 10;
        }
        return info;
    }

    // Opens without the version check; fails the test when it does not open.
    void OpenOrFail()
    {
        // A failed ASSERT returns from this helper only; the calling test body goes on.
        ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    }

    void AddRow(const QString& oboz, const QString& value, const QString& begin, const QString& end,
                const QString& oper = QString())
    {
        // An empty operator or date becomes NULL, while an empty value is stored as an empty
        // string. Texts go into the statement unescaped, so they must not contain apostrophes.
        auto lit = [](const QString& d) { return d.isEmpty() ? QStringLiteral("NULL") : u'\'' + d + u'\''; };
        Db.Exec(QStringLiteral("INSERT INTO X_VALUE (XAR_OBOZ, COD_OPER, DAT_BEG, DAT_END, XVALUE, FIO_OPER) "
                               "VALUES ('%1', %2, %3, %4, '%5', ' ')")
                    .arg(oboz, lit(oper), lit(begin), lit(end), value));
    }
    // Rows of a designation as "begin..end=value", in begin order.
    QStringList Rows(const QString& oboz)
    {
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("SELECT DAT_BEG, DAT_END, XVALUE, COD_OPER, FIO_OPER FROM X_VALUE WHERE XAR_OBOZ = :o "
                                "ORDER BY DAT_BEG"));
        // Bound as a parameter, so the designation needs no quoting here, unlike in AddRow.
        q.ParamByName(QStringLiteral("o"))->SetTyped(ftString, oboz);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + QStringLiteral("..") + q.Fields(1)->AsString() + u'=' +
                        q.Fields(2)->AsString();
        return rows;
    }
    static QString Day(int offset)
    {
        // Offsets count calendar days from today and cross month and year ends: on 2 January,
        // Day(-2) is 31 December of the previous year. This ISO form is the one to pass to AddRow;
        // Shown gives the same day in day-first order.
        return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
    }
    static QString Shown(int offset)
    {
        return QDate::currentDate().addDays(offset).toString(QStringLiteral("dd.MM.yyyy"));
    }

    TFbTestDatabase Db{QStringLiteral("CFGTEST")};
    TTestRecordServices RecordServices;
    TTestConfigServices Services;
    // Declared before Presenter, whose callback appends to it.
    QStringList Boxes;
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        return IDNO;
    }};

private:
    // Must precede the scope below, which keeps its address.
    TProgramVersion m_version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> m_versionScope{&m_version};
};
