#pragma once
// A Firebird database for the structure check, the rebuild and the opening
// checks of the table data set: the GOODS description as it was and as it
// is now, the catalogue of trigger texts, the message boxes answered in
// turn, the configuration parameters and the operator.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "database/AliasMan.h"
#include "database/ConfigDB.h"
#include "database/InterbaseStoredObject.h"
#include "database/StoredObjectTexts.h"
#include "database/XTableRecord.h"
#include "tables/TblInfo.h"

#include <QHash>
#include <QTemporaryDir>

#include <deque>
#include <vector>

class TStructureServices : public ITblFieldKinds,
                           public IStoredObjectTexts,
                           public IConfigParams,
                           public IConfigOperator {
public:
    int FieldKind(const TTblField&) override { return 0; }
    QString TriggerText(const QString& name) override { return Triggers.value(name.toUpper()); }
    QString ProcedureText(const QString&) override { return QString(); }
    bool GetInteger(const QString& designation, int& value) override
    {
        if (!Params.contains(designation))
            return false;
        value = Params.value(designation);
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
    QString OperatorCode() override { return QStringLiteral("ivan"); }
    QString OperatorName() override { return QStringLiteral("Иван"); }
    bool IsAdministrator() override { return Administrator; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}

    QHash<QString, QString> Triggers;
    QHash<QString, int> Params;
    bool Administrator = true;
};

class TStructureFixture : public ::testing::Test {
protected:
    TStructureFixture()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        AliasMan().AliasBaseName.clear();
        // Settings a data set keeps go to the test's folder, not the working one.
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), ConfigDir.path() + '/');
        services.Triggers[QStringLiteral("GD_BU")] = QStringLiteral(
            "CREATE TRIGGER %TABLE_NAME_BU FOR %TABLE_NAME ACTIVE BEFORE UPDATE POSITION 5 AS BEGIN END");
        Describe(Old, 10, false);
        Describe(New, 30, true);
    }
    ~TStructureFixture() override
    {
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // GOODS: an auto-increment key, a name of the given length with an index
    // and a trigger of the catalogue; the new one adds QTY (not null, default
    // 7) and NOTE (default "x").
    void Describe(TTblInfo& info, int nameLength, bool added)
    {
        info.Alias = info.TableName = QStringLiteral("GOODS");
        info.DbAlias = Db.Alias;
        info.ServerType = 4;
        auto field = [&info](const char* name, uint8_t type, uint8_t subType, int length, bool notNull,
                             const char* value) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = type;
            f->SubType = subType;
            f->Length = length;
            f->NotNull = notNull;
            if (value) {
                f->HasDefault = true;
                f->DefaultValue = QString::fromUtf8(value);
            }
            return f;
        };
        field("ID", 0, 15, 0, true, nullptr);
        field("NAME", 1, 33, nameLength, false, nullptr);
        if (added) {
            field("QTY", 0, 11, 0, true, "7");
            field("NOTE", 1, 33, 10, false, "x");
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_GOODS");
        key->KeyFields = QStringLiteral("ID");
        key->Primary = key->Unique = true;
        TTblIndex* byName = info.Indexes.Add();
        byName->IndexName = QStringLiteral("IX_GOODS_NAME");
        byName->KeyFields = QStringLiteral("NAME");
        info.Triggers.Add()->TriggerName = QStringLiteral("GD_BU");
    }

    // The old table with its rows, as the old description made it.
    void MakeOldTable(int rows = 3)
    {
        TInterbaseStoredObject object(&Old, false);
        object.SetInitModes(0x422);
        ASSERT_TRUE(object.CreateTable(true, true, true, 1));
        for (int i = 0; i < rows; ++i)
            Db.Exec(QStringLiteral("INSERT INTO GOODS (NAME) VALUES ('товар %1')").arg(i + 1));
        Release();
    }
    // The engine keeps a table that a connection used in use by it: the
    // data set's own connection must be able to drop it.
    void Release()
    {
        Db.Db->Close();
        Db.Db->Open();
    }
    QStringList Column(const QString& sql) const
    {
        QStringList values;
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(sql);
        for (q.Open(); !q.Eof(); q.Next())
            values << q.Fields(0)->AsString();
        return values;
    }
    bool Exists(const char* relation) const
    {
        return Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                             .arg(QString::fromUtf8(relation)))
                   .toInt() > 0;
    }

    // Answers the message boxes in turn (Cancel when none is left).
    std::deque<int> Answers;
    std::vector<TMessageBoxRequest> Boxes;
    THookScope<IMessageBoxPresenter> presenter{[this](const TMessageBoxRequest& r) {
        Boxes.push_back(r);
        if (Answers.empty())
            return IDCANCEL;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }};

    TStructureServices services;
    TServiceScope<ITblFieldKinds> kindsScope{&services};
    TServiceScope<IStoredObjectTexts> textsScope{&services};
    TServiceScope<IConfigParams> paramsScope{&services};
    TServiceScope<IConfigOperator> operatorScope{&services};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("RSDB")};
    QTemporaryDir ConfigDir;
    TTblInfo Old;
    TTblInfo New;
};
