// Expressions, names and calls of the procedure language. Names the
// procedure does not know, and texts in square brackets, go to the formula
// evaluator.
#include "common/NullDate.h"
#include "evaluator/Evaluate.h"
#include "procedures/BPPrg.h"

namespace {
// Formula evaluations in progress; numbers the scopes of translator calls.
int g_nesting = 0;

// Counts a formula in for as long as the object lives, so the number also falls back when the
// evaluation throws.
class TNestingScope {
public:
    TNestingScope() { ++g_nesting; }
    ~TNestingScope() { --g_nesting; }
    TNestingScope(const TNestingScope&) = delete;
    TNestingScope& operator=(const TNestingScope&) = delete;
};

bool IsLineEnd(quint8 code)
{
    return code == lexEndOfLine || code == lexEndOfText;
}

// Operators bind tighter with a higher priority; 0 for no operator.
int Priority(quint8 code)
{
    // The number of levels sets the array sizes in Expression: a seventh level would need one more
    // place in each of them.
    switch (code) {
    case lexOr:
    case lexXor: return 1;
    case lexAnd: return 2;
    case lexLess:
    case lexLessOrEqual:
    case lexEqual:
    case lexNotEqual:
    case lexGreater:
    case lexGreaterOrEqual: return 3;
    case lexPlus:
    case lexMinus: return 4;
    case lexTimes:
    case lexDivide:
    case lexRemainder: return 5;
    case lexPower: return 6;
    default: return 0;
    }
}

// Both sides are always evaluated: there is no short-circuit.
void Apply(quint8 op, xVar& left, const xVar& right)
{
    switch (op) {
    case lexLess: return left.AssignBool(left.Less(right));
    case lexLessOrEqual: return left.AssignBool(left.LessOrEqual(right));
    case lexEqual: return left.AssignBool(left.Equal(right));
    case lexNotEqual: return left.AssignBool(left.NotEqual(right));
    case lexGreater: return left.AssignBool(left.Greater(right));
    case lexGreaterOrEqual: return left.AssignBool(left.GreaterOrEqual(right));
    case lexPlus: return left.Add(right);
    case lexMinus: return left.Subtract(right);
    case lexTimes: return left.Multiply(right);
    case lexDivide: return left.Divide(right);
    case lexRemainder: return left.Modulo(right);
    case lexPower: return left.Power(right);
    // Both values are converted before they are combined, so the right one is read as logical even
    // where the left one already decides.
    case lexAnd: {
        const bool a = left.AsBool();
        const bool b = right.AsBool();
        return left.AssignBool(a && b);
    }
    case lexOr: {
        const bool a = left.AsBool();
        const bool b = right.AsBool();
        return left.AssignBool(a || b);
    }
    case lexXor: {
        const bool a = left.AsBool();
        const bool b = right.AsBool();
        return left.AssignBool(a != b);
    }
    // Expression passes only codes that have a priority, and each of those has a case above. A new
    // operator needs an entry in both switches.
    default: throw FuncSyntaxError();
    }
}
}  // namespace

// The cursor walks the inner tokens of the bracket under the main cursor.
class BPPrg::TBracketScope {
public:
    explicit TBracketScope(BPPrg& program) : m_program(program), m_code(program.m_code)
    {
        // The list comes from the token under m_main, which stays where it is while the bracket is
        // read. An empty bracket is a syntax error.
        const LexList* inner = program.InnerList();
        if (!inner || inner->Count() == 0)
            throw FuncSyntaxError();
        m_count = inner->Count();
        program.m_inBracket = true;
        program.m_inner = 0;
        program.m_code = (*inner)[0]->Code;
    }
    ~TBracketScope()
    {
        // The cursor is back on the bracket token itself, so whoever opened the scope still has to
        // call Next to get past it.
        m_program.m_inBracket = false;
        m_program.m_inner = -1;
        m_program.m_code = m_code;
    }
    TBracketScope(const TBracketScope&) = delete;
    TBracketScope& operator=(const TBracketScope&) = delete;
    bool AtEnd() const { return m_program.m_inner >= m_count; }

private:
    BPPrg& m_program;
    quint8 m_code;
    int m_count = 0;
};

void BPPrg::Expression(xVar& result, const xVar* first)
{
    // Priorities waiting on the stack strictly rise, because an equal or higher one is applied
    // before the next is pushed. With six levels at most 6 operators and 7 operands can wait, so
    // the arrays cannot overflow.
    xVar operands[7];
    quint8 ops[6];
    int priorities[6];
    int count = 1;
    int pending = 0;
    // With first given, the caller has already read the opening operand and the cursor stands on
    // what follows it.
    if (first)
        operands[0].Assign(*first);
    else
        Primary(operands[0]);
    for (;;) {
        const int priority = Priority(m_code);
        // Any token that is not an operator ends the expression without an error; the caller
        // decides whether it may stand there.
        if (!priority)
            break;
        // Equal priorities are applied from the left, powers included: 2 to the power 3 to the
        // power 2 is 8 to the power 2, 64. In 2 + 3 * 4 - 1 the minus first applies the product
        // (12), then the sum (14), and is itself applied at the end (13).
        while (pending && priorities[pending - 1] >= priority) {
            Apply(ops[pending - 1], operands[count - 2], operands[count - 1]);
            --count;
            --pending;
        }
        ops[pending] = m_code;
        priorities[pending++] = priority;
        Next();
        Primary(operands[count++]);
    }
    while (pending) {
        Apply(ops[pending - 1], operands[count - 2], operands[count - 1]);
        --count;
        --pending;
    }
    // The result is written only here, so an expression that fails leaves it as it was.
    result.Assign(operands[0]);
}

void BPPrg::Primary(xVar& result)
{
    switch (m_code) {
    case lexNumber:
    case lexString:
        result.Assign(Token().Value);
        Next();
        return Indexing(result);
    case lexName:
    case lexVariable:
    case lexProperty:
    case lexFunction:
        return NameValue(result);
    case lexClass: {
        // The handle is read before Next, since Token follows the cursor. Without parentheses the
        // arguments of the new object run on to the end of the line.
        TClsHandle* handle = Token().ClassHandle();
        Next();
        TValueList args;
        ParseArguments(args);
        return result.AssignObject(CreateObjectByHandle(handle, this, args));
    }
    case lexOpenParen:
        Next();
        Expression(result);
        if (m_code != lexCloseParen)
            throw FuncSyntaxError();
        Next();
        return Indexing(result);
    case lexBracket: {
        // A bracket where an operand is expected is a formula, not an index; the evaluator gets it
        // with its square brackets put back.
        const QString formula = QStringLiteral("[") + Token().Value.AsString() + QStringLiteral("]");
        Next();
        return Calculate(formula, result);
    }
    case lexMinus: {
        // The sign takes just the next operand, so it binds tighter than any binary operator: -2
        // to the power 2 is 4. Two signs in a row are refused, while -(-5) passes through the
        // parenthesis case.
        const quint8 code = Next();
        if (IsLineEnd(code) || code == lexMinus)
            throw FuncSyntaxError();
        Primary(result);
        return result.Negate();
    }
    case lexNot: {
        // Like the sign, this covers one operand only: without parentheses, not A = B compares the
        // negated A with B.
        const quint8 code = Next();
        if (IsLineEnd(code) || code == lexNot)
            throw FuncSyntaxError();
        Primary(result);
        return result.AssignBool(!result.AsBool());
    }
    case lexExist:
        return Exist(result);
    default:
        throw FuncSyntaxError();
    }
}

// One index of an array value, when a bracket follows directly.
void BPPrg::Indexing(xVar& value)
{
    // For a value that is not an array the bracket is left unread, and the caller meets it as the
    // next token.
    if (m_code != lexBracket || !value.IsArray())
        return;
    xVar key;
    BracketKey(key);
    Next();
    // The item goes into a variable of its own first, since value still holds the array being
    // read.
    xVar entry;
    value.Value().GetItem(key, entry);
    value.Assign(entry);
}

void BPPrg::BracketKey(xVar& key)
{
    TBracketScope bracket(*this);
    Expression(key);
    // The key must fill the whole bracket; two values side by side are an error. The cursor ends
    // on the bracket token, so callers step over it.
    if (!bracket.AtEnd())
        throw FuncSyntaxError();
}

void BPPrg::Exist(xVar& result)
{
    Next();
    const bool parenthesised = m_code == lexOpenParen;
    if (parenthesised)
        Next();
    if (m_code != lexName && m_code != lexVariable && m_code != lexProperty)
        throw FuncSyntaxError();
    // Only the last part of a dotted name may be missing quietly. If an object on the way to it is
    // unknown, ResolveDotted raises an error.
    const TResolved found = Resolve();
    Next();
    // A name that leads to a method counts as not existing.
    bool exists = found.Variable || found.Property;
    if (m_code == lexBracket) {
        // The key is evaluated only when there is something to index. Otherwise the Next below
        // skips the bracket in one step, because its contents sit inside a single token.
        if (exists) {
            xVar key;
            BracketKey(key);
            xVar holder;
            if (found.Variable)
                holder.Assign(found.Variable->Value);
            else
                found.Property->GetValue(found.Owner, holder);
            xVar entry;
            holder.Value().GetItem(key, entry);
            exists = entry.IsAssigned();
        }
        Next();
    }
    if (parenthesised) {
        if (m_code != lexCloseParen)
            throw FuncSyntaxError();
        Next();
    }
    result.AssignBool(exists);
}

void BPPrg::NameValue(xVar& result)
{
    const LexElem& token = Token();
    // The usual path in loops: an earlier pass has stored the variable in the token, so no lookup
    // is made.
    if (token.Code == lexVariable && token.Link) {
        result.Assign(token.Variable()->Value);
        Next();
        return Indexing(result);
    }
    const QString spelling = token.Value.AsString();
    const TResolved found = Resolve();
    // The cursor is still on the name here, because CallArguments makes the step past it.
    if (found.Function)
        return CallForValue(found.Function, found.Owner, result);
    if (found.Property) {
        found.Property->GetValue(found.Owner, result);
        Next();
        return Indexing(result);
    }
    if (found.Variable) {
        result.Assign(found.Variable->Value);
        Next();
        return Indexing(result);
    }
    FormulaName(spelling, result);
}

void BPPrg::FormulaName(const QString& spelling, xVar& result)
{
    // Held while the arguments of a translator call are evaluated too, so a call nested in an
    // argument gets a higher number than the one around it.
    TNestingScope nesting;
    QString formula = spelling;
    Next();
    if (m_code == lexBracket) {
        formula += Token().Value.AsString();
        Next();
    }
    if (m_code == lexOpenParen)
        return TranslatorCall(formula, result);
    Calculate(formula, result);
}

// A translator-table function with arguments: texts, numbers and dates go
// to the formula as named constants of a scope of their own, other values
// as their text.
void BPPrg::TranslatorCall(const QString& name, xVar& result)
{
    Next();
    // The outermost call names its first constant __BPManEvalValue1Prm0; a translator call inside
    // its arguments uses __BPManEvalValue2Prm0, so the two cannot clash.
    const QString scopeName = QStringLiteral("__BPManEvalValue") + QString::number(g_nesting);
    auto scope = std::make_unique<TEvIdsBF>(scopeName, QStringLiteral("Параметры функции транслятора"));
    QStringList list;
    if (m_code != lexCloseParen) {
        for (int k = 0;; ++k) {
            xVar arg;
            Expression(arg);
            const QString argName = scopeName + QStringLiteral("Prm") + QString::number(k);
            if (arg.IsString()) {
                scope->AddId(new TEvIdConst(argName, argName, arg.AsString(), argName));
                list << argName;
            } else if (arg.IsDouble()) {
                scope->AddId(new TEvIdConst(argName, argName, arg.AsDouble(), argName));
                list << argName;
            } else if (arg.IsDate()) {
                const TDateTime date = arg.AsDate();
                TNullDate value(date);
                // Both forms of an empty date must reach the formula as a null date and not as a
                // day in the calendar.
                if (date.Val == 0 || date.Val == EmptyDateValue)
                    value.Clear();
                scope->AddId(new TEvIdConst(argName, argName, value, argName));
                list << argName;
            } else {
                list << arg.AsString();
            }
            // Only commas separate arguments here; a semicolon is a syntax error, unlike in
            // ParseArguments.
            if (m_code == lexComma) {
                Next();
                continue;
            }
            if (m_code == lexCloseParen)
                break;
            throw FuncSyntaxError();
        }
    }
    Next();
    // For F(5, "a") in an outermost call this gives
    // F(__BPManEvalValue1Prm0,__BPManEvalValue1Prm1).
    const QString formula = name + u'(' + list.join(u',') + u')';
    // The scope object dies with this method, so it has to leave the evaluator on success and on
    // error alike; otherwise the evaluator would keep a pointer to a deleted scope.
    m_evaluator->AddIds(scope.get(), true, false);
    try {
        Calculate(formula, result);
    } catch (...) {
        m_evaluator->RemoveIds(scope.get(), false);
        throw;
    }
    m_evaluator->RemoveIds(scope.get(), false);
}

void BPPrg::Calculate(const QString& formula, xVar& result)
{
    m_evaluator->Calculate(formula);
    const Number_Value& value = m_evaluator->GetResult();
    // A formula result of any type other than these four cannot become a value of the language and
    // raises a cast error.
    switch (value.GetType()) {
    case evNumber: return result.AssignDouble(value.AsFloat());
    case evLogical: return result.AssignBool(value.AsBool());
    case evDate: return result.AssignDate(value.AsDate().AsDateTime());
    case evText: return result.AssignText(value.AsString());
    default: throw FuncCastError();
    }
}

void BPPrg::CallForValue(TFunction* function, TClsObject* owner, xVar& result)
{
    TValueList args;
    CallArguments(function, args);
    function->CallGetValue(args, owner, result);
}

// The arguments after the function's name; a function without arguments
// takes an optional "()".
void BPPrg::CallArguments(TFunction* function, TValueList& args)
{
    Next();
    if (function->ArgCount() != 0)
        return ParseArguments(args);
    if (m_code != lexOpenParen)
        return;
    // Anything between the parentheses is an error for a function that takes no arguments.
    if (Next() != lexCloseParen)
        throw FuncParamError();
    Next();
}

void BPPrg::ParseArguments(TValueList& args)
{
    // An opening parenthesis directly after the name always starts the list: in F (1) + 2 the
    // argument is 1, and the sum is left to the enclosing expression. Without one, the list runs
    // to the line end or to a closing parenthesis that belongs to someone else and is not
    // consumed.
    const bool parenthesised = m_code == lexOpenParen;
    if (parenthesised) {
        if (Next() == lexCloseParen) {
            Next();
            return;
        }
    } else if (IsLineEnd(m_code) || m_code == lexCloseParen) {
        return;
    }
    for (;;) {
        Argument(args);
        if (m_code == lexComma || m_code == lexSemicolon) {
            // Argument adds exactly one entry per call, so Count - 1 is the argument just read.
            // The flag tells what follows it: in F(a; b, c) it is true for a and false for b.
            args.Separators().At(args.Count() - 1) = m_code == lexSemicolon;
            Next();
            // A separator promises another argument, so one at the end of the list is an error.
            if (IsLineEnd(m_code) || m_code == lexCloseParen)
                throw FuncParamError();
            continue;
        }
        if (parenthesised && m_code == lexCloseParen) {
            Next();
            return;
        }
        if (!parenthesised && (IsLineEnd(m_code) || m_code == lexCloseParen))
            return;
        throw FuncParamError();
    }
}

void BPPrg::Argument(TValueList& args)
{
    const quint8 code = m_code;
    const quint8 after = Token(1).Code;
    // A name standing alone is passed by reference, so the function can change it; anything longer
    // is passed as a value. In F(A, A + 0) the first argument can be written back, the second
    // cannot.
    const bool bare = (code == lexName || code == lexVariable || code == lexProperty) &&
                      (after == lexComma || after == lexSemicolon || after == lexCloseParen || IsLineEnd(after));
    if (bare) {
        const QString spelling = Token().Value.AsString();
        const TResolved found = Resolve();
        if (found.Variable) {
            args.AddVariableRef(found.Variable);
            Next();
            return;
        }
        if (found.Property) {
            args.AddPropertyRef(found.Property, found.Owner);
            Next();
            return;
        }
        if (found.Nothing()) {
            // A name nobody knows may still be a formula; failing that it
            // becomes a new variable the function can fill.
            const TPos pos = SavePos();
            try {
                xVar value;
                FormulaName(spelling, value);
                args.AddConst(value);
                return;
            } catch (const EAbort&) {
                // An abort must end the run and not be mistaken for an unknown name.
                throw;
            } catch (const Exception&) {
                // FormulaName has already moved past the name, while Rewrite below needs the
                // cursor on it.
                RestorePos(pos);
            }
            // A dotted name speaks of a member of some object, so it cannot become a variable of
            // the program.
            if (spelling.contains(u'.'))
                throw FuncSyntaxError();
            SetVariable(this, spelling, xVar());
            TVariable* variable = FindVariable(spelling);
            Rewrite(lexVariable, variable);
            args.AddVariableRef(variable);
            Next();
            return;
        }
    }
    // A bare name that turned out to be a function also ends up here: it is called and its value
    // is passed.
    xVar value;
    Expression(value);
    args.AddConst(value);
}

// ---------------------------------------------------------------- names

void BPPrg::LookUpMember(TClsObject* object, const QString& name, TResolved& found)
{
    // Methods hide properties, and properties hide variables of the same name. The owner is set
    // even when no member is found.
    found.Owner = object;
    if ((found.Function = object->FindMethod(name)))
        return;
    if ((found.Property = object->FindProperty(name)))
        return;
    found.Variable = object->FindVariable(name);
}

BPPrg::TResolved BPPrg::Resolve()
{
    LexElem& token = Token();
    TResolved found;
    found.Owner = this;
    switch (token.Code) {
    case lexFunction:
        if (token.Link) {
            found.Function = token.Function();
            return found;
        }
        break;
    case lexClass:
        found.Class = token.ClassHandle();
        return found;
    case lexVariable:
        if (token.Link) {
            found.Variable = token.Variable();
            return found;
        }
        break;
    case lexName:
        break;
    case lexProperty:
        // A property token carries no link, so the property is searched for by its spelling on
        // each pass.
        found = ResolveSpelling(token.Value.AsString());
        if (!found.Property)
            throw FuncSyntaxError();
        return found;
    default:
        throw FuncSyntaxError();
    }
    const QString spelling = token.Value.AsString();
    // Only the program's own members are remembered in the token. Names found through the current
    // object or a dotted path are looked up every time, since a different object may stand there
    // on the next pass.
    if (token.Code == lexName && !spelling.contains(u'.')) {
        if (TProperty* property = FindProperty(spelling)) {
            Rewrite(lexProperty, nullptr);
            found.Property = property;
            return found;
        }
        if (TVariable* variable = FindVariable(spelling)) {
            Rewrite(lexVariable, variable);
            found.Variable = variable;
            return found;
        }
    }
    return ResolveSpelling(spelling);
}

BPPrg::TResolved BPPrg::ResolveSpelling(const QString& spelling)
{
    if (spelling.contains(u'.'))
        return ResolveDotted(spelling);
    TResolved found;
    found.Owner = this;
    if ((found.Property = FindProperty(spelling)))
        return found;
    if ((found.Variable = FindVariable(spelling)))
        return found;
    // Comes last, so the program's own names hide equal names of the current object.
    if (m_useObject && m_current)
        LookUpMember(m_current.Get(), spelling, found);
    return found;
}

BPPrg::TResolved BPPrg::ResolveDotted(const QString& spelling)
{
    const QStringList parts = spelling.split(u'.');
    const QString& first = parts.first();
    TResolved found;
    // A program variable called M takes precedence over the predefined object. Otherwise all that
    // follows the first dot is one name: M.A.B means the variable "A.B" and not a path through
    // objects.
    if (first.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 && !FindVariable(first) && MObject()) {
        BP_M* m = MObject();
        const QString rest = spelling.mid(first.size() + 1);
        TVariable* variable = m->FindVariable(rest);
        // An unknown name is created empty on first mention, even when it is only read.
        if (!variable) {
            SetVariable(m, rest, xVar());
            variable = m->FindVariable(rest);
        }
        found.Owner = m;
        found.Variable = variable;
        return found;
    }
    // The objects on the way are kept alive while the name is in use.
    PBPObject owner;
    auto objectOf = [](TClsObject* object, const QString& name, PBPObject& next) {
        // Variables are tried before properties here, the reverse of LookUpMember. False means the
        // object has neither.
        if (TVariable* variable = object->FindVariable(name)) {
            next = variable->Value.AsObject();
            return true;
        }
        if (TProperty* property = object->FindProperty(name)) {
            try {
                xVar value;
                property->GetValue(object, value);
                next = value.AsObject();
            } catch (const FuncError&) {
                // A property that cannot be read or holds no object is reported as an unknown
                // object, whatever the first error was.
                throw FuncUnknownObjError();
            }
            return true;
        }
        return false;
    };
    if (TVariable* variable = FindVariable(first))
        owner = variable->Value.AsObject();
    else if (!(m_useObject && m_current && objectOf(m_current.Get(), first, owner)))
        throw FuncUnknownObjError();
    // Walks the middle parts only: for A.B.C the start is A, the loop follows B, and C is looked
    // up below as the member. With two parts the loop does not run.
    for (int i = 1; i + 1 < parts.size(); ++i) {
        if (!owner || !objectOf(owner.Get(), parts[i], owner))
            throw FuncUnknownObjError();
    }
    if (!owner)
        throw FuncUnknownObjError();
    LookUpMember(owner.Get(), parts.last(), found);
    // The result holds plain pointers into this object, and the local reference ends with the
    // method. The next dotted name replaces m_keep, so a result should be used before another one
    // is resolved.
    m_keep = owner;
    return found;
}
