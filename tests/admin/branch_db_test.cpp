// The working branch on a real Firebird file: the choice at logon and on the
// branch command, the per-branch configuration parameters read and written
// through the configuration database, and the branch stamp of a record. The
// common queries live in a "QUERCOMM.DAT" written here.
#include "../database/CheckedLogonUsers.h"
#include "../database/ConfigDBFixture.h"
#include "AdminTestUtil.h"

#include "admin/AdmUser.h"
#include "admin/AdminServices.h"
#include "admin/AdminRequests.h"
#include "admin/BranchData.h"
#include "queries/QueryWindows.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/BranchStamp.h"
#include "tables/XTable.h"
#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/TableFormsRefresh.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "platform/Exception.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "tables/TblMan.h"

#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The configuration database asks the branch service, as the program's
// operator does.
class TBranchOperator : public IConfigOperator {
public:
    QString OperatorCode() override { return QStringLiteral("OPER1"); }
    QString OperatorName() override { return QStringLiteral("Иванов И.И."); }
    bool IsAdministrator() override { return true; }
    // The instance is fetched on each call and not kept, because Restart finalizes the branch data
    // while this operator stays installed.
    bool BranchAccessEnabled() override { return TBranchData::GetInstance().IsEnabled(); }
    int ReadBranchValue(TDescript& d) override { return TBranchData::GetInstance().ReadBranchParam(d); }
    int WriteBranchValue(TDescript& d, const TMValue& v) override
    {
        return TBranchData::GetInstance().WriteBranchParam(d, v);
    }
    void WriteEvent(const QString&, const QString&) override {}
};

// Sets up the branch tables, the table descriptions and the common queries for each test, and
// stands in for the choice dialog. The tests seed BR_ACCESS and X_VALUE, call Restart so that the
// rows are read afresh, and then choose a branch. Members that hold a hook or a scope are declared
// after the objects they refer to, so they are released first.
class BranchDbTest : public ConfigDBTest {
protected:
    BranchDbTest()
    {
        // The user and the branch data are global, so whatever an earlier test left is dropped
        // before the login is filled in.
        FreeAdmUser();
        TBranchData::Finalize();
        AdmUser().Current.Login = QStringLiteral("OPER1");
        // Longer than the 25 characters of FIO_OPER, so that a write into CFG_BRANCH shows the
        // name being cut to fit.
        AdmUser().Current.FullName = QStringLiteral("Иванов Иван Иванович, главный бухгалтер");
        Db.Exec("ALTER TABLE CFG_BRANCH ADD COD_OPER VARCHAR(20), ADD FIO_OPER VARCHAR(25)");
        Db.Exec("CREATE TABLE BR_ACCESS (LOGIN VARCHAR(30), COD_F VARCHAR(10))");
        Db.Exec("CREATE TABLE SPR_BRANCH (COD1 INTEGER, NAME_F VARCHAR(40), PRED VARCHAR(40), SVED_NP INTEGER, "
                "GM_RAS INTEGER, GM_TABR VARCHAR(20))");
        // The NULL columns of branch 5 and the filled ones of branch 7 let ParametersPerBranch
        // tell an empty column from a set one.
        Db.Exec("INSERT INTO SPR_BRANCH VALUES (5, 'Филиал 5', 'ООО Пятый', 55, NULL, NULL)");
        Db.Exec("INSERT INTO SPR_BRANCH VALUES (7, 'Филиал 7', 'ООО Седьмой', 77, 3, 'да')");
        // The code "A1" makes kfg_self 1, yet the expected kfg_pred is empty. This row proves that
        // the enterprise name is not looked up by that 1.
        Db.Exec("INSERT INTO SPR_BRANCH VALUES (1, 'Не номер', 'ООО Первый', 11, NULL, NULL)");
        WriteTblMan();
        WriteQueries();
        OpenOrFail();
        ConfigDB().RegisterDescripts({&Self, &Pred});
    }
    ~BranchDbTest() override
    {
        // Runs before the members are destroyed, so the configuration database is cleared while
        // the registered Self and Pred and the operator still exist.
        ConfigDB().Clear();
        TBranchData::Finalize();
        FreeGlobalTblMan();
        FreeAdmUser();
    }

    // ASSERT_TRUE needs a function that returns void, so it could not stand in the constructor
    // itself. A failure leaves only this method, and the constructor goes on.
    void WriteTblMan()
    {
        const QString path = m_dir.filePath(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, QStringLiteral("TB"));
        TTblInfo info;
        info.Alias = QStringLiteral("CFG_BRANCHACCS");
        info.TableName = QStringLiteral("BR_ACCESS");
        info.DbAlias = Db.Alias;
        info.ServerType = 4;
        for (const char* name : {"LOGIN", "COD_F"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QLatin1String(name);
            f->FieldType = 1;
            f->Length = 30;
        }
        info.WriteParts(base, -1, false);
        // A data table with the branch field.
        TTblInfo docs;
        docs.Alias = QStringLiteral("DOCS");
        docs.TableName = QStringLiteral("DOC_HEAD");
        docs.DbAlias = Db.Alias;
        docs.ServerType = 4;
        for (const char* name : {"DOC_ID", "X_BRANCH_OFFICE"}) {
            TTblField* f = docs.Fields.Add();
            f->Alias = f->FieldName = QLatin1String(name);
            // X_BRANCH_OFFICE gets type 0 and DOC_ID type 1, following the INTEGER and VARCHAR
            // columns that the tests create in DOC_HEAD.
            f->FieldType = name[0] == 'X' ? 0 : 1;
            f->Length = 20;
        }
        TTblIndex* key = docs.Indexes.Add();
        key->IndexName = QStringLiteral("PK_DOCS");
        key->KeyFields = QStringLiteral("DOC_ID");
        key->Primary = true;
        docs.WriteParts(base, -1, false);
        // The file is closed before its path is handed to the global table manager, which reads
        // the descriptions from it.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{path, 0}});
    }

    void WriteQueries()
    {
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(m_dir.filePath(QStringLiteral("QUERCOMM.DAT")), 256));
        // Saves one query under its alias. Params must name each :NAME of the SQL, and macro adds
        // one macro parameter for the %s, which a bound value cannot replace because it stands for
        // a column name.
        auto add = [&](const char* alias, const char* sql, std::initializer_list<const char*> params,
                       bool macro = false) {
            TQueryInfo query;
            query.Alias = QLatin1String(alias);
            query.DbAlias = Db.Alias;
            query.SQL = QString::fromUtf8(sql);
            for (const char* name : params)
                query.Params.Add()->Name = QLatin1String(name);
            if (macro)
                query.MacroParams.Add();
            query.SaveToBase(base);
        };
        // The LEFT JOIN keeps a granted code that has no branch row, such as "*", and gives it the
        // name for all branches and a NULL PRED. The number is cast to text because COD_F may hold
        // codes that are no numbers. The order by code decides the dialog's indexes: "*" comes
        // before "5", and "5" before "7".
        add("GET_BRANCH_LIST",
            "SELECT A.COD_F, COALESCE(B.NAME_F, 'Все филиалы'), B.PRED FROM BR_ACCESS A "
            "LEFT JOIN SPR_BRANCH B ON CAST(B.COD1 AS VARCHAR(10)) = A.COD_F WHERE A.LOGIN = :LOGIN "
            "ORDER BY A.COD_F",
            {"LOGIN"});
        add("SPR_BRANCH_DATA", "SELECT NAME_F, SVED_NP, GM_RAS, GM_TABR FROM SPR_BRANCH WHERE COD1 = :COD1",
            {"COD1"});
        add("SPR_BRANCH_SET", "UPDATE SPR_BRANCH SET %s = :VALS WHERE COD1 = :COD1", {"VALS", "COD1"}, true);
        // PR_OPER is part of the key: "*" marks a value shared by the operators of a branch, a
        // login marks that operator's own value.
        add("CFG_BRANCH_GET", "SELECT XVALUE FROM CFG_BRANCH WHERE COD1 = :COD1 AND XAR_OBOZ = :XAR_OBOZ AND "
                              "PR_OPER = :PR_OPER",
            {"COD1", "XAR_OBOZ", "PR_OPER"});
        add("CFG_BRANCH_UPD", "UPDATE CFG_BRANCH SET XVALUE = :X_VALUE, COD_OPER = :COD_OPER, FIO_OPER = :FIO_OPER "
                              "WHERE COD1 = :COD1 AND XAR_OBOZ = :XAR_OBOZ AND PR_OPER = :PR_OPER",
            {"X_VALUE", "COD_OPER", "FIO_OPER", "COD1", "XAR_OBOZ", "PR_OPER"});
        add("CFG_BRANCH_INS", "INSERT INTO CFG_BRANCH (COD1, XAR_OBOZ, PR_OPER, XVALUE, COD_OPER, FIO_OPER) "
                              "VALUES (:COD1, :XAR_OBOZ, :PR_OPER, :X_VALUE, :COD_OPER, :FIO_OPER)",
            {"COD1", "XAR_OBOZ", "PR_OPER", "X_VALUE", "COD_OPER", "FIO_OPER"});
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
        // The scope already points at this object, so filling in the folder here is enough. The
        // trailing slash matters because file names are simply appended to it.
        m_queryFolder.QueryDatFolder = m_dir.path() + u'/';
    }
    QString QueryFolder() const { return m_queryFolder.QueryDatFolder; }

    void Grant(const QString& login, const QString& code)
    {
        Db.Exec("INSERT INTO BR_ACCESS VALUES ('" + login + "', '" + code + "')");
    }
    // A run of the program that starts afresh: no branch chosen, the
    // parameters read again.
    void Restart()
    {
        // Only the state in memory goes. Rows in the database stay, so a stored kfg_lastbr_num
        // plays the part of the branch remembered from the run before.
        TBranchData::Finalize();
        ConfigDB().Invalidate();
    }
    QString Value(const QString& designation)
    {
        // Reads the table directly, past the cache of the configuration database, and takes only
        // the operator's row valid today. A missing row and an empty value both come back as an
        // empty string.
        return Db.Scalar("SELECT XVALUE FROM X_VALUE WHERE XAR_OBOZ = '" + designation +
                         "' AND COD_OPER = 'OPER1' AND DAT_BEG <= CURRENT_DATE AND "
                         "(DAT_END IS NULL OR DAT_END >= CURRENT_DATE)")
            .toString();
    }

    TDescript Self{QStringLiteral("kfg_self"), QStringLiteral("Код предприятия"), cfgInteger, true, QStringLiteral("0")};
    TDescript Pred{QStringLiteral("kfg_pred"), QStringLiteral("Предприятие"), cfgText, true, QString()};

    QStringList Questions;  // "items|selected"
    // Returns the index of the chosen item, or -1 to cancel. Unless a test replaces it, the
    // preselected item is accepted.
    std::function<int(const TChoiceQuestion&)> Answer = [](const TChoiceQuestion& q) { return q.Selected; };
    // Records each question as its items and the preselected index, for example "Филиал 5,Филиал
    // 7|1", so a test can also prove that no dialog appeared.
    THookScope<IChoiceRequest> m_choice{[this](const TChoiceQuestion& q) {
        EXPECT_EQ(q.Caption, "Выбор филиала");
        EXPECT_EQ(q.Question, "Выберите филиал для работы");
        Questions << q.Items.join(',') + '|' + QString::number(q.Selected);
        return Answer(q);
    }};

private:
    QTemporaryDir m_dir;
    TQueryDatFolder m_queryFolder;
    TServiceScope<TQueryDatFolder> m_queryScope{&m_queryFolder};
    TBranchOperator m_operator;
    TServiceScope<IConfigOperator> m_operatorScope{&m_operator};
};

} // namespace

TEST_F(BranchDbTest, ChoiceCases)
{
    struct Case {
        const char* Name;
        QStringList Granted;
        QString Last;     // kfg_lastbr_num before the run
        int Pick;         // the dialog's answer
        bool Forced;
        bool Answer;
        QString Message;
        QString Asked;    // the dialog's items and preselection, empty: no dialog
        QString Branch;   // the current branch after
        QString SelfAfter;
        QString PredAfter;
    };
    // The grants come sorted by code, so in the forced case the remembered "7" is item 1 of 5 and
    // 7 and is preselected; the answer 0 then switches to branch 5. In the unforced cases a dialog
    // appears only when there are several grants and nothing is remembered. A remembered "9" that
    // is not granted falls back to the first branch without asking.
    const Case cases[] = {
        {"no rights", {}, "", 0, false, false, "Для оператора OPER1 не определен доступ к филиалам", "", "", "", ""},
        {"one branch: no dialog", {"5"}, "", 0, false, true, "", "", "5", "5", "ООО Пятый"},
        {"two, none remembered: asked, the first preselected", {"5", "7"}, "", 1, false, true, "",
         "Филиал 5,Филиал 7|0", "7", "7", "ООО Седьмой"},
        {"two, the remembered one taken", {"5", "7"}, "7", 0, false, true, "", "", "7", "7", "ООО Седьмой"},
        {"two, the remembered one gone: the first", {"5", "7"}, "9", 0, false, true, "", "", "5", "5", "ООО Пятый"},
        {"forced asks even for one, the current preselected", {"5", "7"}, "7", 0, true, true, "",
         "Филиал 5,Филиал 7|1", "5", "5", "ООО Пятый"},
        {"cancelled", {"5", "7"}, "", -1, false, false, "Номер филиала для работы не был выбран",
         "Филиал 5,Филиал 7|0", "", "", ""},
        {"a code that is no number makes kfg_self 1", {"A1"}, "", 0, false, true, "", "", "A1", "1", ""},
        {"all branches keep kfg_self and name the enterprise by its code", {"*"}, "", 0, false, true, "", "", "*",
         "", "Предприятие с кодом 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Exec("DELETE FROM BR_ACCESS");
        Db.Exec("DELETE FROM X_VALUE");
        // With BR_ACCESS empty, branches would be off and the choice would succeed silently, as
        // BranchesOff shows. The foreign grant is what makes the "no rights" case a refusal.
        Grant("other", "5");  // branches on for everybody
        for (const QString& code : c.Granted)
            Grant("OPER1", code);
        if (!c.Last.isEmpty())
            AddRow("kfg_lastbr_num", c.Last, "1900-01-01", "2095-12-07", "OPER1");
        // Has to follow the direct changes to the tables; otherwise the choice could work with the
        // branch and the parameters of the previous case.
        Restart();
        Questions.clear();
        Answer = [&](const TChoiceQuestion&) { return c.Pick; };
        QString message;
        EXPECT_EQ(TBranchData::GetInstance().ChooseBranch("OPER1", message, c.Forced), c.Answer);
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(Questions.join(';'), c.Asked);
        EXPECT_EQ(BranchParamHolder().Code, c.Branch);
        // A successful choice is stored for the next run as well as made current. After a refusal
        // there is no chosen branch to compare.
        if (c.Answer) {
            EXPECT_EQ(Value("kfg_lastbr_num"), c.Branch);
            EXPECT_EQ(GetCurrentBranchCode(), c.Branch);
        }
        // Checked after refusals too: a failed choice must leave both parameters without a value.
        EXPECT_EQ(Value("kfg_self"), c.SelfAfter);
        EXPECT_EQ(Value("kfg_pred"), c.PredAfter);
    }
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(BranchDbTest, AllBranchesModeAndTheRememberedBranch)
{
    Grant("OPER1", "*");
    Grant("OPER1", "5");
    AddRow("kfg_lastbr_num", "*", "1900-01-01", "2095-12-07", "OPER1");
    Restart();
    // Before any choice of this run the remembered branch counts.
    EXPECT_EQ(GetCurrentBranchCode(), "*");
    // The comparison ignores case but takes the whole name, so "spr_branch2" is still in the mode.
    // The branch reference and the access table are exempt even when "*" is current.
    for (const char* table : {"", "DOCS", "spr_branch2"})
        EXPECT_TRUE(IsAllBranchesMode(table)) << table;
    for (const char* table : {"SPR_BRANCH", "spr_branch", "Cfg_BranchAccs"})
        EXPECT_FALSE(IsAllBranchesMode(table)) << table;

    AddRow("kfg_self", "12", "1900-01-01", "2095-12-07", "OPER1");
    QString message;
    // A partner with an empty name gives that name: the code stands in only
    // when there is no such partner.
    {
        THookScope<IBranchPartnerName> blank([](int, QString& name) {
            name.clear();
            return true;
        });
        // Two codes are granted, but "*" is remembered, so this unforced choice takes it without a
        // dialog.
        ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, false)) << message.toStdString();
        EXPECT_EQ(BranchParamHolder().EnterpriseName, "");
        EXPECT_EQ(Value("kfg_pred"), "");
    }
    Restart();

    // A partner of the enterprise names it.
    THookScope<IBranchPartnerName> partner([](int code, QString& name) {
        name = "Партнёр " + QString::number(code);
        return true;
    });
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, false)) << message.toStdString();
    EXPECT_EQ(Value("kfg_self"), "12");
    // With "*" chosen, kfg_self keeps its 12, and that number is what the partner hook is asked
    // about.
    EXPECT_EQ(Value("kfg_pred"), "Партнёр 12");
    EXPECT_EQ(BranchParamHolder().EnterpriseCode, 12);
    EXPECT_EQ(GetSelfCode(), 12);

    // Changing to branch 5 is forced and asks; "*" is preselected.
    Answer = [](const TChoiceQuestion&) { return 1; };
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, true));
    EXPECT_EQ(Questions.last(), "Все филиалы,Филиал 5|0");
    EXPECT_FALSE(IsAllBranchesMode("DOCS"));
    // A real branch, unlike "*", overwrites the enterprise code: 12 becomes 5.
    EXPECT_EQ(GetSelfCode(), 5);
    // The partner hook is still installed, yet the name is the PRED of branch 5: partners are
    // asked only in the all-branches mode.
    QString pred;
    ConfigDB().GetString("kfg_pred", pred, 3);
    EXPECT_EQ(pred, "ООО Пятый");
}

TEST_F(BranchDbTest, BranchesOff)
{
    // Nothing is granted to anyone, so BR_ACCESS is empty, and that is what turns branches off. An
    // unforced choice then succeeds without writing a single parameter, while a forced one is
    // refused with an explanation.
    Restart();
    QString message;
    EXPECT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, false));
    EXPECT_EQ(message, "");
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM X_VALUE").toInt(), 0);
    EXPECT_FALSE(TBranchData::GetInstance().ChooseBranch("OPER1", message, true));
    EXPECT_EQ(message, "Разграничение доступа по филиалам не включено.\nВыполните действия по инструкции о "
                       "настройке работы\nс филиалами и перезапустите модуль");
    EXPECT_FALSE(IsAllBranchesMode(""));
    // Per-branch parameters go to the ordinary storage.
    TDescript perBranch("kfg_note", "Примечание", cfgText, false, "", false, 2, 1);
    // The result 0 tells the configuration database that the branch did not handle the parameter
    // and that it must use its own storage. The same holds for the write.
    EXPECT_EQ(TBranchData::GetInstance().ReadBranchParam(perBranch), 0);
    EXPECT_EQ(TBranchData::GetInstance().WriteBranchParam(perBranch, TMValue("x")), 0);
}

TEST_F(BranchDbTest, ParametersPerBranch)
{
    Grant("OPER1", "5");
    Grant("OPER1", "7");
    Grant("OPER1", "*");
    AddRow("kfg_lastbr_num", "5", "1900-01-01", "2095-12-07", "OPER1");
    Restart();
    QString message;
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, false)) << message.toStdString();

    // The first two live in columns of SPR_BRANCH, GM_RAS and GM_TABR; the other three live in
    // rows of CFG_BRANCH. The last argument decides what happens without a branch value: with 0
    // kfg_note falls back to X_VALUE, with 1 kfg_note2 takes its default.
    TDescript perm("kfg_perm", "Разрешение", cfgInteger, false, "4", false, 2, 0);
    TDescript tabr("kfg_TabrabOpen", "Табель", cfgText, false, "нет", false, 2, 0);
    TDescript note("kfg_note", "Примечание", cfgText, false, "общее", false, 2, 0);
    TDescript noteDefault("kfg_note2", "Примечание 2", cfgText, false, "умолч", false, 2, 1);
    TDescript mine("kfg_mine", "Своё", cfgText, true, "", false, 2, 2);
    const auto registered = RegisterLocal({&perm, &tabr, &note, &noteDefault, &mine});
    AddRow("kfg_note", "из X_VALUE", "1900-01-01", "2095-12-07");
    AddRow("kfg_note2", "из X_VALUE", "1900-01-01", "2095-12-07");
    // A row for branch 7 only, so kfg_note has to change from the X_VALUE text to this one when
    // the branch changes.
    Db.Exec("INSERT INTO CFG_BRANCH (COD1, XAR_OBOZ, PR_OPER, XVALUE) VALUES ('7', 'kfg_note', '*', 'седьмой')");

    auto read = [&](TDescript& d) {
        // Forces a fresh read. The same descriptor is read under several branches, and a cached
        // value would hide the change.
        d.CacheStamp = 0;
        QString text;
        ConfigDB().GetDescriptString(d, text);
        return text;
    };
    // Branch 5: an empty GM_RAS gives the default, an empty GM_TABR is taken.
    EXPECT_EQ(TBranchData::GetInstance().ReadBranchParam(perm), 2);
    EXPECT_EQ(read(perm), "4");
    EXPECT_EQ(TBranchData::GetInstance().ReadBranchParam(tabr), 1);
    EXPECT_EQ(read(tabr), "");
    // No branch row: the ordinary value, or the default with the option.
    EXPECT_EQ(read(note), "из X_VALUE");
    EXPECT_EQ(read(noteDefault), "умолч");

    // Branch 7.
    Answer = [](const TChoiceQuestion& q) { return int(q.Items.indexOf("Филиал 7")); };
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, true));
    EXPECT_EQ(read(perm), "3");
    EXPECT_EQ(read(tabr), "да");
    EXPECT_EQ(TBranchData::GetInstance().ReadBranchParam(note), 3);
    EXPECT_EQ(read(note), "седьмой");

    // Writes: a row of the branch, updated the second time; a column of the
    // branch reference; the operator's own row.
    const TDateTime first = DateTimeFromQDate(ConfigFirstDay());
    const TDateTime last = DateTimeFromQDate(ConfigLastDay());
    QStringList refreshed;
    // Keeps the table name of each refresh request and marks those that exclude a data set. The
    // comparison below therefore also proves that none was excluded.
    THookScope<IRefreshTableForms> refresh([&](const QString& table, TDataSet* except) {
        refreshed << table + (except ? "|except" : "");
    });
    // The first write finds no row and inserts one, the second updates it. A count of 1 shows that
    // no duplicate was made.
    ASSERT_TRUE(ConfigDB().SetDescriptString(noteDefault, "новое", 0, first, last));
    ASSERT_TRUE(ConfigDB().SetDescriptString(noteDefault, "новее", 0, first, last));
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM CFG_BRANCH WHERE XAR_OBOZ = 'kfg_note2'").toInt(), 1);
    // The parameter is not personal, so PR_OPER is "*", while the login and the name cut to 25
    // characters record who wrote it.
    EXPECT_EQ(Db.Scalar("SELECT XVALUE || '/' || PR_OPER || '/' || COD_OPER || '/' || FIO_OPER FROM CFG_BRANCH "
                        "WHERE XAR_OBOZ = 'kfg_note2' AND COD1 = '7'")
                  .toString(),
              "новее/*/OPER1/Иванов Иван Иванович, гла");
    ASSERT_TRUE(ConfigDB().SetDescriptInteger(perm, 9, 0, first, last));
    EXPECT_EQ(Db.Scalar("SELECT GM_RAS FROM SPR_BRANCH WHERE COD1 = 7").toInt(), 9);
    // Only the write into the branch reference refreshes its windows.
    EXPECT_EQ(refreshed, QStringList{"SPR_BRANCH"});
    ASSERT_TRUE(ConfigDB().SetDescriptString(mine, "моё", 0, first, last));
    // kfg_mine is declared per operator, so its row carries the login where the shared ones have
    // "*".
    EXPECT_EQ(Db.Scalar("SELECT PR_OPER FROM CFG_BRANCH WHERE XAR_OBOZ = 'kfg_mine'").toString(), "OPER1");
    // The ordinary storage is left alone.
    EXPECT_EQ(Db.Scalar("SELECT LIST(XAR_OBOZ || '=' || XVALUE) FROM X_VALUE WHERE XAR_OBOZ IN ('kfg_note2', "
                        "'kfg_perm', 'kfg_mine')")
                  .toString(),
              "kfg_note2=из X_VALUE");

    // All branches: a parameter common then uses the ordinary storage.
    Answer = [](const TChoiceQuestion& q) { return int(q.Items.indexOf("Все филиалы")); };
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, true));
    EXPECT_EQ(TBranchData::GetInstance().ReadBranchParam(mine), 0);
    EXPECT_EQ(TBranchData::GetInstance().WriteBranchParam(mine, TMValue("x")), 0);

    // The override replaces the enterprise code of the storage.
    TBranchData::GetInstance().SetOverride(true, 5, "");
    EXPECT_EQ(read(perm), "4");
    // An enterprise the reference does not hold: nothing written there.
    TBranchData::GetInstance().SetOverride(true, 99, "");
    refreshed.clear();
    // The update matches no row for 99. It must report 0, so that the value is not taken as
    // stored, and must not refresh any window.
    EXPECT_EQ(TBranchData::GetInstance().WriteBranchParam(perm, TMValue(1)), 0);
    EXPECT_TRUE(refreshed.isEmpty());
    TBranchData::GetInstance().SetOverride(false, 0, "");
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(BranchDbTest, BranchReferenceLookups)
{
    Grant("OPER1", "7");
    Restart();
    QString name;
    // The answer is 1 for a found branch, 0 for an unknown number and -1 when the query itself
    // fails, so callers must not treat it as a plain yes or no.
    EXPECT_EQ(TBranchData::GetInstance().GetBranchName(7, &name), 1);
    EXPECT_EQ(name, "Филиал 7");
    EXPECT_EQ(TBranchData::GetInstance().GetBranchName(8, &name), 0);
    QString message;
    ASSERT_TRUE(TBranchData::GetInstance().ChooseBranch("OPER1", message, false));
    // The single grant is taken without a dialog and makes 7 the enterprise code, and SVED_NP of
    // that row is 77.
    EXPECT_EQ(TBranchData::GetInstance().GetSvedNp(), 77);
    EXPECT_EQ(TBranchData::GetInstance().GetBranchCondition("T"), "T.X_BRANCH_OFFICE = 7");
    // With the table gone, both lookups fail, and each shows its own error box, hence the 2 below.
    // GetSvedNp has no separate failure value: it returns 0.
    Db.Exec("DROP TABLE SPR_BRANCH");
    EXPECT_EQ(TBranchData::GetInstance().GetBranchName(7, &name), -1);
    EXPECT_EQ(TBranchData::GetInstance().GetSvedNp(), 0);
    EXPECT_EQ(Boxes.size(), 2);
}

TEST_F(BranchDbTest, StampCases)
{
    Db.Exec("CREATE TABLE DOC_HEAD (DOC_ID VARCHAR(20), X_BRANCH_OFFICE INTEGER)");
    Db.Exec("CREATE TABLE PLAIN (DOC_ID VARCHAR(20))");
    struct Case {
        const char* Name;
        bool Enabled;
        const char* Table;
        const char* Alias;
        std::optional<int> Code;  // given to the stamp
        int Self;                 // the operator's kfg_self
        bool Insert;              // else browsing
        bool ReadOnly;
        QVariant Before;
        QVariant After;           // null: unchanged and null
        bool Refused;
    };
    // The read-only cases differ in the value already in the record. With 7 there and 7 to stamp,
    // nothing has to change, so there is no refusal; with NULL the stamp would have to write, and
    // the record is refused. Under the alias "g_X" the same situation passes, but the field stays
    // NULL.
    const Case cases[] = {
        {"the operator's branch", true, "DOC_HEAD", "DOCS", std::nullopt, 7, true, false, {}, 7, false},
        {"a given code", true, "DOC_HEAD", "DOCS", 4, 7, true, false, {}, 4, false},
        {"branches off", false, "DOC_HEAD", "DOCS", std::nullopt, 7, true, false, {}, {}, false},
        {"kfg_self 0 changes nothing", true, "DOC_HEAD", "DOCS", std::nullopt, 0, true, false, {}, {}, false},
        {"not editing", true, "DOC_HEAD", "DOCS", std::nullopt, 7, false, false, {}, {}, false},
        {"no branch field", true, "PLAIN", "PLAIN", std::nullopt, 7, true, false, {}, {}, false},
        {"read-only and the same code", true, "DOC_HEAD", "DOCS", std::nullopt, 7, true, true, 7, 7, false},
        {"read-only and another code", true, "DOC_HEAD", "DOCS", std::nullopt, 7, true, true, {}, {}, true},
        {"read-only in G_X", true, "DOC_HEAD", "g_X", std::nullopt, 7, true, true, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Exec("DELETE FROM X_VALUE");
        AddRow("kfg_self", QString::number(c.Self), "1900-01-01", "2095-12-07", "OPER1");
        // The row was replaced by plain SQL, so the cached kfg_self of the previous case has to be
        // dropped.
        Self.CacheStamp = 0;
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(c.Table)));
        q.Open();
        // Null for the table PLAIN, which is why each later use of the field is guarded.
        TField* branch = q.FindField("X_BRANCH_OFFICE");
        if (c.Insert) {
            q.Append();
            if (branch && c.Before.isValid())
                branch->SetValue(c.Before);
        }
        // Comes after the starting value has been set, because a field that is already read-only
        // could refuse that value.
        if (branch)
            branch->ReadOnly = c.ReadOnly;
        // ErrorOf turns an exception into its text and gives "no error" when none is thrown.
        // Install sets the enabled state directly, since no rights are granted in this test.
        const QString error =
            ErrorOf([&] { TBranchData::Install(c.Enabled).StampBranchField(&q, QLatin1String(c.Alias), c.Code); });
        EXPECT_EQ(error, c.Refused ? "Добавление записей запрещено" : "no error");
        if (branch) {
            EXPECT_EQ(branch->IsNull(), !c.After.isValid());
            if (c.After.isValid())
                EXPECT_EQ(branch->AsInteger(), c.After.toInt());
        }
    }
}

// A new record of a table form takes the operator's branch; a data set of no
// form is left to its program.
TEST_F(BranchDbTest, NewRecordOfATableFormStamped)
{
    Db.Exec("CREATE TABLE DOC_HEAD (DOC_ID VARCHAR(20), X_BRANCH_OFFICE INTEGER)");
    AddRow("kfg_self", "7", "1900-01-01", "2095-12-07", "OPER1");
    TBranchData::Install(true);
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope(&users);
    THookScope<INewRecordBranch> stamp([](TXTable& table) { TBranchData::GetInstance().StampBranchField(&table); });
    TTfCom form;
    // The cast gives both list elements the same type; a bare nullptr would keep the list's type
    // from being deduced.
    for (TTfCom* owner : {&form, static_cast<TTfCom*>(nullptr)}) {
        SCOPED_TRACE(owner ? "a form's data set" : "no form");
        TXTable table;
        // The owner is set before Append, because it decides whether the new record is stamped.
        table.OwnerForm = owner;
        table.SetTableAlias("DOCS");
        table.Open();
        table.Append();
        TField* branch = table.FindField("X_BRANCH_OFFICE");
        ASSERT_TRUE(branch);
        EXPECT_EQ(branch->IsNull(), !owner);
        if (owner)
            EXPECT_EQ(branch->AsInteger(), 7);
        // Drops the new record, so the second pass starts with an empty table as well.
        table.Cancel();
    }
}

// A table form's data set opened as the table-form openings do: the rows of
// the working branch only, the branch column gone from the form; in the
// all-branches mode every row.
TEST_F(BranchDbTest, TableFormShowsTheWorkingBranch)
{
    Db.Exec("CREATE TABLE DOC_HEAD (DOC_ID VARCHAR(20), X_BRANCH_OFFICE INTEGER)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('A-5', 5)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('B-7', 7)");
    Db.Exec("INSERT INTO DOC_HEAD VALUES ('C-null', NULL)");
    Grant("OPER1", "5");
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope(&users);
    // Connects the branch handling to the table forms and is paired with the release at the end of
    // the test.
    RegisterTableFormBranches();
    for (const char* code : {"5", "*"}) {
        SCOPED_TRACE(code);
        Restart();
        // Sets the branch without a dialog. It has to follow Restart, which would otherwise forget
        // it again.
        SetCurrentBranchCode(QString::fromLatin1(code));
        // Built anew in each pass, because hiding the column changes the form itself, and the pass
        // for "*" must start with a visible one.
        TTfInfo form;
        TTfColumn* branchColumn = form.Columns.Add();
        branchColumn->ColumnKind = 0;
        branchColumn->FieldName = QStringLiteral("X_BRANCH_OFFICE");
        branchColumn->LookupVisible = true;
        TTfCom owner;
        owner.TfInfo = &form;
        TXTable table;
        table.OwnerForm = &owner;
        table.SetTableAlias("DOCS");
        // Called before Open, so that the restriction is in place when the rows are fetched.
        TTfMan::SetBranchFilter(table);
        table.Open();
        QStringList rows;
        for (table.First(); !table.Eof(); table.Next())
            rows << table.FieldByName("DOC_ID")->AsString();
        // The rows are read without a set order, so they are sorted before the comparison.
        rows.sort();
        const bool one = QLatin1String(code) != QLatin1String("*");
        // A record with no branch, "C-null", belongs to no working branch and shows only in the
        // all-branches mode.
        EXPECT_EQ(rows, one ? QStringList{"A-5"} : QStringList({"A-5", "B-7", "C-null"}));
        EXPECT_EQ(branchColumn->LookupVisible, !one);
    }
    ReleaseTableFormBranches();
}

// The branch picked in the catalogue's lookup of "SPR_BRANCH".
TEST_F(BranchDbTest, SelectBranchCases)
{
    {
        // This query goes into the default query file, not into the common one that the fixture
        // writes; the Reload below makes the query manager pick it up.
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(QueryFolder() + DefaultQueryDatName, 256));
        TQueryInfo query;
        query.Alias = QStringLiteral("SPR_BRANCH");
        query.DbAlias = Db.Alias;
        query.SQL = QStringLiteral("SELECT CAST(COD1 AS VARCHAR(10)) AS COD_F, NAME_F FROM SPR_BRANCH ORDER BY COD1");
        query.SaveToBase(base);
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
    }
    GlobalQueryMan().Reload();
    const TLookupKey key{QStringLiteral("COD_F"), QStringLiteral("7")};
    struct Case {
        const char* Name;
        bool Lender;
        const TLookupKey* Locate;
        int PickRow;       // -1 cancels
        bool Answer;
        const char* Code;  // after; "old" unchanged
        bool Shown;        // an error box
    };
    // The rows are ordered by COD1 as 1, 5, 7, so moving by 1 from the first gives "5" and by 2
    // gives "7". The case that drops the table has to stay last, because nothing creates it again.
    const Case cases[] = {
        {"picked", true, nullptr, 1, true, "5", false},
        {"picked where the lookup stood", true, &key, 2, true, "7", false},
        {"cancelled", true, nullptr, -1, false, "old", false},
        {"no lookup window", false, nullptr, 1, false, "old", false},
        {"the reference gone", true, nullptr, 1, false, "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        if (QLatin1String(c.Name) == QLatin1String("the reference gone"))
            Db.Exec("DROP TABLE SPR_BRANCH");
        QStringList seen;
        // Optional, so that one case can run with no lookup window installed; it ends with each
        // pass.
        std::optional<THookScope<IQueryLookup>> lookup;
        if (c.Lender)
            lookup.emplace([&](const QString& alias, TDataSet& rows, const QString&, const TLookupKey* locate) {
                // Notes that the rows arrive already open, then moves to the picked row.
                // SelectBranch takes the code from the row where the data set is left.
                seen << alias + (rows.Active() ? "|open" : "|closed") + (locate ? "|" + locate->KeyValue.toString() : "");
                if (c.PickRow < 0)
                    return false;
                rows.First();
                rows.MoveBy(c.PickRow);
                return true;
            });
        QString code = QStringLiteral("old");
        EXPECT_EQ(TBranchData::Install(true).SelectBranch(code, c.Locate), c.Answer);
        // A cancelled or failed selection must leave the caller's code untouched, so "old" has to
        // survive.
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(!Boxes.isEmpty(), c.Shown) << Boxes.join('\n').toStdString();
        if (c.Lender && !c.Shown)
            EXPECT_EQ(seen, QStringList{"SPR_BRANCH|open" + QString(c.Locate ? "|7" : "")});
    }
    GlobalQueryMan().Reload();
}
