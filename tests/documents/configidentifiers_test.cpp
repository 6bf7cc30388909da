// The configuration database opened as the program opens it: table
// descriptions from a "TBLMAN.DAT", the branch query from a "QUERCOMM.DAT",
// the tables on Firebird; its parameters with an alias answer in formulas.
#include "database/ConfigDBFixture.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "documents/ConfigIdentifiers.h"
#include "documents/CurrencyName.h"
#include "evaluator/Evaluate.h"
#include "platform/FbTestDatabase.h"
#include "queries/QueryMan.h"
#include "tables/TableServices.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the description of one table into a catalogue file. Each column's name serves as its
// alias, its field name and its caption. An empty key means a table without an index; otherwise
// the key becomes a unique primary index named "PK_" plus the table name.
void AddTable(TConfigBaseFile& base, const QString& alias, const QString& table, const QString& db,
              std::initializer_list<TColumnDef> columns, const QString& key)
{
    TTblInfo info;
    info.Alias = alias;
    info.Caption = alias;
    info.TableName = table;
    info.DbAlias = db;
    info.ServerType = 4;
    for (const TColumnDef& c : columns) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(c.Name);
        f->Caption = f->Alias;
        f->FieldType = c.Type;
        f->Length = c.Length;
    }
    if (!key.isEmpty()) {
        TTblIndex* ix = info.Indexes.Add();
        ix->IndexName = QStringLiteral("PK_") + table;
        ix->KeyFields = key;
        ix->Primary = ix->Unique = true;
    }
    info.WriteParts(base, -1, false);
}

// The operator the configuration asks about: an administrator with a fixed code and name, and with
// access by branch switched off, which is why the branch formula below answers "*".
class TOperator : public IConfigOperator {
public:
    QString OperatorCode() override { return QStringLiteral("OPER7"); }
    QString OperatorName() override { return QStringLiteral("Петров П.П."); }
    bool IsAdministrator() override { return true; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};

class ConfigIdentifiers : public testing::Test {
protected:
    // Builds what the program would find at its start: the tables on Firebird, the catalogue that
    // describes them and the file with the branch query. The members, among them the database and
    // the service scopes, are already constructed when this body runs.
    ConfigIdentifiers()
    {
        // The configuration is program-wide, so parameters left by an earlier test are dropped
        // before anything is registered.
        ConfigDB().Clear();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        RegisterDocumentServices();
        RegisterTableServices();
        CreateConfigTables(Db);

        const QString db = Db.Alias;
        const QString tblman = m_dir.path() + QStringLiteral("/TBLMAN.DAT");
        {
            // The block ends the file's use: it must be complete and closed before the table
            // manager below is pointed at it.
            TConfigBaseFile base;
            EXPECT_TRUE(base.Create(tblman, 256));
            AddTable(base, QStringLiteral("CFGDB_VAL"), QStringLiteral("X_VALUE"), db,
                     {{"XAR_OBOZ", 1, 15}, {"COD_OPER", 1, 20}, {"DAT_BEG", 2, 0}, {"DAT_END", 2, 0},
                      {"XVALUE", 1, 250}, {"FIO_OPER", 1, 25}},
                     QString());
            AddTable(base, QStringLiteral("CFGDB_DSC"), QStringLiteral("X_DESCR"), db,
                     {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1},
                      {"XAR_ALIAS", 1, 30}, {"ADM_ONLY", 0, 10}},
                     QStringLiteral("XAR_OBOZ"));
            AddTable(base, QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                     {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}}, QString());
            base.SetVersion(86, QStringLiteral("TB"));
            base.Close();
        }
        TTblMan& man = GlobalTblMan();
        man.SetCurrentFile(tblman);
        man.AddDatFile(tblman, 0);
        man.SetUsePriorities(false);

        {
            TConfigBaseFile base;
            EXPECT_TRUE(base.Create(m_dir.path() + QStringLiteral("/QUERCOMM.DAT"), 256));
            TQueryInfo query;
            query.Alias = QStringLiteral("CFG_BRANCH_GET");
            query.SQL = QStringLiteral("SELECT XVALUE FROM CFG_BRANCH WHERE COD1=:COD1 AND XAR_OBOZ=:XAR_OBOZ AND "
                                       "PR_OPER=:PR_OPER");
            // The stored query must declare these three parameters; the last test writes one with
            // COD1 alone, and the opening then refuses it.
            for (const char* name : {"COD1", "XAR_OBOZ", "PR_OPER"})
                query.Params.Add()->Name = QString::fromLatin1(name);
            query.SaveToBase(base);
            base.SetVersion(86, QStringLiteral("QR"));
            base.Close();
        }
        // The scope was given the address of this object, so a folder set now is still seen when
        // the configuration opens.
        m_queryFolder.QueryDatFolder = m_dir.path() + u'/';
    }
    // The configuration goes first, while the catalogue and the services are still there; the
    // function scopes, made early in the constructor, go last.
    ~ConfigIdentifiers() override
    {
        ConfigDB().Clear();
        FreeGlobalTblMan();
        ReleaseTableServices();
        ReleaseDocumentServices();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }

    // Makes no check of its own for errors: a formula that fails shows up as a wrong text in the
    // caller's comparison.
    static QString Run(const QString& formula)
    {
        TEvaluate e(formula, 0, false);
        e.CalculateSelf();
        return e.GetResult().AsString();
    }

    // The order of the members matters. They are destroyed from the last to the first, so each
    // scope is gone before the object it points to, and the presenter before the list it writes
    // to.
    QTemporaryDir m_dir;
    TQueryDatFolder m_queryFolder;
    TServiceScope<TQueryDatFolder> m_queryScope{&m_queryFolder};
    TFbTestDatabase Db{QStringLiteral("CFGDOCS")};
    TOperator m_operator;
    TServiceScope<IConfigOperator> m_operatorScope{&m_operator};
    QStringList Boxes;
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        return IDNO;
    }};
};

}  // namespace

TEST_F(ConfigIdentifiers, ParametersWithAnAliasAnswerInFormulas)
{
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS, ADM_ONLY) "
            "VALUES ('kfg_city', 'Город', 2, 'F', 'ГОРОД', 0)");
    // This parameter has no row in X_VALUE and no ADM_ONLY. As an integer without a value it
    // counts as 0, so "kfg_cnt + 1" gives 1. The formula uses its code, though it has an alias as
    // well.
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, XAR_ALIAS) "
            "VALUES ('kfg_cnt', 'Счетчик', 0, 'F', 'СЧЕТЧИК')");
    // The period from 1900 to 2095 takes in the current day, so this is the value in force.
    Db.Exec("INSERT INTO X_VALUE (XAR_OBOZ, COD_OPER, DAT_BEG, DAT_END, XVALUE, FIO_OPER) "
            "VALUES ('kfg_city', ' ', '1900-01-01', '2095-12-07', 'Тверь', ' ')");
    // ASSERT, because none of the formulas below means anything without an open configuration; the
    // text of the check is printed as the reason.
    ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" / ").toStdString();

    EXPECT_EQ(Run(QStringLiteral("ГОРОД")), QStringLiteral("Тверь"));
    EXPECT_EQ(Run(QStringLiteral("kfg_cnt + 1")), QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("КОД_ПОЛЬЗОВАТЕЛЯ")), QStringLiteral("OPER7"));
    EXPECT_EQ(Run(QStringLiteral("UserFIO")), QStringLiteral("Петров П.П."));
    // Without an argument the function gives "*"; with one, as in the next formula, it hands the
    // given branch back.
    EXPECT_EQ(Run(QStringLiteral("КОД_ФИЛИАЛА()")), QStringLiteral("*"));
    EXPECT_EQ(Run(QStringLiteral("BranchCod(\"12\")")), QStringLiteral("12"));

    // The row stores the code in small letters; the search in capitals must find it all the same.
    TDescript* city = ConfigDB().FindDescript(QStringLiteral("KFG_CITY"), 0);
    ASSERT_NE(city, nullptr);
    EXPECT_TRUE(city->OpenToAll);
}

// Replaces the query file the constructor wrote, before the configuration is opened for the first
// time, so the opening meets just the short query.
TEST_F(ConfigIdentifiers, AnOutdatedBranchQueryIsAFinding)
{
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(m_dir.path() + QStringLiteral("/QUERCOMM.DAT"), 256));
        TQueryInfo query;
        query.Alias = QStringLiteral("CFG_BRANCH_GET");
        query.SQL = QStringLiteral("SELECT XVALUE FROM CFG_BRANCH WHERE COD1=:COD1");
        query.Params.Add()->Name = QStringLiteral("COD1");
        query.SaveToBase(base);
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
    }
    // An outdated query makes the opening fail, and the reason is left in the check's text for the
    // caller to show.
    EXPECT_FALSE(ConfigDB().Open(false));
    EXPECT_EQ(ConfigCheckText(), QStringLiteral("\nЗапрос с псевдонимом CFG_BRANCH_GET устарел.\nПроведите обновление "
                                                "файла QUERCOMM.DAT"));
    // After the failed opening no extra function scope may remain, or formulas could still find
    // identifiers of a configuration that is not open.
    const int scopes = GetExtraFunctionScopes()->Count();
    EXPECT_EQ(scopes, 0);
}
