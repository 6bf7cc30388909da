#pragma once
// A real embedded Firebird database on a temporary file, made through the
// client library and dropped again; registered under a logical alias.
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TFbTestDatabase {
public:
    explicit TFbTestDatabase(const QString& alias = QStringLiteral("TESTDB"))
        : Alias(alias)
    {
        Path = m_dir.path() + QStringLiteral("/test.fdb");
        CreateFirebirdDatabase(Path);
        TSession::Default().AddAlias({alias, QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + Path, QStringLiteral("USER NAME=SYSDBA")}});
        Db = std::make_unique<TDatabase>();
        Db->DatabaseName = alias;
        Db->AliasName = alias;
        Db->Open();
    }
    ~TFbTestDatabase()
    {
        Db.reset();
        TSession::Default().DeleteAlias(Alias);
        try {
            DropFirebirdDatabase(Path);
        } catch (...) {
        }
    }
    // A second, independent connection to the same file.
    std::unique_ptr<TDatabase> OpenSecond(const QString& name) const
    {
        auto db = std::make_unique<TDatabase>();
        db->DatabaseName = name;
        db->AliasName = Alias;
        db->Open();
        return db;
    }
    void Exec(const QString& sql) const { Db->Execute(sql); }
    QVariant Scalar(const QString& sql) const
    {
        TQuery q;
        q.DatabaseName = Alias;
        q.SetSQL(sql);
        q.Open();
        return q.Fields(0)->Value();
    }

    QString Alias;
    QString Path;
    std::unique_ptr<TDatabase> Db;

private:
    QTemporaryDir m_dir;
};
