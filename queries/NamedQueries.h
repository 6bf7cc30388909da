#pragma once
// Stored queries opened and run by their DAT file and alias, for the code
// that needs one query's rows: documents, accounting, auto-complete. The
// data sets returned belong to the caller. A failure names the table, the
// query alias and the DAT file (EDatQueryFailed).
#include "common/PCBComm.h"
#include "platform/db/DataSet.h"

#include <QStringList>

#include <memory>

class TQueryInfo;

// A prepared query, not yet open. The query component of the alias is used
// when one is alive, else a temporary one over the DAT file.
std::unique_ptr<TQuery> OpenDatQuery(const QString& datPath, const QString& queryAlias,
                                     const QStringList* macroValues, const QString& databaseName,
                                     const QString& tableName);
// The query opened; a database error is reported as EDatQueryFailed.
std::unique_ptr<TQuery> RunDatQuery(const QString& datPath, const QString& queryAlias,
                                    const QStringList* macroValues, const QString& databaseName,
                                    const QString& tableName);
std::unique_ptr<TQuery> RunDatQueryText(const QString& datPath, const QString& queryAlias, const QString& macroValue,
                                        const QString& databaseName, const QString& tableName);
// Runs the query as a statement.
void ExecDatQuery(const QString& datPath, const QString& queryAlias, const QStringList* macroValues,
                  const QString& databaseName, const QString& tableName);
// A prepared query of the program's catalogue. With an own copy the
// catalogue's description is copied and its value formulas computed.
std::unique_ptr<TQuery> OpenNamedQuery(const QString& queryAlias, const QStringList* macroValues, bool ownCopy);
// The description's macro values from the lines (an empty line: one
// blank); false without a description.
bool FillMacroValues(TQueryInfo* info, const QStringList* macroValues);
