#pragma once
// Table forms over a Firebird server reached through the network (the
// suite's own or one of a test's own, FbOwnServer.h).
#include "../FbOwnServer.h"
#include "../database/AliasTestUtil.h"
#include "../tables/XTableWriteFixture.h"

#include "database/ServerError.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"

namespace fbserver {

using namespace xwrite;
using namespace fbown;

// GOODS on a new WIN1251 database of the server, reached as
// "host/port:path"; the program's logical database FBSRV on it, whose user
// gives the password at the logon.
class FbServer_ : public AliasFixture {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        AliasFixture::SetUp();
        Connect(SharedServer());
    }
    void TearDown() override
    {
        if (SharedServer().Server.isEmpty())
            return;
        AliasMan().Clear();
        Other.reset();
        if (!m_path.isEmpty()) {
            try {
                DropFirebirdDatabase(m_path, m_address.User, m_address.Password);
            } catch (const EDatabaseError&) {
                // A server that did not come back has nothing to drop; the
                // file goes with its folder.
            }
        }
        if (m_loginSaved)
            TSession::Default().SetLoginDialog(m_savedLogin);
        AliasFixture::TearDown();
    }

    void Connect(const TServerAddress& address)
    {
        m_address = address;
        m_path = address.Server + u':' + Files.filePath(QStringLiteral("server.fdb"));
        CreateFirebirdDatabase(m_path, address.User, address.Password);
        AddEngineAlias("FBSRV_ENGINE", "INTRBASE", {"SERVER NAME=" + m_path, "USER NAME=" + address.User});
        WriteIni("[FBSRV]\nBdeAlias=FBSRV_ENGINE\nLP=1\nLogin=" + address.User + "\n");
        AliasMan().LoadFromIni(IniPath());
        GivePassword(address.Password);
    }
    // What the user types in the login dialog.
    void GivePassword(const QString& password)
    {
        const QString user = m_address.User;
        TLoginDialog saved = TSession::Default().SetLoginDialog([user, password](const QString&, QString& u, QString& p) {
            u = user;
            p = password;
            return true;
        });
        if (!m_loginSaved)
            m_savedLogin = std::move(saved);
        m_loginSaved = true;
    }
    bool LogOn() { return ConnectAlias(QStringLiteral("FBSRV"), true, true); }
    TDatabase& Main() { return *Info("FBSRV").Database; }

    // Another user of the same database, on a connection of their own.
    TDatabase& OtherUser()
    {
        Other = std::make_unique<TDatabase>();
        Other->DatabaseName = QStringLiteral("FBSRV_OTHER");
        Other->AliasName = QStringLiteral("FBSRV_ENGINE");
        Other->Params = {"PASSWORD=" + m_address.Password};
        Other->Open();
        return *Other;
    }
    static QVariant Scalar(const QString& database, const QString& sql) { return DatabaseScalar(database, sql); }

    // The goods table, its description and a form over it with a column
    // for each field.
    void MakeGoods()
    {
        Main().Execute("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY INTEGER)");
        Main().Execute("INSERT INTO GOODS VALUES (1, 'Болт', 10)");
        Main().Execute("INSERT INTO GOODS VALUES (2, 'Гайка', 20)");
        DescribeTable(Goods, "GOODS", {{"ID", 0}, {"NAME", 1}, {"QTY", 0}}, "ID");
        Goods.DbAlias = QStringLiteral("FBSRV");
        Goods.Fields.GetItem(1)->Length = 40;
        Form.Alias = QStringLiteral("GOODS_FORM");
        Form.TblAlias = QStringLiteral("GOODS");
        using TPair = std::pair<const char*, const char*>;
        for (const auto& [field, caption] : {TPair{"ID", "Код"}, TPair{"NAME", "Наименование"}, TPair{"QTY", "Количество"}}) {
            TTfColumn* column = Form.Columns.Add();
            column->FieldName = QString::fromUtf8(field);
            column->Caption = column->Title = QString::fromUtf8(caption);
        }
    }
    void OpenForm(TXTable& t)
    {
        t.SetTblInfo(&Goods);
        SetTfInfo(t, &Form);
        t.Open();
    }

    QTemporaryDir Files;
    std::unique_ptr<TDatabase> Other;
    TTblInfo Goods;
    TTfInfo Form;
    // The columns a form adds are computed, not read from the table.
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    TAnsweredProcedures procedures;
    TServiceScope<ITfEventProcedures> proceduresScope{&procedures};
    TBoxRecorder Boxes;

private:
    TServerAddress m_address;
    QString m_path;
    TLoginDialog m_savedLogin;
    bool m_loginSaved = false;
};

}  // namespace fbserver
