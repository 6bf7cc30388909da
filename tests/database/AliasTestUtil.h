/*
 * Each test starts with an emptied alias manager, a new logon map and a new main connection, with
 * the DAT folder set to a temporary directory. A test lays down the alias file with WriteIni, runs
 * the code it checks, then looks at the manager through Info and ListNames or at the file through
 * ReadIni. The manager and the default engine session are reached through global functions and
 * outlive the fixture object, so TearDown has to undo what SetUp and the helpers put there.
 */
#pragma once
// Logical databases in a temporary DAT folder: the alias file, the program's
// alias manager, the main-connection record and the logon memory, all put
// back after every test.
#include "SessionFolders.h"
#include "common/RequestTestUtils.h"

#include "common/DatabaseConnectSave.h"
#include "database/AliasMan.h"
#include "database/DatFilePath.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "platform/CodePage.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

class AliasFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDatFolder(Dir.path() + QLatin1Char('/'));
        AliasMan().Clear();
        AliasMan().AliasBaseName.clear();
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        CreateMainConnection();
        m_terminate.emplace([this] { ++Terminated; });
    }
    void TearDown() override
    {
        AliasMan().Clear();
        AliasMan().AliasBaseName.clear();
        FreeMainConnection();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
        // These live in the default session, not in the temporary folder, so later tests would
        // still find them.
        for (const QString& name : m_engineAliases)
            TSession::Default().DeleteAlias(name);
        // Released last, so the counting action stays in place while the cleanup above runs.
        m_terminate.reset();
    }

    QString IniPath() const { return Dir.path() + QStringLiteral("/vevedoro.ini"); }
    void WriteIni(const QString& text) const
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }
    QString ReadIni() const
    {
        QFile f(IniPath());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // Line ends are folded, so "a\r\nb" on disk compares equal to "a\nb". A missing file and
        // an empty one both compare equal to an empty string.
        return FromCp1251(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    void AddEngineAlias(const QString& name, const QString& driver, const QStringList& params = {})
    {
        TSession::Default().AddAlias({name, driver, params});
        m_engineAliases << name;
    }
    TAliasInfo& Info(const QString& name)
    {
        TAliasInfo* info = AliasMan().FindAlias(name);
        EXPECT_NE(info, nullptr) << name.toStdString();
        return *info;
    }
    QStringList ListNames()
    {
        QStringList names;
        for (const TAliasEntry& e : AliasMan().GetList())
            names << e.Name;
        return names;
    }

    QTemporaryDir Dir;
    int Terminated = 0;

private:
    TTestFolders m_folders;
    QStringList m_engineAliases;
    std::optional<TTerminateActionScope> m_terminate;
};
