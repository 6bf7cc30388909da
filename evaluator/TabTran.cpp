/*
 * Supplies evaluator functions defined as rows of the TABTRAN table. The scope finds a row by name
 * and CurrentId builds a TEvIdTabTran from it, with its arguments and a TEvInfoIdTabTrn. When
 * called, that identifier goes one of three ways: a stored query, a gathering function run over an
 * opened table, or its formula run in a nested evaluator. Gathering functions come from a registry
 * or a library and are cached by name. CreateTabTranScope sets up scope, cache and registry, and
 * DestroyTabTranScope takes them down.
 */
#include "evaluator/TabTran.h"

#include "common/FieldAccess.h"
#include "common/ProgramExports.h"
#include "common/TextUtils.h"
#include "evaluator/EvError.h"
#include "evaluator/Evaluate.h"
#include "evaluator/Gathering.h"
#include "evaluator/TabTranQuery.h"
#include "filters/ServFilters.h"
#include "tables/XTable.h"

#include <QLibrary>

#include <vector>

namespace {

const QString kTabTran = QStringLiteral("TABTRAN");

// One gathering function found; a library function keeps its library
// loaded while the cache lives.
struct TMyDllFunc {
    QString Name;
    TGatheringFunction Function = nullptr;
    std::unique_ptr<TShownDllFunc> Module;
    ~TMyDllFunc()
    {
        if (Module)
            Module->Release();
    }
};
// Null until CreateTabTranScope makes it and again after DestroyTabTranScope, so it is tested
// before each use.
std::vector<std::unique_ptr<TMyDllFunc>>* g_functionCache = nullptr;

QString ColumnText(TXTable* table, const QString& alias)
{
    // Trailing blanks go, so that padded columns can be tested for emptiness and compared with
    // short codes such as "1".
    return TrimTextRight(FieldAsText(table->FieldByAlias(alias)));
}

// The column of a numbered kind ("ARG%1TYPE") for the number.
QString ColumnText(TXTable* table, const char* pattern, int number)
{
    // The number replaces %1: "ARG%1TYPE" with 2 reads the column ARG2TYPE.
    return ColumnText(table, QString::fromLatin1(pattern).arg(number));
}

[[noreturn]] void FailNotFound(const QString& name)
{
    throw TEvError(QStringLiteral("Функция сбора '%1' не найдена").arg(name), 1077, 0, name);
}

TGatheringFunction FindGatheringFunction(const QString& name)
{
    // The cache compares names exactly, including case; a name written differently goes on to the
    // registry and gets an entry of its own.
    if (g_functionCache)
        for (const auto& entry : *g_functionCache)
            if (entry->Name == name)
                return entry->Function;
    TFSList* registry = GatheringFunctions();
    const int index = registry ? registry->IndexOfName(name) : -1;
    if (index < 0)
        FailNotFound(name);
    const TFSItem* item = registry->Items(index);
    auto entry = std::make_unique<TMyDllFunc>();
    entry->Name = name;
    // An item without a library carries the function pointer itself; otherwise the function is
    // looked up in the library under the same name.
    if (item->Library.isEmpty()) {
        entry->Function = item->Function;
    } else {
        try {
            entry->Module = std::make_unique<TShownDllFunc>();
            entry->Module->Load(item->Library, name);
            entry->Function = reinterpret_cast<TGatheringFunction>(entry->Module->Function);
        } catch (const std::exception&) {
            FailNotFound(name);
        }
    }
    if (!entry->Function)
        FailNotFound(name);
    // Read before the entry moves into the cache, since the moved pointer is null afterwards.
    const TGatheringFunction found = entry->Function;
    if (g_functionCache)
        g_functionCache->push_back(std::move(entry));
    return found;
}

// An argument @n of a formula function: the value of the current call.
class TEvIdArgValue : public TEvIdNamed {
public:
    explicit TEvIdArgValue(const QString& name) : TEvIdNamed(name, name, QString(), TEvGroup()) {}
    int GetArgCount() const override { return 0; }
    void AddArg(const TEvCallArg&) override {}
    TEvCallArg GetArg(int) const override { return TEvCallArg(); }
    // Named once in the formula, the value is handed over: the next call
    // brings its own.
    void Calculate(Calc_Value& result, TEvCallArgs&, int, TEvaluate*) override
    {
        // In "@1 + @1" the argument is looked up at least twice, so the value is copied and the
        // second reading still finds it.
        if (Finds == 1)
            result = std::move(Value);
        else
            result = Value;
    }
    quint8 GetType() const override { return Value.GetType(); }

    Calc_Value Value;
    // How often the formula's compilation looked the argument up: at least
    // once for every place that names it.
    int Finds = 0;
};

// The arguments of a formula function, counting the look-ups of each.
class TArgumentScope : public TEvIdsBF {
public:
    TArgumentScope() : TEvIdsBF(QString(), QStringLiteral("ARGUMS")) {}
    TEvId* Find(const TEvSId& name) override
    {
        TEvId* id = TEvIdsBF::Find(name);
        // The cast gives null for a failed look-up too, so nothing is counted then.
        if (auto* argument = dynamic_cast<TEvIdArgValue*>(id))
            ++argument->Finds;
        return id;
    }
};

}  // namespace

// ---------------------------------------------------------------- options

quint8 TabTranTypeOfLetter(const QString& text)
{
    // Only the first character counts, in upper case; an empty text, lower case or another letter
    // gives evNone.
    switch (text.isEmpty() ? 0 : text.at(0).unicode()) {
    case u'C':
    case u'M': return evText;
    case u'D': return evDate;
    case u'I':
    case u'N': return evNumber;
    case u'L': return evLogical;
    default: return evNone;
    }
}

QString GetOptionChar(const QString& text, int position)
{
    // Positions start at 1. One outside the text gives an empty string, so a short option text
    // reads as options not set.
    return position >= 1 && position <= text.size() ? text.mid(position - 1, 1) : QString();
}

QString SetOptionChar(const QString& text, int position, const QString& value)
{
    // The result always has ten characters, and "0" or an empty value is stored as a blank.
    // Setting position 3 of "1" to "1" gives "1 1" and seven blanks.
    QString result = text.left(10).leftJustified(10, u' ');
    if (position >= 1 && position <= 10)
        result[position - 1] = value.isEmpty() || value == u"0" ? QChar(u' ') : value.at(0);
    return result;
}

// ---------------------------------------------------------------- row data

TEvInfoIdTabTrn::TEvInfoIdTabTrn() = default;

TEvInfoIdTabTrn::~TEvInfoIdTabTrn() = default;

// ---------------------------------------------------------------- function

TEvIdTabTran::TEvIdTabTran(const TEvSId& latinName, const TEvSId& localName, quint8 type, const QString& formula,
                           const QString& description, TEvGroup group)
    : TEvIdMemFml(latinName, localName, type, formula, description, std::move(group))
{
}

// A compiled formula kept between calls. Caller, Depth and the number of arguments decide whether
// it still fits; Arguments points to identifiers added to the Evaluator's argument scope and must
// not be used without it.
struct TEvIdTabTran::TFormulaRun {
    TEvaluate* Caller = nullptr;
    int Depth = 0;
    std::unique_ptr<TEvaluate> Evaluator;
    std::vector<TEvIdArgValue*> Arguments;
};

// Placed after TFormulaRun because destroying m_run needs the complete type.
TEvIdTabTran::~TEvIdTabTran() = default;

bool TEvIdTabTran::IsHidden() const
{
    return Info && GetOptionChar(Info->Options, 1) == u"1";
}

void TEvIdTabTran::Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    // A row naming neither a table nor a query is a plain formula. When both are named, the query
    // wins.
    if (!Info || (Info->SborTable.isEmpty() && Info->SqlName.isEmpty())) {
        RunFormula(result, args, depth, caller);
        return;
    }
    if (!Info->SqlName.isEmpty()) {
        CalculateTabTranQuery(*this, result, args, depth);
        return;
    }
    Gather(result, args, depth, caller);
}

void TEvIdTabTran::RunFormula(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    // As a formula function runs, one level deeper over the caller's scopes
    // but its "ARGUMS"; compiled once while the same caller calls it again
    // with as many arguments, as a kept formula run per record does.
    TFormulaRun* run = m_run.get();
    if (!run || run->Caller != caller || run->Depth != depth || int(run->Arguments.size()) != args.Count()) {
        // The old run goes first and the new one is stored only when complete, so an exception in
        // between leaves no run and the next call builds afresh.
        m_run.reset();
        auto fresh = std::make_unique<TFormulaRun>();
        fresh->Caller = caller;
        fresh->Depth = depth;
        fresh->Evaluator = std::make_unique<TEvaluate>(depth);
        TEvaluate& ev = *fresh->Evaluator;
        // The caller's own "ARGUMS" stays out, so that @1 in this formula can only mean this
        // call's first argument.
        if (caller)
            ev.CopyIdsExcept(*caller, QStringLiteral("ARGUMS"));
        ev.SetFlags(ev.GetFlags() | TEvaluate::efKeepProgram);
        if (args.Count() > 0) {
            auto* arguments = new TArgumentScope;
            ev.AddIds(arguments, true, true);
            for (int i = 0; i < args.Count(); ++i) {
                // Names count from 1 while the lists count from 0: args.Values[0] becomes @1.
                auto* argument = new TEvIdArgValue(QStringLiteral("@%1").arg(i + 1));
                arguments->AddId(argument);
                fresh->Arguments.push_back(argument);
            }
        }
        ev.SetText(GetFormula());
        m_run = std::move(fresh);
        run = m_run.get();
    }
    // The caller drops the argument block after the call: its values move.
    for (int i = 0; i < args.Count(); ++i)
        run->Arguments[std::size_t(i)]->Value = std::move(args.Values[std::size_t(i)]);
    // The result is handed over, not copied out of the evaluator.
    const TEvError error = run->Evaluator->EvaluateSelfInto(result);
    if (error.Code != 0)
        throw error;
    // A width hint left by the formula's last step must not shape how the caller turns the result
    // into text.
    result.SetWidth(Calc_Value::NoWidth);
}

void TEvIdTabTran::Gather(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    TEvInfoIdTabTrn& info = *Info;
    // Every call opens the table afresh and lets it go on every exit.
    struct TRelease {
        TEvInfoIdTabTrn& Info;
        ~TRelease()
        {
            // The plain pointers are cleared before the table they refer to is deleted.
            Info.GatherTable = nullptr;
            Info.GatherFilter = nullptr;
            Info.OwnGatherTable.reset();
        }
    } release{info};
    // A table already set is used as it is; the guard above still clears it when the call ends.
    if (!info.GatherTable) {
        try {
            auto table = std::make_unique<TXTable>();
            if (caller && caller->UseSharedDatabase)
                table->SetUseSharedDatabase(true);
            table->SetTableAlias(info.SborTable);
            // The condition is false for every record, so the table opens without rows. It has to
            // be added before Open to have that effect.
            info.GatherFilter = table->ServFilters.Add(QStringLiteral("1=2"));
            table->Open();
            // Handed to info only once it is open; until then a failure deletes the table along
            // with the local pointer.
            info.OwnGatherTable = std::move(table);
            info.GatherTable = info.OwnGatherTable.get();
        } catch (const std::exception& e) {
            // The filter belonged to the table that has just been deleted, so the pointer must not
            // outlive it.
            info.GatherFilter = nullptr;
            // Exception keeps its message as a QString; for other types what() is read as UTF-8.
            // Both leave as a plain Exception.
            const auto* own = dynamic_cast<const Exception*>(&e);
            throw Exception(own ? own->Message() : QString::fromUtf8(e.what()));
        }
    }
    const TGatheringFunction function = FindGatheringFunction(info.SborFunc);
    Calc_Value filled;
    const Calc_Value* answer = function(&filled, nullptr, this, &args, depth);
    // A gathering function may return a pointer to its answer or fill the value it was given; null
    // means the filled one counts.
    result = answer ? *answer : filled;
}

// ---------------------------------------------------------------- scope

TEvIdsTabTran::TEvIdsTabTran() : TEvIds(kTabTran, QStringLiteral("Таблица транслятора")) {}

TEvIdsTabTran::~TEvIdsTabTran() = default;

void TEvIdsTabTran::OpenTable()
{
    if (!m_table) {
        auto table = std::make_unique<TXTable>();
        table->SetUseSharedDatabase(true);
        table->SetTableAlias(kTabTran);
        table->Open();
        // Kept only after Open succeeded, so a failed attempt leaves m_table null and the next
        // call tries again.
        m_table = std::move(table);
    } else if (!m_table->Active()) {
        m_table->Open();
    }
}

void TEvIdsTabTran::Requery()
{
    // A table that is closed or in a state other than browsing, such as editing, is left alone.
    if (m_table && m_table->Active() && m_table->State() == dsBrowse)
        m_table->Requery();
}

TEvId* TEvIdsTabTran::First()
{
    OpenTable();
    m_table->First();
    return CurrentId();
}

TEvId* TEvIdsTabTran::Next()
{
    // Unlike First and Find, this does not open the table: without an open one it gives null.
    if (!m_table || !m_table->Active())
        return nullptr;
    TEvId* id = CurrentId();
    if (id)
        m_table->Next();
    return id;
}

TEvId* TEvIdsTabTran::Find(const TEvSId& name)
{
    OpenTable();
    TXTable* table = m_table.get();
    TField* local = table->FieldByAlias(QStringLiteral("LOCNAME"));
    TField* latin = table->FieldByAlias(QStringLiteral("LATNAME"));
    const QString& sought = name.GetText();
    // Reads the table from its first row until the local or Latin name matches, ignoring case, so
    // the earliest row wins on duplicates. The cursor stays on the match, which is the row
    // CurrentId reads.
    for (table->First(); !table->Eof(); table->Next()) {
        if (CompareTextNoCase(sought, TrimTextRight(FieldAsText(local))) == 0 ||
            CompareTextNoCase(sought, TrimTextRight(FieldAsText(latin))) == 0)
            return CurrentId();
    }
    return nullptr;
}

TEvIdTabTran* TEvIdsTabTran::CurrentId()
{
    TXTable* t = m_table.get();
    if (!t || t->Eof() || t->IsEmpty())
        return nullptr;
    // Held by a unique_ptr while the columns are read, so an exception frees it; release() at the
    // end passes ownership to the caller. Each call builds a new identifier.
    auto id = std::make_unique<TEvIdTabTran>(
        TEvSId(ColumnText(t, QStringLiteral("LATNAME"))), TEvSId(ColumnText(t, QStringLiteral("LOCNAME"))),
        TabTranTypeOfLetter(ColumnText(t, QStringLiteral("RETTYPE"))), ColumnText(t, QStringLiteral("FORMULA")), ColumnText(t, QStringLiteral("DESCR")),
        TEvGroup(ColumnText(t, QStringLiteral("GRP")), 4, 0));
    id->SetOwner(this);
    for (int k = 1; k <= 5; ++k) {
        // An empty slot is skipped, not taken as the end: types in ARG1TYPE and ARG3TYPE alone
        // declare two arguments.
        const QString type = ColumnText(t, "ARG%1TYPE", k);
        if (type.isEmpty())
            continue;
        const QString def = ColumnText(t, "ARG%1DEF", k);
        const bool all = FieldAsBool(t->FieldByAlias(QStringLiteral("ARG%1ALL").arg(k)));
        id->AddArg(TEvCallArg(TabTranTypeOfLetter(type), def, all ? TEvCallArg::AcceptsStar : 0));
    }
    auto info = std::make_unique<TEvInfoIdTabTrn>();
    info->SborTable = ColumnText(t, QStringLiteral("SBORTABLE"));
    info->SborFunc = ColumnText(t, QStringLiteral("SBORFUNC"));
    info->SborIndex = ColumnText(t, QStringLiteral("SBORINDEX"));
    info->SqlName = ColumnText(t, QStringLiteral("SQL_NAME"));
    info->SqlPrmIsVal = ColumnText(t, QStringLiteral("SQL_PRM_ISVAL"));
    info->SqlDatFile = ColumnText(t, QStringLiteral("SQL_DATFILE_NAME"));
    // Options are found by character position, so this text is taken without the trimming
    // ColumnText does.
    info->Options = FieldAsText(t->FieldByAlias(QStringLiteral("OPTIONS")));
    info->DoSum = ColumnText(t, QStringLiteral("SQL_DOSUM")) == u"1" ? 1 : 0;
    for (int k = 1; k <= 5; ++k) {
        const QString name = ColumnText(t, "SQL_PRM_NAME%1", k);
        if (name.isEmpty())
            continue;
        // Name and value are appended together, so one index addresses both lists even when slots
        // are skipped.
        info->SqlPrmNames << name;
        info->SqlPrmValues << ColumnText(t, "SQL_PRM_VALUE%1", k);
    }
    // Blank slots are kept here, unlike the parameters above: slot k is at index k - 1 in all
    // three lists.
    for (int k = 1; k <= 6; ++k) {
        info->SborInd << ColumnText(t, "SBORIND%1", k);
        info->SborSql << ColumnText(t, "SBORSQL%1", k);
        info->SborJfpk << ColumnText(t, "SBORJFPK%1", k);
    }
    // Without Info, Calculate would treat the row as a plain formula.
    id->Info = std::move(info);
    return id.release();
}

// ---------------------------------------------------------------- globals

void RefreshTabTran()
{
    // Does nothing when there is no scope yet or it is of another class.
    if (auto* scope = dynamic_cast<TEvIdsTabTran*>(GetTabTranScope()))
        scope->Requery();
}

void CreateTabTranScope()
{
    // Each part is made only when missing, so a repeated call changes nothing.
    if (!GetTabTranScope())
        SetTabTranScope(new TEvIdsTabTran);
    if (!g_functionCache)
        g_functionCache = new std::vector<std::unique_ptr<TMyDllFunc>>;
    if (!GatheringFunctions()) {
        // The registry has to exist before functions can be registered in it.
        CreateGatheringFunctions();
        RegisterGatheringFunctions();
    }
}

void DestroyTabTranScope()
{
    SetTabTranScope(nullptr);
    // Deleting the entries releases the libraries they loaded, so pointers obtained from the cache
    // must no longer be called. Clearing the pointer lets CreateTabTranScope make a new cache
    // later.
    delete g_functionCache;
    g_functionCache = nullptr;
    DestroyGatheringFunctions();
}
