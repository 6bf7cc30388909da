#pragma once
// A real embedded Firebird database on a temporary file, made through the
// client library and dropped again; registered under a logical alias.
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/FbConnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The first value of a select on an open database, by its name.
inline QVariant DatabaseScalar(const QString& databaseName, const QString& sql)
{
    TQuery q;
    q.DatabaseName = databaseName;
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0)->Value();
}

// A Firebird server reached through the network, and its user.
struct TFbServerPlace {
    QString Server;  // "host/port"
    QString User;
    QString Password;
};

class TFbTestDatabase {
public:
    // On the server, in a folder of the test's own; none given: a file of
    // the embedded engine.
    explicit TFbTestDatabase(const QString& alias = QStringLiteral("TESTDB"), const TFbServerPlace* server = nullptr)
        : Alias(alias)
    {
        QStringList params;
        if (server) {
            Path = server->Server + u':' + m_dir.path() + QStringLiteral("/test.fdb");
            CreateFirebirdDatabase(Path, server->User, server->Password);
            params = {QStringLiteral("SERVER NAME=") + Path, QStringLiteral("USER NAME=") + server->User,
                      QStringLiteral("PASSWORD=") + server->Password};
        } else {
            Path = m_dir.path() + QStringLiteral("/test.fdb");
            CreateFromTemplate(Path);
            params = {QStringLiteral("SERVER NAME=") + Path, QStringLiteral("USER NAME=SYSDBA")};
        }
        TSession::Default().AddAlias({alias, QStringLiteral("INTRBASE"), params});
        Db = std::make_unique<TDatabase>();
        Db->DatabaseName = alias;
        Db->AliasName = alias;
        Db->Open();
    }
    ~TFbTestDatabase()
    {
        Db.reset();
        TSession::Default().DeleteAlias(Alias);
        // The file goes with its folder: the engine's drop costs a sync of
        // every page for nothing here.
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
    QVariant Scalar(const QString& sql) const { return DatabaseScalar(Alias, sql); }

    QString Alias;
    QString Path;
    std::unique_ptr<TDatabase> Db;

private:
    // Making a database writes its system tables page by page, and the
    // engine syncs each commit to the disk; a copy of one database made once
    // in this process, with forced writes off and a small page cache (the
    // engine maps and clears its whole cache at each first attachment), is
    // the same file at a fraction of the cost. Nothing of a test outlives its
    // process.
    static void CreateFromTemplate(const QString& path)
    {
        static QTemporaryDir dir;
        static const QString tmpl = [] {
            const QString p = dir.path() + QStringLiteral("/empty.fdb");
            CreateFirebirdDatabase(p);
            TFbStatus status;
            auto* util = FbMaster()->getUtilInterface();
            auto* dpb = util->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(status.get(), isc_dpb_user_name, "SYSDBA");
            dpb->insertInt(status.get(), isc_dpb_force_write, 0);
            dpb->insertInt(status.get(), isc_dpb_set_page_buffers, 64);
            auto* att = FbMaster()->getDispatcher()->attachDatabase(
                status.get(), p.toUtf8().constData(), dpb->getBufferLength(status.get()), dpb->getBuffer(status.get()));
            dpb->dispose();
            att->detach(status.get());
            return p;
        }();
        if (!QFile::copy(tmpl, path))
            CreateFirebirdDatabase(path);
    }

    QTemporaryDir m_dir;
};
