#pragma once
// A stored procedure of a Firebird database as a data set. Its parameters
// come from the system tables: input, output, their types. A selectable
// procedure (one that suspends rows) opens as the rows it gives; an
// executable one runs once, its outputs coming back as one row and into its
// output parameters.
#include "platform/db/DataSet.h"

#include <memory>

class TStoredProc : public TDataSet {
public:
    TStoredProc();
    ~TStoredProc() override;

    QString DatabaseName;
    const QString& StoredProcName() const { return m_name; }
    void SetStoredProcName(const QString& name);

    TParams& Params() { return m_params; }
    TParam* ParamByName(const QString& name) const { return m_params.ParamByName(name); }

    // Reads the procedure's parameters from the server: the list becomes the
    // server's, in its order and spelling, keeping the values already set
    // under the same names. Raises when the procedure does not exist.
    void Prepare();
    bool Prepared() const { return m_prepared; }
    void UnPrepare() { m_prepared = false; }
    // Whether the procedure gives rows (a selectable one); known once prepared.
    bool Selectable() const { return m_selectable; }

    // Runs the procedure; the output parameters take what it returned.
    void ExecProc();
    // The statement that runs it: a select from a selectable procedure,
    // else EXECUTE PROCEDURE; the input parameters as ":NAME".
    QString CallText() const;
    // The procedure's outputs as the columns of its result.
    std::vector<TColumnInfo> DescribeColumns();

protected:
    void InternalOpen() override;

private:
    // The query that runs the call, its inputs set from the parameters.
    std::unique_ptr<TQuery> CallQuery() const;
    void EnsurePrepared();

    QString m_name;
    QString m_serverName;  // the name as the server spells it
    TParams m_params;
    bool m_prepared = false;
    bool m_selectable = false;
};
