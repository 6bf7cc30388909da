// The compiler of TEvaluate: recursive descent over the tokens into the
// postfix program, checking names, argument counts and types on the way.
// Constants stay pending in the operand until something needs them written.
#include "evaluator/Evaluate.h"

#include "common/NullDate.h"
#include "common/TextUtils.h"
#include "evaluator/EvalNumbers.h"

namespace {
// Operands nested deeper than this (parentheses, unary operators, arguments)
// are refused instead of exhausting the stack.
constexpr int MaxFactorDepth = 256;

// Each of these mappings returns 0 for a token that is no operator of its level. ParseBinary ends
// its loop on that 0, so an operation code must never be 0.
int OrCode(int token)
{
    return token == '|' ? opOr : 0;
}

int AndCode(int token)
{
    return token == '&' ? opAnd : 0;
}

// All six comparisons share one level and group from the left, so a < b = c compiles as (a < b) =
// c.
int CompareCode(int token)
{
    switch (token) {
    case '<':
        return opLess;
    case '>':
        return opGreater;
    case TEvaluate::tkLessEq:
        return opLessEq;
    case TEvaluate::tkGreaterEq:
        return opGreaterEq;
    case '=':
        return opEqual;
    case TEvaluate::tkNotEqual:
        return opNotEqual;
    default:
        return 0;
    }
}

int SumCode(int token)
{
    return token == '+' ? opAdd : (token == '-' ? opSub : 0);
}

int TermCode(int token)
{
    switch (token) {
    case '*':
        return opMul;
    case '/':
        return opDiv;
    case '%':
        return opMod;
    default:
        return 0;
    }
}

// Compares exactly; the caller passes text that is already in lower case.
bool IsOneOf(const QString& lower, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words) {
        if (lower == QStringView(w))
            return true;
    }
    return false;
}

// Hands a looked-up identifier back unless a program item took it over.
struct TIdGuard {
    // Null when the lookup found nothing or a program item has taken the identifier over. Leaving
    // it set after a handover would release the identifier twice.
    TEvId* id;
    ~TIdGuard() { TEvId::Release(id); }
};

// The end of the text does not count, so an unclosed argument list fails instead of ending
// quietly.
bool EndsArgument(int token)
{
    return token == ',' || token == ')';
}
}  // namespace

// The loosest binding level, and the entry point for each nested expression. Every level reads its
// operands through the next tighter one: in 1 + 2 * 3, ParseSum gets 1 from ParseTerm, then gets 2
// * 3 whole as its right operand, which gives the program 1 2 3 * +.
void TEvaluate::ParseOr(Number_Value& value)
{
    ParseBinary(value, &TEvaluate::ParseAnd, OrCode);
}

void TEvaluate::ParseAnd(Number_Value& value)
{
    ParseBinary(value, &TEvaluate::ParseCompare, AndCode);
}

void TEvaluate::ParseCompare(Number_Value& value)
{
    ParseBinary(value, &TEvaluate::ParseSum, CompareCode);
}

void TEvaluate::ParseSum(Number_Value& value)
{
    ParseBinary(value, &TEvaluate::ParseTerm, SumCode);
}

void TEvaluate::ParseTerm(Number_Value& value)
{
    ParseBinary(value, &TEvaluate::ParseFactor, TermCode);
}

// Builds left-associative chains: 10 - 4 - 3 becomes 10 4 - 3 -. After each round value stands for
// the result so far and serves as the left operand of the next operator. With no operator at this
// level, value goes back as the tighter level left it, possibly a constant that is not yet
// written.
void TEvaluate::ParseBinary(Number_Value& value, void (TEvaluate::*next)(Number_Value&), int (*codeOf)(int token))
{
    (this->*next)(value);
    for (int code = codeOf(m_token); code != 0; code = codeOf(m_token)) {
        NextToken();
        // ParseFactor accepts the end of the text as an operand, so a dangling operator has to be
        // caught here.
        if (m_token == tkEnd)
            Fail(1018);
        // The left operand must be in the program before the right one is parsed, because parsing
        // the right one may write items of its own. Postfix order depends on it.
        FlushValue(value);
        Number_Value right;
        (this->*next)(right);
        FlushValue(right);
        // Both operands are flushed by now, so only the type and position of value change; it now
        // denotes the result of the operation.
        value.SetType(EmitOperation(code, value.GetType(), right.GetType()));
        value.SetPosition(m_tokenEnd);
    }
}

// Expects the current token to be the first of the operand and leaves the one behind it current.
// Literals and logical keywords come back pending, while operations and calls come back as already
// written.
void TEvaluate::ParseFactor(Number_Value& value)
{
    // The destructor lowers the counter on every way out, including the exceptions thrown by
    // failed checks, so a failed formula does not use up depth for the next one.
    struct TDepth {
        int& depth;
        ~TDepth() { --depth; }
    } depth{++m_factorDepth};
    if (m_factorDepth > MaxFactorDepth)
        Fail(1045);
    switch (m_token) {
    case tkNumber:
    case tkText:
    case tkDate:
        value = m_tokenValue;
        NextToken();
        return;
    case tkEnd:
        // The enclosing construct reports what is missing.
        value = Number_Value(QStringLiteral("1"));
        return;
    case '!':
    // The operand is a single factor, so a sign binds tighter than any binary operator: -2 * 3 is
    // (-2) * 3, and !a = b is (!a) = b. Constants are not folded; -5 is written as a push of 5
    // followed by opNeg.
    case '-': {
        const int code = m_token == '!' ? opNot : opNeg;
        NextToken();
        if (m_token == tkEnd)
            Fail(1018);
        ParseFactor(value);
        FlushValue(value);
        value.SetType(EmitOperation(code, evNone, value.GetType()));
        value.SetPosition(m_tokenEnd);
        return;
    }
    case '+':
        NextToken();
        if (m_token == tkEnd)
            Fail(1018);
        // A unary plus writes no operation and checks no type; the operand passes through
        // unchanged, still pending if it was a constant.
        ParseFactor(value);
        return;
    case '(':
        NextToken();
        ParseOr(value);
        if (m_token != ')')
            Fail(1010);
        NextToken();
        return;
    case tkName:
        break;
    default:
        Fail(1018);
    }

    // Parsing the construct moves the tokeniser on and overwrites these members, yet the keyword
    // has to be recorded with its own spelling and position afterwards.
    const QString written = m_name;
    const QString lower = LowerText(written);
    const int nameStart = m_nameStart;
    const int nameEnd = m_nameEnd;
    // Keywords are tested before ParseCall searches the scopes, so an identifier with one of these
    // names is not reached from a formula.
    if (IsOneOf(lower, {u"true", u"yes", u"истина", u"да"}) || IsOneOf(lower, {u"false", u"no", u"ложь", u"нет"})) {
        const bool truth = IsOneOf(lower, {u"true", u"yes", u"истина", u"да"});
        NextToken();
        value = Number_Value();
        value.SetBool(truth);
        value.SetType(evLogical);
        // m_tokenEnd refers to the token before the current one, so it lies behind the keyword
        // only after NextToken.
        value.SetPosition(m_tokenEnd);
    } else if (IsOneOf(lower, {u"if", u"iif", u"если", u"кольуж"})) {
        ParseConditional(value);
    } else if (IsOneOf(lower, {u"empty", u"пусто"})) {
        ParseEmpty(value, written);
    } else if (lower == QLatin1String("min") || lower == QLatin1String("max")) {
        ParseMinMax(value, written, lower == QLatin1String("min") ? pkMin : pkMax);
    } else {
        ParseCall(value);
        return;
    }
    // Runs after the construct is compiled, so names inside its arguments are recorded first, and
    // a construct that fails is not recorded. ParseCall records its own name and has returned
    // already.
    RecordKeyword(lower, nameStart, nameEnd);
}

// Looks neither at the flags nor at the emitted mark: calling it twice writes two items.
// FlushValue is the guarded way.
void TEvaluate::EmitValue(const Number_Value& value)
{
    TPolItem item(value);
    AddPolItem(item);
}

// May be called repeatedly on one operand. The emitted mark stops a second write, and also
// protects results of calls and operations, whose items are in the program already.
void TEvaluate::FlushValue(Number_Value& value)
{
    if (value.IsEmitted() || !WritesProgram())
        return;
    value.SetEmitted(true);
    EmitValue(value);
}

// The type check comes before the test for writing, so it also applies when only compiling. Under
// efLenient evNone passes, because late-bound names have no type yet.
quint8 TEvaluate::EmitOperation(int code, quint8 left, quint8 right)
{
    const quint8 result = OperationResultType(code, left, right);
    if (result == evNone && !(m_flags & efLenient))
        Fail(1034);
    if (WritesProgram()) {
        TPolItem item;
        item.Value.SetPosition(m_pos);
        item.Kind = quint8(code);
        AddPolItem(item);
    }
    return result;
}

// Call it after NextToken has passed the construct's last token, otherwise the position falls
// short. The mark is set even when no program is written; FlushValue then does nothing either way.
void TEvaluate::EmittedOperand(Number_Value& value, quint8 type)
{
    value = Number_Value();
    value.SetType(type);
    value.SetEmitted(true);
    value.SetPosition(m_tokenEnd);
}

// A true result means that the item now holds id and the caller must let go of it; after false the
// caller still has to release it.
bool TEvaluate::EmitNamedItem(const QString& written, quint8 type, int argCount, quint8 kind, TEvId* id)
{
    if (!WritesProgram())
        return false;
    TPolItem item{Number_Value(written)};
    item.Name = written;
    item.Value.SetType(type);
    item.ArgCount = argCount;
    item.Kind = kind;
    item.Id = id;
    AddPolItem(item);
    return true;
}

// Moves the item out, so the caller's object must not be read afterwards. A pointer to its
// SubProgram taken earlier stays valid, since only the owning pointer moves.
void TEvaluate::AddPolItem(TPolItem& item)
{
    auto* copy = new TPolItem(std::move(item));
    copy->ReleaseId = true;
    m_target->Add(copy);
}

// The callback starts on the first token of its argument and must stop on the token behind it. On
// return the closing parenthesis is still current, and the caller steps over it.
int TEvaluate::ParseArgumentList(int maxCount, const QString& written, const std::function<void(int)>& argument)
{
    NextToken();
    if (m_token != '(')
        Fail(1024);
    int count = 0;
    for (;;) {
        NextToken();
        argument(count);
        // Names inside the argument have replaced the current name; errors from here on concern
        // the construct itself.
        SetName(written);
        ++count;
        if (m_token == ')')
            return count;
        if (m_token != ',')
            Fail(1024);
        // Checked before the next callback, so its index stays below maxCount, which is the size
        // of the callers' types arrays.
        if (count == maxCount)
            Fail(1027);
    }
}

// Writes the condition inline, then two pkIifBranch items and a marker. For if(a > 0, 1, 2) that
// is a, 0, opGreater, branch {1}, branch {2}, marker. RunProgram relies on these three being
// adjacent: it reads the name from the marker and skips all three at once.
void TEvaluate::ParseConditional(Number_Value& value)
{
    const QString written = m_name;
    const bool lenient = m_flags & efLenient;
    quint8 types[3] = {evNone, evNone, evNone};
    const int count = ParseArgumentList(3, written, [&](int i) {
        TPolList* outer = m_target;
        if (i > 0 && WritesProgram()) {
            // Each branch is a program of its own, run only when taken.
            TPolItem branch;
            branch.Kind = pkIifBranch;
            branch.SubProgram = std::make_unique<TPolList>();
            TPolList* sub = branch.SubProgram.get();
            AddPolItem(branch);
            m_target = sub;
        }
        Number_Value arg;
        ParseOr(arg);
        SetName(written);
        if (i == 0 && !lenient && arg.GetType() != evLogical) {
            m_target = outer;
            throw TEvError(1028, arg.GetPosition(), this);
        }
        // Must come before the target is restored: a pending constant such as the 1 in if(a, 1, 2)
        // would otherwise land in the outer program and be pushed whichever branch runs.
        FlushValue(arg);
        m_target = outer;
        types[i] = arg.GetType();
    });
    if (count < 3)
        Fail(1025);
    // The conditional has one static type, so both branches must agree on it; under efLenient this
    // is not compared.
    if (!lenient && types[1] != types[2])
        Fail(1043);
    EmitNamedItem(written, types[1], 3, pkIifMarker);
    NextToken();
    EmittedOperand(value, types[1]);
}

// Takes exactly one argument, a number, text or date. Under efLenient the type is tested only when
// RunProgram reaches the item.
void TEvaluate::ParseEmpty(Number_Value& value, const QString& written)
{
    NextToken();
    if (m_token != '(')
        Fail(1024);
    NextToken();
    if (m_token == ')')
        Fail(1024);
    Number_Value arg;
    ParseOr(arg);
    SetName(written);
    if (m_token != ')')
        Fail(1024);
    const quint8 type = arg.GetType();
    if (!(m_flags & efLenient) && type != evNumber && type != evText && type != evDate)
        throw TEvError(1028, arg.GetPosition(), this);
    FlushValue(arg);
    EmitNamedItem(written, evLogical, 1, pkEmptyItem);
    NextToken();
    EmittedOperand(value, evLogical);
}

// Needs two arguments of the same type, which is also the type of the result. Whether that type
// has an order is decided at run time: two logical values compile but then fail with 1028.
void TEvaluate::ParseMinMax(Number_Value& value, const QString& written, quint8 kind)
{
    quint8 types[2] = {evNone, evNone};
    const int count = ParseArgumentList(2, written, [&](int i) {
        Number_Value arg;
        ParseOr(arg);
        SetName(written);
        FlushValue(arg);
        types[i] = arg.GetType();
    });
    if (count < 2)
        Fail(1025);
    if (!(m_flags & efLenient) && types[0] != types[1])
        Fail(1046);
    EmitNamedItem(written, types[0], 2, kind);
    NextToken();
    EmittedOperand(value, types[0]);
}

void TEvaluate::ParseCall(Number_Value& value)
{
    const QString written = m_name;
    const int nameStart = m_nameStart;
    const int nameEnd = m_nameEnd;
    // Bracket mode makes a "[" behind the name open a qualifier list. Reading ahead disturbs the
    // current name and its position, so both are put back for error reports.
    NextToken(true);
    SetName(written);
    m_nameStart = nameStart;
    m_nameEnd = nameEnd;
    const bool parenthesised = m_token == '(';
    const bool qualified = m_token == tkBracket;
    int pushed = 0;
    quint8 type = evNone;
    QString latin, local;
    if (m_flags & efLenient) {
        // Bound when the program runs.
        if (parenthesised)
            ParseCallArguments(nullptr, pushed);
        else if (qualified)
            ParseQualifiers(nullptr, pushed);
        // The item has no identifier, so RunCall looks it up. pkLateCall also makes it convert
        // qualifier texts to the declared types; values in parentheses were typed by their
        // expressions and are only checked.
        EmitNamedItem(written, evNone, pushed, parenthesised ? pkCall : pkLateCall);
    } else {
        TIdGuard guard{m_ids.FindId(written)};
        if (!guard.id)
            Fail(1013);
        TEvId* id = guard.id;
        latin = id->GetName().GetText();
        local = id->GetLocalName().GetText();
        if (parenthesised)
            ParseCallArguments(id, pushed);
        else if (qualified)
            ParseQualifiers(id, pushed);
        // Fills up trailing arguments, so a bound call carries all it declares: with three
        // declared, f(1, 2) gets one more item and an ArgCount of 3. An argument with neither
        // MayOmit nor a default fails here.
        for (; pushed < id->GetArgCount(); ++pushed)
            PushMissingArgument(id->GetArg(pushed), true);
        type = id->GetType();
        if (EmitNamedItem(written, type, pushed, pkCall, id))
            guard.id = nullptr;
    }
    if (parenthesised || qualified)
        NextToken();
    RecordName(written, latin, local, nameStart, nameEnd);
    EmittedOperand(value, type);
}

// Starts on the opening parenthesis and stops on the closing one. f() pushes nothing, but f(1,)
// counts two arguments, the second left empty.
void TEvaluate::ParseCallArguments(TEvId* id, int& pushed)
{
    const QString written = m_name;
    NextToken();
    if (m_token == ')')
        return;
    const int declared = id ? id->GetArgCount() : 0;
    for (;;) {
        // Comes before GetArg, so that no index beyond the declared arguments is asked for.
        if (id && pushed >= declared)
            Fail(1027);
        const TEvCallArg arg = id ? id->GetArg(pushed) : TEvCallArg();
        // No expression can begin with "*", so here it can only be the star argument, which must
        // stand alone.
        if (m_token == '*') {
            if (id && !(arg.GetFlags() & TEvCallArg::AcceptsStar))
                Fail(1078);
            Number_Value star(QStringLiteral("*"));
            star.SetType(arg.GetType());
            star.SetStar(true);
            star.SetPosition(m_pos);
            NextToken();
            if (!EndsArgument(m_token))
                Fail(1078);
            FlushValue(star);
        } else if (EndsArgument(m_token)) {
            if (id) {
                PushMissingArgument(arg, false);
            } else {
                Number_Value empty;
                empty.SetType(evEmptyArg);
                empty.SetPosition(m_pos);
                FlushValue(empty);
            }
        } else {
            Number_Value value;
            ParseOr(value);
            SetName(written);
            // Types must match exactly; nothing is converted between types here.
            if (id && value.GetType() != arg.GetType())
                throw TEvError(1028, value.GetPosition(), this);
            FlushValue(value);
            if (!EndsArgument(m_token))
                Fail(1024);
        }
        ++pushed;
        if (m_token == ')')
            return;
        NextToken();
    }
}

// An omitted argument carries just its type and a mark. A default is stored as text under
// evDefaultText, and PrepareArgument evaluates it with a nested evaluator on every run.
void TEvaluate::PushMissingArgument(const TEvCallArg& arg, bool whateverFlags)
{
    Number_Value value;
    if (arg.GetFlags() & TEvCallArg::MayOmit) {
        value.SetType(arg.GetType());
        value.SetOmitted(true);
    } else {
        if (IsEmptyValue(arg.GetDefaultText()))
            Fail(1044);
        value = Number_Value(arg.GetDefaultText());
        value.SetType(evDefaultText);
    }
    value.SetPosition(m_pos);
    if (whateverFlags)
        EmitValue(value);
    else
        FlushValue(value);
}

// Reads the raw text instead of tokens. The first "]" ends the list and every comma splits it,
// even within quotes. An empty pair of brackets still yields one empty qualifier.
void TEvaluate::ParseQualifiers(TEvId* id, int& pushed)
{
    const int declared = id ? id->GetArgCount() : 0;
    if (id && declared == 0)
        Fail(1039);
    const qsizetype close = m_text.indexOf(u']', m_pos - 1);
    if (close < 0)
        Fail(1042);
    const QStringList parts = m_text.mid(m_pos - 1, close - (m_pos - 1)).split(u',');
    // m_pos is 1-based and close 0-based. In x[ab]+1 scanning stands at 3 and close is 4; the part
    // is "ab" and m_pos becomes 6, the "+".
    m_pos = int(close) + 2;
    for (const QString& part : parts) {
        if (id && pushed >= declared)
            Fail(1027);
        // A quoted qualifier is the text between the first quote and the
        // next one, double quotes sought first; any other is trimmed.
        QString text;
        qsizetype open = part.indexOf(u'"');
        if (open < 0)
            open = part.indexOf(u'\'');
        if (open >= 0) {
            qsizetype end = part.indexOf(u'"', open + 1);
            if (end < 0)
                end = part.indexOf(u'\'', open + 1);
            if (end < 0)
                Fail(1036);
            text = part.mid(open + 1, end - open - 1);
        } else {
            text = part.trimmed();
        }
        Number_Value value;
        // A quoted empty text lands here too, and counts as a qualifier left out.
        if (text.isEmpty()) {
            if (id) {
                const TEvCallArg arg = id->GetArg(pushed);
                if (IsEmptyValue(arg.GetDefaultText()))
                    Fail(1044);
                value = Number_Value(arg.GetDefaultText());
                value.SetType(evDefaultText);
            } else {
                value.SetType(evEmptyArg);
            }
        } else if (id) {
            value = ConvertArgText(text, id->GetArg(pushed));
        } else {
            // evNone marks a raw text that PrepareArgument converts once the identifier is known.
            value = Number_Value(text);
            value.SetType(evNone);
        }
        // m_pos is already behind the bracket, so all qualifiers of one list report the same
        // position.
        value.SetPosition(m_pos);
        EmitValue(value);
        ++pushed;
    }
}

// Serves ParseQualifiers while compiling and PrepareArgument while running, so bound and
// late-bound qualifiers follow the same rules.
Number_Value TEvaluate::ConvertArgText(const QString& text, const TEvCallArg& arg)
{
    if (text == QLatin1String("*")) {
        if (!(arg.GetFlags() & TEvCallArg::AcceptsStar))
            Fail(1078);
        Number_Value star(text);
        star.SetType(arg.GetType());
        star.SetStar(true);
        return star;
    }
    switch (arg.GetType()) {
    case evNumber: {
        double number = 0;
        // The number must take up the whole text; 12x stops short of the end and fails.
        if (text.isEmpty() || ReadDecimalNumber(text, 0, true, number) != text.size())
            Fail(1012);
        return Number_Value(number);
    }
    case evText:
        return Number_Value(text);
    case evDate:
        try {
            return Number_Value(ParseNullDate(text + u']', true));
        } catch (const ENullDateParse& e) {
            Fail(e.Code() == 1 ? 1040 : 1041);
        }
    // The text stays evNone, so PrepareArgument refuses it with 1028 unless the argument is itself
    // declared evNone.
    default: {
        Number_Value value(text);
        value.SetType(evNone);
        return value;
    }
    }
}
