#pragma once
// The formula evaluator. A caller creates one, adds the scopes whose names
// the formula may use, and evaluates a text; the result is a typed value.
// Failures come back as TEvError values; only Calculate and CalculateSelf
// raise (EEvExcept).
//
//   TEvaluate ev(QStringLiteral("price * qty"), TEvaluate::efKeepProgram, false);
//   ev.AddIds(rowScope, true, false);
//   if (ev.EvaluateSelf().Code == 0) use(ev.GetResult());
#include "common/KList.h"
#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/NumberValue.h"
#include "evaluator/PolList.h"
#include "evaluator/UsedNames.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TEvalProt;

class TEvaluate {
public:
    using TEvUsedId = ::TEvUsedId;
    using TEvUsedId2 = ::TEvUsedId2;

    // Flags.
    static constexpr quint32 efCompileOnly = 0x01;  // run nothing; the result's mark is the static type
    static constexpr quint32 efKeepProgram = 0x02;  // run the kept program again while the text is unchanged
    static constexpr quint32 efLenient = 0x04;      // no lookups nor type checks while compiling
    static constexpr quint32 efNoProgram = 0x08;    // write no program
    static constexpr quint32 efDotInNames = 0x10;   // one "." inside a name; every evaluation sets it
    static constexpr quint32 efCountNames = 0x20;
    static constexpr quint32 efNoBuiltins = 0x40;   // do not look among the built-in functions first
    static constexpr quint32 efRecordNames = 0x80;

    // Evaluations nested this deep are refused.
    static constexpr int MaxDepth = 32;

    // One entry of the scope list; frees its scope when it owns it.
    class TIds {
    public:
        TIds(TEvIds* ids, bool enabled, bool owned) : Ids(ids), Enabled(enabled), Owned(owned) {}
        TIds(const TIds&) = delete;
        TIds& operator=(const TIds&) = delete;
        ~TIds();

        TEvIds* Ids;
        bool Enabled;
        bool Owned;
    };

    // The scopes of an evaluator, in ascending priority.
    class TIdsList : public TTList<TIds> {
    public:
        explicit TIdsList(TEvaluate* owner);

        TEvIds* AddIds(TEvIds* ids, bool enabled, bool owned);
        // The built-in functions first (unless the owner has flag 0x40), then
        // every enabled scope in order. The caller releases what it gets.
        TEvId* FindId(const QString& name) const;

    private:
        TEvaluate* m_owner;
    };

    TEvaluate();
    TEvaluate(const QString& text, quint32 flags, bool useTabTran);
    // For nested evaluations.
    explicit TEvaluate(int depth);
    TEvaluate(const TEvaluate&) = delete;
    TEvaluate& operator=(const TEvaluate&) = delete;
    virtual ~TEvaluate();

    const QString& GetText() const { return m_text; }
    // Keeps a kept program: the next evaluation compares the texts.
    void SetText(const QString& text) { m_text = text; }

    TEvError Evaluate(const QString& text);
    TEvError EvaluateSelf() { return Evaluate(m_text); }
    // EvaluateSelf handing the result over into result instead of keeping
    // it: a formula function run per call of a kept program.
    TEvError EvaluateSelfInto(Number_Value& result);
    // Evaluate, raising EEvExcept on failure.
    void Calculate(const QString& text);
    void CalculateSelf() { Calculate(m_text); }

    // The result of the last evaluation; under flag 1 only its type mark.
    const Number_Value& GetResult() const { return m_result; }
    quint32 GetFlags() const { return m_flags; }
    void SetFlags(quint32 flags) { m_flags = flags; }
    int GetDepth() const { return m_depth; }
    const QString& GetCurrentName() const { return m_runName ? *m_runName : m_name; }
    // Position of the first and last character of the last name read.
    int GetNameStart() const { return m_nameStart; }
    int GetNameEnd() const { return m_nameEnd; }
    // The protocol is the caller's; the evaluator never frees it.
    TEvalProt* GetProtocol() const { return m_protocol; }
    void SetProtocol(TEvalProt* protocol) { m_protocol = protocol; }

    TEvIds* AddIds(TEvIds* ids, bool enabled = true, bool owned = true);
    void RemoveIds(TEvIds* ids, bool free);
    void RemoveIdsByName(const QString& name, bool free);
    TEvIds* FindIds(const QString& name);
    void EnableIds(const QString& name, bool enabled);
    bool HasIds(const QString& name, int n) const;
    TEvId* FindId(const QString& name) const { return m_ids.FindId(name); }
    const TIdsList& GetIdsList() const { return m_ids; }
    void UseTabTran(bool on);
    bool UsesTabTran() const { return m_tabTran; }
    // Tables that translator functions open take the shared connection.
    bool UseSharedDatabase = false;

    // Flags and depth of the other evaluator, and its scopes (not owned).
    void Assign(const TEvaluate& other);
    // This evaluator's scopes (not owned) and protocol go to the other.
    void CopyIdsTo(TEvaluate& other) const;
    // The other's flags and its scopes except those captioned by a line of
    // captions (compared without regard to case).
    void CopyIdsExcept(const TEvaluate& other, const QString& captions);

    // Names counted under flag 0x20; rewound by a successful evaluation.
    TEvUsedList& GetUsedNames() { return *m_usedNames; }
    // Names and keywords with their spellings, recorded under flag 0x80.
    TEvUsedList2& GetUsedNames2() { return *m_usedNames2; }
    // Rewrites the formula text with the Latin (or localised) spelling of
    // every name; a name without such a spelling stays and, when messages
    // is given, gets a line there. Returns the compilation's error; after a
    // failure the text is unchanged.
    TEvError TranslateNames(bool toLatin, QStringList* messages);

    // Runs a compiled program; the result value holds its result.
    TEvError Execute(TPolList& program);

    // A text argument converted to the declared type of arg (a qualifier, or
    // a late-bound argument).
    Number_Value ConvertArgText(const QString& text, const TEvCallArg& arg);
    // True when a name in the tokeniser's sense runs from the first character
    // to the end of the text; otherwise index gets the 1-based position where
    // it stopped.
    bool ScanName(const QString& text, int& index) const;

    // Token kinds besides the operator characters.
    enum TToken : int {
        tkNone = 0,
        tkDate = 1,
        tkName = 2,
        tkNumber = 3,
        tkEnd = 4,
        tkText = 5,
        tkNotEqual = '#',
        tkBracket = '[',
        tkLessEq = 1000,
        tkGreaterEq = 1001,
    };

    // Tokeniser and compiler, one routine per construct. They throw TEvError;
    // Evaluate turns that into its result.
    void NextToken(bool bracketMode = false);
    void ReadNumber();
    void ReadText();
    void ReadDateConst();
    void ParseOr(Number_Value& value);
    void ParseAnd(Number_Value& value);
    void ParseCompare(Number_Value& value);
    void ParseSum(Number_Value& value);
    void ParseTerm(Number_Value& value);
    void ParseFactor(Number_Value& value);
    void EmitValue(const Number_Value& value);
    void FlushValue(Number_Value& value);
    quint8 EmitOperation(int code, quint8 left, quint8 right);
    void AddPolItem(TPolItem& item);

private:
    void Init();
    void Compile();
    void ProgramChanged();
    // The name of the program item that runs, read in place of a copy.
    void SetRunName(const QString& name) { m_runName = &name; }
    void SetName(const QString& name)
    {
        m_name = name;
        m_runName = nullptr;
    }
    [[noreturn]] void Fail(int code) const;
    bool IsNameStart(QChar c) const;
    bool IsNameChar(QChar c) const;
    void ReadName();
    void ParseBinary(Number_Value& value, void (TEvaluate::*next)(Number_Value&), int (*codeOf)(int token));
    void ParseConditional(Number_Value& value);
    void ParseEmpty(Number_Value& value, const QString& written);
    void ParseMinMax(Number_Value& value, const QString& written, quint8 kind);
    void ParseCall(Number_Value& value);
    void ParseCallArguments(TEvId* id, int& pushed);
    void ParseQualifiers(TEvId* id, int& pushed);
    int ParseArgumentList(int maxCount, const QString& written, const std::function<void(int)>& argument);
    void PushMissingArgument(const TEvCallArg& arg, bool whateverFlags);
    // Writes an item that carries the name as written (unless no program is
    // written); true when it was written.
    bool EmitNamedItem(const QString& written, quint8 type, int argCount, quint8 kind, TEvId* id = nullptr);
    // An operand already in the program, of this type, ending behind the
    // last token read.
    void EmittedOperand(Number_Value& value, quint8 type);
    bool WritesProgram() const { return !(m_flags & (efCompileOnly | efNoProgram)); }

    // Under flags 0x20 and 0x80: a name the formula uses.
    void RecordName(const QString& written, const QString& latin, const QString& local, int start, int end);
    // Under flag 0x80: a keyword with its fixed spellings.
    void RecordKeyword(const QString& lower, int start, int end);

    void RunProgram(TPolList& program);
    void RunCall(TPolItem& item);
    void PrepareArgument(Calc_Value& x, const TEvCallArg& declared, bool convertText);

    // Tokeniser state.
    int m_token = tkNone;
    Number_Value m_tokenValue;
    QString m_name;
    // Set while a program item's name is the current one; the item lives
    // as long as the program.
    const QString* m_runName = nullptr;
    int m_nameStart = 0;
    int m_nameEnd = 0;
    QString m_text;
    QString m_compiledText;
    int m_pos = 0;        // 1-based scanning position
    int m_tokenEnd = 0;   // position behind the token read before the current one
    int m_factorDepth = 0;

    int m_depth = 0;
    int m_evaluations = 0;
    TIdsList m_ids;
    std::unique_ptr<TPolList> m_program;
    TPolList* m_target = nullptr;  // the program being written
    bool m_tabTran = false;
    quint32 m_flags = 0;
    Number_Value m_result;
    // Where Execute puts the result, when not into m_result.
    Number_Value* m_resultTarget = nullptr;
    TEvalProt* m_protocol = nullptr;
    std::vector<Calc_Value> m_stack;
    // Emptied argument blocks of finished calls, kept for their storage: a
    // kept program run per record would otherwise allocate one per call.
    std::vector<std::vector<Calc_Value>> m_argBlocks;
    std::unique_ptr<TEvUsedList> m_usedNames = std::make_unique<TEvUsedList>();
    std::unique_ptr<TEvUsedList2> m_usedNames2 = std::make_unique<TEvUsedList2>();
};

// The scope of built-in functions ("bfList", "Базовые функции"), searched
// before every other scope; null outside start-up and shut-down.
TEvIdsBF* GetBaseFunctions();
// Function scopes that every evaluator created afterwards adds, not owned;
// null outside start-up and shut-down.
TEvFuncList* GetExtraFunctionScopes();

// Start-up and shut-down steps of the evaluator's program-wide objects.
void CreateBaseFunctionScopes();
void DestroyBaseFunctionScopes();
void CreateUserFunctionList();
void DestroyUserFunctionList();
// The global translator-table scope that UseTabTran adds; the evaluator
// frees it with the base-function scopes. Null until start-up made one.
TEvIds* GetTabTranScope();
void SetTabTranScope(TEvIds* scope);

// True when the text is enclosed in "[" and "]", or starts with a letter or
// "_" and holds only letters, digits, "_" and ".".
bool IsValidName(const QString& text);
