/*
 * Turns a procedure's name into a running call: its description is looked up in the system tables,
 * a call text is built from that, and a TQuery runs it. Preparing comes first, since the choice
 * between select and execute, the quoted name and the parameter list all rest on what it stores.
 * ExecProc and InternalOpen share that path and differ in where the result goes: the former fills
 * output parameters from one row, the latter copies the rows into this data set.
 */
#include "platform/db/StoredProc.h"

#include "platform/db/Database.h"

namespace {

// A column type of the system tables as a field type.
TFieldType FirebirdFieldType(int type, int scale, int subType)
{
    // A negative scale means decimal places kept in a whole number: type 8 with scale -2 becomes
    // ftBCD, with scale 0 ftInteger. The subtype matters for blobs alone, and a code not listed
    // gives ftUnknown.
    switch (type) {
    case 7: return scale < 0 ? ftBCD : ftSmallint;
    case 8: return scale < 0 ? ftBCD : ftInteger;
    case 16: return scale < 0 ? ftBCD : ftLargeint;
    case 10:
    case 27: return ftFloat;
    case 14:
    case 37: return ftString;
    case 12: return ftDate;
    case 13: return ftTime;
    case 35: return ftDateTime;
    case 23: return ftBoolean;
    case 261: return subType == 1 ? ftMemo : ftBlob;
    default: return ftUnknown;
    }
}

// Quotes inside the name are doubled, so A"B becomes "A""B" and stays one identifier.
QString QuotedName(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// A parameter of unknown direction counts as an input, so it is passed to the call and never
// overwritten by a result.
bool IsInput(const TParam* p) { return p->ParamType == ptInput || p->ParamType == ptInputOutput || p->ParamType == ptUnknown; }

}  // namespace

TStoredProc::TStoredProc() = default;
TStoredProc::~TStoredProc() = default;

void TStoredProc::SetStoredProcName(const QString& name)
{
    if (name == m_name)
        return;
    Close();
    m_name = name;
    m_prepared = false;
}

// The members change only after both lookups have succeeded; a raise before that leaves the
// earlier description in place.
void TStoredProc::Prepare()
{
    TQuery probe;
    probe.DatabaseName = DatabaseName;
    if (probe.Database()->Kind() != TDbmsKind::InterBase)
        throw EDatabaseError(QStringLiteral("Хранимая процедура ") + m_name +
                             QStringLiteral(": процедуры как наборы данных доступны только на сервере InterBase/Firebird"));
    const QString name = m_name.trimmed();
    if (name.isEmpty())
        throw EDatabaseError(QStringLiteral("Не указано имя хранимой процедуры"), TDbErrorKind::ObjectMissing);

    // A name written plainly is kept by the server in capitals; a quoted one
    // as it is written.
    probe.SetSQL(QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES "
                                "WHERE RDB$PROCEDURE_NAME = :EXACT OR RDB$PROCEDURE_NAME = :UPPER"));
    probe.ParamByName(QStringLiteral("EXACT"))->SetValue(name);
    probe.ParamByName(QStringLiteral("UPPER"))->SetValue(name.toUpper());
    probe.Open();
    if (probe.IsEmpty())
        throw EDatabaseError(QStringLiteral("Хранимая процедура ") + name + QStringLiteral(" не найдена"),
                             TDbErrorKind::ObjectMissing);
    // When both spellings exist, the exact one.
    for (probe.First(); !probe.Eof() && probe.Fields(0)->AsString() != name; probe.Next()) {
    }
    // No exact match, so the row found is the capitals one: for "calc" the loop runs past CALC to
    // the end, and this steps back to it.
    if (probe.Eof())
        probe.First();
    const QString serverName = probe.Fields(0)->AsString();
    // A null type counts as not selectable.
    const bool selectable = !probe.Fields(1)->IsNull() && probe.Fields(1)->AsInteger() == 1;
    probe.Close();

    probe.SetSQL(QStringLiteral(
        "SELECT TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
        "F.RDB$FIELD_SUB_TYPE FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
        "P.RDB$FIELD_SOURCE WHERE P.RDB$PROCEDURE_NAME = :NAME ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER"));
    probe.ParamByName(QStringLiteral("NAME"))->SetValue(serverName);
    probe.Open();

    struct TServerParam {
        QString Name;
        TParamType Kind;
        TFieldType Type;
        QVariant Value;
    };
    std::vector<TServerParam> server;
    for (probe.First(); !probe.Eof(); probe.Next()) {
        TServerParam sp{probe.Fields(0)->AsString(), probe.Fields(1)->AsInteger() == 0 ? ptInput : ptOutput,
                        FirebirdFieldType(probe.Fields(2)->AsInteger(), probe.Fields(3)->AsInteger(),
                                          probe.Fields(4)->AsInteger()),
                        QVariant()};
        // Values are copied out before the list is cleared below, as the old parameters do not
        // outlive that.
        if (const TParam* old = m_params.FindParam(sp.Name))
            sp.Value = old->Value();
        server.push_back(std::move(sp));
    }
    m_params.Clear();
    for (const TServerParam& sp : server)
        m_params.CreateParam(sp.Type, sp.Name, sp.Kind)->SetTyped(sp.Type, sp.Value);
    m_serverName = serverName;
    m_selectable = selectable;
    m_prepared = true;
}

// A description once read is reused until the name changes or UnPrepare is called; a procedure
// altered on the server meanwhile goes unnoticed.
void TStoredProc::EnsurePrepared()
{
    if (!m_prepared)
        Prepare();
}

QString TStoredProc::CallText() const
{
    QStringList inputs;
    for (int i = 0; i < m_params.Count(); ++i)
        if (IsInput(m_params.Items(i)))
            inputs << u':' + m_params.Items(i)->Name();
    // A quoted name is matched case for case, hence the server's spelling; before a first
    // successful Prepare the name as set stands in.
    const QString name = QuotedName(m_serverName.isEmpty() ? m_name : m_serverName);
    // Without inputs the parentheses go too: EXECUTE PROCEDURE "CALC", but "CALC"(:A,:B) with two.
    const QString args = inputs.isEmpty() ? QString() : u'(' + inputs.join(u',') + u')';
    return (m_selectable ? QStringLiteral("SELECT * FROM ") : QStringLiteral("EXECUTE PROCEDURE ")) + name + args;
}

std::unique_ptr<TQuery> TStoredProc::CallQuery() const
{
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = DatabaseName;
    q->SetSQL(CallText());
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam* p = m_params.Items(i);
        if (!IsInput(p))
            continue;
        if (TParam* target = q->Params().FindParam(p->Name()))
            target->SetTyped(p->DataType, p->Value());
    }
    return q;
}

std::vector<TColumnInfo> TStoredProc::DescribeColumns()
{
    EnsurePrepared();
    std::vector<TColumnInfo> columns;
    for (int i = 0; i < m_params.Count(); ++i) {
        const TParam* p = m_params.Items(i);
        if (p->ParamType == ptOutput || p->ParamType == ptInputOutput)
            columns.push_back({p->Name(), p->DataType, 0, 0});
    }
    return columns;
}

void TStoredProc::ExecProc()
{
    // An empty result leaves the output parameters as they were, and of several rows only the
    // first is used.
    Close();
    EnsurePrepared();
    auto q = CallQuery();
    q->Open();
    if (q->IsEmpty())
        return;
    q->First();
    for (int i = 0; i < q->FieldCount(); ++i)
        if (TParam* p = m_params.FindParam(q->Fields(i)->FieldName()); p && !IsInput(p))
            p->SetTyped(p->DataType, q->Fields(i)->Value());
}

void TStoredProc::InternalOpen()
{
    EnsurePrepared();
    auto q = CallQuery();
    q->Open();
    std::vector<TFieldDef> defs;
    const int n = q->FieldCount();
    for (int i = 0; i < n; ++i) {
        const TField* f = q->Fields(i);
        defs.push_back({f->FieldName(), f->DataType(), f->Size(), f->Precision()});
    }
    // Fields come from the query's own result, so cell i of each row below belongs to definition
    // i.
    DefineFields(defs);
    for (q->First(); !q->Eof(); q->Next()) {
        QVariant* cells = AppendRowCells();
        for (int i = 0; i < n; ++i)
            cells[i] = q->Fields(i)->Value();
    }
    // Only an executable procedure has a single set of outputs to hand back; the copying loop
    // ended past the last row, hence the return to the first.
    if (!m_selectable && !q->IsEmpty()) {
        q->First();
        for (int i = 0; i < n; ++i)
            if (TParam* p = m_params.FindParam(q->Fields(i)->FieldName()); p && !IsInput(p))
                p->SetTyped(p->DataType, q->Fields(i)->Value());
    }
}
