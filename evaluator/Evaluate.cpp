/*
 * Compiles formula text into a program and runs it, resolving names through a list of scopes.
 * Evaluate reuses a kept program or calls Compile, then Execute, and turns thrown errors into a
 * returned TEvError; Calculate turns that back into an exception. Built-in functions live in one
 * process-wide scope, consulted ahead of the evaluator's own list. The extra scopes have to exist
 * before an evaluator is made, since Init takes them in. Adding or removing a scope through
 * TEvaluate drops the compiled program, whose items hold identifiers from the scopes.
 */
#include "evaluator/Evaluate.h"

#include "common/NumberedNames.h"
#include "common/TextUtils.h"
#include "evaluator/BuiltinFunctions.h"
#include "evaluator/FormulaNames.h"
#include "platform/ProgramLocale.h"

#include <QLocale>
#include <QStringList>

namespace {
TEvIdsBF* g_baseFunctions = nullptr;
bool g_builtinsRegistered = false;
// The translator-table scope; its module puts it here at start-up.
TEvIds* g_tabTranScope = nullptr;
TEvFuncList* g_extraScopes = nullptr;

const QString kFailure = QStringLiteral("Сбой при вычислении выражения");

// The words of the language, each with its spellings, its Latin and its
// localised spelling.
const struct {
    // Unused slots are null and are skipped by the searches. An empty local spelling means there
    // is nothing to translate to.
    const char16_t* spellings[4];
    const char16_t* latin;
    const char16_t* local;
} kKeywords[] = {
    {{u"true", u"истина"}, u"true", u"истина"},
    {{u"false", u"ложь"}, u"false", u"ложь"},
    {{u"yes", u"да"}, u"yes", u"да"},
    {{u"no", u"нет"}, u"no", u"нет"},
    {{u"if", u"iif", u"если", u"кольуж"}, u"iif", u"если"},
    {{u"empty", u"пусто"}, u"empty", u"пусто"},
    {{u"min"}, u"MIN", u""},
    {{u"max"}, u"MAX", u""},
};

// The built-in functions go into the base-function scope once, before any
// evaluator looks a name up.
void RegisterBuiltinFunctions()
{
    // Runs from Init of each evaluator; until the base scope exists it does nothing, and a later
    // evaluator tries again.
    if (!g_baseFunctions || g_builtinsRegistered)
        return;
    g_builtinsRegistered = true;
    for (int i = 0;; ++i) {
        TEvId* f = GetBuiltinFunction(i);
        if (!f)
            break;
        g_baseFunctions->AddId(f);
    }
}
}  // namespace

TEvIdsBF* GetBaseFunctions()
{
    return g_baseFunctions;
}

TEvIds* GetTabTranScope()
{
    return g_tabTranScope;
}

// Takes ownership: the previous scope is deleted, unless the same pointer is set again. Evaluators
// added to it through UseTabTran do not own it, so none may still list the old one.
void SetTabTranScope(TEvIds* scope)
{
    if (scope != g_tabTranScope)
        delete g_tabTranScope;
    g_tabTranScope = scope;
}

TEvFuncList* GetExtraFunctionScopes()
{
    return g_extraScopes;
}

void CreateBaseFunctionScopes()
{
    if (g_baseFunctions)
        return;
    g_baseFunctions = new TEvIdsBF(QStringLiteral("bfList"), QStringLiteral("Базовые функции"));
    g_builtinsRegistered = false;
}

void DestroyBaseFunctionScopes()
{
    delete g_tabTranScope;
    g_tabTranScope = nullptr;
    delete g_baseFunctions;
    g_baseFunctions = nullptr;
    g_builtinsRegistered = false;
}

void CreateUserFunctionList()
{
    if (!g_extraScopes)
        g_extraScopes = new TEvFuncList(true);
}

void DestroyUserFunctionList()
{
    delete g_extraScopes;
    g_extraScopes = nullptr;
}

TEvaluate::TIds::~TIds()
{
    if (Owned)
        delete Ids;
}

TEvaluate::TIdsList::TIdsList(TEvaluate* owner) : TTList<TIds>(true), m_owner(owner) {}

TEvIds* TEvaluate::TIdsList::AddIds(TEvIds* ids, bool enabled, bool owned)
{
    // Kept in ascending priority; scopes of one priority in the order added.
    const qint16 priority = ids->GetPriority();
    // Searches from the end and stops at the first priority not above the new one. With 50, 100,
    // 100 in the list, a scope of 50 goes to index 1 and one of 100 to index 3.
    int at = Count();
    while (at > 0 && Items(at - 1)->Ids->GetPriority() > priority)
        --at;
    Add(new TIds(ids, enabled, owned));
    Move(Count() - 1, at);
    // The generated name is set on the scope itself, so other evaluators sharing it see it too.
    if (IsEmptyValue(ids->GetName())) {
        ids->SetName(MakeNumberedName([this](int i) { return Items(i)->Ids->GetName(); }, Count(), QString(),
                                      false));
    }
    if (ids == g_tabTranScope)
        m_owner->m_tabTran = true;
    return ids;
}

// The first match wins: base functions, unless efNoBuiltins is set, then enabled scopes in
// priority order. A field named like a built-in function is therefore hidden, and FieldInFormula
// puts a key before such names.
TEvId* TEvaluate::TIdsList::FindId(const QString& name) const
{
    const TEvSId id(name);
    if (g_baseFunctions && !(m_owner->m_flags & efNoBuiltins)) {
        if (TEvId* found = g_baseFunctions->FindId(id))
            return found;
    }
    for (int i = 0; i < Count(); ++i) {
        TIds* entry = Items(i);
        if (!entry->Enabled)
            continue;
        if (TEvId* found = entry->Ids->FindId(id))
            return found;
    }
    return nullptr;
}

TEvaluate::TEvaluate() : m_ids(this)
{
    Init();
}

TEvaluate::TEvaluate(const QString& text, quint32 flags, bool useTabTran) : m_text(text), m_ids(this), m_flags(flags)
{
    Init();
    UseTabTran(useTabTran);
}

TEvaluate::TEvaluate(int depth) : m_depth(depth), m_ids(this)
{
    Init();
}

void TEvaluate::Init()
{
    m_tokenValue = Number_Value(0.0);
    m_result = Number_Value(0.0);
    m_program = std::make_unique<TPolList>();
    m_target = m_program.get();
    RegisterBuiltinFunctions();
    // The extra scopes are listed without ownership, so they must outlive the evaluator.
    if (g_extraScopes) {
        for (int i = 0; i < g_extraScopes->Count(); ++i)
            m_ids.AddIds(g_extraScopes->Items(i)->GetScope(), true, false);
    }
}

TEvaluate::~TEvaluate()
{
    // The program first: its items hand their identifiers back to the scopes.
    m_program.reset();
}

TEvError TEvaluate::Evaluate(const QString& text)
{
    m_flags |= efDotInNames;
    // An evaluator created at MaxDepth or deeper fails before it compiles anything, which bounds
    // the nesting.
    if (m_depth >= MaxDepth)
        return TEvError(1045, 0, QString());
    try {
        // Scopes are prepared once, ahead of the first compilation that may look names up.
        if (m_evaluations++ == 0) {
            for (int i = 0; i < m_ids.Count(); ++i)
                m_ids.Items(i)->Ids->Prepare();
        }
        m_pos = 1;
        // The same text object mostly: its characters are compared only
        // when it is another one, which is then shared.
        const bool kept = (m_flags & efKeepProgram) && m_program->Count() > 0 &&
                    ((text.constData() == m_compiledText.constData() && text.size() == m_compiledText.size()) ||
                     text == m_compiledText);
        if (kept && text.constData() != m_compiledText.constData())
            m_compiledText = text;
        if (!kept && IsEmptyValue(text))
            return TEvError(1008, 1, this);
        if (!kept) {
            m_text = text;
            m_compiledText = text;
            Compile();
        }
        if (!(m_flags & efCompileOnly)) {
            const TEvError error = Execute(*m_program);
            if (error.Code != 0) {
                // A returned error leaves a kept program usable for the next run, while the
                // handlers below drop the program after a thrown one.
                if (!(m_flags & efKeepProgram))
                    ProgramChanged();
                return error;
            }
        }
        if (!(m_flags & efKeepProgram))
            ProgramChanged();
        m_usedNames->Rewind();
        if (m_flags & efRecordNames)
            m_usedNames2->SortByPosition();
        return TEvError();
    } catch (const TEvError& error) {
        ProgramChanged();
        return error;
    } catch (const Exception& e) {
        ProgramChanged();
        return TEvError(e.Message(), -1, -1, QString());
    } catch (...) {
        ProgramChanged();
        return TEvError(kFailure, -1, -1, QString());
    }
}

TEvError TEvaluate::EvaluateSelfInto(Number_Value& result)
{
    // The guard clears the target however Evaluate ends, so the pointer does not outlive the call.
    struct TTarget {
        Number_Value*& target;
        ~TTarget() { target = nullptr; }
    } scope{m_resultTarget};
    m_resultTarget = &result;
    return Evaluate(m_text);
}

void TEvaluate::ProgramChanged()
{
    // The name of the item that ran last outlives its program.
    if (m_runName) {
        m_name = *m_runName;
        m_runName = nullptr;
    }
    m_program->Clear();
}

void TEvaluate::Calculate(const QString& text)
{
    const TEvError error = Evaluate(text);
    if (error.Code != 0)
        throw EEvExcept(error, int(text.size()));
}

void TEvaluate::Compile()
{
    ProgramChanged();
    m_target = m_program.get();
    m_factorDepth = 0;
    m_result.SetType(evNone);
    m_usedNames->Clear();
    m_usedNames2->Clear();
    NextToken();
    Number_Value value;
    ParseOr(value);
    FlushValue(value);
    m_result.SetType(value.GetType());
    // Text left after one complete expression is an error, not ignored.
    if (m_token != tkEnd)
        Fail(1018);
}

TEvIds* TEvaluate::AddIds(TEvIds* ids, bool enabled, bool owned)
{
    // Compiled items hold identifiers found through the old list, and a new scope may answer a
    // name differently, so the program goes first.
    ProgramChanged();
    return m_ids.AddIds(ids, enabled, owned);
}

void TEvaluate::RemoveIds(TEvIds* ids, bool free)
{
    ProgramChanged();
    for (int i = 0; i < m_ids.Count(); ++i) {
        TIds* entry = m_ids.Items(i);
        if (entry->Ids != ids)
            continue;
        // free replaces the ownership given at AddIds: the entry's destructor deletes the scope
        // only when it is true. The program is already gone by then, because its items hand
        // identifiers back to the scope.
        entry->Owned = free;
        if (ids == g_tabTranScope)
            m_tabTran = false;
        m_ids.Delete(i);
        return;
    }
}

void TEvaluate::RemoveIdsByName(const QString& name, bool free)
{
    ProgramChanged();
    for (int i = 0; i < m_ids.Count(); ++i) {
        if (m_ids.Items(i)->Ids->GetName() == name) {
            // Returns right after this, as the list has shifted and the scope may be deleted;
            // later scopes of the same name stay.
            RemoveIds(m_ids.Items(i)->Ids, free);
            return;
        }
    }
}

TEvIds* TEvaluate::FindIds(const QString& name)
{
    // The caller receives the scope itself and may change it, so a kept program is dropped even
    // when the search finds nothing.
    ProgramChanged();
    for (int i = 0; i < m_ids.Count(); ++i) {
        if (m_ids.Items(i)->Ids->GetName() == name)
            return m_ids.Items(i)->Ids;
    }
    return nullptr;
}

void TEvaluate::EnableIds(const QString& name, bool enabled)
{
    for (int i = 0; i < m_ids.Count(); ++i) {
        if (m_ids.Items(i)->Ids->GetName() == name)
            m_ids.Items(i)->Enabled = enabled;
    }
}

// n counts from 0: n = 0 asks for at least one scope of the name, n = 1 for at least two.
bool TEvaluate::HasIds(const QString& name, int n) const
{
    if (n < 0)
        return false;
    int found = 0;
    for (int i = 0; i < m_ids.Count(); ++i) {
        if (m_ids.Items(i)->Ids->GetName() == name)
            ++found;
    }
    return found >= n + 1;
}

void TEvaluate::UseTabTran(bool on)
{
    if (on == m_tabTran || !g_tabTranScope)
        return;
    // AddIds and RemoveIds keep m_tabTran in step, so it is not set here.
    if (on)
        AddIds(g_tabTranScope, true, false);
    else
        RemoveIds(g_tabTranScope, false);
}

void TEvaluate::Assign(const TEvaluate& other)
{
    if (&other == this)
        return;
    m_flags = other.m_flags;
    m_depth = other.m_depth;
    // Adds to the scopes already listed here. Ownership stays where it was, so the scopes must
    // outlive their use in this evaluator.
    for (int i = 0; i < other.m_ids.Count(); ++i)
        AddIds(other.m_ids.Items(i)->Ids, true, false);
}

void TEvaluate::CopyIdsTo(TEvaluate& other) const
{
    for (int i = 0; i < m_ids.Count(); ++i)
        other.AddIds(m_ids.Items(i)->Ids, true, false);
    other.m_protocol = m_protocol;
}

void TEvaluate::CopyIdsExcept(const TEvaluate& other, const QString& captions)
{
    QStringList skipped = captions.split(u'\n');
    for (QString& line : skipped) {
        // After the split at line feeds, a list with CRLF endings would keep the carriage return
        // and match no caption.
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    m_flags = other.m_flags;
    for (int i = 0; i < other.m_ids.Count(); ++i) {
        TEvIds* ids = other.m_ids.Items(i)->Ids;
        if (!skipped.contains(ids->GetCaption(), Qt::CaseInsensitive))
            AddIds(ids, true, false);
    }
}

void TEvaluate::RecordName(const QString& written, const QString& latin, const QString& local, int start, int end)
{
    if (m_flags & efCountNames)
        m_usedNames->Add(written);
    if (m_flags & efRecordNames)
        m_usedNames2->Add(written, latin, local, start, end);
}

bool IsFormulaKeyword(const QString& name)
{
    const QString lower = LowerText(name);
    for (const auto& pair : kKeywords)
        for (const char16_t* spelling : pair.spellings)
            if (spelling && lower == QStringView(spelling))
                return true;
    return false;
}

void TEvaluate::RecordKeyword(const QString& lower, int start, int end)
{
    if (!(m_flags & efRecordNames))
        return;
    for (const auto& pair : kKeywords) {
        for (const char16_t* spelling : pair.spellings) {
            if (spelling && lower == QStringView(spelling)) {
                // The pair of the matching row is recorded, so кольуж becomes iif in Latin and if
                // becomes если in the local form.
                m_usedNames2->Add(lower, QString::fromUtf16(pair.latin), QString::fromUtf16(pair.local), start, end);
                return;
            }
        }
    }
}

TEvError TEvaluate::TranslateNames(bool toLatin, QStringList* messages)
{
    const quint32 saved = m_flags;
    // Replaces the flags instead of adding to them: with efKeepProgram off the text is compiled
    // anew, which fills m_usedNames2.
    m_flags = efCompileOnly | efRecordNames;
    const TEvError error = EvaluateSelf();
    // Restored before the error check, so a failed compilation leaves both flags and text as they
    // were.
    m_flags = saved;
    if (error.Code != 0)
        return error;
    QString language;
    if (!toLatin) {
        const QLocale locale = ProgramLocale();
        if (locale.language() != QLocale::C)
            language = locale.nativeLanguageName();
        if (language.isEmpty())
            language = QStringLiteral("локализованного");
    }
    QString text = m_text;
    // Goes from last to first, relying on the sort in Evaluate, so a replacement of another length
    // does not shift the positions still to be used. Messages come out in that order too.
    for (int i = m_usedNames2->Count() - 1; i >= 0; --i) {
        const TEvUsedId2* name = m_usedNames2->Items(i);
        const QString& target = toLatin ? name->Latin : name->Local;
        if (IsEmptyValue(target)) {
            if (!messages)
                continue;
            if (toLatin)
                messages->append(QStringLiteral("Для имени ") + name->Written +
                                 QStringLiteral(" нет латинского эквивалента. Это имя оставлено без перевода."));
            else
                messages->append(QStringLiteral("Для имени ") + name->Written + QStringLiteral(" нет ") + language +
                                 QStringLiteral(" эквивалента. Это имя оставлено без перевода."));
            continue;
        }
        // Start is 1-based and End inclusive: in 1+кольуж they are 3 and 8, so 6 characters from
        // index 2 become IIF. Names that differ from the target only in case stay as written.
        if (LowerText(target) != LowerText(name->Written))
            text.replace(name->Start - 1, name->End - name->Start + 1, UpperText(target));
    }
    m_text = text;
    return error;
}

void TEvaluate::Fail(int code) const
{
    // Within Evaluate this is caught there; the program is dropped and the error returned with the
    // current position.
    throw TEvError(code, m_pos, this);
}
