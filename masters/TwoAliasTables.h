#pragma once
// What every master over the tables of two databases does alike: the
// version's alias and table names as the alias chooser gave them (only the
// chooser's fixed names are taken, so no name can carry SQL of its own),
// values written into statements as SQL literals through one routine, and
// the statements of one command run in one transaction on the installed
// database.
#include "workbench/MasterKinds.h"

#include "common/MessageBox.h"
#include "database/KQuery.h"

#include <QString>

#include <exception>
#include <memory>

class TDatabase;
class TLocXTransaction;

// A text value as an SQL string literal: between apostrophes, every
// apostrophe inside doubled.
QString SqlText(const QString& value);

// The message of an error, for the load's error box.
QString ErrorText(const std::exception& e);

// One version's alias and the table names of its statements.
struct TVersionTables {
    QString Alias;
    // The table the alias chooser named for the kind, "dbo." in front on MS SQL.
    QString Chosen;
    // Another table of the same database: "dbo." in front when the chosen
    // name carries it anywhere.
    QString Named(const QString& table) const;
};

// The new (installed false) or installed version's alias and chosen table
// from the tool's settings. A table name other than the kind's own (with or
// without "dbo.") or an empty alias raises.
TVersionTables VersionTables(MasterKind kind, bool installed);

// A query without owner on an alias, holding one statement at a time.
std::unique_ptr<TKQuery> AliasQuery(const QString& alias);

// The statements of one command on the installed database: one transaction
// that Commit ends; a work dropped without Commit rolls every statement back.
class TInstalledWork {
public:
    explicit TInstalledWork(const QString& alias);
    ~TInstalledWork();
    TInstalledWork(const TInstalledWork&) = delete;
    TInstalledWork& operator=(const TInstalledWork&) = delete;

    // Runs a statement without a result set; the rows it changed.
    int Exec(const QString& sql);
    // Opens a statement with a result set; the query stays open until the
    // next statement of this work.
    TKQuery& Open(const QString& sql);
    // The number of rows a "Select Count(*)" statement gives.
    int Count(const QString& sql);
    void Commit();

private:
    std::unique_ptr<TKQuery> m_query;
    std::unique_ptr<TLocXTransaction> m_transaction;
};

// Runs body(work, tables) on the installed database of the kind; body
// commits. An error is shown and gives false, with nothing written.
template <class Body>
bool WriteInstalled(MasterKind kind, Body body)
{
    try {
        const TVersionTables t = VersionTables(kind, true);
        TInstalledWork w(t.Alias);
        return body(w, t);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
