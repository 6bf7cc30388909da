// A description as a data set: the call text of a stored procedure per
// server, macros, parameter values, and keeping the parameter and field
// lists in line with the database.
#include "queries/QueryInfo.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"
#include "platform/db/StoredProc.h"
#include "queries/QueryWindows.h"

#include <cmath>

namespace {

// ApplyQueryMacros stops collecting at this count; places meant for later macros stay in the text
// as written.
constexpr int kMaxMacroValues = 128;

// The directions that become arguments of a call. The numbers are TParamType less one, as
// AssignToParam adds the one back.
bool IsInputDirection(int direction) { return direction == 0 || direction == 2; }

QString ServerKindOf(const QString& alias)
{
    // A blank alias has no server to ask; the empty kind leads StoredProcCallText to its plain
    // form.
    return alias.trimmed().isEmpty() ? QString() : GetAliasDbmsName(alias);
}

bool IsFirebirdKind(const QString& kind)
{
    return kind == u"INTERBASE" || kind == u"INTRBASE";
}

// Pieces of a macro template: text as it stands, a place taken in order
// ("%s", "%S"), a place of a given index ("%k:s"), a per cent sign ("%%").
struct TMacroPiece {
    enum Kind { Text, Sequential, Indexed, Percent } kind;
    QString text;
    int index = -1;
    int value = -1;  // the value put in, -1 while none
};

// Cuts the template into pieces without losing a character. "x=%s, %1:s 5%%" gives the text "x=",
// a place in order, the text ", ", a place of index 1, the text " 5" and a per cent sign.
std::vector<TMacroPiece> SplitMacroTemplate(const QString& text)
{
    std::vector<TMacroPiece> pieces;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            pieces.push_back({TMacroPiece::Text, literal});
        literal.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // A per cent sign at the very end has nothing after it to read and stays text.
        if (text[i] != u'%' || i + 1 >= n) {
            literal += text[i++];
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'%') {
            flush();
            pieces.push_back({TMacroPiece::Percent, QStringLiteral("%%")});
            i += 2;
        } else if (next == u's' || next == u'S') {
            flush();
            pieces.push_back({TMacroPiece::Sequential, text.mid(i, 2)});
            i += 2;
        } else if (next.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && text[j].isDigit())
                ++j;
            // Digits make a place only when ":s" follows, in lower case; otherwise "%12" is kept
            // as text and reading goes on after the digits.
            if (j + 1 < n && text[j] == u':' && text[j + 1] == u's') {
                flush();
                bool ok = false;
                const int index = text.mid(i + 1, j - i - 1).toInt(&ok);
                // A number too large for int gets index -1, which matches no value, so the place
                // comes out as it was written.
                pieces.push_back({TMacroPiece::Indexed, text.mid(i, j + 2 - i), ok ? index : -1});
                i = j + 2;
            } else {
                literal += text.mid(i, j - i);
                i = j;
            }
        } else {
            literal += text[i++];
        }
    }
    flush();
    return pieces;
}

}  // namespace

// ---------------------------------------------------------------- macros

QString FormatQueryMacros(const QString& text, const QStringList& values, int count)
{
    // Value k goes to the first free place in order and to each place of index k: "%s %0:s %s"
    // with A and B gives "A A B". The text is split before anything is put in, so a "%s" inside a
    // value is not taken for a place.
    std::vector<TMacroPiece> pieces = SplitMacroTemplate(text);
    // Keeps values.at below from reading past the list when the caller's count is too large.
    count = std::min<int>(count, int(values.size()));
    for (int k = 0; k < count; ++k) {
        auto next = std::find_if(pieces.begin(), pieces.end(), [](const TMacroPiece& p) {
            return p.kind == TMacroPiece::Sequential && p.value < 0;
        });
        if (next != pieces.end())
            next->value = k;
        // The places of an index are filled whether or not a place in order
        // is left for the value.
        for (TMacroPiece& p : pieces)
            if (p.kind == TMacroPiece::Indexed && p.index == k && p.value < 0)
                p.value = k;
    }
    QString out;
    out.reserve(text.size());
    // A place that got no value is written back unchanged, which shows in the SQL that too few
    // values came.
    for (const TMacroPiece& p : pieces) {
        if (p.kind == TMacroPiece::Percent)
            out += u'%';
        else if (p.value >= 0)
            out += values.at(p.value);
        else
            out += p.text;
    }
    return out;
}

QString ApplyQueryMacros(const QString& sql, const TMacroParams& macros, const QStringList* values)
{
    // Absent macros use up no position: with A, an absent B, and C, the values 1 and 2 go to A and
    // C.
    QStringList used;
    int i = 0;
    for (const auto& macro : macros) {
        if (macro->Absent)
            continue;
        if (used.size() >= kMaxMacroValues)
            break;
        // An empty value from the caller counts as not given, and the macro's own value is used.
        QString value = values && i < values->size() && !values->at(i).isEmpty() ? values->at(i) : macro->Value;
        // One blank instead of nothing keeps the words on both sides of a place apart.
        used << (value.isEmpty() ? QStringLiteral(" ") : value);
        ++i;
    }
    return FormatQueryMacros(sql, used, int(used.size()));
}

// ---------------------------------------------------------------- parameters

void TQueryParam::AssignToParam(TParam* param) const
{
    if (!param)
        return;
    // The description stores the direction one lower than TParamType; RefreshStoredProcParams does
    // the reverse.
    param->ParamType = TParamType(Direction + 1);
    // An empty text becomes a null that still carries its type, so it is not read as zero or as an
    // empty string.
    const bool empty = Value.isEmpty();
    switch (Type) {
    case -1: param->SetTyped(ftUnknown, QVariant()); break;
    case 0: param->SetTyped(ftFloat, empty ? QVariant() : QVariant(StrToFloat(Value))); break;
    case 1: param->SetTyped(ftString, empty ? QVariant() : QVariant(Value)); break;
    case 2:
        // A given date loses its time of day here, because only the date part is passed on.
        if (empty)
            param->SetTyped(ftDateTime, QVariant());
        else
            param->SetTyped(ftDate, DateTimeToQDateTime(StrToDateTime(Value)).date());
        break;
    case 3:
        // Only the word TRUE, in any case, gives true; any other non-empty text gives false.
        param->SetTyped(ftBoolean, empty ? QVariant() : QVariant(Value.toUpper() == u"TRUE"));
        break;
    case 4: param->SetTyped(ftInteger, empty ? QVariant() : QVariant(StrToInt(Value))); break;
    case 5:
        // Rounded to four decimals: 12.34567 becomes 123456.7, then 123457, then 12.3457.
        param->SetTyped(ftCurrency, empty ? QVariant() : QVariant(std::round(StrToFloat(Value) * 10000.0) / 10000.0));
        break;
    default: break;  // an image: the caller's business
    }
}

void TQueryParams::CreateParams(TParams& params) const
{
    // Builds the list anew from the description, for a stored procedure, where AssignValues fills
    // a list that already exists.
    params.Clear();
    for (const auto& item : *this)
        if (!item->Absent)
            item->AssignToParam(params.CreateParam(ftUnknown, item->Name, ptUnknown));
}

void TQueryParams::AssignValues(TParams& params) const
{
    // Walks the parameters the data set has, so a described one it lacks is passed over, and one
    // without a description keeps what it holds.
    for (int i = 0; i < params.Count(); ++i) {
        TParam* p = params.Items(i);
        for (const auto& item : *this)
            if (!item->Absent && item->Name.compare(p->Name(), Qt::CaseInsensitive) == 0) {
                item->AssignToParam(p);
                break;
            }
    }
}

// ---------------------------------------------------------------- data sets

QString TQueryInfo::StoredProcCallText(const QString& serverKind) const
{
    // For a procedure P with inputs A and B the text is "begin P (A => :A,B => :B); end;" on
    // Oracle, "exec P :A,:B" on SQL Server, "EXECUTE PROCEDURE P (:A,:B)" on Firebird when no rows
    // are returned, and "P (:A,:B)" elsewhere.
    const bool oracle = serverKind == u"ORACLE";
    const bool mssql = serverKind == u"MSSQL";
    QStringList entries;
    for (const auto& p : Params) {
        if (p->Absent || !IsInputDirection(p->Direction))
            continue;
        entries << (oracle ? p->Name + QStringLiteral(" => :") + p->Name : u':' + p->Name);
    }
    QString list = entries.join(u',');
    if (IsFirebirdKind(serverKind)) {
        // Firebird runs a procedure as a statement of its own, or selects
        // from it when it gives rows.
        const QString verb = ReturnsDataSet ? QStringLiteral("SELECT * FROM ") : QStringLiteral("EXECUTE PROCEDURE ");
        return verb + ProcName + (list.isEmpty() ? QString() : QStringLiteral(" (") + list + u')');
    }
    if (!list.isEmpty() && !mssql)
        list = u'(' + list + u')';
    const QString call = ProcName + u' ' + list;
    if (oracle)
        return QStringLiteral("begin ") + call + QStringLiteral("; end;");
    if (mssql)
        return QStringLiteral("exec ") + call;
    return call;
}

void TQueryInfo::PrepareDataSet(TQuery* dataSet, const QStringList* macroValues) const
{
    if (!dataSet)
        return;
    dataSet->Close();
    dataSet->ClearSQL();
    dataSet->DatabaseName = DbAlias;
    if (Kind == 1) {
        // Without a procedure name the data set is left closed, with its SQL cleared.
        if (ProcName.trimmed().isEmpty())
            return;
        dataSet->SetSQL(StoredProcCallText(ServerKindOf(DbAlias)));
    } else {
        dataSet->SetSQL(SQL);
    }
    // Macros go in before the parameter values, because a macro may itself bring a parameter into
    // the text and the values are matched against the final list.
    dataSet->SetSQL(ApplyQueryMacros(dataSet->SQLText(), MacroParams, macroValues));
    Params.AssignValues(dataSet->Params());
}

void TQueryInfo::PrepareStoredProc(TStoredProc* dataSet) const
{
    if (!dataSet)
        return;
    dataSet->Close();
    dataSet->DatabaseName = DbAlias;
    dataSet->SetStoredProcName(ProcName);
    Params.CreateParams(dataSet->Params());
}

std::unique_ptr<TDataSet> TQueryInfo::CreateDataSet(const QStringList* macroValues) const
{
    if (Kind == 1) {
        // Callers have to expect null here: a procedure query whose name is blank has nothing to
        // run.
        if (ProcName.trimmed().isEmpty())
            return nullptr;
        auto proc = std::make_unique<TStoredProc>();
        PrepareStoredProc(proc.get());
        return proc;
    }
    auto query = std::make_unique<TKQuery>();
    PrepareDataSet(query.get(), macroValues);
    return query;
}

// ---------------------------------------------------------------- refreshes

void TQueryInfo::RefreshParams()
{
    if (Kind == 1) {
        if (ProcName.trimmed().isEmpty()) {
            // Parameters are marked, not removed, so their settings come back if the name is found
            // again.
            for (auto& p : Params)
                p->Absent = true;
            return;
        }
        RefreshStoredProcParams();
        return;
    }
    TKQuery query;
    // The query object is used only to find the parameter names in the text. Upper case makes
    // ":id" and ":ID" one name.
    query.SetSQL(SQL.toUpper());
    const TParams& found = query.Params();
    for (int i = 0; i < found.Count(); ++i) {
        const QString name = found.Items(i)->Name();
        if (TQueryParam* p = Params.FindParam(name))
            p->Absent = false;
        else
            Params.Add()->Name = name.toUpper();
    }
    // Second pass, the other way round: descriptions the text no longer mentions are marked
    // absent.
    for (auto& p : Params)
        if (!found.FindParam(p->Name))
            p->Absent = true;
}

bool TQueryInfo::RefreshStoredProcParams()
{
    if (ProcName.trimmed().isEmpty() || DbAlias.trimmed().isEmpty())
        return false;
    {
        // The block ends the life of the look-up object before the procedure itself is prepared.
        std::unique_ptr<TServerStoredObject> server = CreateStoredObjectForAlias(DbAlias, false, true);
        if (!server)
            return false;
        server->SetModes(0x04 | 0x400);
        // A server without a catalogue look-up for procedures answers below,
        // when the procedure is read.
        if (!server->BuildObjectExistsSql(ProcName, okProcedure).isEmpty() && !server->ObjectExists(ProcName, okProcedure))
            return false;
    }
    TStoredProc proc;
    proc.DatabaseName = DbAlias;
    // On SQL Server the procedure is sought in the dbo schema.
    proc.SetStoredProcName(ServerKindOf(DbAlias) == u"MSSQL" ? QStringLiteral("dbo.") + ProcName : ProcName);
    try {
        proc.Prepare();
    } catch (const EDatabaseError& e) {
        // A missing procedure is an ordinary "no" to the caller; other database errors are passed
        // on.
        if (e.Kind() == TDbErrorKind::ObjectMissing)
            return false;
        throw;
    }

    // Marking starts only after Prepare has succeeded, so the failures above leave the description
    // as it was.
    for (auto& p : Params)
        p->Absent = true;
    for (int i = 0; i < proc.Params().Count(); ++i) {
        const TParam* sp = proc.Params().Items(i);
        if (TQueryParam* p = Params.FindParam(sp->Name())) {
            p->Absent = false;
            // A known parameter takes the server's spelling but keeps the type and direction set
            // in the description; only a new one takes those from the server.
            p->Name = sp->Name();
        } else {
            TQueryParam* added = Params.Add();
            added->Name = sp->Name();
            added->Type = FieldTypeToQueryType(sp->DataType);
            // An unknown direction is stored as 0, which AssignToParam turns into 1.
            added->Direction = int8_t(sp->ParamType == ptUnknown ? 0 : sp->ParamType - 1);
        }
    }
    return true;
}

void TQueryInfo::RefreshFields()
{
    // Marked before the check below, so a query that returns no rows ends up with its fields
    // absent.
    for (auto& f : Fields)
        f->Absent = true;
    if (!ReturnsDataSet)
        return;
    std::unique_ptr<TDataSet> dataSet = CreateDataSet();
    if (!dataSet)
        return;
    std::vector<TColumnInfo> columns;
    if (auto* proc = dynamic_cast<TStoredProc*>(dataSet.get()))
        columns = proc->DescribeColumns();
    else
        columns = static_cast<TQuery*>(dataSet.get())->DescribeColumns();
    for (const TColumnInfo& c : columns) {
        const QString name = c.Name.toUpper();
        TFieldDesc* f = Fields.FindField(name);
        if (f) {
            f->Absent = false;
            // A description already entered is kept; only an empty one is filled with the name.
            // The type is taken anew either way.
            if (f->Description.isEmpty())
                f->Description = name;
        } else {
            f = Fields.Add();
            f->Name = name;
            f->Description = name;
        }
        f->Type = FieldTypeToQueryType(c.Type);
    }
}

// ---------------------------------------------------------------- test run

void TQueryInfo::TestRun() const
{
    const QString caption = QStringLiteral("Тест запроса");
    std::unique_ptr<TDataSet> dataSet;
    TStoredProc* proc = nullptr;
    TQuery* query = nullptr;
    {
        // The block takes the wait cursor away before the question is shown.
        TWaitCursor wait;
        dataSet = CreateDataSet();
        if (!dataSet)
            return;
        proc = dynamic_cast<TStoredProc*>(dataSet.get());
        query = dynamic_cast<TQuery*>(dataSet.get());
        if (proc)
            proc->Prepare();
        else
            query->Prepare();
    }

    if (ShowMessageBox(QStringLiteral("Запрос не содержит ошибок.\nВы хотите выполнить тестируемый запрос ?"), caption,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const auto done = [&](bool withCount) {
        QString text = QStringLiteral("Запрос выполнен. ");
        // For a stored procedure query is null, so the number of rows is left out.
        if (withCount && query)
            text += QStringLiteral("Обработано ") + QString::number(query->RowsAffected()) + QStringLiteral(" записей");
        ShowMessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
    };
    if (ReturnsDataSet) {
        dataSet->Open();
        // A statement that gives no rows has run once opened: it has no
        // columns to show, only the rows it changed.
        if (dataSet->FieldCount() == 0) {
            done(true);
            return;
        }
        if (ITestQueryWindow* window = TService<ITestQueryWindow>::Find())
            window->Call(*dataSet);
        return;
    }
    if (proc) {
        proc->ExecProc();
        return;
    }
    query->ExecSQL();
    done(true);
}
