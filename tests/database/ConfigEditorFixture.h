/*
 * TConfigEditorDb creates the same tables as the "TALVEK" fixture but leaves them empty, so a test
 * adds the configurations it needs. It is not a gtest fixture itself and can be a base or a local
 * object. Code under test reaches the database through the catalogue, the descriptions and the
 * operator double, while message boxes and protocols end up in lists. A test queues its replies
 * with Answer before the action that asks for them.
 */
#pragma once
// The configuration tables on an embedded Firebird under an alias of their
// own (not "TALVEK"), their descriptions lent by the test, an administrator,
// and every message box recorded and answered from a queue (Yes when empty).
#include "CfgTablesFixture.h"
#include "ConfigDBFixture.h"

#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "database/ConfigEditor.h"
#include "database/StorData.h"

#include <deque>

class TCfgEditorDescriptions : public ITblDescriptions {
public:
    explicit TCfgEditorDescriptions(QString db) : m_db(std::move(db)), m_scope(this) {}
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        // Only four of the created tables are described; an alias such as "CFG_PART" raises the
        // not-found error. A new description is built on each call.
        std::unique_ptr<TTblInfoBase> info;
        if (alias == "CFG_CONFIGURATION")
            info = DescribeTable(alias, alias, m_db, {{"ID", 0, 10}, {"NAME", 1, 60}}, "ID");
        else if (alias == "CFG_CONFIGDATA")
            info = DescribeTable(alias, alias, m_db, {{"ID", 0, 10}, {"METADATA_ID", 0, 10}, {"NAME", 1, 60}},
                                 "ID;METADATA_ID");
        else if (alias == "CFG_METADATA")
            info = DescribeTable(alias, alias, m_db,
                                 {{"ID", 0, 10}, {"DESCRIPTION", 1, 255}, {"VERSION", 0, 10}, {"SIGN", 1, 2}}, "ID");
        else if (alias == "CFG_APPLICATION")
            info = DescribeTable(alias, alias, m_db,
                                 {{"ID", 0, 10}, {"COMPUTER", 1, 60}, {"MODULE", 1, 20}, {"USER_NAME", 1, 60},
                                  {"CFG_ID", 0, 10}},
                                 "ID");
        else
            throw Exception("Таблица " + alias + " не найдена");
        return std::shared_ptr<const TTblInfoBase>(info.release());
    }

private:
    QString m_db;
    TServiceScope<ITblDescriptions> m_scope;
};


struct TConfigEditorDb {
    static constexpr const char* kAlias = "CFGADM";
    TConfigEditorDb()
    {
        for (const char* sql : kCfgTables)
            Db.Exec(QString::fromUtf8(sql));
        ResetKeyService();
        // The operator double starts with no table factories of its own, so its TableDescription
        // raises until a test adds some.
        Operator.Administrator = true;
    }
    ~TConfigEditorDb() { ResetKeyService(); }

    int Count(const QString& table, const QString& where = QStringLiteral("1 = 1")) const
    {
        return Db.Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where).toInt();
    }
    // Replies are appended and used up in order: after Answer({IDNO, IDCANCEL}), three boxes get
    // No, Cancel and then the default Yes.
    void Answer(std::initializer_list<int> answers) { Answers.insert(Answers.end(), answers); }

    TFbTestDatabase Db{QString::fromLatin1(kAlias)};
    TTestDbmsCatalog Catalog{Db.Db.get()};
    TCfgEditorDescriptions Descriptions{QString::fromLatin1(kAlias)};
    TTestConfigServices Operator;
    QStringList Boxes;
    std::deque<int> Answers;
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        if (Answers.empty())
            return IDYES;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }};
    QStringList Protocols;
    THookScope<IProtocolPresenter> ProtocolView{[this](const TProtocolView& view, quint16, int) {
        // Caption and lines go into one flat list, so a protocol with two lines adds three
        // entries.
        Protocols << view.Caption;
        Protocols += *view.Lines;
        return true;
    }};
};
