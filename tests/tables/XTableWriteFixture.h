/*
 * Builds a small Firebird table W with three rows, describes it in Info, and puts doubles behind
 * the services that a TXTable asks while it writes. The fixture's constructor prepares the logon
 * and alias maps and fills the table; a test then calls OpenW, changes records and compares with
 * ServerText. Questions travel back through the doubles, which record what was asked and answer
 * from lists the test fills beforehand. The lists start empty, so by default a server error is
 * cancelled, an event procedure succeeds and a message box gets IDOK.
 */
#pragma once
// A described Firebird table for the writing tests of the table data set,
// with the server-error question answered in code and the event procedures
// answered by a double.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "database/AliasMan.h"
#include "database/ServerErrorView.h"
#include "database/ServerStoredObject.h"
#include "filters/CondText.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <deque>
#include <functional>

namespace xwrite {

// Answers the server-error question in code: records the message of each
// asking, runs the test's action, then gives the next answer (Cancel once
// they run out).
class TAnsweredErrors : public IServerErrorRequest {
public:
    // A new window is made for each question, so the recorded messages and the remaining answers
    // live in the owner, which must outlive the window.
    class TWindow : public IServerErrorWindow {
    public:
        explicit TWindow(TAnsweredErrors& owner) : m_owner(owner) {}
        int Execute(const std::exception* error, int flags, int) override
        {
            TServerErrorView view;
            view.Load(error, flags, 0);
            m_owner.Messages << view.MessageText;
            m_owner.Flags << flags;
            // Runs before the answer list is looked at, so the action can still add the answer to
            // this very question. Its argument counts from zero: the first question passes 0.
            if (m_owner.BeforeAnswer)
                m_owner.BeforeAnswer(int(m_owner.Messages.size()) - 1);
            if (m_owner.Answers.empty())
                return esAnswerCancel;
            const int answer = m_owner.Answers.front();
            m_owner.Answers.pop_front();
            return answer;
        }

    private:
        TAnsweredErrors& m_owner;
    };
    std::unique_ptr<IServerErrorWindow> NewWindow() override { return std::make_unique<TWindow>(*this); }

    std::deque<int> Answers;
    QStringList Messages;
    QList<int> Flags;
    std::function<void(int)> BeforeAnswer;
};

// The table form's event procedures: each run recorded, answered by name.
class TAnsweredProcedures : public ITfEventProcedures {
public:
    bool RunTfEventProcedure(const QString& procedure, TXTable&, bool) override
    {
        Runs << procedure;
        // The name alone decides: one entry in Refused turns down both the table's and the field's
        // procedures of that name.
        return !Refused.contains(procedure);
    }
    bool RunFieldEventProcedure(const QString& procedure, const QString& event, TXTable&,
                                const QString& fieldAlias) override
    {
        Runs << procedure + u'/' + event + u'/' + fieldAlias;
        return !Refused.contains(procedure);
    }
    QStringList Runs;
    QStringList Refused;
};

struct TColumn {
    const char* Name;
    uint8_t Type;  // 0 N, 1 C, 2 D, 4 special
    uint8_t SubType = 0;
};

// The one name serves as alias and table name, and a column's name as both alias and field name; a
// test that needs them to differ changes the result afterwards.
inline void DescribeTable(TTblInfo& info, const QString& name, std::initializer_list<TColumn> columns,
                          const QString& key)
{
    info.Alias = info.TableName = name;
    info.DbAlias = QStringLiteral("XWDB");
    info.ServerType = stInterbase;
    for (const TColumn& c : columns) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(c.Name);
        f->FieldType = c.Type;
        f->SubType = c.SubType;
        // Each character column is described with 20 characters whatever the server holds, so CODE
        // of W, a VARCHAR(10), is also described as 20.
        f->Length = c.Type == 1 ? 20 : 0;
    }
    TTblIndex* index = info.Indexes.Add();
    index->IndexName = QStringLiteral("PK_") + name;
    index->KeyFields = key;
    index->Primary = true;
    index->Unique = true;
}

class TColumnKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

class TWriteFixture : public ::testing::Test {
protected:
    TWriteFixture()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE W (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, "
                "MEMO BLOB SUB_TYPE 1, CONSTRAINT PK_W PRIMARY KEY (ID))");
        Db.Exec("INSERT INTO W VALUES (1, 'a', 'один', 10, NULL)");
        Db.Exec("INSERT INTO W VALUES (2, 'b', 'два', 20, NULL)");
        Db.Exec("INSERT INTO W VALUES (3, 'c', 'три', 30, NULL)");
        DescribeTable(Info, "W", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}, {"MEMO", 4, 133}}, "ID");
    }
    // The body runs while Db and the service scopes still exist; the members go only after it.
    ~TWriteFixture() override
    {
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    void OpenW(TXTable& t)
    {
        t.SetTblInfo(&Info);
        t.Open();
    }
    // Asks the database and not the data set, so a test sees what was really written.
    QString ServerText(const QString& sql) const { return Db.Scalar(sql).toString(); }

    // From here on each double stands before the scope that registers it. Members are destroyed in
    // reverse order, so a service is withdrawn before its double is gone.
    TColumnKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("XWDB")};
    TTblInfo Info;
    TAnsweredErrors errors;
    TServiceScope<IServerErrorRequest> errorsScope{&errors};
    TAnsweredProcedures procedures;
    TServiceScope<ITfEventProcedures> proceduresScope{&procedures};
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

}  // namespace xwrite
